// A slider: a background, a handle dragged along a track, optional step marks joined by a
// line; its value runs from a minimum to a maximum in steps and each move of the handle is
// reported as an event. A linked scrollable set follows it (not owned).
#pragma once

#include "Vostrel/widgets/Widget.h"

namespace Vostrel {

class Widget_ScrollableSet;

class Widget_Slider : public Widget {
public:
    Widget_Slider(int id, Vector2 pos, Vector2 size);
    Widget_Slider(int id, Vector2 pos, Vector2 size, SharedPtr<Texture> background, SharedPtr<Texture> handle,
                  Vector2 handleSize, float minValue, float maxValue, float step);
    Widget_Slider(Widget_Slider const& other) = default;
    Widget_Slider& operator=(Widget_Slider const& other) = default;
    ~Widget_Slider() override;
    // Reads the kind's own layout attributes.
    void readLayout(LayoutReader const& layout) override;

    void init();
    void setHandleSize(Vector2 size);
    void setStepSize(Vector2 size) { mStepSize = size; }
    void setBGTexture(SharedPtr<Texture> texture) { mBGTexture = texture; }
    void setHandleTexture(SharedPtr<Texture> texture) { mHandleTexture = texture; }
    void setStepTexture(SharedPtr<Texture> texture) { mStepTexture = texture; }
    void setLineTexture(SharedPtr<Texture> texture) { mLineTexture = texture; }
    void linkScrollSet(Widget_ScrollableSet* set) { mScrollSet = set; }
    // The minimum for a range without width or a step that is not positive.
    float getValue() const;
    void setValue(float value);
    void _setValue();

    using Widget::draw;
    void draw(SpriteBatch* batch) override;
    void reset() override;
    bool update(float dt, WidgetActionRet& record) override;
    bool acceptNewFingerDown(int id, FingerInfo* finger) override;
    bool acceptNewFingerEntered(int id, FingerInfo* finger) override;
    bool releaseFingerMoved(int id, FingerInfo* finger) override;
    bool releaseFingerStayed(int id, FingerInfo* finger) override;
    void releaseFingerUp(int id, FingerInfo* finger) override;
    bool releaseFingerLeft(int id, FingerInfo* finger) override;
    void notifyFingerLost(int id, FingerInfo* finger) override;

    FingerInfo* mFinger;
    SharedPtr<Texture> mBGTexture;
    SharedPtr<Texture> mHandleTexture;
    SharedPtr<Texture> mStepTexture;
    SharedPtr<Texture> mLineTexture;
    Vector2 mHandleSize;
    float mTrackLength;
    Vector2 mStepSize;
    Vector2 mGrabOffset;
    float mMinValue;
    float mMaxValue;
    float mStep;
    float mValue;
    bool mValueChanged;
    float mHandleAngle;
    bool mShowSteps;
    int mStepCount;
    Widget_ScrollableSet* mScrollSet;

private:
    bool _usableRange() const { return mMaxValue != mMinValue && mStep > 0.0f; }
    // The handle's fraction of the track, -0.5..0.5 for values in range.
    float _handleFraction() const;
};

} // namespace Vostrel
