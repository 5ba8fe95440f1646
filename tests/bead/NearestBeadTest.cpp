// The pruned search for the nearest bead against the plain walk over the palette.
#include "bead/NearestBead.h"
#include "tests/bead/TextStreams.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

using namespace ZARV;
using Quilto::NearestBead;
using Quilto::Palette;

namespace {

// The result of readPalette is not checked here; a malformed line throws and fails the test by
// itself.
Palette read(const std::string& text)
{
    TextSource source(text);
    Palette palette;
    Quilto::readPalette(source.stream, palette);
    return palette;
}

// Binary mode keeps the bytes as stored. A file that is not found gives empty text, which the
// check on the defined symbols reports.
Palette resource(const std::string& name)
{
    std::ifstream in(std::string(QUILTO_SOURCE_DIR) + "/resources/" + name, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    const Palette palette = read(content.str());
    EXPECT_FALSE(palette.definedSymbols().empty()) << name;
    return palette;
}

// A way to measure distance, with the weights of its three components and a label for failure
// messages.
struct Measure {
    const char* name;
    NearestBead::Measure measure;
    Vector<3, float> weights;
};

// Colours as a picture gives them (bytes), as dithering wants them (beyond
// 0 to 1) and as a runaway error makes them, each in a random order and in a
// sweep where each colour is close to the last.
std::vector<Color> testColors()
{
    // The fixed seed gives the same colours on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<Color> colors;
    // With bytes set, a component is cut down to a whole step: 0.5 becomes 127 / 255. That needs a
    // range without negative values, since converting a negative float to unsigned is undefined.
    const auto add = [&](unsigned count, float low, float high, bool bytes) {
        std::uniform_real_distribution<float> component(low, high);
        for (unsigned i = 0; i < count; ++i) {
            float rgb[3];
            for (float& c : rgb)
                c = bytes ? float(unsigned(component(random) * 255.0f)) / 255.0f : component(random);
            colors.emplace_back(rgb[0], rgb[1], rgb[2]);
        }
    };
    add(6000, 0.0f, 1.0f, true);
    add(3000, -0.6f, 1.6f, false);
    add(300, -40.0f, 40.0f, false);
    // Red climbs by 1/16 and wraps after 17 colours, green climbs by 1/12 after each such run, and
    // blue creeps from 0 towards 1. Colour 18 is (1/16, 1/12, 0.006).
    for (unsigned i = 0; i < 3000; ++i)
        colors.emplace_back(float(i % 17) / 16.0f, float(i / 17 % 13) / 12.0f, float(i) / 3000.0f);
    return colors;
}

// The walk uses the distance function of the search itself, so only the way of searching differs.
// Symbols are compared, not distances, so ties must fall the same way too. One search object
// answers all colours in turn, so anything it carries from call to call is tested as well.
TEST(NearestBeadTest, FindsWhatTheWholePaletteFinds)
{
    const std::vector<std::pair<const char*, Palette>> palettes = {
        {"artkal-s", resource("brands/artkal-s.txt")},
        {"hama", resource("palettes/hama.txt")},
        // Equal colours under two symbols, and a grey beside a colour of the
        // same lightness: ties and near ties.
        {"ties", read("z 0.5 0.5 0.5\nb 0.5 0.5 0.5\nc 0.2 0.4 0.9\nd 0.2 0.4 0.9\ne 0.9 0.1 0.1\n")},
        {"one", read("q 0.3 0.6 0.1\n")},
    };
    // The zero and negative weights are here because a bound for skipping beads that holds for
    // positive weights need not hold for them.
    const Measure measures[] = {
        {"rgb", NearestBead::Measure::Rgb, {1.0f, 1.0f, 1.0f}},
        {"hsv", NearestBead::Measure::Hsv, {1.0f, 1.0f, 1.0f}},
        {"hsv 0 2 0.5", NearestBead::Measure::Hsv, {0.0f, 2.0f, 0.5f}},
        {"hsv -3 1 1", NearestBead::Measure::Hsv, {-3.0f, 1.0f, 1.0f}},
        {"ciede2000", NearestBead::Measure::Ciede2000, {1.0f, 1.0f, 1.0f}},
    };
    const std::vector<Color> colors = testColors();
    for (const auto& [name, palette] : palettes)
        for (const Measure& measure : measures) {
            NearestBead nearest(palette, measure.measure, measure.weights);
            unsigned wrong = 0;
            // The count rises only on a mismatch, and only the first three are printed; the check
            // after the loop reports the total.
            for (const Color& color : colors)
                if (nearest(color) != palette.nearest(color, nearest.distance()) && ++wrong <= 3)
                    ADD_FAILURE() << name << ", " << measure.name << ": " << color.red() << ' ' << color.green() << ' '
                                  << color.blue();
            EXPECT_EQ(wrong, 0u) << name << ", " << measure.name;
        }
}

TEST(NearestBeadTest, AbsurdColoursAreStillAnswered)
{
    // The huge red is written out in digits because the palette reader takes no exponents. Its
    // square is beyond the range of float.
    const Palette palette = read("a 0 0 0\nb 1 1 1\nc 1000000000000000000000000000000 0 0\n");
    for (NearestBead::Measure measure :
         {NearestBead::Measure::Rgb, NearestBead::Measure::Hsv, NearestBead::Measure::Ciede2000}) {
        NearestBead nearest(palette, measure);
        // The ordinary colour comes after the absurd one on the same object, so an overflow must
        // not spoil later answers.
        for (const Color& color : {Color(0.1f, 0.1f, 0.1f), Color(1e20f, -1e20f, 0.0f), Color(0.9f, 0.9f, 0.95f)})
            EXPECT_EQ(nearest(color), palette.nearest(color, nearest.distance()));
    }
    // With no bead to choose from the answer is symbol 0, as it is for Palette::nearest.
    EXPECT_EQ(NearestBead(Palette(), NearestBead::Measure::Ciede2000)(Color(0.5f, 0.5f, 0.5f)), 0);
}

} // namespace
