// A draggable handle that reports where the finger drags it (valFloat1, valFloat2), or in
// one-shot mode only its own position once at the press. It does not move itself.
#pragma once

#include "Vostrel/widgets/Widget.h"

namespace Vostrel {

class Widget_Manipulator : public Widget {
public:
    // The texture goes into slot 0.
    Widget_Manipulator(int id, Vector2 pos, Vector2 size, SharedPtr<Texture> texture, bool oneShot);
    ~Widget_Manipulator() override;

    using Widget::draw;
    void draw(SpriteBatch* batch) override;
    bool update(float dt, WidgetActionRet& record) override;
    void setProperties(PropertyList const& properties) override;
    bool acceptNewFingerDown(int id, FingerInfo* finger) override;
    bool acceptNewFingerEntered(int id, FingerInfo* finger) override;
    bool releaseFingerMoved(int id, FingerInfo* finger) override;
    bool releaseFingerStayed(int id, FingerInfo* finger) override;
    void releaseFingerUp(int id, FingerInfo* finger) override;
    bool releaseFingerLeft(int id, FingerInfo* finger) override;
    void notifyFingerLost(int id, FingerInfo* finger) override;

    bool mHasEvent;
    Vector2 mReportedPosition;
    Vector2 mGrabOffset;
    bool mHeld;
    bool mOneShot;

private:
    bool _drag(FingerInfo* finger);
    void _letGo();
};

} // namespace Vostrel
