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
    // The value under the key, or the fallback when the key is absent (nothing logged).
    std::string getString(std::string const& key, std::string const& fallback = std::string()) const {
        Property const* p = getValueForKey(key);
        return p ? p->asString() : fallback;
    }
    int getInt(std::string const& key, int fallback) const {
        Property const* p = getValueForKey(key);
        return p ? p->asInt() : fallback;
    }
    float getFloat(std::string const& key, float fallback) const {
        Property const* p = getValueForKey(key);
        return p ? p->asFloat() : fallback;
    }
    bool getBool(std::string const& key, bool fallback) const {
        Property const* p = getValueForKey(key);
        return p ? p->asBool() : fallback;
    }
    Vector2 getVector2(std::string const& key, Vector2 const& fallback) const {
        Property const* p = getValueForKey(key);
        return p ? p->asVector2() : fallback;
    }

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
