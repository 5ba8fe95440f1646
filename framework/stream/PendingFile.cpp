#include "framework/stream/PendingFile.h"

#include "framework/core/Exception.h"
#include "framework/stream/OpenFailure.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <random>
#include <system_error>

namespace ZARV {

namespace {

namespace fs = std::filesystem;

// Where a link leads, when that is a file to be replaced. Writing through a
// link changes the file it points to; the link stays. Links into /proc or
// /dev (such as /dev/stdout) name open streams rather than files, and a link
// that leads nowhere has nothing to replace: both are written through in
// place.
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

const int cleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary files not yet committed. The list only changes while those
// signals are blocked, so the handler always finds it whole.
PendingFile::Registration* volatile pendingFiles = nullptr;

extern "C" void removePendingFiles(int signal)
{
    // Only async-signal-safe calls, on paths prepared in advance.
    for (PendingFile::Registration* file = pendingFiles; file; file = file->next)
        ::unlink(file->path.c_str());
    // The handler was reset on entry: the signal ends the program once it returns.
    ::raise(signal);
}

void installHandlers()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    for (const int signal : cleanedSignals) {
        struct sigaction current = {};
        // A signal the caller chose to ignore stays ignored.
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction action = {};
        action.sa_handler = removePendingFiles;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        for (const int other : cleanedSignals)
            sigaddset(&action.sa_mask, other);
        ::sigaction(signal, &action, nullptr);
    }
}

// Holds the signals off for its lifetime.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : cleanedSignals)
            sigaddset(&held, signal);
        ::sigprocmask(SIG_BLOCK, &held, &previous);
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous, nullptr); }

private:
    sigset_t previous;
};

void unregister(PendingFile::Registration& file)
{
    for (PendingFile::Registration* volatile* link = &pendingFiles; *link; link = &(*link)->next)
        if (*link == &file) {
            *link = file.next;
            break;
        }
    file.path.clear();
}

// Creating with O_EXCL fails when the name exists, so no other file is ever
// truncated. The file is listed for the signal handler as soon as it exists.
int reserveTemporary(const fs::path& destination, PendingFile::Registration& file)
{
    installHandlers();
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = destination.parent_path() /
                                   ("." + destination.filename().string() + "." + std::to_string(entropy()) + ".tmp");
        SignalsHeld held;
        const int descriptor = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            file.path = candidate.string();
            file.next = pendingFiles;
            pendingFiles = &file;
            return descriptor;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// Makes a rename in the folder last across a power loss. File systems that
// cannot flush a folder say so with EINVAL; they keep their own order.
void flushFolder(const fs::path& file, const std::string& target)
{
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    const int result = ::fsync(descriptor), error = errno;
    ::close(descriptor);
    if (result != 0 && error != EINVAL)
        throw StreamException(writeFailure(target, error));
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
        descriptor = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        openError = errno;
        if (descriptor >= 0)
            out = std::make_unique<FileOutStream>(descriptor, target);
        return;
    }
    // An existing file that could not be rewritten in place is refused.
    if (replacing && !std::fstream(destination, std::ios::binary | std::ios::in | std::ios::out)) {
        openError = errno;
        return;
    }
    descriptor = reserveTemporary(destination, temporary);
    openError = errno;
    if (descriptor < 0)
        return;
    // The new file keeps the owner, where the process may give it, and the
    // permissions of the one it replaces; the owner first, as a change of
    // owner may clear the set-user-ID bits.
    struct stat old = {};
    if (replacing && ::stat(destination.c_str(), &old) == 0) {
        if (::fchown(descriptor, old.st_uid, old.st_gid) != 0)
            (void)!::fchown(descriptor, uid_t(-1), old.st_gid);
        ::fchmod(descriptor, old.st_mode & 07777);
    }
    out = std::make_unique<FileOutStream>(descriptor, target);
}

PendingFile::~PendingFile() { discard(); }

std::string PendingFile::openFailureMessage() const
{
    return "Failed to open " + target + ": " + openFailure(target, openError);
}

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
    int error = 0;
    try {
        out->flush();
    } catch (const StreamException&) {
        out.reset();
        discard();
        throw;
    }
    // A device has nothing to keep; a file must be on the disk before its rename.
    if (!temporary.path.empty() && ::fsync(descriptor) != 0)
        error = errno;
    if (::close(descriptor) != 0 && error == 0)
        error = errno;
    descriptor = -1;
    // Its buffer is done with: a run of many files holds one at a time.
    out.reset();
    if (error != 0) {
        discard();
        throw StreamException(writeFailure(target, error));
    }
    written = true;
}

void PendingFile::commit()
{
    close();
    if (!written)
        throw StreamException("No open file for " + target + ". ");
    if (temporary.path.empty())
        return;
    {
        SignalsHeld held;
        if (::rename(temporary.path.c_str(), destination.c_str()) != 0) {
            const int error = errno;
            throw AccessException(target, "the finished file could not replace it (" +
                                              std::system_category().message(error) + ")");
        }
        unregister(temporary);
    }
    flushFolder(destination, target);
}

void PendingFile::discard()
{
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
    if (!temporary.path.empty()) {
        SignalsHeld held;
        ::unlink(temporary.path.c_str());
        unregister(temporary);
    }
}

} // namespace ZARV
