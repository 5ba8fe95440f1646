#pragma once

#include "framework/stream/FileOutStream.h"

#include <filesystem>
#include <memory>
#include <string>

namespace ZARV {

// A file written under a temporary name in its target's folder and renamed
// over the target only by commit(), so that the old file survives every
// failure. The file reaches the disk before the rename, and the rename
// before commit() returns. Whatever was not committed is removed by the
// destructor, and by SIGINT, SIGTERM or SIGHUP, which then end the program.
class PendingFile {
public:
    // Check isOpen(): the temporary file may not be creatable, or an existing
    // target not writable.
    explicit PendingFile(const std::string& target);
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile();

    bool isOpen() const { return out != nullptr; }
    // Why it is not open: "Failed to open " and the name, a colon and the reason.
    std::string openFailureMessage() const;
    WriteStream& stream();
    // Writes out and closes the file; a write error raises StreamException.
    void close();
    // Closes if still open and renames the file over the target.
    void commit();

    const std::string target;

    // Where the signal handler finds the temporary file.
    struct Registration {
        std::string path;
        Registration* next = nullptr;
    };

private:
    void discard();

    std::filesystem::path destination;
    Registration temporary;
    int descriptor = -1;
    int openError = 0;
    std::unique_ptr<FileOutStream> out;
    bool closed = false;
    // Closed with every byte on the disk, ready to be renamed.
    bool written = false;
};

} // namespace ZARV
