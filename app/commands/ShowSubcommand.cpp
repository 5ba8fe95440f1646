#include "app/commands/ShowSubcommand.h"

#include "app/guide/ShoppingList.h"
#include "bead/BeadPattern.h"
#include "bead/Palette.h"
#include "framework/codecs/Codecs.h"
#include "framework/core/CoverageShape.h"
#include "framework/image/ImageCanvas.h"
#include "framework/image/ImageLayout.h"
#include "framework/image/ImageMetadata.h"
#include "framework/stream/Buffer.h"
#include "framework/stream/PendingFile.h"

#include <cmath>
#include <iostream>
#include <memory>
#include <vector>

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

void drawDiscs(BeadPattern& pattern, std::uint32_t k, const LayerView& view, float pixels, const Palette& palette,
               const ZARV::Color& background, ZARV::Image::ImageCanvas& canvas)
{
    canvas.fill(background);
    const float radius = 0.5f * pixels;
    const ZARV::Hyperrectangle<2, int> bounds({0, 0}, {int(view.width()), int(view.height())});
    for (LayerCursor cell = pattern.cursor(k); !cell.atEnd(); cell.next()) {
        const auto symbol = static_cast<std::uint8_t>(cell.symbol());
        if (palette.isFree(symbol))
            continue;
        const ZARV::Point<2, float> position = cell.cellPosition();
        ZARV::CoverageShape shape;
        shape.addEllipse(
            ZARV::Hyperellipsoid<2, float>({view.imageX(position[0]), view.imageY(position[1])}, {radius, radius}));
        shape.clip(bounds);
        canvas.draw(shape, palette.colorOf(symbol));
    }
}

void paintNearest(const BeadPattern& pattern, std::uint32_t k, const LayerView& view, const Palette& palette,
                  const ZARV::Color& background, ZARV::Image::ImageCanvas& canvas)
{
    for (std::uint32_t Y = 0; Y < view.height(); ++Y)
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

} // namespace

ShowSubcommand::ShowSubcommand() : QuiltoSubcommand("show", "Produce an image of a pattern.")
{
    processor().addPositional(paletteParameter);
    processor().addPositional(patternParameter);
    processor().addPositional(imageParameter);
    processor().addNamed("-s", pixelsParameter);
    processor().addNamed("--background", background.parameter);
}

std::int32_t ShowSubcommand::run()
{
    if (overwritesInput(image.value, {palette.value, pattern.value}))
        return 1;
    Palette colours;
    if (!loadPalette(palette.value, colours))
        return 1;
    BeadPattern beads;
    if (!loadPattern(pattern.value, beads))
        return 1;
    ShoppingList cells(colours);
    cells.addCells(beads);
    cells.warnUndefined(std::cerr, palette.value, "those cells are left empty");
    const std::unique_ptr<ZARV::Image::DataExporter> exporter = ZARV::Codecs::exporterForName(image.value);
    if (!exporter) {
        std::cerr << image.value << " is not a supported format. " << std::endl;
        return 1;
    }
    const std::size_t dot = image.value.rfind('.');
    const std::string base = image.value.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : image.value.substr(dot);
    const Tone tone = toneFor(ZARV::Codecs::extension(image.value).value_or(""));

    const float size = pixels.value;
    const ZARV::Color backdrop = background.toColor();
    // No layer replaces its file before every layer has been written.
    std::vector<std::unique_ptr<ZARV::PendingFile>> files;
    for (std::uint32_t k = 0; k < beads.layerCount(); ++k) {
        const LayerView view(beads, k, size);
        if (!view.valid()) {
            std::cerr << "Bead size " << size << " gives no image of a valid size." << std::endl;
            return 1;
        }
        const std::string name = k == 0 ? image.value : base + "_" + std::to_string(k) + extension;
        if (k > 0 && overwritesInput(name, {palette.value, pattern.value}))
            return 1;
        ZARV::Image::ImageMetadata metadata(view.width(), view.height(), 3, 24);
        const ZARV::Image::ImageLayout layout(metadata);
        // Sized exactly for this layer, so that no larger earlier capacity is kept.
        const std::uint32_t bytes = layout.bytesPerLine * layout.height;
        ZARV::IncrementalBuffer buffer(bytes, bytes);
        ZARV::Image::ImageCanvas canvas(buffer, metadata);
        if (size > 1.5f)
            drawDiscs(beads, k, view, size, colours, backdrop, canvas);
        else
            paintNearest(beads, k, view, colours, backdrop, canvas);
        if (tone != Tone::Colour)
            metadata = toGrey(buffer, layout, tone);

        files.push_back(std::make_unique<ZARV::PendingFile>(name));
        ZARV::PendingFile& file = *files.back();
        if (!file.isOpen()) {
            std::cerr << "Failed to open " << name << std::endl;
            return 1;
        }
        exporter->stream = &file.stream();
        exporter->write(buffer, metadata);
        exporter->stream = nullptr;
        file.close();
    }
    for (const auto& file : files)
        file->commit();
    return 0;
}

} // namespace Quilto
