#include "framework/stream/PendingFile.h"

#include "framework/core/Exception.h"

#include <cstdio>
#include <optional>
#include <random>

namespace ZARV {

namespace {

namespace fs = std::filesystem;

// Where a link leads, when that is a file to be replaced. Writing through a
// link has always changed the file it points to; the link stays. Links into
// /proc or /dev (such as /dev/stdout) name open streams rather than files,
// and a link that leads nowhere has nothing to replace: both are written
// through in place, as before.
std::optional<fs::path> replaceable(const std::string& name)
{
    std::error_code error;
    fs::path path = name;
    for (int hop = 0;; ++hop) {
        const std::string absolute = fs::absolute(path, error).lexically_normal().string();
        if (absolute.rfind("/proc/", 0) == 0 || absolute.rfind("/dev/", 0) == 0)
            return std::nullopt;
        if (!fs::is_symlink(path, error))
            return path;
        const fs::path next = fs::read_symlink(path, error);
        if (error || hop == 40)
            return std::nullopt;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
}

// Creating with "x" fails when the name exists, so no other file is ever truncated.
fs::path reserveTemporary(const fs::path& destination)
{
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = destination.parent_path() /
                                   ("." + destination.filename().string() + "." + std::to_string(entropy()) + ".tmp");
        if (std::FILE* reserved = std::fopen(candidate.c_str(), "wbx")) {
            std::fclose(reserved);
            return candidate;
        }
    }
    return {};
}

} // namespace

PendingFile::PendingFile(const std::string& target) : target(target)
{
    const std::optional<fs::path> leadsTo = replaceable(target);
    destination = leadsTo.value_or(fs::path(target));
    std::error_code error;
    const fs::file_status status = fs::status(destination, error);
    const bool replacing = fs::exists(status);
    // A device or pipe cannot be replaced by renaming; it is written directly.
    if (!leadsTo || (replacing && !fs::is_regular_file(status))) {
        file.open(destination, std::ios::binary | std::ios::trunc);
        if (file)
            out = std::make_unique<CppOutStream>(file);
        return;
    }
    // An existing file that could not be rewritten in place is refused as before.
    if (replacing && !std::fstream(destination, std::ios::binary | std::ios::in | std::ios::out))
        return;
    temporary = reserveTemporary(destination);
    if (temporary.empty())
        return;
    if (replacing)
        fs::permissions(temporary, status.permissions(), error);
    file.open(temporary, std::ios::binary | std::ios::trunc);
    if (!file) {
        discard();
        return;
    }
    out = std::make_unique<CppOutStream>(file);
}

PendingFile::~PendingFile() { discard(); }

WriteStream& PendingFile::stream()
{
    if (!out || closed)
        throw StreamException("No open file for " + target + ". ");
    return *out;
}

void PendingFile::close()
{
    if (!out || closed)
        return;
    closed = true;
    file.flush();
    file.close();
    if (file.fail()) {
        out.reset();
        discard();
        throw StreamException("Failed to write " + target + ". ");
    }
}

void PendingFile::commit()
{
    close();
    if (!out)
        throw StreamException("No open file for " + target + ". ");
    if (temporary.empty())
        return;
    std::error_code error;
    fs::rename(temporary, destination, error);
    if (error)
        throw AccessException(target, "the finished file could not replace it (" + error.message() + ")");
    temporary.clear();
}

void PendingFile::discard()
{
    if (file.is_open())
        file.close();
    if (!temporary.empty()) {
        std::error_code error;
        fs::remove(temporary, error);
        temporary.clear();
    }
}

} // namespace ZARV
