#include "app/commands/BuiltinSubcommand.h"

#include "app/engine/BuiltinResources.h"
#include "bead/Palette.h"
#include "framework/stream/CppOutStream.h"
#include "framework/stream/StreamPump.h"
#include "framework/stream/TextWriter.h"

#include <charconv>
#include <iostream>

namespace Quilto {

BuiltinSubcommand::BuiltinSubcommand() : QuiltoSubcommand("builtin", "List builtin resources.")
{
    processor().addPositional(nameParameter);
}

std::string BuiltinSubcommand::names()
{
    std::string names;
    bool first = true;
    for (auto entry = builtinResources().archive.iterate(); entry->valid(); entry->next(), first = false)
        names += (first ? "" : ", ") + entry->name();
    return names;
}

std::string BuiltinSubcommand::ranges()
{
    const auto padded = [](std::string text, std::size_t width) {
        return text.size() < width ? text + std::string(width - text.size(), ' ') : text + " ";
    };
    std::string lines;
    for (auto entry = builtinResources().archive.iterate(); entry->valid(); entry->next()) {
        Palette range;
        if (entry->name().rfind("brands/", 0) != 0 || !loadPalette(entry->name(), range))
            continue;
        std::string pitch = "?", board = "?";
        if (range.pitchMillimetres > 0.0f) {
            char text[32];
            pitch = std::string(text, std::to_chars(text, text + sizeof text, range.pitchMillimetres).ptr) + " mm";
        }
        if (range.boardPegs > 0)
            board = std::to_string(range.boardPegs) + " x " + std::to_string(range.boardPegs);
        lines += "  " + padded(entry->name(), 30) + padded(pitch, 8) + padded(board, 9) + range.title + "\n";
    }
    return lines;
}

std::int32_t BuiltinSubcommand::run()
{
    ZARV::CppOutStream out(std::cout);
    if (!nameParameter.assigned) {
        ZARV::TextWriter(out) << "Builtins: " << names() << ZARV::EndOfLine
                              << "Brand ranges, their pitch and board (? where unknown):" << ZARV::EndOfLine << ranges()
                              << ZARV::Flush;
        return 0;
    }
    ZARV::Archive& archive = builtinResources().archive;
    if (!archive.exists(name.value)) {
        std::cerr << "No builtin resource is called " << name.value << ".\nBuiltins: " << names() << std::endl;
        return 1;
    }
    const std::uint64_t size = archive.size(name.value);
    const auto entry = archive.openReader(name.value);
    ZARV::StreamPump(&entry->stream(), &out).pump(size);
    out.flush();
    return 0;
}

} // namespace Quilto
