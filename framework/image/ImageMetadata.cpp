/*
 * Keeps the basic image properties as typed fields while offering them under text keys like any
 * other metadata entry. set() parses text into a field, get() formats the field back, and other
 * keys go to the base dictionary. Value and Format each have a parse and toText pair that share
 * one word table, so a change to a table affects reading and writing alike.
 */
#include "framework/image/ImageMetadata.h"

#include "framework/core/Convert.h"
#include "framework/core/Exception.h"
#include "framework/text/CaptureMap.h"
#include "framework/text/Matcher.h"

#include <cstring>
#include <memory>

namespace ZARV::Image {

namespace {

// A word's position is its numeric Kind, and in the next table its Format, so reordering the words
// changes what existing text means.
const char* const kindWords[] = {"unsigned", "two complement", "floating point", "boolean", "fixed point"};
const char* const formatWords[] = {"INTENSITY", "RGBA", "BGRA"};

const std::string widthKey = "Width";
const std::string heightKey = "Height";
const std::string channelsKey = "Channels";
const std::string typeKey = "Type";
const std::string pixelAlignmentKey = "Pixel alignment";
const std::string lineAlignmentKey = "Line alignment";
const std::string formatKey = "Format";

// Reports name these types as they have always been spelt, whatever
// namespace the image package gives them.
const char* const VALUE_NAME = "class ZARV::Migration::Value";
const char* const FORMAT_NAME = "class ZARV::Migration::ImageMetadata::Format";

// Bit count (identifier 2), kind word (1) and byte order (0); text after the
// byte order is not examined.
const Match<char>::Pattern& valueGrammar()
{
    // Built on the first call and kept until the program ends, so later parses share one pattern.
    static const std::unique_ptr<Match<char>::Pattern> grammar = [] {
        auto* digit = (new Match<char>::Disjunction())->add(new Match<char>::Range('0', '9'));
        auto* kind = new Match<char>::Disjunction(1);
        for (const char* word : kindWords)
            kind->add(new Match<char>::Fixed(word, std::uint32_t(std::strlen(word))));
        auto* order = (new Match<char>::Disjunction(0))
                          ->add(new Match<char>::Fixed("big endian", 10))
                          ->add(new Match<char>::Fixed("little endian", 13));
        auto sequence = std::make_unique<Match<char>::Sequence>();
        sequence->add(new Match<char>::Repeat(digit, 0, Match<char>::Repeat::unbounded, 2))
            ->add(new Match<char>::Fixed("-bit ", 5))
            ->add(kind)
            ->add(new Match<char>::Symbol(' '))
            ->add(order);
        return std::unique_ptr<Match<char>::Pattern>(std::move(sequence));
    }();
    return *grammar;
}

} // namespace

// As an example, "12-bit two complement little endian" is captured as 12, the kind word and the
// byte order, and becomes Value(12, 1, false).
Value Value::parse(const std::string& text)
{
    Match<char>::Matcher matcher;
    if (!matcher.match(valueGrammar(), text))
        throw ParseException(text, VALUE_NAME);
    const Match<char>::CaptureMap captures(matcher);
    const std::string word = captures.capture(1).string();
    std::uint32_t kind = 0;
    // The loop needs no bound because the grammar takes its kind words from this same table. A
    // word added to the grammar alone would send the index past the end.
    while (word != kindWords[kind])
        ++kind;
    const bool bigEndian = captures.capture(0).string() == "big endian";
    return Value(Text::convert<unsigned>(captures.capture(2).string()), kind, bigEndian);
}

std::string toText(const Value& value)
{
    // The grammar has no word "custom", so text written for such a kind cannot be parsed back.
    const char* kind = value.kind < 5 ? kindWords[value.kind] : "custom";
    return std::to_string(value.bits) + "-bit " + kind + (value.bigEndian ? " big endian" : " little endian");
}

ImageMetadata::Format ImageMetadata::Format::parse(const std::string& text)
{
    for (std::uint32_t format = 0; format < 3; ++format)
        if (text == formatWords[format])
            return Format(format);
    throw ParseException(text, FORMAT_NAME);
}

std::string toText(ImageMetadata::Format format)
{
    // A Format can be built from any 32-bit number, so the range is tested before it indexes the
    // table.
    if (format.value >= 3)
        throw UnexpectedValueException(std::to_string(format.value), "image format descriptor");
    return formatWords[format.value];
}

ImageMetadata::ImageMetadata(std::uint32_t width, std::uint32_t height, std::uint32_t channels,
                             std::uint32_t bitsPerPixel)
    : width(width), height(height), channels(channels), format(channels >= 3 ? Format::RGBA : Format::INTENSITY)
{
    if (channels == 0)
        throw UnexpectedValueException("0", "a valid channel count");
    // 32 bits over 4 channels give 8 each; a remainder is dropped, so 16 over 3 gives 5. The test
    // above keeps the divisor from being 0.
    type = Value(bitsPerPixel / channels, Value::Unsigned, false);
}

// During construction the virtual set() resolves to this class's version, so typed keys reach the
// fields, which already hold their defaults.
ImageMetadata::ImageMetadata(const Metadata& source) { assign(source); }

// Text is converted before the assignment, so a conversion that throws leaves the field as it was.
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
    // Base entries go in first so that the typed fields win if a key is in both. The typed keys
    // are written even at their defaults, so assign() from an ImageMetadata replaces the target's
    // typed state as a whole.
    Metadata::entries(map);
    for (const std::string* key :
         {&widthKey, &heightKey, &channelsKey, &typeKey, &pixelAlignmentKey, &lineAlignmentKey, &formatKey})
        map[*key] = get(*key);
}

} // namespace ZARV::Image
