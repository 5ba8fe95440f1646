#include "fuzz/FuzzTarget.h"

#include "framework/stream/Archive.h"
#include "framework/stream/BufferStream.h"

#include <vector>

// Opens the bytes read-only as the program opens its built-in archive and
// reads every entry to its end.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Fuzz::refuseCleanly([&] {
        using namespace ZARV;
        const auto bytes = Fuzz::bytesOf(data, size);
        ConstBufferStream stream(bytes);
        Archive archive(stream);
        std::vector<std::uint8_t> piece(4096);
        for (auto entry = archive.iterate(); entry->valid(); entry->next()) {
            const std::string name = entry->name();
            archive.size(name);
            const auto reader = archive.openReader(name);
            ReadStream& input = reader->stream();
            while (!input.atEnd())
                input.read(piece.data(), 1);
        }
    });
}
