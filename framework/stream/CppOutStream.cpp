/*
 * Passes writes to a standard output stream and turns its fail flag into exceptions, adding the
 * system's reason when errno holds one. It also provides the count check that the input adapter
 * uses before narrowing to signed stream types.
 */
#include "framework/stream/CppOutStream.h"

#include "framework/core/Exception.h"
#include "framework/stream/FileOutStream.h"

#include <cerrno>
#include <iostream>
#include <string>

namespace ZARV {

void checkStreamCount(std::uint64_t count)
{
    if (count > maximumStreamCount)
        throw BoundException<std::uint64_t>(count, maximumStreamCount);
}

namespace {

std::string subjectOf(const std::ostream& stream)
{
    // Streams are told apart by address, so another stream sharing the console's buffer is still
    // reported as a plain output stream.
    if (&stream == &std::cout)
        return "to standard output";
    return &stream == &std::cerr ? "to standard error" : "to output stream";
}

} // namespace

CppOutStream::CppOutStream(std::ostream& stream) : stream(stream)
{
    if (stream.fail())
        throw StreamException("Wrapping bad output stream. ");
}

void CppOutStream::write(const void* source, std::uint64_t count)
{
    if (count == 0)
        return;
    checkStreamCount(count);
    // Cleared so that an error left by some earlier call is not reported as the cause of this
    // failure.
    errno = 0;
    stream.write(static_cast<const char*>(source), std::streamsize(count));
    if (stream.fail())
        throw StreamException(writeFailure(subjectOf(stream), errno));
}

void CppOutStream::flush()
{
    errno = 0;
    stream.flush();
    if (stream.fail())
        throw StreamException(errno != 0 ? writeFailure(subjectOf(stream), errno) : "Failed to flush output stream. ");
}

void CppOutStream::seek(std::uint64_t position)
{
    checkStreamCount(position);
    // An earlier failure would otherwise make seekp fail as well.
    stream.clear();
    stream.seekp(std::streamoff(position), std::ios::beg);
    if (stream.fail())
        throw StreamException("Failed to seek to position " + std::to_string(position) + " in output stream. ");
}

std::uint64_t CppOutStream::tell()
{
    const std::streamoff at = stream.tellp();
    if (at < 0)
        throw StreamException("Failed to tell current position in output stream. ");
    return std::uint64_t(at);
}

std::uint64_t CppOutStream::size()
{
    // The end is found by moving there, so the old position is saved first and restored after.
    const std::uint64_t at = tell();
    stream.seekp(0, std::ios::end);
    const std::uint64_t end = tell();
    seek(at);
    return end;
}

} // namespace ZARV
