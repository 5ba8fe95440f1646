#pragma once

#include "framework/stream/Buffer.h"
#include "framework/stream/BufferStream.h"

#include <string>

// A read stream over a copy of a text, and a write stream that collects text.
struct TextSource {
    explicit TextSource(std::string text)
        : text(std::move(text)), buffer(this->text.data(), std::uint32_t(this->text.size())), stream(buffer)
    {
    }
    std::string text;
    ZARV::BorrowConstBuffer buffer;
    ZARV::ConstBufferStream stream;
};

struct TextSink {
    TextSink() : stream(buffer) {}
    std::string text() const { return std::string(reinterpret_cast<const char*>(buffer.constData()), buffer.size()); }
    ZARV::IncrementalBuffer buffer;
    ZARV::BufferStream stream;
};
