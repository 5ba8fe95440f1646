#pragma once

#include <string>
#include <vector>

namespace QuiltoTest {

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
    // The largest resident set the program reached.
    long peakKilobytes = 0;
    // The processor time it took, user and system.
    double cpuSeconds = 0.0;
};

// Runs the built quilto binary with the given arguments in `directory`
// (the current directory when empty), capturing both output streams.
RunResult runQuilto(const std::vector<std::string>& arguments, const std::string& directory = "");

// A fresh empty directory under the system's temporary folder.
std::string makeTempDirectory();

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);

} // namespace QuiltoTest
