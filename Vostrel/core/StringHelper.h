#pragma once

#include "Vostrel/core/Vector2.h"

#include <string>
#include <vector>

namespace Vostrel {

class PropertyList;

// Text and path helpers; paths use '/' only.
class StringHelper {
public:
    static const char mPathSeparator = '/';
    static const int mDefaultFloatToStrPrecision = 8;

    // From the last '.' (dot included); the whole text when there is none.
    static std::string getExtension(std::string const& path);
    static std::string removeExtension(std::string const& path);
    static bool hasExtension(std::string const& path);
    static std::string changeExtension(std::string const& path, std::string const& extension);
    // Up to and including the last '/'; empty when there is none.
    static std::string getPath(std::string const& path);
    // After the last '/'; the whole text when there is none.
    static std::string removePath(std::string const& path);
    static std::string removeLastPathComponent(std::string const& path);
    static std::string dirname(std::string const& path);
    static std::string basename(std::string const& path);
    static std::string appendPath(std::string const& a, std::string const& b);
    // Joins with exactly one separator.
    static std::string addPathComponent(std::string const& first, std::string const& second);
    // True when a path could reach outside the folder it is read against: it has a
    // ".." component or an embedded NUL (which would cut it short at the OS). The
    // characters in separators split components; content that may write '\\'
    // passes "/\\".
    static bool climbsOut(std::string const& path, char const* separators = "/");
    static bool stringContains(std::string const& text, std::string const& part);
    static std::string toLower(std::string const& text);
    static std::string cleanLineEnding(std::string const& text);

    // Pieces between occurrences of ch, appended; a trailing ch adds no empty piece.
    static void split(std::string const& text, char ch, std::vector<std::string>& out);
    static std::vector<std::string> split(std::string const& text, char ch);

    static std::string intToStr(int value);
    static std::string uIntToStr(unsigned int value);
    static std::string longToStr(long value);
    static std::string floatToStr(float value, int precision);
    static std::string vector2ToStr(Vector2 const& v);
    // Decimal, "0x" hexadecimal or leading-0 octal; 0 when no number starts the text.
    static int strToInt(std::string const& text);
    // strtol in the given base (0: decimal, "0x" hexadecimal or leading-0 octal) limited to
    // the int range; 0 when no number starts the text.
    static int strToIntClamped(std::string const& text, int base);
    static float strToFloat(std::string const& text);
    static Vector2 strToVector2(std::string const& text);

    // Replaces '%' and one character with the text of the first property (in key
    // order) whose key begins with that character. The format is never handed to
    // printf, so localised text is safe here.
    static std::string formatString(std::string const& format, PropertyList const& properties);
};

} // namespace Vostrel
