/*
 * Turns layout XML into widgets. A load reads the requested file and the chain of base layouts
 * behind it, then applies them from the deepest base up to the requested file, so that a later
 * file can adjust by id what an earlier one made. Within a file the prototypes are built first;
 * then the Widget elements update the widgets that already have their id or create new ones for
 * the manager. Static members carry the current file, the texture path and the prototypes between
 * these steps, and the prototypes live until the end of the load.
 */
#include "Vostrel/widgets/WidgetHelper.h"

#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/FileReadAnswer.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PlatformManager.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/XML.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/widgets/LayoutReader.h"
#include "Vostrel/widgets/WidgetKindRegistration.h"
#include "Vostrel/widgets/WidgetManager.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Vostrel {

// Keyed by the path exactly as the caller gave it. An entry stands for a load in progress and
// makes a second call for the same path return at once.
std::map<std::string, WidgetHelper::LoadPassThroughParams> WidgetHelper::mCallbackMap;
// Used as a stack: a file is pushed just before it is applied and popped right after.
std::list<std::string> WidgetHelper::mFilesToRead;
// Owns its widgets. They are shared by all files of one chain, so a layout can use the prototypes
// of its base, and _clearPrototypes deletes them when the load ends.
std::map<std::string, Widget*> WidgetHelper::mPrototypes;
// Prefix for texture names, taken from the root element of the file being applied. It is cleared
// for each file, so a layout does not inherit the path of its base.
std::string WidgetHelper::texturePath;
std::string WidgetHelper::mCurrentFile;

// The order is a precedence: _getTextureName returns the first of these attributes that is present
// and not empty.
char const* const WidgetHelper::textureTags[] = {
    "texName",          "texNormalName",        "texHilightName",   "texActiveName",      "texInactiveName",
    "texBGName",        "texSwatchName",        "texSwatchHilightName", "texScrollBarName", "texIconHilightName",
    "texOnName",        "texOffName",           "texHandleName",
};
// Must equal the number of entries above, since it bounds the loop over them.
int const WidgetHelper::numTextureTags = 13;

namespace {

char const* const kTag = "Vostrel";

// Reads a whole file through the file manager; answered tells whether any handler replied.
struct FileRead {
    bool answered = false;
    bool found = false;
    bool tooLarge = false;
    std::string path;
    std::string data;

