/*
 * Prints the entry names of the built-in archive as one comma-separated line on standard output.
 */
#include "app/BuiltinSubcommand.h"

#include "app/BuiltinResources.h"
#include "framework/stream/CppOutStream.h"
#include "framework/stream/TextWriter.h"

#include <iostream>

namespace Quilto {

BuiltinSubcommand::BuiltinSubcommand() : QuiltoSubcommand("builtin", "List builtin resources.") {}

std::int32_t BuiltinSubcommand::run()
{
    std::string names;
    bool first = true;
    // The step clears first, so the separator goes before each name but the first: a and b give
    // "a, b".
    for (auto entry = builtinResources().archive.iterate(); entry->valid(); entry->next(), first = false)
        names += (first ? "" : ", ") + entry->name();
    ZARV::CppOutStream out(std::cout);
    ZARV::TextWriter(out) << "Builtins: " << names << ZARV::EndOfLine << ZARV::Flush;
    return 0;
}

} // namespace Quilto
