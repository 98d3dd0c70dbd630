/*
 * A two-state switch that flips on press and can flip back by itself. A press changes mState,
 * raises mChanged and may queue a flip back on track 0 of mTimeline, either after a delay or once
 * a sound has ended. While that track holds actions, isBusy makes further presses fail. update
 * advances the timeline and then reports the state if it changed, so the owner must keep calling
 * it for a flip back to happen. draw picks the texture from mState and adds the icon and the
 * captions.
 */
#include "Vostrel/widgets/Widget_Toggle.h"

#include "Vostrel/animation/Action_Callback.h"
#include "Vostrel/animation/Action_PlayGroupSound.h"
#include "Vostrel/animation/Action_TimedCallback.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/VectorTools.h"
#include "Vostrel/graphics/BitmapFont.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/LayoutReader.h"

namespace Vostrel {

// A reset delay of -1 and a sound group of -1 both mean none, so a plain toggle stays in the state
// it was pressed into.
Widget_Toggle::Widget_Toggle(int id, Vector2 pos, Vector2 size)
    : Widget(id, WT_TOGGLE, pos, size, PortraitUp, 1), mTextScale(1.0f), mTextColor(0, 0, 0, 255),
      // A toggle whose layout nobody sets stacks its captions right of the switch.
      mCaptionLayout(kCaptionsStacked), mState(false), mChanged(false), mResetDelay(-1.0f), mSoundGroup(-1),
      mTimeline(new ActionTimeline(1)) {}

Widget_Toggle::Widget_Toggle(int id, Vector2 pos, Vector2 size, SharedPtr<Texture> on, SharedPtr<Texture> off,
                             std::string const& textOn, std::string const& textOff, std::string const& font,
                             float resetDelay, float soundGroup)
    : Widget_Toggle(id, pos, size) {
    setTextureOn(on);
    setTextureOff(off);
    mTextOn = textOn;
    mTextOff = textOff;
    setFont(font);
    mResetDelay = resetDelay > 0.0f ? resetDelay : -1.0f;
    mSoundGroup = int(soundGroup);
}

// Each toggle gets its own timeline, since queued callbacks are bound to the toggle that queued
// them. The copy therefore starts with nothing pending.
Widget_Toggle::Widget_Toggle(Widget_Toggle const& other) : Widget(other), mTimeline(new ActionTimeline(1)) {
    _copySettings(other);
}

Widget_Toggle& Widget_Toggle::operator=(Widget_Toggle const& other) {
    if (this != &other) {
        Widget::operator=(other);
        _copySettings(other);
        // Pending flips belong to the state held before the assignment; left in place, one would
        // invert the state just copied.
        mTimeline->clearActions();
    }
    return *this;
}

// Shared by the copy constructor and the assignment, so a new setting has to be added here to
// survive either. mTimeline is left out on purpose, as its actions call back into their own
// toggle.
void Widget_Toggle::_copySettings(Widget_Toggle const& other) {
    mTextureOn = other.mTextureOn;
    mTextureOff = other.mTextureOff;
    mRectOn = other.mRectOn;
    mRectOff = other.mRectOff;
    mIcon = other.mIcon;
    mIconOffset = other.mIconOffset;
    mIconRect = other.mIconRect;
    mTextScale = other.mTextScale;
    mTextColor = other.mTextColor;
    mCaptionLayout = other.mCaptionLayout;
    mState = other.mState;
    mTextOn = other.mTextOn;
    mTextOff = other.mTextOff;
    mChanged = other.mChanged;
    mResetDelay = other.mResetDelay;
    mSoundGroup = other.mSoundGroup;
}

Widget_Toggle::~Widget_Toggle() {
    // Queued callbacks refer to this object, so they are dropped before its members go.
    mTimeline->clearActions();
}

void Widget_Toggle::setTextureOn(SharedPtr<Texture> texture) {
    mTextureOn = texture;
    // A null texture leaves the old rectangle behind, which does no harm because draw needs both
    // textures before it uses either rectangle.
    if (texture) {
        mRectOn = texture->getTextureRect();
    }
}

void Widget_Toggle::setTextureOff(SharedPtr<Texture> texture) {
    mTextureOff = texture;
    if (texture) {
        mRectOff = texture->getTextureRect();
    }
}

void Widget_Toggle::setIcon(SharedPtr<Texture> icon, Vector2 offset) {
    mIcon = icon;
    mIconOffset = offset;
    if (icon) {
        mIconRect = icon->getTextureRect();
    }
}

void Widget_Toggle::setResetDelay(float seconds) {
    // Zero and negative delays are stored as -1, so that a test for greater than 0 decides whether
    // the toggle resets by time.
    mResetDelay = seconds > 0.0f ? seconds : -1.0f;
}

bool Widget_Toggle::isBusy() const {
    return mTimeline->getActionUnitsForTrack(0) > 0;
}

void Widget_Toggle::_delayCallback(void* data) {
    (void)data;
    // Inverts the state instead of restoring a saved one. This works because isBusy refuses
    // presses while the flip is pending. Raising mChanged makes the flip back reported like a
    // press.
    mState = !mState;
    mChanged = true;
}

void Widget_Toggle::_queueSoundThenFlip() {
    // The sound starts now; the flip back waits until it has stopped. A group without a
    // sound (or effects switched off) ends the wait at once, so the toggle never locks.
    mTimeline->addActionToTrack(0, new Action_PlayGroupSound(mSoundGroup, true));
    mTimeline->addActionToTrack(
        0, new Action_Callback(CreateMemberCallbackPtr(*this, &Widget_Toggle::_delayCallback), nullptr));
}

bool Widget_Toggle::acceptNewFingerDown(int id, FingerInfo* finger) {
    (void)id;
    (void)finger;
    if (!mEnabled || isBusy()) {
        return false;
    }
    mState = !mState;
    mChanged = true;
    // The delay takes precedence over the sound. With a delay of 2 and a sound group, the sound
    // plays at once and the flip comes after 2 seconds, however long the sound lasts. With a sound
    // group alone, the end of the sound sets the time. With neither, nothing is queued and the
    // next press flips the toggle again.
    if (mResetDelay > 0.0f) {
        mTimeline->addActionToTrack(
            0, new Action_TimedCallback(mResetDelay, CreateMemberCallbackPtr(*this, &Widget_Toggle::_delayCallback),
                                        nullptr));
        if (mSoundGroup != -1) {
            SoundManager::getInstancePtr()->playSoundFromGroup(mSoundGroup, 1.0f, 1.0f);
        }
    } else if (mSoundGroup != -1) {
        _queueSoundThenFlip();
    }
    return true;
}

bool Widget_Toggle::acceptNewFingerEntered(int id, FingerInfo* finger) {
    (void)id;
    (void)finger;
    return false;
}

bool Widget_Toggle::releaseFingerMoved(int id, FingerInfo* finger) {
    (void)id;
    (void)finger;
    return false;
}

bool Widget_Toggle::releaseFingerStayed(int id, FingerInfo* finger) {
    (void)id;
    (void)finger;
    return false;
}

// The press has already done all the work, so lifting, moving or losing the finger changes
// nothing.
void Widget_Toggle::releaseFingerUp(int id, FingerInfo* finger) {
    (void)id;
    (void)finger;
}

bool Widget_Toggle::releaseFingerLeft(int id, FingerInfo* finger) {
    (void)id;
    (void)finger;
    return true;
}

void Widget_Toggle::notifyFingerLost(int id, FingerInfo* finger) {
    (void)id;
    (void)finger;
}

bool Widget_Toggle::update(float dt, WidgetActionRet& record) {
    // Runs before the flag is tested, so that a flip back made in this call is reported in the
    // same call. mChanged is a flag and not a count: two flips before the test give one report
    // with the final state.
    mTimeline->execute(dt);
    if (!mChanged) {
        return false;
    }
    mChanged = false;
    record.valInt1 = mState ? 1 : 0;
    return true;
}

void Widget_Toggle::draw(SpriteBatch* batch) {
    if (!batch) {
        return;
    }
    Vector2 const p = getWorldPosition2D();
    float const a = _getAngle();
    Vector2 const size = getSize();
    int const layer = mLayer;
    if (mTextureOn && mTextureOff) {
        batch->drawQuad(layer, mState ? mTextureOn : mTextureOff, p + mDrawOffset, a, size,
                        mState ? mRectOn : mRectOff, Color::White, VCBM_MODULATE);
    }
    if (mIcon) {
        // The offset is turned by the toggle's angle, so the icon keeps its place on a rotated
        // switch. At angle 0 an x offset of 10 moves it by -10.
        Vector2 const at = p + mDrawOffset + VectorTools::rotateVector(Vector2(-mIconOffset.x, 0.0f), a);
        batch->drawQuad(layer, mIcon, at, a, Vector2(size.x, -size.y), mIconRect, Color::White, VCBM_MODULATE);
    }
    if (!mFont) {
        return;
    }
    float const s = mTextScale;
    // Measured at scale 1; the sizes are multiplied by s where they are used.
    Vector2 const on = mFont->measureString(mTextOn, 1.0f);
    Vector2 const off = mFont->measureString(mTextOff, 1.0f);
    // Leaves a gap of 16 on both sides. For a switch 100 wide centred at x 200, the on caption
    // starts at 266; an off caption 40 wide starts at 94 and ends at 134, 16 before the edge at
    // 150.
    if (mCaptionLayout == kCaptionsLeftRight) {
        batch->drawString(layer, mFont, mTextOn, Vector2(p.x + size.x * 0.5f + 16.0f, p.y + on.y * s * 0.5f), a, s,
                          mTextColor, SpriteBatch::JUSTIFY_LEFT);
        batch->drawString(layer, mFont, mTextOff,
                          Vector2(p.x - size.x * 0.5f - off.x * s - 16.0f, p.y + off.y * s * 0.5f), a, s, mTextColor,
                          SpriteBatch::JUSTIFY_LEFT);
    } else if (mCaptionLayout == kCaptionsStacked) {
        // Both captions start just past the right edge, at 51 from the centre for a width of 100.
        // The on caption sits at minus half the height; the off caption is pulled back by its own
        // scaled height to stay within the switch's extent.
        batch->drawString(layer, mFont, mTextOn, Vector2(p.x + 0.51f * size.x, p.y - size.y * 0.5f), a, s,
                          mTextColor, SpriteBatch::JUSTIFY_LEFT);
        batch->drawString(layer, mFont, mTextOff, Vector2(p.x + 0.51f * size.x, p.y + size.y * 0.5f - off.y * s), a,
                          s, mTextColor, SpriteBatch::JUSTIFY_LEFT);
    }
}

// Each setting is applied on a successful read; otherwise the toggle keeps what it had.
void Widget_Toggle::readLayout(LayoutReader const& layout) {
    std::string text;
    if (layout.readText("font", text))
        setFont(text);
    if (layout.readText("textOn", text))
        setTextOn(text);
    if (layout.readText("textOff", text))
        setTextOff(text);
    SharedPtr<Texture> texture;
    if (layout.readTexture("texOnName", texture))
        setTextureOn(texture);
    if (layout.readTexture("texOffName", texture))
        setTextureOff(texture);
    // Text other than "leftright" selects the stacked layout.
    if (layout.readText("align", text))
        mCaptionLayout = LayoutReader::lowered(text) == "leftright" ? kCaptionsLeftRight : kCaptionsStacked;
    Vector2 pair;
    if (layout.readPair("interactionRectTopLeft", pair))
        setCustomizeAreaTop(pair);
    if (layout.readPair("interactionRectBottomRight", pair))
        setCustomizeAreaBottom(pair);
    Color color;
    if (layout.readColor("textColorRGB", false, color))
        mTextColor = color;
    float value = 0.0f;
    // A scale of zero would make the captions vanish, so it is taken as 1.
    if (layout.readFloat("textScale", value))
        mTextScale = value == 0.0f ? 1.0f : value;
    bool flag = false;
    // Sets the state without raising mChanged, so the starting state is not reported as a change.
    if (layout.readBool("startOn", flag))
        mState = flag;
    if (layout.readFloat("resetDelay", value))
        setResetDelay(value <= 0.0f ? -1.0f : value);
    int sound = 0;
    if (layout.readInt("sound", sound))
        setSoundGroup(sound);
}

} // namespace Vostrel
