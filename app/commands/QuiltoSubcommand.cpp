#include "app/commands/QuiltoSubcommand.h"

#include "app/engine/BuiltinResources.h"
#include "bead/BeadPattern.h"
#include "bead/Palette.h"
#include "framework/codecs/Codecs.h"
#include "framework/core/Exception.h"
#include "framework/stream/CppInStream.h"
#include "framework/stream/CppOutStream.h"
#include "framework/stream/PendingFile.h"

#include <filesystem>
#include <fstream>
#include <iostream>

namespace Quilto {

namespace {

bool failed(const std::string& message)
{
    std::cerr << message << "\n";
    return false;
}

// A folder opens as a stream whose first read fails; it is no input file.
bool openInput(const std::string& name, std::ifstream& file)
{
    std::error_code error;
    if (std::filesystem::is_directory(name, error))
        return false;
    file.open(name, std::ios::binary);
    return bool(file);
}

// The built-in names a palette or pattern name that is no file may have
// meant, on a line of its own after a line end; empty when none comes close.
std::string builtinHint(const std::string& name)
{
    const std::vector<std::string> closest = QuiltoSubcommand::builtinResources().closestNames(name);
    if (closest.empty())
        return "";
    std::string names;
    for (const std::string& entry : closest)
        names += (names.empty() ? "" : ", ") + entry;
    return std::string(closest.size() == 1 ? "\nThe closest built-in name is " : "\nThe closest built-in names are ") +
           names + " (quilto builtin lists them all).";
}

} // namespace

BuiltinResources& QuiltoSubcommand::builtinResources()
{
    static BuiltinResources resources;
    return resources;
}

bool QuiltoSubcommand::loadImage(const std::string& name, ImageRequest& request)
{
    using namespace ZARV::Codecs;
    if (const auto entry = builtinResources().archive.openReader(name)) {
        // An entry's stream cannot be rewound, so only the format name can choose.
        const auto importer = request.format.empty() ? nullptr : importerForName(request.format);
        if (!importer)
            return failed("Failed to load " + name + " from builtin resources.");
        importer->attach(entry->stream());
        if (request.reduction)
            importer->offerReduction(request.reduction);
        importer->offerRows(request.rows);
        importer->read(request.data, request.metadata);
        return true;
    }
    std::ifstream file;
    if (!openInput(name, file))
        return failed("Failed to open " + name);
    ZARV::CppInStream stream(file);
    // A PNG or JPEG signature outweighs the name: pictures saved under the
    // wrong extension are common, and their own importer is the only one
    // that can read them.
    auto importer = importerForSignature(stream);
    try {
        if (!importer)
            importer = request.format.empty() ? importerForData(stream) : importerFor(request.format, stream);
    } catch (const ZARV::StreamException&) {
        // Data that ends before any header could is no picture.
    }
    if (!importer)
        return failed("Failed to load " + name + "\nIt is no picture quilto reads: " + readFormats() +
                      " or quilto's own image files.");
    stream.seek(0);
    importer->attach(stream);
    if (request.reduction)
        importer->offerReduction(request.reduction);
    importer->offerRows(request.rows);
    importer->read(request.data, request.metadata);
    return true;
}

bool QuiltoSubcommand::loadText(const std::string& name, const std::function<bool(ZARV::ReadStream&)>& parse,
                                bool parseNamesFile)
{
    if (const auto entry = builtinResources().archive.openReader(name))
        return parse(entry->stream()) || failed("Failed to load " + name + " from builtin resources.");
    std::ifstream file;
    if (!openInput(name, file))
        return failed("Failed to open " + name + builtinHint(name));
    ZARV::CppInStream stream(file);
    if (parse(stream))
        return true;
    return parseNamesFile ? false : failed("Failed to load " + name);
}

bool QuiltoSubcommand::loadPalette(const std::string& name, Palette& palette)
{
    return loadText(name, [&](ZARV::ReadStream& stream) { return readPalette(stream, palette, name); });
}

bool QuiltoSubcommand::loadPattern(const std::string& name, BeadPattern& pattern)
{
    if (!loadText(
            name, [&](ZARV::ReadStream& stream) { return readPattern(stream, pattern, name); }, true))
        return false;
    // Every command works on layers, and reshaping takes the input's first one.
    return pattern.layerCount() > 0 || failed("Pattern " + name + " holds no layer.");
}

bool QuiltoSubcommand::overwritesInput(const std::string& output, const std::vector<std::string>& inputs,
                                       const std::vector<std::string>& moreInputs)
{
    for (const auto* list : {&inputs, &moreInputs})
        for (const std::string& input : *list) {
            // A built-in entry wins over a file of the same name, which is then never read.
            if (input.empty() || builtinResources().archive.exists(input))
                continue;
            std::error_code error;
            if (std::filesystem::equivalent(output, input, error)) {
                std::cerr << "Output " << output << " is the input " << input << "; nothing was written." << std::endl;
                return true;
            }
        }
    return false;
}

bool QuiltoSubcommand::saveFile(const std::string& name, const std::function<void(ZARV::WriteStream&)>& write)
{
    ZARV::PendingFile file(name);
    if (!file.isOpen())
        return failed("Failed to open " + name);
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
