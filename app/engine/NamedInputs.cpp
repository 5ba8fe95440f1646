#include "app/engine/NamedInputs.h"

#include "app/engine/BuiltinResources.h"
#include "app/engine/ProgressStream.h"
#include "bead/PatternFile.h"
#include "framework/codecs/Codecs.h"
#include "framework/core/Exception.h"
#include "framework/stream/OpenFailure.h"

#include <cerrno>
#include <memory>
#include <sstream>

namespace Quilto {

namespace {

// The built-in names a palette or pattern name that is no input may have
// meant, on a line of its own after a line end; empty when none comes close.
std::string builtinHint(const std::string& name)
{
    const std::vector<std::string> closest = BuiltinResources::shared().closestNames(name);
    if (closest.empty())
        return "";
    std::string names;
    for (const std::string& entry : closest)
        names += (names.empty() ? "" : ", ") + entry;
    return std::string(closest.size() == 1 ? "\nThe closest built-in name is " : "\nThe closest built-in names are ") +
           names + " (quilto builtin lists them all).";
}

void readImage(ZARV::Image::DataImporter& importer, ZARV::ReadStream& stream, ImageRequest& request)
{
    importer.attach(stream);
    if (request.reduction)
        importer.offerReduction(request.reduction);
    importer.offerRows(request.rows);
    importer.read(request.data, request.metadata);
}

} // namespace

std::unique_ptr<ZARV::RandomReadStream> NamedInputs::opened(const std::string& name) const
{
    errno = 0;
    std::unique_ptr<ZARV::RandomReadStream> stream = host.open ? host.open(name) : nullptr;
    openError = errno;
    return stream;
}

std::string NamedInputs::openFailureMessage(const std::string& name) const
{
    return "Failed to open " + name + ": " + ZARV::openFailure(name, openError);
}

void NamedInputs::image(const std::string& name, ImageRequest& request) const
{
    using namespace ZARV::Codecs;
    if (const auto entry = BuiltinResources::shared().archive.openReader(name)) {
        // An entry's stream cannot be rewound, so only the format name can choose.
        const auto importer = request.format.empty() ? nullptr : importerForName(request.format);
        if (!importer)
            throw Failure("Failed to load " + name + " from builtin resources.");
        readImage(*importer, entry->stream(), request);
        return;
    }
    const std::unique_ptr<ZARV::RandomReadStream> stream = opened(name);
    if (!stream)
        throw Failure(openFailureMessage(name));
    // A recognised signature outweighs the name: pictures saved under the
    // wrong extension are common, and their own importer is the only one
    // that can read them.
    auto importer = importerForSignature(*stream);
    try {
        if (!importer)
            importer = request.format.empty() ? importerForData(*stream) : importerFor(request.format, *stream);
    } catch (const ZARV::StreamException&) {
        // Data that ends before any header could is no picture.
    }
    if (!importer)
        throw Failure("Failed to load " + name + "\nIt is no picture quilto reads: " + readFormats() +
                      " or quilto's own image files.");
    stream->seek(0);
    try {
        if (!host.progress) {
            readImage(*importer, *stream, request);
            return;
        }
        ProgressStream reported(*stream, [&](double fraction) { host.progress("decoding", fraction); });
        readImage(*importer, reported, request);
    } catch (const ZARV::StreamException& e) {
        // A read of a file fails at its end, and says nothing of the file it was.
        if (e.text != "Failed to read from input stream. ")
            throw;
        const std::string note =
            "\n" + name + " ends early: the file looks cut short, as by a download or copy that stopped.";
        std::ostringstream plain;
        e.writeMessage(plain);
        throw Failure(failureText(std::current_exception()) + note, plain.str() + note);
    }
}

void NamedInputs::text(const std::string& name,
                       const std::function<bool(ZARV::ReadStream&, std::string& problem)>& parse) const
{
    std::string problem;
    const std::unique_ptr<ZARV::RandomReadStream> stream =
        BuiltinResources::shared().archive.exists(name) ? nullptr : opened(name);
    // A built-in name may be given without its extension, where no file has that name.
    const std::string builtin = stream || BuiltinResources::shared().archive.exists(name) ? name : name + ".txt";
    if (const auto entry = stream ? nullptr : BuiltinResources::shared().archive.openReader(builtin)) {
        if (!parse(entry->stream(), problem))
            throw Failure((problem.empty() ? "" : problem + "\n") + "Failed to load " + builtin +
                          " from builtin resources.");
        return;
    }
    if (!stream)
        throw Failure(openFailureMessage(name) + builtinHint(name));
    if (!parse(*stream, problem))
        throw Failure(problem.empty() ? "Failed to load " + name : problem);
}

Palette NamedInputs::palette(const std::string& name) const
{
    Palette palette;
    text(name, [&](ZARV::ReadStream& stream, std::string&) { return readPalette(stream, palette, name, host.warn); });
    return palette;
}

BeadPattern NamedInputs::pattern(const std::string& name) const
{
    BeadPattern pattern;
    text(name,
         [&](ZARV::ReadStream& stream, std::string& problem) { return readPattern(stream, pattern, name, &problem); });
    // Every job works on layers, and reshaping takes the input's first one.
    if (pattern.layerCount() == 0)
        throw Failure("Pattern " + name + " holds no layer.");
    return pattern;
}

} // namespace Quilto
