#include "Vostrel/widgets/WidgetHelper.h"

#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/FileReadAnswer.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PlatformManager.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/core/XML.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_Animation.h"
#include "Vostrel/widgets/Widget_Canvas.h"
#include "Vostrel/widgets/Widget_ColorPicker.h"
#include "Vostrel/widgets/Widget_ClassicControls.h"
#include "Vostrel/widgets/Widget_FingerCatcher.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "Vostrel/widgets/Widget_IconList.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_MovingTextBox.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "Vostrel/widgets/Widget_ProgressBar.h"
#include "Vostrel/widgets/Widget_ScoreCounter.h"
#include "Vostrel/widgets/Widget_ScrollableCamera.h"
#include "Vostrel/widgets/Widget_ScrollableGroup.h"
#include "Vostrel/widgets/Widget_ScrollableSet.h"
#include "Vostrel/widgets/Widget_SlideWheel.h"
#include "Vostrel/widgets/Widget_Slider.h"
#include "Vostrel/widgets/Widget_Spinner.h"
#include "Vostrel/widgets/Widget_TimedButton.h"
#include "Vostrel/widgets/Widget_Toggle.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Vostrel {

std::map<std::string, WidgetHelper::LoadPassThroughParams> WidgetHelper::mCallbackMap;
std::list<std::string> WidgetHelper::mFilesToRead;
std::map<std::string, Widget*> WidgetHelper::mPrototypes;
std::string WidgetHelper::texturePath;
std::string WidgetHelper::mCurrentFile;

char const* const WidgetHelper::textureTags[] = {
    "texName",          "texNormalName",        "texHilightName",   "texActiveName",      "texInactiveName",
    "texBGName",        "texSwatchName",        "texSwatchHilightName", "texScrollBarName", "texIconHilightName",
    "texOnName",        "texOffName",           "texHandleName",
};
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
    FileManager::getInstancePtr()->readFile(path, CreateMemberCallbackPtr(read, &FileRead::onRead), PropertyList(),
                                            policy);
}

long lineOf(xmlNodePtr element) { return element ? xmlGetLineNo(element) : 0; }

void logBad(xmlNodePtr element, char const* name, char const* what, std::string const& text) {
    Logger::printf(kTag, 3, "WidgetHelper: %s:%ld attribute \"%s\" %s: \"%s\"\n", WidgetHelper::mCurrentFile.c_str(),
                   lineOf(element), name, what, text.c_str());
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
    errno = 0;
    long const value = std::strtol(cursor, &end, 10);
    if (end == cursor) {
        out = 0;
        return false;
    }
    cursor = end;
    overflow = errno == ERANGE || value > INT_MAX || value < INT_MIN;
    out = static_cast<int>(std::max<long>(INT_MIN, std::min<long>(INT_MAX, value)));
    return true;
}

bool scanFloatAt(char const*& cursor, float& out) {
    skipBlanks(cursor);
    char* end = nullptr;
    float const value = std::strtof(cursor, &end);
    if (end == cursor) {
        out = 0.0f;
        return false;
    }
    cursor = end;
    out = value;
    return true;
}

bool restIsBlank(char const* cursor) {
    skipBlanks(cursor);
    return *cursor == 0;
}

std::string lowered(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool finite2(Vector2 const& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

} // namespace

// ---------------------------------------------------------------- value readers

bool WidgetHelper::_readInt(xmlNodePtr element, char const* name, int& out) {
    std::string text;
    if (!attrText(element, name, text))
        return false;
    char const* cursor = text.c_str();
    bool overflow = false;
    int value = 0;
    bool const read = scanIntAt(cursor, value, overflow);
    if (overflow) {
        logBad(element, name, "is out of range, skipped", text);
        return false;
    }
    if (!read || !restIsBlank(cursor))
        logBad(element, name, "is not a whole number", text);
    out = value;
    return true;
}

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
    bool wellFormed = scanFloatAt(cursor, relative[0]) && scanFloatAt(cursor, relative[1]);
    if (wellFormed && scanIntAt(cursor, offset[0], overflow)) {
        char const* before = cursor;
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
        ratio = height == 0 ? 0.0f : float(width) / float(height);
    }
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

std::string WidgetHelper::_parseString(xmlNodePtr element, char const* name) {
    std::string text;
    attrText(element, name, text);
    return text;
}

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
    if (!manager || !_readInt(element, "parent", id) || id < 0)
        return nullptr;
    return manager->getWidget(id);
}

int WidgetHelper::_extractLayer(xmlNodePtr element) {
    int layer = 1;
    if (!_readInt(element, "layer", layer))
        return 1;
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
    return finite2(screen) ? screen : Vector2(0.0f, 0.0f);
}

// ---------------------------------------------------------------- placement

