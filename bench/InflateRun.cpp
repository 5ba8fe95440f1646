// Our inflater on a zlib stream, as many times as asked, into one buffer
// of the inflated size: the work the benchmark script times beside zlib's
// and libdeflate's on the same stream (bench/Peer.cpp).
#include "framework/deflate/Inflater.h"
#include "framework/stream/Buffer.h"
#include "framework/zlib/Zlib.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: InflateRun STREAM.zlib INFLATED-SIZE REPEAT\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary | std::ios::ate);
    std::vector<char> bytes(std::size_t(file.tellg()));
    file.seekg(0);
    file.read(bytes.data(), std::streamsize(bytes.size()));
    const auto expected = std::uint32_t(std::strtoul(argv[2], nullptr, 10));
    const int repeat = std::atoi(argv[3]);
    const ZARV::BorrowConstBuffer data(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                       std::uint32_t(bytes.size()));
    ZARV::Deflate::Inflater inflater;
    ZARV::IncrementalBuffer output(expected);
    for (int i = 0; i < repeat; ++i) {
        output.setSize(0);
        ZARV::Zlib::readZlib(inflater, data, expected, output);
    }
    return output.size() == expected ? 0 : 1;
}
