// Output files of every command, run as a real process: an output that is one
// of the inputs is refused, and a failing command leaves old files as they were.
#include "tests/app/PictureFiles.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace QuiltoTest;
namespace fs = std::filesystem;

namespace {

// The red, blue, blue, red pixels below are the same 2 × 2 checkerboard that the pattern spells as
// "rb" over "br" with the palette's symbols r and b.
const std::string picture = ppm({{255, 0, 0, 0, 0, 255}, {0, 0, 255, 255, 0, 0}});
const std::string palette = "r 1 0 0\nb 0 0 1\n";
// A pattern is a type line, a blank line and then one text line per row of beads; a blank line
// closes each layer, so further layers can simply be appended after it.
const std::string pattern = "square\n\nrb\nbr\n\n";

// Gives each test a fresh directory with valid inputs and runs the program with that directory as
// its working directory. Arguments and expected messages can therefore use short relative names,
// while the helpers turn the same names into full paths to look at the files afterwards. Tests
// usually record names() before a run and compare it after, which shows a leftover file under
// whatever name it has.
class SafeOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        directory = makeTempDirectory();
        write("in.ppm", picture);
        write("pal.txt", palette);
        write("p.txt", pattern);
        // The same content as p.txt, so pack can be given two patterns while its output names the
        // second one.
        write("q.txt", pattern);
        // Must exist for "sub/../p.txt" to resolve, since the system looks up sub before it
        // follows the "..".
        fs::create_directory(path("sub"));
    }

    std::string path(const std::string& name) const { return directory + "/" + name; }
    void write(const std::string& name, const std::string& content) const { writeFile(path(name), content); }
    std::string read(const std::string& name) const { return readFile(path(name)); }
    RunResult run(const std::vector<std::string>& arguments) const { return runQuilto(arguments, directory); }

    // No temporary file may be left behind.
    std::set<std::string> names() const
    {
        // A set makes comparisons independent of the order in which the directory is listed. Files
        // inside subfolders are not seen, because the iterator does not descend.
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(directory))
            found.insert(entry.path().filename().string());
        return found;
    }

    // A show whose 5438 × 5438 image replaces board.ppm, run in the background.
    void prepareBigShow() const
    {
        // Short known content, so that a partly written or finished image is told apart from the
        // old file by one comparison.
        write("board.ppm", "old image");
        std::string big = "square\n\n";
        for (int row = 0; row < 29; ++row)
            big += std::string(29, 'r') + "\n";
        // The 29 cells a side at bead size 150 give 29 · 150 · 1.25 = 5437.5, rounded up to 5438
        // pixels. At three bytes each that is about 85 MiB, enough work for a test to catch the
        // command in the middle of it.
        write("big.txt", big + "\n");
    }
    pid_t startBigShow() const
    {
        // run() hands back a finished result, but these tests need the process number while show
        // is still working. The caller has to collect the child with waitpid.
        const pid_t child = fork();
        if (child == 0) {
            // The directory is changed in the child alone, so the test process keeps its own.
            if (chdir(directory.c_str()) == 0)
                execl(QUILTO_BINARY, QUILTO_BINARY, "show", "pal.txt", "big.txt", "board.ppm", "-s", "150", nullptr);
            // Reached just when chdir or execl failed. _exit ends the copy of the test process
            // without running its exit handlers or flushing its copied output buffers, and a
            // normal exit makes the callers' WIFSIGNALED check fail.
            _exit(127);
        }
        return child;
    }

    static void waitFor(const std::function<bool()>& ready)
    {
        // Twenty seconds bound the wait, measured on a clock that does not jump when the system
        // time is set. Running out of time is not reported here; the caller's later assertions
        // have to notice that the awaited state never came.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!ready() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

    std::string directory;
};

} // namespace

