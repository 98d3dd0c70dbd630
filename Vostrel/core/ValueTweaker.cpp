/*
 * Keeps named tuning values as text with a type tag and pushes them into bound variables. Loading
 * a file ends in setTweakableValue for each line, and the typed setters reach the same function
 * through a text form, so type checks and binding updates happen in one place. Getters parse the
 * stored text on every call. A name has to exist before a variable can be bound to it, so values
 * are loaded or set first and mapped afterwards.
 */
#include "Vostrel/core/ValueTweaker.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Property.h"
#include "Vostrel/core/StringHelper.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace Vostrel {

// One registry for the whole program. Entries are created by setTweakableValue, and no function
// here removes them.
std::map<std::string, ValueTweaker::TweakableValue> ValueTweaker::mTweakables;

namespace {

char const* const kTag = "Vostrel";

// Brings a channel into 0 to 255: 300 becomes 255 and -5 becomes 0.
int _clampChannel(int v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// sscanf leaves unmatched targets untouched, so the preset supplies missing components: "3" gives
// (3, 0).
Vector2 _readVector2(std::string const& text) {
    Vector2 v = Vector2::Zero;
    std::sscanf(text.c_str(), "%f %f", &v.x, &v.y);
    return v;
}

// Numbers missing at the end keep the preset: "10 20" sets only the position and leaves the size
// as constructed.
Rect _readRect(std::string const& text) {
    Rect r(Vector2::Zero, Vector2::One);
    std::sscanf(text.c_str(), "%f %f %f %f", &r.mPosition.x, &r.mPosition.y, &r.mSize.x, &r.mSize.y);
    return r;
}

// Channels default to 255, so three numbers are enough: "300 -5 10" gives 255, 0, 10, 255 after
// clamping.
Color _readColor(std::string const& text) {
    int c[4] = {255, 255, 255, 255};
    std::sscanf(text.c_str(), "%d %d %d %d", &c[0], &c[1], &c[2], &c[3]);
    return Color(_clampChannel(c[0]), _clampChannel(c[1]), _clampChannel(c[2]), _clampChannel(c[3]));
}

int _readInt(std::string const& text) {
    int v = 0;
    std::sscanf(text.c_str(), "%d", &v);
    return v;
}

float _readFloat(std::string const& text) {
    float v = 0.0f;
    std::sscanf(text.c_str(), "%f", &v);
    return v;
}

// Stores a typed value under a name, as setTweakableValue(name, text, type) does.
void _setTyped(std::string const& name, ValueTweaker::ValueDataType type, Property const& value) {
    // asString has to produce the space-separated numbers that the _read functions parse, since
    // only this text is stored.
    ValueTweaker::setTweakableValue(name, value.asString(), type);
}

} // namespace

void ValueTweaker::loadFromFile(std::string const& path) {
    // Binary mode hands line endings over unchanged; loadFromText removes the '\r' of CRLF files
    // itself.
    std::ifstream file(path.c_str(), std::ios::in | std::ios::binary);
    if (!file) {
        Logger::printf(kTag, 4, "tweakables file not found: %s\n", path.c_str());
        return;
    }
    std::stringstream contents;
    contents << file.rdbuf();
    loadFromText(contents.str());
}

void ValueTweaker::loadFromText(std::string const& text) {
    std::vector<std::string> lines = StringHelper::split(text, '\n');
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (!line.empty() && line[line.size() - 1] == '\r') {
            line.erase(line.size() - 1);
        }
        // The separator cannot be escaped, so a value containing ';' splits into too many fields
        // and its line is skipped.
        std::vector<std::string> fields = StringHelper::split(line, ';');
        if (fields.size() != 3) {
            // Blank lines, such as the one after a final newline, are passed over without a log
            // entry.
            if (!line.empty()) {
                Logger::printf(kTag, 4, "tweakables line %d is not name;type;value, skipped\n",
                               static_cast<int>(i + 1));
            }
            continue;
        }
        // The file order is name, type, value, while the setter takes the text before the type:
        // "speed;float;2.5" stores "2.5" as VDT_Float.
        setTweakableValue(fields[0], fields[2], _StringToValueType(fields[1]));
    }
}

// The first call for a name fixes its type. Later calls may change the text but not the type; a
// mismatch is logged and leaves both value and bindings alone.
void ValueTweaker::setTweakableValue(std::string const& name, std::string const& text, ValueDataType type) {
    auto it = mTweakables.find(name);
    // A new entry has no bindings yet, so there is nothing to update.
    if (it == mTweakables.end()) {
        TweakableValue value;
        value.mType = type;
        value.mText = text;
        mTweakables[name] = value;
        return;
    }
    if (it->second.mType != type) {
        Logger::printf(kTag, 4, "tweakable %s is a %s, not a %s; left unchanged\n", name.c_str(),
                       _ValueTypeToString(it->second.mType).c_str(), _ValueTypeToString(type).c_str());
        return;
    }
    it->second.mText = text;
    _updateBindings(it->second);
}

void ValueTweaker::setTweakableValue(std::string const& name, int value) {
    _setTyped(name, VDT_Int, Property(value));
}

void ValueTweaker::setTweakableValue(std::string const& name, float value) {
    _setTyped(name, VDT_Float, Property(value));
}

void ValueTweaker::setTweakableValue(std::string const& name, Vector2 const& value) {
    _setTyped(name, VDT_Vector2, Property(value));
}

void ValueTweaker::setTweakableValue(std::string const& name, Rect const& value) {
    _setTyped(name, VDT_Rect, Property(value));
}

void ValueTweaker::setTweakableValue(std::string const& name, Color const& value) {
    _setTyped(name, VDT_Color, Property(value));
}

