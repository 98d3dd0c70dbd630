/*
 * Cuts and joins '/' paths, turns numbers and vectors into text and back, and fills '%'
 * placeholders from a property list. The functions keep no state between calls: each works from
 * its arguments and returns a new value, apart from the split overload that appends to the
 * caller's vector. Text that holds no number reads as 0 for an int or a float, without an error
 * being reported. The larger helpers rest on the smaller ones, as formatString does on split.
 */
#include "Vostrel/core/StringHelper.h"

#include "Vostrel/core/PropertyList.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace Vostrel {

std::string StringHelper::getExtension(std::string const& path) {
    // Only the last dot counts: "a.tar.gz" gives ".gz" here and "a.tar" from removeExtension.
    size_t pos = path.rfind('.');
    return pos == std::string::npos ? path : path.substr(pos);
}

std::string StringHelper::removeExtension(std::string const& path) {
    size_t pos = path.rfind('.');
    return pos == std::string::npos ? path : path.substr(0, pos);
}

bool StringHelper::hasExtension(std::string const& path) {
    return path.find('.') != std::string::npos;
}

// The new extension must bring its own dot: "a.png" with ".jpg" gives "a.jpg", but with "jpg" it
// gives "ajpg". A path without a dot just gains the extension at its end.
std::string StringHelper::changeExtension(std::string const& path, std::string const& extension) {
    return removeExtension(path) + extension;
}

