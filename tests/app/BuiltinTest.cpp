// The embedded archive image and the builtin command, run as a real process.
#include "app/commands/QuiltoSubcommand.h"
#include "app/engine/BuiltinResources.h"
#include "resources/BuiltinArchive.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace ZARV;
using QuiltoTest::runQuilto;

namespace {

// The eight palettes keep their sizes; the brand palettes follow their files.
const std::vector<std::pair<std::string, std::uint32_t>> palettes = {
    {"palettes/artkal.txt", 4160},    {"palettes/artkal_mini.txt", 4034}, {"palettes/hama.txt", 1478},
    {"palettes/hama_mini.txt", 1478}, {"palettes/ikea.txt", 716},         {"palettes/nabbi.txt", 1386},
    {"palettes/quilto.txt", 2044},    {"palettes/quilto_mini.txt", 756},
};

// The list is in plain byte order, and the archive test compares it by position. '-' sorts before
// '.', so artkal-s-effects.txt comes ahead of artkal-s.txt. A new file has to go in at its sorted
// place.
const std::vector<std::string> brands = {
    "brands/artkal-a.txt",   "brands/artkal-c.txt",    "brands/artkal-r.txt",    "brands/artkal-s-effects.txt",
    "brands/artkal-s.txt",   "brands/hama-maxi.txt",   "brands/hama-midi.txt",   "brands/hama-mini.txt",
    "brands/nabbi-midi.txt", "brands/perler-midi.txt", "brands/perler-mini.txt",
};

// Reads from the source tree under QUILTO_SOURCE_DIR, so that tree must still be there when the
// tests run. A file changed without rebuilding the image makes the comparisons fail.
std::string sourceFile(const std::string& name)
{
    return QuiltoTest::readFile(std::string(QUILTO_SOURCE_DIR) + "/resources/" + name);
}

// Every entry in name order with its size.
std::vector<std::pair<std::string, std::uint32_t>> entries()
{
    std::vector<std::pair<std::string, std::uint32_t>> all;
    for (const std::string& name : brands)
        all.emplace_back(name, std::uint32_t(sourceFile(name).size()));
    // Appending needs no sort, because "brands/" is below "palettes/" and both lists are sorted
    // already.
    all.insert(all.end(), palettes.begin(), palettes.end());
    return all;
}

std::string names()
{
    std::string joined;
    for (const auto& [name, size] : entries())
        joined += (joined.empty() ? "" : ", ") + name;
    return joined;
}

} // namespace

TEST(BuiltinTest, EmbeddedImage)
{
    const auto expected = entries();
    // One block: leader, header with room for every entry record, trailer, then the data.
    std::uint64_t room = 12;
    // A record grows with its name: palettes/hama.txt has 17 characters and adds 36 + 24 + 17 = 77
    // bytes.
    for (const auto& [name, size] : expected)
        room += 36 + 24 + name.size();
    // The first entry's data begins here. total runs ahead over all the data now, while offset
    // stays put until the header loop below moves it on entry by entry.
    std::uint64_t offset = 4 + room + 8;
    std::uint64_t total = offset;
    for (const auto& entry : expected)
        total += entry.second;
    ASSERT_EQ(Quilto::builtinArchiveSize, total);
    // The explicit length matters, since the image holds zero bytes and a string built from the
    // pointer alone would stop at the first one.
    const std::string image(reinterpret_cast<const char*>(Quilto::builtinArchiveImage), Quilto::builtinArchiveSize);
    EXPECT_EQ(image.substr(0, 4), std::string("ZQ\1\0", 4));

    Archive& archive = Quilto::QuiltoSubcommand::builtinResources().archive;
    // Undamaged, so the CRC over leader and header matched; one block spans the image.
    EXPECT_EQ(archive.state(), Archive::NORMAL);
    EXPECT_EQ(archive.end(), image.size());
    ConstBufferStream stream(Quilto::QuiltoSubcommand::builtinResources().buffer);
    Archive::Leader leader;
    Archive::Header header;
    // The leader has to be read first, because the stream has one position and the header follows
    // the leader.
    deserializeFrom(stream, leader);
    deserializeFrom(stream, header);
    EXPECT_EQ(header.length, image.size());
    // Fatal on a mismatch, as the loop indexes items by the expected count.
    ASSERT_EQ(header.entries.items.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Archive::Header::Entry& entry = header.entries.items[i];
        EXPECT_EQ(entry.name, expected[i].first);
        // Parameters are text, so the numbers are compared as decimal strings. Offsets count from
        // the start of the image, not from the start of the data.
        EXPECT_EQ(entry.parameters.get("offset"), std::to_string(offset));
        EXPECT_EQ(entry.parameters.get("size"), std::to_string(expected[i].second));
        // The data lies back to back without padding, so each entry starts where the one before it
        // ends.
        offset += expected[i].second;
    }

    // The iterator starts on the first entry rather than before it, so next() comes at the end of
    // each round.
    auto entry = archive.iterate();
    for (const auto& [name, size] : expected) {
        ASSERT_TRUE(entry->valid());
        EXPECT_EQ(entry->name(), name);
        EXPECT_EQ(archive.size(name), size);
        auto reader = archive.openReader(name);
        // The buffer starts out as zero bytes of the expected size, so a read that stops short
        // shows up as differing content.
        std::string content(size, '\0');
        reader->stream().read(content.data(), size);
        EXPECT_EQ(content, sourceFile(name)) << name;
        entry->next();
    }
    // After one next() per expected entry nothing may be left, which catches surplus entries.
    EXPECT_FALSE(entry->valid());
}

