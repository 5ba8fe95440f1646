#pragma once

#include "framework/cli/ApplicationInfo.h"
#include "framework/core/Convert.h"
#include "framework/stream/TextWriter.h"

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace ZARV {

// Turns a command line into typed values owned by the caller.
class ArgumentProcessor {
public:
    // Destination for argument texts. isSatisfied says whether enough texts have arrived and
    // isFull whether no more may be given; the two differ only for values that take a varying
    // number of texts.
    class Value {
    public:
        explicit Value(std::string name = "") : name(std::move(name)) {}
        virtual ~Value() = default;
        virtual bool isFull() const = 0;
        virtual bool isSatisfied() const = 0;
        virtual void assign(const char* text) = 0;
        // A value that takes a list; given positionally, the list ends at an option.
        virtual bool collects() const { return false; }

        std::string name;
    };

    // Base of values that take exactly one text. One flag answers both questions, so such a value
    // goes from unsatisfied to full in a single assign.
    class SingleArgumentValue : public Value {
    public:
        using Value::Value;
        bool isFull() const override { return assigned; }
        bool isSatisfied() const override { return assigned; }

        bool assigned = false;
    };

    // Converts its whole text to T.
    template <class T>
    class SimpleValue : public SingleArgumentValue {
    public:
        explicit SimpleValue(std::string name = "", T value = T()) : SingleArgumentValue(std::move(name)), value(value)
        {
        }
        void assign(const char* text) override
        {
            // The flag is set after the conversion, so a conversion that throws leaves the value
            // unassigned and its default in place.
            value = Text::convert<T>(text);
            assigned = true;
        }

        T value;
    };

    // Assigns the text to T without conversion, so T must accept a const char*. With std::string
    // the text is copied; with const char* only the pointer is kept, and the argument array must
    // then outlive the value.
    template <class T>
    class DirectValue : public SingleArgumentValue {
    public:
        explicit DirectValue(std::string name = "", T value = T()) : SingleArgumentValue(std::move(name)), value(value)
        {
        }
        void assign(const char* text) override
        {
            value = text;
            assigned = true;
        }

        T value;
    };

    // Takes between minimum and maximum texts.
    class CollectValue : public Value {
    public:
        CollectValue(std::string name, std::uint32_t minimum, std::uint32_t maximum)
            : Value(std::move(name)), minimum(minimum), maximum(maximum)
        {
        }
        // With minimum 1 and maximum 3, one text satisfies the value and three fill it. The test
        // is for equality and assign checks no limit, so the caller must stop assigning once this
        // is true. A minimum above the maximum could never be met by then.
        bool isFull() const override { return texts.size() == maximum; }
        bool isSatisfied() const override { return texts.size() >= minimum; }
        void assign(const char* text) override { texts.emplace_back(text); }
        bool collects() const override { return true; }

        std::vector<std::string> texts;
        std::uint32_t minimum, maximum;
    };

    struct Parameter {
        Parameter(bool required, std::string description) : required(required), description(std::move(description)) {}
        Parameter(Value& value, bool required, std::string description)
            : required(required), description(std::move(description)), values{&value}
        {
        }

        bool assigned = false;
        bool required;
        std::string description;
        std::vector<Value*> values;
        // Where the arguments end before every value is given: what to say
        // of the texts that were, or nothing for the general message.
        std::function<std::string(const std::vector<std::string>& given)> shortfall;
    };

    class ActionHandler {
    public:
        virtual ~ActionHandler() = default;
        virtual void onHelp(ArgumentProcessor& processor) = 0;
        virtual void onVersion(ArgumentProcessor& processor) = 0;
        virtual void onError(ArgumentProcessor& processor, const std::string& message) = 0;
    };

    // Help and version on the output stream, errors and usage on the error stream.
    class DefaultActionHandler : public ActionHandler {
    public:
        DefaultActionHandler(std::ostream& output, std::ostream& error) : output(output), error(error) {}
        void onHelp(ArgumentProcessor& processor) override;
        void onVersion(ArgumentProcessor& processor) override;
        void onError(ArgumentProcessor& processor, const std::string& message) override;

        // Lets the caller tell why process returned false: SubcommandApplication exits with 0
        // while this is still true, otherwise with 1.
        bool ok = true;

    private:
        std::ostream& output;
        std::ostream& error;
    };

    ArgumentProcessor(ApplicationInfo info, std::string escape) : escape(std::move(escape)), info(std::move(info)) {}

    void addPositional(Parameter& parameter);
    void addNamed(const std::string& name, Parameter& parameter);
    // On false the caller should end without running its command, as SubcommandApplication does.
    bool process(int argc, const char* const* argv, ActionHandler& handler);
    void printUsage(TextWriter& writer) const;
    void printHelp(TextWriter& writer) const;

    const ApplicationInfo& applicationInfo() const { return info; }

private:
    // Returns the failure message, empty on success.
    std::string assignParameter(Parameter& parameter, bool positional, int& index, int argc, const char* const* argv);
    bool isOption(const std::string& arg) const;
    // An option name joined to its value by "=", as in --name=value.
    bool joinsValue(const std::string& arg) const;
    // The command line with every such word split at its "=".
    std::string correctedCall(int argc, const char* const* argv) const;
    void printRow(TextWriter& writer, const std::string& label, const std::string& text) const;
    // The counter is taken by reference, so one numbering can run on across several labels.
    std::string positionalLabel(const Parameter& parameter, std::uint32_t& counter) const;
    // Option names with their parameter indices, in registration order.
    std::vector<std::pair<std::string, std::uint32_t>> namedInOrder() const;

    // Not owned; the indices in named refer to this vector, so its order must not change after
    // registration.
    std::vector<Parameter*> parameters;
    // Iterates in name order, which is why registration order has to be recovered through the
    // indices.
    std::map<std::string, std::uint32_t> named;
    std::vector<std::uint32_t> positional;
    std::string escape;
    ApplicationInfo info;
};

} // namespace ZARV
