/*
 * Gathers small writes in a 64 KiB buffer and hands them to a file descriptor in order. Bytes
 * still buffered are not written on destruction, so flush() must run before the descriptor is
 * closed.
 */
#include "framework/stream/FileOutStream.h"

#include "framework/core/Exception.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace ZARV {

namespace {

const std::size_t bufferSize = 1 << 16;

} // namespace

std::string writeFailure(const std::string& subject, int error)
{
    return "Failed to write " + subject + (error != 0 ? ": " + std::system_category().message(error) : "") + ". ";
}

FileOutStream::FileOutStream(int descriptor, std::string name) : descriptor(descriptor), name(std::move(name))
{
    buffer.reserve(bufferSize);
}

void FileOutStream::write(const void* source, std::uint64_t count)
{
    const auto* bytes = static_cast<const unsigned char*>(source);
    if (buffer.size() + count > bufferSize) {
        // Older bytes go first to keep the order: with 65,000 buffered, a write of 1,000 flushes
        // and is then buffered itself.
        flush();
        // Large blocks go out as they are.
        if (count >= bufferSize) {
            writeOut(bytes, count);
            return;
        }
    }
    buffer.insert(buffer.end(), bytes, bytes + count);
}

void FileOutStream::flush()
{
    writeOut(buffer.data(), buffer.size());
    buffer.clear();
}

void FileOutStream::writeOut(const unsigned char* bytes, std::uint64_t count)
{
    while (count > 0) {
        // The system may take fewer bytes than asked, so the loop advances by what was written.
        const ssize_t written = ::write(descriptor, bytes, std::size_t(std::min<std::uint64_t>(count, 1u << 30)));
        if (written < 0 && errno == EINTR)
            continue;
        // A write that accepts nothing sets no errno, so it is reported as a full device.
        if (written <= 0)
            throw StreamException(writeFailure(name, written < 0 ? errno : ENOSPC));
        bytes += written;
        count -= std::uint64_t(written);
    }
}

} // namespace ZARV
