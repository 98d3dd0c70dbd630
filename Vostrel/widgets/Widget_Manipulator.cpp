/*
 * Turns finger callbacks into position reports. The callbacks only store a position and raise
 * mHasEvent; update hands out the latest position and clears the flag, so several moves between
 * two updates come out as one report.
 */
#include "Vostrel/widgets/Widget_Manipulator.h"

#include "Vostrel/core/Color.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/Texture.h"

namespace Vostrel {

Widget_Manipulator::Widget_Manipulator(int id, Vector2 pos, Vector2 size, SharedPtr<Texture> texture, bool oneShot)
    : Widget(id, WT_MANIPULATOR, pos, size, PortraitUp, 1), mHasEvent(false), mHeld(false), mOneShot(oneShot) {
    setTexture(0, texture);
}

Widget_Manipulator::~Widget_Manipulator() {}

void Widget_Manipulator::setProperties(PropertyList const& properties) {
    Widget::setProperties(properties);
    if (Property const* p = properties.getValueForKey("OneShot")) {
        mOneShot = p->asBool();
    }
}

bool Widget_Manipulator::acceptNewFingerDown(int id, FingerInfo* finger) {
    (void)id;
    mHasEvent = true;
    // Keeps the reported position from jumping to the finger. A widget at (100, 50) pressed at
    // (110, 55) stores (10, 5), and a drag to (130, 55) then reports (120, 50).
    mGrabOffset = finger->curPos - getWorldPosition2D();
    mReportedPosition = getWorldPosition2D();
    mHeld = !mOneShot;
    return true;
}

bool Widget_Manipulator::acceptNewFingerEntered(int id, FingerInfo* finger) {
    (void)id;
    (void)finger;
    return false;
}

bool Widget_Manipulator::releaseFingerStayed(int id, FingerInfo* finger) {
    (void)id;
    (void)finger;
    return false;
}

bool Widget_Manipulator::_drag(FingerInfo* finger) {
    // In one-shot mode a move records nothing, so the press stays the only report.
    if (mOneShot) {
        return true;
    }
    mHasEvent = true;
    mReportedPosition = finger->curPos - mGrabOffset;
    return false;
}

bool Widget_Manipulator::releaseFingerMoved(int id, FingerInfo* finger) {
    (void)id;
    return _drag(finger);
}

bool Widget_Manipulator::releaseFingerLeft(int id, FingerInfo* finger) {
    (void)id;
    return _drag(finger);
}

// Leaves mHasEvent alone, so the last drag position still goes out with the next update.
void Widget_Manipulator::_letGo() {
    mHeld = false;
    mGrabOffset = Vector2(0.0f, 0.0f);
}

void Widget_Manipulator::releaseFingerUp(int id, FingerInfo* finger) {
    (void)id;
    (void)finger;
    _letGo();
}

void Widget_Manipulator::notifyFingerLost(int id, FingerInfo* finger) {
    (void)id;
    (void)finger;
    _letGo();
}

bool Widget_Manipulator::update(float dt, WidgetActionRet& record) {
    (void)dt;
    if (!mHasEvent) {
        return false;
    }
    mHasEvent = false;
    record.valFloat1 = mReportedPosition.x;
    record.valFloat2 = mReportedPosition.y;
    return true;
}

void Widget_Manipulator::draw(SpriteBatch* batch) {
    if (batch && _hasTexture(0)) {
        int const o = int(mOpacityFactor * 255.0f);
        // While held, the colour channels are 0 and only the alpha follows the opacity, which
        // modulates the texture to black. Otherwise all four channels carry the opacity, 127 for
        // 0.5.
        int const g = mHeld ? 0 : o;
        SharedPtr<Texture> const& texture = mTextures[0];
        batch->drawQuad(mLayer, texture, getWorldPosition2D(), _getAngle(), getSize(), texture->getTextureRect(),
                        Color(g, g, g, o), VCBM_MODULATE);
    }
    Widget::draw(batch);
}

} // namespace Vostrel
