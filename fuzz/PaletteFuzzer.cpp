#include "fuzz/FuzzTarget.h"

#include "bead/Palette.h"
#include "framework/stream/BufferStream.h"
#include "framework/stream/SizeMeasureWriteStream.h"

// Reads the bytes as a palette file, then writes what was read, as the
// palette command does with the palettes it derives.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Fuzz::refuseCleanly([&] {
        const auto bytes = Fuzz::bytesOf(data, size);
        ZARV::ConstBufferStream stream(bytes);
        Quilto::Palette palette;
        Quilto::readPalette(stream, palette);
        ZARV::SizeMeasureWriteStream sink;
        Quilto::writePalette(palette, sink);
    });
}
