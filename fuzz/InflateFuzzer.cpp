#include "fuzz/FuzzTarget.h"

#include "framework/deflate/Inflater.h"
#include "framework/stream/BufferStream.h"
#include "framework/zlib/Zlib.h"

namespace {

// Large enough that most inputs the fuzzer makes inflate in full.
constexpr std::uint32_t EXPECTED_SIZE = 1u << 16;

} // namespace

// The same bytes as a bare DEFLATE stream and as a zlib stream, so that
// mutations found for one serve the other.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ZARV;
    const auto bytes = Fuzz::bytesOf(data, size);
    Deflate::Inflater inflater;
    Fuzz::refuseCleanly([&] {
        ConstBufferStream stream(bytes);
        IncrementalBuffer output;
        inflater.inflate(stream, output);
    });
    return Fuzz::refuseCleanly([&] {
        IncrementalBuffer output;
        Zlib::readZlib(inflater, bytes, EXPECTED_SIZE, output);
    });
}
