// A drum seen from the side: a texture scrolled up and down by the finger and drawn as
// sixteen strips of cosine-distributed heights, so that it looks curved away at the top
// and bottom; it keeps rolling, damped, after release.
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/widgets/Widget.h"

namespace Vostrel {

class Widget_SlideWheel : public Widget {
public:
    Widget_SlideWheel(int id, Vector2 pos, Vector2 size, SharedPtr<Texture> texture);
    Widget_SlideWheel(int id, Vector2 pos, Vector2 size);
    Widget_SlideWheel(Widget_SlideWheel const& other) = default;
    Widget_SlideWheel& operator=(Widget_SlideWheel const& other) = default;
    ~Widget_SlideWheel() override;
    // Reads the kind's own layout attributes.
    void readLayout(LayoutReader const& layout) override;

    void init();
    using Widget::setTexture;
    void setTexture(SharedPtr<Texture> texture) { mTexture = texture; }
    void setPadding(float left, float right, float top, float bottom);
    void _updateFinger();

    using Widget::draw;
    void draw(SpriteBatch* batch) override;
    void reset() override { mFinger = nullptr; }
    bool update(float dt, WidgetActionRet& record) override;
    bool acceptNewFingerDown(int id, FingerInfo* finger) override;
    bool acceptNewFingerEntered(int id, FingerInfo* finger) override;
    bool releaseFingerMoved(int id, FingerInfo* finger) override;
    bool releaseFingerStayed(int id, FingerInfo* finger) override;
    void releaseFingerUp(int id, FingerInfo* finger) override;
    bool releaseFingerLeft(int id, FingerInfo* finger) override;
    void notifyFingerLost(int id, FingerInfo* finger) override;

    Color mFingerColor;
    SharedPtr<Texture> mTexture;
    bool mWarpUV;
    float mVelocity;
    float mDamping;
    float mScroll;
    float mFingerDelta;
    float mTextureScale;
    Vector2 mUVScale;
    Vector2 mPaddingSize;
    Vector2 mPaddingOffset;
    FingerInfo* mFinger;
};

} // namespace Vostrel
