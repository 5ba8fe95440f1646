#pragma once

#include "fuzz/FuzzTarget.h"

#include "app/picture/ImageRequest.h"
#include "app/picture/RgbPicture.h"
#include "app/picture/StreamedPicture.h"
#include "framework/codecs/Codecs.h"
#include "framework/image/ImageLayout.h"
#include "framework/stream/BufferStream.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Fuzz {

// Reads the bytes as the picture loader reads a file: the importer is chosen
// by the file name, or by content when the name is empty, and reads from the
// start. The picture and palette commands then take every picture apart by
// its layout, so that step runs too. A codec's buffer must be exactly as
// large as its metadata says; the native container promises nothing of the kind.
// A reduction above 0 is offered to importers that can shrink while decoding;
// a board above 0 has the rows offered for resampling onto board × board, as
// the main job does.
inline int readPicture(const std::uint8_t* data, std::size_t size, const std::string& fileName, bool checkLayout,
                       std::uint32_t reduction = 0, unsigned board = 0)
{
    return refuseCleanly([&] {
        using namespace ZARV::Codecs;
        using namespace ZARV::Image;
        const auto bytes = bytesOf(data, size);
        ZARV::ConstBufferStream stream(bytes);
        const auto importer = fileName.empty() ? importerForData(stream) : importerFor(fileName, stream);
        if (!importer)
            return;
        stream.seek(0);
        importer->attach(stream);
        if (reduction != 0)
            importer->offerReduction([reduction](std::uint32_t, std::uint32_t, std::uint32_t) { return reduction; });
        const Quilto::ShrinkOnLoad shrink(ZARV::Tuple<2, unsigned>(board, board), std::nullopt);
        Quilto::StreamedPicture streamed(shrink);
        if (board != 0)
            importer->offerRows(&streamed);
        Quilto::ImageRequest request;
        importer->read(request.data, request.metadata);
        if (streamed.taken()) {
            streamed.resampled();
            return;
        }
        if (checkLayout) {
            const ImageLayout layout(request.metadata);
            if (std::uint64_t(layout.bytesPerLine) * layout.height != request.data.size()) {
                std::fprintf(stderr, "buffer of %u bytes for %u lines of %u bytes\n", request.data.size(),
                             layout.height, layout.bytesPerLine);
                std::abort();
            }
        }
        Quilto::rgbPicture(request);
    });
}

} // namespace Fuzz
