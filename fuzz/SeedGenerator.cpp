// Writes the seed corpora of the fuzz harnesses: valid files of every format,
// made with the project's own writers or the reference libraries.
// Usage: quilto_fuzz_seeds directory
// Each harness gets the folder directory/<harness name>.

#include "bead/BeadPattern.h"
#include "bead/Palette.h"
#include "bead/PatternFile.h"
#include "framework/image/ImageMetadata.h"
#include "framework/netpbm/Exporter.h"
#include "framework/png/Exporter.h"
#include "framework/stream/Archive.h"
#include "framework/stream/BufferStream.h"
#include "framework/stream/Crc32.h"
#include "framework/zlib/Zlib.h"
#include "fuzz/GifSeeds.h"
#include "resources/BuiltinArchive.h"
#include "tests/bmp/BmpTestSupport.h"
#include "tests/deflate/DeflateTestSupport.h"
#include "tests/jpeg/JPEGOracle.h"
#include "tests/png/PNGTestSupport.h"
#include "tests/webp/Vp8Oracle.h"
#include "tests/webp/WebPTestSupport.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
// File name to content, per harness.
using Corpus = std::map<std::string, Bytes>;

// Copies the bytes out, so the result stays valid after the buffer, often a local of the caller,
// is gone.
Bytes bytesOf(const ZARV::Buffer& buffer) { return Bytes(buffer.constData(), buffer.constData() + buffer.size()); }

