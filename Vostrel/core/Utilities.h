#pragma once

#include <ctime>
#include <map>
#include <string>

namespace Vostrel {

class Utilities {
public:
    // Identifier from the current UTC time and five rand() draws,
    // "%08X-%04X-%04X-%04X-%06X%06X".
    static std::string generateGUID();
    // The same for a given time.
    static std::string generateGUID(std::time_t now);

    // Builds a constant map in one expression:
    //   std::map<std::string, int> m = create_map<std::string, int>("a", 1)("b", 2);
    template <typename K, typename V> class create_map {
    public:
        create_map(K const& key, V const& value) { mMap[key] = value; }
        create_map<K, V>& operator()(K const& key, V const& value) {
            mMap[key] = value;
            return *this;
        }
        operator std::map<K, V>() const { return mMap; }

    private:
        std::map<K, V> mMap;
    };

    struct noncopyable_ {
        // Private base of classes that must never be copied.
        class noncopyable {
        protected:
            noncopyable() = default;
            ~noncopyable() = default;

        public:
            noncopyable(noncopyable const&) = delete;
            noncopyable& operator=(noncopyable const&) = delete;
        };
    };
};

} // namespace Vostrel
