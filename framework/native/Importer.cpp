/*
 * Reads a container whose header is lines of quoted keys and values up to a NUL byte, followed by
 * a counted run of bytes. readMeta() fills the metadata and sets headerRead; readData() then
 * demands that flag and a buffer of the stored size, while read() does both steps in one call.
 * Both clear the flag once the data is in, so the next readData() needs a new header pass. score()
 * judges from a prefix whether a stream holds such a header.
 */
#include "framework/native/Importer.h"

#include "framework/core/Convert.h"
#include "framework/core/Exception.h"
#include "framework/image/PictureLimit.h"
#include "framework/stream/Serialization.h"
#include "framework/text/TextFilter.h"

#include <cstdint>
#include <vector>

namespace ZARV::Native {

namespace {

std::string readUpTo(ReadStream& stream, char stop)
{
    std::string text;
    for (char byte = readByte(stream); byte != stop; byte = readByte(stream))
        text.push_back(byte);
    return text;
}

} // namespace

std::string unescape(const std::string& text)
{
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            plain.push_back(text[i]);
            continue;
        }
        // Steps onto the escaped byte; a backslash that ends the text has none and throws.
        if (++i == text.size())
            throw UnexpectedEndException("escape character");
        if (text[i] == '\'')
            plain.push_back('"');
        else if (text[i] == '0')
            plain.push_back('\0');
        else if (text[i] == '\\')
            plain.push_back('\\');
    }
    return plain;
}

void MetaImporter::readMeta(Image::Metadata& metadata)
{
    ReadStream& stream = input();
    // A NUL ends the header only where a line could start; inside the quotes readUpTo() takes it
    // as text.
    for (char byte = readByte(stream); byte != '\0'; byte = readByte(stream)) {
        if (byte != '"')
            continue;
        // A quote within a text is stored as \' so the first raw quote ends it. The escapes must
        // be resolved after this cut, not before.
        const std::string key = readUpTo(stream, '"');
        stream.skipPast("=", 1);
        stream.skipPast("\"", 1);
        const std::string value = readUpTo(stream, '"');
        metadata.set(unescape(key), unescape(value));
        stream.skipPast("\n", 1);
    }
    // A picture's size is known before its data is read.
    if (metadata.has("Width") && metadata.has("Height"))
        Image::checkPictureSize(Text::convert<std::uint64_t>(metadata.get("Width")),
                                Text::convert<std::uint64_t>(metadata.get("Height")));
    headerRead = true;
}

void Importer::read(DynamicBuffer& data, Image::Metadata& metadata)
{
    readMeta(metadata);
    // The wire form of a buffer is exactly the count and the bytes.
    Deserializer deserializer(input());
    deserializer(data);
    headerRead = false;
}

void Importer::readData(DynamicBuffer& data)
{
    if (!headerRead)
        throw Migration::InsufficientMetaException("Meta data not provided before attempting to read data.");
    std::uint32_t count = 0;
    Deserializer deserializer(input());
    deserializer(count);
    // With the two sizes equal, the read below fills data exactly and cannot run past its end.
    if (count != data.size())
        throw UnexpectedValueException(std::to_string(count), std::to_string(data.size()));
    input().read(data.data(), count);
    headerRead = false;
}

double score(ReadStream& stream)
{
    const std::uint32_t limit = 16384;
    std::vector<char> bytes(limit);
    const char nul = '\0';
    const std::uint64_t count = readUntil(stream, bytes.data(), limit, &nul, 1);
    // The shortest header line, with both texts empty, is ""="" and a line feed, which with the
    // closing NUL makes 7 bytes.
    if (count < 7)
        return 0;
    if (count == limit && bytes[limit - 1] != '\0')
        return 0.1;
    // Each header line leaves quote, quote, equals, quote, quote; with the quote
    // runs shrunk that is quote, equals, quote.
    const char marks[] = {'"', '='};
    StopMatch<char> others(new Match<char>::Anti(new Match<char>::SymbolSet(marks, 2)));
    const std::string kept = Text::filterText(others, std::string(bytes.data(), count));
    if (kept.empty() || kept.size() % 5 != 0)
        return 0;
    Shrink<char> quotes('"');
    return Text::filterText(quotes, kept).size() % 3 == 0 ? 1.0 : 0;
}

} // namespace ZARV::Native
