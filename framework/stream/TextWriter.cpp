/*
 * Turns text, numbers and special marks into bytes on a write stream, keeping no buffer of its
 * own. Numbers become strings first and join the string overload; each write returns the writer
 * for chaining.
 */
#include "framework/stream/TextWriter.h"

#include "framework/core/Exception.h"

#include <cstring>
#include <locale>
#include <sstream>

namespace ZARV {

namespace {

template <class T>
std::string format(T number)
{
    std::ostringstream out;
    // A global locale could otherwise group digits and print 10000 as 10,000.
    out.imbue(std::locale::classic());
    out << number;
    return out.str();
}

} // namespace

// Qualified because the member newlineText hides the free function.
void TextWriter::setNewline(std::uint32_t convention) { newline = ZARV::newlineText(convention); }

TextWriter& TextWriter::write(const std::string& text)
{
    stream.write(text.data(), text.size());
    return *this;
}

TextWriter& TextWriter::write(const char* text)
{
    // Stops at the first zero byte, unlike the string overload.
    stream.write(text, std::strlen(text));
    return *this;
}

TextWriter& TextWriter::write(char byte)
{
    stream.write(&byte, 1);
    return *this;
}

TextWriter& TextWriter::write(std::int32_t number) { return write(format(number)); }

TextWriter& TextWriter::write(std::uint32_t number) { return write(format(number)); }

TextWriter& TextWriter::write(float number) { return write(format(number)); }

TextWriter& TextWriter::write(Special special)
{
    switch (special) {
    case EndOfLine: return write(newline);
    case Tab: return write('\t');
    case Flush: stream.flush(); return *this;
    }
    throw UnexpectedValueException(std::to_string(std::uint32_t(special)), "a known special text sequence");
}

} // namespace ZARV
