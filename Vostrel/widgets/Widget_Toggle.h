// An on/off switch: a press flips it at once and the new state is reported at the next
// update. It shows one of two textures by state, an optional icon and two captions. It can
// flip itself back after a reset delay, or when the sound of its sound group has played;
// both run on its own action timeline.
#pragma once

#include "Vostrel/animation/ActionTimeline.h"
#include "Vostrel/core/Color.h"
#include "Vostrel/core/Rect.h"
#include "Vostrel/widgets/Widget.h"

#include <string>

namespace Vostrel {

class Widget_Toggle : public Widget {
public:
    // Caption layouts.
    static constexpr int kCaptionsLeftRight = 0; // on text right of the switch, off text left of it
    static constexpr int kCaptionsStacked = 1;   // both right of the switch, on above off

    Widget_Toggle(int id, Vector2 pos, Vector2 size);
    // A reset delay at or below 0 means none; the sound group is truncated (-1: none).
    Widget_Toggle(int id, Vector2 pos, Vector2 size, SharedPtr<Texture> on, SharedPtr<Texture> off,
                  std::string const& textOn, std::string const& textOff, std::string const& font, float resetDelay,
                  float soundGroup);
    // Every setting; the copy gets its own empty timeline.
    Widget_Toggle(Widget_Toggle const& other);
    // Every setting; this toggle keeps its own timeline (emptied), name and tree place.
    Widget_Toggle& operator=(Widget_Toggle const& other);
    // Pending flips and sounds go with the timeline.
    ~Widget_Toggle() override;
    // Reads the kind's own layout attributes.
    void readLayout(LayoutReader const& layout) override;

    using Widget::draw;
    void draw(SpriteBatch* batch) override;
    // Steps the timeline; reports the state (valInt1) once after any number of flips.
    bool update(float dt, WidgetActionRet& record) override;
    bool acceptNewFingerDown(int id, FingerInfo* finger) override;
    bool acceptNewFingerEntered(int id, FingerInfo* finger) override;
    bool releaseFingerMoved(int id, FingerInfo* finger) override;
    bool releaseFingerStayed(int id, FingerInfo* finger) override;
    void releaseFingerUp(int id, FingerInfo* finger) override;
    bool releaseFingerLeft(int id, FingerInfo* finger) override;
    void notifyFingerLost(int id, FingerInfo* finger) override;

    void setTextureOn(SharedPtr<Texture> texture);
    void setTextureOff(SharedPtr<Texture> texture);
    void setIcon(SharedPtr<Texture> icon, Vector2 offset);
    void setTextOn(std::string const& text) { mTextOn = text; }
    void setTextOff(std::string const& text) { mTextOff = text; }
    std::string const& getTextOn() const { return mTextOn; }
    std::string const& getTextOff() const { return mTextOff; }
    // At or below 0: no reset.
    void setResetDelay(float seconds);
    float getResetDelay() const { return mResetDelay; }
    void setSoundGroup(int group) { mSoundGroup = group; }
    int getSoundGroup() const { return mSoundGroup; }
    // True while a delayed flip or a sound of an earlier press is pending (presses refused).
    bool isBusy() const;
    ActionTimeline& getTimeline() { return *mTimeline; }

    // Flips the state and marks it changed; run by the timeline.
    void _delayCallback(void* data);

    SharedPtr<Texture> mTextureOn;
    SharedPtr<Texture> mTextureOff;
    Rect mRectOn;
    Rect mRectOff;
    SharedPtr<Texture> mIcon;
    // Only x is used: the icon is drawn that far left of the centre.
    Vector2 mIconOffset;
    Rect mIconRect;
    float mTextScale;
    Color mTextColor;
    // kCaptionsLeftRight or kCaptionsStacked; other values draw no captions.
    int mCaptionLayout;
    // The switch position; a screen may read and set it directly (no event).
    bool mState;

private:
    void _copySettings(Widget_Toggle const& other);
    // The sound of the group, then a flip back once it has stopped.
    void _queueSoundThenFlip();

    std::string mTextOn;
    std::string mTextOff;
    bool mChanged;
    float mResetDelay;
    int mSoundGroup;
    SharedPtr<ActionTimeline> mTimeline;
};

} // namespace Vostrel
