#include "app/engine/ShowJob.h"

#include "app/engine/NamedInputs.h"
#include "app/guide/ShoppingList.h"
#include "framework/codecs/Codecs.h"
#include "framework/core/CoverageShape.h"
#include "framework/image/ImageCanvas.h"
#include "framework/image/ImageLayout.h"
#include "framework/image/ImageMetadata.h"
#include "framework/stream/Buffer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>

namespace Quilto {

namespace {

// Where the cells of one layer land in its image, and how large the image is.
struct LayerView {
    LayerView(const BeadPattern& pattern, std::uint32_t k, float pixels)
    {
        const ZARV::Hyperrectangle<2, float> bounds = pattern.layerBounds(k);
        const float pitch = 1.25f * pixels;
        originX = bounds.origin[0] - 0.5f;
        originY = bounds.origin[1] - 0.5f;
        const float sizeX = bounds.size[0] + 1.0f;
        const float sizeY = bounds.size[1] + 1.0f;
        widthF = sizeX * pitch;
        heightF = sizeY * pitch;
        scaleX = (1.0f / sizeX) * widthF;
        scaleY = (1.0f / sizeY) * heightF;
    }

    // Images of at least one pixel whose bytes a 32-bit buffer can hold.
    bool valid() const
    {
        const float limit = 4294967296.0f;
        if (!(widthF > 0.0f && heightF > 0.0f && widthF < limit && heightF < limit))
            return false;
        return std::uint64_t(width()) * height() * 3 <= 0xFFFFFFFFu;
    }
    std::uint32_t width() const { return static_cast<std::uint32_t>(std::ceil(widthF)); }
    std::uint32_t height() const { return static_cast<std::uint32_t>(std::ceil(heightF)); }

    // The pattern's y axis points up; image row 0 shows the largest y.
    float imageX(float x) const { return scaleX * (x - originX); }
    float imageY(float y) const { return heightF - scaleY * (y - originY); }

    // The pattern y at image row Y, for choosing the cells near it.
    float patternY(float Y) const { return originY + (heightF - Y) / scaleY; }

    ZARV::Point<2, float> patternPoint(std::uint32_t X, std::uint32_t Y) const
    {
        const float tx = -scaleX * originX;
        const float flippedY = -scaleY;
        const float ty = heightF + scaleY * originY;
        const float inverseX = 1.0f / scaleX;
        const float inverseY = 1.0f / flippedY;
        return {inverseX * static_cast<float>(X) - inverseX * tx, inverseY * static_cast<float>(Y) - inverseY * ty};
    }

