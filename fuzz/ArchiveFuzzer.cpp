#include "fuzz/FuzzTarget.h"

#include "framework/stream/Archive.h"
#include "framework/stream/BufferStream.h"

#include <cstring>
#include <vector>

namespace {

using ZARV::Archive;

// The check value of a block stops nearly every mutation of its header. The
// copy gives every block the loader can parse the check value of its leader
// and header as the loader serializes them, so that mutations reach the index
// and the entry readers.
std::vector<std::uint8_t> withBlockChecks(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> copy(data, data + size);
    const ZARV::BorrowConstBuffer bytes(copy.data(), std::uint32_t(size));
    ZARV::ConstBufferStream stream(bytes);
    ZARV::Crc32 crc;
    for (std::uint64_t start = 0; start < size;) {
        stream.seek(start);
        Archive::Leader leader;
        try {
            ZARV::deserializeFrom(stream, leader);
            if (leader.version > 1)
                break;
            Archive::Header header(leader.version == 1);
            ZARV::deserializeFrom(stream, header);
            const std::uint64_t trailer = stream.tell();
            if (trailer + 8 > size)
                break;
            ZARV::IncrementalBuffer stored;
            ZARV::BufferStream out(stored);
            ZARV::serializeTo(out, leader);
            ZARV::serializeTo(out, header);
            crc.reset(0xFFFFFFFF);
            crc.update(stored.constData(), stored.size());
            Archive::Trailer check;
            check.check = ~crc.value();
            check.complement = crc.value();
            ZARV::IncrementalBuffer written;
            ZARV::BufferStream checkOut(written);
            ZARV::serializeTo(checkOut, check);
            std::memcpy(&copy[trailer], written.constData(), 8);
            if (header.length == 0 || header.length > size - start)
                break;
            start += header.length;
        } catch (const ZARV::Exception&) {
            break;
        }
    }
    return copy;
}

// Opens the bytes read-only as the program opens its built-in archive and
// reads every entry to its end.
void readArchive(const std::uint8_t* data, std::size_t size)
{
    Fuzz::refuseCleanly([&] {
        const auto bytes = Fuzz::bytesOf(data, size);
        ZARV::ConstBufferStream stream(bytes);
        Archive archive(stream);
        std::uint8_t byte;
        for (auto entry = archive.iterate(); entry->valid(); entry->next()) {
            const std::string name = entry->name();
            archive.size(name);
            const auto reader = archive.openReader(name);
            ZARV::ReadStream& input = reader->stream();
            while (!input.atEnd())
                input.read(&byte, 1);
        }
    });
}

} // namespace

// The bytes as they come test the checks themselves; the repaired copy what lies behind them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    readArchive(data, size);
    const auto repaired = withBlockChecks(data, size);
    if (size > 0 && std::memcmp(repaired.data(), data, size) != 0)
        readArchive(repaired.data(), repaired.size());
    return 0;
}