// Copies by the string's size, so NUL bytes inside the text are kept.
Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// windowBits 15 gives a zlib stream, -15 a bare DEFLATE stream.
Bytes deflateWithZlib(const Bytes& input, int level, int strategy, int windowBits)
{
    // The zeroed struct leaves zlib's allocator hooks null, which makes deflateInit2 use its
    // default allocator; they must be set before that call.
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, strategy);
    // deflateBound needs the initialised stream, since the bound depends on its settings. With
    // that much room, one deflate call with Z_FINISH completes the stream and no loop is needed.
    Bytes out(deflateBound(&z, uLong(input.size())));
    z.next_in = const_cast<Bytef*>(input.data());
    z.avail_in = uInt(input.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // Cuts the buffer from the bound to what was written. Empty input still gives a whole stream:
    // as zlib, two header bytes, two of DEFLATE and a four-byte checksum.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// QUILTO_SOURCE_DIR has to be a string literal, as it is joined to the next one by the
// preprocessor's rules. The folder is optional: main only prints a notice when it is absent.
const std::filesystem::path pngSuite = QUILTO_SOURCE_DIR "/../shared/corpus/pngsuite";

Corpus inflateSeeds()
{
    const Bytes text = DeflateTest::prose(1500);
    const Bytes noise = DeflateTest::noise(300, 5);
    Corpus corpus;
    // The settings steer zlib to different block kinds: level 0 stores, Z_FIXED rules out dynamic
    // codes, Z_HUFFMAN_ONLY finds no matches and Z_RLE only those at distance one.
    const struct {
        const char* name;
        int level;
        int strategy;
    } settings[] = {{"stored", 0, Z_DEFAULT_STRATEGY}, {"fast", 1, Z_DEFAULT_STRATEGY},
                    {"best", 9, Z_DEFAULT_STRATEGY},   {"fixed", 9, Z_FIXED},
                    {"huffman", 9, Z_HUFFMAN_ONLY},    {"rle", 9, Z_RLE}};
    // Six settings give twelve seeds, as each compresses the same text once with the zlib wrapper
    // and once without: "zlib-rle" and "raw-rle", for example.
    for (const auto& setting : settings) {
        const std::string name = setting.name;
        corpus["zlib-" + name] = deflateWithZlib(text, setting.level, setting.strategy, 15);
        corpus["raw-" + name] = deflateWithZlib(text, setting.level, setting.strategy, -15);
    }
    corpus["raw-noise"] = deflateWithZlib(noise, 9, Z_DEFAULT_STRATEGY, -15);
    corpus["zlib-empty"] = deflateWithZlib({}, 9, Z_DEFAULT_STRATEGY, 15);
    ZARV::IncrementalBuffer own;
    ZARV::BufferStream stream(own);
    ZARV::Zlib::writeZlib(ZARV::BorrowConstBuffer(noise.data(), std::uint32_t(noise.size())), stream);
    corpus["zlib-own-writer"] = bytesOf(own);
    // Real encoders' streams: the image data of PngSuite, also without the
    // zlib header as bare DEFLATE.
    for (const auto& [name, stream] : DeflateTest::pngSuiteStreams(pngSuite)) {
        corpus["pngsuite-zlib-" + name] = stream;
        // Only the two header bytes are dropped; the checksum stays behind the final block. A
        // stream of two bytes or fewer gets no raw seed, because nothing would be left and main
        // treats an empty seed as an error.
        if (stream.size() > 2)
            corpus["pngsuite-raw-" + name] = Bytes(stream.begin() + 2, stream.end());
    }
    return corpus;
}

Corpus pngSeeds()
{
    Corpus corpus;
    // The bit depths that PNG allows for each colour type, fifteen pairs in all. Other pairs, such
    // as RGB with depth 4, are invalid in the format.
    const struct {
        int colorType;
        std::vector<int> depths;
    } kinds[] = {{PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}},
                 {PNG_COLOR_TYPE_RGB, {8, 16}},
                 {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}},
                 {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}},
                 {PNG_COLOR_TYPE_RGBA, {8, 16}}};
    for (const auto& kind : kinds)
        for (const int depth : kind.depths) {
            // The picture is not const because its palette may be cut below. An entry takes three
            // bytes, so depth 1 keeps 3 << 1 = 6 bytes (two entries) and depth 2 keeps 12 (four
            // entries).
            auto picture = PNGTest::drawPicture(7, 5, kind.colorType, depth);
            // Shallow indices address fewer entries than the drawn palette has.
            if (kind.colorType == PNG_COLOR_TYPE_PALETTE && depth < 4)
                picture.palette.resize(3u << depth);
            const std::string name = "type" + std::to_string(kind.colorType) + "-depth" + std::to_string(depth);
            corpus[name] = PNGTest::writeWithLibpng(picture);
        }
    PNGTest::WriteOptions interlaced;
    interlaced.interlace = PNG_INTERLACE_ADAM7;
    corpus["interlaced"] = PNGTest::writeWithLibpng(PNGTest::drawPicture(4, 4, PNG_COLOR_TYPE_RGB, 8), interlaced);
    PNGTest::WriteOptions split;
    split.compressionBuffer = 64;
    split.text = false;
    corpus["many-idat"] = PNGTest::writeWithLibpng(PNGTest::drawPicture(16, 8, PNG_COLOR_TYPE_RGBA, 8), split);

    // The 36 bytes must match the metadata given to the exporter: 4 x 3 pixels of three 8-bit
    // channels, without row padding.
    const Bytes pixels = DeflateTest::noise(4 * 3 * 3, 11);
    ZARV::IncrementalBuffer own;
    ZARV::BufferStream stream(own);
    ZARV::Png::Exporter exporter;
    exporter.stream = &stream;
    exporter.write(ZARV::BorrowConstBuffer(pixels.data(), std::uint32_t(pixels.size())),
                   ZARV::Image::ImageMetadata(4, 3, 3, 24));
    corpus["own-writer"] = bytesOf(own);
    // With an error code the iterator's constructor does not throw for a missing folder but gives
    // an empty range, so the drawn seeds are still returned. The "pngsuite-" prefix keeps the
    // suite's names apart from those above.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(pngSuite, error))
        if (entry.path().extension() == ".png")
            corpus["pngsuite-" + entry.path().filename().string()] = DeflateTest::readFile(entry.path());
    return corpus;
}

