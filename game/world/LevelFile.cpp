/*
 * Turns the raw data of a level into plain structures: image pixels become a grid of palette
 * indices, and an XML buffer becomes objects, regions and property lists with their document
 * order. The two entry points, readImageMap and readContents, are independent, and both clear
 * their output before checking anything. Text numbers go through small cursor readers, which the
 * parse functions combine and finish with an end-of-text check; the property functions add the key
 * lookup on top. No state is kept between calls.
 */
#include "game/world/LevelFile.h"

#include "Vostrel/core/XML.h"
#include "game/settings/TumbelConstants.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <strings.h>

namespace Tumbel {
namespace LevelFile {

using Vostrel::Color;
using Vostrel::PropertyList;
using Vostrel::Vector2;

namespace {

// Indexed by ObjectKind, so the order must follow that enum; objectKindOfType returns the position
// of the matching word as the kind.
char const* const kKindNames[KIND_COUNT] = {"object", "collectible", "door",          "generator",
                                            "portal", "spout",       "star",          "switch",
                                            "pipe",   "windgenerator", "winddecayzone", "toadstool",
                                            "plant"};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A decimal integer at p (leading blanks allowed); p moves past it.
bool readInt(char const*& p, int& out) {
    while (isSpace(*p)) {
        ++p;
    }
    char* end = nullptr;
    errno = 0;
    long const v = std::strtol(p, &end, 10);
    // No digits leaves end at p. Where long is wider than int, a value such as 3000000000 passes
    // strtol without ERANGE and is caught by the int limits.
    if (end == p || errno == ERANGE || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        return false;
    }
    out = static_cast<int>(v);
    p = end;
    return true;
}

// Moves p only on success, as readInt does. The words inf and nan, which strtof accepts, are
// refused, and so are values too large for a float, which it returns as infinity.
bool readFloat(char const*& p, float& out) {
    while (isSpace(*p)) {
        ++p;
    }
    char* end = nullptr;
    float const v = std::strtof(p, &end);
    if (end == p || !std::isfinite(v)) {
        return false;
    }
    out = v;
    p = end;
    return true;
}

bool atEnd(char const* p) {
    while (isSpace(*p)) {
        ++p;
    }
    return *p == '\0';
}

bool isElement(xmlNodePtr node, char const* name) {
    return node && node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0;
}

void readObject(xmlNodePtr element, ObjectElement& object) {
    object.named = Vostrel::XML::getAttribute(element, "name", object.name);
    // Location children overwrite each other, so the last readable one wins and an unreadable one
    // leaves the earlier result standing.
    for (xmlNodePtr child = element->children; child; child = child->next) {
        std::string value;
        if (isElement(child, "GridLocation")) {
            int x = 0, y = 0;
            if (Vostrel::XML::getAttribute(child, "value", value) && parseCell(value, x, y)) {
                object.location = ObjectElement::AT_CELL;
                object.cellX = x;
                object.cellY = y;
            }
        } else if (isElement(child, "AbsoluteLocation")) {
            Vector2 position;
            if (Vostrel::XML::getAttribute(child, "value", value) && parsePosition(value, position)) {
                object.location = ObjectElement::AT_POSITION;
                object.position = position;
            }
        } else if (isElement(child, "Properties")) {
            Vostrel::XML::parsePropertyList(child, object.properties);
        }
    }
    // The derived fields wait until the loop is done, because the Properties child may stand
    // anywhere among the children. Without a Type the text is empty, matches no kind word and
    // gives the base kind.
    object.kind = objectKindOfType(propertyText(object.properties, "Type"));
    object.descriptionPath = propertyText(object.properties, "Filename");
    float degrees = 0.0f;
    if (propertyFloat(object.properties, "Angle", degrees)) {
        // Degrees to radians: 90 becomes about 1.5708. An absent or unreadable Angle keeps the
        // default of 0.
        object.angle = degrees * 0.017453292f;
    }
}

// May leave region half filled when it fails, for instance with tl set and br unreadable;
// readContents then drops the whole region.
bool readRegion(xmlNodePtr element, RegionElement& region) {
    std::string tl, br;
    if (!Vostrel::XML::getAttribute(element, "tlCell", tl) || !Vostrel::XML::getAttribute(element, "brCell", br) ||
        !parseCell(tl, region.tlX, region.tlY) || !parseCell(br, region.brX, region.brY)) {
        return false;
    }
    for (xmlNodePtr child = element->children; child; child = child->next) {
        if (isElement(child, "Properties")) {
            Vostrel::XML::parsePropertyList(child, region.properties);
        }
    }
    return true;
}

} // namespace

int paletteIndexOf(Color const& c) {
    int index = 0;
    Color::getClosestColor(c, index, TumbelConstants::LevelEditorPalette,
                           TumbelConstants::NumColorsInLevelEditorPalette);
    return (index >= 0 && index < TumbelConstants::NumColorsInLevelEditorPalette) ? index : 0;
}

bool readImageMap(Color const* pixels, size_t pixelCount, int contentWidth, int contentHeight, int stride,
                  int maxColumns, ImageMap& out, std::string& reason) {
    out = ImageMap();
    if (!pixels || pixelCount == 0) {
        reason = "the image gave no pixels";
        return false;
    }
    if (contentWidth < 1 || contentHeight < 1 || contentHeight > kMaxRows || maxColumns < 1) {
        reason = "the image size " + std::to_string(contentWidth) + " x " + std::to_string(contentHeight) +
                 " is not a level size (1 to " + std::to_string(kMaxRows) + " rows)";
        return false;
    }
    if (stride < contentWidth) {
        reason = "the image rows are shorter than its width";
        return false;
    }
    // A wide image is cut evenly on both sides: 100 pixels with maxColumns 64 give 64 columns and
    // offset 18. An odd surplus loses its extra column on the right.
    int const columns = std::min(contentWidth, maxColumns);
    int const offset = (contentWidth - columns) / 2;
    // Index of the last pixel the loops will read, so the final row need not be a full stride
    // long. With height 3, width and stride 8 and maxColumns 4, offset is 2 and last is 2 * 8 + 5
    // = 21, which takes 22 pixels.
    size_t const last = size_t(contentHeight - 1) * size_t(stride) + size_t(offset + columns - 1);
    if (last >= pixelCount) {
        reason = "the image gave fewer pixels than its size needs";
        return false;
    }
    out.columns = columns;
    out.rows = contentHeight;
    out.columnOffset = offset;
    out.cells.resize(size_t(columns) * size_t(contentHeight));
    for (int y = 0; y < contentHeight; ++y) {
        for (int x = 0; x < columns; ++x) {
            out.cells[size_t(y) * size_t(columns) + size_t(x)] =
                static_cast<uint8_t>(paletteIndexOf(pixels[size_t(y) * size_t(stride) + size_t(x + offset)]));
        }
    }
    return true;
}

int objectKindOfType(std::string const& type) {
    // Starts past the base kind: the word "object" matches nothing here and reaches the same
    // KIND_BASE as unknown text.
    for (int kind = 1; kind < KIND_COUNT; ++kind) {
        if (strcasecmp(type.c_str(), kKindNames[kind]) == 0) {
            return kind;
        }
    }
    return KIND_BASE;
}

char const* objectKindName(int kind) { return (kind >= 0 && kind < KIND_COUNT) ? kKindNames[kind] : "object"; }

bool readContents(char const* buffer, size_t length, Contents& out, std::string& reason,
                  std::vector<std::string>* skipped) {
    out = Contents();
    if (!buffer || length == 0) {
        reason = "the level file is empty";
        return false;
    }
    // This check comes before the cast to unsigned below, which could otherwise cut a large length
    // short.
    if (length > kMaxFileBytes) {
        reason = "the level file is larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return false;
    }
    xmlDocPtr doc = nullptr;
    xmlNodePtr root = Vostrel::XML::loadDocMemory(buffer, static_cast<unsigned>(length), "Objects", doc);
    if (!root) {
        reason = "the level file does not parse or its root is not <Objects>";
        return false;
    }
    for (xmlNodePtr child = root->children; child; child = child->next) {
        if (isElement(child, "Properties")) {
            out.propertyLists.emplace_back();
            Vostrel::XML::parsePropertyList(child, out.propertyLists.back());
            // Elements refer to their list by index, since the vectors may reallocate as they
            // grow.
            out.order.push_back({Element::PROPERTIES, out.propertyLists.size() - 1});
        } else if (isElement(child, "Region")) {
            RegionElement region;
            if (out.regions.size() >= size_t(kMaxRegions)) {
                if (skipped) {
                    skipped->push_back("a region past the limit of " + std::to_string(kMaxRegions));
                }
            } else if (!readRegion(child, region)) {
                if (skipped) {
                    skipped->push_back("a region without readable tlCell and brCell");
                }
            } else {
                out.regions.push_back(std::move(region));
                out.order.push_back({Element::REGION, out.regions.size() - 1});
            }
        } else if (isElement(child, "Object")) {
            if (out.objects.size() >= size_t(kMaxObjects)) {
                if (skipped) {
                    skipped->push_back("an object past the limit of " + std::to_string(kMaxObjects));
                }
                continue;
            }
            out.objects.emplace_back();
            readObject(child, out.objects.back());
            out.order.push_back({Element::OBJECT, out.objects.size() - 1});
        }
    }
    // The nodes belong to doc, so this has to follow the last use of root and its children.
    Vostrel::XML::cleanupDoc(doc);
    return true;
}

// The results are written only once the whole text has parsed: "3 , -4" gives 3 and -4, while "3
// 4" and "3,4,5" change nothing.
bool parseCell(std::string const& text, int& x, int& y) {
    char const* p = text.c_str();
    int a = 0, b = 0;
    if (!readInt(p, a)) {
        return false;
    }
    while (isSpace(*p)) {
        ++p;
    }
    if (*p != ',') {
        return false;
    }
    ++p;
    if (!readInt(p, b) || !atEnd(p)) {
        return false;
    }
    x = a;
    y = b;
    return true;
}

bool parsePosition(std::string const& text, Vector2& out) {
    char const* p = text.c_str();
    float a = 0.0f, b = 0.0f;
    if (!readFloat(p, a) || !readFloat(p, b) || !atEnd(p)) {
        return false;
    }
    out = Vector2(a, b);
    return true;
}

bool parseFloat(std::string const& text, float& out) {
    char const* p = text.c_str();
    float v = 0.0f;
    if (!readFloat(p, v) || !atEnd(p)) {
        return false;
    }
    out = v;
    return true;
}

bool parseInt(std::string const& text, int& out) {
    // Read in double so that every int (a seed of ten digits) comes back exact; a fraction is cut.
    char const* p = text.c_str();
    while (isSpace(*p)) {
        ++p;
    }
    char* end = nullptr;
    double const v = std::strtod(p, &end);
    // The bounds come before the cast, which is undefined for a double outside int. 2147483647.5
    // passes and is cut to 2147483647; -2147483648.5 is refused.
    if (end == p || !std::isfinite(v) || v < -2147483648.0 || v >= 2147483648.0) {
        return false;
    }
    if (!atEnd(end)) {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

bool propertyFloat(PropertyList const& list, std::string const& key, float& out) {
    Vostrel::Property const* p = list.getValueForKey(key);
    // An absent key stops at the null test and leaves out as the caller set it, so a default can
    // be placed there beforehand.
    return p && parseFloat(p->asString(), out);
}

bool propertyInt(PropertyList const& list, std::string const& key, int& out) {
    Vostrel::Property const* p = list.getValueForKey(key);
    return p && parseInt(p->asString(), out);
}

bool propertyVector2(PropertyList const& list, std::string const& key, Vector2& out) {
    Vostrel::Property const* p = list.getValueForKey(key);
    return p && parsePosition(p->asString(), out);
}

std::string propertyText(PropertyList const& list, std::string const& key) {
    Vostrel::Property const* p = list.getValueForKey(key);
    return p ? p->asString() : std::string();
}

// The position in the result equals the number in the key. With key0, key1 and key3 present the
// search stops at key2 and returns two values; a present but empty value does not stop it.
std::vector<std::string> numberedValues(PropertyList const& list, std::string const& key, int limit) {
    std::vector<std::string> out;
    for (int i = 0; i < limit; ++i) {
        Vostrel::Property const* p = list.getValueForKey(key + std::to_string(i));
        if (!p) {
            break;
        }
        out.push_back(p->asString());
    }
    return out;
}

} // namespace LevelFile
} // namespace Tumbel
