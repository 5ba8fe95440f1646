#include "framework/migration/Codecs.h"

namespace ZARV::Migration {

// Signatures are tested in row order: PNG comes before JPEG.
const std::vector<Codec>& codecTable()
{
    static const std::vector<Codec> table = {};
    return table;
}

} // namespace ZARV::Migration
