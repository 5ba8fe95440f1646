#include "framework/text/TextReader.h"

#include <cstring>

namespace ZARV {

void TextReader::setNewline(std::uint32_t convention) { newline = newlineText(convention); }

bool TextReader::endsWithNewline() const
{
    return buffer.size() >= newline.size() &&
           std::memcmp(buffer.constData(buffer.size() - std::uint32_t(newline.size())), newline.data(),
                       newline.size()) == 0;
}

void TextReader::readLine(std::string& line)
{
    buffer.setSize(0);
    // Byte by byte, so nothing after the newline is taken from the stream. A
    // last line may end with the stream instead (editors often save it so).
    do
        *buffer.grow(1) = std::uint8_t(readByte(stream));
    while (!endsWithNewline() && !stream.atEnd());
    const std::uint32_t length = buffer.size() - (endsWithNewline() ? std::uint32_t(newline.size()) : 0);
    line.assign(reinterpret_cast<const char*>(buffer.constData()), length);
}

} // namespace ZARV
