// Images of the show command recorded from the scanning renderer; the
// faster rendering must reproduce every byte of them.
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// 64-bit FNV-1a: each byte is XORed in before the multiplication, which wraps modulo 2^64. The
// order of the bytes counts, so two swapped pixels normally give another hash.
std::uint64_t fnv1a(const std::string& bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : bytes) {
        // Without the cast, a byte of 0x80 or above would be sign-extended where char is signed
        // and flip the upper 56 bits too.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

const std::string palette = "r 1 0 0\ng 0 1 0\nb 0 0 1\nw 1 1 1\nk 0.2 0.3 0.4\n";

// Every type, odd sizes, a single cell, free cells and a symbol the palette lacks.
const std::string patterns[] = {
    "square\n\nrgbwk\nk.rgb\nbwxrg\n\nr\n\n",
    "hex\n\nr g b w k \n k . r g b\nb w x r g \n r g b w k\n\n",
    "circle\n\nr\nrgbwk.\nrgbwkxrgbwkr\nkbgrwkbgrwkbgrwkbg\n\n",
    "circle\n\nw\n\n",
};

// The size stays text because it is handed to the command line unchanged; pattern is an index into
// patterns.
struct Golden {
    int pattern;
    const char* size;
    std::uint64_t hash;
};

// Both 1.5 and 1.51 are listed because the command changes from painting cells to drawing discs
// just above 1.5. Pattern 3 has one hash for 1.25 and 1.5, as its recorded images are equal there.
const Golden goldens[] = {
    {0, "0.5", 0x959f27881bfb09c4ull},  {0, "1", 0xea68a32a7b13eb88ull},    {0, "1.25", 0xd7dc5d8c94089648ull},
    {0, "1.5", 0x9c43e264fefa53a0ull},  {0, "1.51", 0x1b6c1d9e88c71ec3ull}, {0, "2", 0x84c25f85dcb73b34ull},
    {0, "4", 0x7d90857ff11aa060ull},    {0, "7.3", 0xa39c24a89b115a81ull},  {1, "0.5", 0x5a770ac6c808aad4ull},
    {1, "1", 0x6389b444381b041aull},    {1, "1.25", 0x43aaab6be7fd3f40ull}, {1, "1.5", 0x57f6d97e2138b4a7ull},
    {1, "1.51", 0x76c6b10fec2d3015ull}, {1, "2", 0x2d0fb18a72bde389ull},    {1, "4", 0x8ccc5414533384d1ull},
    {1, "7.3", 0xc6843e49d9991c6dull},  {2, "0.5", 0x367a902ed057cedeull},  {2, "1", 0xa22c221ca74ba078ull},
    {2, "1.25", 0x4db4742db5e1084eull}, {2, "1.5", 0x8eeb30c3b423c874ull},  {2, "1.51", 0xff33578f60018a73ull},
    {2, "2", 0x36fd33c2c11283bdull},    {2, "4", 0x4d313ccc01403f43ull},    {2, "7.3", 0xa404688283acf478ull},
    {3, "0.5", 0x8ebf5e3a5192b008ull},  {3, "1", 0x869f6850f9550b11ull},    {3, "1.25", 0x1fa156d70603b8c8ull},
    {3, "1.5", 0x1fa156d70603b8c8ull},  {3, "1.51", 0xd67e2c01ca370068ull}, {3, "2", 0x62167032fee08f7cull},
    {3, "4", 0x3194e0353e52276aull},    {3, "7.3", 0xe6aad39a53f63d86ull},
};

} // namespace

TEST(ShowGolden, EveryTypeAndBeadSizeKeepsItsImageBytes)
{
    const std::string directory = QuiltoTest::makeTempDirectory();
    QuiltoTest::writeFile(directory + "/palette.txt", palette);
    // Each round overwrites pattern.txt and out.ppm in the one directory.
    for (const Golden& golden : goldens) {
        QuiltoTest::writeFile(directory + "/pattern.txt", patterns[golden.pattern]);
        // The three background components differ, so exchanged channels would show in the hash.
        const auto result = QuiltoTest::runQuilto(
            {"show", "palette.txt", "pattern.txt", "out.ppm", "-s", golden.size, "--background", "0.9", "0.1", "0.6"},
            directory);
        // A failed run ends the test here, before an image left by the previous round could be
        // hashed.
        ASSERT_EQ(result.exitCode, 0) << result.err;
        std::string bytes = QuiltoTest::readFile(directory + "/out.ppm");
        // A second layer goes into its own file.
        if (golden.pattern == 0)
            bytes += QuiltoTest::readFile(directory + "/out_1.ppm");
        // A mismatch does not stop the loop, so one run reports each golden that changed.
        EXPECT_EQ(fnv1a(bytes), golden.hash) << "pattern " << golden.pattern << " size " << golden.size;
    }
}
