#ifndef TUMBEL_SCREENS_MENUS_SCREEN_FULLSCREENALERT_H
#define TUMBEL_SCREENS_MENUS_SCREEN_FULLSCREENALERT_H

#include "Vostrel/animation/Curve.h"
#include "Vostrel/core/Color.h"
#include "Vostrel/core/SharedPtr.h"
#include "game/screens/TQScreen.h"

#include <string>

namespace Vostrel {
class Widget_Label;
}

namespace Tumbel {

// One text over the whole screen: it grows, turns and fades in, stays until the close
// button or the back key, then turns on, shrinks and fades out, and the screen pops
// itself. Pushed with {"Text": ...} and a plain commit; it takes all input meanwhile.
class Screen_FullScreenAlert : public TQScreen {
public:
    // Length of the entry and of the exit animation, and the turn (radians) of each.
    static constexpr float ANIMATION_LENGTH = 0.5f;
    static constexpr float INTRO_SPIN = 0.3f;
    static char const* const kLayoutPath;
    static char const* const kCurvePath;
    static int const kTextLabelId = 100;
    static int const kCloseButtonId = 200;

    Screen_FullScreenAlert();
    ~Screen_FullScreenAlert() override;

    // Loads the curve; its answer builds the layout.
    void enter() override;
    void exit() override {}
    void regainedTop() override {}
    // Nothing unless on top; the animation steps while the timer runs.
    void update(float dt, bool isTop) override;
    void draw(int pass) override;
    void loadPropertyList(Vostrel::PropertyList const& properties) override;
    // Acts once: starts the closing animation, after which the screen pops itself.
    void backKeyPressed() override;
    void _buildUI() override;
    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                     Vostrel::Widget* widget) override;

    void _curveLoadCallback(void* data);
    void _finishedLoadingWidgets(void* data);

    Vostrel::Widget_Label* getLabel() const { return mLabel; }
    float getTimer() const { return mTimer; }
    bool isClosing() const { return mClosing; }
    float getTextScale() const { return mTextScale; }
    float getLayoutAngle() const { return mAngle; }

private:
    void _animate();

    Vostrel::Widget_Label* mLabel;
    std::string mText;
    // Time left of the running animation; 0 or less: none runs (-1 until the layout is in).
    float mTimer;
    bool mClosing;
    Vostrel::Color mTextColor;
    float mAngle;
    Vostrel::SharedPtr<Vostrel::Curve> mCurve;
    float mTextScale;
};

} // namespace Tumbel

#endif
