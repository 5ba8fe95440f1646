#include "framework/bmp/Importer.h"

#include "framework/bmp/Failure.h"
#include "framework/bmp/Header.h"
#include "framework/bmp/RleDecoder.h"
#include "framework/bmp/RowDecoder.h"
#include "framework/core/Exception.h"
#include "framework/image/ImageMetadata.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace ZARV::Bmp {

namespace {

// Rows are read in blocks of about this size, so that narrow pictures do
// not cost a read per row.
constexpr std::uint64_t readBlock = 1 << 16;

// Where picture row `top` (0 the top row) is decoded to, and what is done
// with it once it is there.
struct RowTarget {
    std::function<std::uint8_t*(std::uint32_t top)> memory;
    std::function<void()> done;
};

// Stored rows, bottom-up files' read from their end backwards by seeking,
// so that rows come top first whatever the file's order.
void readRows(RandomReadStream& stream, std::uint64_t start, const Header& header, const RowTarget& target)
{
    const RowDecoder decoder(header);
    const std::uint64_t rowBytes = header.rowBytes();
    const std::uint64_t blockRows = std::max<std::uint64_t>(1, readBlock / rowBytes);
    std::vector<std::uint8_t> block(std::min<std::uint64_t>(blockRows, header.height) * rowBytes);
    for (std::uint32_t top = 0; top < header.height;) {
        const std::uint32_t rows = std::uint32_t(std::min<std::uint64_t>(blockRows, header.height - top));
        const std::uint64_t first = header.topDown ? top : header.height - top - rows;
        stream.seek(start + first * rowBytes);
        stream.read(block.data(), rows * rowBytes);
        for (std::uint32_t i = 0; i < rows; ++i, ++top) {
            decoder.decode(block.data() + (header.topDown ? i : rows - 1 - i) * rowBytes, target.memory(top));
            target.done();
        }
    }
}

void readRle(ReadStream& stream, const Header& header, std::uint64_t fileSize, const RowTarget& target)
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
    const RleDecoder decoder(header, compressed.constData(), compressed.size());
    for (std::uint32_t top = 0; top < header.height; ++top) {
        std::uint8_t* row = target.memory(top);
        std::memset(row, 0, std::size_t(header.width) * 4);
        decoder.drawRow(header.height - 1 - top, row);
        target.done();
    }
}

} // namespace

void Importer::read(DynamicBuffer& data, Image::Metadata& metadata)
{
    auto* stream = dynamic_cast<RandomReadStream*>(&input());
    if (!stream)
        throw SupportException("BMP pictures from streams of unknown size");
    const std::uint64_t fileStart = stream->tell();
    const std::uint64_t fileSize = stream->size() - fileStart;
    const Header header = readHeader(*stream, fileSize);

    Image::ImageMetadata image(header.width, header.height, header.channels(), header.channels() * 8);
    const std::uint64_t outRow = std::uint64_t(header.width) * header.channels();
    RowTaker* const taker = rowTaker && rowTaker->takesRows(image) ? rowTaker : nullptr;
    std::vector<std::uint8_t> line;
    RowTarget target;
    if (taker) {
        line.resize(outRow);
        data.setSize(0);
        target = {[&](std::uint32_t) { return line.data(); }, [&] { taker->take(line.data()); }};
    } else {
        // Within 32 bits: the header's check keeps pictures to 2^28 pixels.
        data.setSize(std::uint32_t(outRow * header.height));
        target = {[&](std::uint32_t top) { return data.data() + (header.height - 1 - top) * outRow; }, [] {}};
    }
    if (header.rle())
        readRle(*stream, header, fileSize, target);
    else
        readRows(*stream, fileStart + header.pixelOffset, header, target);
    metadata.assign(image);
}

} // namespace ZARV::Bmp