TEST(BuiltinTest, Command)
{
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string out, err;
    } cases[] = {
        {{"builtin"},
         0,
         "Builtins: " + names() +
             "\nBrand ranges, their pitch and board (? where unknown):\n"
             "  brands/artkal-a.txt           ?       ?        Artkal A\n"
             "  brands/artkal-c.txt           ?       ?        Artkal C\n"
             "  brands/artkal-r.txt           5 mm    ?        Artkal R (5 mm)\n"
             "  brands/artkal-s-effects.txt   5 mm    ?        Artkal S (5 mm): glow, glitter, neon, pearl, "
             "transparent\n"
             "  brands/artkal-s.txt           5 mm    ?        Artkal S (5 mm), solid colours\n"
             "  brands/hama-maxi.txt          10 mm   ?        Hama maxi (10 mm)\n"
             "  brands/hama-midi.txt          5 mm    29 x 29  Hama midi (5 mm)\n"
             "  brands/hama-mini.txt          2.5 mm  48 x 48  Hama mini (2.5 mm)\n"
             "  brands/nabbi-midi.txt         5 mm    ?        Nabbi midi (5 mm)\n"
             "  brands/perler-midi.txt        5 mm    29 x 29  Perler midi (5 mm)\n"
             "  brands/perler-mini.txt        2.6 mm  ?        Perler mini (2.6 mm)\n",
         ""},
        {{"builtin", "--help"},
         0,
         "Usage: quilto builtin [--help] [name]\n\nbuiltin -- List builtin resources. \n\n"
         "Positional arguments: \n  name          builtin resource to write to the standard output \n\n"
         "Named options: \n  --help        print this help message \n",
         ""},
        // Names match exactly, as everywhere else.
        {{"builtin", "palettes/HAMA.txt"},
         1,
         "",
         "No builtin resource is called palettes/HAMA.txt.\nBuiltins: " + names() + "\n"},
        {{"builtin", "brands"}, 1, "", "No builtin resource is called brands.\nBuiltins: " + names() + "\n"},
        {{"builtin", "palettes/hama.txt", "palettes/ikea.txt"},
         1,
         "",
         "No more unnamed arguments to be processed, 'palettes/ikea.txt' ignored. \n\n"
         "Usage: quilto builtin [--help] [name]\n"},
    };
    // Both streams are compared whole. The failing cases expect an empty standard output, so a
    // redirected resource never receives the message text.
    for (const Case& c : cases) {
        const auto result = runQuilto(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.back();
        EXPECT_EQ(result.out, c.out) << c.arguments.back();
        EXPECT_EQ(result.err, c.err) << c.arguments.back();
    }
}

TEST(BuiltinTest, NameWritesTheResourceByteForByte)
{
    for (const auto& [name, size] : entries()) {
        // One process per name, 11 + 8 = 19 runs. The string comparison covers the length too, so
        // an added line feed or a changed line end would fail.
        const auto result = runQuilto({"builtin", name});
        EXPECT_EQ(result.exitCode, 0) << name;
        EXPECT_EQ(result.err, "") << name;
        EXPECT_EQ(result.out, sourceFile(name)) << name;
    }
}
