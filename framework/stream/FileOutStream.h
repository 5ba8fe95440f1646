#pragma once

#include "framework/stream/Stream.h"

#include <string>
#include <vector>

namespace ZARV {

// Writes an open file descriptor (not owned) through a buffer; a failure
// names the file and the system's reason in a StreamException.
class FileOutStream : public WriteStream {
public:
    FileOutStream(int descriptor, std::string name);
    void write(const void* source, std::uint64_t count) override;
    // Hands the buffered bytes to the system.
    void flush() override;

private:
    void writeOut(const unsigned char* bytes, std::uint64_t count);

    int descriptor;
    std::string name;
    std::vector<unsigned char> buffer;
};

// "Failed to write " + subject, then ": " and the system's reason for the
// error code when it is not 0, and ". ".
std::string writeFailure(const std::string& subject, int error);

} // namespace ZARV
