/*
 * Links the subcommands to the engine, the file system and the standard streams. A single host,
 * made of openInput() and a printer of warnings, serves both the shared engine and the loaders
 * that use NamedInputs directly. A Failure thrown below the loaders or refusing() ends there as a
 * printed message and a false or 1. Output files go through saveFile(), which commits only after
 * the writer has returned.
 */
#include "app/commands/QuiltoSubcommand.h"

#include "app/engine/BuiltinResources.h"
#include "app/engine/NamedInputs.h"
#include "bead/BeadPattern.h"
#include "bead/Palette.h"
#include "bead/PatternFile.h"
#include "framework/stream/CppInStream.h"
#include "framework/stream/CppOutStream.h"
#include "framework/stream/PendingFile.h"
#include "framework/text/Excerpt.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

namespace Quilto {

namespace {

// Reads from the system of a few hundred kilobytes, where the library's
// buffer would make two of every 8 KB chunk of a PNG's image data.
constexpr std::size_t READ_BUFFER = 256 * 1024;

// The buffer is given before the file opens, and outlives it.
struct BufferedFile {
    explicit BufferedFile(const std::string& name)
    {
        // Standard libraries may ignore a buffer that is set once the file is open, so these two
        // lines cannot be swapped.
        file.rdbuf()->pubsetbuf(buffer.get(), READ_BUFFER);
        file.open(name, std::ios::binary);
    }
    // Must stay declared before file: members are destroyed in reverse order, and the stream still
    // refers to this memory while it closes.
    std::unique_ptr<char[]> buffer = std::make_unique<char[]>(READ_BUFFER);
    std::ifstream file;
};

// The file comes before the stream that reads it, as a base, so that it is
// made first and gone last.
struct OpenedFile {
    std::unique_ptr<BufferedFile> opened;
};

class InputFile : private OpenedFile, public ZARV::CppInStream {
public:
    // The order of the base classes, not of this list, decides that opened is set before
    // CppInStream receives its file.
    explicit InputFile(std::unique_ptr<BufferedFile> file) : OpenedFile{std::move(file)}, CppInStream(opened->file) {}
};

// Returns null for a folder or a file that does not open, and leaves the message to the caller.
std::unique_ptr<ZARV::RandomReadStream> openInput(const std::string& name)
{
    // A folder opens as a stream whose first read fails; it is no input file.
    std::error_code error;
    // With an error code this answers false for a missing name instead of throwing; the open below
    // then fails.
    if (std::filesystem::is_directory(name, error))
        return nullptr;
    auto file = std::make_unique<BufferedFile>(name);
    if (!file->file)
        return nullptr;
    return std::make_unique<InputFile>(std::move(file));
}

const EngineHost& programHost()
{
    static const EngineHost host{
        openInput, [](const std::string& message) { std::cerr << ZARV::Text::escapedLines(message) << std::endl; },
        nullptr};
    return host;
}

// Always returns false, so that a caller can print and report the failure in one return statement.
bool failed(const Failure& failure)
{
    std::cerr << ZARV::Text::escapedLines(failure.what()) << "\n";
    return false;
}

} // namespace

Engine& QuiltoSubcommand::engine()
{
    // Built on the first call and shared by all subcommands from then on.
    static Engine engine(programHost());
    return engine;
}

BuiltinResources& QuiltoSubcommand::builtinResources() { return BuiltinResources::shared(); }

// Passes on the job's own result. Only Failure is caught; other exceptions go through to the
// caller.
std::int32_t QuiltoSubcommand::refusing(const std::function<std::int32_t()>& job)
{
    try {
        return job();
    } catch (const Failure& failure) {
        failed(failure);
        return 1;
    }
}

bool QuiltoSubcommand::loadImage(const std::string& name, ImageRequest& request)
{
    try {
        NamedInputs(programHost()).image(name, request);
        return true;
    } catch (const Failure& failure) {
        return failed(failure);
    }
}

bool QuiltoSubcommand::loadText(const std::string& name, const std::function<bool(ZARV::ReadStream&)>& parse)
{
    try {
        NamedInputs(programHost()).text(name, [&](ZARV::ReadStream& stream, std::string&) { return parse(stream); });
        return true;
    } catch (const Failure& failure) {
        return failed(failure);
    }
}

bool QuiltoSubcommand::loadPalette(const std::string& name, Palette& palette)
{
    // The assignment happens only if the engine returns, so a refusal leaves the caller's palette
    // as it was. Comparing with 0 turns the exit code back into a success flag.
    return refusing([&] {
               palette = engine().palette(name);
               return 0;
           }) == 0;
}

bool QuiltoSubcommand::loadPattern(const std::string& name, BeadPattern& pattern)
{
    return refusing([&] {
               pattern = engine().pattern(name);
               return 0;
           }) == 0;
}

std::string QuiltoSubcommand::overwrittenInput(const std::string& output, const std::vector<std::string>& inputs,
                                               const std::vector<std::string>& moreInputs)
{
    for (const auto* list : {&inputs, &moreInputs})
        for (const std::string& input : *list) {
            // A built-in entry wins over a file of the same name, which is then never read.
            if (input.empty() || engine().hasBuiltin(input))
                continue;
            std::error_code error;
            // Compares the files themselves, so out.txt and ./out.txt match. If the output does
            // not exist yet, the result is false and the error is deliberately left unread.
            if (std::filesystem::equivalent(output, input, error))
                return "Output " + output + " is the input " + input + "; nothing was written.";
        }
    return "";
}

bool QuiltoSubcommand::overwritesInput(const std::string& output, const std::vector<std::string>& inputs,
                                       const std::vector<std::string>& moreInputs)
{
    const std::string message = overwrittenInput(output, inputs, moreInputs);
    // failed() prints and returns false, so its negation makes the whole true; with an empty
    // message it is not called at all.
    return !message.empty() && !failed(Failure(message));
}

bool QuiltoSubcommand::saveFile(const std::string& name, const std::function<void(ZARV::WriteStream&)>& write)
{
    ZARV::PendingFile file(name);
    if (!file.isOpen())
        return failed(Failure(file.openFailureMessage()));
    // An exception from write skips the commit and reaches the caller, so the old file stays. The
    // false result covers only a file that could not be opened.
    write(file.stream());
    file.commit();
    return true;
}

bool QuiltoSubcommand::savePattern(const std::string& name, const BeadPattern& pattern)
{
    return saveFile(name, [&](ZARV::WriteStream& stream) { writePattern(pattern, stream); });
}

std::int32_t QuiltoSubcommand::savePatternOrPrint(bool named, const std::string& name, const BeadPattern& pattern)
{
    if (named)
        return savePattern(name, pattern) ? 0 : 1;
    ZARV::CppOutStream out(std::cout);
    writePattern(pattern, out);
    out.flush();
    return 0;
}

} // namespace Quilto
