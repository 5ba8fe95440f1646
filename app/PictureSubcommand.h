#pragma once

#include "app/ColorArgument.h"
#include "app/ColorHistogram.h"
#include "app/PegboardArgument.h"
#include "app/QuiltoSubcommand.h"
#include "app/SharpSampler.h"
#include "app/SymbolCache.h"
#include "bead/BeadPattern.h"
#include "bead/NearestBead.h"
#include "bead/Palette.h"
#include "framework/core/Color.h"
#include "framework/core/Signal.h"

#include <bitset>
#include <optional>

namespace Quilto {

class PictureSubcommand : public QuiltoSubcommand {
public:
    PictureSubcommand();
    std::int32_t run() override;

private:
    void setTransparency();
    // pixel holds red, green, blue and, when the picture has it, alpha.
    bool isTransparent(const unsigned char* pixel) const;
    bool isTransparentByAlpha(const unsigned char* pixel) const { return alphaTransparency && pixel[3] < 128; }
    // The box's y counts from the picture's top row, the last stored row.
    void cropBox(std::int64_t x, std::int64_t y, unsigned width, unsigned height);
    void cropTransparentBorders();
    // Where a cell of layer 0 lands on the picture, in stored rows.
    struct CellPlacement {
        // False when the point (x, y) lies off the picture.
        bool onPicture(const ZARV::Point<2, float>& p, unsigned width, unsigned height, float& x, float& y) const;

        float scale[2] = {}, offset[2] = {};
    };
    CellPlacement cellPlacement() const;
    // The first sampled channels of the picture at (x, y), blended bilinearly.
    void samplePixel(float x, float y, unsigned sampled, unsigned char* pixel) const;
    void sampleCells();
    // The board's cells that sampling fills, dithered and placed on the board.
    void ditherBoardCells();
    void sampleSharpCells();
    void ditherSharpCells();
    SharpSampler sharpSampler(const ZARV::Signal<3, unsigned char>& picture) const;
    // The nearest palette symbol to a pixel's red, green and blue bytes, cached.
    std::uint8_t symbolFor(const unsigned char* rgb);
    void dither();
    bool hasAlphaHoles() const { return alphaTransparency && image.dimensions()[0] >= 4; }
    // Applies --only and --exclude to the beads; false after a message.
    bool keepListedBeads();
    bool readListedBeads(const ZARV::ArgumentProcessor::Parameter& option, const std::string& name,
                         const std::string& list, std::bitset<256>& listed) const;
    // Keeps the --max-colors beads that suit the cells' colours best.
    void limitBeads(const ColorHistogram& cells);
    void limitBeadsToPixels();
    // Sets the search for the nearest bead, by the chosen distance, among the beads left.
    void measureBeads();

    ZARV::ArgumentProcessor::DirectValue<std::string> picture{"picture"};
    ZARV::ArgumentProcessor::DirectValue<std::string> palette{"palette"};
    ZARV::ArgumentProcessor::DirectValue<std::string> pattern{"pattern"};
    ZARV::ArgumentProcessor::Parameter pictureParameter{picture, true, "picture file"};
    ZARV::ArgumentProcessor::Parameter paletteParameter{palette, true, "palette file"};
    ZARV::ArgumentProcessor::Parameter patternParameter{pattern, true, "pattern file"};
    ZARV::ArgumentProcessor::SimpleValue<unsigned> cropX{"x"}, cropY{"y"}, cropWidth{"width"}, cropHeight{"height"};
    ZARV::ArgumentProcessor::Parameter crop{cropX, false, "image crop"};
    ZARV::ArgumentProcessor::Parameter cropTransparent{false, "crop transparent borders of image"};
    ZARV::ArgumentProcessor::SimpleValue<float> weightH{"H", 1.0f}, weightS{"S", 1.0f}, weightV{"V", 1.0f};
    ZARV::ArgumentProcessor::Parameter hsvWeights{weightH, false, "color distance HSV weights"};
    ColorArgument transparentColor{0.0f, 0.0f, 0.0f, false};
    ZARV::ArgumentProcessor::SimpleValue<float> transparentThreshold{"", 0.05f};
    ZARV::ArgumentProcessor::Parameter transparentThresholdParameter{transparentThreshold, false,
                                                                     "threshold box side in the range 0.0-1.0"};
    ZARV::ArgumentProcessor::SimpleValue<unsigned> positionX{"x"}, positionY{"y"};
    ZARV::ArgumentProcessor::Parameter transparentPosition{positionX, false,
                                                           "position in image to pick transparent color"};
    ZARV::ArgumentProcessor::Parameter transparentAlpha{false, "transparent where alpha is below 128"};
    PegboardArgument pegboard{false};
    ZARV::ArgumentProcessor::Parameter dithering{false, "dithering"};
    ZARV::ArgumentProcessor::Parameter sharp{false,
                                             "pegboard cells take the mean of the pixels they cover, pixel art "
                                             "keeps its pixels"};
    ZARV::ArgumentProcessor::Parameter perceptual{false, "color distance CIEDE2000 in CIELAB"};
    ZARV::ArgumentProcessor::DirectValue<std::string> onlyList{"list"}, excludeList{"list"};
    ZARV::ArgumentProcessor::Parameter only{onlyList, false, "use only these beads: symbols or codes, comma-separated"};
    ZARV::ArgumentProcessor::Parameter exclude{excludeList, false, "leave out these beads: symbols or codes"};
    ZARV::ArgumentProcessor::SimpleValue<unsigned> maxColorsCount{"N"};
    ZARV::ArgumentProcessor::Parameter maxColors{maxColorsCount, false,
                                                 "use at most N beads, those that suit the picture best"};

    // (channels, width, height), channels 0 to 2 red, green, blue.
    ZARV::Signal<3, unsigned char> image;
    // Any criterion, by colour or by alpha, is set.
    bool transparencySet = false;
    bool colourTransparency = false;
    bool alphaTransparency = false;
    ZARV::Vector<3, unsigned char> transparentLow, transparentHigh;
    Palette beads;
    BeadPattern result;
    std::optional<NearestBead> nearest;
    SymbolCache symbolCache;
    // While set, sampling counts the cells' colours here instead of giving them beads.
    ColorHistogram* countedCells = nullptr;
};

} // namespace Quilto
