// Inputs are looked up among the built-in resources first, then as files.
#include "app/commands/QuiltoSubcommand.h"
#include "app/engine/BuiltinResources.h"
#include "bead/BeadPattern.h"
#include "bead/Palette.h"
#include "framework/codecs/Codecs.h"
#include "framework/core/Exception.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using Quilto::ImageRequest;
using Quilto::QuiltoSubcommand;

namespace {

// Exposes the shared text loader to the test.
struct Loader : QuiltoSubcommand {
    using QuiltoSubcommand::loadText;
};

// Runs each test in a fresh working directory holding its own palettes/ folder.
class BuiltinLoadTest : public testing::Test {
protected:
    // Remembers the old working directory before leaving it. The tests use relative names such as
    // "palettes/hama.txt", which find files only because the process now runs inside the temporary
    // directory.
    void SetUp() override
    {
        previous = std::filesystem::current_path();
        directory = QuiltoTest::makeTempDirectory();
        std::filesystem::current_path(directory);
        std::filesystem::create_directory("palettes");
    }
    // Moves back first, so that the process does not stand in the directory being removed and the
    // next test saves a valid path.
    void TearDown() override
    {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(directory);
    }

    // Loads name, keeping the text read and what went to standard error.
    bool load(const std::string& name, bool accept = true)
    {
        // Each capture has to be ended by GetCapturedStderr before another can start, so both stay
        // inside this helper.
        testing::internal::CaptureStderr();
        const bool loaded = Loader::loadText(name, [&](ZARV::ReadStream& stream) {
            // Cleared in the callback and not before the call: if the input cannot be opened, text
            // still holds what the previous load read.
            text.clear();
            while (!stream.atEnd()) {
                char byte;
                stream.read(&byte, 1);
                text.push_back(byte);
            }
            // Returning false plays the part of a parser that has read the input and rejects it.
            return accept;
        });
        err = testing::internal::GetCapturedStderr();
        return loaded;
    }

    std::filesystem::path previous;
    std::string directory, text, err;
};

// A 2 x 1 gray picture in the native container: header, NUL, count, bytes.
const std::string nativeImage = std::string(
                                    "\"Width\"=\"2\"\n\"Height\"=\"1\"\n\"Channels\"=\"1\"\n"
                                    "\"Type\"=\"8-bit unsigned little endian\"\n\"Format\"=\"INTENSITY\"\n"
                                    "\"Pixel alignment\"=\"0\"\n\"Line alignment\"=\"0\"\n") +
                                std::string("\0\2\0\0\0ab", 7);

} // namespace

TEST_F(BuiltinLoadTest, BuiltinEntryWinsOverFile)
{
    QuiltoTest::writeFile("palettes/hama.txt", "from the file");
    // Written second on purpose of the last check: where the file system ignores case, both names
    // are one file, and it must then hold this text.
    QuiltoTest::writeFile("palettes/HAMA.txt", "upper case file");
    ASSERT_TRUE(load("palettes/hama.txt"));
    const std::string builtin = text;
    // The size is that of the packed palette, so editing the palette's source changes this number.
    // The decoy file has 13 bytes and could not pass.
    EXPECT_EQ(builtin.size(), 1478u);
    EXPECT_EQ(err, "");
    // Twice in a row: the first reader was released.
    ASSERT_TRUE(load("palettes/hama.txt"));
    EXPECT_EQ(text, builtin);
    // Entry names match exactly.
    ASSERT_TRUE(load("palettes/HAMA.txt"));
    EXPECT_EQ(text, "upper case file");
}

TEST_F(BuiltinLoadTest, FailureMessages)
{
    // Three distinct failures: a built-in entry whose content is refused, a file whose content is
    // refused, and a name found in neither place. Each has its own message.
    EXPECT_FALSE(load("palettes/hama.txt", false));
    EXPECT_EQ(err, "Failed to load palettes/hama.txt from builtin resources.\n");
    QuiltoTest::writeFile("mine.txt", "x");
    EXPECT_FALSE(load("mine.txt", false));
    EXPECT_EQ(err, "Failed to load mine.txt\n");
    EXPECT_FALSE(load("absent.txt"));
    EXPECT_EQ(err, "Failed to open absent.txt: there is no such file\n");
}

