/*
 * Both modes of the command share one stream over std::cout and end by flushing it. Without a
 * name, run() prints the resource names and then the table that ranges() builds by loading the
 * brand palettes through the engine. With a name, it emits that resource's raw bytes.
 */
#include "app/commands/BuiltinSubcommand.h"

#include "app/engine/BuiltinResources.h"
#include "framework/core/FixedNotation.h"
#include "framework/stream/CppOutStream.h"
#include "framework/stream/TextWriter.h"

#include <iostream>

namespace Quilto {

BuiltinSubcommand::BuiltinSubcommand() : QuiltoSubcommand(command, summary)
{
    processor().addPositional(nameParameter);
}

std::string BuiltinSubcommand::ranges()
{
    // Text that already fills its column still gets one space: at width 8, "2.6 mm" gains two
    // spaces and "10.25 mm" gains one.
    const auto padded = [](std::string text, std::size_t width) {
        return text.size() < width ? text + std::string(width - text.size(), ' ') : text + " ";
    };
    std::string lines;
    for (const std::string& name : engine().builtins()) {
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test.
        if (name.rfind("brands/", 0) != 0)
            continue;
        const Palette range = engine().palette(name);
        std::string pitch = "?", board = "?";
        if (range.pitchMillimetres > 0.0f)
            pitch = ZARV::shortestFixed(range.pitchMillimetres) + " mm";
        if (range.boardPegs > 0)
            board = std::to_string(range.boardPegs) + " x " + std::to_string(range.boardPegs);
        lines += "  " + padded(name, 30) + padded(pitch, 8) + padded(board, 9) + range.title + "\n";
    }
    return lines;
}

std::int32_t BuiltinSubcommand::run()
{
    ZARV::CppOutStream out(std::cout);
    if (!nameParameter.assigned) {
        ZARV::TextWriter(out) << "Builtins: " << builtinResources().nameList() << ZARV::EndOfLine
                              << "Brand ranges, their pitch and board (? where unknown):" << ZARV::EndOfLine << ranges()
                              << ZARV::Flush;
        return 0;
    }
    return refusing([&] {
        // Fetched in full before the first write, so a lookup that throws leaves standard output
        // untouched.
        const std::vector<std::uint8_t> bytes = engine().builtin(name.value);
        out.write(bytes.data(), bytes.size());
        out.flush();
        return 0;
    });
}

} // namespace Quilto
