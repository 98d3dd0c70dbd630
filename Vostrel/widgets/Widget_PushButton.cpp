/*
 * Turns finger callbacks into click and release flags, which update hands out one per call, and
 * draws the face, caption and label colours that fit the current state. The callbacks never report
 * an event themselves; they only set mClickPending or mReleasePending. Texture rectangles are
 * derived from the textures and the tile counts, and the caption scale from the font, the size and
 * the paddings, so the setters recompute these when an input changes. Attached labels are held
 * twice: in a group that moves and updates them, and in a list that draw uses to recolour them.
 */
#include "Vostrel/widgets/Widget_PushButton.h"

#include "Vostrel/graphics/BitmapFont.h"
#include "Vostrel/graphics/FontManager.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/widgets/LayoutReader.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "Vostrel/widgets/Widget_Label.h"

#include <algorithm>

namespace Vostrel {

namespace {

Color const kGrey(0.5f, 0.5f, 0.5f, 1.0f);

} // namespace

Widget_PushButton::Widget_PushButton(int id, Vector2 pos, Vector2 size)
    : Widget(id, WT_PUSH_BUTTON, pos, size, PortraitUp, 1) {
    _init(SharedPtr<Texture>(), SharedPtr<Texture>(), false);
    mFont = FontManager::getInstancePtr()->getFont("normal");
}

Widget_PushButton::Widget_PushButton(int id, Vector2 pos, Vector2 size, SharedPtr<Texture> normal, bool reactOnDown)
    : Widget(id, WT_PUSH_BUTTON, pos, size, PortraitUp, 1) {
    _init(normal, SharedPtr<Texture>(), reactOnDown);
    mFont = FontManager::getInstancePtr()->getFont("normal");
}

Widget_PushButton::Widget_PushButton(int id, Vector2 pos, Vector2 size, SharedPtr<Texture> normal, bool reactOnDown,
                                     std::string const& displayText, std::string const& font)
    : Widget_PushButton(id, pos, size, normal, SharedPtr<Texture>(), reactOnDown, displayText, font) {}

Widget_PushButton::Widget_PushButton(int id, Vector2 pos, Vector2 size, SharedPtr<Texture> normal,
                                     SharedPtr<Texture> hilight, bool reactOnDown, std::string const& displayText,
                                     std::string const& font)
    : Widget(id, WT_PUSH_BUTTON, pos, size, PortraitUp, 1) {
    _init(normal, hilight, reactOnDown);
    // The caption and font are set before _resizeFont, which measures one with the other.
    mDisplayText = displayText;
    setFont(font);
    if (mFont) {
        _resizeFont();
    }
}

// Gives the members their starting values, since the constructors that call it have no
// initialisers for them. The font is not touched here, so each constructor sets it separately.
void Widget_PushButton::_init(SharedPtr<Texture> const& normal, SharedPtr<Texture> const& hilight,
                              bool reactOnDown) {
    mNormalTexture = normal;
    mHilightTexture = hilight;
    mNormalRect = normal ? normal->getTextureRect() : Rect();
    mHilightRect = hilight ? hilight->getTextureRect() : Rect();
    mTiles = Vector2(1.0f, 1.0f);
    mTileAnimation = Vector2(0.0f, 0.0f);
    mReactOnDown = reactOnDown;
    mNormalTint = Color::White;
    mTextOffset = Vector2(0.0f, 0.0f);
    mTextHilightOffset = Vector2(0.0f, 0.0f);
    // Each padding is the total for both sides: 20 leaves 10 to the left and 10 to the right of a
    // centred caption.
    mHorizontalTextPadding = 20.0f;
    mVerticalTextPadding = 5.0f;
    mTextScale = 1.0f;
    mTextColor = Color::Black;
    mPressedTextColor = kGrey;
    mDisabledTint = kGrey;
    mDisabledTextColor = kGrey;
    mPressedTint = kGrey;
    mAcceptsEntered = false;
    // -1 means that no finger holds the button.
    mPressingFinger = -1;
    mClickPending = false;
    mReleasePending = false;
    mPressed = false;
    mLabelGroup = nullptr;
}

// The group pointer starts null because the destructor deletes it; sharing it with the other
// button would delete it twice.
Widget_PushButton::Widget_PushButton(Widget_PushButton const& other) : Widget(other), mLabelGroup(nullptr) {
    _copySettings(other);
}

Widget_PushButton& Widget_PushButton::operator=(Widget_PushButton const& other) {
    if (this != &other) {
        Widget::operator=(other);
        _copySettings(other);
    }
    return *this;
}

// Copies the press state along with the looks, so a copy of a button with a pending click reports
// that click too. Members of the base class, such as mFont, are left to the Widget copy.
void Widget_PushButton::_copySettings(Widget_PushButton const& other) {
    mNormalTexture = other.mNormalTexture;
    mHilightTexture = other.mHilightTexture;
    mNormalRect = other.mNormalRect;
    mHilightRect = other.mHilightRect;
    mTiles = other.mTiles;
    mTileAnimation = other.mTileAnimation;
    mReactOnDown = other.mReactOnDown;
    mNormalTint = other.mNormalTint;
    mTextOffset = other.mTextOffset;
    mTextHilightOffset = other.mTextHilightOffset;
    mHorizontalTextPadding = other.mHorizontalTextPadding;
    mVerticalTextPadding = other.mVerticalTextPadding;
    mTextScale = other.mTextScale;
    mTextColor = other.mTextColor;
    mPressedTextColor = other.mPressedTextColor;
    mDisabledTint = other.mDisabledTint;
    mDisabledTextColor = other.mDisabledTextColor;
    mPressedTint = other.mPressedTint;
    mAcceptsEntered = other.mAcceptsEntered;
    mPressingFinger = other.mPressingFinger;
    mClickPending = other.mClickPending;
    mReleasePending = other.mReleasePending;
    mPressed = other.mPressed;
    mDisplayText = other.mDisplayText;
}

Widget_PushButton::~Widget_PushButton() {
    delete mLabelGroup;
}

// ---- Textures and caption ----------------------------------------------------------------

void Widget_PushButton::setTexture(SharedPtr<Texture> texture) {
    mNormalTexture = texture;
    _applyTile();
}

void Widget_PushButton::setHilightTexture(SharedPtr<Texture> texture) {
    mHilightTexture = texture;
    _applyTile();
}

// Rebuilds both rectangles from their textures, which discards any tile offset, flip or animation
// progress. Apply those after the textures and tile counts. A rectangle whose texture is null
// keeps its old value.
void Widget_PushButton::_applyTile() {
    if (mNormalTexture) {
        mNormalRect = mNormalTexture->getTextureRect();
        mNormalRect.mSize *= mTiles;
    }
    if (mHilightTexture) {
        mHilightRect = mHilightTexture->getTextureRect();
        mHilightRect.mSize *= mTiles;
    }
}

void Widget_PushButton::setTile(Vector2 tiles) {
    mTiles = tiles;
    _applyTile();
}

// Works out the vertical count from the width of one tile, where aspect is a tile's width divided
// by its height; tiles.y is ignored. For size 200 x 100, tiles.x 4 and aspect 1, a tile is 50
// wide, so mTiles.y is 1 * 100 / 50 = 2. With a zero width or count mTiles.y stays as it was.
void Widget_PushButton::setTile(Vector2 tiles, float aspect) {
    Vector2 const size = getSize();
    mTiles.x = tiles.x;
    if (size.x != 0.0f && tiles.x != 0.0f) {
        mTiles.y = aspect * size.y / (size.x / tiles.x);
    }
    _applyTile();
}

// Replaces the position instead of adding to it, so a second call does not accumulate.
void Widget_PushButton::setTileOffset(Vector2 offset) {
    mNormalRect.mPosition = offset;
    mHilightRect.mPosition = offset;
}

// The step is added on each update that reports no event and is not scaled by dt, so the speed
// follows the update rate.
void Widget_PushButton::setTileAnimation(Vector2 step) {
    mTileAnimation = step;
}

void Widget_PushButton::setTextureFlipped(bool horizontally, bool vertically) {
    if (horizontally) {
        // Moves the start to the far edge and negates the size, so the same area is read
        // backwards: position 0.2 with size 0.5 becomes 0.7 with -0.5.
        mNormalRect.mPosition.x += mNormalRect.mSize.x;
        mNormalRect.mSize.x = -mNormalRect.mSize.x;
    }
    if (vertically) {
        mNormalRect.mPosition.y += mNormalRect.mSize.y;
        mNormalRect.mSize.y = -mNormalRect.mSize.y;
    }
}

void Widget_PushButton::setDisplayText(std::string const& text) {
    mDisplayText = text;
    _resizeFont();
}

void Widget_PushButton::_resizeFont() {
    if (!mFont) {
        return;
    }
    // Measured at scale 1, so room divided by text size is directly the scale that fits. A 160 x
    // 20 caption in a 100 x 40 button with paddings 20 and 5 gives 80 / 160 = 0.5 and 35 / 20 =
    // 1.75; the smallest, 0.5, wins.
    Vector2 const text = mFont->measureString(mDisplayText, 1.0f);
    Vector2 const size = getSize();
    float scale = 1.0f;
    // Room left by paddings wider than the button is none, never negative.
    if (text.x > 0.0f) {
        scale = std::min(scale, std::max(0.0f, size.x - mHorizontalTextPadding) / text.x);
    }
    if (text.y > 0.0f) {
        scale = std::min(scale, std::max(0.0f, size.y - mVerticalTextPadding) / text.y);
    }
    mTextScale = scale >= 0.0f ? scale : 0.0f;
}

void Widget_PushButton::addLabel(Widget_Label* label) {
    if (!label) {
        return;
    }
    // The group is created with the first label, so the other methods must expect it to be null.
    if (!mLabelGroup) {
        mLabelGroup = new Widget_Group(-1, getWorldPosition2D(), Vector2(1.0f, 1.0f));
    }
    // draw follows these raw pointers, so a label has to stay alive for as long as the button is
    // drawn.
    mAttachedLabels.push_back(label);
    mLabelGroup->addWidget(label);
}

// ---- Widget overrides ------------------------------------------------------------------------

void Widget_PushButton::setLocalPosition2D(Vector2 const& position) {
    if (mLabelGroup) {
        // The group receives the same local position as the button, not an offset from it.
        mLabelGroup->setLocalPosition2D(position);
    }
    Widget::setLocalPosition2D(position);
}

void Widget_PushButton::applyPositionOffset2D(Vector2 const& offset) {
    if (mLabelGroup) {
        mLabelGroup->applyPositionOffset2D(offset);
    }
    Widget::applyPositionOffset2D(offset);
}

void Widget_PushButton::setLocalScale2D(Vector2 const& scale) {
    // The base call comes first so that the caption is fitted after the new scale is in place.
    Widget::setLocalScale2D(scale);
    _resizeFont();
}

void Widget_PushButton::reloadFont() {
    Widget::reloadFont();
    _resizeFont();
}

// Also drops a click or release that update has not handed out yet.
void Widget_PushButton::reset() {
    mPressingFinger = -1;
    mPressed = false;
    mClickPending = false;
    mReleasePending = false;
}

bool Widget_PushButton::update(float dt, WidgetActionRet& record) {
    // A click goes before a release, so when both are pending the release waits for the next call.
    // A call that reports an event returns before the labels and the tile animation advance.
    if (mClickPending) {
        mClickPending = false;
        record.valInt1 = 1;
        return true;
    }
    if (mReleasePending) {
        mReleasePending = false;
        record.valInt1 = 0;
        return true;
    }
    if (mLabelGroup) {
        // Whatever the labels report goes into a throwaway record and does not reach the caller.
        WidgetActionRet unused;
        mLabelGroup->update(dt, unused);
    }
    if (mTileAnimation != Vector2(0.0f, 0.0f)) {
        mNormalRect.mPosition += mTileAnimation;
        mHilightRect.mPosition += mTileAnimation;
    }
    return false;
}

bool Widget_PushButton::acceptNewFingerDown(int id, FingerInfo* finger) {
    (void)finger;
    // Set even when the finger is then refused, so a second finger also gives the pressed look.
    mPressed = true;
    // A disabled button still takes the finger but raises no event at the press.
    if (!mEnabled && mPressingFinger == -1) {
        mPressingFinger = id;
        return true;
    }
    // The finger is deliberately not stored in mPressingFinger here; its lift then takes the other
    // branch of releaseFingerUp, which raises the release event.
    if (mEnabled && mReactOnDown) {
        mClickPending = true;
        return true;
    }
    if (mPressingFinger == -1) {
        mPressingFinger = id;
        return true;
    }
    return false;
}

bool Widget_PushButton::acceptNewFingerEntered(int id, FingerInfo* finger) {
    return mAcceptsEntered ? acceptNewFingerDown(id, finger) : false;
}

bool Widget_PushButton::releaseFingerMoved(int id, FingerInfo* finger) {
    (void)id;
    (void)finger;
    return false;
}

bool Widget_PushButton::releaseFingerStayed(int id, FingerInfo* finger) {
    (void)id;
    (void)finger;
    return false;
}

void Widget_PushButton::releaseFingerUp(int id, FingerInfo* finger) {
    (void)finger;
    if (id == mPressingFinger) {
        // The enabled state is tested at the lift, so a press that began while disabled clicks if
        // the button has been enabled meanwhile.
        if (mEnabled && !mReactOnDown) {
            mClickPending = true;
        }
        mPressingFinger = -1;
    } else if (mReactOnDown) {
        if (mEnabled) {
            mReleasePending = true;
        }
        mPressingFinger = -1;
    }
    mPressed = false;
}

bool Widget_PushButton::releaseFingerLeft(int id, FingerInfo* finger) {
    (void)finger;
    // Sliding off frees the finger without a click, so lifting it elsewhere does nothing here. In
    // react-on-down mode leaving counts as the release.
    if (id == mPressingFinger) {
        mPressingFinger = -1;
    } else if (mReactOnDown && mEnabled) {
        mReleasePending = true;
    }
    mPressed = false;
    return true;
}

// Unlike a lift or a slide off, a lost finger raises no event in either mode.
void Widget_PushButton::notifyFingerLost(int id, FingerInfo* finger) {
    (void)finger;
    if (id == mPressingFinger) {
        mPressingFinger = -1;
    }
    mPressed = false;
}

void Widget_PushButton::draw(SpriteBatch* batch) {
    // Without a normal texture nothing is drawn, not even the caption, and the labels keep their
    // last colour.
    if (!batch || !mNormalTexture) {
        return;
    }
    Vector2 const p = getWorldPosition2D() + mDrawOffset;
    float const a = _getAngle();
    int const layer = mLayer;
    // Does not depend on mEnabled: a disabled button under a finger shows the highlight texture
    // with the disabled tint.
    bool const hilight = mHilightTexture && mPressed;
    Color tint = mEnabled ? (mPressed ? mPressedTint : mNormalTint) : mDisabledTint;
    batch->drawQuad(layer, hilight ? mHilightTexture : mNormalTexture, p, a, getSize(),
                    hilight ? mHilightRect : mNormalRect, tint * mOpacityFactor, VCBM_MODULATE);

    Vector2 const o = mPressed ? mTextHilightOffset : mTextOffset;
    Color const textColor = mEnabled ? (mPressed ? mPressedTextColor : mTextColor) : mDisabledTextColor;
    if (mFont && !mDisplayText.empty()) {
        Vector2 const text = mFont->measureString(mDisplayText, 1.0f);
        // Centres the caption by stepping back half its scaled size: 160 x 20 at scale 0.5 starts
        // 40 left of and 5 before the centre.
        Vector2 const at = p + o - text * (mTextScale * 0.5f);
        batch->drawString(layer + 1, mFont, mDisplayText, at, a, mTextScale, textColor * mOpacityFactor,
                          SpriteBatch::JUSTIFY_LEFT);
    }
    for (Widget_Label* label : mAttachedLabels) {
        label->setDrawOffset(o);
        // Overwrites the label's own colour on each draw, without the opacity factor that the
        // caption gets.
        label->mTextColor = textColor;
    }
}

void Widget_PushButton::readLayout(LayoutReader const& layout) {
    SharedPtr<Texture> texture;
    if (layout.readTexture("texNormalName", texture))
        setTexture(texture);
    if (layout.readTexture("texHilightName", texture))
        setHilightTexture(texture);
    // The font is read before the caption, so that setDisplayText fits the text with the new font.
    std::string text = layout.text("font");
    if (!text.empty())
        setFont(text);
    if (layout.readCaption(text))
        setDisplayText(text);
    bool flag = false;
    if (layout.readBool("reactOnDown", flag))
        mReactOnDown = flag;
    float value = 0.0f;
    if (layout.readFloat("angleDegrees", value))
        setRotation(value);
    Color color;
    if (layout.readColor("hilightColorRGB", false, color)) {
        // Colours the face and the caption together; textHilightColorRGB is read later and can
        // override the caption part.
        mPressedTint = color;
        mPressedTextColor = color;
    }
    if (layout.readColor("textColorRGB", false, color))
        mTextColor = color;
    if (layout.readColor("textHilightColorRGB", false, color))
        mPressedTextColor = color;
    if (layout.readColor("disabledColorRGB", false, color))
        mDisabledTint = color;
    if (layout.readColor("disabledTextColorRGB", false, color))
        mDisabledTextColor = color;
    Vector2 const size = getSize();
    bool refit = false;
    // The general padding comes first and the H and V attributes then override one axis each:
    // edgePadding 10 with edgePaddingH 30 gives 30 across and 10 down. An absolute value wins over
    // its relative form, which is a fraction of the size.
    if (layout.readFloat("edgePadding", value)) {
        mHorizontalTextPadding = mVerticalTextPadding = value;
        refit = true;
    } else if (layout.readFloat("edgePaddingRelative", value)) {
        mHorizontalTextPadding = value * size.x;
        mVerticalTextPadding = value * size.y;
        refit = true;
    }
    if (layout.readFloat("edgePaddingH", value)) {
        mHorizontalTextPadding = value;
        refit = true;
    } else if (layout.readFloat("edgePaddingRelativeH", value)) {
        mHorizontalTextPadding = value * size.x;
        refit = true;
    }
    if (layout.readFloat("edgePaddingV", value)) {
        mVerticalTextPadding = value;
        refit = true;
    } else if (layout.readFloat("edgePaddingRelativeV", value)) {
        mVerticalTextPadding = value * size.y;
        refit = true;
    }
    // The caption was fitted above with the old paddings, so it is fitted again once if one of
    // them changed.
    if (refit)
        _resizeFont();
    Vector2 pair;
    if (layout.readPair("textOffset", pair))
        mTextOffset = pair;
    else if (layout.readPair("textOffsetRelative", pair))
        mTextOffset = Vector2(pair.x * size.x, pair.y * size.y);
    if (layout.readPair("textHilightOffset", pair))
        mTextHilightOffset = pair;
    else if (layout.readPair("textHilightOffsetRelative", pair))
        mTextHilightOffset = Vector2(pair.x * size.x, pair.y * size.y);
}

} // namespace Vostrel
