/*
 * Works out the padded text area, draws background and text, and turns one finger's events into a
 * tap. takeFinger stores the id, fingerUp frees it and notes a tap, and the next reportTap hands
 * that tap over; a finger that leaves or is lost frees the widget without one. computeTextArea has
 * to run again after a move or resize, because drawText clips to the stored rectangle.
 */
#include "Vostrel/widgets/TextBoxState.h"

#include "Vostrel/graphics/BitmapFont.h"
#include "Vostrel/graphics/SpriteBatch.h"

namespace Vostrel {

void TextBoxState::computeTextArea(Widget const& widget) {
    Vector2 const w = widget.getWorldPosition2D();
    Vector2 const s = widget.getSize();
    // The position is the widget's centre: with x 100, width 80 and paddings 10 and 5, the area
    // starts at 70 and is 65 wide.
    mTextArea = Rect(w.x - s.x / 2.0f + mPaddingL, w.y - s.y / 2.0f + mPaddingT, s.x - (mPaddingL + mPaddingR),
                     s.y - (mPaddingT + mPaddingB));
}

TextLineInfo TextBoxState::measure(Widget const& widget, std::string const& text) const {
    TextLineInfo info;
    info.text = text;
    info.size = widget.getFont() ? widget.getFont()->measureString(text, mTextScale) : Vector2(0.0f, 0.0f);
    return info;
}

bool TextBoxState::takeFinger(int id) {
    if (mFingerID != -1) {
        return false;
    }
    mFingerID = id;
    return true;
}

void TextBoxState::fingerUp(int id) {
    if (id == mFingerID) {
        mTapped = true;
        mFingerID = -1;
    }
}

bool TextBoxState::fingerLeft(int id) {
    if (id != mFingerID) {
        return false;
    }
    mFingerID = -1;
    return true;
}

void TextBoxState::fingerLost(int id) {
    if (id == mFingerID) {
        mFingerID = -1;
    }
}

bool TextBoxState::reportTap(Widget::WidgetActionRet& record) {
    if (!mTapped) {
        return false;
    }
    // Cleared here so that one tap is reported once.
    mTapped = false;
    record.valInt1 = 1;
    return true;
}

void TextBoxState::drawBackground(Widget& widget, SpriteBatch* batch, SharedPtr<Texture> const& texture) const {
    if (!texture) {
        return;
    }
    Color const colour = mFingerID != -1 ? Color(128, 128, 128, 255) : mBGColor;
    // The draw offset counts once.
    batch->drawQuad(widget.getLayer(), texture, widget.getWorldPosition2D() + widget.getDrawOffset(),
                    widget._getAngle(), widget.getSize(), texture->getTextureRect(), colour);
}

void TextBoxState::drawText(Widget& widget, SpriteBatch* batch, std::string const& text, Vector2 const& at) const {
    Color const colour = widget.isEnabled() ? mTextColor : Color(0, 0, 0, 96);
    batch->drawStringClipped(widget.getLayer() + 1, widget.getFont(), text, at, mTextArea, widget._getAngle(),
                             mTextScale, colour, 0);
}

} // namespace Vostrel
