#pragma once

#include "framework/deflate/Inflater.h"
#include "framework/image/DataImporter.h"
#include "framework/png/PixelFormat.h"

#include <cstdint>
#include <exception>
#include <vector>

namespace ZARV::Png {

// Rows of a picture that is not interlaced, unfiltered as they come from
// the inflater, each straight into its place in the picture. What the
// rows hold wrong is kept until the data has passed its own checks, which
// come first, and then raised; bytes beyond the rows are only counted.
class RowSink : public Deflate::InflateSink {
public:
    // Unless `fill`, the rows are only counted: no room is claimed for a
    // picture the data cannot fill. With a taker, rows go to it, top first,
    // rather than into `out`.
    RowSink(const PixelFormat& format, std::uint32_t width, std::uint32_t height, std::uint8_t* out, bool fill,
            Image::DataImporter::RowTaker* taker);

    void take(const std::uint8_t* bytes, std::uint32_t count) override;

    std::uint64_t size() const { return received; }

    // Raises what a row held wrong.
    void check() const
    {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }

private:
    // Rows unfiltered before conversion, for two to be made side by side
    // while the one above them is kept.
    static constexpr std::uint32_t ROWS = 3;

    void finishRow();
    // The next `count` rows, from row on, unfiltered and handed on.
    void unfilterRows(std::uint32_t count);
    // Where row `index` is unfiltered: its place in the picture or a row kept.
    std::uint8_t* line(std::uint32_t index);
    void deliver(std::uint32_t index);

    const PixelFormat& format;
    const std::uint32_t width;
    const std::uint32_t height;
    const std::uint32_t lineBytes;
    const std::uint64_t outLine;
    std::uint8_t* const out;
    const bool fill;
    Image::DataImporter::RowTaker* const taker;
    // Rows unfiltered straight into their place in the picture.
    const bool direct;
    // The rows being filled, their filter bytes first: the second while the
    // first waits.
    std::vector<std::uint8_t> filtered[2];
    bool waiting = false;
    std::uint32_t filling = 0;
    std::uint32_t row = 0;
    std::vector<std::uint8_t> zeros;
    std::vector<std::uint8_t> rows[ROWS];
    // A row converted for the taker.
    std::vector<std::uint8_t> converted;
    std::uint64_t received = 0;
    std::exception_ptr failure;
};

} // namespace ZARV::Png
