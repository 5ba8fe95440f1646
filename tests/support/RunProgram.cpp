/*
 * Runs the quilto binary as a child process and gathers its output, exit code, peak memory and
 * processor time. runQuilto sends both output streams to files in a fresh folder from
 * makeTempDirectory, waits for the child, then reads the files back. Since the output goes to
 * files and not pipes, a child that writes a lot cannot block on a parent that is only waiting.
 */
#include "tests/support/RunProgram.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace QuiltoTest {

namespace {

// Every folder made for the tests, removed as the test program ends, so that
// runs of the suite do not fill the disk.
class TemporaryFolders {
public:
    ~TemporaryFolders()
    {
        for (const std::string& path : paths) {
            std::error_code ignored;
            // A test may have taken away its folder's write permission, without which the entries
            // inside could not be removed. Errors are ignored, also for folders already gone.
            std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                         ignored);
            std::filesystem::remove_all(path, ignored);
        }
    }
    void add(const std::string& path) { paths.push_back(path); }

private:
    std::vector<std::string> paths;
};

TemporaryFolders& temporaryFolders()
{
    static TemporaryFolders folders;
    return folders;
}

} // namespace

std::string makeTempDirectory()
{
    // mkdtemp replaces the X's in place, so the string must be writable and holds the real path
    // afterwards.
    std::string pattern = "/tmp/quilto-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    temporaryFolders().add(pattern);
    return pattern;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

RunResult runQuilto(const std::vector<std::string>& arguments, const std::string& directory)
{
    const std::string scratch = makeTempDirectory();
    const std::string outPath = scratch + "/out", errPath = scratch + "/err";
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open("/dev/null", O_RDONLY);
        // Failed setup and a failed execv both end as exit code 127. _exit skips static
        // destructors; a plain exit here would delete the parent's temporary folders.
        if (out < 0 || err < 0 || in < 0 || (!directory.empty() && chdir(directory.c_str()) != 0))
            _exit(127);
        dup2(out, 1);
        dup2(err, 2);
        dup2(in, 0);
        std::vector<char*> argv;
        std::string binary = QUILTO_BINARY;
        argv.push_back(binary.data());
        // argv points into these strings, so the vector must not change once the pointers are
        // taken.
        std::vector<std::string> copies(arguments);
        for (std::string& argument : copies)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    // wait4 gives the usage of this one child, not a total over all children so far.
    wait4(child, &status, 0, &usage);
    RunResult result;
    result.peakKilobytes = usage.ru_maxrss;
    result.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // A child ended by a signal has no exit code and is reported as -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    rmdir(scratch.c_str());
    return result;
}

} // namespace QuiltoTest
