#pragma once

#include "framework/stream/Archive.h"
#include "framework/stream/Buffer.h"
#include "framework/stream/BufferStream.h"

#include <string>
#include <vector>

namespace Quilto {

// The archive image compiled into the program, opened read-only.
class BuiltinResources {
public:
    BuiltinResources();
    BuiltinResources(const BuiltinResources&) = delete;
    BuiltinResources& operator=(const BuiltinResources&) = delete;
    // Created on first use and kept until the program ends.
    static BuiltinResources& shared();

    std::vector<std::string> names();
    // The names separated by commas.
    std::string nameList();
    // The entries that a mistyped name most likely meant, compared without
    // letter case by folder and by file name without extension; none when
    // even the best is too far off to be a typing slip.
    std::vector<std::string> closestNames(const std::string& name);

    ZARV::BorrowConstBuffer buffer;
    ZARV::ConstBufferStream stream;
    ZARV::Archive archive;
};

} // namespace Quilto