    // The length is checked before the copy, so a file over the limit leaves data empty and found
    // false. The bytes are copied by length, so a zero byte does not cut them short.
    void onRead(void* data_) {
        answered = true;
        FileReadAnswer const read(data_, "WidgetHelper");
        path = read.path();
        if (read.isRead()) {
            if (read.length() > WidgetHelper::kMaxFileBytes) {
                tooLarge = true;
            } else {
                found = true;
                data.assign(read.data(), read.length());
            }
        }
    }
};

void readWhole(std::string const& path, FileManager::PlatformPolicy policy, FileRead& read) {
    // The callback points at the caller's local FileRead, and the caller looks at it as soon as
    // this returns. The answer therefore has to arrive during the call, not later.
    FileManager::getInstancePtr()->readFile(path, CreateMemberCallbackPtr(read, &FileRead::onRead), PropertyList(),
                                            policy);
}

long lineOf(xmlNodePtr element) { return element ? xmlGetLineNo(element) : 0; }

void logBad(xmlNodePtr element, char const* name, char const* what, std::string const& text) {
    WidgetHelper::_logBadValue(element, name, what, text);
}

bool attrText(xmlNodePtr element, char const* name, std::string& out) {
    return element && XML::getAttribute(element, name, out);
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
void skipBlanks(char const*& cursor) {
    while (*cursor && isBlank(*cursor))
        ++cursor;
}

// Leading integer (0 when none); false when no digits were found. Clamped to int.
bool scanIntAt(char const*& cursor, int& out, bool& overflow) {
    skipBlanks(cursor);
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise be taken for this number's.
    errno = 0;
    long const value = std::strtol(cursor, &end, 10);
    if (end == cursor) {
        out = 0;
        return false;
    }
    cursor = end;
    // Both tests are needed: ERANGE covers values too large for long, the comparisons those that
    // fit a 64-bit long but not an int. When no digits are found overflow is left as it was, so
    // callers start it at false.
    overflow = errno == ERANGE || value > INT_MAX || value < INT_MIN;
    out = static_cast<int>(std::max<long>(INT_MIN, std::min<long>(INT_MAX, value)));
    return true;
}

bool scanFloatAt(char const*& cursor, float& out) {
    skipBlanks(cursor);
    char* end = nullptr;
    // strtof also accepts words such as "inf" and "nan" and gives infinity on overflow, which is
    // why the readers test the result with isfinite.
    float const value = std::strtof(cursor, &end);
    if (end == cursor) {
        out = 0.0f;
        return false;
    }
    cursor = end;
    out = value;
    return true;
}

// Takes the cursor by value, so the caller's own cursor does not move.
bool restIsBlank(char const* cursor) {
    skipBlanks(cursor);
    return *cursor == 0;
}

bool finite2(Vector2 const& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

} // namespace

// ---------------------------------------------------------------- value readers

void WidgetHelper::_logBadValue(xmlNodePtr element, char const* name, char const* what,
                                std::string const& text) {
    Logger::printf(kTag, 3, "WidgetHelper: %s:%ld attribute \"%s\" %s: \"%s\"\n", mCurrentFile.c_str(),
                   lineOf(element), name, what, text.c_str());
}

// Answers true whenever the attribute is present and in range, even if it is malformed: "12px"
// gives 12 and "abc" gives 0, both with a log line. On false, out keeps its old value, so callers
// can preset a default.
bool WidgetHelper::_readInt(xmlNodePtr element, char const* name, int& out) {
    std::string text;
    if (!attrText(element, name, text))
        return false;
    char const* cursor = text.c_str();
    bool overflow = false;
    int value = 0;
    bool const read = scanIntAt(cursor, value, overflow);
    // Skipped rather than clamped: the caller keeps its default instead of getting INT_MAX or
    // INT_MIN.
    if (overflow) {
        logBad(element, name, "is out of range, skipped", text);
        return false;
    }
    if (!read || !restIsBlank(cursor))
        logBad(element, name, "is not a whole number", text);
    out = value;
    return true;
}

// Same contract as _readInt: text that is not a number reads as 0 with a log line, while an
// infinite or NaN value counts as not given.
bool WidgetHelper::_readFloat(xmlNodePtr element, char const* name, float& out) {
    std::string text;
    if (!attrText(element, name, text))
        return false;
    char const* cursor = text.c_str();
    float value = 0.0f;
    bool const read = scanFloatAt(cursor, value);
    if (!std::isfinite(value)) {
        logBad(element, name, "is not a finite number, skipped", text);
        return false;
    }
    if (!read || !restIsBlank(cursor))
        logBad(element, name, "is not a number", text);
    out = value;
    return true;
}

bool WidgetHelper::_readBool(xmlNodePtr element, char const* name, bool& out) {
    std::string text;
    if (!attrText(element, name, text))
        return false;
    // Only these spellings count, so "tRUE" or "1" is logged and read as false. The answer is
    // still true, because it tells that the attribute is present, not what it says.
    out = text == "true" || text == "True" || text == "TRUE" || text == "yes" || text == "Yes" || text == "YES";
    if (!out && text != "false" && text != "False" && text != "FALSE" && text != "no" && text != "No" &&
        text != "NO")
        logBad(element, name, "is not a flag word, read as false", text);
    return true;
}

bool WidgetHelper::_readPair(xmlNodePtr element, char const* name, Vector2& out) {
    std::string text;
    if (!attrText(element, name, text))
        return false;
    char const* cursor = text.c_str();
    float values[2] = {0.0f, 0.0f};
    // Numbers are separated by blanks only. For "10,20" the second scan stops at the comma, so the
    // pair becomes (10, 0) and is logged as malformed.
    bool const complete = scanFloatAt(cursor, values[0]) && scanFloatAt(cursor, values[1]);
    if (!finite2(Vector2(values[0], values[1]))) {
        logBad(element, name, "is not a finite pair, skipped", text);
        return false;
    }
    out = Vector2(values[0], values[1]);
    if (!complete || !restIsBlank(cursor))
        logBad(element, name, "is not a pair of numbers", text);
    return true;
}

bool WidgetHelper::_readScreenCoord(xmlNodePtr element, char const* name, Vector2& out) {
    std::string text;
    if (!attrText(element, name, text))
        return false;
    char const* cursor = text.c_str();
    float relative[2] = {0.0f, 0.0f};
    int offset[2] = {0, 0};
    bool overflow = false;
    // The format is two relative floats and then up to two whole pixel offsets, as in "0.5 0.5 10
    // -20". Missing offsets stay 0 and are not an error, so "0.5 0.5" is well formed too.
    bool wellFormed = scanFloatAt(cursor, relative[0]) && scanFloatAt(cursor, relative[1]);
    if (wellFormed && scanIntAt(cursor, offset[0], overflow)) {
        char const* before = cursor;
        // A failed scan has still skipped blanks, so the cursor goes back to where the first
        // offset ended. Whatever follows is then judged by restIsBlank.
        if (!scanIntAt(cursor, offset[1], overflow))
            cursor = before;
    }
    wellFormed = wellFormed && restIsBlank(cursor);
    Vector2 const rel(relative[0], relative[1]);
    if (!finite2(rel) || overflow) {
        logBad(element, name, "is not a finite screen coordinate, skipped", text);
        return false;
    }
    Vector2 const value = ScreenCoord(rel, Vector2(float(offset[0]), float(offset[1]))).toScreen();
    // Checked again after the conversion, because finite parts can still overflow when they are
    // scaled to the screen.
    if (!finite2(value)) {
        logBad(element, name, "is not a finite screen coordinate, skipped", text);
        return false;
    }
    out = value;
    if (!wellFormed)
        logBad(element, name, "is not a screen coordinate", text);
    return true;
}

bool WidgetHelper::_readAspect(xmlNodePtr element, char const* name, float& out) {
    std::string text;
    if (!attrText(element, name, text))
        return false;
    float ratio = 0.0f;
    // Without a colon the text is a plain ratio such as "1.5"; with one it is width:height in
    // whole numbers, so "16:9" gives about 1.78. A missing side counts as 1: "16:" gives 16 and
    // ":4" gives 0.25.
    if (text.find(':') == std::string::npos) {
        if (!_readFloat(element, name, ratio))
            return false;
    } else {
        int width = 1;
        int height = 1;
        bool overflow = false;
        char const* cursor = text.c_str();
        if (!scanIntAt(cursor, width, overflow))
            width = 1;
        skipBlanks(cursor);
        if (*cursor == ':') {
            ++cursor;
            char const* before = cursor;
            if (!scanIntAt(cursor, height, overflow)) {
                height = 1;
                cursor = before;
            }
        }
        if (!restIsBlank(cursor))
            logBad(element, name, "is not an aspect ratio", text);
        // A zero height becomes ratio 0, which the next test rejects, so nothing is divided by
        // zero.
        ratio = height == 0 ? 0.0f : float(width) / float(height);
    }
    // Written as a negated comparison so that NaN fails as well. Callers divide by the ratio, so
    // it must be above zero.
    if (!(ratio > 0.0f) || !std::isfinite(ratio)) {
        logBad(element, name, "is not a positive aspect ratio, skipped", text);
        return false;
    }
    out = ratio;
    return true;
}

bool WidgetHelper::_readColor(xmlNodePtr element, char const* name, bool withAlpha, Color& out) {
    std::string text;
    if (!attrText(element, name, text))
        return false;
    char const* cursor = text.c_str();
    // Components that are not given keep these values: black and fully opaque.
    int values[4] = {0, 0, 0, 255};
    int const count = withAlpha ? 4 : 3;
    bool wellFormed = true;
    for (int i = 0; i < count; ++i) {
        bool overflow = false;
        int value = 0;
        char const* before = cursor;
        if (!scanIntAt(cursor, value, overflow)) {
            cursor = before;
            if (i < 3)
                values[i] = 0;
            wellFormed = false;
            // The first component that cannot be read ends the scan. "300 20" gives red 255 after
            // clamping, green 20, blue 0 and alpha 255, and is logged.
            break;
        }
        if (value < 0 || value > 255 || overflow)
            wellFormed = false;
        values[i] = std::max(0, std::min(255, value));
    }
    if (!wellFormed || !restIsBlank(cursor))
        logBad(element, name, "is not a colour", text);
    out = Color(values[0], values[1], values[2], values[3]);
    return true;
}

// The _parse functions wrap the _read ones for callers that need no word on whether the attribute
// was there. Each replaces a missing or skipped value with a fixed default, here an empty string.
std::string WidgetHelper::_parseString(xmlNodePtr element, char const* name) {
    std::string text;
    attrText(element, name, text);
    return text;
}

// The default is -1, so a missing attribute cannot be told from a written "-1"; use _readInt where
// that matters.
int WidgetHelper::_parseInt(xmlNodePtr element, char const* name) {
    int value = -1;
    return _readInt(element, name, value) ? value : -1;
}

float WidgetHelper::_parseFloat(xmlNodePtr element, char const* name) {
    float value = 0.0f;
    return _readFloat(element, name, value) ? value : 0.0f;
}

bool WidgetHelper::_parseBool(xmlNodePtr element, char const* name) {
    bool value = false;
    return _readBool(element, name, value) && value;
}

Color WidgetHelper::_parseColor(xmlNodePtr element, char const* name) {
    Color value = Color::Grey;
    return _readColor(element, name, false, value) ? value : Color::Grey;
}

Widget* WidgetHelper::_extractParent(xmlNodePtr element, WidgetManager* manager) {
    int id = -1;
    // A negative id means no parent, and the manager is not asked for it.
    if (!manager || !_readInt(element, "parent", id) || id < 0)
        return nullptr;
    return manager->getWidget(id);
}

int WidgetHelper::_extractLayer(xmlNodePtr element) {
    int layer = 1;
    if (!_readInt(element, "layer", layer))
        return 1;
    // Layer 1 is the default, and a negative layer falls back to it as well. Layer 0 is kept.
    return layer < 0 ? 1 : layer;
}

int WidgetHelper::_extractPriority(xmlNodePtr element) {
    int priority = 0;
    if (!_readInt(element, "priority", priority))
        return 0;
    return priority < 0 ? 0 : priority;
}

Vector2 WidgetHelper::_parseScreenCoordToScreen(xmlNodePtr element, char const* name) {
    Vector2 value(0.0f, 0.0f);
    return _readScreenCoord(element, name, value) ? value : Vector2(0.0f, 0.0f);
}

Vector2 WidgetHelper::_parseRealWorldToScreen(xmlNodePtr element, char const* name) {
    Vector2 value(0.0f, 0.0f);
    if (!_readPair(element, name, value))
        return Vector2(0.0f, 0.0f);
    Vector2 const screen = ScreenCoord::screenSizeFromRealWorldSize(value);
    // A missing attribute and a result that is not finite both come back as (0, 0), which
    // _parseSizeToScreen takes as "no real-world size given".
    return finite2(screen) ? screen : Vector2(0.0f, 0.0f);
}

// ---------------------------------------------------------------- placement

Vector2 WidgetHelper::_parseSizeToScreen(xmlNodePtr element, Widget* existing) {
    // A size in millimetres wins outright: if either component is not zero, size and the aspect
    // attributes are not looked at.
    Vector2 size = _parseRealWorldToScreen(element, "sizeMM");
    if (size.x != 0.0f || size.y != 0.0f)
        return size;
    size = _parseScreenCoordToScreen(element, "size");
    float ratio = 1.0f;
    bool const forced = _readAspect(element, "forceAspect", ratio);
    bool keep = false;
    bool const keepGiven = _readBool(element, "keepAspect", keep);
    // With neither aspect attribute the size stands as written. The test asks whether keepAspect
    // is present, not whether it is true.
    if (!forced && !keepGiven)
        return size;
    if (!forced)
        ratio = 1.0f;
    // Keeping the existing widget's aspect takes precedence over forceAspect. If its base size has
    // no usable aspect, for example a height of 0, the forced ratio is used, or the written size
    // when there is none.
    if (keep && existing) {
        Vector2 const base = existing->getBaseSize();
        float const kept = base.y != 0.0f ? base.x / base.y : 0.0f;
        if (kept > 0.0f && std::isfinite(kept)) {
            ratio = kept;
        } else {
            logBad(element, "keepAspect", "has no positive aspect to keep, skipped", "true");
            if (!forced)
                return size;
        }
    }
    std::string const basis = LayoutReader::lowered(_parseString(element, "aspectBasis"));
    // The basis is the side that stays; the other is derived from it. With ratio 2 and size 100 x
    // 80, height gives 160 x 80, and any other basis, or none, gives 100 x 50.
    if (basis == "height" || basis == "y")
        size.x = size.y * ratio;
    else
        size.y = size.x / ratio;
    return size;
}

Vector2 WidgetHelper::_parsePositionToScreen(xmlNodePtr element, Widget* parent, Vector2 const& size) {
    Vector2 result(0.0f, 0.0f);
    Vector2 justify;
    if (parent) {
        Vector2 const scale = parent->getWorldScale2D();
        Vector2 const parentSize(parent->getBaseSize().x * scale.x, parent->getBaseSize().y * scale.y);
        Vector2 const world = parent->getWorldPosition2D();
        Vector2 fractions;
        if (_readPair(element, "posByParentSize", fractions)) {
            // The parent's position is its centre, hence the 0.5: fractions (0.5, 0.5) give the
            // centre, (0, 0) and (1, 1) opposite corners.
            result = world + Vector2(parentSize.x * (fractions.x - 0.5f), parentSize.y * (fractions.y - 0.5f));
        } else if (_readPair(element, "justifyWidgetByParent", justify)) {
            // Lines up edges rather than centres. With a parent centred at 100 and 200 wide and a
            // widget 40 wide, justify 0 gives 100 - 100 + 0 + 20 = 20, so the left edges meet at
            // 0, and justify 1 gives 180, so the right edges meet at 200.
            result.x = world.x - parentSize.x / 2 + justify.x * parentSize.x - (justify.x - 0.5f) * size.x;
            result.y = world.y - parentSize.y / 2 + justify.y * parentSize.y - (justify.y - 0.5f) * size.y;
        } else {
            result = parent->getLocalPosition2D();
            if (_parseBool(element, "parentSizeOffsetY"))
                result.y += parentSize.y;
            if (_parseBool(element, "parentSizeOffsetX"))
                result.x += parentSize.x;
            if (_parseBool(element, "parentLineUpY"))
                result.y += (parentSize.y + size.y) / 2;
            if (_parseBool(element, "parentLineUpX"))
                result.x += (parentSize.x + size.x) / 2;
        }
    }
    if (_readPair(element, "justifyWidget", justify)) {
        Vector2 const screen = ScreenCoord::getScreenResolution();
        // Replaces both coordinates, so whatever was worked out from the parent is dropped. On a
        // screen 1000 wide a widget 100 wide lands at 50 for justify 0 and at 950 for 1, fully on
        // screen in both cases.
        result.x = justify.x * screen.x - (justify.x - 0.5f) * size.x;
        result.y = justify.y * screen.y - (justify.y - 0.5f) * size.y;
    }
    // Added last, so pos is an offset from the anchor chosen above, and an absolute position when
    // there is none.
    result += _parseScreenCoordToScreen(element, "pos");
    return finite2(result) ? result : Vector2(0.0f, 0.0f);
}

// ---------------------------------------------------------------- loading

int32_t WidgetHelper::_readLayout(std::string const& path, int policy, LoadedFile& out) {
    // Reads and parses one file without touching any widget. On success the caller has to pass
    // out.doc to XML::cleanupDoc, and only after it is done with root, which points into that
    // document.
    out.path = path;
    FileRead read;
    readWhole(path, static_cast<FileManager::PlatformPolicy>(policy), read);
    if (read.tooLarge) {
        Logger::printf(kTag, 4, "WidgetHelper: layout %s is larger than %u bytes, not read\n", path.c_str(),
                       kMaxFileBytes);
        return kLoadUnreadable;
    }
    if (!read.found) {
        Logger::printf(kTag, 4, "WidgetHelper: layout %s could not be read\n", path.c_str());
        return kLoadUnreadable;
    }
    out.root = XML::loadDocMemory(read.data.data(), static_cast<unsigned int>(read.data.size()), "Widgets", out.doc);
    if (!out.root) {
        Logger::printf(kTag, 4, "WidgetHelper: layout %s is not XML with the root \"Widgets\"\n", path.c_str());
        return kLoadNotLayout;
    }
    return kLoadOK;
}

void WidgetHelper::loadWidgetsXML(std::string const& path, WidgetManager* manager, SharedPtr<Callback> callback) {
    if (mCallbackMap.count(path)) {
        Logger::printf(kTag, 3, "WidgetHelper: layout %s is being loaded already, call ignored\n", path.c_str());
        return;
    }
    // References into a std::map stay valid when other entries are added, so params can be used
    // until this entry is erased.
    LoadPassThroughParams& params = mCallbackMap[path];
    params.manager = manager;
    params.callback = callback;

    // The chain: requested file first, then its base, the base's base and so on.
    std::vector<LoadedFile> chain(1);
    // Only this result is reported to the callback. A base that fails to load merely ends the
    // chain, and the files read so far are still applied.
    int32_t result = _readLayout(path, FileManager::PP_TryPlatformTags, chain[0]);
    if (result == kLoadOK) {
        std::vector<std::string> seen(1, PlatformManager::getInstancePtr()->stripPlatformSpecificFilename(path));
        while (true) {
            std::string base;
            if (!attrText(chain.back().root, "baseLayoutFile", base) || base.empty())
                break;
            std::string const key = PlatformManager::getInstancePtr()->stripPlatformSpecificFilename(base);
            // Names are compared with their platform part stripped, so two layouts that name each
            // other as base end the chain instead of looping.
            if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
                Logger::printf(kTag, 4, "WidgetHelper: base layout %s of %s is already in the chain, chain ended\n",
                               base.c_str(), chain.back().path.c_str());
                break;
            }
            // The chain includes the requested file, so this allows kMaxBaseDepth bases besides
            // it.
            if (static_cast<int>(chain.size()) > kMaxBaseDepth) {
                Logger::printf(kTag, 4, "WidgetHelper: base layouts of %s deeper than %d, chain ended\n",
                               path.c_str(), kMaxBaseDepth);
                break;
            }
            LoadedFile next;
            if (_readLayout(base, FileManager::PP_ExactName, next) != kLoadOK)
                break;
            seen.push_back(key);
            chain.push_back(next);
        }
        // One budget for the whole chain, prototypes and widgets together, not one for each file.
        int budget = kMaxElementsPerLoad;
        // Testing before decrementing lets the unsigned index run down to 0: a chain of three is
        // applied as 2, 1, 0, base first. The other way round, the base would overwrite the
        // settings of the file built on it.
        for (size_t i = chain.size(); i-- > 0;) {
            mFilesToRead.push_back(chain[i].path);
            if (manager)
                _applyFile(chain[i], manager, budget);
            mFilesToRead.pop_back();
        }
        if (!manager)
            Logger::printf(kTag, 4, "WidgetHelper: layout %s loaded without a widget manager\n", path.c_str());
    }
    for (LoadedFile& file : chain)
        XML::cleanupDoc(file.doc);
    mCurrentFile.clear();

    // Take the entry out before answering, so that the callback may load the same path again
    // only once it has returned: the entry stays until then.
    SharedPtr<Callback> const answer = params.callback;
    if (answer) {
        int32_t record = result;
        // The callback gets the address of a local copy, so it must read the result during the
        // call and not keep the pointer.
        answer->invoke(&record);
    }
    mCallbackMap.erase(path);
    // Widgets made from prototypes are copies with their own settings, so the prototypes can go
    // now.
    _clearPrototypes();
}

void WidgetHelper::_applyFile(LoadedFile const& file, WidgetManager* manager, int& budget) {
    mCurrentFile = file.path;
    texturePath.clear();
    attrText(file.root, "texturePath", texturePath);
    Logger::printf(kTag, 1, "root element: %s\n", reinterpret_cast<char const*>(file.root->name));
    // Runs over the whole file before any widget is made, so a Widget element may use a prototype
    // that is written further down.
    _createAndUpdateWidgetPrototypes(file.root, budget);
    Logger::printf(kTag, 1, "WidgetHelper loadWidgetsXML - parsing widgets\n");
    for (xmlNodePtr child = file.root->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        Logger::printf(kTag, 1, "node name: %s\n", reinterpret_cast<char const*>(child->name));
        if (std::strcmp(reinterpret_cast<char const*>(child->name), "Widget") != 0)
            continue;
        if (budget <= 0) {
            // Only the first skipped element finds the budget at exactly 0 and logs; from then on
            // it is negative. As the budget is shared, the message appears once in a load.
            if (budget-- == 0)
                Logger::printf(kTag, 4, "WidgetHelper: %s has more than %d elements, the rest skipped\n",
                               file.path.c_str(), kMaxElementsPerLoad);
            continue;
        }
        --budget;
        Logger::printf(kTag, 1, "WidgetHelper loadWidgetsXML - found widget");
        WidgetType type;
        if (!_readKind(child, type))
            continue;
        // The parent is looked up among the widgets the manager has now, so it has to come from an
        // earlier element or file, or exist before the load.
        Widget* const parent = _extractParent(child, manager);
        Widget* const created = _createBaseWidget(child, type, parent, manager);
        // Only new widgets are added. An updated one gives null here and keeps the priority it was
        // added with.
        if (created)
            manager->addWidget(created, _extractPriority(child));
    }
}

bool WidgetHelper::_readKind(xmlNodePtr element, WidgetType& type) {
    std::string name;
    if (!attrText(element, "type", name)) {
        Logger::printf(kTag, 3, "WidgetHelper: %s:%ld element without a type, skipped\n", mCurrentFile.c_str(),
                       lineOf(element));
        return false;
    }
    if (!Widget::getWidgetTypeFromString(name, type)) {
        logBad(element, "type", "names no widget kind, element skipped", name);
        return false;
    }
    return true;
}

void WidgetHelper::_createAndUpdateWidgetPrototypes(xmlNodePtr root, int& budget) {
    for (xmlNodePtr child = root->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE ||
            std::strcmp(reinterpret_cast<char const*>(child->name), "WidgetPrototype") != 0)
            continue;
        if (budget <= 0) {
            if (budget-- == 0)
                Logger::printf(kTag, 4, "WidgetHelper: %s has more than %d elements, the rest skipped\n",
                               mCurrentFile.c_str(), kMaxElementsPerLoad);
            continue;
        }
        --budget;
        std::string const name = _parseString(child, "name");
        Logger::printf(kTag, 1, "Loading widget prototype: %s\n", name.c_str());
        WidgetType type;
        if (!_readKind(child, type))
            continue;
        auto const found = mPrototypes.find(name);
        Widget* const existing = found != mPrototypes.end() ? found->second : nullptr;
        // A prototype may be refined by a later element of the same name, but its kind is fixed by
        // the first; a mismatch leaves the earlier one as it was.
        if (existing && existing->getType() != type) {
            logBad(child, "type", "differs from the earlier prototype of that name, skipped", name);
            continue;
        }
        Vector2 const size = _parseSizeToScreen(child, nullptr);
        Vector2 const position = _parsePositionToScreen(child, nullptr, size);
        Widget* const widget = _createAndUpdateWidget(child, nullptr, type, -1, position, size, existing);
        // The map takes ownership of a new prototype. A refined one is in it already.
        if (widget && !existing)
            mPrototypes[name] = widget;
    }
}

