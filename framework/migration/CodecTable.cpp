#include "framework/migration/Codecs.h"

#include "framework/migration/NetPBMExporter.h"
#include "framework/migration/NetPBMImporter.h"

namespace ZARV::Migration {

// Signatures are tested in row order: PNG comes before JPEG.
const std::vector<Codec>& codecTable()
{
    static const std::vector<Codec> table = {
        {{"pbm", "pgm", "ppm", "pam", "pnm"}, "", newImporter<NetPBMImporter>, newExporter<NetPBMExporter>},
    };
    return table;
}

} // namespace ZARV::Migration
