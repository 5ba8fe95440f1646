/*
 * Picks one of several commands by the first word of the command line and lets that command parse
 * the rest with a processor of its own. The table's rows become entries behind a built-in help
 * command, which is also the default when no word is given. run wraps dispatch, which goes through
 * two parsing stages before it runs the command, and its result is the program's exit code.
 */
#include "framework/cli/SubcommandApplication.h"

#include "framework/stream/CppOutStream.h"
#include "framework/stream/TextWrapper.h"
#include "framework/text/Excerpt.h"

#include <algorithm>
#include <iostream>

namespace ZARV {

SubcommandApplication::Subcommand::Subcommand(const std::string& prefix, const std::string& name,
                                              const std::string& description, const std::string& escape)
{
    ApplicationInfo record;
    record.name = name;
    record.description = description;
    // The command's usage line thus shows the prefix as well. The version stays empty, so
    // "--version" is not a built-in option of a command.
    record.command = prefix + " " + name;
    processor_ = std::make_unique<ArgumentProcessor>(record, escape);
}

SubcommandApplication::Help::Help(const ApplicationInfo& info, const std::string& prefix,
                                  const std::vector<Entry>& entries, std::ostream& output)
    : Subcommand(prefix, "help", "", ""), info(info), output(&output), entries(&entries)
{
}

std::int32_t SubcommandApplication::Help::run()
{
    CppOutStream stream(*output);
    TextWriter writer(stream);
    std::string names;
    for (const Entry& entry : *entries)
        names += (names.empty() ? "" : " | ") + entry.name;
    writer << "Subcommands: ";
    // "Subcommands: " is 13 characters long, which serves both as the space already taken and as
    // the indent of further lines.
    TextWrapper(writer, std::string(13, ' '), info.width, 13).writeWords(names);
    writer << EndOfLine << EndOfLine;
    for (const Entry& entry : *entries) {
        writer << std::string(info.indent, ' ') << entry.name << "  ";
        TextWrapper wrapper(writer, std::string(info.column, ' '), info.width,
                            std::uint32_t(info.indent + 2 + entry.name.size()));
        wrapper.writeWords(entry.description);
        writer << EndOfLine;
    }
    writer << EndOfLine;
    return 0;
}

SubcommandApplication::SubcommandApplication(const ApplicationInfo& info, const TableRow* table, std::uint32_t count)
    : info(info)
{
    entries.reserve(count + 1);
    entries.push_back({"help", "Print this message.", nullptr, nullptr});
    // Help keeps a pointer to the vector itself, not to its elements, so the commands added below
    // show up in its list.
    entries.front().instance = std::make_shared<Help>(this->info, prefix, entries, std::cout);
    for (std::uint32_t i = 0; i < count; ++i)
        entries.push_back({table[i].name, table[i].description, nullptr, table[i].factory});
}

std::int32_t SubcommandApplication::run(int argc, const char* const* argv)
{
    const std::int32_t code = dispatch(argc, argv);
    // Help, version and every command's output must reach it: an output that
    // cannot be written, such as a full device, fails the run.
    CppOutStream(std::cout).flush();
    return code;
}

std::int32_t SubcommandApplication::dispatch(int argc, const char* const* argv)
{
    ArgumentProcessor processor(info, "");
    std::string names;
    for (const Entry& entry : entries)
        names += (names.empty() ? "" : " | ") + entry.name;
    // The default value makes a call without any words run help.
    ArgumentProcessor::DirectValue<std::string> subcommand("subcommand", "help");
    ArgumentProcessor::Parameter parameter(subcommand, false, names);
    processor.addPositional(parameter);

    ArgumentProcessor::DefaultActionHandler handler(std::cout, std::cerr);
    // At most the first word is parsed here; the command's own words would be refused as surplus
    // or taken for options of the program.
    if (!processor.process(std::min(argc, 2), argv, handler))
        return handler.ok ? 0 : 1;

    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&](const Entry& candidate) { return candidate.name == subcommand.value; });
    if (entry == entries.end()) {
        std::cerr << Text::escaped(subcommand.value) << " is not a recognized subcommand. " << std::endl;
        Help(info, prefix, entries, std::cerr).run();
        return 1;
    }
    // Help comes with an instance, a table row with a factory. The factory is called for the
    // chosen command alone, and the new object belongs to this call, not to the entry.
    std::shared_ptr<Subcommand> instance = entry->instance;
    if (!instance)
        instance.reset(entry->factory());
    ArgumentProcessor::DefaultActionHandler subcommandHandler(std::cout, std::cerr);
    // Dropping one word makes the command's name word 0, which process skips: with "tool copy a
    // b", argc 4 becomes 3 and parsing starts at "a".
    if (!instance->processor().process(argc - 1, argv + 1, subcommandHandler))
        return subcommandHandler.ok ? 0 : 1;
    return instance->run();
}

} // namespace ZARV
