/*
 * Draws a pattern into image files, one for each layer the engine asks for. show() calls layerFile
 * to get a stream, and the files gather uncommitted until it returns.
 */
#include "app/commands/ShowSubcommand.h"

#include "framework/stream/PendingFile.h"

#include <memory>
#include <vector>

namespace Quilto {

ShowSubcommand::ShowSubcommand() : QuiltoSubcommand(command, summary)
{
    processor().addPositional(paletteParameter);
    processor().addPositional(patternParameter);
    processor().addPositional(imageParameter);
    processor().addNamed("-s", pixelsParameter);
    processor().addNamed("--background", background.parameter);
    processor().addNamed("--fused", fused);
}

std::int32_t ShowSubcommand::run()
{
    if (overwritesInput(image.value, {palette.value, pattern.value}))
        return 1;
    // For "out.png", layer 0 goes to "out.png" and layer 1 to "out_1.png". Without a dot, base is
    // the whole name.
    const std::size_t dot = image.value.rfind('.');
    const std::string base = image.value.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : image.value.substr(dot);
    // No layer replaces its file before every layer has been written.
    std::vector<std::unique_ptr<ZARV::PendingFile>> files;
    const auto layerFile = [&](std::uint32_t k) -> ZARV::WriteStream& {
        // The previous layer is complete once the next is requested, so its stream must not be
        // used after this.
        if (!files.empty())
            files.back()->close();
        const std::string name = k == 0 ? image.value : base + "_" + std::to_string(k) + extension;
        // Layer 0 was checked above; derived names can hit an input too. Throwing leaves show()
        // before anything is committed.
        const std::string overwritten = k > 0 ? overwrittenInput(name, {palette.value, pattern.value}) : "";
        if (!overwritten.empty())
            throw Failure(overwritten);
        files.push_back(std::make_unique<ZARV::PendingFile>(name));
        if (!files.back()->isOpen())
            throw Failure(files.back()->openFailureMessage());
        return files.back()->stream();
    };
    return refusing([&] {
        engine().show({palette.value, pattern.value, image.value, pixels.value, background.toColor(), fused.assigned},
                      layerFile);
        for (const auto& file : files)
            file->commit();
        return 0;
    });
}

} // namespace Quilto
