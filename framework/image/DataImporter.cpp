/*
 * Gives importers their stream as a reference, so reading while detached throws.
 */
#include "framework/image/DataImporter.h"

#include "framework/core/Exception.h"

namespace ZARV::Image {

ReadStream& DataImporter::input() const
{
    if (!source)
        throw Migration::StreamException();
    return *source;
}

} // namespace ZARV::Image
