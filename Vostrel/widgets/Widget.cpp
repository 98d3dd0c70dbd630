/*
 * Gives a widget its default behaviour: it draws nothing, reports nothing and takes no fingers.
 * Placement goes through the node's local transform, and the size and bounding box are derived
 * from the resulting world values. Setters that affect the box refresh mAABB where they can, and
 * getAABB computes it anew because a parent may have moved meanwhile. Layer changes are passed to
 * the widget manager once there is one.
 */
#include "Vostrel/widgets/Widget.h"

#include "Vostrel/core/Color.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/VectorTools.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/FontManager.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/widgets/WidgetManager.h"

namespace Vostrel {

namespace {

} // namespace

// Type names as text, looked up by getWidgetTypeFromString. The match is exact, including case,
// and a type without an entry here cannot be found by name.
std::map<std::string, WidgetType> const Widget::widgetEnumMap = {
    {"WT_CLASSIC_CONTROLS", WT_CLASSIC_CONTROLS},
    {"WT_PUSH_BUTTON", WT_PUSH_BUTTON},
    {"WT_TIMED_BUTTON", WT_TIMED_BUTTON},
    {"WT_SPINNER", WT_SPINNER},
    {"WT_COLOR_PICKER", WT_COLOR_PICKER},
    {"WT_ICON_LIST", WT_ICON_LIST},
    {"WT_CANVAS", WT_CANVAS},
    {"WT_MANIPULATOR", WT_MANIPULATOR},
    {"WT_TOGGLE", WT_TOGGLE},
    {"WT_SLIDER", WT_SLIDER},
    {"WT_LABEL", WT_LABEL},
    {"WT_PROGRESS_BAR", WT_PROGRESS_BAR},
    {"WT_MOVING_TEXT_BOX", WT_MOVING_TEXT_BOX},
    {"WT_SLIDEWHEEL", WT_SLIDEWHEEL},
    {"WT_SCROLLABLE_SET", WT_SCROLLABLE_SET},
    {"WT_SCROLLABLE_GROUP", WT_SCROLLABLE_GROUP},
    {"WT_GROUP", WT_GROUP},
    {"WT_FINGER_CATCHER", WT_FINGER_CATCHER},
    {"WT_SCORE_COUNTER", WT_SCORE_COUNTER},
    {"WT_SCROLLABLE_CAMERA", WT_SCROLLABLE_CAMERA},
    {"WT_ANIMATION", WT_ANIMATION},
};

std::string widgetOrientationToString(WidgetOrientation orientation) {
    switch (orientation) {
    case PortraitDown:
        return "PortraitDown";
    case LandscapeDown:
        return "LandscapeDown";
    case LandscapeUp:
        return "LandscapeUp";
    default:
        return "PortraitUp";
    }
}

// Ignores case, and reads unknown or empty text as PortraitUp without reporting it. Text from
// widgetOrientationToString gives the same orientation back for the four values.
WidgetOrientation stringToWidgetOrientation(std::string const& text) {
    std::string const lower = StringHelper::toLower(text);
    if (lower == "portraitdown") {
        return PortraitDown;
    }
    if (lower == "landscapedown") {
        return LandscapeDown;
    }
    if (lower == "landscapeup") {
        return LandscapeUp;
    }
    return PortraitUp;
}

Widget::Widget(int id, unsigned int type, Vector2 pos, Vector2 size, WidgetOrientation orientation, int layer)
    : DrawableNode(_generateWidgetName(id), -1), mOpacityFactor(1.0f), mFont(nullptr), mType(type),
      mOrientation(orientation), mEnabled(true), mBaseSize(size), mCustomizable(true),
      mCustomizeAreaTopLeft(0.0f, 0.0f), mCustomizeAreaBottomRight(1.0f, 1.0f), mWidgetMgr(nullptr),
      mTextures(4) {
    mVisible = true;
    // These setters refresh the box, which reads the base size and orientation, so both are set in
    // the initializer list. The manager is still null here, so the layer is stored without being
    // reported.
    Widget::setLayer(layer);
    Widget::setLocalPosition2D(pos);
    Widget::setLocalScale2D(Vector2(1.0f, 1.0f));
}

// The copy shares the font and textures with the original and refers to the same manager, but it
// starts outside the node tree.
Widget::Widget(Widget const& other)
    : DrawableNode(other), mOpacityFactor(other.mOpacityFactor), mFont(other.mFont), mType(other.mType),
      mOrientation(other.mOrientation), mEnabled(other.mEnabled), mBaseSize(other.mBaseSize),
      mAABB(other.mAABB), mCustomizable(other.mCustomizable), mCustomizeArea(other.mCustomizeArea),
      mCustomizeAreaTopLeft(other.mCustomizeAreaTopLeft),
      mCustomizeAreaBottomRight(other.mCustomizeAreaBottomRight), mWidgetMgr(other.mWidgetMgr),
      mFontName(other.mFontName), mDrawOffset(other.mDrawOffset), mTextures(other.mTextures) {
    setName(other.getName());
    _detachCopy();
}

// Takes over the other's look and state while this widget keeps its own place in the tree and its
// own manager.
Widget& Widget::operator=(Widget const& other) {
    if (this == &other) {
        return *this;
    }
    // The node's assignment would take the other's links and priority: keep ours.
    PCSNode* const parent = mParent;
    PCSNode* const firstChild = mFirstChild;
    PCSNode* const nextSibling = mNextSibling;
    int const priority = mGroupID;
    WidgetManager* const manager = mWidgetMgr;
    DrawableNode::operator=(other);
    mParent = parent;
    mFirstChild = firstChild;
    mNextSibling = nextSibling;
    mGroupID = priority;
    mOpacityFactor = other.mOpacityFactor;
    mFont = other.mFont;
    mType = other.mType;
    mOrientation = other.mOrientation;
    mEnabled = other.mEnabled;
    mBaseSize = other.mBaseSize;
    mAABB = other.mAABB;
    mCustomizable = other.mCustomizable;
    mCustomizeArea = other.mCustomizeArea;
    mCustomizeAreaTopLeft = other.mCustomizeAreaTopLeft;
    mCustomizeAreaBottomRight = other.mCustomizeAreaBottomRight;
    mWidgetMgr = manager;
    mFontName = other.mFontName;
    mDrawOffset = other.mDrawOffset;
    mTextures = other.mTextures;
    // World values were computed under the other's parent.
    setWorldPosDirty(true);
    setWorldScaleDirty(true);
    setWorldAngleDirty(true);
    // The layer may have changed without a call to setLayer, so the manager is told here.
    if (mWidgetMgr) {
        mWidgetMgr->updateLayerCount(mLayer);
    }
    // Comes after the dirty flags, because the box is computed from world position and scale.
    _updateAABB();
    return *this;
}

// Without this a copy could point at the original's children and siblings as if they were its own.
// The world values are marked stale because the copy no longer has the parent they were computed
// under. mAABB is not recomputed here; getAABB does that when asked.
void Widget::_detachCopy() {
    mParent = nullptr;
    mFirstChild = nullptr;
    mNextSibling = nullptr;
    setWorldPosDirty(true);
    setWorldScaleDirty(true);
    setWorldAngleDirty(true);
}

Widget::~Widget() {}

// ---- Placement -----------------------------------------------------------------------

void Widget::setLocalPosition2D(Vector2 const& position) {
    Node::setLocalPosition2D(position);
    _updateAABB();
}

// Does not refresh the box itself, unlike the 2D setter. Code that needs the box after this should
// call getAABB and not read mAABB.
void Widget::setLocalPosition(Vector3 const& position) {
    Node::setLocalPosition(position);
}

void Widget::setLocalPivot(Vector3 const& pivot) {
    Node::setLocalPivot(pivot);
}

void Widget::setLocalScale2D(Vector2 const& scale) {
    Node::setLocalScale2D(scale);
    _updateAABB();
}

void Widget::setLocalScale(Vector3 const& scale) {
    Node::setLocalScale(scale);
}

void Widget::setLocalAngleZ(float const& angle) {
    Node::setLocalAngleZ(angle);
}

void Widget::setLocalAngles(Vector3 const& angles) {
    Node::setLocalAngles(angles);
}

void Widget::setLocalSkew(float skew) {
    Node::setLocalSkew(skew);
}

// Writes the local position directly, so it has to mark the world position stale itself, and must
// do so before the box is computed from it.
void Widget::applyPositionOffset2D(Vector2 const& offset) {
    mLocalPosition.x += offset.x;
    mLocalPosition.y += offset.y;
    setWorldPosDirty(true);
    _updateAABB();
}

void Widget::applyPositionOffset(Vector3 const& offset) {
    Node::applyPositionOffset(offset);
}

void Widget::applyPivotOffset(Vector3 const& offset) {
    Node::applyPivotOffset(offset);
}

void Widget::applyScaleOffset2D(Vector2 const& offset) {
    Node::applyScaleOffset2D(offset);
}

void Widget::applyScaleOffset(Vector3 const& offset) {
    Node::applyScaleOffset(offset);
}

void Widget::applyAngleOffsetZ(float offset) {
    Node::applyAngleOffsetZ(offset);
}

void Widget::applyAnglesOffset(Vector3 const& offset) {
    Node::applyAnglesOffset(offset);
}

void Widget::applySkewOffset(float offset) {
    Node::applySkewOffset(offset);
}

void Widget::setLayer(int layer) {
    mLayer = layer;
    if (mWidgetMgr) {
        mWidgetMgr->updateLayerCount(layer);
    }
}

void Widget::setVisible(bool visible) {
    mVisible = visible;
}

void Widget::draw(SpriteBatch* batch) {
    (void)batch;
}

// The offset is stored first because the one-argument draw has no parameter for it. It stays
// stored afterwards, so a later plain draw still finds the last offset.
void Widget::draw(SpriteBatch* batch, Vector2 offset) {
    mDrawOffset = offset;
    draw(batch);
}

void Widget::setBaseSize(Vector2 size) {
    mBaseSize = size;
    _updateAABB();
}

// Takes degrees, while the node keeps radians: 90 is stored as about 1.571. getRotation converts
// back, but from the world angle, so it can differ from the value set here.
void Widget::setRotation(float degrees) {
    float const radians = degrees * kDegToRad;
    setLocalAngleZ(radians);
}

void Widget::setEnabled(bool enabled) {
    mEnabled = enabled;
}

void Widget::reset() {}

// The name is kept so that reloadFont can look the font up again later without help from the
// caller.
void Widget::setFont(std::string const& name) {
    mFontName = name;
    reloadFont();
}

void Widget::reloadFont() {
    mFont = FontManager::getInstancePtr()->getFont(mFontName);
}

bool Widget::update(float dt, WidgetActionRet& record) {
    (void)dt;
    (void)record;
    return false;
}

// Applies the keys that are present; a missing key leaves its setting as it was.
void Widget::setProperties(PropertyList const& properties) {
    if (Property const* p = properties.getValueForKey("Orientation")) {
        setOrientation(stringToWidgetOrientation(p->asString()));
    }
    // The flags are true for exactly 1, so 0, 2 or -1 switch them off.
    if (Property const* p = properties.getValueForKey("Visible")) {
        mVisible = p->asInt() == 1;
    }
    if (Property const* p = properties.getValueForKey("Enabled")) {
        mEnabled = p->asInt() == 1;
    }
    if (Property const* p = properties.getValueForKey("AllowCustomize")) {
        mCustomizable = p->asInt() == 1;
    }
    if (Property const* p = properties.getValueForKey("Font")) {
        setFont(p->asString());
    }
    if (Property const* p = properties.getValueForKey("Transparency")) {
        mOpacityFactor = p->asFloat();
    }
    // A list's position is its slot: two names fill slots 0 and 1, and later slots keep what they
    // had.
    if (Property const* p = properties.getValueForKey("Textures")) {
        std::vector<std::string> names = StringHelper::split(p->asString(), ',');
        for (size_t i = 0; i < names.size(); ++i) {
            setTexture(int(i), TextureManager::getManager()->getTexture(names[i]));
        }
    }
}

bool Widget::acceptNewFingerDown(int id, FingerInfo* finger) {
    (void)id;
    (void)finger;
    return false;
}

bool Widget::acceptNewFingerEntered(int id, FingerInfo* finger) {
    (void)id;
    (void)finger;
    return false;
}

// True lets the finger go. The default holds no finger, so it has none to keep.
bool Widget::releaseFingerMoved(int id, FingerInfo* finger) {
    (void)id;
    (void)finger;
    return true;
}

bool Widget::releaseFingerStayed(int id, FingerInfo* finger) {
    (void)id;
    (void)finger;
    return true;
}

void Widget::releaseFingerUp(int id, FingerInfo* finger) {
    (void)id;
    (void)finger;
}

bool Widget::releaseFingerLeft(int id, FingerInfo* finger) {
    (void)id;
    (void)finger;
    return true;
}

void Widget::notifyFingerLost(int id, FingerInfo* finger) {
    (void)id;
    (void)finger;
}

// Called by _setTexture once the slot is filled; the default has nothing to do.
void Widget::_textureWasSet(int slot, SharedPtr<Texture> texture) {
    (void)slot;
    (void)texture;
}

// ---- Identity and geometry ----------------------------------------------------------

int Widget::getWidgetNameAsInt() const {
    // Reverses _generateWidgetName: id 12 is kept as the text 12 and read back as a number.
    return StringHelper::strToInt(getName());
}

std::string Widget::getWidgetName() const {
    return getName();
}

std::string Widget::_generateWidgetName(int id) {
    return StringHelper::intToStr(id);
}

void Widget::setOrientation(WidgetOrientation orientation) {
    mOrientation = orientation;
    _updateAABB();
}

// Includes the world scale, so a base size of 100 x 40 at scale 2 gives 200 x 80. Width and height
// are not swapped for landscape; _updateAABB and _getAngle deal with the orientation.
Vector2 Widget::getSize() const {
    return mBaseSize * getWorldScale2D();
}

AABB Widget::getAABB() {
    _updateAABB();
    return mAABB;
}

// The box is centred on the world position, and landscape swaps the half extents. A 200 x 80
// widget at (300, 200) spans x 200 to 400 and y 160 to 240 in portrait, but x 260 to 340 and y 100
// to 300 in landscape. The angle from setRotation plays no part in it.
void Widget::_updateAABB() {
    Vector2 const size = getSize();
    float const hw = size.x * 0.5f;
    float const hh = size.y * 0.5f;
    Vector2 const p = getWorldPosition2D();
    bool const landscape = mOrientation == LandscapeDown || mOrientation == LandscapeUp;
    float const ex = landscape ? hh : hw;
    float const ey = landscape ? hw : hh;
    Vector2 min(p.x - ex, p.y - ey);
    Vector2 max(p.x + ex, p.y + ey);
    if (mCustomizeArea.isValid()) {
        // Both corners are measured from the old minimum, so it is saved before min is
        // overwritten. For that portrait widget, an area from (0.25, 0) to (0.75, 1) narrows x to
        // 250 to 350.
        Vector2 const from = min;
        min = Vector2(from.x + size.x * mCustomizeArea.mMin.x, from.y + size.y * mCustomizeArea.mMin.y);
        max = Vector2(from.x + size.x * mCustomizeArea.mMax.x, from.y + size.y * mCustomizeArea.mMax.y);
    }
    mAABB = AABB(min, max);
}

float Widget::getRotation() const {
    return getWorldAngleZ() * kRadToDeg;
}

// Adds the orientation's quarter turns to the world rotation, working in degrees and returning
// radians. LandscapeDown with a rotation of 120 gives 390, which wraps to 30 and returns about
// 0.524. At most one turn is added or taken off.
float Widget::_getAngle() const {
    float base = 90.0f;
    switch (mOrientation) {
    case PortraitDown:
        base = 180.0f;
        break;
    case PortraitUp:
        base = 0.0f;
        break;
    case LandscapeDown:
        base = 270.0f;
        break;
    case LandscapeUp:
        base = 90.0f;
        break;
    }
    float angle = base + getRotation();
    if (angle > 360.0f) {
        angle -= 360.0f;
    } else if (angle < 0.0f) {
        angle += 360.0f;
    }
    return angle * kDegToRad;
}

// ---- Textures --------------------------------------------------------------------------

void Widget::setTexture(int slot, SharedPtr<Texture> texture) {
    _setTexture(slot, texture);
}

SharedPtr<Texture> Widget::getTexture(int slot) const {
    return _getTexture(slot);
}

void Widget::_setTexture(int slot, SharedPtr<Texture> texture) {
    if (slot < 0) {
        Logger::printf("Vostrel", 3, "Widget [%s]: texture slot %d refused\n", getName(), slot);
        return;
    }
    // Fills the gap with null textures: with 4 slots, setting slot 6 adds three, and slots 4 and 5
    // stay empty.
    while (size_t(slot) >= mTextures.size()) {
        mTextures.push_back(SharedPtr<Texture>());
    }
    mTextures[size_t(slot)] = texture;
    // Runs last, so the hook already finds the new texture in its slot.
    _textureWasSet(slot, texture);
}

SharedPtr<Texture> Widget::_getTexture(int slot) const {
    return _hasTexture(slot) ? mTextures[size_t(slot)] : SharedPtr<Texture>();
}

// An existing slot that holds a null texture counts as not having one, so _getTexture answers null
// for it just as for a slot out of range.
bool Widget::_hasTexture(int slot) const {
    return slot >= 0 && size_t(slot) < mTextures.size() && mTextures[size_t(slot)];
}

// ---- Drawing and customizing ------------------------------------------------------

void Widget::drawFrame(SpriteBatch* batch) {
    if (!batch) {
        return;
    }
    float const a = _getAngle();
    Vector2 const size = getSize();
    Vector2 const p = getWorldPosition2D();
    int const layer = mLayer + 1;
    // Rotated steps from the centre to the middle of an edge. For 200 x 80 at angle 0 they are (0,
    // 40) and (100, 0), up to the sign of the zeros.
    Vector2 const down = VectorTools::rotateVector(Vector2(0.0f, size.y * 0.5f), a);
    Vector2 const across = VectorTools::rotateVector(Vector2(size.x * 0.5f, 0.0f), a);
    batch->drawQuadColored(layer, p - down, a, Vector2(size.x, 2.0f), Color::Red);
    batch->drawQuadColored(layer, p + down, a, Vector2(size.x, 2.0f), Color::Red);
    batch->drawQuadColored(layer, p - across, a, Vector2(2.0f, size.y), Color::Red);
    batch->drawQuadColored(layer, p + across, a, Vector2(2.0f, size.y), Color::Red);
    batch->drawQuadColored(layer, p, a, Vector2(10.0f, 10.0f), Color::Red);
}

// The corners are fractions of the size and arrive in separate calls, so both are kept and the
// area is rebuilt from the pair each time. Until the bottom corner is set it is (1, 1), so a top
// corner of (0.25, 0) alone cuts off the left quarter in portrait.
void Widget::setCustomizeAreaTop(Vector2 topLeft) {
    mCustomizeAreaTopLeft = topLeft;
    mCustomizeArea = AABB(mCustomizeAreaTopLeft, mCustomizeAreaBottomRight);
    _updateAABB();
}

void Widget::setCustomizeAreaBottom(Vector2 bottomRight) {
    mCustomizeAreaBottomRight = bottomRight;
    mCustomizeArea = AABB(mCustomizeAreaTopLeft, mCustomizeAreaBottomRight);
    _updateAABB();
}

// An unknown name leaves type untouched, so the caller has to check the answer or set a value
// beforehand.
bool Widget::getWidgetTypeFromString(std::string const& name, WidgetType& type) {
    std::map<std::string, WidgetType>::const_iterator it = widgetEnumMap.find(name);
    if (it == widgetEnumMap.end()) {
        return false;
    }
    type = it->second;
    return true;
}

// The base has no attributes of its own to read.
void Widget::readLayout(LayoutReader const&) {}

} // namespace Vostrel
