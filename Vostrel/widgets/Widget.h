// The base of every on-screen control: a drawable scene node in one widget manager's
// tree with an id (its node name), a kind, a touch priority (its node group id), a hit
// box in screen pixels, numbered texture slots, a font and the hooks through which the
// manager hands it fingers and asks it each frame for an event.
#pragma once

#include "Vostrel/core/AABB.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/DrawableNode.h"
#include "Vostrel/graphics/Texture.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Vostrel {

class BitmapFont;
class LayoutReader;
class SpriteBatch;
class Widget;
class WidgetManager;

// The layout "type" names map onto these values.
enum WidgetType : unsigned int {
    WT_CLASSIC_CONTROLS = 0,
    WT_PUSH_BUTTON = 1,
    WT_TIMED_BUTTON = 2,
    WT_SPINNER = 3,
    WT_COLOR_PICKER = 4,
    WT_ICON_LIST = 5,
    WT_CANVAS = 6,
    WT_MANIPULATOR = 7,
    WT_TOGGLE = 8,
    WT_SLIDER = 9,
    WT_LABEL = 10,
    WT_PROGRESS_BAR = 11,
    WT_MOVING_TEXT_BOX = 12,
    WT_SLIDEWHEEL = 13,
    WT_SCROLLABLE_SET = 14,
    WT_SCROLLABLE_GROUP = 15,
    WT_GROUP = 16,
    WT_FINGER_CATCHER = 17,
    WT_SCORE_COUNTER = 18,
    WT_SCROLLABLE_CAMERA = 19,
    WT_ANIMATION = 20,
};

// Landscape orientations turn the hit box by a quarter.
enum WidgetOrientation : int32_t {
    PortraitDown = 0,
    PortraitUp = 1,
    LandscapeDown = 2,
    LandscapeUp = 3,
};

// "PortraitDown" .. "LandscapeUp"; "PortraitUp" for any other value.
std::string widgetOrientationToString(WidgetOrientation orientation);
// Case-insensitive; anything but the other three names reads as PortraitUp.
WidgetOrientation stringToWidgetOrientation(std::string const& text);

// States of a tracked finger.
enum FingerState : int {
    FS_NEW = 0,   // put down, not yet seen by an update
    FS_MOVED = 1, // moved since the last update
    FS_UP = 2,    // lifted; released and removed at the next update
    FS_HELD = 3,  // seen by an update and not moved since
};

// One tracked finger, owned by the widget manager and passed to every finger operation.
struct FingerInfo {
    int state = FS_NEW;
    Vector2 curPos;
    // The position at touch-down, then at the end of the last update in which it moved.
    Vector2 lastPos;
    // The widget holding the finger, or null.
    Widget* focus = nullptr;
};

class Widget : public DrawableNode {
public:
    // What a widget reports to the screen from update; each kind says which words it writes.
    struct WidgetActionRet {
        // The main result flag, written 0 or 1 (a whole int, so every reader sees a clean value).
        int32_t valInt1 = 0;
        float valFloat1 = 0.0f;
        float valFloat2 = 0.0f;
        int32_t valInt2 = 0;
        int32_t valInt3 = 0;

        void clear() { *this = WidgetActionRet(); }
    };

    // Layout kind names to kinds: exactly the 21 names of WidgetType.
    static std::map<std::string, WidgetType> const widgetEnumMap;

    Widget(int id, unsigned int type, Vector2 pos, Vector2 size, WidgetOrientation orientation, int layer);
    // Copies every setting, sharing the textures. The copy is in no tree and keeps the
    // id (name) of the original until its maker renames it.
    Widget(Widget const& other);
    // Takes every setting of other; this widget keeps its name, its place in the tree,
    // its touch priority and its manager.
    Widget& operator=(Widget const& other);
    ~Widget() override;

    // ---- Placement: the node's, refreshing the hit box where it matters.
    void setLocalPosition2D(Vector2 const& position) override;
    void setLocalPosition(Vector3 const& position) override;
    void setLocalPivot(Vector3 const& pivot) override;
    void setLocalScale2D(Vector2 const& scale) override;
    void setLocalScale(Vector3 const& scale) override;
    void setLocalAngleZ(float const& angle) override;
    void setLocalAngles(Vector3 const& angles) override;
    void setLocalSkew(float skew) override;
    void applyPositionOffset2D(Vector2 const& offset) override;
    void applyPositionOffset(Vector3 const& offset) override;
    void applyPivotOffset(Vector3 const& offset) override;
    void applyScaleOffset2D(Vector2 const& offset) override;
    void applyScaleOffset(Vector3 const& offset) override;
    void applyAngleOffsetZ(float offset) override;
    void applyAnglesOffset(Vector3 const& offset) override;
    void applySkewOffset(float offset) override;

