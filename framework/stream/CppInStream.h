#pragma once

#include "framework/stream/Stream.h"

#include <istream>

namespace ZARV {

// Adapter over a standard input stream (console or file), not owned.
class CppInStream : public RandomReadStream {
public:
    explicit CppInStream(std::istream& stream);
    void read(void* destination, std::uint64_t count) override;
    bool atEnd() override;
    void seek(std::uint64_t position) override;
    std::uint64_t tell() override;
    std::uint64_t size() override;

private:
    std::istream& stream;
};

} // namespace ZARV
