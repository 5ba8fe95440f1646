/*
 * Hands out the output stream, throwing while none is set, and refuses row-by-row writing with an
 * exception whatever the arguments.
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

void DataExporter::writeRows(const Metadata&, const std::function<const std::uint8_t*(std::uint32_t)>&)
{
    throw SupportException("writing an image row by row");
}

} // namespace ZARV::Image