Corpus netPBMSeeds()
{
    using ZARV::Image::ImageMetadata;
    // Pixels of one bit, each aligned to eight, take a whole byte in memory. That is why the table
    // below gives this picture 10 * 3 = 30 bytes and not the packed size.
    ImageMetadata bits(10, 3, 1, 1);
    bits.pixelAlignment = 8;
    // Samples of 16 bits are marked big-endian, the byte order in which the raw Netpbm formats
    // store them.
    ImageMetadata wide(3, 2, 3, 48);
    wide.type.bigEndian = true;
    ImageMetadata deep(4, 2, 1, 16);
    deep.type.bigEndian = true;
    // The byte counts follow from the metadata and must be changed with it: "p5-16" has 4 * 2
    // samples of two bytes, 16 in all, and "p6-16" has 3 * 2 pixels of six bytes, 36 in all.
    const struct {
        const char* name;
        ImageMetadata metadata;
        std::uint32_t bytes;
    } images[] = {{"p4", bits, 30},
                  {"p5", ImageMetadata(5, 3, 1, 8), 15},
                  {"p5-16", deep, 16},
                  {"p6", ImageMetadata(4, 3, 3, 24), 36},
                  {"p6-16", wide, 36}};
    Corpus corpus;
    // Each picture gets its own buffer, stream and exporter, so no write position carries over
    // from one file to the next.
    for (const auto& image : images) {
        Bytes pixels = DeflateTest::noise(image.bytes, image.bytes);
        ZARV::IncrementalBuffer written;
        ZARV::BufferStream stream(written);
        ZARV::NetPbm::Exporter exporter;
        exporter.stream = &stream;
        exporter.write(ZARV::BorrowConstBuffer(pixels.data(), std::uint32_t(pixels.size())), image.metadata);
        corpus[image.name] = bytesOf(written);
    }
    // Comments and other whitespace, which the writer never makes.
    corpus["comments"] = bytesOf(std::string("P5\n# comment\n3#after a token\n\t2\r255\n") + "abcdef");
    // Plain files, and raw ones of a maxval that is scaled.
    corpus["plain-p1"] = bytesOf("P1\n# a bitmap\n5 2\n0 1 1 0 1\n10010\n");
    // The header's maxval is 1000, so these six samples for 3 x 2 pixels do not fit a byte each
    // and have to be scaled by a reader that gives 8-bit samples.
    corpus["plain-p2"] = bytesOf("P2\n3 2\n1000 # a comment between samples\n0 500 1000\n1 999 333\n");
    corpus["plain-p3"] = bytesOf("P3 2 1 15\n15 0 7\t0 15 3");
    // The explicit length is needed because the first sample is a NUL, at which a plain literal
    // would end: ten header bytes and three samples make 13.
    corpus["p5-maxval-15"] = bytesOf(std::string("P5 3 1 15\n\x00\x07\x0F", 13));
    // A maxval above 255 means two bytes for each sample, high byte first. The pixel is 0x03E8 =
    // 1000, the maxval itself, then 0x014D = 333, then 0; with twelve header bytes that makes 18.
    corpus["p6-maxval-1000"] = bytesOf(std::string("P6 1 1 1000\n\x03\xE8\x01\x4D\x00\x00", 18));
    // PAM of each tuple type, fields in any order between comments.
    const auto pam = [](const std::string& fields, const std::string& samples) {
        // The newline after ENDHDR ends the header, and the samples must start with the very next
        // byte.
        return bytesOf("P7\n# fields\n" + fields + "\nENDHDR\n" + samples);
    };
    // One byte for each of the 3 * 2 samples, even at maxval 1; unlike raw PBM, PAM does not pack
    // bits.
    corpus["pam-bw"] =
        pam("WIDTH 3\nHEIGHT 2\nDEPTH 1\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE", std::string("\0\1\1\0\0\1", 6));
    corpus["pam-bw-alpha"] =
        pam("TUPLTYPE BLACKANDWHITE_ALPHA\nDEPTH 2\nMAXVAL 1\nWIDTH 2\nHEIGHT 1", std::string("\1\1\0\0", 4));
    corpus["pam-grey-15"] = pam("WIDTH 3\nHEIGHT 1\nDEPTH 1\nMAXVAL 15\nTUPLTYPE GRAYSCALE", "\x01\x07\x0F");
    corpus["pam-grey-alpha-16"] =
        pam("WIDTH 1\nHEIGHT 2\nDEPTH 2\nMAXVAL 65535\nTUPLTYPE GRAYSCALE_ALPHA", "\x12\x34\xFF\xFF\xAB\xCD\x80\x00");
    corpus["pam-rgb"] = pam("WIDTH 2\nHEIGHT 2\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB", "abcdefghijkl");
    // One pixel of four two-byte samples: 1000, 333, 0 and an alpha of 1000, which is the maxval
    // and so fully opaque.
    corpus["pam-rgb-alpha-1000"] = pam("WIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 1000\nTUPLTYPE RGB_ALPHA",
                                       std::string("\x03\xE8\x01\x4D\x00\x00\x03\xE8", 8));
    return corpus;
}

