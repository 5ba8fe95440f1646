/*
 * Runs the command-line tool: a table pairs the name and summary of each subcommand with a
 * function that creates it, and main hands this table to the application, whose result becomes the
 * exit code. An exception that reaches main is printed to the error stream and gives the exit code
 * 1.
 */
#include "app/commands/BuiltinSubcommand.h"
#include "app/commands/CreateSubcommand.h"
#include "app/commands/InstructionSubcommand.h"
#include "app/commands/PackSubcommand.h"
#include "app/commands/PaletteSubcommand.h"
#include "app/commands/PictureSubcommand.h"
#include "app/commands/RecolorSubcommand.h"
#include "app/commands/ShowSubcommand.h"
#include "framework/text/Excerpt.h"

#include <cstdint>
#include <iostream>
#include <iterator>

namespace {

using ZARV::SubcommandApplication;

// One plain function per command type, so that a table row can hold its address and no command is
// built before that function is called.
template <class T>
SubcommandApplication::Subcommand* create()
{
    return new T;
}

// A command type needs static command and summary members and a default constructor to stand in
// the table.
template <class T>
SubcommandApplication::TableRow row()
{
    return {T::command, T::summary, create<T>};
}

const SubcommandApplication::TableRow subcommands[] = {
    row<Quilto::BuiltinSubcommand>(),     row<Quilto::PaletteSubcommand>(), row<Quilto::PictureSubcommand>(),
    row<Quilto::CreateSubcommand>(),      row<Quilto::PackSubcommand>(),    row<Quilto::ShowSubcommand>(),
    row<Quilto::InstructionSubcommand>(), row<Quilto::RecolorSubcommand>(),
};

} // namespace

int main(int argc, char** argv)
{
    try {
        ZARV::ApplicationInfo info;
        info.name = "quilto";
        info.version = QUILTO_VERSION;
        info.description = "Quilto bead pattern and palette tool.";
        SubcommandApplication application(info, subcommands, std::uint32_t(std::size(subcommands)));
        return application.run(argc, argv);
    } catch (...) {
        std::cerr << ZARV::Text::escapedLines(Quilto::failureText(std::current_exception())) << "\n";
    }
    return 1;
}
