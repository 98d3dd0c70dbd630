/*
 * Passes typed attribute reads on to WidgetHelper together with the stored element, and builds the
 * compound reads (texture, caption, edges, part size) from those simple ones. The read functions
 * answer whether a value was found and deliver it through out, while the parse functions return a
 * value directly, with a default for an absent one.
 */
#include "Vostrel/widgets/LayoutReader.h"

#include "Vostrel/core/TextManager.h"
#include "Vostrel/core/XML.h"
#include "Vostrel/widgets/WidgetHelper.h"

#include <algorithm>
#include <cctype>

namespace Vostrel {

bool LayoutReader::has(char const* name) const {
    return mElement && XML::attrExists(mElement, name);
}

bool LayoutReader::readText(char const* name, std::string& out) const {
    return mElement && XML::getAttribute(mElement, name, out);
}

std::string LayoutReader::text(char const* name) const {
    return WidgetHelper::_parseString(mElement, name);
}

std::string LayoutReader::lowerText(char const* name) const {
    return lowered(text(name));
}

bool LayoutReader::readInt(char const* name, int& out) const {
    return WidgetHelper::_readInt(mElement, name, out);
}

bool LayoutReader::readFloat(char const* name, float& out) const {
    return WidgetHelper::_readFloat(mElement, name, out);
}

bool LayoutReader::readBool(char const* name, bool& out) const {
    return WidgetHelper::_readBool(mElement, name, out);
}

bool LayoutReader::readPair(char const* name, Vector2& out) const {
    return WidgetHelper::_readPair(mElement, name, out);
}

bool LayoutReader::readAspect(char const* name, float& out) const {
    return WidgetHelper::_readAspect(mElement, name, out);
}

bool LayoutReader::readColor(char const* name, bool withAlpha, Color& out) const {
    return WidgetHelper::_readColor(mElement, name, withAlpha, out);
}

int LayoutReader::parseInt(char const* name) const {
    return WidgetHelper::_parseInt(mElement, name);
}

float LayoutReader::parseFloat(char const* name) const {
    return WidgetHelper::_parseFloat(mElement, name);
}

bool LayoutReader::parseBool(char const* name) const {
    return WidgetHelper::_parseBool(mElement, name);
}

SharedPtr<Texture> LayoutReader::texture(char const* name) const {
    return WidgetHelper::_getTexture(text(name));
}

bool LayoutReader::readTexture(char const* name, SharedPtr<Texture>& out) const {
    std::string value;
    // On this path out keeps the texture the caller had in it.
    if (!readText(name, value))
        return false;
    out = WidgetHelper::_getTexture(value);
    return true;
}

std::string const& LayoutReader::texturePath() const {
    return WidgetHelper::getTexturePath();
}

// An empty textNT counts as absent and falls through to the text key. When both are empty, out
// keeps its old value.
bool LayoutReader::readCaption(std::string& out) const {
    std::string const plain = text("textNT");
    if (!plain.empty()) {
        out = plain;
        return true;
    }
    std::string const key = text("text");
    if (key.empty())
        return false;
    out = TextManager::getString(key);
    return true;
}

// With the prefix pad, padL=4 and padR=2 give left 4, right 2, top 0 and bottom 0. Without a
// readable left value the other three are not looked at, even when they are there.
LayoutEdges LayoutReader::readEdges(char const* all, char const* prefix) const {
    LayoutEdges edges;
    std::string const base(prefix);
    if (readFloat(all, edges.left)) {
        edges.right = edges.top = edges.bottom = edges.left;
    } else if (readFloat((base + "L").c_str(), edges.left)) {
        edges.right = parseFloat((base + "R").c_str());
        edges.top = parseFloat((base + "T").c_str());
        edges.bottom = parseFloat((base + "B").c_str());
    }
    return edges;
}

bool LayoutReader::readPartSize(char const* mmName, char const* name, char const* aspectName,
                                Vector2& out) const {
    // Judged by presence and not by value, so an attribute that reads as 0 still answers true. The
    // size is written to out in both cases.
    bool const given = has(mmName) || has(name);
    Vector2 size = WidgetHelper::_parseRealWorldToScreen(mElement, mmName);
    // Only a pair with both parts 0 gives way to the screen coordinate. There a width of 200 with
    // an aspect ratio of 2 gives a height of 100.
    if (size.x == 0.0f && size.y == 0.0f) {
        size = WidgetHelper::_parseScreenCoordToScreen(mElement, name);
        float ratio = 0.0f;
        if (readAspect(aspectName, ratio))
            size.y = size.x / ratio;
    }
    out = size;
    return given;
}

Vector2 LayoutReader::position(Vector2 const& size) const {
    return WidgetHelper::_parsePositionToScreen(mElement, mParent, size);
}

void LayoutReader::logBad(char const* name, char const* what, std::string const& text) const {
    WidgetHelper::_logBadValue(mElement, name, what, text);
}

std::string LayoutReader::lowered(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The limits are applied before the cast because converting a float outside the int range is
// undefined. 2.5e9 becomes 1000000 and 12.9 becomes 12. NaN also becomes 1000000, since its
// comparison fails and std::min keeps its first argument.
int LayoutReader::boundedInt(float value) {
    return static_cast<int>(std::max(-1.0e6f, std::min(1.0e6f, value)));
}

} // namespace Vostrel
