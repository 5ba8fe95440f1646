#include "framework/webp/Vp8Transform.h"

namespace ZARV::Webp {

namespace {

// sqrt(2) * cos(pi / 8) - 1 and sqrt(2) * sin(pi / 8) in 16-bit fixed point.
constexpr std::int32_t COS_MINUS_ONE = 20091, SIN = 35468;

// In 64 bits, so that the coefficients of damaged data cannot overflow.
std::int32_t timesCos(std::int32_t v) { return v + std::int32_t((std::int64_t(v) * COS_MINUS_ONE) >> 16); }
std::int32_t timesSin(std::int32_t v) { return std::int32_t((std::int64_t(v) * SIN) >> 16); }

std::uint8_t clampPixel(std::int32_t v) { return std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

} // namespace

void inverseWalshHadamard(const std::int16_t in[16], std::int16_t* out)
{
    std::int32_t columns[16];
    for (int i = 0; i < 4; ++i) {
        const std::int32_t a = in[i] + in[12 + i], b = in[4 + i] + in[8 + i];
        const std::int32_t c = in[4 + i] - in[8 + i], d = in[i] - in[12 + i];
        columns[i] = a + b;
        columns[4 + i] = c + d;
        columns[8 + i] = a - b;
        columns[12 + i] = d - c;
    }
    for (int i = 0; i < 4; ++i) {
        const std::int32_t* row = columns + 4 * i;
        const std::int32_t a = row[0] + row[3], b = row[1] + row[2];
        const std::int32_t c = row[1] - row[2], d = row[0] - row[3];
        out[16 * (4 * i + 0)] = std::int16_t((a + b + 3) >> 3);
        out[16 * (4 * i + 1)] = std::int16_t((c + d + 3) >> 3);
        out[16 * (4 * i + 2)] = std::int16_t((a - b + 3) >> 3);
        out[16 * (4 * i + 3)] = std::int16_t((d - c + 3) >> 3);
    }
}

void addInverseDct(const std::int16_t in[16], std::uint8_t* pixels, std::ptrdiff_t stride)
{
    // Columns first, then rows, each pass the same butterfly.
    std::int32_t columns[16];
    for (int i = 0; i < 4; ++i) {
        const std::int32_t a = in[i] + in[8 + i], b = in[i] - in[8 + i];
        const std::int32_t c = timesSin(in[4 + i]) - timesCos(in[12 + i]);
        const std::int32_t d = timesCos(in[4 + i]) + timesSin(in[12 + i]);
        columns[i] = a + d;
        columns[4 + i] = b + c;
        columns[8 + i] = b - c;
        columns[12 + i] = a - d;
    }
    for (int i = 0; i < 4; ++i, pixels += stride) {
        const std::int32_t* row = columns + 4 * i;
        const std::int32_t a = row[0] + row[2] + 4, b = row[0] - row[2] + 4;
        const std::int32_t c = timesSin(row[1]) - timesCos(row[3]);
        const std::int32_t d = timesCos(row[1]) + timesSin(row[3]);
        pixels[0] = clampPixel(pixels[0] + ((a + d) >> 3));
        pixels[1] = clampPixel(pixels[1] + ((b + c) >> 3));
        pixels[2] = clampPixel(pixels[2] + ((b - c) >> 3));
        pixels[3] = clampPixel(pixels[3] + ((a - d) >> 3));
    }
}

void addInverseDc(std::int32_t dc, std::uint8_t* pixels, std::ptrdiff_t stride)
{
    const std::int32_t v = (dc + 4) >> 3;
    for (int y = 0; y < 4; ++y, pixels += stride)
        for (int x = 0; x < 4; ++x)
            pixels[x] = clampPixel(pixels[x] + v);
}

} // namespace ZARV::Webp
