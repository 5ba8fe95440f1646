/*
 * Looks up a string attribute, throwing when the key is missing; the returned reference is valid
 * only while that entry exists.
 */
#include "framework/stream/Parameters.h"

#include "framework/core/Exception.h"
#include "framework/core/TypeName.h"

namespace ZARV {

const std::string& Parameters::get(const std::string& key) const
{
    const auto found = map.items.find(key);
    if (found == map.items.end())
        throw NotFoundException<std::string>(key, typeName<std::map<std::string, std::string>>());
    return found->second;
}

} // namespace ZARV
