/*
 * Gives front ends one entry point for the jobs. A job call builds a temporary job over the
 * caller's options and the engine's host and runs it in the same statement, which matters because
 * the jobs shown keep references to both. The host is the engine's only state; built-in resources
 * come from a shared store instead. Errors leave as exceptions, and failureText turns them into
 * the text to print.
 */
#include "app/engine/Engine.h"

#include "app/engine/BuiltinResources.h"
#include "app/engine/CreateJob.h"
#include "app/engine/DocumentJob.h"
#include "app/engine/NamedInputs.h"
#include "app/engine/PackJob.h"
#include "app/engine/PictureJob.h"
#include "app/engine/RecolorJob.h"
#include "app/engine/ShowJob.h"
#include "app/picture/PictureOrientation.h"
#include "app/picture/PicturePalette.h"
#include "app/picture/RgbPicture.h"
#include "framework/codecs/Codecs.h"
#include "framework/core/Exception.h"
#include "framework/core/TypeName.h"

#include <sstream>
#include <typeinfo>

namespace Quilto {

namespace {

std::string report(const ZARV::Exception& exception)
{
    std::ostringstream report;
    ZARV::writeReport(exception, report);
    std::string text = report.str();
    // Removes a single line end, and the empty test must come first because back() needs a
    // character.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

} // namespace

// Rethrows the error to sort it by type, so the pointer must hold an exception; a null one is
// undefined behaviour. Failure has to be caught before std::exception, its base, or its plain
// message would become a report with a class name.
std::string failureText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Failure& failure) {
        return failure.what();
    } catch (const ZARV::Exception& exception) {
        return report(exception);
    } catch (const std::exception& exception) {
        // typeid on the reference yields the thrown object's own class, so a failed allocation is
        // reported as bad_alloc rather than as std::exception.
        return report(ZARV::CppException(exception.what(), ZARV::readableTypeName(typeid(exception))));
    } catch (...) {
        // Reached by thrown values outside these classes, such as an int.
        return "Unknown failure.";
    }
}

Engine::Engine(EngineHost host) : host(std::move(host)) {}

BeadPattern Engine::picture(const PictureOptions& options) { return PictureJob(options, host).run(); }

void Engine::show(const ShowOptions& options, const std::function<ZARV::WriteStream&(std::uint32_t layer)>& output)
{
    ShowJob(options, host).run(output);
}

std::optional<DocumentKind> Engine::documentKind(const std::string& fileName)
{
    // A name without an extension becomes an empty string, which matches no kind and ends in
    // nullopt.
    const std::string extension = ZARV::Codecs::extension(fileName).value_or("");
    if (extension == "pdf")
        return DocumentKind::Pdf;
    if (extension == "csv")
        return DocumentKind::Csv;
    if (extension == "tex")
        return DocumentKind::Latex;
    return std::nullopt;
}

void Engine::checkDocument(const DocumentOptions& options, DocumentKind kind) { DocumentJob::check(options, kind); }

void Engine::document(const DocumentOptions& options, DocumentKind kind,
                      const std::function<ZARV::WriteStream&()>& output)
{
    DocumentJob(options, kind, host).run(output);
}

BeadPattern Engine::pack(const PackOptions& options) { return PackJob(options, host).run(); }

BeadPattern Engine::create(const CreateOptions& options) { return CreateJob(options, host).run(); }

BeadPattern Engine::recolor(const RecolorOptions& options) { return RecolorJob(options, host).run(); }

Palette Engine::paletteFromPicture(const std::string& picture)
{
    ImageRequest request;
    // The name doubles as the format hint: a built-in picture is chosen by it alone, a host's file
    // where its content shows no known signature.
    request.format = picture;
    NamedInputs(host).image(picture, request);
    ZARV::Signal<3, unsigned char> image = takeRgbPicture(request);
    // Must come before the palette is made, since colours are listed from the top-left pixel on
    // and turning the picture changes which pixel that is.
    PictureOrientation(request.metadata).apply(image);
    return picturePalette(image);
}

std::vector<std::string> Engine::builtins() { return BuiltinResources::shared().names(); }

bool Engine::hasBuiltin(const std::string& name) { return BuiltinResources::shared().archive.exists(name); }

std::vector<std::uint8_t> Engine::builtin(const std::string& name)
{
    ZARV::Archive& archive = BuiltinResources::shared().archive;
    // Takes the exact name, whereas palette() and pattern() also try it with ".txt" added. Testing
    // first means size() is never asked about a missing entry.
    if (!archive.exists(name))
        throw Failure("No builtin resource is called " + name +
                      ".\nBuiltins: " + BuiltinResources::shared().nameList());
    std::vector<std::uint8_t> bytes(archive.size(name));
    archive.openReader(name)->stream().read(bytes.data(), bytes.size());
    return bytes;
}

Palette Engine::palette(const std::string& name) { return NamedInputs(host).palette(name); }

BeadPattern Engine::pattern(const std::string& name) { return NamedInputs(host).pattern(name); }

} // namespace Quilto
