#include "app/commands/BuiltinSubcommand.h"
#include "app/commands/CreateSubcommand.h"
#include "app/commands/InstructionSubcommand.h"
#include "app/commands/PackSubcommand.h"
#include "app/commands/PaletteSubcommand.h"
#include "app/commands/PictureSubcommand.h"
#include "app/commands/ShowSubcommand.h"
#include "framework/core/TypeName.h"
#include "framework/stream/CppOutStream.h"
#include "framework/stream/ExceptionWriter.h"

#include <exception>
#include <iostream>
#include <typeinfo>

namespace {

using ZARV::SubcommandApplication;

template <class T>
SubcommandApplication::Subcommand* create()
{
    return new T;
}

const SubcommandApplication::TableRow subcommands[] = {
    {"builtin", "List builtin resources.", create<Quilto::BuiltinSubcommand>},
    {"palette", "Generate palette from a picture.", create<Quilto::PaletteSubcommand>},
    {"picture", "Generate pattern from a picture and palette.", create<Quilto::PictureSubcommand>},
    {"create", "Create empty pattern.", create<Quilto::CreateSubcommand>},
    {"pack", "Pack square patterns into pattern with layers of panels.", create<Quilto::PackSubcommand>},
    {"show", "Produce an image of a pattern.", create<Quilto::ShowSubcommand>},
    {"instruction", "Generate a document with instructions for building a pattern.",
     create<Quilto::InstructionSubcommand>},
};

void report(const ZARV::Exception& exception)
{
    ZARV::CppOutStream stream(std::cerr);
    ZARV::ExceptionWriter(stream).handle(exception, "");
}

} // namespace

int main(int argc, char** argv)
{
    try {
        ZARV::ApplicationInfo info;
        info.name = "quilto";
        info.version = "20240707";
        info.description = "Quilto bead pattern and palette tool.";
        SubcommandApplication application(info, subcommands, 7);
        return application.run(argc, argv);
    } catch (const ZARV::Exception& exception) {
        report(exception);
    } catch (const std::exception& exception) {
        report(ZARV::CppException(exception.what(), ZARV::readableTypeName(typeid(exception))));
    }
    return 1;
}