Widget* WidgetHelper::_createBaseWidget(xmlNodePtr element, WidgetType type, Widget* parent, WidgetManager* manager) {
    int id = -1;
    if (!_readInt(element, "id", id))
        id = -1;
    if (id > kMaxLayoutWidgetId) {
        logBad(element, "id", "is above the largest widget id, the widget has none", std::to_string(id));
        id = -1;
    }
    // An id the manager knows means "update this widget"; that is how a layout adjusts the widgets
    // of its base. Without a usable id the element makes a new widget.
    Widget* existing = id >= 0 ? manager->getWidget(id) : nullptr;
    Vector2 size;
    Vector2 position;
    if (existing) {
        if (existing->getType() != type)
            return nullptr;
        // The size comes first because the justified and lined-up positions depend on it.
        size = _parseSizeToScreen(element, existing);
        position = _parsePositionToScreen(element, parent, size);
        // Position and size are applied only if the element has these very attributes, so one that
        // changes, say, just visible leaves the widget where it is.
        if (XML::attrExists(element, "pos"))
            existing->setLocalPosition2D(position);
        if (XML::attrExists(element, "size"))
            existing->setBaseSize(size);
    } else {
        size = _parseSizeToScreen(element, nullptr);
        position = _parsePositionToScreen(element, parent, size);
    }
    Widget* const widget = _createAndUpdateWidget(element, parent, type, id, position, size, existing);
    // Null for an updated widget tells _applyFile not to add it to the manager a second time.
    return existing ? nullptr : widget;
}