// ImageMagick's files of the tests, and the kinds it does not write built
// field by field: RLE4, top-down rows, a V4 header, alpha bit fields after
// a Windows 3 header, an OS/2 1.x palette.
Corpus bmpSeeds()
{
    Corpus corpus;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(QUILTO_SOURCE_DIR "/tests/bmp/fixtures", error))
        if (entry.path().extension() == ".bmp")
            corpus[entry.path().filename().string()] = DeflateTest::readFile(entry.path());
    using BmpTest::BmpFile;
    // Names given here have no extension, while the fixtures keep their ".bmp", so neither can
    // replace the other in the corpus.
    const auto add = [&](const char* name, const BmpFile& file) { corpus[name] = bytesOf(file.bytes()); };
    BmpFile rle4;
    rle4.width = 7;
    rle4.height = 2;
    rle4.depth = 4;
    rle4.compression = 2;
    rle4.palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // Four palette entries are fewer than the sixteen that four bits can address, so the header
    // has to state the count; 0 would stand for the full palette.
    rle4.colorsUsed = 4;
    rle4.pixels = std::string("\x04\x12\x00\x03\x31\x20\x00\x00\x00\x02\x06\x00\x01\x30\x00\x01", 16);
    add("rle4", rle4);
    BmpFile topDown;
    topDown.width = 3;
    // A negative height marks rows stored from the top down; the picture is still two rows high.
    // Each row has nine bytes for its three pixels, and BMP rows are padded to a multiple of four,
    // here twelve.
    topDown.height = -2;
    topDown.pixels = BmpTest::paddedRows({{1, 2, 3, 4, 5, 6, 7, 8, 9}, {9, 8, 7, 6, 5, 4, 3, 2, 1}});
    add("top-down", topDown);
    BmpFile v4;
    v4.infoSize = 108;
    v4.width = 2;
    v4.height = 2;
    v4.depth = 32;
    v4.compression = 3;
    // Three masks of ten bits and one of two cover the 32 bits without overlap. Channels wider
    // than eight bits have to be scaled down for 8-bit output.
    v4.masks = {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000};
    v4.pixels = std::string(16, '\x5A');
    add("v4-fields", v4);
    BmpFile alpha;
    alpha.width = 3;
    alpha.depth = 16;
    alpha.compression = 6;
    // Four masks of four bits share each 16-bit pixel. The row below is three such pixels, six
    // bytes, which padding brings to eight.
    alpha.masks = {0x0F00, 0x00F0, 0x000F, 0xF000};
    alpha.pixels = BmpTest::paddedRows({{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}});
    add("alpha-fields", alpha);
    BmpFile core;
    core.infoSize = 12;
    core.width = 9;
    core.height = 2;
    core.depth = 1;
    core.palette = {{10, 20, 30}, {200, 210, 220}};
    // Nine pixels of one bit need a second byte, of which only the top bit counts: 0x80 sets the
    // ninth pixel in one row and 0x00 clears it in the other.
    core.pixels = BmpTest::paddedRows({{0xA5, 0x80}, {0x5A, 0x00}});
    add("os2-pal1", core);
    return corpus;
}

