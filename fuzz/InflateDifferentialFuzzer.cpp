#include "fuzz/FuzzTarget.h"

#include "framework/deflate/Inflater.h"
#include "framework/stream/BufferStream.h"
#include "framework/zlib/Zlib.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>
#include <zlib.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Output beyond this is not compared, so that a run stays short.
constexpr std::uint32_t LIMIT = 1u << 20;

struct Result {
    bool refused = false;
    bool tooLarge = false;
    Bytes output;
};

// windowBits -15 reads a bare DEFLATE stream, 15 a zlib stream.
Result zlibInflate(const std::uint8_t* data, std::size_t size, int windowBits)
{
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK)
        std::abort();
    Result result;
    std::uint8_t piece[1 << 14];
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(size);
    int status = Z_OK;
    while (status == Z_OK && result.output.size() <= LIMIT) {
        z.next_out = piece;
        z.avail_out = sizeof piece;
        status = inflate(&z, Z_NO_FLUSH);
        result.output.insert(result.output.end(), piece, z.next_out);
    }
    inflateEnd(&z);
    result.tooLarge = result.output.size() > LIMIT;
    result.refused = status != Z_STREAM_END;
    return result;
}

// Our result, with `decode` filling the output and telling whether it
// stopped at the limit; a refusal must be a framework exception.
template <class Decode>
Result ours(Decode&& decode)
{
    Result result;
    ZARV::IncrementalBuffer output;
    try {
        result.tooLarge = !decode(output);
        result.output.assign(output.constData(), output.constData() + output.size());
    } catch (const ZARV::Exception&) {
        result.refused = true;
    } catch (const std::bad_alloc&) {
        result.refused = true;
    }
    return result;
}

class Collected : public ZARV::Deflate::InflateSink {
public:
    void take(const std::uint8_t* data, std::uint32_t count) override { bytes.insert(bytes.end(), data, data + count); }
    Bytes bytes;
};

void compare(const char* form, const Result& theirs, const Result& mine)
{
    // Output past the limit is valid as far as it goes on both sides or on
    // neither; what lies beyond is not compared.
    if (theirs.tooLarge != mine.tooLarge) {
        std::fprintf(stderr, "%s: only %s passed the limit\n", form, theirs.tooLarge ? "zlib" : "we");
        std::abort();
    }
    if (theirs.tooLarge) {
        return;
    }
    if (theirs.refused != mine.refused) {
        std::fprintf(stderr, "%s: zlib %s, we %s\n", form, theirs.refused ? "refuses" : "accepts",
                     mine.refused ? "refuse" : "accept");
        std::abort();
    }
    if (!mine.refused && mine.output != theirs.output) {
        std::fprintf(stderr, "%s: %zu bytes from zlib, %zu from us, differing\n", form, theirs.output.size(),
                     mine.output.size());
        std::abort();
    }
}

} // namespace

// The same bytes to zlib's inflate and to ours, as a bare DEFLATE stream
// (also by the plain path) and as a zlib stream: what zlib inflates we
// inflate to the same bytes, and what it refuses we refuse.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ZARV;
    const auto bytes = Fuzz::bytesOf(data, size);
    Deflate::Inflater inflater;
    const Result raw = zlibInflate(data, size, -15);
    compare("raw", raw, ours([&](IncrementalBuffer& output) {
                ConstBufferStream stream(bytes);
                return inflater.inflate(stream, output, LIMIT);
            }));
    // The general step alone, which the fast loop must equal.
    Deflate::Inflater plain;
    plain.usePlainPath(true);
    compare("raw by the plain path", raw, ours([&](IncrementalBuffer& output) {
                ConstBufferStream stream(bytes);
                return plain.inflate(stream, output, LIMIT);
            }));
    const Result zlib = zlibInflate(data, size, 15);
    compare("zlib", zlib, ours([&](IncrementalBuffer& output) {
                Zlib::readZlib(inflater, bytes, LIMIT, output);
                return output.size() <= LIMIT;
            }));
    // Through the sliding window, as PNG rows are inflated.
    compare("zlib through the window", zlib, ours([&](IncrementalBuffer& output) {
                Collected collected;
                ConstBufferStream stream(bytes);
                Zlib::readZlib(inflater, stream, LIMIT, collected);
                output.assign(collected.bytes.data(), std::uint32_t(collected.bytes.size()));
                return output.size() <= LIMIT;
            }));
    return 0;
}
