// A round dial turned by the finger: it follows the finger's angle around its centre,
// reports its angle and angular speed while held and keeps spinning, damped, after release.
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/Rect.h"
#include "Vostrel/widgets/Widget.h"

namespace Vostrel {

class Widget_Spinner : public Widget {
public:
    Widget_Spinner(int id, Vector2 pos, Vector2 size, SharedPtr<Texture> texture);
    Widget_Spinner(int id, Vector2 pos, Vector2 size);
    Widget_Spinner(Widget_Spinner const& other) = default;
    Widget_Spinner& operator=(Widget_Spinner const& other) = default;
    ~Widget_Spinner() override;
    // Reads the kind's own layout attributes.
    void readLayout(LayoutReader const& layout) override;

    void init();
    using Widget::setTexture;
    void setTexture(SharedPtr<Texture> texture);
    // A finger at the centre has no direction and changes nothing.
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
    Rect mTextureRect;
    float mSpeed;
    float mDamping;
    float mAngle;
    float mAngleChange;
    FingerInfo* mFinger;
};

} // namespace Vostrel