Widget* WidgetHelper::_createAndUpdateWidget(xmlNodePtr element, Widget* parent, WidgetType type, int id,
                                             Vector2 const& position, Vector2 const& size, Widget* existing) {
    // An element without the attribute looks up this name, which finds nothing unless a prototype
    // is called that.
    std::string prototypeName = "NONE";
    attrText(element, "prototype", prototypeName);
    auto const found = mPrototypes.find(prototypeName);
    Widget* const prototype = found != mPrototypes.end() ? found->second : nullptr;
    Widget* widget = existing;
    if (!widget) {
        WidgetKindEntry const* const kind = findWidgetKind(type);
        if (!kind) {
            // The manipulator among them: a layout only updates one that a screen made.
            if (type != WT_MANIPULATOR)
                Logger::printf(kTag, 3,
                               "WidgetHelper: widget kind %u is not built in this engine, element skipped\n",
                               static_cast<unsigned>(type));
            return nullptr;
        }
        widget = kind->create(id, position, size);
        // Prototypes matter only at creation; an existing widget ignores the attribute and takes
        // just the element's own settings.
        _copyFromPrototype(element, widget, prototype, parent);
    }
    // Must follow the prototype copy, so that the element's own attributes override the copied
    // ones. The shared attributes come after the kind's own and have the last word.
    widget->readLayout(LayoutReader(element, parent));
    _updateBaseWidget(element, widget);
    return widget;
}

