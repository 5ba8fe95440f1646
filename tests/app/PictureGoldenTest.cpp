// Patterns the picture command made from photo-like pictures before its
// internals were made faster, kept byte for byte. QUILTO_RECORD_GOLDEN=1
// records the cases the file does not hold yet instead of comparing. JPEG
// pictures on a pegboard are shrunk while they are decoded; their patterns
// were recorded from that path and are compared with the full decode's too.
#include "tests/app/PictureFiles.h"
#include "tests/jpeg/JPEGOracle.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

using namespace QuiltoTest;

namespace {

// Runs the picture command on generated pictures under a table of option sets and checks the
// pattern files it writes. Pixels come from a fixed number sequence, are encoded as files in
// memory and written out for each run; the picture's name and the options together form the key
// under which a pattern is recorded. The first test compares with the recorded patterns or adds
// new ones, while the second needs no record and holds JPEG runs against the same picture fully
// decoded. Changing a seed, a size or the pixel formula therefore invalidates recorded entries.
const std::string goldenPath = QUILTO_SOURCE_DIR "/tests/app/golden/picture-patterns.txt";

// Gradients with noise over them, so that neighbouring pixels rarely share a
// colour; channels in file order, rows top first.
Rows photo(unsigned width, unsigned height, unsigned channels, std::uint32_t seed)
{
    Rows rows(height);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            for (unsigned c = 0; c < channels; ++c) {
                // The sequence wraps at 32 bits by unsigned arithmetic, and one step is taken per
                // sample, so reordering the loops changes the pixels. The top five bits, 0 to 31,
                // become noise from -16 to 15.
                seed = seed * 1664525u + 1013904223u;
                const int noise = int(seed >> 27) - 16;
                // Red rises by up to 40 across and 200 down, green by 90 and 140, blue by 140 and
                // 80, so hue shifts over the picture. Channel 3 is alpha and exists only with four
                // channels; the alpha of a two-channel picture is channel 1 and gets the ordinary
                // gradient.
                int base = c == 3 ? (x * 7 + y * 3) % 256
                                  : int((x * (40 + 50 * c) / (width + 1) + y * (200 - 60 * c) / (height + 1)));
                // The left quarter is nearly transparent, 4 to 35 after the noise, which gives the
                // alpha options an area to act on.
                if (c == 3 && x < width / 4)
                    base = 20;
                // Without the clamp, noise below 0 or above 255 would wrap round to the other end
                // of the byte.
                rows[y].push_back(std::uint8_t(std::clamp(base + noise, 0, 255)));
            }
    return rows;
}

struct Picture {
    std::string name, extension, file;
    // Only the cases with a pegboard: the others decode a JPEG at full size,
    // as the decoder's own tests hold byte for byte.
    bool boardsOnly = false;
};

// Takes rows of three channels and at least one row, since the width is read from the first, and
// joins them into the single run of samples the encoder wants.
std::string jpeg(const Rows& rows, bool progressive)
{
    JPEGOracle::Picture picture{std::uint32_t(rows[0].size() / 3), std::uint32_t(rows.size()), 3, {}};
    for (const auto& row : rows)
        picture.samples.insert(picture.samples.end(), row.begin(), row.end());
    const std::vector<std::uint8_t> file = JPEGOracle::encode(picture, {progressive, 90, 2, 2});
    return std::string(file.begin(), file.end());
}

std::vector<Picture> pictures()
{
    // Each picture has its own seed, and its name becomes part of the key, so renaming one orphans
    // its recorded patterns.
    return {
        {"rgb 61x47", ".ppm", ppm(photo(61, 47, 3, 1))},
        {"rgb 200x150", ".ppm", ppm(photo(200, 150, 3, 2))},
        {"rgb 33x101", ".ppm", ppm(photo(33, 101, 3, 3))},
        {"rgb 301x223", ".ppm", ppm(photo(301, 223, 3, 4))},
        {"grey 45x38", ".pgm", pgm(photo(45, 38, 1, 5))},
        {"rgba 40x30", ".png", pngWithAlpha(photo(40, 30, 4, 6), 4)},
        {"grey alpha 27x35", ".png", pngWithAlpha(photo(27, 35, 2, 7), 2)},
        {"jpeg 4:2:0 243x181", ".jpg", jpeg(photo(243, 181, 3, 8), false), true},
        {"progressive jpeg 4:2:0 243x181", ".jpg", jpeg(photo(243, 181, 3, 9), true), true},
    };
}

// The words are passed on as they stand and also go into the key, so even swapping two options
// makes a new case. A set added here has no recorded pattern and fails until one is recorded.
const std::vector<std::vector<std::string>> optionSets = {
    {},
    {"--pegboard", "square", "29"},
    {"--pegboard", "square", "8"},
    {"--pegboard", "hex", "20"},
    {"--pegboard", "circle", "12"},
    {"--dithering"},
    {"--dithering", "--pegboard", "square", "17"},
    {"--crop", "3", "5", "20", "15"},
    {"--crop", "1", "2", "25", "20", "--pegboard", "hex", "9"},
    {"--transparent-position", "2", "3", "--transparent-threshold", "0.3", "--crop-transparent"},
    {"--transparent-color", "0.5", "0.4", "0.3", "--transparent-threshold", "0.2", "--pegboard", "square", "25"},
    {"--hsv-weights", "1", "0.5", "0.25", "--pegboard", "hex", "15"},
    {"--hsv-weights", "0.3", "1", "2", "--dithering"},
    {"--sharp", "--pegboard", "square", "29"},
    {"--sharp", "--pegboard", "hex", "15"},
    {"--sharp", "--pegboard", "circle", "9"},
    {"--sharp", "--dithering", "--pegboard", "square", "20"},
    {"--sharp", "--transparent-color", "0.5", "0.4", "0.3", "--transparent-threshold", "0.2", "--pegboard", "square",
     "12"},
    {"--perceptual"},
    {"--perceptual", "--pegboard", "hex", "13"},
    {"--perceptual", "--dithering", "--pegboard", "square", "15"},
    {"--transparent-alpha", "--pegboard", "square", "21"},
    {"--transparent-alpha", "--transparent-position", "0", "0", "--crop-transparent", "--dithering"},
};

bool hasOption(const std::vector<std::string>& options, const std::string& option)
{
    return std::find(options.begin(), options.end(), option) != options.end();
}

// For example "rgb 61x47 --pegboard square 29". The key must be a single line, because the record
// is read back line by line.
std::string caseName(const Picture& picture, const std::vector<std::string>& options)
{
    std::string name = picture.name;
    for (const std::string& option : options)
        name += " " + option;
    return name;
}

// Entries of "name\nlength\nbytes\n".
std::map<std::string, std::string> readGolden()
{
    std::map<std::string, std::string> entries;
    std::ifstream file(goldenPath, std::ios::binary);
    std::string name, length;
    // A file that can't be opened gives an empty map. The length is needed because a pattern holds
    // line ends itself, so its end can't be found by looking for one.
    while (std::getline(file, name) && std::getline(file, length)) {
        std::string bytes(std::stoul(length), '\0');
        file.read(bytes.data(), std::streamsize(bytes.size()));
        // Skips the line end written after the bytes. Left in place, it would be read as an empty
        // name and shift the entries that follow.
        file.ignore(1);
        entries[name] = bytes;
    }
    return entries;
}

} // namespace

