// One layout element as a widget kind reads it: the layout format's value readers bound to
// the element, the parent widget it names and the texture folder of its file. Each kind
// reads its own attributes through this in Widget::readLayout; what every kind shares
// (size, place, visibility, layer) the loader reads itself.
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/Texture.h"

#include <libxml/tree.h>

#include <string>

namespace Vostrel {

class Widget;

// Four paddings or insets in screen pixels.
struct LayoutEdges {
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
};

class LayoutReader {
public:
    LayoutReader(xmlNodePtr element, Widget* parent) : mElement(element), mParent(parent) {}

    xmlNodePtr element() const { return mElement; }
    Widget* parent() const { return mParent; }

    bool has(char const* name) const;
    // The attribute's text as it stands; false when absent.
    bool readText(char const* name, std::string& out) const;
    // "" when absent.
    std::string text(char const* name) const;
    // The attribute's text in lower case; "" when absent.
    std::string lowerText(char const* name) const;

    // The loader's value readers (false when absent or unsafe, logged with file and line).
    bool readInt(char const* name, int& out) const;
    bool readFloat(char const* name, float& out) const;
    bool readBool(char const* name, bool& out) const;
    bool readPair(char const* name, Vector2& out) const;
    bool readAspect(char const* name, float& out) const;
    bool readColor(char const* name, bool withAlpha, Color& out) const;
    // With the format's absent values: -1 / 0 / false.
    int parseInt(char const* name) const;
    float parseFloat(char const* name) const;
    bool parseBool(char const* name) const;

    // The texture the attribute names in the file's texture folder; null when absent or empty.
    SharedPtr<Texture> texture(char const* name) const;
    // As texture, but false when the attribute is absent (an empty name gives a null texture).
    bool readTexture(char const* name, SharedPtr<Texture>& out) const;
    std::string const& texturePath() const;

    // A caption: "textNT" as it stands, else "text" as a text key; false when both are empty.
    bool readCaption(std::string& out) const;
    // One attribute for all four edges, else "<prefix>L", "R", "T" and "B" (0 where absent)
    // once "<prefix>L" is there; all 0 when neither is.
    LayoutEdges readEdges(char const* all, char const* prefix) const;
    // A part's size from a millimetre pair, else a screen coordinate whose height follows an
    // aspect ratio when one is given; false when neither size attribute is there.
    bool readPartSize(char const* mmName, char const* name, char const* aspectName, Vector2& out) const;
    // Where the element places something of the given size (relative to the parent).
    Vector2 position(Vector2 const& size) const;

    // Logs a value the reader skips or reads otherwise than it stands.
    void logBad(char const* name, char const* what, std::string const& text) const;

    static std::string lowered(std::string text);
    // A count or length in screen units held in an int: values far off the screen are cut to
    // a million (they draw nothing useful and must not overflow).
    static int boundedInt(float value);

private:
    xmlNodePtr mElement;
    Widget* mParent;
};

} // namespace Vostrel
