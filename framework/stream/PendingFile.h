#pragma once

#include "framework/stream/CppOutStream.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace ZARV {

// A file written under a temporary name in its target's folder and renamed
// over the target only by commit(), so that the old file survives every
// failure. Whatever was not committed is removed by the destructor.
class PendingFile {
public:
    // Check isOpen(): the temporary file may not be creatable, or an existing
    // target not writable.
    explicit PendingFile(const std::string& target);
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile();

    bool isOpen() const { return out != nullptr; }
    WriteStream& stream();
    // Flushes and closes the temporary file; a write error raises StreamException.
    void close();
    // Closes if still open and renames the file over the target.
    void commit();

    const std::string target;

private:
    void discard();

    std::filesystem::path destination;
    std::filesystem::path temporary;
    std::ofstream file;
    std::unique_ptr<CppOutStream> out;
    bool closed = false;
};

} // namespace ZARV
