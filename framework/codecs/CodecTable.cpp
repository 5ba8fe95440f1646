/*
 * Holds the table that ties file-name extensions and leading bytes to importers and exporters. The
 * selection functions take the first row that matches, so order matters wherever two rows could
 * accept the same file.
 */
#include "framework/bmp/Header.h"
#include "framework/bmp/Importer.h"
#include "framework/codecs/Codecs.h"
#include "framework/gif/Importer.h"
#include "framework/jpeg/Importer.h"
#include "framework/netpbm/Exporter.h"
#include "framework/netpbm/Importer.h"
#include "framework/png/Exporter.h"
#include "framework/png/Importer.h"
#include "framework/webp/Container.h"
#include "framework/webp/Importer.h"

namespace ZARV::Codecs {

// Signatures are tested in row order: PNG comes before JPEG.
const std::vector<Codec>& codecTable()
{
    // Built on the first call and shared afterwards, so pointers to its rows stay valid. BMP and
    // WebP add a check because their signatures are too short or too general.
    static const std::vector<Codec> table = {
        {{"png"}, std::string("\x89PNG\r\n\x1a\n", 8), newImporter<Png::Importer>, newExporter<Png::Exporter>},
        {{"jpeg", "jpg"}, std::string("\xFF\xD8", 2), newImporter<Jpeg::Importer>, nullptr},
        {{"bmp", "dib"}, "BM", newImporter<Bmp::Importer>, nullptr, Bmp::looksLikeBmp},
        {{"gif"}, "GIF8", newImporter<Gif::Importer>, nullptr},
        {{"webp"}, "RIFF", newImporter<Webp::Importer>, nullptr, Webp::looksLikeWebp},
        {{"pbm", "pgm", "ppm", "pam", "pnm"}, "", newImporter<NetPbm::Importer>, newExporter<NetPbm::Exporter>},
    };
    return table;
}

} // namespace ZARV::Codecs
