#pragma once

#include "Vostrel/core/Property.h"

#include <map>
#include <string>

namespace Vostrel {

// Map from key to Property in byte-wise key order; the engine's parameter bag.
class PropertyList {
public:
    typedef std::map<std::string, Property> Map;
    typedef Map::iterator iterator;
    typedef Map::const_iterator const_iterator;

    PropertyList() {}

    // Stores a copy, replacing type and text of an existing entry.
    void setValueForKey(std::string const& key, Property const& value) { mProperties[key] = value; }
    // Null when the key is absent.
    Property* getValueForKey(std::string const& key);
    Property const* getValueForKey(std::string const& key) const;
    bool keyExists(std::string const& key) const { return mProperties.find(key) != mProperties.end(); }
    void removeValueForKey(std::string const& key) { mProperties.erase(key); }

    // The key must exist (callers test keyExists first); an absent key is logged
    // and reads as an empty string property.
    Property const& operator[](std::string const& key) const;
    // Inserts an empty string property when the key is absent.
    Property& operator[](std::string const& key) { return mProperties[key]; }

    iterator begin() { return mProperties.begin(); }
    iterator end() { return mProperties.end(); }
    const_iterator begin() const { return mProperties.begin(); }
    const_iterator end() const { return mProperties.end(); }
    size_t size() const { return mProperties.size(); }
    bool empty() const { return mProperties.empty(); }
    void clear() { mProperties.clear(); }

private:
    Map mProperties;
};

} // namespace Vostrel