std::string StringHelper::getPath(std::string const& path) {
    size_t pos = path.rfind('/');
    return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

std::string StringHelper::removePath(std::string const& path) {
    size_t pos = path.rfind('/');
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string StringHelper::removeLastPathComponent(std::string const& path) {
    size_t pos = path.rfind('/');
    if (pos == std::string::npos) {
        return path;
    }
    // A trailing slash counts as part of the last component, so it is dropped before the parent is
    // looked for: "a/b/" and "a/b" both give "a/".
    if (pos + 1 == path.size()) {
        std::string before = path.substr(0, pos);
        size_t pos2 = before.rfind('/');
        return pos2 == std::string::npos ? before : before.substr(0, pos2 + 1);
    }
    return path.substr(0, pos + 1);
}

// Unlike getPath, this leaves the separator off the result ("a/b" gives "a") and returns a path
// without one whole, not empty.
std::string StringHelper::dirname(std::string const& path) {
    size_t pos = path.rfind(mPathSeparator);
    return pos == std::string::npos ? path : path.substr(0, pos);
}

std::string StringHelper::basename(std::string const& path) {
    size_t pos = path.rfind(mPathSeparator);
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

// Takes at most one slash from each side and puts one back, even next to an empty side: "" and "b"
// give "/b", where addPathComponent gives "b".
std::string StringHelper::appendPath(std::string const& a, std::string const& b) {
    std::string left = a;
    if (!left.empty() && left.back() == '/') {
        left.pop_back();
    }
    std::string right = b;
    if (!right.empty() && right.front() == '/') {
        right.erase(0, 1);
    }
    return left + "/" + right;
}

std::string StringHelper::addPathComponent(std::string const& first, std::string const& second) {
    bool firstEnds = first.empty() || first.back() == mPathSeparator;
    bool secondBegins = !second.empty() && second.front() == mPathSeparator;
    if (firstEnds) {
        return first + (secondBegins ? second.substr(1) : second);
    }
    return secondBegins ? first + second : first + mPathSeparator + second;
}

bool StringHelper::climbsOut(std::string const& path, char const* separators) {
    if (path.find('\0') != std::string::npos) {
        return true;
    }
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of(separators, start);
        if (end == std::string::npos) {
            end = path.size();
        }
        // The length test is needed because compare looks at two characters only and would also
        // match a component such as "..x". In "a/../b" the second component runs from 2 to 4 and
        // matches.
        if (end - start == 2 && path.compare(start, 2, "..") == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

bool StringHelper::stringContains(std::string const& text, std::string const& part) {
    return text.find(part) != std::string::npos;
}

std::string StringHelper::toLower(std::string const& text) {
    std::string out = text;
    for (char& c : out) {
        // Only ASCII letters change, whatever the locale, so the bytes of multi-byte UTF-8
        // characters pass through intact.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string StringHelper::cleanLineEnding(std::string const& text) {
    size_t pos = text.find('\r');
    if (pos != std::string::npos && pos + 1 == text.size()) {
        return text.substr(0, pos);
    }
    return text;
}

void StringHelper::split(std::string const& text, char ch, std::vector<std::string>& out) {
    size_t start = 0;
    // "a,,b," gives "a", "" and "b": after the final comma start equals the size and the loop
    // ends. Empty text gives no piece at all, so a caller must check before reading piece 0.
    while (start < text.size()) {
        size_t pos = text.find(ch, start);
        if (pos == std::string::npos) {
            out.push_back(text.substr(start));
            return;
        }
        out.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

std::vector<std::string> StringHelper::split(std::string const& text, char ch) {
    std::vector<std::string> out;
    split(text, ch, out);
    return out;
}

std::string StringHelper::intToStr(int value) {
    return std::to_string(value);
}

std::string StringHelper::uIntToStr(unsigned int value) {
    return std::to_string(value);
}

std::string StringHelper::longToStr(long value) {
    return std::to_string(value);
}

std::string StringHelper::floatToStr(float value, int precision) {
    std::ostringstream s;
    // In the stream's default notation the precision counts significant digits, not decimals: with
    // 3, 3.14159 gives "3.14" and 1234.5 gives "1.23e+03".
    s.precision(precision);
    s << value;
    return s.str();
}

std::string StringHelper::vector2ToStr(Vector2 const& v) {
    return floatToStr(v.x, mDefaultFloatToStrPrecision) + " " + floatToStr(v.y, mDefaultFloatToStrPrecision);
}

int StringHelper::strToInt(std::string const& text) {
    // Base 0 reads like "%i".
    return strToIntClamped(text, 0);
}

int StringHelper::strToIntClamped(std::string const& text, int base) {
    char const* s = text.c_str();
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, base);
    // strtol leaves end at the start when it finds no digits. Text after a number is ignored, so
    // "12abc" gives 12.
    if (end == s) {
        return 0;
    }
    if (v > INT_MAX) {
        return INT_MAX;
    }
    if (v < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(v);
}

float StringHelper::strToFloat(std::string const& text) {
    float v = 0.0f;
    std::sscanf(text.c_str(), "%f", &v);
    return v;
}

Vector2 StringHelper::strToVector2(std::string const& text) {
    Vector2 v;
    std::sscanf(text.c_str(), "%f %f", &v.x, &v.y);
    return v;
}

std::string StringHelper::formatString(std::string const& format, PropertyList const& properties) {
    // Each piece after the first begins with the character that followed a '%'. Splitting comes
    // before any replacement, so a '%' inside a property's text is not expanded again.
    std::vector<std::string> pieces = split(format, '%');
    if (pieces.empty()) {
        return std::string();
    }
    std::string out = pieces[0];
    for (size_t i = 1; i < pieces.size(); ++i) {
        std::string const& piece = pieces[i];
        // An empty piece comes from "%%", which therefore adds nothing to the result.
        if (piece.empty()) {
            continue;
        }
        if (properties.empty()) {
            out += piece;
            continue;
        }
        // A '%' before a space is plain text and is put back, so "100% sure" survives. This holds
        // only when there are properties, as the branch above drops the sign.
        if (piece[0] == ' ') {
            out += "%";
            out += piece;
            continue;
        }
        bool matched = false;
        for (auto const& entry : properties) {
            // With a property "name" of text "5", the piece "n coins" becomes "5 coins": the key
            // character is replaced and the rest kept.
            if (!entry.first.empty() && entry.first[0] == piece[0]) {
                out += entry.second.asString();
                out.append(piece, 1, std::string::npos);
                matched = true;
                break;
            }
        }
        if (!matched) {
            out += piece;
        }
    }
    return out;
}

} // namespace Vostrel
