/*
 * Keeps named byte arrays in memory and lets an engine open them as seekable read streams. Bytes
 * arrive through add, or through reserve and a later fill by the caller, and the host's open wraps
 * the stored array itself. The host's callbacks capture this object, so it must outlive the host
 * and stay at the same address.
 */
#include "web/engine/WebInputs.h"

#include "framework/core/UniqueForOverwrite.h"
#include "framework/stream/CppInStream.h"

#include <cstring>

#include <istream>
#include <streambuf>

namespace Quilto::Web {

namespace {

// Bytes that outlive the stream, read as a file is: the same stream class,
// so that a file cut short gets the message a file on disk gets.
class BorrowedBuffer : public std::streambuf {
public:
    BorrowedBuffer(char* bytes, std::size_t size) { setg(bytes, bytes, bytes + size); }

protected:
    // The base class fails every seek; tellg also lands here, asking for offset 0 from the current
    // position.
    pos_type seekoff(off_type offset, std::ios_base::seekdir from, std::ios_base::openmode) override
    {
        const off_type base = from == std::ios_base::beg   ? 0
                              : from == std::ios_base::cur ? gptr() - eback()
                                                           : egptr() - eback();
        const off_type at = base + offset;
        // The end itself is a valid target: with 10 bytes, -4 from the end gives 6 and 10 is
        // accepted, while 11 fails and leaves the position as it was.
        if (at < 0 || at > egptr() - eback())
            return pos_type(off_type(-1));
        setg(eback(), eback() + at, egptr());
        return pos_type(at);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override
    {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }
};

class BorrowedBytes : public ZARV::RandomReadStream {
public:
    BorrowedBytes(char* bytes, std::size_t size) : buffer(bytes, size), input(&buffer), stream(input) {}
    void read(void* destination, std::uint64_t count) override { stream.read(destination, count); }
    bool atEnd() override { return stream.atEnd(); }
    void seek(std::uint64_t position) override { stream.seek(position); }
    std::uint64_t tell() override { return stream.tell(); }
    std::uint64_t size() override { return stream.size(); }

private:
    // Members are built in this order, and each one uses the one before it.
    BorrowedBuffer buffer;
    std::istream input;
    ZARV::CppInStream stream;
};

} // namespace

void WebInputs::add(const std::string& name, const std::string& bytes)
{
    std::memcpy(reserve(name, bytes.size()), bytes.data(), bytes.size());
}

char* WebInputs::reserve(const std::string& name, std::size_t size)
{
    Input& input = inputs[name];
    // Reusing a name frees its earlier array, so pointers and streams obtained for it must no
    // longer be used.
    input.bytes = ZARV::makeUniqueForOverwrite<char[]>(size);
    input.size = size;
    return input.bytes.get();
}

EngineHost WebInputs::host(std::function<void(const std::string&, double)> progress)
{
    EngineHost host;
    host.open = [this](const std::string& name) -> std::unique_ptr<ZARV::RandomReadStream> {
        const auto found = inputs.find(name);
        if (found == inputs.end())
            return nullptr;
        return std::make_unique<BorrowedBytes>(found->second.bytes.get(), found->second.size);
    };
    host.warn = [this](const std::string& message) { notices.push_back(message); };
    host.progress = std::move(progress);
    return host;
}

} // namespace Quilto::Web