// Baseline and progressive files from libjpeg, in the samplings and restart
// intervals the decoder handles.
Corpus jpegSeeds()
{
    // Draws a repeatable picture whose channels differ from row 1 on. The sum wraps at 256 by the
    // cast; for x = 2, y = 3, c = 1 it is 38 + 42 + 6 = 86.
    const auto draw = [](std::uint32_t width, std::uint32_t height, std::uint32_t channels) {
        JPEGOracle::Picture picture{width, height, channels, {}};
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
                for (std::uint32_t c = 0; c < channels; ++c)
                    picture.samples.push_back(std::uint8_t(x * 19 + y * 7 * (c + 1) + (x * y) % 23));
        return picture;
    };
    // Neither side is a multiple of eight in either picture, so the last blocks of rows and
    // columns are only partly covered by pixels.
    const auto color = draw(19, 13, 3);
    const auto gray = draw(11, 9, 1);
    // In each encoding the first field selects progressive, the third and fourth are the
    // horizontal and vertical sampling (2, 2 is 4:2:0 and 1, 2 is 4:4:0), and the last is the
    // restart interval, 0 for none.
    const struct {
        const char* name;
        bool colored;
        JPEGOracle::Encoding encoding;
    } files[] = {
        {"gray", false, {false, 90, 1, 1, 0}},
        {"gray-progressive", false, {true, 75, 1, 1, 0}},
        {"color", true, {false, 85, 1, 1, 0}},
        {"color-420", true, {false, 60, 2, 2, 0}},
        {"color-422-restarts", true, {false, 90, 2, 1, 2}},
        {"color-440", true, {false, 90, 1, 2, 0}},
        {"progressive", true, {true, 80, 1, 1, 0}},
        {"progressive-420-restarts", true, {true, 70, 2, 2, 3}},
    };
    Corpus corpus;
    for (const auto& file : files)
        corpus[file.name] = JPEGOracle::encode(file.colored ? color : gray, file.encoding);
    return corpus;
}

// The inverse of the native header's unescaping.
std::string escape(const std::string& text)
{
    // A quote would end the field and a NUL the whole header in nativeFile, so neither may appear
    // bare. Backslashes are doubled to keep the text \0, which becomes \\0, distinct from a real
    // NUL, which becomes \0. Newlines pass unchanged.
    std::string escaped;
    for (const char byte : text) {
        if (byte == '"')
            escaped += "\\'";
        else if (byte == '\0')
            escaped += "\\0";
        else if (byte == '\\')
            escaped += "\\\\";
        else
            escaped.push_back(byte);
    }
    return escaped;
}

// Builds the native layout by hand: one "key"="value" line for each metadata entry, a NUL, the
// pixel count in bytes, then the pixels. The caller must pass as many bytes as the metadata
// describes.
Bytes nativeFile(const ZARV::Image::Metadata& metadata, const Bytes& pixels)
{
    std::map<std::string, std::string> entries;
    metadata.entries(entries);
    std::string file;
    for (const auto& [key, value] : entries)
        file += "\"" + escape(key) + "\"=\"" + escape(value) + "\"\n";
    file.push_back('\0');
    // The count is 32 bits, lowest byte first: 18 bytes of pixels are written as 18, 0, 0, 0. The
    // cast keeps just the low byte of each shifted value.
    for (std::uint32_t shift = 0; shift < 32; shift += 8)
        file.push_back(char(pixels.size() >> shift));
    Bytes bytes = bytesOf(file);
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    return bytes;
}

Corpus nativeSeeds()
{
    using ZARV::Image::ImageMetadata;
    Corpus corpus;
    corpus["rgb"] = nativeFile(ImageMetadata(3, 2, 3, 24), DeflateTest::noise(18, 3));
    corpus["gray16"] = nativeFile(ImageMetadata(2, 2, 1, 16), DeflateTest::noise(8, 4));
    ImageMetadata described(1, 1, 4, 32);
    described.format = ImageMetadata::Format::BGRA;
    const char comment[] = "a \"quoted\" back\\slash and a \0 NUL";
    // The size is taken from the array so that the NUL inside the comment survives; the subtracted
    // one is the literal's terminator.
    described.set("Comment", std::string(comment, sizeof comment - 1));
    // The content test wants a line count of the form 3k + 1.
    described.set("Source", "seed generator");
    // Comment, Source and Note add three lines together, so the line count keeps its remainder
    // modulo three. Another entry here would break the form 3k + 1.
    described.set("Note", "three more lines");
    corpus["escapes"] = nativeFile(described, DeflateTest::noise(4, 5));
    return corpus;
}

// Runs fill on a new archive in memory. The inner scope destroys the archive before the image is
// copied, so whatever its destructor still writes is included. The plain function pointer accepts
// only lambdas without captures.
Bytes archiveImage(void (*fill)(ZARV::Archive&))
{
    ZARV::IncrementalBuffer image;
    ZARV::BufferStream stream(image);
    {
        ZARV::Archive archive(stream);
        fill(archive);
    }
    return bytesOf(image);
}

