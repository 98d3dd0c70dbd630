#pragma once

#include "Vostrel/core/AABB.h"
#include "Vostrel/core/Color.h"
#include "Vostrel/core/Rect.h"
#include "Vostrel/core/Vector2.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Vostrel {

enum PropertyType : uint32_t {
    PT_String = 0,
    PT_Bool = 1,
    PT_Int = 2,
    PT_Float = 3,
    PT_Vector2 = 4,
    PT_Rect = 5,
    PT_Color = 6,
    PT_AABB = 7,
    PT_Pointer = 8,
};

// A typed value kept as text (components separated by one space). Readers accept
// text of their own type or of PT_String and give their default otherwise.
//
// A pointer property keeps the pointer itself next to its text: asPointer answers
// only for a property that was made from a pointer, never by turning text into an
// address, so text from files or messages can never become a pointer.
class Property {
public:
    Property() : mType(PT_String), mPointer(nullptr) {}
    Property(char const* text) { setValue(text); }
    Property(std::string const& text) { setValue(text); }
    Property(bool value) { setValue(value); }
    Property(int value) { setValue(value); }
    Property(unsigned int value) { setValue(value); }
    Property(long value) { setValue(value); }
    Property(float value) { setValue(value); }
    Property(double value) { setValue(value); }
    Property(Vector2 const& value) { setValue(value); }
    Property(Rect const& value) { setValue(value); }
    Property(Color const& value) { setValue(value); }
    Property(AABB const& value) { setValue(value); }
    Property(void const* value) { setValue(value); }
    Property(std::nullptr_t) { setValue(static_cast<void const*>(nullptr)); }

    void setValue(char const* text);
    void setValue(std::string const& text);
    void setValue(bool value);
    void setValue(int value);
    // Stored as PT_Int (32-bit); values beyond the int range are limited to it.
    void setValue(unsigned int value);
    void setValue(long value);
    void setValue(float value);
    // Stored as PT_Float.
    void setValue(double value) { setValue(static_cast<float>(value)); }
    void setValue(Vector2 const& value);
    void setValue(Rect const& value);
    void setValue(Color const& value);
    void setValue(AABB const& value);
    void setValue(void const* value);

    PropertyType getType() const { return mType; }

    std::string const& asString() const { return mText; }
    int asInt() const;
    float asFloat() const;
    bool asBool() const;
    Vector2 asVector2() const;
    Rect asRect() const;
    Color asColor() const;
    AABB asAABB() const;
    template <class T> T* asPointer() const {
        if (mType != PT_Pointer) {
            return nullptr;
        }
        return static_cast<T*>(const_cast<void*>(mPointer));
    }

    bool operator==(Property const& o) const { return mType == o.mType && mText == o.mText; }
    bool operator!=(Property const& o) const { return !(*this == o); }

private:
    void _set(PropertyType type, std::string text);

    PropertyType mType;
    std::string mText;
    void const* mPointer; // only for PT_Pointer
};

} // namespace Vostrel
