/*
 * Reads a byte stream line by line and settles at the first line end whether a lone carriage
 * return ends lines. Telling this takes one byte too many, which waits in ahead for the next call.
 */
#include "bead/LineReader.h"

namespace Quilto {

bool LineReader::next(std::string& line)
{
    line.clear();
    if (ahead < 0 && stream.atEnd())
        return false;
    while (ahead >= 0 || !stream.atEnd()) {
        const char byte = ahead >= 0 ? char(ahead) : ZARV::readByte(stream);
        ahead = -1;
        if (byte == '\n') {
            decided = true;
            break;
        }
        if (byte == '\r' && (carriageReturns || (!decided && endsWithCarriageReturn())))
            break;
        line.push_back(byte);
    }
    while (!line.empty() && line.back() == '\r')
        line.pop_back();
    // The byte-order mark some editors put before UTF-8 text.
    if (first && line.starts_with("\xEF\xBB\xBF"))
        line.erase(0, 3);
    first = false;
    return true;
}

bool LineReader::endsWithCarriageReturn()
{
    decided = true;
    if (stream.atEnd())
        return true;
    const char byte = ZARV::readByte(stream);
    carriageReturns = byte != '\n';
    // Stored unsigned, so that a byte of 0xFF is not mistaken for the -1 that means none.
    if (carriageReturns)
        ahead = static_cast<unsigned char>(byte);
    return true;
}

} // namespace Quilto
