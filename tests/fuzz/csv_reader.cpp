// Feeds arbitrary bytes to the tweakables reader and binds every value it
// registered to a variable of its type.
#include "Vostrel/core/ValueTweaker.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    using Vostrel::ValueTweaker;
    ValueTweaker::loadFromText(std::string(reinterpret_cast<char const*>(data), size));

    int i = 0;
    float f = 0.0f;
    Vostrel::Vector2 v;
    Vostrel::Rect r;
    Vostrel::Color c;
    std::string s;
    int owner = 0;
    for (auto const& entry : ValueTweaker::mTweakables) {
        ValueTweaker::mapTweakableValue(entry.first, &i, &owner);
        ValueTweaker::mapTweakableValue(entry.first, &f, &owner);
        ValueTweaker::mapTweakableValue(entry.first, &v, &owner);
        ValueTweaker::mapTweakableValue(entry.first, &r, &owner);
        ValueTweaker::mapTweakableValue(entry.first, &c, &owner);
        ValueTweaker::mapTweakableValue(entry.first, &s, &owner);
    }
    // A second load updates the bound variables.
    ValueTweaker::loadFromText(std::string(reinterpret_cast<char const*>(data), size));
    ValueTweaker::removeMappingsForOwner(&owner);
    ValueTweaker::mTweakables.clear();
    return 0;
}