// The writer is a local, released on return, so no entry is still open when the next call or an
// edit of the archive follows.
void write(ZARV::Archive& archive, const std::string& name, const std::string& text, bool append = false)
{
    const auto writer = append ? archive.openAppender(name) : archive.openWriter(name);
    writer->stream().write(text.data(), text.size());
}

// A block with a 32-bit length (leader version 0), which the writer never makes.
Bytes narrowBlock()
{
    using ZARV::Archive;
    const std::string data = "narrow block data";
    Archive::Leader leader;
    leader.version = 0;
    Archive::Header header(false);
    // Creates the single entry that the loop below assigns through items[0] on each pass.
    header.entries.items.emplace_back();
    ZARV::IncrementalBuffer head;
    ZARV::BufferStream headStream(head);
    // The offset is decimal text inside the header it points past: repeat
    // until its digits no longer change the header's size.
    for (std::int64_t offset = 0;;) {
        header.entries.items[0] = Archive::Header::Entry("narrow.txt", offset, data.size(), 0);
        header.length = std::uint64_t(offset) + data.size();
        // Both the buffer's size and the stream's position go back to zero; otherwise a pass would
        // leave bytes of the longer or earlier attempt in the head.
        head.resize(0);
        headStream.seek(0);
        ZARV::serializeTo(headStream, leader);
        ZARV::serializeTo(headStream, header);
        // The 8 stands for the trailer's two 32-bit words, which lie between head and data. If
        // offset 0 gave a head of 100 bytes, say, 108 would be tried next; its two extra digits
        // make 102, and 110 then fits.
        if (offset == std::int64_t(head.size()) + 8)
            break;
        offset = std::int64_t(head.size()) + 8;
    }
    ZARV::Crc32 crc;
    crc.reset(0xFFFFFFFF);
    // The checksum has to be taken now, while the buffer holds the leader and header alone.
    // Starting from all ones and inverting the result is the usual CRC-32 convention.
    crc.update(head.constData(), head.size());
    Archive::Trailer trailer;
    trailer.check = ~crc.value();
    // The second word is the bitwise inverse of the first, so a reader can check the pair against
    // each other.
    trailer.complement = ~trailer.check;
    ZARV::serializeTo(headStream, trailer);
    // The stream now stands at the offset that the entry names, since the loop ended with offset
    // equal to the head's size plus the trailer, so the data can simply follow.
    headStream.write(data.data(), data.size());
    return bytesOf(head);
}

Corpus archiveSeeds()
{
    Corpus corpus;
    corpus["builtin"] = Bytes(Quilto::builtinArchiveImage, Quilto::builtinArchiveImage + Quilto::builtinArchiveSize);
    corpus["one-entry"] = archiveImage([](ZARV::Archive& archive) { write(archive, "a.txt", "first entry\n"); });
    // The order matters: "log" is written, extended and renamed to "journal", which frees its name
    // for a new entry. "gone" is added only to be removed, and "empty" has no data at all.
    corpus["edited"] = archiveImage([](ZARV::Archive& archive) {
        write(archive, "log", "one ");
        write(archive, "log", "two ", true);
        write(archive, "empty", "");
        write(archive, "gone", "removed later");
        archive.remove("gone");
        archive.rename("log", "journal");
        write(archive, "log", "replaced");
    });
    corpus["narrow"] = narrowBlock();
    return corpus;
}

