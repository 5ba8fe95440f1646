/*
 * Gives exporters their stream as a reference, so a missing one throws before use.
 */
#include "framework/image/DataExporter.h"

#include "framework/core/Exception.h"

namespace ZARV::Image {

WriteStream& DataExporter::output() const
{
    if (!stream)
        throw Migration::StreamException();
    return *stream;
}

} // namespace ZARV::Image
