#include "framework/png/RowSink.h"

#include "framework/png/Unfilter.h"

#include <algorithm>
#include <cstring>

namespace ZARV::Png {

RowSink::RowSink(const PixelFormat& format, std::uint32_t width, std::uint32_t height, std::uint8_t* out, bool fill,
                 Image::DataImporter::RowTaker* taker)
    : format(format), width(width), height(height), lineBytes(std::uint32_t(format.lineBytes(width))),
      outLine(std::uint64_t(width) * format.pixelBytes()), out(out), fill(fill), taker(taker)
{
    // A picture without rows has nothing to unfilter, however wide.
    if (!fill || height == 0) {
        return;
    }
    filtered.resize(std::uint64_t(lineBytes) + 1);
    zeros.resize(lineBytes, 0);
    if (!format.copies() || taker) {
        rows[0].resize(lineBytes);
        rows[1].resize(lineBytes);
    }
    if (taker && !format.copies()) {
        converted.resize(outLine);
    }
}

void RowSink::take(const std::uint8_t* bytes, std::uint32_t count)
{
    received += count;
    while (fill && count > 0 && row < height) {
        const std::uint32_t taken = std::min<std::uint32_t>(count, lineBytes + 1 - filling);
        std::memcpy(filtered.data() + filling, bytes, taken);
        bytes += taken;
        count -= taken;
        filling += taken;
        if (filling == lineBytes + 1) {
            finishRow();
            filling = 0;
            ++row;
        }
    }
}

void RowSink::finishRow()
{
    if (failure) {
        return;
    }
    try {
        std::uint8_t* target = taker ? nullptr : out + (height - 1 - std::uint64_t(row)) * outLine;
        if (format.copies() && !taker) {
            const std::uint8_t* above = row == 0 ? zeros.data() : target + outLine;
            unfilterRow(filtered[0], filtered.data() + 1, above, target, lineBytes, format.filterBytes());
            return;
        }
        std::uint8_t* line = rows[row & 1].data();
        unfilterRow(filtered[0], filtered.data() + 1, row == 0 ? zeros.data() : rows[(row + 1) & 1].data(), line,
                    lineBytes, format.filterBytes());
        if (!taker) {
            format.convert(line, width, target);
            return;
        }
        if (!format.copies()) {
            format.convert(line, width, converted.data());
            line = converted.data();
        }
        taker->take(line);
    } catch (...) {
        failure = std::current_exception();
    }
}

} // namespace ZARV::Png
