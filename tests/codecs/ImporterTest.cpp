/*
 * Checks how an importer or exporter is picked from a table whose rows pair file extensions and a
 * leading signature with factory functions. Each row's importer is a fake of its own type, so the
 * dynamic type of the returned pointer tells which row was chosen, and a null pointer means that
 * none was. Selection is tried by file name alone, then with in-memory streams whose content can
 * decide, and finally an importer is read without a stream.
 */
#include "framework/native/Importer.h"
#include "framework/codecs/Codecs.h"
#include "framework/core/Exception.h"
#include "framework/stream/BufferStream.h"

#include <gtest/gtest.h>

#include <string>

using namespace ZARV;
using namespace ZARV::Codecs;
using namespace ZARV::Image;

namespace {

// Stand-ins for the codecs, told apart by their type.
template <int Id>
class FakeImporter : public DataImporter {
public:
    void read(DynamicBuffer&, Metadata&) override {}
};

template <int Id>
class FakeExporter : public DataExporter {
public:
    void write(const Buffer&, const Metadata&) override {}
};

// Template arguments that make each fake a distinct type. They are not row indexes: NetPbm is 2
// but stands in row 0.
enum { Png, Jpeg, NetPbm };

// The null exporter of the JPEG row makes a format that can be read but not written, so
// exporterForName must give null for "picture.jpg".
const std::vector<Codec> table = {
    {{"pbm", "pgm", "ppm", "pam", "pnm"}, "", newImporter<FakeImporter<NetPbm>>, newExporter<FakeExporter<NetPbm>>},
    {{"png"}, "\x89PNG\r\n\x1a\n", newImporter<FakeImporter<Png>>, newExporter<FakeExporter<Png>>},
    {{"jpeg", "jpg"}, "\xFF\xD8", newImporter<FakeImporter<Jpeg>>, nullptr},
};

template <class T, class P>
bool is(const P& pointer)
{
    // Casting a null pointer gives null, so a failed selection answers false here.
    return dynamic_cast<const T*>(pointer.get()) != nullptr;
}

struct Bytes {
    // The parameter hides the member and has been moved from, so the buffer must be built from
    // this->text. The members are initialised in declaration order, each from the one before, so
    // text has to stay first and stream last.
    explicit Bytes(std::string text)
        : text(std::move(text)), buffer(this->text.data(), std::uint32_t(this->text.size())), stream(buffer)
    {
    }
    std::string text;
    BorrowConstBuffer buffer;
    ConstBufferStream stream;
};

// The explicit length keeps the null bytes after the 8-byte signature, where a plain C string
// would end.
const std::string pngStart("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

} // namespace

TEST(ImporterTest, Extension)
{
    EXPECT_EQ(extension("picture.PNG"), "png");
    EXPECT_EQ(extension("a.b.JpEg"), "jpeg");
    EXPECT_EQ(extension("name."), "");
    // The text after the last dot is taken even across a slash, which is why "archive.png/file"
    // finds no codec below.
    EXPECT_EQ(extension("archive.d/file"), "d/file");
    EXPECT_EQ(extension("noextension"), std::nullopt);
}

TEST(ImporterTest, SelectionByName)
{
    EXPECT_TRUE(is<FakeImporter<Png>>(importerForName("picture.PNG", table)));
    EXPECT_TRUE(is<FakeExporter<Png>>(exporterForName("picture.PNG", table)));
    EXPECT_TRUE(is<FakeImporter<Jpeg>>(importerForName("picture.jpeg", table)));
    EXPECT_TRUE(is<FakeImporter<Jpeg>>(importerForName("x.JPG", table)));
    EXPECT_FALSE(exporterForName("picture.jpg", table));
    for (const char* name : {"a.pbm", "a.pgm", "a.ppm", "a.pam", "a.PNM"}) {
        EXPECT_TRUE(is<FakeImporter<NetPbm>>(importerForName(name, table))) << name;
        EXPECT_TRUE(is<FakeExporter<NetPbm>>(exporterForName(name, table))) << name;
    }
    for (const char* name : {"noextension", "picture.dat", "picture.", "png", "archive.png/file"}) {
        EXPECT_FALSE(importerForName(name, table)) << name;
        EXPECT_FALSE(exporterForName(name, table)) << name;
    }
}

TEST(ImporterTest, SelectionByContent)
{
    // The name wins when it is known; otherwise the content decides.
    Bytes png(pngStart);
    EXPECT_TRUE(is<FakeImporter<Png>>(importerFor("image.dat", png.stream, table)));
    EXPECT_TRUE(is<FakeImporter<Jpeg>>(importerFor("image.jpg", png.stream, table)));
    Bytes jpeg(std::string("\xFF\xD8\xFF\xE0", 4));
    EXPECT_TRUE(is<FakeImporter<Jpeg>>(importerFor("noextension", jpeg.stream, table)));
    // NetPBM data is recognised by name only.
    Bytes netpbm(std::string("P6 1 1 255\n\0abc", 15));
    EXPECT_FALSE(importerFor("image.dat", netpbm.stream, table));
    EXPECT_TRUE(is<FakeImporter<NetPbm>>(importerFor("image.ppm", netpbm.stream, table)));
    // Each test starts from the beginning, whatever the stream's position.
    png.stream.seek(5);
    EXPECT_TRUE(is<FakeImporter<Png>>(importerForData(png.stream, table)));
    // The native container is the last resort.
    Bytes native(std::string("\"Width\"=\"3\"\n\0", 13));
    EXPECT_TRUE(is<Native::Importer>(importerForData(native.stream, table)));
    Bytes unterminated(std::string(16384, 'x'));
    EXPECT_TRUE(is<Native::Importer>(importerForData(unterminated.stream, table)));
}

TEST(ImporterTest, ShortStreamsAreNoSignatureMatch)
{
    // Three bytes agree with the eight-byte PNG signature. That gives a null importer, while the
    // single byte below must throw.
    Bytes partial(std::string("\x89PN\0", 4));
    EXPECT_FALSE(importerForData(partial.stream, table));
    Bytes single(std::string("\xFF", 1));
    EXPECT_THROW(importerForData(single.stream, table), ZARV::StreamException);
}

TEST(ImporterTest, NoStreamAssociated)
{
    Native::Importer importer;
    IncrementalBuffer data;
    Metadata metadata;
    try {
        importer.read(data, metadata);
        // Reached only if read() returns normally, so a missing exception cannot pass unnoticed.
        FAIL();
    } catch (const Migration::StreamException& e) {
        EXPECT_EQ(e.message(), "Migrator was not associated with a stream. ");
    }
}