TEST_F(SafeOutput, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsRead)
{
    // Two names for one file: no cleaning up of the path text can show that they are the same, so
    // the file's identity has to be compared. The .ppm ending is there because show chooses its
    // format by the name.
    fs::create_hard_link(path("p.txt"), path("p.ppm"));
    struct Case {
        std::vector<std::string> arguments;
        // Both names are expected as they were typed on the command line: "./pal.txt" and
        // "sub/../p.txt" are not shortened in the message.
        const char* output;
        const char* input;
    };
    const Case cases[] = {
        {{"palette", "in.ppm", "in.ppm"}, "in.ppm", "in.ppm"},
        {{"picture", "in.ppm", "pal.txt", "in.ppm"}, "in.ppm", "in.ppm"},
        {{"picture", "in.ppm", "pal.txt", "./pal.txt"}, "./pal.txt", "pal.txt"},
        {{"create", "square", "3", "--reshape", "p.txt", "-o", "sub/../p.txt"}, "sub/../p.txt", "p.txt"},
        {{"create", "square", "3", "--fill-palette", "pal.txt", "-o", "pal.txt"}, "pal.txt", "pal.txt"},
        {{"pack", "-o", "q.txt", "square", "4", "pal.txt", "p.txt", "q.txt"}, "q.txt", "q.txt"},
        {{"show", "pal.txt", "p.txt", "p.ppm"}, "p.ppm", "p.txt"},
    };
    // Taken after the hard link was made, so p.ppm belongs to the expected names.
    const std::set<std::string> before = names();
    for (const Case& c : cases) {
        const RunResult result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 1) << c.arguments[0];
        EXPECT_EQ(result.err,
                  "Output " + std::string(c.output) + " is the input " + c.input + "; nothing was written.\n");
        // Checked after each run rather than once at the end, because later cases read the same
        // files again.
        EXPECT_EQ(read("in.ppm"), picture);
        EXPECT_EQ(read("pal.txt"), palette);
        EXPECT_EQ(read("p.txt"), pattern);
        EXPECT_EQ(read("q.txt"), pattern);
        EXPECT_EQ(names(), before) << c.arguments[0];
    }
}

