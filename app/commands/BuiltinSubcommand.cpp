#include "app/commands/BuiltinSubcommand.h"

#include "app/engine/BuiltinResources.h"
#include "framework/stream/CppOutStream.h"
#include "framework/stream/StreamPump.h"
#include "framework/stream/TextWriter.h"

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

std::int32_t BuiltinSubcommand::run()
{
    ZARV::CppOutStream out(std::cout);
    if (!nameParameter.assigned) {
        ZARV::TextWriter(out) << "Builtins: " << names() << ZARV::EndOfLine << ZARV::Flush;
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
