/*
 * Stores text values under text keys and moves whole sets of them between objects. Both
 * serialize() and assign() collect entries() into a local map and replay it through the virtual
 * set(), which lets a derived class add its own typed keys by overriding those two methods.
 */
#include "framework/image/Metadata.h"

#include "framework/core/Exception.h"
#include "framework/core/TypeName.h"

namespace ZARV::Image {

void Metadata::serialize(Serialization& serialization)
{
    STLMapSerializable<std::string, std::string> map;
    entries(map.items);
    serialization(map);
    // This also runs after writing, where it only sets again the entries just collected.
    for (const auto& [key, value] : map.items)
        set(key, value);
}

void Metadata::set(const std::string& key, const std::string& value) { values[key] = value; }

bool Metadata::has(const std::string& key) const { return values.count(key) != 0; }

std::string Metadata::get(const std::string& key) const
{
    const auto found = values.find(key);
    if (found == values.end())
        throw NotFoundException<std::string>(key, typeName<std::map<std::string, std::string>>());
    return found->second;
}

void Metadata::entries(std::map<std::string, std::string>& map) const
{
    for (const auto& [key, value] : values)
        map[key] = value;
}

// Keys that source lacks keep their present value here.
void Metadata::assign(const Metadata& source)
{
    std::map<std::string, std::string> map;
    source.entries(map);
    for (const auto& [key, value] : map)
        set(key, value);
}

} // namespace ZARV::Image
