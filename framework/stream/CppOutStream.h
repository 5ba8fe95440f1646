#pragma once

#include "framework/stream/Stream.h"

#include <ostream>

namespace ZARV {

// Adapter over a standard output stream (console or file), not owned.
class CppOutStream : public RandomWriteStream {
public:
    explicit CppOutStream(std::ostream& stream);
    void write(const void* source, std::uint64_t count) override;
    void flush() override;
    void seek(std::uint64_t position) override;
    std::uint64_t tell() override;
    std::uint64_t size() override;

private:
    std::ostream& stream;
};

// The largest count or position a standard stream can take.
constexpr std::uint64_t maximumStreamCount = 0x7FFFFFFFFFFFFFFFull;

void checkStreamCount(std::uint64_t count);

} // namespace ZARV