Vector2 WidgetHelper::_parseSizeToScreen(xmlNodePtr element, Widget* existing) {
    Vector2 size = _parseRealWorldToScreen(element, "sizeMM");
    if (size.x != 0.0f || size.y != 0.0f)
        return size;
    size = _parseScreenCoordToScreen(element, "size");
    float ratio = 1.0f;
    bool const forced = _readAspect(element, "forceAspect", ratio);
    bool keep = false;
    bool const keepGiven = _readBool(element, "keepAspect", keep);
    if (!forced && !keepGiven)
        return size;
    if (!forced)
        ratio = 1.0f;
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
    std::string const basis = lowered(_parseString(element, "aspectBasis"));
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
            result = world + Vector2(parentSize.x * (fractions.x - 0.5f), parentSize.y * (fractions.y - 0.5f));
        } else if (_readPair(element, "justifyWidgetByParent", justify)) {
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
        result.x = justify.x * screen.x - (justify.x - 0.5f) * size.x;
        result.y = justify.y * screen.y - (justify.y - 0.5f) * size.y;
    }
    result += _parseScreenCoordToScreen(element, "pos");
    return finite2(result) ? result : Vector2(0.0f, 0.0f);
}

// ---------------------------------------------------------------- loading

int32_t WidgetHelper::_readLayout(std::string const& path, int policy, LoadedFile& out) {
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
    LoadPassThroughParams& params = mCallbackMap[path];
    params.manager = manager;
    params.callback = callback;

    // The chain: requested file first, then its base, the base's base and so on.
    std::vector<LoadedFile> chain(1);
    int32_t result = _readLayout(path, FileManager::PP_TryPlatformTags, chain[0]);
    if (result == kLoadOK) {
        std::vector<std::string> seen(1, PlatformManager::getInstancePtr()->stripPlatformSpecificFilename(path));
        while (true) {
            std::string base;
            if (!attrText(chain.back().root, "baseLayoutFile", base) || base.empty())
                break;
            std::string const key = PlatformManager::getInstancePtr()->stripPlatformSpecificFilename(base);
            if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
                Logger::printf(kTag, 4, "WidgetHelper: base layout %s of %s is already in the chain, chain ended\n",
                               base.c_str(), chain.back().path.c_str());
                break;
            }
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
        int budget = kMaxElementsPerLoad;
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
        answer->invoke(&record);
    }
    mCallbackMap.erase(path);
    _clearPrototypes();
}

