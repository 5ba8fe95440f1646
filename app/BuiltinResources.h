#pragma once

#include "framework/stream/Archive.h"
#include "framework/stream/Buffer.h"
#include "framework/stream/BufferStream.h"

namespace Quilto {

// The archive image compiled into the program, opened read-only.
class BuiltinResources {
public:
    BuiltinResources();
    BuiltinResources(const BuiltinResources&) = delete;
    BuiltinResources& operator=(const BuiltinResources&) = delete;

    ZARV::BorrowConstBuffer buffer;
    ZARV::ConstBufferStream stream;
    ZARV::Archive archive;
};

} // namespace Quilto
