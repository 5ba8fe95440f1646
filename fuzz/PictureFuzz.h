#pragma once

#include "fuzz/FuzzTarget.h"

#include "framework/migration/Codecs.h"
#include "framework/migration/ImageLayout.h"
#include "framework/migration/ImageMetadata.h"
#include "framework/stream/BufferStream.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Fuzz {

// Reads the bytes as the picture loader reads a file: the importer is chosen
// by the file name, or by content when the name is empty, and reads from
// the start. A codec's buffer must be exactly as large as its metadata says,
// since the commands index it by that layout.
inline int readPicture(const std::uint8_t* data, std::size_t size, const std::string& fileName, bool checkLayout)
{
    return refuseCleanly([&] {
        using namespace ZARV::Migration;
        const auto bytes = bytesOf(data, size);
        ZARV::ConstBufferStream stream(bytes);
        const auto importer = fileName.empty() ? importerForData(stream) : importerFor(fileName, stream);
        if (!importer)
            return;
        stream.seek(0);
        importer->attach(stream);
        ZARV::IncrementalBuffer pixels;
        ImageMetadata metadata;
        importer->read(pixels, metadata);
        if (!checkLayout)
            return;
        const ImageLayout layout(metadata);
        if (std::uint64_t(layout.bytesPerLine) * layout.height != pixels.size()) {
            std::fprintf(stderr, "buffer of %u bytes for %u lines of %u bytes\n", pixels.size(), layout.height,
                         layout.bytesPerLine);
            std::abort();
        }
    });
}

} // namespace Fuzz
