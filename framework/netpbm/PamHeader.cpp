/*
 * Parses the text header of a PAM file line by line into a PamHeader. Each line is trimmed and
 * split into keyword and value, and the field it names is range-checked and marked as seen with
 * its line number. Once ENDHDR is reached, the header must be complete before the tuple type is
 * compared with depth and maxval, so the zero defaults are never mistaken for values from the
 * file.
 */
#include "framework/netpbm/PamHeader.h"

#include "framework/core/Exception.h"
#include "framework/image/PictureLimit.h"
#include "framework/netpbm/Failure.h"
#include "framework/netpbm/Whitespace.h"
#include "framework/text/Excerpt.h"

#include <array>
#include <optional>

namespace ZARV::NetPbm {

namespace {

// Header lines are short; a longer one is no PAM header and must not make
// the reader gather the whole file.
constexpr std::size_t longestLine = 1024;
// Quotes from the file are cut to this many bytes.
constexpr std::size_t longestQuote = 40;

// The position of a keyword is its index in seen and its case in readField's switch, so all three
// must change together.
constexpr const char* keywords[] = {"WIDTH", "HEIGHT", "DEPTH", "MAXVAL", "TUPLTYPE"};

struct TupleType {
    const char* name;
    std::uint32_t depth;
};

constexpr std::array<TupleType, 6> tupleTypes{{{"BLACKANDWHITE", 1},
                                               {"BLACKANDWHITE_ALPHA", 2},
                                               {"GRAYSCALE", 1},
                                               {"GRAYSCALE_ALPHA", 2},
                                               {"RGB", 3},
                                               {"RGB_ALPHA", 4}}};

// Text of the file as a message quotes it.
std::string quoted(const std::string& text) { return "\"" + Text::excerpt(text, longestQuote) + "\""; }

std::string trimmed(const std::string& text)
{
    // The bounds keep text of nothing but whitespace from running past either end; it comes back
    // empty, which readPamHeader takes for a blank line.
    std::size_t begin = 0, end = text.size();
    while (begin < end && isWhitespace(text[begin]))
        ++begin;
    while (end > begin && isWhitespace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// One line without its line feed; the file may not end inside the header.
std::string readLine(ReadStream& stream, std::uint32_t number)
{
    std::string line;
    for (;;) {
        if (stream.atEnd())
            fail("PAM header ends before ENDHDR");
        const char byte = readByte(stream);
        if (byte == '\n')
            return line;
        // Tested after the line feed and before the byte is added, so a line of exactly 1024 bytes
        // still passes and the next byte fails.
        if (line.size() == longestLine)
            fail("PAM header line " + std::to_string(number) + " is longer than " + std::to_string(longestLine) +
                 " bytes");
        line.push_back(byte);
    }
}

// Accepts decimal digits alone, so a sign, a space inside or an empty value is refused. Leading
// zeros do no harm: "003" gives 3.
std::uint32_t readNumber(const std::string& keyword, const std::string& value, std::uint32_t low, std::uint32_t high)
{
    std::uint64_t number = 0;
    bool digits = !value.empty();
    for (const char byte : value) {
        digits = digits && byte >= '0' && byte <= '9';
        // Capping at high + 1 keeps a long run of digits from overflowing while still leaving it
        // out of range. With high = 4, "12" goes to 1, then to min(12, 5) = 5, and is refused.
        if (digits)
            number = std::min<std::uint64_t>(number * 10 + std::uint64_t(byte - '0'), std::uint64_t(high) + 1);
    }
    if (!digits)
        fail("PAM " + keyword + " " + quoted(value) + " is no whole number");
    if (number < low || number > high)
        fail("PAM " + keyword + " " + value + " is not from " + std::to_string(low) + " to " + std::to_string(high));
    return std::uint32_t(number);
}

// Fills the field a keyword names, once.
void readField(PamHeader& header, std::array<std::optional<std::uint32_t>, 5>& seen, const std::string& keyword,
               const std::string& value, std::uint32_t line)
{
    // The search is by exact spelling, so a keyword in lower case counts as unknown. Ending at
    // seen.size() means that no keyword matched.
    std::size_t field = 0;
    while (field < seen.size() && keyword != keywords[field])
        ++field;
    if (field == seen.size())
        fail("PAM header line " + std::to_string(line) + " holds the unknown keyword " + quoted(keyword));
    // The stored line number doubles as the mark that the field was given, and lets the message
    // name both places.
    if (seen[field])
        fail("PAM header gives " + keyword + " twice, on lines " + std::to_string(*seen[field]) + " and " +
             std::to_string(line));
    seen[field] = line;
    switch (field) {
    case 0: header.width = readNumber(keyword, value, 1, Image::pictureLimit); break;
    case 1: header.height = readNumber(keyword, value, 1, Image::pictureLimit); break;
    case 2: header.depth = readNumber(keyword, value, 1, 4); break;
    case 3: header.maxval = readNumber(keyword, value, 1, 65535); break;
    default: header.tupleType = value;
    }
}

void checkTupleType(const PamHeader& header)
{
    for (const TupleType& type : tupleTypes) {
        if (header.tupleType != type.name)
            continue;
        if (header.depth != type.depth)
            fail("PAM DEPTH " + std::to_string(header.depth) + " does not match TUPLTYPE " + type.name +
                 ", which has " + std::to_string(type.depth) + (type.depth == 1 ? " channel" : " channels"));
        // The prefix covers the _ALPHA form as well, so both need a maxval of 1.
        if (header.tupleType.starts_with("BLACKANDWHITE") && header.maxval != 1)
            fail("PAM MAXVAL " + std::to_string(header.maxval) + " for TUPLTYPE " + type.name + ", which has 1");
        return;
    }
    throw SupportException("NetPBM PAM of TUPLTYPE " + quoted(header.tupleType));
}

} // namespace

PamHeader readPamHeader(ReadStream& stream)
{
    PamHeader header;
    std::array<std::optional<std::uint32_t>, 5> seen;
    // The magic number's line is the first.
    for (std::uint32_t number = 2;; ++number) {
        // Blank lines and comments advance the number too, so messages give the line as an editor
        // would show it.
        const std::string line = trimmed(readLine(stream, number));
        if (line.empty() || line[0] == '#')
            continue;
        // Whitespace around the word has been trimmed away, but "ENDHDR x" does not end the
        // header: it reaches readField as an unknown keyword.
        if (line == "ENDHDR")
            break;
        // "WIDTH 640" splits at 5 into "WIDTH" and "640". A keyword standing alone gets an empty
        // value, which readNumber refuses, as checkTupleType does for TUPLTYPE.
        std::size_t split = 0;
        while (split < line.size() && !isWhitespace(line[split]))
            ++split;
        readField(header, seen, line.substr(0, split), trimmed(line.substr(split)), number);
    }
    // Names the first missing field in the order of keywords, whatever order the file used.
    for (std::size_t field = 0; field < seen.size(); ++field)
        if (!seen[field])
            fail(std::string("PAM header lacks ") + keywords[field]);
    checkTupleType(header);
    Image::checkPictureSize(header.width, header.height);
    return header;
}

} // namespace ZARV::NetPbm
