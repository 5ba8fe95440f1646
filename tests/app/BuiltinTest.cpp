// The embedded archive image and the builtin command, run as a real process.
#include "app/BuiltinResources.h"
#include "app/QuiltoSubcommand.h"
#include "resources/BuiltinArchive.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace ZARV;
using QuiltoTest::runQuilto;

namespace {

const std::vector<std::pair<std::string, std::uint32_t>> palettes = {
    {"palettes/artkal.txt", 4160}, {"palettes/artkal_mini.txt", 4034}, {"palettes/hama.txt", 1478},
    {"palettes/hama_mini.txt", 1478}, {"palettes/ikea.txt", 716}, {"palettes/nabbi.txt", 1386},
    {"palettes/quilto.txt", 2044}, {"palettes/quilto_mini.txt", 756},
};

} // namespace

TEST(BuiltinTest, EmbeddedImage)
{
    ASSERT_EQ(Quilto::builtinArchiveSize, 16716u);
    const std::string image(reinterpret_cast<const char*>(Quilto::builtinArchiveImage), Quilto::builtinArchiveSize);
    EXPECT_EQ(image.substr(0, 4), std::string("ZQ\1\0", 4));

    Archive& archive = Quilto::QuiltoSubcommand::builtinResources().archive;
    // Undamaged, so the CRC over leader and header matched; one block spans the image.
    EXPECT_EQ(archive.state(), Archive::NORMAL);
    EXPECT_EQ(archive.end(), image.size());
    ConstBufferStream stream(Quilto::QuiltoSubcommand::builtinResources().buffer);
    Archive::Leader leader;
    Archive::Header header;
    deserializeFrom(stream, leader);
    deserializeFrom(stream, header);
    EXPECT_EQ(header.length, image.size());
    ASSERT_EQ(header.entries.items.size(), palettes.size());
    // Header room 652 puts the first entry's data at 664; the rest follow in name order.
    std::uint64_t offset = 664;
    for (std::size_t i = 0; i < palettes.size(); ++i) {
        const Archive::Header::Entry& entry = header.entries.items[i];
        EXPECT_EQ(entry.name, palettes[i].first);
        EXPECT_EQ(entry.parameters.get("offset"), std::to_string(offset));
        EXPECT_EQ(entry.parameters.get("size"), std::to_string(palettes[i].second));
        offset += palettes[i].second;
    }

    auto entry = archive.iterate();
    for (const auto& [name, size] : palettes) {
        ASSERT_TRUE(entry->valid());
        EXPECT_EQ(entry->name(), name);
        EXPECT_EQ(archive.size(name), size);
        auto reader = archive.openReader(name);
        std::string content(size, '\0');
        reader->stream().read(content.data(), size);
        EXPECT_EQ(content, QuiltoTest::readFile(std::string(QUILTO_SOURCE_DIR) + "/resources/" + name)) << name;
        entry->next();
    }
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
         "Builtins: palettes/artkal.txt, palettes/artkal_mini.txt, palettes/hama.txt, palettes/hama_mini.txt, "
         "palettes/ikea.txt, palettes/nabbi.txt, palettes/quilto.txt, palettes/quilto_mini.txt\n",
         ""},
        {{"builtin", "--help"},
         0,
         "Usage: quilto builtin [--help]\n\nbuiltin -- List builtin resources. \n\nNamed options: \n"
         "  --help        print this help message \n",
         ""},
        {{"builtin", "palettes/hama.txt"},
         1,
         "",
         "No more unnamed arguments to be processed, 'palettes/hama.txt' ignored. \n\nUsage: quilto builtin [--help]\n"},
    };
    for (const Case& c : cases) {
        const auto result = runQuilto(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.back();
        EXPECT_EQ(result.out, c.out) << c.arguments.back();
        EXPECT_EQ(result.err, c.err) << c.arguments.back();
    }
}
