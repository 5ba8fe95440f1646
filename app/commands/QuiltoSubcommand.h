#pragma once

#include "app/engine/Engine.h"
#include "app/picture/ImageRequest.h"
#include "framework/cli/SubcommandApplication.h"
#include "framework/stream/Stream.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Quilto {

class BuiltinResources;

// Base of the program's subcommands: every usage line reads "quilto <name>".
// Inputs are looked up among the built-in resources by exact name first, then
// opened as files; the loaders print their own failure messages.
class QuiltoSubcommand : public ZARV::SubcommandApplication::Subcommand {
public:
    QuiltoSubcommand(const std::string& name, const std::string& description)
        : Subcommand("quilto", name, description, "")
    {
    }

    // The engine on the program's files, warning on the standard error stream.
    static Engine& engine();
    static BuiltinResources& builtinResources();

    static bool loadImage(const std::string& name, ImageRequest& request);
    static bool loadPalette(const std::string& name, Palette& palette);
    static bool loadPattern(const std::string& name, BeadPattern& pattern);
    // Replaces the file name only once the whole pattern is written.
    static bool savePattern(const std::string& name, const BeadPattern& pattern);

protected:
    // True, after a message, when output is the same file as one of the inputs
    // (through any path or link); built-in resources and missing files are no such input.
    static bool overwritesInput(const std::string& output, const std::vector<std::string>& inputs,
                                const std::vector<std::string>& moreInputs = {});
    // That message, or empty where output is no input.
    static std::string overwrittenInput(const std::string& output, const std::vector<std::string>& inputs,
                                        const std::vector<std::string>& moreInputs = {});
    // Writes the named file through write, replacing it only when write completes.
    static bool saveFile(const std::string& name, const std::function<void(ZARV::WriteStream&)>& write);
    // Saves to the named file when one was given, else writes to the standard
    // output; returns the exit code.
    static std::int32_t savePatternOrPrint(bool named, const std::string& name, const BeadPattern& pattern);
    // Runs an engine call; a refusal is printed and gives exit code 1.
    static std::int32_t refusing(const std::function<std::int32_t()>& job);

    // Parses a text input with parse, which answers whether it succeeded; a
    // file that parse refuses is reported.
    static bool loadText(const std::string& name, const std::function<bool(ZARV::ReadStream&)>& parse);
};

} // namespace Quilto
