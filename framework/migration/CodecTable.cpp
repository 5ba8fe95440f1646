/*
 * Builds, on the first call, the one table that ties the names of each image format to its
 * signature and to the factories of its importer and exporter; nullptr stands where a format has
 * no exporter.
 */
#include "framework/migration/Codecs.h"
#include "framework/migration/JPEGImporter.h"
#include "framework/migration/NetPBMExporter.h"
#include "framework/migration/NetPBMImporter.h"
#include "framework/migration/PNGExporter.h"
#include "framework/migration/PNGImporter.h"
#include "framework/webp/Importer.h"

namespace ZARV::Migration {

// Signatures are tested in row order: PNG comes before JPEG.
const std::vector<Codec>& codecTable()
{
    // RIFF heads other kinds of file too, so the WebP row also names the mark at byte 8.
    static const std::vector<Codec> table = {
        {{"png"}, std::string("\x89PNG\r\n\x1a\n", 8), newImporter<PNGImporter>, newExporter<PNGExporter>},
        {{"jpeg", "jpg"}, std::string("\xFF\xD8", 2), newImporter<JPEGImporter>, nullptr},
        {{"webp"}, "RIFF", newImporter<WebP::Importer>, nullptr, {8, "WEBP"}},
        {{"pbm", "pgm", "ppm", "pam", "pnm"}, "", newImporter<NetPBMImporter>, newExporter<NetPBMExporter>},
    };
    return table;
}

} // namespace ZARV::Migration