    float originX, originY, widthF, heightF, scaleX, scaleY;
};

// Image rows [top, bottom) of a layer, drawn into a canvas that holds them.
struct Band {
    std::uint32_t top, bottom;
};

// The cells whose discs may reach the band, in storage order: of square and
// hex layers the rows near it, of circles every ring.
void drawDiscs(BeadPattern& pattern, std::uint32_t k, const LayerView& view, float pixels, const Palette& palette,
               const ZARV::Color& background, const Band& band, ZARV::Image::ImageCanvas& canvas)
{
    canvas.fill(background);
    const float radius = 0.5f * pixels;
    const ZARV::Hyperrectangle<2, int> bounds({0, 0}, {int(view.width()), int(view.height())});
    LayerCursor cell = pattern.cursor(k);
    std::uint64_t end = cell.symbols.size();
    if (pattern.type() != Circle) {
        const bool hex = pattern.type() == Hex;
        const float rowStep = hex ? float(std::sqrt(3.0) / 2.0) : 1.0f;
        const std::uint64_t stride = hex ? 2ull * cell.size[0] : cell.size[0];
        // Image rows fall as pattern rows rise; two rows to spare for rounding.
        const float low = view.patternY(float(band.bottom) + radius) / rowStep - 2.0f;
        const float high = view.patternY(float(band.top) - radius) / rowStep + 3.0f;
        const float rows = float(cell.size[1]);
        const auto first = std::uint64_t(std::clamp(std::floor(low), 0.0f, rows));
        end = std::min<std::uint64_t>(end, std::uint64_t(std::clamp(std::ceil(high), 0.0f, rows)) * stride);
        cell.index = std::uint32_t(std::min<std::uint64_t>(end, first * stride + (hex && first % 2 == 1)));
    }
    for (; !cell.atEnd() && cell.index < end; cell.next()) {
        const auto symbol = static_cast<std::uint8_t>(cell.symbol());
        if (palette.isFree(symbol))
            continue;
        const ZARV::Point<2, float> position = cell.cellPosition();
        const float y = view.imageY(position[1]);
        if (y + radius + 2.0f < float(band.top) || y - radius - 2.0f > float(band.bottom))
            continue;
        ZARV::CoverageShape shape;
        shape.addEllipse(ZARV::Hyperellipsoid<2, float>({view.imageX(position[0]), y}, {radius, radius}));
        shape.clip(bounds);
        canvas.draw(shape, palette.colorOf(symbol));
    }
}

// Where u and v, from -0.5 to 0.5 across a bead, lie on a fused square bead:
// a rounded square, its hole closed to a dimple, lit from the top left.
// Zero off the bead, else the brightness of the bead's colour there.
float fusedShade(float u, float v, bool square)
{
    constexpr float corner = 0.18f, dimple = 0.09f;
    const float au = std::fabs(u), av = std::fabs(v), edge = 0.5f - corner;
    if (square && au > edge && av > edge && (au - edge) * (au - edge) + (av - edge) * (av - edge) > corner * corner)
        return 0.0f;
    // Other layouts' beads melt into rounds that reach their neighbours.
    if (!square && u * u + v * v > 0.33f)
        return 0.0f;
    const float rim = std::max(au, av) > 0.4f ? 0.88f : 1.0f;
    const float light = 1.0f + 0.14f * (v - u);
    const float centre = std::sqrt(u * u + v * v) < dimple ? 0.78f : 1.0f;
    return rim * light * centre;
}

void drawFused(BeadPattern& pattern, std::uint32_t k, const LayerView& view, const Palette& palette,
               const ZARV::Color& background, ZARV::Image::ImageCanvas& canvas)
{
    canvas.fill(background);
    const bool square = pattern.type() == Square;
    const float pitch = view.scaleX, reach = square ? 0.5f : 0.58f;
    for (LayerCursor cell = pattern.cursor(k); !cell.atEnd(); cell.next()) {
        const auto symbol = static_cast<std::uint8_t>(cell.symbol());
        if (palette.isFree(symbol))
            continue;
        const ZARV::Point<2, float> position = cell.cellPosition();
        const float cx = view.imageX(position[0]), cy = view.imageY(position[1]);
        const auto first = [](float at) { return std::uint32_t(std::max(0.0f, std::floor(at))); };
        const ZARV::Color colour = palette.colorOf(symbol);
        for (std::uint32_t y = first(cy - reach * pitch); y < std::min(view.height(), first(cy + reach * pitch) + 1);
             ++y)
            for (std::uint32_t x = first(cx - reach * pitch); x < std::min(view.width(), first(cx + reach * pitch) + 1);
                 ++x) {
                // Image rows run down, the bead's v up.
                const float shade = fusedShade((float(x) + 0.5f - cx) / pitch, (cy - float(y) - 0.5f) / pitch, square);
                if (shade > 0.0f)
                    canvas.setPixel(x, y,
                                    ZARV::Color(std::min(1.0f, colour.red() * shade),
                                                std::min(1.0f, colour.green() * shade),
                                                std::min(1.0f, colour.blue() * shade)));
            }
    }
}

void paintNearest(const BeadPattern& pattern, std::uint32_t k, const LayerView& view, const Palette& palette,
                  const ZARV::Color& background, const Band& band, ZARV::Image::ImageCanvas& canvas)
{
    for (std::uint32_t Y = band.top; Y < band.bottom; ++Y)
        for (std::uint32_t X = 0; X < view.width(); ++X) {
            const auto symbol = static_cast<std::uint8_t>(pattern.nearestSymbol(k, view.patternPoint(X, Y)));
            canvas.setPixel(X, Y, palette.isFree(symbol) ? background : palette.colorOf(symbol));
        }
}

enum class Tone { Colour, Grey, BlackAndWhite };

Tone toneFor(const std::string& extension)
{
    if (extension == "pgm")
        return Tone::Grey;
    return extension == "pbm" ? Tone::BlackAndWhite : Tone::Colour;
}

// Rec. 601 luma in integers, rounded: (299 R + 587 G + 114 B + 500) / 1000.
std::uint8_t luma(const std::uint8_t* pixel, const ZARV::Image::ImageLayout& layout)
{
    const std::uint32_t r = pixel[layout.channelOrder[0]], g = pixel[layout.channelOrder[1]],
                        b = pixel[layout.channelOrder[2]];
    return std::uint8_t((299 * r + 587 * g + 114 * b + 500) / 1000);
}

// Rewrites the RGB image in place as one byte per pixel: the luma, or for
// black and white 1 (black, as a bitmap's set bit means) where the luma is below 128.
ZARV::Image::ImageMetadata toGrey(ZARV::Buffer& buffer, const ZARV::Image::ImageLayout& layout, Tone tone)
{
    std::uint8_t* bytes = buffer.data();
    // Each grey byte lands at or before the pixel it is made from, so nothing unread is overwritten.
    std::uint64_t out = 0;
    for (std::uint32_t y = 0; y < layout.height; ++y)
        for (std::uint32_t x = 0; x < layout.width; ++x) {
            const std::uint8_t grey =
                luma(bytes + std::uint64_t(y) * layout.bytesPerLine + std::uint64_t(x) * layout.bytesPerPixel, layout);
            bytes[out++] = tone == Tone::Grey ? grey : std::uint8_t(grey < 128);
        }
    if (tone == Tone::Grey)
        return ZARV::Image::ImageMetadata(layout.width, layout.height, 1, 8);
    ZARV::Image::ImageMetadata bitmap(layout.width, layout.height, 1, 1);
    bitmap.pixelAlignment = 8;
    return bitmap;
}

// Draws and hands on the image a band of rows at a time, from its last row
// up, as the exporter asks for them: a few MB whatever the image's size.
void writeBands(ZARV::Image::DataExporter& exporter, const ZARV::Image::ImageMetadata& metadata,
                const ZARV::Image::ImageLayout& layout,
                const std::function<void(const Band& band, ZARV::Buffer& buffer)>& draw)
{
    constexpr std::uint32_t bandBytes = 4u << 20;
    const std::uint32_t rows = std::max(1u, bandBytes / std::max(1u, layout.bytesPerLine));
    const std::uint32_t bytes = std::min(rows, layout.height) * layout.bytesPerLine;
    ZARV::IncrementalBuffer buffer(bytes, bytes);
    Band band{0, 0};
    exporter.writeRows(metadata, [&](std::uint32_t y) {
        if (y < band.top || y >= band.bottom) {
            band = Band{y + 1 > rows ? y + 1 - rows : 0, y + 1};
            draw(band, buffer);
        }
        return buffer.constData() + std::uint64_t(y - band.top) * layout.bytesPerLine;
    });
}

} // namespace

void ShowJob::run(const std::function<ZARV::WriteStream&(std::uint32_t layer)>& output)
{
    const NamedInputs inputs(host);
    const Palette colours = inputs.palette(options.palette);
    BeadPattern beads = inputs.pattern(options.pattern);
    ShoppingList cells(colours);
    cells.addCells(beads);
    const std::string warning = cells.undefinedWarning(options.palette, "those cells are left empty");
    if (!warning.empty() && host.warn)
        host.warn(warning);
    const std::unique_ptr<ZARV::Image::DataExporter> exporter = ZARV::Codecs::exporterForName(options.image);
    if (!exporter)
        throw Failure(options.image + " is not a supported format. ");
    const Tone tone = toneFor(ZARV::Codecs::extension(options.image).value_or(""));

    const float size = options.pixels;
    for (std::uint32_t k = 0; k < beads.layerCount(); ++k) {
        const LayerView view(beads, k, size);
        if (!view.valid()) {
            std::ostringstream message;
            message << "Bead size " << size << " gives no image of a valid size.";
            throw Failure(message.str());
        }
        ZARV::Image::ImageMetadata metadata(view.width(), view.height(), 3, 24);
        const ZARV::Image::ImageLayout layout(metadata);
        const auto draw = [&](const Band& band, ZARV::Buffer& buffer) {
            const ZARV::Image::ImageMetadata rows(view.width(), band.bottom - band.top, 3, 24);
            ZARV::Image::ImageCanvas canvas(buffer, rows, band.top);
            if (options.fused)
                drawFused(beads, k, view, colours, options.background, canvas);
            else if (size > 1.5f)
                drawDiscs(beads, k, view, size, colours, options.background, band, canvas);
            else
                paintNearest(beads, k, view, colours, options.background, band, canvas);
        };
        exporter->stream = &output(k);
        // Fused beads are drawn on the whole image.
        if (tone == Tone::Colour && exporter->writesRows() && !options.fused) {
            writeBands(*exporter, metadata, layout, draw);
        } else {
            // Sized exactly for this layer, so that no larger earlier capacity is kept.
            const std::uint32_t bytes = layout.bytesPerLine * layout.height;
            ZARV::IncrementalBuffer buffer(bytes, bytes);
            draw(Band{0, layout.height}, buffer);
            if (tone != Tone::Colour)
                metadata = toGrey(buffer, layout, tone);
            exporter->write(buffer, metadata);
        }
        exporter->stream = nullptr;
    }
}

} // namespace Quilto
