/*
 * Checks how importers and exporters are chosen by file name extension or by leading bytes, which
 * inputs select none, and how an importer without a stream fails.
 */
#include "framework/core/Exception.h"
#include "framework/migration/Codecs.h"
#include "framework/migration/NativeImporter.h"
#include "framework/stream/BufferStream.h"

#include <gtest/gtest.h>

using namespace ZARV;
using namespace ZARV::Migration;

TEST(ImporterTest, Extension)
{
    EXPECT_EQ(extension("picture.PNG"), "png");
    EXPECT_EQ(extension("a.b.JpEg"), "jpeg");
    EXPECT_EQ(extension("name."), "");
    // Only the last dot counts; a slash after it does not end the extension.
    EXPECT_EQ(extension("archive.d/file"), "d/file");
    // A missing dot gives no value, unlike the trailing dot above, which gives an empty extension.
    EXPECT_EQ(extension("noextension"), std::nullopt);
}

TEST(ImporterTest, UnknownNamesSelectNothing)
{
    for (const char* name : {"noextension", "picture.dat", "picture.", "x.bmp"}) {
        EXPECT_FALSE(importerForName(name)) << name;
        EXPECT_FALSE(exporterForName(name)) << name;
    }
}

TEST(ImporterTest, ContentWithoutSignatureOrHeaderSelectsNothing)
{
    const std::string bytes = std::string("P6 1 1 255\n", 11) + std::string(1, '\0') + "abc";
    BorrowConstBuffer buffer(bytes.data(), std::uint32_t(bytes.size()));
    ConstBufferStream stream(buffer);
    // NetPBM data is recognised by name only.
    EXPECT_FALSE(importerFor("image.dat", stream));
}

TEST(ImporterTest, ShortStreamsAreNoSignatureMatch)
{
    // The explicit count keeps the NUL. Four bytes are fewer than PNG's eight-byte signature.
    const std::string bytes("\x89PN\0", 4);
    BorrowConstBuffer buffer(bytes.data(), std::uint32_t(bytes.size()));
    ConstBufferStream stream(buffer);
    EXPECT_FALSE(importerForData(stream));
}

TEST(ImporterTest, NoStreamAssociated)
{
    NativeImporter importer;
    IncrementalBuffer data;
    Metadata metadata;
    try {
        importer.read(data, metadata);
        // Reached only when read returns normally, which must count as a failure.
        FAIL();
    } catch (const Migration::StreamException& e) {
        EXPECT_EQ(e.message(), "Migrator was not associated with a stream. ");
    }
}
