/*
 * Converts values to text and back, with a type code saying which readers may parse that text.
 * Every setValue ends in _set, which replaces type and text together and clears the pointer. The
 * readers check the type first, then parse over a preset default, so text that is missing or cut
 * short leaves the default in the parts not reached.
 */
#include "Vostrel/core/Property.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/StringHelper.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace Vostrel {

namespace {
// Values are rounded on storing: 1234567 becomes "1.23457e+06" and reads back as 1234570. Since
// operator== compares text, floats that differ only beyond six digits are equal as properties.
std::string floatText(float v) {
    std::ostringstream s;
    s << v; // general notation, 6 significant digits
    return s.str();
}

// A caller that stored one numeric type and reads another gets 0 by design; in
// debug builds say so once, so the mismatch is found.
void reportMismatch(bool& reported, char const* reader, PropertyType type, std::string const& text) {
#ifndef NDEBUG
    if (!reported) {
        reported = true;
        Logger::printf("Vostrel", 4, "Property::%s on a property of type %u (\"%s\") gives 0\n", reader,
                       static_cast<unsigned>(type), text.c_str());
    }
#else
    (void)reported;
    (void)reader;
    (void)type;
    (void)text;
#endif
}

// One flag per reader, shared by all properties, so each kind of mismatch is logged once per
// process.
bool sIntMismatchReported = false;
bool sFloatMismatchReported = false;
} // namespace

// The text comes in by value, so a property can be set from its own asString() without the source
// changing during the assignment.
void Property::_set(PropertyType type, std::string text) {
    mType = type;
    mText = std::move(text);
    mPointer = nullptr;
}

// A null pointer is stored as an empty string, since building a std::string from null is
// undefined.
void Property::setValue(char const* text) {
    _set(PT_String, text ? std::string(text) : std::string());
}

void Property::setValue(std::string const& text) {
    _set(PT_String, text);
}

void Property::setValue(bool value) {
    _set(PT_Bool, value ? "1" : "0");
}

void Property::setValue(int value) {
    _set(PT_Int, std::to_string(value));
}

// Limited before the cast, so 3000000000 is stored as 2147483647 instead of turning negative.
void Property::setValue(unsigned int value) {
    setValue(static_cast<int>(value > static_cast<unsigned>(INT_MAX) ? INT_MAX : value));
}

void Property::setValue(long value) {
    setValue(static_cast<int>(value > INT_MAX ? INT_MAX : (value < INT_MIN ? INT_MIN : value)));
}

void Property::setValue(float value) {
    _set(PT_Float, floatText(value));
}

void Property::setValue(Vector2 const& v) {
    _set(PT_Vector2, floatText(v.x) + " " + floatText(v.y));
}

void Property::setValue(Rect const& r) {
    _set(PT_Rect, floatText(r.mPosition.x) + " " + floatText(r.mPosition.y) + " " + floatText(r.mSize.x) +
                      " " + floatText(r.mSize.y));
}

void Property::setValue(Color const& c) {
    _set(PT_Color, std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + " " +
                       std::to_string(c.a));
}

void Property::setValue(AABB const& b) {
    _set(PT_AABB, floatText(b.mMin.x) + " " + floatText(b.mMin.y) + " " + floatText(b.mMax.x) + " " +
                      floatText(b.mMax.y));
}

void Property::setValue(void const* value) {
    std::ostringstream s;
    s << value;
    _set(PT_Pointer, s.str());
    // Must follow _set, which resets mPointer to null.
    mPointer = value;
}

int Property::asInt() const {
    if (mType != PT_String && mType != PT_Bool && mType != PT_Int) {
        // Only a float is reported; the other unsuitable types give 0 silently.
        if (mType == PT_Float) {
            reportMismatch(sIntMismatchReported, "asInt", mType, mText);
        }
        return 0;
    }
    // Reads like "%d" (blanks, sign, decimal digits), limited to the int range.
    return StringHelper::strToIntClamped(mText, 10);
}

float Property::asFloat() const {
    if (mType != PT_String && mType != PT_Float) {
        if (mType == PT_Int || mType == PT_Bool) {
            reportMismatch(sFloatMismatchReported, "asFloat", mType, mText);
        }
        return 0.0f;
    }
    // Stays 0 when the text does not start with a number, because sscanf then writes nothing.
    float v = 0.0f;
    std::sscanf(mText.c_str(), "%f", &v);
    return v;
}

bool Property::asBool() const {
    // Relies on the enum order: string, bool and int are the codes up to PT_Int. An int counts as
    // true only when its text is "1", so 2 reads as false.
    if (mType > PT_Int) {
        return false;
    }
    return mText == "1" || mText == "true" || mText == "True";
}

Vector2 Property::asVector2() const {
    Vector2 v = Vector2::Zero;
    if (mType == PT_String || mType == PT_Vector2) {
        // Parsing stops at the first part that fails: "3" sets x to 3 and leaves y at its default.
        std::sscanf(mText.c_str(), "%f %f", &v.x, &v.y);
    }
    return v;
}

Rect Property::asRect() const {
    Rect r(Vector2::Zero, Vector2::One);
    if (mType == PT_String || mType == PT_Rect) {
        std::sscanf(mText.c_str(), "%f %f %f %f", &r.mPosition.x, &r.mPosition.y, &r.mSize.x, &r.mSize.y);
    }
    return r;
}

Color Property::asColor() const {
    if (mType != PT_String && mType != PT_Color) {
        return Color::White;
    }
    // Channels that cannot be read keep white's 255.
    int v[4] = {255, 255, 255, 255};
    std::sscanf(mText.c_str(), "%d %d %d %d", &v[0], &v[1], &v[2], &v[3]);
    return Color(v[0], v[1], v[2], v[3]);
}

AABB Property::asAABB() const {
    AABB b(Vector2::Zero, Vector2::One);
    if (mType == PT_String || mType == PT_AABB) {
        std::sscanf(mText.c_str(), "%f %f %f %f", &b.mMin.x, &b.mMin.y, &b.mMax.x, &b.mMax.y);
    }
    return b;
}

} // namespace Vostrel
