#pragma once

#include "app/engine/Engine.h"
#include "app/engine/NamedInputs.h"
#include "app/picture/ColorHistogram.h"
#include "app/picture/SharpSampler.h"
#include "app/picture/ShrinkOnLoad.h"
#include "app/picture/SymbolCache.h"
#include "bead/BeadPattern.h"
#include "bead/NearestBead.h"
#include "bead/Palette.h"
#include "framework/core/Color.h"
#include "framework/core/Signal.h"

#include <bitset>
#include <optional>

namespace Quilto {

// One picture made a pattern: loaded (shrunk or resampled while decoded
// where nothing needs it whole), its beads chosen, cropped, fitted to the
// board and matched or dithered.
class PictureJob {
public:
    PictureJob(const PictureOptions& options, const EngineHost& host);
    BeadPattern run();

private:
    // Refuses choices that exclude each other before any input is read.
    void check();
    // Shrinking while decoding, where the picture is only ever resampled to
    // the board: its pixels are not looked at before.
    void chooseShrink();
    void load();
    void loadBeads();
    void crop();
    // The picture resampled to the board, where its cells take one pixel each.
    void fitToBoard();
    // Sets the search for the nearest bead, by the chosen distance, among the beads left.
    void chooseDistance();
    void match();
    // --clean and --min-count on the matched cells.
    void tidy();
    void progress(const char* stage, double fraction) const;
    void cellProgress(const LayerCursor& cell) const;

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
    // Applies only, exclude and the finishes to the beads.
    void keepListedBeads();
    void readFinishes(std::bitset<256>& finished) const;
    [[noreturn]] void refuseNoBeadLeft(bool byFinish) const;
    void readListedBeads(const std::optional<std::string>& list, const std::string& name,
                         std::bitset<256>& listed) const;
    // Keeps the maxColors beads that suit the cells' colours best.
    void limitBeads(const ColorHistogram& cells);
    void limitBeadsToPixels();

    const PictureOptions& options;
    const EngineHost& host;
    // The board of --pegboard or --boards.
    std::optional<Pegboard> pegboard;
    const NamedInputs inputs;
    PatternType type = Square;
    // Without a pegboard every cell already takes exactly one pixel.
    bool sharpBoard = false;
    std::optional<ShrinkOnLoad> shrink;
    // What load() found: the halvings done while decoding, whether the rows
    // were resampled as they came, the orientation, and the size of the full
    // picture upright, then cropped.
    std::uint32_t halvings = 0;
    bool resampled = false;
    unsigned orientation = 1;
    ZARV::Tuple<2, unsigned> full;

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