// The built-in palettes, read through the archive, and palettes with odd
// symbols written by the palette writer.
Corpus paletteSeeds()
{
    Corpus corpus;
    // The buffer only borrows the built-in image, and stream and archive build on it in turn, so
    // the three must be declared in this order.
    const ZARV::BorrowConstBuffer image(Quilto::builtinArchiveImage, Quilto::builtinArchiveSize);
    ZARV::ConstBufferStream stream(image);
    ZARV::Archive archive(stream);
    for (auto entry = archive.iterate(); entry->valid(); entry->next()) {
        const std::string name = entry->name();
        Bytes bytes(archive.size(name));
        const auto reader = archive.openReader(name);
        reader->stream().read(bytes.data(), bytes.size());
        // Keeps the part after the last slash, as a seed name must not contain a folder:
        // "palettes/hama.txt" becomes "hama.txt". Without a slash, npos + 1 wraps to 0 and the
        // whole name is kept.
        corpus[name.substr(name.rfind('/') + 1)] = bytes;
    }
    Quilto::Palette odd;
    // The cast matters for '\xFF', which is negative where char is signed; it becomes symbol 255.
    // Of the colour's values, a third has no finite decimal form and 7.5 lies above 1.
    for (const char symbol : {' ', '.', '\0', '\xFF', '\t'})
        odd.set(std::uint8_t(symbol), ZARV::Color(0.25f, 1.0f / 3.0f, 7.5f));
    ZARV::IncrementalBuffer written;
    ZARV::BufferStream out(written);
    Quilto::writePalette(odd, out);
    corpus["odd-symbols"] = bytesOf(written);
    return corpus;
}

// Fills layer after layer with the symbols 'a', 'b' and so on, then turns every third cell into
// '.'. The count restarts with each layer: in a square 3 x 3 layer the third, sixth and ninth
// cells change.
Bytes patternFile(Quilto::PatternType type, const std::vector<std::pair<unsigned, unsigned>>& sizes)
{
    Quilto::BeadPattern pattern;
    pattern.setType(type);
    char symbol = 'a';
    for (const auto& [width, height] : sizes) {
        const std::uint32_t layer = pattern.addFilledLayer(ZARV::Tuple<2, unsigned>(width, height), symbol++);
        std::uint32_t cell = 0;
        for (auto cursor = pattern.cursor(layer); !cursor.atEnd(); cursor.next())
            if (++cell % 3 == 0)
                cursor.symbol() = '.';
    }
    ZARV::IncrementalBuffer written;
    ZARV::BufferStream out(written);
    Quilto::writePattern(pattern, out);
    return bytesOf(written);
}

Corpus patternSeeds()
{
    Corpus corpus;
    corpus["square"] = patternFile(Quilto::Square, {{5, 4}, {3, 3}});
    corpus["hex"] = patternFile(Quilto::Hex, {{4, 3}});
    corpus["circle"] = patternFile(Quilto::Circle, {{4, 4}, {2, 2}});
    // Has no type line before the first row, ends its lines with CR LF and separates two layers by
    // an empty line.
    corpus["untyped"] = bytesOf("ab.\r\n.ba\r\n\r\ncd\r\n");
    return corpus;
}

