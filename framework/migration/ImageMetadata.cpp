/*
 * Keeps the layout of an image in typed fields while offering them as text entries beside those of
 * the base Metadata. set, has, get and entries look for seven reserved keys first and leave the
 * others to the base class. Value and Format convert their fields to and from text through the
 * word lists at the top, so a word's place in its list is the number that is stored.
 */
#include "framework/migration/ImageMetadata.h"

#include "framework/core/Exception.h"
#include "framework/core/TypeName.h"
#include "framework/text/Convert.h"

namespace ZARV::Migration {

namespace {

// Indexed by Value's kind: parse stores the place of the matching word and toText looks it up
// again, so the order must match the kind constants.
const char* const kindWords[] = {"unsigned", "two complement", "floating point", "boolean", "fixed point"};
const char* const formatWords[] = {"INTENSITY", "RGBA", "BGRA"};

const std::string widthKey = "Width";
const std::string heightKey = "Height";
const std::string channelsKey = "Channels";
const std::string typeKey = "Type";
const std::string pixelAlignmentKey = "Pixel alignment";
const std::string lineAlignmentKey = "Line alignment";
const std::string formatKey = "Format";

// Consumes word at position when it is there.
bool accept(const std::string& text, std::size_t& position, const std::string& word)
{
    // compare throws when position lies beyond the end, but position moves only over matched text
    // and so stays within it. A text that ends too early simply does not match.
    if (text.compare(position, word.size(), word) != 0)
        return false;
    position += word.size();
    return true;
}

} // namespace

// Reads what toText writes: in "16-bit unsigned big endian" the digits give 16, "unsigned" is word
// 0, and the byte order comes last. The steps share position, and once one fails the later ones
// are skipped by way of matched.
Value Value::parse(const std::string& text)
{
    std::size_t position = 0;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9')
        ++position;
    const std::string digits = text.substr(0, position);

    bool matched = accept(text, position, "-bit ");
    std::uint32_t kind = 0;
    // A failed accept leaves position alone, so the next word is tried at the same place; kind
    // ends at 5 when none fits.
    while (matched && kind < 5 && !accept(text, position, kindWords[kind]))
        ++kind;
    matched = matched && kind < 5 && accept(text, position, " ");
    const bool bigEndian = matched && accept(text, position, "big endian");
    matched = matched && (bigEndian || accept(text, position, "little endian"));
    if (!matched)
        throw ParseException(text, typeName<Value>());
    return Value(Text::convert<unsigned>(digits), kind, bigEndian);
}

std::string toText(const Value& value)
{
    const char* kind = value.kind < 5 ? kindWords[value.kind] : "custom";
    return std::to_string(value.bits) + "-bit " + kind + (value.bigEndian ? " big endian" : " little endian");
}

ImageMetadata::Format ImageMetadata::Format::parse(const std::string& text)
{
    for (std::uint32_t format = 0; format < 3; ++format)
        if (text == formatWords[format])
            return Format(format);
    throw ParseException(text, typeName<Format>());
}

std::string toText(ImageMetadata::Format format)
{
    // A number outside the word list has no text, and using it as an index would read past the
    // array.
    if (format.value >= 3)
        throw UnexpectedValueException(std::to_string(format.value), "image format descriptor");
    return formatWords[format.value];
}

ImageMetadata::ImageMetadata(std::uint32_t width, std::uint32_t height, std::uint32_t channels,
                             std::uint32_t bitsPerPixel)
    : width(width), height(height), channels(channels), format(channels >= 3 ? Format::RGBA : Format::INTENSITY)
{
    // Checked before the division below, which has no result for 0 channels.
    if (channels == 0)
        throw UnexpectedValueException("0", "a valid channel count");
    // Bits are shared evenly by integer division: 32 bits in 4 channels give an 8-bit type.
    type = Value(bitsPerPixel / channels, Value::Unsigned, false);
}

ImageMetadata::ImageMetadata(const Metadata& source) { assign(source); }

// Reserved keys are converted at once, so a type or format that does not parse throws here and
// leaves the field as it was.
void ImageMetadata::set(const std::string& key, const std::string& value)
{
    if (key == widthKey)
        width = Text::convert<unsigned>(value);
    else if (key == heightKey)
        height = Text::convert<unsigned>(value);
    else if (key == channelsKey)
        channels = Text::convert<unsigned>(value);
    else if (key == typeKey)
        type = Value::parse(value);
    else if (key == pixelAlignmentKey)
        pixelAlignment = Text::convert<unsigned>(value);
    else if (key == lineAlignmentKey)
        lineAlignment = Text::convert<unsigned>(value);
    else if (key == formatKey)
        format = Format::parse(value);
    else
        Metadata::set(key, value);
}

// The reserved keys count as present even if they were never set, because their fields have a
// value from the start.
bool ImageMetadata::has(const std::string& key) const
{
    return key == widthKey || key == heightKey || key == channelsKey || key == typeKey || key == pixelAlignmentKey ||
           key == lineAlignmentKey || key == formatKey || Metadata::has(key);
}

std::string ImageMetadata::get(const std::string& key) const
{
    if (key == widthKey)
        return std::to_string(width);
    if (key == heightKey)
        return std::to_string(height);
    if (key == channelsKey)
        return std::to_string(channels);
    if (key == typeKey)
        return toText(type);
    if (key == pixelAlignmentKey)
        return std::to_string(pixelAlignment);
    if (key == lineAlignmentKey)
        return std::to_string(lineAlignment);
    if (key == formatKey)
        return toText(format);
    return Metadata::get(key);
}

void ImageMetadata::entries(std::map<std::string, std::string>& map) const
{
    Metadata::entries(map);
    // Written after the base entries, so the fields win over a base entry with the same key.
    for (const std::string* key :
         {&widthKey, &heightKey, &channelsKey, &typeKey, &pixelAlignmentKey, &lineAlignmentKey, &formatKey})
        map[*key] = get(*key);
}

} // namespace ZARV::Migration
