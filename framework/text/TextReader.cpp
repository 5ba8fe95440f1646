#include "framework/text/TextReader.h"

namespace ZARV {

void TextReader::setNewline(std::uint32_t convention) { newline = newlineText(convention); }

void TextReader::readLine(std::string& line)
{
    buffer.setSize(0);
    readUntil(stream, buffer, newline.data(), std::uint32_t(newline.size()));
    line.assign(reinterpret_cast<const char*>(buffer.constData()), buffer.size() - newline.size());
}

} // namespace ZARV
