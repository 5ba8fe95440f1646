/*
 * Cuts the inflated bytes into filtered rows, whatever pieces they come in, and unfilters each
 * against the row above. take() fills a row, finishRow() decides whether it waits for a partner,
 * unfilterRows() restores one or two rows, and deliver() converts them or passes them to the taker
 * where needed. The format is kept by reference and must outlive the sink.
 */
#include "framework/png/RowSink.h"

#include "framework/png/Unfilter.h"

#include <algorithm>
#include <cstring>

namespace ZARV::Png {

RowSink::RowSink(const PixelFormat& format, std::uint32_t width, std::uint32_t height, std::uint8_t* out, bool fill,
                 Image::DataImporter::RowTaker* taker)
    : format(format), width(width), height(height), lineBytes(std::uint32_t(format.lineBytes(width))),
      outLine(std::uint64_t(width) * format.pixelBytes()), out(out), fill(fill), taker(taker),
      direct(format.copies() && !taker)
{
    // A picture without rows has nothing to unfilter, however wide.
    if (!fill || height == 0) {
        return;
    }
    for (std::vector<std::uint8_t>& row : filtered) {
        row.resize(std::uint64_t(lineBytes) + 1);
    }
    zeros.resize(lineBytes, 0);
    if (!direct) {
        for (std::vector<std::uint8_t>& row : rows) {
            row.resize(lineBytes);
        }
    }
    if (taker && !format.copies()) {
        converted.resize(outLine);
    }
}

void RowSink::take(const std::uint8_t* bytes, std::uint32_t count)
{
    received += count;
    while (fill && count > 0 && row < height) {
        std::uint8_t* const into = filtered[waiting ? 1 : 0].data();
        const std::uint32_t taken = std::min<std::uint32_t>(count, lineBytes + 1 - filling);
        std::memcpy(into + filling, bytes, taken);
        bytes += taken;
        count -= taken;
        filling += taken;
        if (filling == lineBytes + 1) {
            filling = 0;
            finishRow();
        }
    }
}

// An averaged row waits for the next: two averaged rows are unfiltered
// side by side, faster than one after the other.
void RowSink::finishRow()
{
    // The last row may not wait, as no further row would come to release it. The counter stays put
    // meanwhile, so the waiting row is row and its partner row + 1.
    if (!waiting && filtered[0][0] == AVERAGE && row + 1 < height) {
        waiting = true;
        return;
    }
    const std::uint32_t count = waiting ? 2 : 1;
    // After a failure later rows have no valid row above them, so they are only counted and the
    // first error is kept.
    if (!failure) {
        try {
            unfilterRows(count);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    waiting = false;
    row += count;
}

std::uint8_t* RowSink::line(std::uint32_t index)
{
    // With row 3 above and rows 4 and 5 in the making, the kept rows use slots 0, 1 and 2, so none
    // overwrites another.
    return direct ? out + (height - 1 - std::uint64_t(index)) * outLine : rows[index % ROWS].data();
}

void RowSink::unfilterRows(std::uint32_t count)
{
    const std::uint8_t* above = row == 0 ? zeros.data() : line(row - 1);
    // A waiting row whose partner uses another filter is unfiltered alone by the loop below, and
    // the partner after it.
    if (count == 2 && filtered[1][0] == AVERAGE) {
        unfilterAverageRows(filtered[0].data() + 1, filtered[1].data() + 1, above, line(row), line(row + 1), lineBytes,
                            format.filterBytes());
        deliver(row);
        deliver(row + 1);
        return;
    }
    for (std::uint32_t k = 0; k < count; ++k, above = line(row + k - 1)) {
        unfilterRow(filtered[k][0], filtered[k].data() + 1, above, line(row + k), lineBytes, format.filterBytes());
        deliver(row + k);
    }
}

void RowSink::deliver(std::uint32_t index)
{
    if (direct) {
        return;
    }
    const std::uint8_t* pixels = line(index);
    if (!taker) {
        format.convert(pixels, width, out + (height - 1 - std::uint64_t(index)) * outLine);
        return;
    }
    if (!format.copies()) {
        format.convert(pixels, width, converted.data());
        pixels = converted.data();
    }
    // The memory behind these bytes is reused for later rows.
    taker->take(pixels);
}

} // namespace ZARV::Png