void WidgetHelper::_copyFromPrototype(xmlNodePtr element, Widget* widget, Widget* prototype, Widget* parent) {
    if (!prototype || prototype == widget)
        return;
    if (prototype->getType() != widget->getType()) {
        Logger::printf(kTag, 4, "Error! widget and its prototype are different types: %d is %d, prototype is %d\n",
                       widget->getWidgetNameAsInt(), static_cast<int>(widget->getType()),
                       static_cast<int>(prototype->getType()));
        return;
    }
    WidgetKindEntry const* const kind = findWidgetKind(widget->getType());
    if (!kind)
        return;
    // The name is the widget's id, so it is put back after the copy; otherwise the widget could
    // end up under the prototype's id.
    std::string const name = widget->getName();
    kind->copy(*widget, *prototype);
    widget->setName(name);
    // Worked out again after the copy, because keepAspect now has to refer to the size taken from
    // the prototype. Without pos or size the copied values stand.
    Vector2 const size = _parseSizeToScreen(element, widget);
    Vector2 const position = _parsePositionToScreen(element, parent, size);
    if (XML::attrExists(element, "pos"))
        widget->setLocalPosition2D(position);
    if (XML::attrExists(element, "size"))
        widget->setBaseSize(size);
}

// Changes only what the element names, so a prototype's or base layout's settings survive. The
// exception is an unknown orientation word, which sets PortraitUp.
void WidgetHelper::_updateBaseWidget(xmlNodePtr element, Widget* widget) {
    bool flag = false;
    if (_readBool(element, "visible", flag))
        widget->setVisible(flag);
    if (_readBool(element, "enabled", flag))
        widget->setEnabled(flag);
    std::string orientation;
    if (attrText(element, "orientation", orientation)) {
        std::string const name = LayoutReader::lowered(orientation);
        WidgetOrientation value = PortraitUp;
        if (name == "portrait_down")
            value = PortraitDown;
        else if (name == "landscape_down")
            value = LandscapeDown;
        else if (name == "landscape_up")
            value = LandscapeUp;
        widget->setOrientation(value);
    }
    int layer = 1;
    if (_readInt(element, "layer", layer)) {
        // Too high a layer is skipped and the widget keeps its own, while a negative one is set to
        // 1.
        if (layer > kMaxLayer)
            logBad(element, "layer", "is above the highest layer, skipped", std::to_string(layer));
        else
            widget->setLayer(layer < 0 ? 1 : layer);
    }
}

