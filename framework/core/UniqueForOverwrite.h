#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

namespace ZARV {

// std::make_unique_for_overwrite for arrays, which not every standard
// library has: the elements are left uninitialised, for buffers filled
// before they are read.
template <class T>
    requires std::is_unbounded_array_v<T> std::unique_ptr<T> makeUniqueForOverwrite(std::size_t size)
    {
        return std::unique_ptr<T>(new std::remove_extent_t<T>[size]);
    }

} // namespace ZARV