// Small pictures, so that each run decodes many: lossless under options
// that reach every transform, lossy with alpha chunks of each kind, an
// animation with an offset frame and an EXIF orientation.
Corpus webpSeeds(bool losslessOnly)
{
    using namespace WebPTest;
    Corpus corpus;
    corpus["lossless-1x1"] = bytesOf(encodeLossless(gradient(1, 1, true)));
    corpus["lossless-alpha"] = bytesOf(encodeLossless(gradient(19, 13, false)));
    corpus["lossless-fast"] = bytesOf(encodeLossless(gradient(33, 9, true), {false, 0, 0, 100}));
    corpus["lossless-slow"] = bytesOf(encodeLossless(gradient(40, 30, false, 3), {true, 6, 100, 100}));
    corpus["lossless-near"] = bytesOf(encodeLossless(gradient(31, 17, true, 5), {true, 4, 75, 40}));
    // WebP packs palette indices by palette size: eight to a byte for up to 2 colours, four for up
    // to 4, two for up to 16, and one beyond that. The four counts cover each case.
    for (const int colors : {2, 4, 16, 40})
        corpus["lossless-" + std::to_string(colors) + "-colours"] = bytesOf(encodeLossless(fewColors(21, 11, colors)));
    // The lossless differential harness gets only the seeds so far, because it returns at once for
    // files that are not lossless.
    if (losslessOnly)
        return corpus;
    corpus["lossy"] = bytesOf(encodeLossy(gradient(35, 21, true), 60));
    corpus["lossy-alpha-lossless"] = bytesOf(encodeLossy(gradient(24, 16, false), 75, 1, 3));
    corpus["lossy-alpha-raw"] = bytesOf(encodeLossy(gradient(9, 12, false), 75, 0, 2));
    const std::string frame = encodeLossless(gradient(8, 6, false));
    // Frames and offsets pair up by position: the lossless 8 x 6 frame gets {4, 2}, the lossy 10 x
    // 8 one the corner. Both are smaller than the 20 x 14 canvas.
    corpus["animation"] = bytesOf(animation(20, 14, {frame, encodeLossy(gradient(10, 8, true))}, {{4, 2}, {0, 0}}));
    // The bytes contain NULs, so the length of 26 must be given and kept in step with the literal.
    const std::string exif("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 26);
    corpus["exif"] = bytesOf(withExif(encodeLossless(gradient(5, 3, true)), exif));
    return corpus;
}

// VP8 frames alone, under settings that reach every partition count, both
// loop filters, segments and large coefficients.
Corpus vp8Seeds()
{
    using namespace Vp8Oracle;
    Corpus corpus;
    // The setting is the base-two logarithm of the partition count, so 0 to 3 give 1, 2, 4 and 8.
    // The other settings move along with it: quality 20, 45, 70, 95, one to four segments, and
    // both filter types in turn.
    for (int partitions = 0; partitions < 4; ++partitions) {
        Settings settings;
        settings.partitions = partitions;
        settings.filterType = partitions % 2;
        settings.quality = float(20 + 25 * partitions);
        settings.segments = 1 + partitions;
        corpus["partitions-" + std::to_string(1 << partitions)] =
            vp8Payload(encode(texture(23 + 11 * partitions, 19 + 7 * partitions, 10 * partitions, 3), settings));
    }
    Settings sharp;
    // Sharpness is a three-bit field in the VP8 frame header, so 7 is its largest value.
    sharp.filterSharpness = 7;
    sharp.quality = 100;
    corpus["sharp-noisy"] = vp8Payload(encode(texture(17, 33, 60, 9), sharp));
    return corpus;
}

} // namespace

// Returns 2 for wrong usage, 1 for an empty seed and 0 when all the seeds were handed to their
// files.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "Usage: " << argv[0] << " directory\n";
        return 2;
    }
    if (!std::filesystem::is_directory(pngSuite))
        std::cerr << "No PngSuite at " << pngSuite.string() << ": seeds without it\n";
    // All corpora are built before the first folder is made, so an exception in a generator leaves
    // the target directory untouched. The keys become folder names and have to match the harness
    // names.
    const std::map<std::string, Corpus> corpora = {
        {"InflateFuzzer", inflateSeeds()},
        {"InflateDifferentialFuzzer", inflateSeeds()},
        {"PngFuzzer", pngSeeds()},
        {"JpegFuzzer", jpegSeeds()},
        {"NativeFuzzer", nativeSeeds()},
        {"NetPbmFuzzer", netPBMSeeds()},
        {"BmpFuzzer", bmpSeeds()},
        {"ArchiveFuzzer", archiveSeeds()},
        {"PaletteFuzzer", paletteSeeds()},
        {"PatternFuzzer", patternSeeds()},
        {"GifFuzzer", Fuzz::gifSeeds()},
        {"GifDifferentialFuzzer", Fuzz::gifSeeds()},
        {"WebpFuzzer", webpSeeds(false)},
        {"WebpLosslessDifferentialFuzzer", webpSeeds(true)},
        {"WebpLossyDifferentialFuzzer", vp8Seeds()},
    };
    for (const auto& [harness, corpus] : corpora) {
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / harness;
        std::filesystem::create_directories(folder);
        for (const auto& [name, bytes] : corpus) {
            // libFuzzer tries the empty input by itself; an empty seed is a writer's failure.
            if (bytes.empty()) {
                // Stops at the first empty seed; files written before it stay in place.
                std::cerr << "No seed " << name << " for " << harness << "\n";
                return 1;
            }
            // Binary mode keeps newline bytes as they are on every platform. The temporary stream
            // closes at the end of the statement; a file of the same name is overwritten, but
            // other old files in the folder remain.
            std::ofstream(folder / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
    }
    return 0;
}
