#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/Rect.h"
#include "Vostrel/core/Vector2.h"

#include <map>
#include <string>

namespace Vostrel {

// Registry of named tuning values. Owners bind their variables to a name; the
// registry writes the current value into every bound variable whenever one is
// bound and whenever the value changes. It never owns the variables: an owner
// unbinds (removeMappingsForOwner) before its variables go away.
class ValueTweaker {
public:
    enum ValueDataType {
        VDT_String = 0,
        VDT_Int = 1,
        VDT_Float = 2,
        VDT_Vector2 = 3,
        VDT_Rect = 4,
        VDT_Color = 5,
    };

    struct TweakableValue {
        ValueDataType mType = VDT_String;
        std::map<void*, void*> mBindings; // owner -> variable
        std::string mText;
    };

    static std::map<std::string, TweakableValue> mTweakables;

    // "name;type;value" lines after one header line, read straight from the file
    // system. A line that is not exactly three fields is skipped with a log line.
    static void loadFromFile(std::string const& path);
    // The same over text already in memory.
    static void loadFromText(std::string const& text);

    static void setTweakableValue(std::string const& name, std::string const& text, ValueDataType type);
    static void setTweakableValue(std::string const& name, int value);
    static void setTweakableValue(std::string const& name, float value);
    static void setTweakableValue(std::string const& name, Vector2 const& value);
    static void setTweakableValue(std::string const& name, Rect const& value);
    static void setTweakableValue(std::string const& name, Color const& value);

    static int getTweakableValueInt(std::string const& name);
    static float getTweakableValueFloat(std::string const& name);
    static Vector2 getTweakableValueVector2(std::string const& name);
    static Rect getTweakableValueRect(std::string const& name);
    static Color getTweakableValueColor(std::string const& name);
    static std::string getTweakableValueString(std::string const& name);

    static void mapTweakableValue(std::string const& name, Color* variable, void* owner);
    static void mapTweakableValue(std::string const& name, Rect* variable, void* owner);
    static void mapTweakableValue(std::string const& name, Vector2* variable, void* owner);
    static void mapTweakableValue(std::string const& name, float* variable, void* owner);
    static void mapTweakableValue(std::string const& name, int* variable, void* owner);
    static void mapTweakableValue(std::string const& name, std::string* variable, void* owner);

    static void removeMappingsForOwner(void* owner);

    static ValueDataType _StringToValueType(std::string const& text);
    static std::string _ValueTypeToString(int type);

private:
    static void _map(std::string const& name, ValueDataType type, void* variable, void* owner);
    static void _updateBindings(TweakableValue& value);
};

} // namespace Vostrel