TEST_F(BuiltinLoadTest, Images)
{
    QuiltoTest::writeFile("picture.dat", nativeImage);
    struct Case {
        std::string name, format;
        bool loaded;
        std::string err;
    } cases[] = {
        // The content decides without a format name, or with one that names no codec.
        {"picture.dat", "", true, ""},
        {"picture.dat", "picture.dat", true, ""},
        {"absent.png", "absent.png", false, "Failed to open absent.png: there is no such file\n"},
        // A built-in entry cannot be examined for its content.
        {"palettes/ikea.txt", "", false, "Failed to load palettes/ikea.txt from builtin resources.\n"},
        {"palettes/ikea.txt", "palettes/ikea.txt", false, "Failed to load palettes/ikea.txt from builtin resources.\n"},
    };
    // Expectations here do not stop the loop, so one run reports all failing cases, each with its
    // name. The capture is opened and closed again in every round.
    for (const Case& c : cases) {
        ImageRequest request;
        request.format = c.format;
        testing::internal::CaptureStderr();
        EXPECT_EQ(QuiltoSubcommand::loadImage(c.name, request), c.loaded) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.name;
        if (c.loaded) {
            // These values come from nativeImage: two one-byte pixels, "ab", in a single row.
            EXPECT_EQ(request.metadata.width, 2u);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(request.data.constData()), request.data.size()), "ab");
        }
    }
}

TEST_F(BuiltinLoadTest, UnrecognisedImageContent)
{
    // A NUL early on ends the native test with score 0.
    QuiltoTest::writeFile("picture.dat", std::string("P5\0 1 1 255\n", 12) + "x");
    // The file starts like a PGM, but a NUL stands where whitespace must follow "P5". The format
    // list in the expected message is taken from the codecs, so a new codec does not break the
    // test.
    ImageRequest request;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(QuiltoSubcommand::loadImage("picture.dat", request));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Failed to load picture.dat\nIt is no picture quilto reads: " + ZARV::Codecs::readFormats() +
                  " or quilto's own image files.\n");
}

TEST_F(BuiltinLoadTest, PatternsRoundTripThroughFiles)
{
    Quilto::BeadPattern pattern;
    pattern.setType(Quilto::Square);
    // The symbols run row by row: "ab.c" in a 2 x 2 layer is saved as the lines "ab" and ".c".
    pattern.addLayer(ZARV::Tuple<2, unsigned>(2, 2), "ab.c");
    // The capture spans both saves and the load, so the single message compared below also shows
    // that the successful calls printed nothing.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(QuiltoSubcommand::savePattern("pattern.txt", pattern));
    EXPECT_EQ(QuiltoTest::readFile("pattern.txt"), "square\n\nab\n.c\n\n");
    Quilto::BeadPattern loaded;
    EXPECT_TRUE(QuiltoSubcommand::loadPattern("pattern.txt", loaded));
    ASSERT_EQ(loaded.layerCount(), 1u);
    EXPECT_EQ(loaded.layer(0).symbols, "ab.c");
    EXPECT_FALSE(QuiltoSubcommand::savePattern("no/such/dir.txt", pattern));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to open no/such/dir.txt: there is no folder no/such\n");

    QuiltoTest::writeFile("bad.txt", "square\n\nab\nabc\n\n");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(QuiltoSubcommand::loadPattern("bad.txt", loaded));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "bad.txt, line 4: Missmatching line length. Expected 2 bytes, as the layer's first row has. \n");
}

TEST_F(BuiltinLoadTest, EveryBuiltinPaletteLoads)
{
    // A decoy under a built-in name: were the file preferred, the palette would fail to load or
    // define too few symbols.
    QuiltoTest::writeFile("palettes/ikea.txt", "not a palette\n");
    for (auto entry = QuiltoSubcommand::builtinResources().archive.iterate(); entry->valid(); entry->next()) {
        Quilto::Palette palette;
        ASSERT_TRUE(QuiltoSubcommand::loadPalette(entry->name(), palette)) << entry->name();
        std::uint32_t defined = 0;
        // The counter is wider than a byte because an 8-bit one would wrap from 255 to 0 and never
        // reach 256.
        for (std::uint32_t symbol = 0; symbol < 256; ++symbol)
            defined += palette.isFree(std::uint8_t(symbol)) ? 0 : 1;
        EXPECT_GE(defined, 10u) << entry->name();
    }
}
