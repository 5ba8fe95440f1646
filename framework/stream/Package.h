#pragma once

#include "framework/stream/Stream.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ZARV {

// A container of named byte entries.
class Package {
public:
    class PackageIterator {
    public:
        virtual ~PackageIterator() = default;
        virtual std::string name() const = 0;
        virtual void next() = 0;
        virtual bool valid() const = 0;
    };

    // Keeps its package busy until destroyed.
    class Reader {
    public:
        virtual ~Reader() = default;
        virtual ReadStream& stream() = 0;
    };

    class Writer {
    public:
        virtual ~Writer() = default;
        virtual WriteStream& stream() = 0;
    };

    virtual std::unique_ptr<PackageIterator> iterate() = 0;
    virtual ~Package() = default;
    // Copies the entries of source; existing ones only when replace is set.
    virtual void insert(Package& source, bool replace) = 0;
    virtual bool exists(const std::string& name);
    virtual std::uint32_t size(const std::string& name) = 0;
    // None when there is no such entry.
    virtual std::unique_ptr<Reader> openReader(const std::string& name) = 0;
    // Replaces the entry with what is written.
    virtual std::unique_ptr<Writer> openWriter(const std::string& name) = 0;
    // Extends the entry with what is written.
    virtual std::unique_ptr<Writer> openAppender(const std::string& name) = 0;
    virtual void remove(const std::string& name) = 0;
    virtual void rename(const std::string& name, const std::string& newName) = 0;
};

} // namespace ZARV
