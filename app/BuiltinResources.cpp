/*
 * Layers an archive on a stream on a buffer over the built-in image, so the members' declaration
 * order matters.
 */
#include "app/BuiltinResources.h"

#include "resources/BuiltinArchive.h"

namespace Quilto {

BuiltinResources::BuiltinResources()
    : buffer(builtinArchiveImage, builtinArchiveSize), stream(buffer), archive(stream)
{
}

} // namespace Quilto
