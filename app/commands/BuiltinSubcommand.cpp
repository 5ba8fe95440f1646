#include "app/commands/BuiltinSubcommand.h"

#include "app/engine/BuiltinResources.h"
#include "framework/stream/CppOutStream.h"
#include "framework/stream/TextWriter.h"

#include <iostream>

namespace Quilto {

BuiltinSubcommand::BuiltinSubcommand() : QuiltoSubcommand(command, summary)
{
    processor().addPositional(nameParameter);
}

std::int32_t BuiltinSubcommand::run()
{
    ZARV::CppOutStream out(std::cout);
    if (!nameParameter.assigned) {
        ZARV::TextWriter(out) << "Builtins: " << builtinResources().nameList() << ZARV::EndOfLine << ZARV::Flush;
        return 0;
    }
    return refusing([&] {
        const std::vector<std::uint8_t> bytes = engine().builtin(name.value);
        out.write(bytes.data(), bytes.size());
        out.flush();
        return 0;
    });
}

} // namespace Quilto
