// What the score counter and the moving text box share: the inner area, the colours, the
// paddings, the moving text's offset and the one-finger tap protocol.
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/Rect.h"
#include "Vostrel/widgets/Widget.h"

#include <string>

namespace Vostrel {

// One measured text.
struct TextLineInfo {
    std::string text;
    Vector2 size;
};

struct TextBoxState {
    Color mBGColor{0, 0, 0, 255};
    Rect mTextArea;
    Vector2 mTextOffset{0.0f, 0.0f};
    Color mTextColor{0, 0, 0, 255};
    float mPaddingL = 0.0f;
    float mPaddingR = 0.0f;
    float mPaddingT = 0.0f;
    float mPaddingB = 0.0f;
    float mTextScale = 1.0f;
    float mSpeed = 30.0f;
    int mFingerID = -1;
    bool mTapped = false;

    // The box minus the paddings.
    void computeTextArea(Widget const& widget);
    TextLineInfo measure(Widget const& widget, std::string const& text) const;
    // The finger protocol: one finger holds the widget; lifting it is a tap.
    bool takeFinger(int id);
    bool letGoUnlessHeld(int id) const { return id != mFingerID; }
    void fingerUp(int id);
    bool fingerLeft(int id);
    void fingerLost(int id);
    // Reports a pending tap.
    bool reportTap(Widget::WidgetActionRet& record);
    // The background (grey while held) at the position plus the draw offset.
    void drawBackground(Widget& widget, SpriteBatch* batch, SharedPtr<Texture> const& texture) const;
    void drawText(Widget& widget, SpriteBatch* batch, std::string const& text, Vector2 const& at) const;
};

} // namespace Vostrel
