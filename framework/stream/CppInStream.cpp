/*
 * Turns the error flags of a standard input stream into exceptions and its signed offsets into
 * unsigned ones. The wrapped stream holds the position, so using it elsewhere moves this reader
 * too.
 */
#include "framework/stream/CppInStream.h"

#include "framework/core/Exception.h"
#include "framework/stream/CppOutStream.h"

#include <string>

namespace ZARV {

CppInStream::CppInStream(std::istream& stream) : stream(stream)
{
    if (stream.fail())
        throw StreamException("Wrapping bad input stream. ");
}

void CppInStream::read(void* destination, std::uint64_t count)
{
    if (count == 0)
        return;
    checkStreamCount(count);
    stream.read(static_cast<char*>(destination), std::streamsize(count));
    if (stream.fail())
        throw StreamException("Failed to read from input stream. ");
}

bool CppInStream::atEnd()
{
    // The end-of-file flag is set only by trying to read past the end, hence the peek; on a
    // console it can wait for input.
    stream.peek();
    return stream.eof();
}

void CppInStream::seek(std::uint64_t position)
{
    checkStreamCount(position);
    // A fail flag left by a short read would make seekg fail, so it is cleared first.
    stream.clear();
    stream.seekg(std::streamoff(position), std::ios::beg);
    if (stream.fail())
        throw StreamException("Could not seek to position " + std::to_string(position) + " in input stream. ");
}

std::uint64_t CppInStream::tell()
{
    // A peek at the end leaves only the end-of-file flag, which would fail tellg.
    if (stream.eof() && !stream.fail())
        stream.clear();
    const std::streamoff at = stream.tellg();
    if (at < 0)
        throw StreamException("Failed to tell current position in input stream. ");
    return std::uint64_t(at);
}

std::uint64_t CppInStream::size()
{
    const std::uint64_t at = tell();
    // Measuring moves the real position to the end, so it is put back afterwards.
    stream.seekg(0, std::ios::end);
    const std::uint64_t end = tell();
    seek(at);
    return end;
}

} // namespace ZARV
