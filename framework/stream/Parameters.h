#pragma once

#include "framework/stream/Serialization.h"

#include <string>

namespace ZARV {

// String attributes (of archive entries), kept in byte order of their keys.
class Parameters : public Serializable {
public:
    const std::string& get(const std::string& key) const;
    bool has(const std::string& key) const { return map.items.count(key) != 0; }
    void set(const std::string& key, const std::string& value) { map.items[key] = value; }
    void serialize(Serialization& s) override { map.serialize(s); }

    const std::map<std::string, std::string>& items() const { return map.items; }

private:
    STLMapSerializable<std::string, std::string> map;
};

} // namespace ZARV
