/*
 * Looks up properties by key, offering null for an absent key or, through the const operator[], a
 * logged empty property.
 */
#include "Vostrel/core/PropertyList.h"

#include "Vostrel/core/Logger.h"

namespace Vostrel {

Property* PropertyList::getValueForKey(std::string const& key) {
    auto it = mProperties.find(key);
    return it == mProperties.end() ? nullptr : &it->second;
}

Property const* PropertyList::getValueForKey(std::string const& key) const {
    auto it = mProperties.find(key);
    return it == mProperties.end() ? nullptr : &it->second;
}

Property const& PropertyList::operator[](std::string const& key) const {
    auto it = mProperties.find(key);
    if (it == mProperties.end()) {
        // Static, so the returned reference stays valid after the call; all absent keys in all
        // lists share this one object.
        static const Property sEmpty;
        Logger::printf("Vostrel", 4, "PropertyList: no key \"%s\"\n", key.c_str());
        return sEmpty;
    }
    return it->second;
}

} // namespace Vostrel
