/*
 * Walks a command line once from left to right, hands its words to the values the caller
 * registered, and reports help, version or the first failure through an ActionHandler. The
 * parameters stay in one list in registration order; option names and unnamed slots hold indices
 * into it. Parameters must be registered before process is called, since it fills them as it goes
 * and ends by looking for required ones left out. The usage and help printers read the same lists,
 * so registering a parameter also documents it.
 */
#include "framework/cli/ArgumentProcessor.h"

#include "framework/stream/CppOutStream.h"
#include "framework/stream/TextWrapper.h"
#include "framework/text/Excerpt.h"

#include <algorithm>

namespace ZARV {

void ArgumentProcessor::DefaultActionHandler::onHelp(ArgumentProcessor& processor)
{
    CppOutStream stream(output);
    TextWriter writer(stream);
    processor.printHelp(writer);
}

void ArgumentProcessor::DefaultActionHandler::onVersion(ArgumentProcessor& processor)
{
    CppOutStream stream(output);
    TextWriter writer(stream);
    writer << processor.info.name << " -- " << processor.info.version << EndOfLine;
}

void ArgumentProcessor::DefaultActionHandler::onError(ArgumentProcessor& processor, const std::string& message)
{
    CppOutStream stream(error);
    TextWriter writer(stream);
    // The message can quote words of the command line, so it is escaped before it is written.
    writer << Text::escapedLines(message) << EndOfLine << EndOfLine;
    processor.printUsage(writer);
    // Since process returns false for help and version too, this flag is what lets a caller tell
    // an error from them.
    ok = false;
}

void ArgumentProcessor::addPositional(Parameter& parameter)
{
    // The list's size before the push is the index the parameter is about to get, so these two
    // steps must keep their order. Only the address is stored: the caller's object must stay alive
    // as long as the processor is used.
    positional.push_back(std::uint32_t(parameters.size()));
    parameters.push_back(&parameter);
}

void ArgumentProcessor::addNamed(const std::string& name, Parameter& parameter)
{
    // A name registered twice leads to the later parameter; the earlier one stays in the list and,
    // if required, is still checked at the end of process.
    named[name] = std::uint32_t(parameters.size());
    parameters.push_back(&parameter);
}

// Returns false after exactly one call to the handler, and true without any call. Values assigned
// before a failure keep what they were given. Word 0, the program's name, is skipped.
bool ArgumentProcessor::process(int argc, const char* const* argv, ActionHandler& handler)
{
    int index = 1;
    bool escapeNext = false;
    auto cursor = positional.begin();
    while (index < argc) {
        const std::string arg = argv[index];
        // The escape covers just the next word. With "--" as the escape, "-- --help" gives
        // "--help" to the next unnamed parameter, because an escaped word passes by the option
        // tests below.
        const bool escaped = escapeNext;
        escapeNext = false;
        if (!escaped) {
            if (arg == escape) {
                escapeNext = true;
                ++index;
                continue;
            }
            if (arg == "--help") {
                handler.onHelp(*this);
                return false;
            }
            if (!info.version.empty() && arg == "--version") {
                handler.onVersion(*this);
                return false;
            }
            const auto option = named.find(arg);
            if (option != named.end()) {
                // Steps past the option's name; assignParameter then moves index beyond the words
                // it takes, which for a flag is none.
                ++index;
                const std::string failure = assignParameter(*parameters[option->second], false, index, argc, argv);
                if (!failure.empty()) {
                    handler.onError(*this, failure);
                    return false;
                }
                continue;
            }
        }
        // This must come before the unnamed parameters, which would otherwise take a word such as
        // "--size=3" as their text.
        if (!escaped && joinsValue(arg)) {
            // A flag's value has no word of its own to go to.
            const std::string name = arg.substr(0, arg.find('='));
            if (parameters[named.at(name)]->values.empty())
                handler.onError(*this, "'" + arg + "' is no option; " + name + " takes no value. ");
            else
                handler.onError(*this, "'" + arg + "' is no option; options take their values as separate words: " +
                                           correctedCall(argc, argv) + " ");
            return false;
        }
        if (cursor == positional.end()) {
            handler.onError(*this, "No more unnamed arguments to be processed, '" + arg + "' ignored. ");
            return false;
        }
        // Each unnamed parameter gets one turn. If an option interrupts a list, the unnamed words
        // after that option go to the next parameter, not back to the list.
        const std::string failure = assignParameter(*parameters[*cursor++], true, index, argc, argv);
        if (!failure.empty()) {
            handler.onError(*this, failure);
            return false;
        }
    }
    // Just the first missing parameter in registration order is reported, by its first value's
    // name or else by its description.
    for (const Parameter* parameter : parameters) {
        if (!parameter->required || parameter->assigned)
            continue;
        if (!parameter->values.empty() && !parameter->values.front()->name.empty())
            handler.onError(*this, "The required value '" + parameter->values.front()->name + "' was not assigned. ");
        else if (!parameter->description.empty())
            handler.onError(*this, "The required parameter '" + parameter->description + "' was not assigned. ");
        else
            handler.onError(*this, "A required parameter was not assigned. ");
        return false;
    }
    return true;
}

bool ArgumentProcessor::joinsValue(const std::string& arg) const
{
    // The first "=" splits the word, so "--define=a=b" is tested as "--define". A word like "a=b"
    // stays an ordinary argument unless "a" is itself a registered name.
    const auto equals = arg.find('=');
    return equals != std::string::npos && named.count(arg.substr(0, equals)) != 0;
}

namespace {

// A word as a shell takes it back: quoted unless it is plain.
std::string shellWord(const std::string& word)
{
    if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                                "_-+=.,/:@%") == std::string::npos)
        return word;
    // Within single quotes a shell takes everything literally except the quote itself, which has
    // to close the quoting, stand escaped, and open it again: it's becomes 'it'\''s'. An empty
    // word becomes '' and so is not lost.
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

std::string ArgumentProcessor::correctedCall(int argc, const char* const* argv) const
{
    std::string call = info.command.empty() ? "command" : info.command;
    bool escapeNext = false;
    for (int index = 1; index < argc; ++index) {
        const std::string word = argv[index];
        const bool escaped = escapeNext;
        // Follows the escape as process does, so that an escaped "--size=3" is left whole while a
        // plain one becomes "--size 3".
        escapeNext = !escaped && word == escape;
        const auto equals = word.find('=');
        if (!escaped && joinsValue(word))
            call += " " + word.substr(0, equals) + " " + shellWord(word.substr(equals + 1));
        else
            call += " " + shellWord(word);
    }
    return call;
}

bool ArgumentProcessor::isOption(const std::string& arg) const
{
    // These tests must agree with those in process; otherwise a list would swallow a word that
    // process takes as an option.
    return named.count(arg) != 0 || arg == "--help" || (!info.version.empty() && arg == "--version");
}

// Fills the parameter's values in order from argv[index] on and leaves index at the first word not
// taken. A named option's values are not compared with the option names, so they may look like
// options themselves.
std::string ArgumentProcessor::assignParameter(Parameter& parameter, bool positional, int& index, int argc,
                                               const char* const* argv)
{
    if (parameter.assigned)
        return parameter.description.empty() ? "Parameter already assigned. "
                                             : "Parameter (" + parameter.description + ") already assigned. ";
    const int start = index;
    auto value = parameter.values.begin();
    while (value != parameter.values.end() && index < argc) {
        // So that options may follow a list of file names; the first text was
        // already judged by process, and the escape passes a name like an option.
        // An option joined to its value ends the list too, for process to refuse.
        if (positional && index > start && (*value)->collects()) {
            if (argv[index] == escape) {
                if (++index == argc)
                    break;
            } else if (isOption(argv[index]) || joinsValue(argv[index])) {
                break;
            }
        }
        (*value)->assign(argv[index]);
        ++index;
        // A list that is not yet full stays the current value and gets the next word as well.
        if ((*value)->isFull())
            ++value;
    }
    // A list that has its minimum counts as done. With a minimum of 1 and a maximum of 3, two
    // texts leave the loop with the list still current, and it is passed over here.
    while (value != parameter.values.end() && (*value)->isSatisfied())
        ++value;
    const std::string shortfall = value != parameter.values.end() && parameter.shortfall
                                      ? parameter.shortfall(std::vector<std::string>(argv + start, argv + index))
                                      : "";
    if (!shortfall.empty())
        return shortfall;
    if (value != parameter.values.end())
        return "Could only assign " + std::to_string(index - start) + " of " + std::to_string(parameter.values.size()) +
               " values of option, end of argument list reached. ";
    // The mark is not cleared by a later call to process, so giving the same parameter again is
    // refused there too.
    parameter.assigned = true;
    return "";
}

std::string ArgumentProcessor::positionalLabel(const Parameter& parameter, std::uint32_t& counter) const
{
    std::string label;
    for (const Value* value : parameter.values) {
        if (!label.empty())
            label += ' ';
        // Named values are counted as well, so a nameless one shows its place: "in" followed by a
        // nameless value reads "in arg2". The counter runs on from one parameter to the next.
        ++counter;
        label += value->name.empty() ? "arg" + std::to_string(counter) : value->name;
    }
    return label;
}

void ArgumentProcessor::printUsage(TextWriter& writer) const
{
    std::string command = info.command;
    if (command.empty()) {
        command = "command";
    } else {
        // The directory goes first, so that a full stop in its name is not taken for the
        // extension's: "a.b\tool.exe" becomes "tool", where cutting at a full stop first could
        // leave part of the path.
        const auto backslash = command.rfind('\\');
        if (backslash != std::string::npos)
            command.erase(0, backslash + 1);
        const auto stop = command.rfind('.');
        if (stop != std::string::npos)
            command.erase(stop);
    }
    writer << "Usage: " << command;
    // "Usage: " is 7 characters long, so with the command "tool" the wrapper starts with 7 + 4 =
    // 11 columns taken, and further lines are indented to stand under the command.
    TextWrapper wrapper(writer, std::string(7, ' '), info.width, std::uint32_t(7 + command.size()));
    // Two passes put the optional options, in brackets, before the required ones; each pass keeps
    // registration order.
    for (const bool required : {false, true}) {
        for (const auto& [name, at] : namedInOrder()) {
            const Parameter& parameter = *parameters[at];
            if (parameter.required != required)
                continue;
            std::string item = required ? " " : " [";
            item += name;
            for (const Value* value : parameter.values)
                item += " " + (value->name.empty() ? std::string("x") : value->name);
            if (!required)
                item += "]";
            wrapper.write(item);
        }
    }
    wrapper.write(" [--help]");
    if (!info.version.empty())
        wrapper.write(" [--version]");
    std::uint32_t counter = 0;
    for (const std::uint32_t at : positional) {
        const Parameter& parameter = *parameters[at];
        const std::string label = positionalLabel(parameter, counter);
        wrapper.write(parameter.required ? " " + label : " [" + label + "]");
    }
    writer << EndOfLine;
}

std::vector<std::pair<std::string, std::uint32_t>> ArgumentProcessor::namedInOrder() const
{
    std::vector<std::pair<std::string, std::uint32_t>> order(named.begin(), named.end());
    // The map is sorted by name, but its indices grew with each registration, so sorting by index
    // restores that order.
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return order;
}

void ArgumentProcessor::printRow(TextWriter& writer, const std::string& label, const std::string& text) const
{
    // The text starts right after the label and two spaces, even where the label reaches past
    // info.column. For "--help" and an indent of 2, the wrapper is told that 2 + 6 + 2 = 10
    // columns are taken.
    writer << std::string(info.indent, ' ') << label << "  ";
    TextWrapper wrapper(writer, std::string(info.column, ' '), info.width,
                        std::uint32_t(info.indent + label.size() + 2));
    wrapper.writeWords(text);
    writer << EndOfLine;
}

void ArgumentProcessor::printHelp(TextWriter& writer) const
{
    printUsage(writer);
    if (!info.name.empty() || !info.description.empty()) {
        writer << EndOfLine << info.name;
        if (!info.name.empty() && !info.description.empty())
            writer << " -- ";
        TextWrapper wrapper(writer, std::string(4, ' '), info.width, std::uint32_t(info.name.size() + 4));
        wrapper.writeWords(info.description);
        writer << EndOfLine;
    }
    if (!positional.empty()) {
        writer << EndOfLine << "Positional arguments: " << EndOfLine;
        // Counting from 0 in the same order as printUsage gives a nameless value the same number
        // in both places.
        std::uint32_t counter = 0;
        for (const std::uint32_t at : positional)
            printRow(writer, positionalLabel(*parameters[at], counter), parameters[at]->description);
    }
    writer << EndOfLine << "Named options: " << EndOfLine;
    for (const auto& [name, at] : namedInOrder()) {
        std::string label = name;
        for (const Value* value : parameters[at]->values)
            label += " " + (value->name.empty() ? std::string("x") : value->name);
        printRow(writer, label, parameters[at]->description);
    }
    printRow(writer, "--help", "print this help message");
    if (!info.version.empty())
        printRow(writer, "--version", "print version");
    if (!escape.empty()) {
        writer << EndOfLine << escape << " ";
        TextWrapper wrapper(writer, "", info.width, std::uint32_t(escape.size() + 1));
        wrapper.writeWords("escapes the following value as an argument and does not match it as an option.");
        writer << EndOfLine;
    }
}

} // namespace ZARV
