#pragma once

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/widgets/Widget.h"

#include <libxml/tree.h>

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace Vostrel {

class WidgetManager;

// Builds a screen's widgets from a layout file ("/Tumbel/Data/SN_<screen>.xml") into its
// widget manager and reports through a completion callback. A layout is content: every
// file, value and count in it is bounded, and bad values are logged and skipped.
// Static members only; main thread.
class WidgetHelper {
public:
    // Completion results handed to the callback (a pointer to one int32_t).
    static constexpr int32_t kLoadOK = 1;
    static constexpr int32_t kLoadUnreadable = 3;
    static constexpr int32_t kLoadNotLayout = 4;

    // Limits on what one load accepts.
    static constexpr unsigned int kMaxFileBytes = 1024u * 1024u;
    static constexpr int kMaxElementsPerLoad = 4096;
    // The largest widget id a layout may give (the shipped ones stay below 100000): screens
    // walk every id up to the highest, so a huge one would stall them.
    static constexpr int kMaxLayoutWidgetId = 1000000;
    static constexpr int kMaxBaseDepth = 16;
    static constexpr int kMaxLayer = 9999;
    static constexpr int kMaxColorPickerCount = 256;

    struct LoadPassThroughParams {
        WidgetManager* manager = nullptr;
        SharedPtr<Callback> callback;
    };

    // Applies the base chain (deepest first), then the file; the callback runs exactly once,
    // before this returns. A call for a path whose load is in progress does nothing.
    static void loadWidgetsXML(std::string const& path, WidgetManager* manager, SharedPtr<Callback> callback);
    // Appends the first texture (in textureTags order) of each "Widget" of the file, with the
    // file's texture path in front. No bases, no prototypes. False when unreadable.
    static bool getTextureNames(std::string const& path, std::vector<std::string>& names);
    static void setTexturePath(std::string const& path) { texturePath = path; }
    static std::string const& getTexturePath() { return texturePath; }

    // Squeezes layouts drawn for the narrow design screen towards the wide screen's centre.
    static float getSpacingScale();
    static Vector2 pullTowardsCenter(Vector2 const& point, float factor);
    static void pullTowardsCenter(Widget* widget, float factor);
    static void pullTowardsCenter(Widget* widget);
    static void setCurtainPositions(float amount, Widget* left, Widget* right);

    static bool isLoadInProgress(std::string const& path) { return mCallbackMap.count(path) != 0; }
    static size_t getPrototypeCount() { return mPrototypes.size(); }

    static char const* const textureTags[];
    static int const numTextureTags;

    // Value readers over one attribute; each returns false when the attribute is absent or
    // its value is unsafe (logged with file, line and attribute, and skipped). Malformed
    // values keep the format's reading (leading number or 0) and are logged.
    static bool _readInt(xmlNodePtr element, char const* name, int& out);
    static bool _readFloat(xmlNodePtr element, char const* name, float& out);
    static bool _readBool(xmlNodePtr element, char const* name, bool& out);
    static bool _readPair(xmlNodePtr element, char const* name, Vector2& out);
    static bool _readScreenCoord(xmlNodePtr element, char const* name, Vector2& out);
    static bool _readAspect(xmlNodePtr element, char const* name, float& out);
    static bool _readColor(xmlNodePtr element, char const* name, bool withAlpha, Color& out);

    // Readers with the format's absent values: "" / -1 / 0 / false / Grey.
    static std::string _parseString(xmlNodePtr element, char const* name);
    static int _parseInt(xmlNodePtr element, char const* name);
    static float _parseFloat(xmlNodePtr element, char const* name);
    static bool _parseBool(xmlNodePtr element, char const* name);
    static Color _parseColor(xmlNodePtr element, char const* name);

    static Widget* _extractParent(xmlNodePtr element, WidgetManager* manager);
    static int _extractLayer(xmlNodePtr element);
    static int _extractPriority(xmlNodePtr element);

    // Size and position of an element; existing is the widget it applies to, or null.
    static Vector2 _parseSizeToScreen(xmlNodePtr element, Widget* existing);
    static Vector2 _parsePositionToScreen(xmlNodePtr element, Widget* parent, Vector2 const& size);
    static Vector2 _parseScreenCoordToScreen(xmlNodePtr element, char const* name);
    static Vector2 _parseRealWorldToScreen(xmlNodePtr element, char const* name);

    // Logs a value that is skipped or read otherwise than it stands, with file and line.
    static void _logBadValue(xmlNodePtr element, char const* name, char const* what, std::string const& text);
    // The named texture in the layout's texture folder; null for an empty name.
    static SharedPtr<Texture> _getTexture(std::string const& name);

    // The file whose values are being read, for log lines.
    static std::string mCurrentFile;

private:
    struct LoadedFile {
        std::string path;
        xmlDocPtr doc = nullptr;
        xmlNodePtr root = nullptr;
    };

    static int32_t _readLayout(std::string const& path, int policy, LoadedFile& out);
    static void _applyFile(LoadedFile const& file, WidgetManager* manager, int& budget);
    static void _createAndUpdateWidgetPrototypes(xmlNodePtr root, int& budget);
    static Widget* _createBaseWidget(xmlNodePtr element, WidgetType type, Widget* parent, WidgetManager* manager);
    static Widget* _createAndUpdateWidget(xmlNodePtr element, Widget* parent, WidgetType type, int id,
                                          Vector2 const& position, Vector2 const& size, Widget* existing);
    static void _copyFromPrototype(xmlNodePtr element, Widget* widget, Widget* prototype, Widget* parent);
    static void _updateBaseWidget(xmlNodePtr element, Widget* widget);
    static bool _readKind(xmlNodePtr element, WidgetType& type);

    static std::string _getTextureName(xmlNodePtr element);
    static void _clearPrototypes();

    static std::map<std::string, LoadPassThroughParams> mCallbackMap;
    static std::list<std::string> mFilesToRead;
    static std::map<std::string, Widget*> mPrototypes;
    static std::string texturePath;
};

} // namespace Vostrel
