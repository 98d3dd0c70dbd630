// Reading the two files of a level: the material image (one pixel per cell, matched to
// the level palette) and the level XML (objects, their wiring, fluid regions and the
// level's properties). Everything here is plain parsing with every size and number
// checked, so broken files give a reason instead of a crash; the world applies the
// result (game/world/WorldLoading.cpp).
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/Vector2.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Tumbel {
namespace LevelFile {

constexpr int kMaxRows = 1024;                 // rows of a level image
constexpr size_t kMaxFileBytes = size_t(1) << 20; // a level XML file
constexpr int kMaxObjects = 1024;              // "Object" elements read from one file
constexpr int kMaxRegions = 1024;              // "Region" elements read from one file
constexpr int kMinRays = 0;                    // "NumOfRays": 0 turns the finger breeze off
constexpr int kMaxRays = 64;

// The cells of a level image: the palette index (0..11) of each, row-major from the top.
struct ImageMap {
    int columns = 0;
    int rows = 0;
    int columnOffset = 0; // image column of map column 0
    std::vector<uint8_t> cells;

    int at(int x, int y) const { return cells[size_t(y) * size_t(columns) + size_t(x)]; }
};

// The palette index nearest to the colour (an exact match wins); 0 for none.
int paletteIndexOf(Vostrel::Color const& c);

// Reads contentWidth x contentHeight pixels of a pixel vector whose rows are stride
// pixels long. The map is at most maxColumns wide (the middle columns of a wider image).
// False with a reason when no map can be made: no pixels, a size out of range, or a
// vector shorter than the sizes say.
bool readImageMap(Vostrel::Color const* pixels, size_t pixelCount, int contentWidth, int contentHeight, int stride,
                  int maxColumns, ImageMap& out, std::string& reason);

// Fluid sources seed a particle on one cell in three of every row and column.
inline bool onSeedLattice(int x, int y) { return x % 3 == y % 3; }

// Object kinds of the "Type" property.
enum ObjectKind {
    KIND_BASE = 0,
    KIND_COLLECTIBLE = 1,
    KIND_DOOR = 2,
    KIND_GENERATOR = 3,
    KIND_PORTAL = 4,
    KIND_SPOUT = 5,
    KIND_STAR = 6,
    KIND_SWITCH = 7,
    KIND_PIPE = 8,
    KIND_WIND_GENERATOR = 9,
    KIND_WIND_DECAY_ZONE = 10,
    KIND_TOADSTOOL = 11,
    KIND_PLANT = 12,
    KIND_COUNT = 13,
};

// The kind of a "Type" text, case ignored; any other text is the base kind.
int objectKindOfType(std::string const& type);
// The "Type" word of a kind ("object" for the base kind).
char const* objectKindName(int kind);

struct ObjectElement {
    std::string name; // empty when the element had no "name"
    bool named = false;
    // The last location child: none (the origin), a cell (its centre) or a position.
    enum Location { AT_ORIGIN, AT_CELL, AT_POSITION } location = AT_ORIGIN;
    int cellX = 0, cellY = 0;
    Vostrel::Vector2 position;
    Vostrel::PropertyList properties;
    int kind = KIND_BASE;
    std::string descriptionPath; // "Filename"
    float angle = 0.0f;          // radians
};

struct RegionElement {
    int tlX = 0, tlY = 0, brX = 0, brY = 0;
    Vostrel::PropertyList properties;
};

// The root's children that count, in document order.
struct Element {
    enum Kind { PROPERTIES, REGION, OBJECT };
    Kind kind;
    size_t index; // into Contents' list of that kind
};

struct Contents {
    std::vector<Element> order;
    std::vector<Vostrel::PropertyList> propertyLists;
    std::vector<RegionElement> regions;
    std::vector<ObjectElement> objects;
};

// Parses a level XML buffer. False with a reason (and empty contents) when the buffer is
// too large, does not parse or its root is not "Objects". Elements past the object or
// region limits are dropped (and noted in skipped), as are regions with unreadable cells.
bool readContents(char const* buffer, size_t length, Contents& out, std::string& reason,
                  std::vector<std::string>* skipped = nullptr);

// Checked number forms. Each answers false (and leaves out alone) for text that is not
// entirely such a value, out of range or not finite.
bool parseCell(std::string const& text, int& x, int& y);          // "%i,%i"
bool parsePosition(std::string const& text, Vostrel::Vector2& out); // "%f %f"
bool parseFloat(std::string const& text, float& out);
bool parseInt(std::string const& text, int& out); // a number, truncated toward zero

// A property read with the checked forms; false when absent or unreadable.
bool propertyFloat(Vostrel::PropertyList const& list, std::string const& key, float& out);
bool propertyInt(Vostrel::PropertyList const& list, std::string const& key, int& out);
bool propertyVector2(Vostrel::PropertyList const& list, std::string const& key, Vostrel::Vector2& out);
std::string propertyText(Vostrel::PropertyList const& list, std::string const& key);

// key0, key1, ... up to the first missing index and below limit.
std::vector<std::string> numberedValues(Vostrel::PropertyList const& list, std::string const& key, int limit);

} // namespace LevelFile
} // namespace Tumbel
