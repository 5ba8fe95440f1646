#pragma once

#include "framework/stream/Serialization.h"

#include <map>
#include <string>

namespace ZARV::Image {

// A dictionary of text keys and text values describing imported data.
class Metadata : public Serializable {
public:
    ~Metadata() override = default;
    // Stored as its key/value map; reading applies every stored entry with set().
    void serialize(Serialization& serialization) override;
    virtual void set(const std::string& key, const std::string& value);
    virtual bool has(const std::string& key) const;
    virtual std::string get(const std::string& key) const;
    // Adds every key and value to map.
    virtual void entries(std::map<std::string, std::string>& map) const;

    // Applies every entry of source with set(), so typed keys are parsed.
    void assign(const Metadata& source);

protected:
    std::map<std::string, std::string> values;
};

} // namespace ZARV::Image
