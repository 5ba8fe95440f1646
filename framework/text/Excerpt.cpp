/*
 * Makes text fit to show in messages by shortening it at UTF-8 character boundaries and escaping
 * its control bytes.
 */
#include "framework/text/Excerpt.h"

#include "framework/core/Hexadecimal.h"

namespace ZARV::Text {

std::string excerpt(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return escaped(text);
    // text[cut] is the first byte dropped, so a continuation byte there means a split character:
    // one starting at byte 79 with a limit of 80 moves the cut to 79. The limit counts bytes
    // before escaping.
    std::size_t cut = limit;
    // UTF-8 continuation bytes do not start a character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return escaped(text.substr(0, cut)) + "\xE2\x80\xA6";
}

std::string escaped(const std::string& text)
{
    std::string shown;
    for (const char c : text) {
        // Where char is signed, UTF-8 bytes would compare as negative and be escaped without this
        // cast.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F)
            shown += hexadecimal(byte, 2, "\\x", HexLetters::lower);
        else
            shown += c;
    }
    return shown;
}

std::string escapedLines(const std::string& text)
{
    std::string shown;
    for (std::size_t begin = 0;;) {
        const std::size_t end = text.find('\n', begin);
        // On the last line end is npos, and substr stops at the end of the text.
        shown += escaped(text.substr(begin, end - begin));
        if (end == std::string::npos)
            return shown;
        shown += '\n';
        begin = end + 1;
    }
}

std::size_t utf8Length(const std::string& text)
{
    if (text.empty())
        return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    // 0xC0, 0xC1 and 0xF5 upwards never lead a well-formed sequence, so they count as 1.
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 1;
    if (length > text.size())
        return 1;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return 1;
    return length;
}

} // namespace ZARV::Text