// Gives 0 for an unknown name and also for a value of another type: a float "2.5" read here is 0,
// not 2. The other typed getters follow the same rule with their own defaults.
int ValueTweaker::getTweakableValueInt(std::string const& name) {
    auto it = mTweakables.find(name);
    return (it != mTweakables.end() && it->second.mType == VDT_Int) ? _readInt(it->second.mText) : 0;
}

float ValueTweaker::getTweakableValueFloat(std::string const& name) {
    auto it = mTweakables.find(name);
    return (it != mTweakables.end() && it->second.mType == VDT_Float) ? _readFloat(it->second.mText) : 0.0f;
}

Vector2 ValueTweaker::getTweakableValueVector2(std::string const& name) {
    auto it = mTweakables.find(name);
    return (it != mTweakables.end() && it->second.mType == VDT_Vector2) ? _readVector2(it->second.mText)
                                                                        : Vector2::Zero;
}

Rect ValueTweaker::getTweakableValueRect(std::string const& name) {
    auto it = mTweakables.find(name);
    return (it != mTweakables.end() && it->second.mType == VDT_Rect) ? _readRect(it->second.mText)
                                                                     : Rect(Vector2::Zero, Vector2::One);
}

Color ValueTweaker::getTweakableValueColor(std::string const& name) {
    auto it = mTweakables.find(name);
    return (it != mTweakables.end() && it->second.mType == VDT_Color) ? _readColor(it->second.mText)
                                                                      : Color::White;
}

// Returns the raw text whatever the type is. Only an unknown name gives "ERR".
std::string ValueTweaker::getTweakableValueString(std::string const& name) {
    auto it = mTweakables.find(name);
    return it != mTweakables.end() ? it->second.mText : std::string("ERR");
}

// In each overload the pointer type picks the tag passed to _map. This pairing is what makes the
// casts from void* in _updateBindings valid, so the two must be changed together.
void ValueTweaker::mapTweakableValue(std::string const& name, Color* variable, void* owner) {
    _map(name, VDT_Color, variable, owner);
}

void ValueTweaker::mapTweakableValue(std::string const& name, Rect* variable, void* owner) {
    _map(name, VDT_Rect, variable, owner);
}

void ValueTweaker::mapTweakableValue(std::string const& name, Vector2* variable, void* owner) {
    _map(name, VDT_Vector2, variable, owner);
}

void ValueTweaker::mapTweakableValue(std::string const& name, float* variable, void* owner) {
    _map(name, VDT_Float, variable, owner);
}

void ValueTweaker::mapTweakableValue(std::string const& name, int* variable, void* owner) {
    _map(name, VDT_Int, variable, owner);
}

void ValueTweaker::mapTweakableValue(std::string const& name, std::string* variable, void* owner) {
    _map(name, VDT_String, variable, owner);
}

// Does nothing, and logs nothing, when the name is unknown, the type differs or the variable is
// null.
void ValueTweaker::_map(std::string const& name, ValueDataType type, void* variable, void* owner) {
    auto it = mTweakables.find(name);
    if (it == mTweakables.end() || it->second.mType != type || !variable) {
        return;
    }
    // The owner is only a key and is not dereferenced. It holds one variable per name, so mapping
    // a second one under the same owner replaces the first, which then gets no more updates.
    it->second.mBindings[owner] = variable;
    _updateBindings(it->second);
}

// Bindings are stored per name, so every entry has to be searched; erasing an absent owner has no
// effect.
void ValueTweaker::removeMappingsForOwner(void* owner) {
    for (auto& entry : mTweakables) {
        entry.second.mBindings.erase(owner);
    }
}

void ValueTweaker::_updateBindings(TweakableValue& value) {
    for (auto& binding : value.mBindings) {
        void* variable = binding.second;
        switch (value.mType) {
        case VDT_String:
            *static_cast<std::string*>(variable) = value.mText;
            break;
        case VDT_Int:
            // Parses straight into the variable, so text without a number leaves its previous
            // value in place. The vector, rect and colour cases assign a whole value, with
            // defaults filling the gaps.
            std::sscanf(value.mText.c_str(), "%d", static_cast<int*>(variable));
            break;
        case VDT_Float:
            std::sscanf(value.mText.c_str(), "%f", static_cast<float*>(variable));
            break;
        case VDT_Vector2:
            *static_cast<Vector2*>(variable) = _readVector2(value.mText);
            break;
        case VDT_Rect:
            *static_cast<Rect*>(variable) = _readRect(value.mText);
            break;
        case VDT_Color:
            *static_cast<Color*>(variable) = _readColor(value.mText);
            break;
        }
    }
}

// Ignores case. Any unlisted word, "string" included, becomes VDT_String, so an unknown type name
// still loads as text.
ValueTweaker::ValueDataType ValueTweaker::_StringToValueType(std::string const& text) {
    std::string lower = StringHelper::toLower(text);
    if (lower == "int") {
        return VDT_Int;
    }
    if (lower == "float") {
        return VDT_Float;
    }
    if (lower == "vector2") {
        return VDT_Vector2;
    }
    if (lower == "rect") {
        return VDT_Rect;
    }
    if (lower == "color") {
        return VDT_Color;
    }
    return VDT_String;
}

// Takes an int so that a number outside the enum still gets a printable name for the log.
std::string ValueTweaker::_ValueTypeToString(int type) {
    switch (type) {
    case VDT_String:
        return "String";
    case VDT_Int:
        return "Int";
    case VDT_Float:
        return "Float";
    case VDT_Vector2:
        return "Vector2";
    case VDT_Rect:
        return "Rect";
    case VDT_Color:
        return "Color";
    default:
        return "UNSUPORTED";
    }
}

} // namespace Vostrel
