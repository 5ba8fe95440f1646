#include "framework/migration/Codecs.h"
#include "framework/gif/GifImporter.h"
#include "framework/migration/JPEGImporter.h"
#include "framework/migration/NetPBMExporter.h"
#include "framework/migration/NetPBMImporter.h"
#include "framework/migration/PNGExporter.h"
#include "framework/migration/PNGImporter.h"

namespace ZARV::Migration {

// Signatures are tested in row order: PNG comes before JPEG.
const std::vector<Codec>& codecTable()
{
    static const std::vector<Codec> table = {
        {{"png"}, std::string("\x89PNG\r\n\x1a\n", 8), newImporter<PNGImporter>, newExporter<PNGExporter>},
        {{"jpeg", "jpg"}, std::string("\xFF\xD8", 2), newImporter<JPEGImporter>, nullptr},
        {{"gif"}, "GIF8", newImporter<Gif::GifImporter>, nullptr},
        {{"pbm", "pgm", "ppm", "pam", "pnm"}, "", newImporter<NetPBMImporter>, newExporter<NetPBMExporter>},
    };
    return table;
}

} // namespace ZARV::Migration