// ---------------------------------------------------------------- textures

SharedPtr<Texture> WidgetHelper::_getTexture(std::string const& name) {
    // An empty name gives a null texture instead of a lookup of the bare texture path.
    if (name.empty())
        return SharedPtr<Texture>();
    return TextureManager::getManager()->getTexture(texturePath + name);
}

std::string WidgetHelper::_getTextureName(xmlNodePtr element) {
    for (int i = 0; i < numTextureTags; ++i) {
        std::string text;
        if (attrText(element, textureTags[i], text) && !text.empty())
            return texturePath + text;
    }
    return std::string();
}

// Lists textures without creating widgets. It covers only the file itself, not its bases or
// prototypes, and takes at most one name from each Widget element. Names are appended to what the
// list holds, and repeated ones are kept.
bool WidgetHelper::getTextureNames(std::string const& path, std::vector<std::string>& names) {
    LoadedFile file;
    if (_readLayout(path, FileManager::PP_TryPlatformTags, file) != kLoadOK) {
        XML::cleanupDoc(file.doc);
        return false;
    }
    texturePath.clear();
    attrText(file.root, "texturePath", texturePath);
    int budget = kMaxElementsPerLoad;
    for (xmlNodePtr child = file.root->children; child && budget > 0; child = child->next) {
        if (child->type != XML_ELEMENT_NODE || std::strcmp(reinterpret_cast<char const*>(child->name), "Widget") != 0)
            continue;
        --budget;
        std::string const name = _getTextureName(child);
        if (!name.empty())
            names.push_back(name);
    }
    XML::cleanupDoc(file.doc);
    return true;
}