TEST_F(SafeOutput, LayerImagesAreCheckedAgainstTheInputsToo)
{
    // The second layer's image would be the pattern file itself.
    write("out_1.ppm", "square\n\nr\n\nb\n\n");
    // The requested name out.ppm clashes with nothing. The clash arises from the name derived for
    // the second layer, which puts _1 before the ending.
    const RunResult result = run({"show", "pal.txt", "out_1.ppm", "out.ppm"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Output out_1.ppm is the input out_1.ppm; nothing was written.\n");
    EXPECT_EQ(read("out_1.ppm"), "square\n\nr\n\nb\n\n");
    // The first layer's name was free, but one clash refuses the whole command, so that image must
    // not appear either.
    EXPECT_FALSE(fs::exists(path("out.ppm")));
}

TEST_F(SafeOutput, BuiltinInputsAreNoFiles)
{
    // The built-in palette is read, not the local file of the same name, so writing that file is fine.
    fs::create_directory(path("palettes"));
    // The local file really exists and is named as both palette and output, so a check that took
    // the built-in name for a path would refuse this run.
    write("palettes/hama.txt", palette);
    const RunResult result =
        run({"create", "square", "2", "--fill-palette", "palettes/hama.txt", "-o", "palettes/hama.txt"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // "square" and two line ends are 8 characters: the palette text has given way to a pattern.
    EXPECT_EQ(read("palettes/hama.txt").substr(0, 8), "square\n\n");
}

TEST_F(SafeOutput, AFailingLayerLeavesNoNewImageAndTheOldOnesUntouched)
{
    // board_1.ppm is left out on purpose: the old images must survive, and the name that was free
    // must stay free.
    write("board.ppm", "old image");
    write("board_2.ppm", "old layer");
    // At bead size 1000 the first layer is a valid image; the 31 × 31 second layer is too big for one.
    std::string layers = "square\n\nr\n\n";
    for (int row = 0; row < 31; ++row)
        layers += std::string(31, 'b') + "\n";
    // The first layer would be 1 · 1000 · 1.25 = 1250 pixels a side, the second 31 · 1000 · 1.25 =
    // 38750. The blank line added here closes the second layer, and a valid third one follows it.
    write("layers.txt", layers + "\nr\n\n");
    const std::set<std::string> before = names();

    RunResult result = run({"show", "pal.txt", "layers.txt", "board.ppm", "-s", "1000"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Bead size 1000 gives no image of a valid size.\n");
    EXPECT_EQ(read("board.ppm"), "old image");
    EXPECT_EQ(read("board_2.ppm"), "old layer");
    EXPECT_EQ(names(), before);

    // A layer file that cannot be written is only found out after the first layer was rendered.
    write("three.txt", "square\n\nr\n\nb\n\nr\n\n");
    // A folder under the second layer's name makes that output impossible to open, even for root.
    fs::create_directory(path("board_1.ppm"));
    result = run({"show", "pal.txt", "three.txt", "board.ppm"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Failed to open board_1.ppm: it is a folder\n");
    EXPECT_EQ(read("board.ppm"), "old image");
    EXPECT_EQ(read("board_2.ppm"), "old layer");
    // The two additions are three.txt and the folder board_1.ppm; a temporary file left by the
    // first layer would make it three.
    EXPECT_EQ(names().size(), before.size() + 2);

    // With the obstacle gone the same command must succeed, which shows that the folder alone
    // caused the failure.
    fs::remove(path("board_1.ppm"));
    result = run({"show", "pal.txt", "three.txt", "board.ppm"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    for (const char* name : {"board.ppm", "board_1.ppm", "board_2.ppm"})
        EXPECT_EQ(read(name).substr(0, 3), "P6\n") << name;
}

TEST_F(SafeOutput, ReplacedFilesKeepTheirLinkAndPermissions)
{
    write("real.txt", "old");
    // Read and write for the owner alone is narrower than what new files commonly get, so a
    // replacement that forgot to copy the permissions would be noticed.
    fs::permissions(path("real.txt"), fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("real.txt", path("link.txt"));
    const RunResult result = run({"create", "square", "1", "-o", "link.txt"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Renaming a new file onto link.txt itself would put a plain file in the link's place and
    // leave real.txt with its old text.
    EXPECT_TRUE(fs::is_symlink(path("link.txt")));
    EXPECT_EQ(read("real.txt"), "square\n\n.\n\n");
    EXPECT_EQ(fs::status(path("real.txt")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SafeOutput, ReplacedFilesKeepTheirOwnerWhereTheProcessMayGiveIt)
{
    write("theirs.txt", "old");
    // The modes add up to 0700 + 0040 + 02000 = 02740. Group execute is left out because changing
    // the owner can clear set-gid on a file that has it.
    fs::permissions(path("theirs.txt"), fs::perms::owner_all | fs::perms::group_read | fs::perms::set_gid);
    // Root may give a file to anyone; others keep their own.
    const uid_t owner = geteuid() == 0 ? 65534 : geteuid();
    const gid_t group = geteuid() == 0 ? 65534 : getegid();
    ASSERT_EQ(chown(path("theirs.txt").c_str(), owner, group), 0);
    const RunResult result = run({"create", "square", "1", "-o", "theirs.txt"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(read("theirs.txt"), "square\n\n.\n\n");
    struct stat replaced = {};
    ASSERT_EQ(stat(path("theirs.txt").c_str(), &replaced), 0);
    EXPECT_EQ(replaced.st_uid, owner);
    EXPECT_EQ(replaced.st_gid, group);
    // The mask drops the file type but keeps the set-gid bit, which a mask of 0777 would hide.
    EXPECT_EQ(replaced.st_mode & 07777, mode_t(02740));
}

TEST_F(SafeOutput, AnUnwritableFolderIsReportedAndLeavesNothing)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"palette", "in.ppm", "missing/out.txt"},
          std::vector<std::string>{"picture", "in.ppm", "pal.txt", "missing/out.txt"},
          std::vector<std::string>{"create", "square", "2", "-o", "missing/out.txt"}}) {
        const RunResult result = run(arguments);
        EXPECT_EQ(result.exitCode, 1) << arguments[0];
        EXPECT_EQ(result.err, "Failed to open missing/out.txt: there is no folder missing\n") << arguments[0];
    }
    // The missing folder is reported, not created on the way.
    EXPECT_FALSE(fs::exists(path("missing")));
}

TEST_F(SafeOutput, AShowKilledWhileWritingLeavesTheOldImage)
{
    prepareBigShow();
    const pid_t child = startBigShow();
    ASSERT_GE(child, 0);
    // Killed once writing has begun: a new file shows up, or the old one changes.
    waitFor([&] {
        // Temporary files are recognised by their leading dot; none of the inputs has one.
        for (const std::string& name : names())
            if (name != "board.ppm" && name.front() == '.')
                return true;
        // Without this a command that wrote straight into board.ppm would never satisfy the wait,
        // as it makes no temporary file.
        return read("board.ppm") != "old image";
    });
    // SIGKILL cannot be caught, so the program has no chance to tidy up. A temporary file may
    // remain, which is why names() is not compared here.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "show ended before it could be interrupted";
    const std::string left = read("board.ppm");
    // Prints the size and the first bytes instead of comparing with EXPECT_EQ, which would dump a
    // whole image into the log.
    EXPECT_TRUE(left == "old image") << left.size() << " bytes, starting " << left.substr(0, 16);
}

TEST_F(SafeOutput, ALinkToAnOpenStreamIsWrittenThroughAndKept)
{
    // /dev/stdout is such a link; replacing it would take the stream's file away.
    fs::create_symlink("/proc/self/fd/1", path("out"));
    const std::string quilto = std::string("'") + QUILTO_BINARY + "'";
    // Both runs share one redirection, so the link leads each of them to the same shell.txt.
    // Opening it anew starts at the beginning of the file, hence just the second pattern, with b,
    // is expected.
    const std::string command = "cd '" + directory + "' && { " + quilto + " create square 1 --fill r -o out && " +
                                quilto + " create square 1 --fill b -o out; } > shell.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(fs::is_symlink(path("out")));
    EXPECT_EQ(read("shell.txt"), "square\n\nb\n\n");
    EXPECT_EQ(names(), (std::set<std::string>{"in.ppm", "pal.txt", "p.txt", "q.txt", "sub", "out", "shell.txt"}));
}

TEST_F(SafeOutput, AFullDiskNamesTheFileAndTheReason)
{
    // Writes to /dev/full fail as on a full disk. The link lends the device a name ending in .ppm,
    // which show needs to accept it.
    fs::create_symlink("/dev/full", path("full.ppm"));
    fs::create_symlink("/dev/full", path("full.txt"));
    const std::string full = ": No space left on device. \n";
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"picture", "in.ppm", "pal.txt", "/dev/full"}, "Failed to write /dev/full" + full},
        {{"create", "square", "2", "-o", "full.txt"}, "Failed to write full.txt" + full},
        {{"show", "pal.txt", "p.txt", "full.ppm"}, "Failed to write full.ppm" + full},
        {{"pack", "-o", "full.txt", "square", "4", "pal.txt", "p.txt"}, "Failed to write full.txt" + full},
    };
    for (const Case& c : cases) {
        const RunResult result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 1) << c.arguments[0];
        // The file is named as given, even where it is a link to the device. Unlike the refusals
        // above, the failure is an exception and is printed with its class name.
        EXPECT_EQ(result.err, "ZARV class ZARV::StreamException: " + c.message) << c.arguments[0];
    }
}

TEST_F(SafeOutput, AStandardOutputThatCannotBeWrittenFailsEveryCommand)
{
    // None of these names an output file: create and pack write their pattern to standard output
    // when -o is absent.
    for (const char* arguments : {"help", "--version", "--help", "picture --help", "builtin", "create square 2",
                                  "pack square 4 pal.txt p.txt"}) {
        const std::string command =
            "cd '" + directory + "' && '" QUILTO_BINARY "' " + arguments + " > /dev/full 2> err.txt";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << arguments;
        EXPECT_EQ(WEXITSTATUS(status), 1) << arguments;
        EXPECT_EQ(read("err.txt"),
                  "ZARV class ZARV::StreamException: Failed to write to standard output: No space left on device. \n")
            << arguments;
    }
}

TEST_F(SafeOutput, TheFileReachesTheDiskBeforeItsRenameAndTheRenameAfter)
{
    if (std::system("strace -V > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed";
    // LeakSanitizer cannot run under a tracer; the sanitizers' builds trace without it.
    const std::string command = "cd '" + directory +
                                "' && ASAN_OPTIONS=detect_leaks=0 strace -e trace=openat,fsync,rename -o trace.txt '" +
                                QUILTO_BINARY + "' create square 2 -o out.txt > /dev/null 2>&1";
    // strace can be installed and still be forbidden to trace, for instance inside a container.
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "strace cannot trace here";
    // Which calls on the temporary file and on the folder, in order; the
    // folder may be opened under the number the closed file had.
    std::vector<std::string> calls;
    // "none" matches no fsync line, so nothing is counted before the open that supplies the
    // number.
    std::string temporary = "none", folder = "none";
    std::istringstream trace(read("trace.txt"));
    for (std::string line; std::getline(trace, line);) {
        // The result follows the last "= " of a line: one ending in ") = 3" gives "3".
        const auto result = line.rfind("= ");
        const std::string fd = result == std::string::npos ? "" : line.substr(result + 2);
        // The folder's fsync is tested before the file's in this chain. If the file was number 3,
        // was closed, and the folder then also gets 3, the next fsync(3) counts as the folder's.
        if (line.find("openat(AT_FDCWD, \".out.txt.") != std::string::npos)
            temporary = fd;
        else if (line.find("O_DIRECTORY") != std::string::npos)
            folder = fd;
        else if (line.rfind("fsync(" + folder + ")", 0) == 0)
            calls.push_back("fsync folder");
        else if (line.rfind("fsync(" + temporary + ")", 0) == 0)
            calls.push_back("fsync file");
        else if (line.rfind("rename(\".out.txt.", 0) == 0 && line.find("\"out.txt\") = 0") != std::string::npos)
            calls.push_back("rename");
    }
    // Renaming before the file's fsync could leave the new name on incomplete data after a crash;
    // without the folder's fsync the rename itself could be lost.
    EXPECT_EQ(calls, (std::vector<std::string>{"fsync file", "rename", "fsync folder"})) << read("trace.txt");
    EXPECT_EQ(read("out.txt"), "square\n\n..\n..\n\n");
}

TEST_F(SafeOutput, AShowStoppedBySignalRemovesItsTemporaryFile)
{
    prepareBigShow();
    const std::set<std::string> before = names();
    for (const int signal : {SIGINT, SIGTERM}) {
        const pid_t child = startBigShow();
        ASSERT_GE(child, 0);
        // Stopped once the temporary file exists.
        waitFor([&] { return names() != before; });
        kill(child, signal);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "show ended before it could be stopped";
        // The process must die of the signal itself. Removing the file and then exiting with a
        // code would tidy up too, but would hide from the caller that it was interrupted.
        EXPECT_EQ(WTERMSIG(status), signal);
        // The same set is the starting point for the second signal, so a leftover from SIGINT
        // would also end the next wait too early.
        EXPECT_EQ(names(), before) << strsignal(signal);
        EXPECT_EQ(read("board.ppm"), "old image");
    }
}
