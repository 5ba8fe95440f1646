/*
 * Hands out the stream to write to, and throws when none is set.
 */
#include "framework/migration/DataExporter.h"

#include "framework/core/Exception.h"

namespace ZARV::Migration {

WriteStream& DataExporter::output() const
{
    if (!stream)
        throw Migration::StreamException();
    return *stream;
}

} // namespace ZARV::Migration