void WidgetHelper::_applyFile(LoadedFile const& file, WidgetManager* manager, int& budget) {
    mCurrentFile = file.path;
    texturePath.clear();
    attrText(file.root, "texturePath", texturePath);
    Logger::printf(kTag, 1, "root element: %s\n", reinterpret_cast<char const*>(file.root->name));
    _createAndUpdateWidgetPrototypes(file.root, budget);
    Logger::printf(kTag, 1, "WidgetHelper loadWidgetsXML - parsing widgets\n");
    for (xmlNodePtr child = file.root->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        Logger::printf(kTag, 1, "node name: %s\n", reinterpret_cast<char const*>(child->name));
        if (std::strcmp(reinterpret_cast<char const*>(child->name), "Widget") != 0)
            continue;
        if (budget <= 0) {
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
        Widget* const parent = _extractParent(child, manager);
        Widget* const created = _createBaseWidget(child, type, parent, manager);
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
        if (existing && existing->getType() != type) {
            logBad(child, "type", "differs from the earlier prototype of that name, skipped", name);
            continue;
        }
        Vector2 const size = _parseSizeToScreen(child, nullptr);
        Vector2 const position = _parsePositionToScreen(child, nullptr, size);
        Widget* const widget = _createAndUpdateWidget(child, nullptr, type, -1, position, size, existing);
        if (widget && !existing)
            mPrototypes[name] = widget;
    }
}

Widget* WidgetHelper::_createBaseWidget(xmlNodePtr element, WidgetType type, Widget* parent, WidgetManager* manager) {
    int id = -1;
    if (!_readInt(element, "id", id))
        id = -1;
    Widget* existing = id >= 0 ? manager->getWidget(id) : nullptr;
    Vector2 size;
    Vector2 position;
    if (existing) {
        if (existing->getType() != type)
            return nullptr;
        size = _parseSizeToScreen(element, existing);
        position = _parsePositionToScreen(element, parent, size);
        if (XML::attrExists(element, "pos"))
            existing->setLocalPosition2D(position);
        if (XML::attrExists(element, "size"))
            existing->setBaseSize(size);
    } else {
        size = _parseSizeToScreen(element, nullptr);
        position = _parsePositionToScreen(element, parent, size);
    }
    Widget* const widget = _createAndUpdateWidget(element, parent, type, id, position, size, existing);
    return existing ? nullptr : widget;
}

Widget* WidgetHelper::_constructKind(WidgetType type, int id, Vector2 const& position, Vector2 const& size) {
    switch (type) {
    case WT_CLASSIC_CONTROLS:
        return new Widget_ClassicControls(id, position, size);
    case WT_PUSH_BUTTON:
        return new Widget_PushButton(id, position, size);
    case WT_CANVAS:
        return new Widget_Canvas(id, position, size);
    case WT_TOGGLE:
        return new Widget_Toggle(id, position, size);
    case WT_LABEL:
        return new Widget_Label(id, position, size);
    case WT_GROUP:
        return new Widget_Group(id, position, size);
    case WT_FINGER_CATCHER:
        return new Widget_FingerCatcher(id, position, size);
    case WT_SPINNER:
        return new Widget_Spinner(id, position, size);
    case WT_TIMED_BUTTON:
        return new Widget_TimedButton(id, position, size);
    case WT_COLOR_PICKER:
        return new Widget_ColorPicker(id, position, size);
    case WT_PROGRESS_BAR:
        return new Widget_ProgressBar(id, position, size);
    case WT_SCROLLABLE_SET:
        return new Widget_ScrollableSet(id, position, size);
    case WT_SCROLLABLE_GROUP:
        return new Widget_ScrollableGroup(id, position, size);
    case WT_SCORE_COUNTER:
        return new Widget_ScoreCounter(id, position, size);
    case WT_SCROLLABLE_CAMERA:
        return new Widget_ScrollableCamera(id, position, size);
    case WT_SLIDER:
        return new Widget_Slider(id, position, size);
    case WT_ICON_LIST:
        return new Widget_IconList(id, position, size);
    case WT_SLIDEWHEEL:
        return new Widget_SlideWheel(id, position, size);
    case WT_MOVING_TEXT_BOX:
        return new Widget_MovingTextBox(id, position, size);
    case WT_ANIMATION:
        return new Widget_Animation(id, position, size);
    case WT_MANIPULATOR:
        return nullptr; // a layout only updates an existing one
    default:
        Logger::printf(kTag, 3, "WidgetHelper: widget kind %u is not built in this engine, element skipped\n",
                       static_cast<unsigned>(type));
        return nullptr;
    }
}

Widget* WidgetHelper::_createAndUpdateWidget(xmlNodePtr element, Widget* parent, WidgetType type, int id,
                                             Vector2 const& position, Vector2 const& size, Widget* existing) {
    std::string prototypeName = "NONE";
    attrText(element, "prototype", prototypeName);
    auto const found = mPrototypes.find(prototypeName);
    Widget* const prototype = found != mPrototypes.end() ? found->second : nullptr;
    Widget* widget = existing;
    if (!widget) {
        widget = _constructKind(type, id, position, size);
        if (!widget)
            return nullptr;
        _copyFromPrototype(element, widget, prototype, parent);
    }
    _applyKind(element, widget, parent);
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
    std::string const name = widget->getName();
    switch (widget->getType()) {
    case WT_CLASSIC_CONTROLS:
        *static_cast<Widget_ClassicControls*>(widget) = *static_cast<Widget_ClassicControls*>(prototype);
        break;
    case WT_PUSH_BUTTON:
        *static_cast<Widget_PushButton*>(widget) = *static_cast<Widget_PushButton*>(prototype);
        break;
    case WT_CANVAS:
        *static_cast<Widget_Canvas*>(widget) = *static_cast<Widget_Canvas*>(prototype);
        break;
    case WT_TOGGLE:
        *static_cast<Widget_Toggle*>(widget) = *static_cast<Widget_Toggle*>(prototype);
        break;
    case WT_LABEL:
        *static_cast<Widget_Label*>(widget) = *static_cast<Widget_Label*>(prototype);
        break;
    case WT_GROUP:
        *static_cast<Widget_Group*>(widget) = *static_cast<Widget_Group*>(prototype);
        break;
    case WT_FINGER_CATCHER:
        *static_cast<Widget_FingerCatcher*>(widget) = *static_cast<Widget_FingerCatcher*>(prototype);
        break;
    case WT_SPINNER:
        *static_cast<Widget_Spinner*>(widget) = *static_cast<Widget_Spinner*>(prototype);
        break;
    case WT_TIMED_BUTTON:
        *static_cast<Widget_TimedButton*>(widget) = *static_cast<Widget_TimedButton*>(prototype);
        break;
    case WT_COLOR_PICKER:
        *static_cast<Widget_ColorPicker*>(widget) = *static_cast<Widget_ColorPicker*>(prototype);
        break;
    case WT_PROGRESS_BAR:
        *static_cast<Widget_ProgressBar*>(widget) = *static_cast<Widget_ProgressBar*>(prototype);
        break;
    case WT_SCROLLABLE_SET:
        *static_cast<Widget_ScrollableSet*>(widget) = *static_cast<Widget_ScrollableSet*>(prototype);
        break;
    case WT_SCROLLABLE_GROUP:
        *static_cast<Widget_ScrollableGroup*>(widget) = *static_cast<Widget_ScrollableGroup*>(prototype);
        break;
    case WT_SCORE_COUNTER:
        *static_cast<Widget_ScoreCounter*>(widget) = *static_cast<Widget_ScoreCounter*>(prototype);
        break;
    case WT_SCROLLABLE_CAMERA:
        *static_cast<Widget_ScrollableCamera*>(widget) = *static_cast<Widget_ScrollableCamera*>(prototype);
        break;
    case WT_SLIDER:
        *static_cast<Widget_Slider*>(widget) = *static_cast<Widget_Slider*>(prototype);
        break;
    case WT_ICON_LIST:
        *static_cast<Widget_IconList*>(widget) = *static_cast<Widget_IconList*>(prototype);
        break;
    case WT_SLIDEWHEEL:
        *static_cast<Widget_SlideWheel*>(widget) = *static_cast<Widget_SlideWheel*>(prototype);
        break;
    case WT_MOVING_TEXT_BOX:
        *static_cast<Widget_MovingTextBox*>(widget) = *static_cast<Widget_MovingTextBox*>(prototype);
        break;
    case WT_ANIMATION:
        // The copy makes its own actor with the prototype's requests; the prototype goes at
        // the end of the load.
        *static_cast<Widget_Animation*>(widget) = *static_cast<Widget_Animation*>(prototype);
        break;
    default:
        return;
    }
    widget->setName(name);
    Vector2 const size = _parseSizeToScreen(element, widget);
    Vector2 const position = _parsePositionToScreen(element, parent, size);
    if (XML::attrExists(element, "pos"))
        widget->setLocalPosition2D(position);
    if (XML::attrExists(element, "size"))
        widget->setBaseSize(size);
}

void WidgetHelper::_applyKind(xmlNodePtr element, Widget* widget, Widget* parent) {
    switch (widget->getType()) {
    case WT_CLASSIC_CONTROLS:
        _updateWidgetClassicControls(element, static_cast<Widget_ClassicControls*>(widget), parent);
        break;
    case WT_PUSH_BUTTON:
        _updateWidgetPushButton(element, static_cast<Widget_PushButton*>(widget), parent);
        break;
    case WT_CANVAS:
        _updateWidgetCanvas(element, static_cast<Widget_Canvas*>(widget), parent);
        break;
    case WT_TOGGLE:
        _updateWidgetToggle(element, static_cast<Widget_Toggle*>(widget), parent);
        break;
    case WT_LABEL:
        _updateWidgetLabel(element, static_cast<Widget_Label*>(widget), parent);
        break;
    case WT_GROUP:
        _updateWidgetGroup(element, static_cast<Widget_Group*>(widget), parent);
        break;
    case WT_FINGER_CATCHER:
        _updateWidgetFingerCatcher(element, static_cast<Widget_FingerCatcher*>(widget), parent);
        break;
    case WT_SPINNER:
        _updateWidgetSpinner(element, static_cast<Widget_Spinner*>(widget));
        break;
    case WT_TIMED_BUTTON:
        _updateWidgetTimedButton(element, static_cast<Widget_TimedButton*>(widget));
        break;
    case WT_COLOR_PICKER:
        _updateWidgetColorPicker(element, static_cast<Widget_ColorPicker*>(widget));
        break;
    case WT_PROGRESS_BAR:
        _updateWidgetProgressBar(element, static_cast<Widget_ProgressBar*>(widget));
        break;
    case WT_SLIDER:
        _updateWidgetSlider(element, static_cast<Widget_Slider*>(widget));
        break;
    case WT_ICON_LIST:
        _updateWidgetIconList(element, static_cast<Widget_IconList*>(widget), parent);
        break;
    case WT_SLIDEWHEEL:
        _updateWidgetSlideWheel(element, static_cast<Widget_SlideWheel*>(widget));
        break;
    case WT_MOVING_TEXT_BOX:
        _updateWidgetMovingTextBox(element, static_cast<Widget_MovingTextBox*>(widget));
        break;
    case WT_ANIMATION:
        _updateWidgetAnimation(element, static_cast<Widget_Animation*>(widget));
        break;
    default:
        break; // kinds without attributes of their own, and the manipulator
    }
}

void WidgetHelper::_updateBaseWidget(xmlNodePtr element, Widget* widget) {
    bool flag = false;
    if (_readBool(element, "visible", flag))
        widget->setVisible(flag);
    if (_readBool(element, "enabled", flag))
        widget->setEnabled(flag);
    std::string orientation;
    if (attrText(element, "orientation", orientation)) {
        std::string const name = lowered(orientation);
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
        if (layer > kMaxLayer)
            logBad(element, "layer", "is above the highest layer, skipped", std::to_string(layer));
        else
            widget->setLayer(layer < 0 ? 1 : layer);
    }
}

// ---------------------------------------------------------------- kind readers

void WidgetHelper::_updateWidgetClassicControls(xmlNodePtr, Widget_ClassicControls*, Widget*) {}
void WidgetHelper::_updateWidgetGroup(xmlNodePtr, Widget_Group*, Widget*) {}
void WidgetHelper::_updateWidgetFingerCatcher(xmlNodePtr, Widget_FingerCatcher*, Widget*) {}

void WidgetHelper::_updateWidgetSpinner(xmlNodePtr element, Widget_Spinner* widget) {
    widget->setTexture(_getTexture(_parseString(element, "texName")));
}

void WidgetHelper::_updateWidgetTimedButton(xmlNodePtr element, Widget_TimedButton* widget) {
    widget->setActiveTexture(_getTexture(_parseString(element, "texActiveName")));
    widget->setInactiveTexture(_getTexture(_parseString(element, "texInactiveName")));
    widget->mMaxTime = _parseFloat(element, "maxTime");
}

void WidgetHelper::_updateWidgetCanvas(xmlNodePtr element, Widget_Canvas* widget, Widget*) {
    float value = 0.0f;
    if (_readFloat(element, "tapDuration", value))
        widget->mTapDuration = value;
    if (_readFloat(element, "tapDistance", value))
        widget->mTapThreshold = value;
}

void WidgetHelper::_updateWidgetLabel(xmlNodePtr element, Widget_Label* widget, Widget*) {
    std::string text = _parseString(element, "font");
    if (!text.empty())
        widget->setFont(text);
    text = _parseString(element, "text");
    if (!text.empty())
        widget->setText(TextManager::getString(text));
    text = _parseString(element, "textNT");
    if (!text.empty())
        widget->setText(text);
    SharedPtr<Texture> texture;
    if (_getTextureAttr(element, "texBGName", texture))
        widget->setTexture(0, texture);
    text = lowered(_parseString(element, "valign"));
    if (!text.empty())
        widget->mVAlign = text == "top"      ? Widget_Label::VALIGN_TOP
                          : text == "bottom" ? Widget_Label::VALIGN_BOTTOM
                                             : Widget_Label::VALIGN_CENTER;
    text = lowered(_parseString(element, "halign"));
    if (!text.empty())
        widget->mHAlign = text == "left"    ? Widget_Label::HALIGN_LEFT
                          : text == "right" ? Widget_Label::HALIGN_RIGHT
                                            : Widget_Label::HALIGN_CENTER;
    static char const* const paddingNames[] = {"textPadding", "paddingL", "paddingR", "paddingT",
                                               "paddingB",    "paddingV", "paddingH"};
    bool anyPadding = false;
    for (char const* name : paddingNames)
        anyPadding = anyPadding || XML::attrExists(element, name);
    if (anyPadding) {
        float all = 0.0f;
        _readFloat(element, "textPadding", all);
        float left = all, right = all, top = all, bottom = all;
        _readFloat(element, "paddingL", left);
        _readFloat(element, "paddingR", right);
        _readFloat(element, "paddingT", top);
        _readFloat(element, "paddingB", bottom);
        float both = 0.0f;
        if (_readFloat(element, "paddingV", both))
            top = bottom = both;
        if (_readFloat(element, "paddingH", both))
            left = right = both;
        widget->setPadding(left, right, top, bottom);
    }
    // The text was placed when it was set, before the alignment was known.
    widget->_setTextTopLeft();
    float value = 0.0f;
    if (_readFloat(element, "angleDegrees", value))
        widget->setRotation(value);
    Color color;
    if (_readColor(element, "bgBlendColorRGBA", true, color))
        widget->mBackgroundColor = color;
    Vector2 tiles;
    if (_readPair(element, "numTiles", tiles)) {
        float aspect = 0.0f;
        if (_readAspect(element, "tileForceAspect", aspect))
            widget->setTile(tiles, aspect);
        else
            widget->setTile(tiles);
        Vector2 offset;
        if (_readPair(element, "tileOffset", offset))
            widget->setTileOffset(offset);
    }
    if (_readColor(element, "textColorRGB", false, color))
        widget->mTextColor = color;
    if (_readFloat(element, "textScale", value) && value != 0.0f) {
        widget->mMaxTextScale = value;
        widget->mTextScale = value;
        widget->_setTextScale();
        widget->_setTextTopLeft();
    }
}

void WidgetHelper::_updateWidgetPushButton(xmlNodePtr element, Widget_PushButton* widget, Widget*) {
    SharedPtr<Texture> texture;
    if (_getTextureAttr(element, "texNormalName", texture))
        widget->setTexture(texture);
    if (_getTextureAttr(element, "texHilightName", texture))
        widget->setHilightTexture(texture);
    std::string text = _parseString(element, "font");
    if (!text.empty())
        widget->setFont(text);
    text = _parseString(element, "text");
    if (!text.empty())
        widget->setDisplayText(TextManager::getString(text));
    text = _parseString(element, "textNT");
    if (!text.empty())
        widget->setDisplayText(text);
    bool flag = false;
    if (_readBool(element, "reactOnDown", flag))
        widget->mReactOnDown = flag;
    float value = 0.0f;
    if (_readFloat(element, "angleDegrees", value))
        widget->setRotation(value);
    Color color;
    if (_readColor(element, "hilightColorRGB", false, color)) {
        widget->mPressedTint = color;
        widget->mPressedTextColor = color;
    }
    if (_readColor(element, "textColorRGB", false, color))
        widget->mTextColor = color;
    if (_readColor(element, "textHilightColorRGB", false, color))
        widget->mPressedTextColor = color;
    if (_readColor(element, "disabledColorRGB", false, color))
        widget->mDisabledTint = color;
    if (_readColor(element, "disabledTextColorRGB", false, color))
        widget->mDisabledTextColor = color;
    Vector2 const size = widget->getSize();
    bool refit = false;
    if (_readFloat(element, "edgePadding", value)) {
        widget->mHorizontalTextPadding = widget->mVerticalTextPadding = value;
        refit = true;
    } else if (_readFloat(element, "edgePaddingRelative", value)) {
        widget->mHorizontalTextPadding = value * size.x;
        widget->mVerticalTextPadding = value * size.y;
        refit = true;
    }
    if (_readFloat(element, "edgePaddingH", value)) {
        widget->mHorizontalTextPadding = value;
        refit = true;
    } else if (_readFloat(element, "edgePaddingRelativeH", value)) {
        widget->mHorizontalTextPadding = value * size.x;
        refit = true;
    }
    if (_readFloat(element, "edgePaddingV", value)) {
        widget->mVerticalTextPadding = value;
        refit = true;
    } else if (_readFloat(element, "edgePaddingRelativeV", value)) {
        widget->mVerticalTextPadding = value * size.y;
        refit = true;
    }
    if (refit)
        widget->_resizeFont();
    Vector2 pair;
    if (_readPair(element, "textOffset", pair))
        widget->mTextOffset = pair;
    else if (_readPair(element, "textOffsetRelative", pair))
        widget->mTextOffset = Vector2(pair.x * size.x, pair.y * size.y);
    if (_readPair(element, "textHilightOffset", pair))
        widget->mTextHilightOffset = pair;
    else if (_readPair(element, "textHilightOffsetRelative", pair))
        widget->mTextHilightOffset = Vector2(pair.x * size.x, pair.y * size.y);
}

void WidgetHelper::_updateWidgetToggle(xmlNodePtr element, Widget_Toggle* widget, Widget*) {
    std::string text;
    if (attrText(element, "font", text))
        widget->setFont(text);
    if (attrText(element, "textOn", text))
        widget->setTextOn(text);
    if (attrText(element, "textOff", text))
        widget->setTextOff(text);
    SharedPtr<Texture> texture;
    if (_getTextureAttr(element, "texOnName", texture))
        widget->setTextureOn(texture);
    if (_getTextureAttr(element, "texOffName", texture))
        widget->setTextureOff(texture);
    if (attrText(element, "align", text))
        widget->mCaptionLayout =
            lowered(text) == "leftright" ? Widget_Toggle::kCaptionsLeftRight : Widget_Toggle::kCaptionsStacked;
    Vector2 pair;
    if (_readPair(element, "interactionRectTopLeft", pair))
        widget->setCustomizeAreaTop(pair);
    if (_readPair(element, "interactionRectBottomRight", pair))
        widget->setCustomizeAreaBottom(pair);
    Color color;
    if (_readColor(element, "textColorRGB", false, color))
        widget->mTextColor = color;
    float value = 0.0f;
    if (_readFloat(element, "textScale", value))
        widget->mTextScale = value == 0.0f ? 1.0f : value;
    bool flag = false;
    if (_readBool(element, "startOn", flag))
        widget->mState = flag;
    if (_readFloat(element, "resetDelay", value))
        widget->setResetDelay(value <= 0.0f ? -1.0f : value);
    int sound = 0;
    if (_readInt(element, "sound", sound))
        widget->setSoundGroup(sound);
}

void WidgetHelper::_updateWidgetColorPicker(xmlNodePtr element, Widget_ColorPicker* widget) {
    // All four grid values are read first and the swatches built once: building after each
    // one would size the table with the other count still unset.
    int counts[2] = {-1, -1};
    char const* const names[2] = {"columnCount", "rowCount"};
    int const current[2] = {widget->mColumnCount, widget->mRowCount};
    for (int i = 0; i < 2; ++i) {
        if (!_readInt(element, names[i], counts[i]))
            counts[i] = -1;
        else if (counts[i] < 2 || counts[i] > kMaxColorPickerCount) {
            logBad(element, names[i], "is out of range, skipped", std::to_string(counts[i]));
            counts[i] = current[i];
        }
    }
    widget->mColumnCount = counts[0];
    widget->mRowCount = counts[1];
    widget->mEdgeAmount = _readFloat(element, "edgeAmount", widget->mEdgeAmount) ? widget->mEdgeAmount : 0.0f;
    float padding = 0.0f;
    _readFloat(element, "edgePadding", padding);
    widget->mEdgePadding = static_cast<int>(std::max(-1.0e6f, std::min(1.0e6f, padding)));
    widget->_setupColorSwatches();
    widget->setTexture(0, _getTexture(_parseString(element, "texBGName")));
    widget->setTexture(1, _getTexture(_parseString(element, "texSwatchName")));
    widget->setTexture(2, _getTexture(_parseString(element, "texSwatchHilightName")));
    widget->mFireOnUp = _parseBool(element, "fireOnUp");
}

void WidgetHelper::_updateWidgetProgressBar(xmlNodePtr element, Widget_ProgressBar* widget) {
    // Names texName0, texName1, ... up to the first absent or empty one; the first two are used.
    for (int slot = 0; slot < kMaxElementsPerLoad; ++slot) {
        std::string const name = _parseString(element, ("texName" + std::to_string(slot)).c_str());
        if (name.empty())
            break;
        SharedPtr<Texture> const texture = _getTexture(name);
        if (slot < 2 && texture)
            widget->setTexture(slot, texture);
    }
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    if (_readFloat(element, "fillPadding", left)) {
        right = top = bottom = left;
    } else if (_readFloat(element, "fillPaddingL", left)) {
        right = _parseFloat(element, "fillPaddingR");
        top = _parseFloat(element, "fillPaddingT");
        bottom = _parseFloat(element, "fillPaddingB");
    }
    widget->setPadding(left, right, top, bottom);
    std::string const mode = _parseString(element, "fillMode");
    widget->mFillMode = mode == "stretch"  ? Widget_ProgressBar::FM_Stretch
                        : mode == "repeat" ? Widget_ProgressBar::FM_Repeat
                                           : Widget_ProgressBar::FM_Clamp;
    float step = 0.1f;
    widget->mRepeatStep = _readFloat(element, "repeatStep", step) ? step : 0.1f;
}

namespace {

// A count or length in screen units held in an int: values far off the screen are cut to
// a million (they draw nothing useful and must not overflow).
int boundedInt(float value) { return static_cast<int>(std::max(-1.0e6f, std::min(1.0e6f, value))); }

} // namespace

bool WidgetHelper::_readPartSize(xmlNodePtr element, char const* mmName, char const* name, char const* aspectName,
                                 Vector2& out) {
    bool const given = XML::attrExists(element, mmName) || XML::attrExists(element, name);
    Vector2 size = _parseRealWorldToScreen(element, mmName);
    if (size.x == 0.0f && size.y == 0.0f) {
        size = _parseScreenCoordToScreen(element, name);
        float ratio = 0.0f;
        if (_readAspect(element, aspectName, ratio))
            size.y = size.x / ratio;
    }
    out = size;
    return given;
}

void WidgetHelper::_updateWidgetSlider(xmlNodePtr element, Widget_Slider* widget) {
    SharedPtr<Texture> texture;
    if (_getTextureAttr(element, "texBGName", texture))
        widget->setBGTexture(texture);
    if (_getTextureAttr(element, "texHandleName", texture))
        widget->setHandleTexture(texture);
    if (_getTextureAttr(element, "texStepName", texture)) {
        widget->setStepTexture(texture);
        widget->mShowSteps = true;
    }
    if (_getTextureAttr(element, "texLineName", texture))
        widget->setLineTexture(texture);
    _readFloat(element, "minSlideVal", widget->mMinValue);
    _readFloat(element, "maxSlideVal", widget->mMaxValue);
    _readFloat(element, "slideStep", widget->mStep);
    Vector2 size;
    if (_readPartSize(element, "handleSizeMM", "handleSize", "forceHandleAspect", size))
        widget->setHandleSize(size);
    if (_readPartSize(element, "stepSizeMM", "stepSize", "forceStepAspect", size))
        widget->setStepSize(size);
    float degrees = 0.0f;
    if (_readFloat(element, "handleAngle", degrees))
        widget->mHandleAngle = degrees * float(M_PI) / 180.0f;
}

void WidgetHelper::_updateWidgetIconList(xmlNodePtr element, Widget_IconList* widget, Widget* parent) {
    Vector2 iconSize;
    _readPartSize(element, "iconSizeMM", "iconSize", "forceIconAspect", iconSize);
    int perRow = -1;
    if (_readInt(element, "iconsPerRow", perRow) && perRow < 1) {
        logBad(element, "iconsPerRow", "is below one, skipped", std::to_string(perRow));
        perRow = widget->mIconsPerRow;
    }
    int heightMM = -1;
    float height = 0.0f;
    if (_readInt(element, "listHeightMM", heightMM) && heightMM >= 0)
        height = float(heightMM) * ScreenCoord::sRealScreenConvert.y;
    else
        height = _parseFloat(element, "listHeight") * ScreenCoord::getScreenResolution().y;
    widget->setIconListSizes(iconSize, perRow, boundedInt(height), boundedInt(float(_parseInt(element, "edgePadding"))),
                             boundedInt(float(_parseInt(element, "iconPadding"))));
    widget->setTexture(0, _getTexture(_parseString(element, "texBGName")));
    widget->setTexture(1, _getTexture(_parseString(element, "texScrollBarName")));
    widget->setTexture(2, _getTexture(_parseString(element, "texIconHilightName")));
    for (int index = 0; index < kMaxElementsPerLoad; ++index) {
        std::string const name = _parseString(element, ("icon" + std::to_string(index)).c_str());
        if (name.empty())
            break;
        widget->addIcon(texturePath + name, index);
    }
    // The list is placed again with its icon size standing for its size.
    widget->setLocalPosition2D(_parsePositionToScreen(element, parent, iconSize));
}

void WidgetHelper::_updateWidgetSlideWheel(xmlNodePtr element, Widget_SlideWheel* widget) {
    widget->setTexture(_getTexture(_parseString(element, "texName")));
    _readPair(element, "uv_scale", widget->mUVScale);
    _readBool(element, "warp_uv", widget->mWarpUV);
    widget->setPadding(_parseFloat(element, "paddingL"), _parseFloat(element, "paddingR"),
                       _parseFloat(element, "paddingT"), _parseFloat(element, "paddingB"));
}

void WidgetHelper::_updateWidgetMovingTextBox(xmlNodePtr element, Widget_MovingTextBox* widget) {
    widget->setTexture(0, _getTexture(_parseString(element, "texBGName")));
    std::string const font = _parseString(element, "font");
    widget->setFont(font.empty() ? std::string("normal") : font);
    std::string const direction = lowered(_parseString(element, "textMoveDirection"));
    widget->mDirection = direction == "right"  ? Widget_MovingTextBox::Right
                         : direction == "up"   ? Widget_MovingTextBox::Up
                         : direction == "down" ? Widget_MovingTextBox::Down
                                               : Widget_MovingTextBox::Left;
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    if (_readFloat(element, "textPadding", left)) {
        right = top = bottom = left;
    } else if (_readFloat(element, "textPaddingL", left)) {
        right = _parseFloat(element, "textPaddingR");
        top = _parseFloat(element, "textPaddingT");
        bottom = _parseFloat(element, "textPaddingB");
    }
    widget->setPadding(left, right, top, bottom);
    float value = 0.0f;
    if (_readFloat(element, "speed", value) && std::fabs(value) > 0.000001f)
        widget->mSpeed = value;
    Color color(0, 0, 0, 255);
    _readColor(element, "textColorRGB", false, color);
    widget->mTextColor = color;
    if (_readColor(element, "bgBlendColorRGB", false, color))
        widget->mBGColor = color;
    if (_readFloat(element, "textScale", value) && value != 0.0f)
        widget->mTextScale = value;
}

void WidgetHelper::_updateWidgetAnimation(xmlNodePtr element, Widget_Animation* widget) {
    std::string text;
    if (attrText(element, "idleAnimationGroup", text))
        widget->setIdleAnimationOrGroup(text);
    if (attrText(element, "tappedAnimationGroup", text))
        widget->setTappedAnimationOrGroup(text);
    std::string skeleton;
    std::string description;
    if (!attrText(element, "skeleton", skeleton) || !attrText(element, "animationFile", description))
        return;
    // The actor's files are named by content: they reach only the managers that confine them.
    widget->loadSkeletonActor(skeleton, description, _parseString(element, "scene"),
                              _parseString(element, "groupsToLoad"), _parseString(element, "scenesToLoad"));
}

// ---------------------------------------------------------------- textures

SharedPtr<Texture> WidgetHelper::_getTexture(std::string const& name) {
    if (name.empty())
        return SharedPtr<Texture>();
    return TextureManager::getManager()->getTexture(texturePath + name);
}

bool WidgetHelper::_getTextureAttr(xmlNodePtr element, char const* name, SharedPtr<Texture>& out) {
    std::string text;
    if (!attrText(element, name, text))
        return false;
    out = _getTexture(text);
    return true;
}

std::string WidgetHelper::_getTextureName(xmlNodePtr element) {
    for (int i = 0; i < numTextureTags; ++i) {
        std::string text;
        if (attrText(element, textureTags[i], text) && !text.empty())
            return texturePath + text;
    }
    return std::string();
}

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
    return (design.x / design.y) / (screen.x / screen.y) * 2.0f;
}

Vector2 WidgetHelper::pullTowardsCenter(Vector2 const& point, float factor) {
    if (factor >= 1.0f)
        return point;
    float const centre = ScreenCoord::getScreenResolution().x / 2.0f;
    return Vector2((point.x - centre) * factor + centre, point.y);
}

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