TEST(PictureGoldenTest, PatternsStayByteForByte)
{
    // Only the presence of the variable counts, so setting it to 0 records as well.
    const bool record = std::getenv("QUILTO_RECORD_GOLDEN") != nullptr;
    std::map<std::string, std::string> golden = readGolden();
    ASSERT_TRUE(record || !golden.empty()) << "no recorded patterns in " << goldenPath;
    const std::string directory = makeTempDirectory();
    for (const Picture& picture : pictures()) {
        const std::string input = directory + "/in" + picture.extension, output = directory + "/out.txt";
        writeFile(input, picture.file);
        for (const auto& options : optionSets) {
            if (picture.boardsOnly && !hasOption(options, "--pegboard"))
                continue;
            const std::string name = caseName(picture, options);
            const auto expected = golden.find(name);
            // Recording adds only the cases not held yet, so that no pattern
            // recorded earlier is ever replaced by a later program's.
            if (record && expected != golden.end())
                continue;
            // Removes the previous case's pattern, so that a run that writes nothing can't be
            // compared by way of an old file.
            std::remove(output.c_str());
            std::vector<std::string> arguments = {"picture", input, "palettes/hama.txt", output};
            arguments.insert(arguments.end(), options.begin(), options.end());
            const RunResult result = runQuilto(arguments);
            ASSERT_EQ(result.exitCode, 0) << name << ": " << result.err;
            const std::string pattern = readFile(output);
            if (record) {
                golden[name] = pattern;
                continue;
            }
            // Must stop the test here, as the next line reads through the iterator.
            ASSERT_NE(expected, golden.end()) << name;
            EXPECT_EQ(pattern, expected->second) << name;
        }
    }
    if (record) {
        // Opening empties the file, so the whole map is written, earlier entries included. A
        // failed run returns from the test before this point and leaves the record as it was.
        std::ofstream file(goldenPath, std::ios::binary);
        for (const auto& [name, pattern] : golden)
            file << name << "\n" << pattern.size() << "\n" << pattern << "\n";
        // Marks the test as skipped, since a recording run has compared nothing.
        GTEST_SKIP() << "recorded " << goldenPath;
    }
}

