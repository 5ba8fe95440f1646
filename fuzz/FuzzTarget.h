#pragma once

#include "framework/core/Exception.h"
#include "framework/stream/Buffer.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace Fuzz {

// A reader may refuse its input with an exception of the framework's family,
// or fail to allocate what a hostile size asks for. Anything else escapes to
// the fuzzer, which reports it as a bug.
template <class Read>
int refuseCleanly(Read&& read)
{
    try {
        read();
    } catch (const ZARV::Exception&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}

// The fuzzer's bytes as a framework buffer; inputs never reach 4 GiB.
inline ZARV::BorrowConstBuffer bytesOf(const std::uint8_t* data, std::size_t size)
{
    return ZARV::BorrowConstBuffer(data, std::uint32_t(size));
}

} // namespace Fuzz
