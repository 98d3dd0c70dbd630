// A button with a countdown: with time left it is active; a press starts or pauses the
// countdown, drawn as circle segments around and over the button, and the remaining time is
// reported every frame while it runs.
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/Rect.h"
#include "Vostrel/widgets/Widget.h"

namespace Vostrel {

class Widget_TimedButton : public Widget {
public:
    Widget_TimedButton(int id, Vector2 pos, Vector2 size, SharedPtr<Texture> active, SharedPtr<Texture> inactive,
                       float maxTime);
    // Maximum time 0 until set: no ring is drawn and the reported fraction is 0.
    Widget_TimedButton(int id, Vector2 pos, Vector2 size);
    Widget_TimedButton(Widget_TimedButton const& other) = default;
    Widget_TimedButton& operator=(Widget_TimedButton const& other) = default;
    ~Widget_TimedButton() override;
    // Reads the kind's own layout attributes.
    void readLayout(LayoutReader const& layout) override;

    void init();
    void setActiveTexture(SharedPtr<Texture> texture);
    void setInactiveTexture(SharedPtr<Texture> texture);
    void setTimeRemaining(float seconds);
    // The fraction of the countdown left; 0 without a maximum.
    float getFraction() const { return mMaxTime > 0.0f ? mTimeRemaining / mMaxTime : 0.0f; }

    using Widget::draw;
    void draw(SpriteBatch* batch) override;
    // Activates or deactivates the button (and stops the countdown); the base flag stays.
    void setEnabled(bool enabled) override;
    void reset() override { mPressed = false; }
    bool update(float dt, WidgetActionRet& record) override;
    bool acceptNewFingerDown(int id, FingerInfo* finger) override;

    SharedPtr<Texture> mActiveTexture;
    SharedPtr<Texture> mInactiveTexture;
    Rect mActiveRect;
    Rect mInactiveRect;
    bool mActive;
    bool mRunning;
    float mTimeRemaining;
    float mMaxTime;
    Color mElapsedColor;
    Color mRemainingColor;
    int mBlinkCounter;
    bool mPressed;
};

} // namespace Vostrel
