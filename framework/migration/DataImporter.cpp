/*
 * Hands out the stream to read from, and throws when none is set.
 */
#include "framework/migration/DataImporter.h"

#include "framework/core/Exception.h"

namespace ZARV::Migration {

ReadStream& DataImporter::input() const
{
    if (!source)
        throw Migration::StreamException();
    return *source;
}

} // namespace ZARV::Migration