TEST(PictureGoldenTest, JpegPatternsOnABoardKeepTheFullDecodesCells)
{
    const std::string directory = makeTempDirectory();
    for (const Picture& picture : pictures()) {
        if (picture.extension != ".jpg")
            continue;
        writeFile(directory + "/in.jpg", picture.file);
        // The full decode, top row first.
        const JPEGOracle::Picture full =
            JPEGOracle::importBytes(std::vector<std::uint8_t>(picture.file.begin(), picture.file.end()));
        // The decoded samples are one run without gaps, so row y starts at y * width * 3. The
        // product is formed in size_t to keep it from wrapping at 32 bits.
        Rows rows(full.height);
        for (std::uint32_t y = 0; y < full.height; ++y)
            rows[y].assign(full.samples.begin() + long(std::size_t(y) * full.width * 3),
                           full.samples.begin() + long(std::size_t(y + 1) * full.width * 3));
        writeFile(directory + "/full.ppm", ppm(rows));
        for (const auto& options : optionSets) {
            // Dithering passes each cell's error on to others, so a tiny difference in one would
            // spread and the share of equal cells would say little.
            if (!hasOption(options, "--pegboard") || hasOption(options, "--dithering"))
                continue;
            std::string patterns[2];
            // The same options run on the JPEG first and then on its full decode, and only the
            // input differs.
            for (int i = 0; i < 2; ++i) {
                std::vector<std::string> arguments = {"picture", i == 0 ? "in.jpg" : "full.ppm", "palettes/hama.txt",
                                                      "out.txt"};
                arguments.insert(arguments.end(), options.begin(), options.end());
                const RunResult result = runQuilto(arguments, directory);
                ASSERT_EQ(result.exitCode, 0) << result.err;
                patterns[i] = readFile(directory + "/out.txt");
            }
            // Hue-weighted matching turns on a level or two in the greyish
            // parts of this picture, where hue is barely defined.
            const double least = hasOption(options, "--hsv-weights") ? 0.9 : 0.95;
            // On 841 cells, a share of 0.95 asks for at least 799 equal ones. Patterns of
            // different length count as 0 and fail.
            EXPECT_GE(sameCells(patterns[0], patterns[1]), least) << caseName(picture, options);
        }
    }
}