void WidgetHelper::_clearPrototypes() {
    for (auto& entry : mPrototypes)
        delete entry.second;
    mPrototypes.clear();
}

// ---------------------------------------------------------------- spacing helpers

float WidgetHelper::getSpacingScale() {
    Vector2 const design = ScreenCoord::getDesignResolution();
    Vector2 const screen = ScreenCoord::getScreenResolution();
    // Design aspect over screen aspect, doubled. A 3:2 design on a 2:1 screen gives 1.5 / 2 * 2 =
    // 1.5. The result drops below 1, where pullTowardsCenter begins to act, only when the screen's
    // aspect is more than twice the design's.
    return (design.x / design.y) / (screen.x / screen.y) * 2.0f;
}

Vector2 WidgetHelper::pullTowardsCenter(Vector2 const& point, float factor) {
    // Only ever pulls inwards: a factor of 1 or more leaves the point alone instead of pushing it
    // out.
    if (factor >= 1.0f)
        return point;
    float const centre = ScreenCoord::getScreenResolution().x / 2.0f;
    // Scales the horizontal distance from the screen centre. On a screen 1000 wide with factor
    // 0.5, x = 900 becomes (900 - 500) * 0.5 + 500 = 700; y is kept.
    return Vector2((point.x - centre) * factor + centre, point.y);
}

// Works from the widget's current position, so repeated calls with a factor below 1 add up and
// move it closer each time.
void WidgetHelper::pullTowardsCenter(Widget* widget, float factor) {
    if (widget)
        widget->setLocalPosition2D(pullTowardsCenter(widget->getLocalPosition2D(), factor));
}

void WidgetHelper::pullTowardsCenter(Widget* widget) { pullTowardsCenter(widget, getSpacingScale()); }

void WidgetHelper::setCurtainPositions(float amount, Widget* left, Widget* right) {
    (void)amount;
    if (left)
        left->setLocalPosition2D(left->getLocalPosition2D());
    if (right)
        right->setLocalPosition2D(right->getLocalPosition2D());
}

} // namespace Vostrel
