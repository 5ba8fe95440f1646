/*
 * Declares an application that picks a subcommand from a table and runs it. The constructor copies
 * the table into entries behind a built-in help entry; run then finds the entry, obtains its
 * Subcommand, lets that object's processor parse and calls its run method.
 */
#pragma once

#include "framework/cli/ApplicationInfo.h"
#include "framework/cli/ArgumentProcessor.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace ZARV {

// Selects a subcommand by its first argument, creates it and runs it.
class SubcommandApplication {
public:
    class Subcommand {
    public:
        Subcommand(const std::string& prefix, const std::string& name, const std::string& description,
                   const std::string& escape);
        virtual ~Subcommand() = default;
        virtual std::int32_t run() = 0;

        ArgumentProcessor& processor() { return *processor_; }

    private:
        std::unique_ptr<ArgumentProcessor> processor_;
    };

    using Factory = Subcommand* (*)();

    // Name and description are copied by the constructor and must not be null.
    struct TableRow {
        const char* name;
        const char* description;
        // Returns a new object, which the caller must delete.
        Factory factory;
    };

    struct Entry {
        std::string name;
        std::string description;
        // Set for help only; where it is null, dispatch calls the factory, which must then exist.
        std::shared_ptr<Subcommand> instance;
        Factory factory;
    };

    // Prints the list of subcommands.
    class Help : public Subcommand {
    public:
        Help(const ApplicationInfo& info, const std::string& prefix, const std::vector<Entry>& entries,
             std::ostream& output);
        std::int32_t run() override;

    private:
        ApplicationInfo info;
        std::ostream* output;
        // Points into the application, which must therefore outlive this object.
        const std::vector<Entry>* entries;
    };

    SubcommandApplication(const ApplicationInfo& info, const TableRow* table, std::uint32_t count);
    std::int32_t run(int argc, const char* const* argv);

private:
    std::int32_t dispatch(int argc, const char* const* argv);

    ApplicationInfo info;
    std::string prefix;
    std::vector<Entry> entries;
};

} // namespace ZARV
