#include "framework/bmp/Importer.h"

#include "framework/bmp/Failure.h"
#include "framework/bmp/Header.h"
#include "framework/bmp/RleDecoder.h"
#include "framework/bmp/RowDecoder.h"
#include "framework/core/Exception.h"
#include "framework/image/ImageMetadata.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ZARV::Bmp {

namespace {

// Rows are read in blocks of about this size, so that narrow pictures do
// not cost a read per row.
constexpr std::uint64_t readBlock = 1 << 16;

void readRows(ReadStream& stream, const Header& header, std::uint8_t* out)
{
    const RowDecoder decoder(header);
    const std::uint64_t rowBytes = header.rowBytes();
    const std::uint64_t outRow = std::uint64_t(header.width) * header.channels();
    const std::uint64_t blockRows = std::max<std::uint64_t>(1, readBlock / rowBytes);
    std::vector<std::uint8_t> block(std::min<std::uint64_t>(blockRows, header.height) * rowBytes);
    for (std::uint32_t y = 0; y < header.height;) {
        const std::uint32_t rows = std::uint32_t(std::min<std::uint64_t>(blockRows, header.height - y));
        stream.read(block.data(), rows * rowBytes);
        for (std::uint32_t i = 0; i < rows; ++i, ++y) {
            const std::uint32_t target = header.topDown ? header.height - 1 - y : y;
            decoder.decode(block.data() + i * rowBytes, out + target * outRow);
        }
    }
}

void readRle(ReadStream& stream, const Header& header, std::uint64_t fileSize, DynamicBuffer& data)
{
    const std::uint64_t size = fileSize - header.pixelOffset;
    if (size > 0xFFFFFFFFu)
        fail("RLE data of more than 4 GiB");
    IncrementalBuffer compressed;
    for (std::uint64_t done = 0; done < size;) {
        const std::uint32_t piece = std::uint32_t(std::min(readBlock, size - done));
        stream.read(compressed.grow(piece), piece);
        done += piece;
    }
    std::memset(data.data(), 0, data.size());
    RleDecoder(header).decode(compressed.constData(), compressed.size(), data.data());
}

} // namespace

void Importer::read(DynamicBuffer& data, Image::Metadata& metadata)
{
    ReadStream& stream = input();
    auto* random = dynamic_cast<RandomStream*>(&stream);
    if (!random)
        throw SupportException("BMP pictures from streams of unknown size");
    const std::uint64_t fileSize = random->size() - random->tell();
    const Header header = readHeader(stream, fileSize);

    Image::ImageMetadata image(header.width, header.height, header.channels(), header.channels() * 8);
    // Within 32 bits: the header's check keeps pictures to 2^28 pixels.
    data.setSize(std::uint32_t(std::uint64_t(header.width) * header.height * header.channels()));
    if (header.rle())
        readRle(stream, header, fileSize, data);
    else
        readRows(stream, header, data.data());
    metadata.assign(image);
}

} // namespace ZARV::Bmp
