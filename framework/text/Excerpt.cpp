#include "framework/text/Excerpt.h"

namespace ZARV::Text {

std::string excerpt(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t cut = limit;
    // UTF-8 continuation bytes do not start a character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut) + "\xE2\x80\xA6";
}

} // namespace ZARV::Text