    // Tells the manager (when there is one) so that its layer count covers the layer.
    void setLayer(int layer) override;
    void setVisible(bool visible) override;
    // The base draws nothing.
    void draw(SpriteBatch* batch) override;
    // Stores offset as the draw offset (kept until the next such call), then draws.
    void draw(SpriteBatch* batch, Vector2 offset);

    virtual void setBaseSize(Vector2 size);
    // Sets the local angle from degrees.
    virtual void setRotation(float degrees);
    virtual void setEnabled(bool enabled);
    // Called by the manager on every widget when it drops all fingers.
    virtual void reset();
    virtual void setFont(std::string const& name);
    // Looks the font name up again in the font manager.
    virtual void reloadFont();
    // True when record holds an event for the screen.
    virtual bool update(float dt, WidgetActionRet& record);
    virtual void setProperties(PropertyList const& properties);
    // Reads the kind's own attributes of its layout element (the loader reads the shared
    // ones); the base has none.
    virtual void readLayout(LayoutReader const& layout);

    // Finger operations. accept* answer true to take the finger; the release operations
    // that answer say true to let it go.
    virtual bool acceptNewFingerDown(int id, FingerInfo* finger);
    virtual bool acceptNewFingerEntered(int id, FingerInfo* finger);
    virtual bool releaseFingerMoved(int id, FingerInfo* finger);
    virtual bool releaseFingerStayed(int id, FingerInfo* finger);
    virtual void releaseFingerUp(int id, FingerInfo* finger);
    virtual bool releaseFingerLeft(int id, FingerInfo* finger);
    virtual void notifyFingerLost(int id, FingerInfo* finger);

    // ---- Identity.
    int getWidgetNameAsInt() const;
    std::string getWidgetName() const;
    static std::string _generateWidgetName(int id);
    unsigned int getType() const { return mType; }
    WidgetOrientation getOrientation() const { return mOrientation; }
    void setOrientation(WidgetOrientation orientation);
    // The touch priority given by WidgetManager::addWidget (-1 before).
    int getTouchPriority() const { return getGroupID(); }

    void setWidgetMgr(WidgetManager* manager) { mWidgetMgr = manager; }
    WidgetManager* getWidgetMgr() const { return mWidgetMgr; }

    bool isEnabled() const { return mEnabled; }
    Vector2 const& getBaseSize() const { return mBaseSize; }
    // Base size times the world 2D scale.
    Vector2 getSize() const;
    // The hit box, recomputed on every call.
    AABB getAABB();
    // World angle about z in degrees.
    float getRotation() const;
    // The drawing angle in radians: the orientation's base angle plus the rotation.
    float _getAngle() const;

    // ---- Texture slots (four to begin with; setting a slot beyond the end grows them).
    void setTexture(int slot, SharedPtr<Texture> texture);
    SharedPtr<Texture> getTexture(int slot) const;
    void _setTexture(int slot, SharedPtr<Texture> texture);
    SharedPtr<Texture> _getTexture(int slot) const;
    bool _hasTexture(int slot) const;
    size_t getTextureSlotCount() const { return mTextures.size(); }

    std::string const& getFontID() const { return mFontName; }
    BitmapFont* getFont() const { return mFont; }

    // Debug outline: four red bars and a square at the centre, one layer above the widget.
    void drawFrame(SpriteBatch* batch);

    // Corners of the customize area as fractions of the widget's size; setting either
    // makes the area valid, which narrows the hit box and bounds customize dragging.
    void setCustomizeAreaTop(Vector2 topLeft);
    void setCustomizeAreaBottom(Vector2 bottomRight);
    AABB const& getCustomizeArea() const { return mCustomizeArea; }
    bool isCustomizable() const { return mCustomizable; }
    void setCustomizable(bool customizable) { mCustomizable = customizable; }

    Vector2 const& getDrawOffset() const { return mDrawOffset; }
    void setDrawOffset(Vector2 const& offset) { mDrawOffset = offset; }

    // False (and type untouched) for a name not in widgetEnumMap.
    static bool getWidgetTypeFromString(std::string const& name, WidgetType& type);

    // Multiplies the colours of the drawing kinds ("Transparency").
    float mOpacityFactor;
    // The font the kinds draw with; resolved from the font name by reloadFont.
    BitmapFont* mFont;

protected:
    // Reacts to a texture stored in a slot; the base does nothing.
    virtual void _textureWasSet(int slot, SharedPtr<Texture> texture);
    void _updateAABB();

    uint32_t mType;
    WidgetOrientation mOrientation;
    bool mEnabled;
    Vector2 mBaseSize;
    AABB mAABB;
    bool mCustomizable;
    AABB mCustomizeArea;
    Vector2 mCustomizeAreaTopLeft;
    Vector2 mCustomizeAreaBottomRight;
    WidgetManager* mWidgetMgr;
    std::string mFontName;
    Vector2 mDrawOffset;
    std::vector<SharedPtr<Texture>> mTextures;

private:
    void _detachCopy();
};

} // namespace Vostrel
