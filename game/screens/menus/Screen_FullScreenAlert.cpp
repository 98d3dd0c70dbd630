/*
 * Shows one animated text over the whole screen and drives it with a single countdown. The start
 * is a chain of callbacks: entering asks for the curve, its answer loads the layout, and the
 * loaded layout hands over the label and starts the timer. From then on each update on top steps
 * the timer and redraws the animation from the time left. Closing flips the direction and starts
 * the same timer again, so entry and exit share one formula.
 */
#include "game/screens/menus/Screen_FullScreenAlert.h"

#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"

namespace Tumbel {

namespace {

char const* const kTag = "Screen_FullScreenAlert";
// The text grows from half its size and scale.
float const kSmallest = 0.5f;

} // namespace

char const* const Screen_FullScreenAlert::kLayoutPath = "/Tumbel/Data/SN_FullScreenAlert.xml";
char const* const Screen_FullScreenAlert::kCurvePath = "/Tumbel/Curves/ease_in_out.xml";

Screen_FullScreenAlert::Screen_FullScreenAlert()
    : TQScreen(SCREEN_FULL_SCREEN_ALERT), mLabel(nullptr), mTimer(-1.0f), mClosing(false),
      mTextColor(Vostrel::Color::White), mAngle(0.0f), mTextScale(1.0f) {}

Screen_FullScreenAlert::~Screen_FullScreenAlert() {}

// Has to run before the layout arrives, because only _finishedLoadingWidgets reads mText. Without
// the property the layout's own wording stays.
void Screen_FullScreenAlert::loadPropertyList(Vostrel::PropertyList const& properties) {
    if (Vostrel::Property const* text = properties.getValueForKey("Text")) {
        mText = text->asString();
    }
}

void Screen_FullScreenAlert::enter() {
    Vostrel::CurveManager::getManager()->getCurve(
        mCurve, kCurvePath,
        Vostrel::CreateMemberCallbackPtr(*this, &Screen_FullScreenAlert::_curveLoadCallback));
}

void Screen_FullScreenAlert::_curveLoadCallback(void* data) {
    Vostrel::CurveManager::CurveLoadedCallbackParameters const* result =
        static_cast<Vostrel::CurveManager::CurveLoadedCallbackParameters const*>(data);
    // Only the path is compared. Should mCurve still be empty here, the layout is built all the
    // same and _animate runs linearly.
    if (result && result->mPath == kCurvePath) {
        _buildUI();
    }
}

void Screen_FullScreenAlert::_buildUI() {
    Vostrel::WidgetHelper::loadWidgetsXML(
        kLayoutPath, mWidgetManager,
        Vostrel::CreateMemberCallbackPtr(*this, &Screen_FullScreenAlert::_finishedLoadingWidgets));
}

void Screen_FullScreenAlert::_finishedLoadingWidgets(void* data) {
    int32_t const* result = static_cast<int32_t const*>(data);
    if (!result || *result != Vostrel::WidgetHelper::kLoadOK) {
        Vostrel::Logger::printf(kTag, 4, "Screen_FullScreenAlert - layout [%s] did not load\n", kLayoutPath);
        return;
    }
    Vostrel::Widget* widget = mWidgetManager->getWidget(kTextLabelId);
    if (!widget || widget->getType() != Vostrel::WT_LABEL) {
        Vostrel::Logger::printf(kTag, 4, "Screen_FullScreenAlert - layout has no text label [%d]\n",
                                kTextLabelId);
        return;
    }
    mLabel = static_cast<Vostrel::Widget_Label*>(widget);
    // The layout's angle and text colour are kept as the resting values, since _animate overwrites
    // both on the label.
    mAngle = mLabel->getLocalAngleZ();
    mTimer = ANIMATION_LENGTH;
    mTextColor = mLabel->mTextColor;
    if (!mText.empty()) {
        mLabel->setText(mText);
        ScreenSettings::wrapTextInLabel(mLabel, 1.5f);
        // Read after the wrap, so that it holds whatever scale the wrapped text ended up with.
        mTextScale = mLabel->mTextScale;
    }
}

void Screen_FullScreenAlert::handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                                         Vostrel::Widget* widget) {
    (void)record;
    (void)widget;
    if (widgetId == kCloseButtonId) {
        backKeyPressed();
    }
}

void Screen_FullScreenAlert::backKeyPressed() {
    if (mLeaving) {
        return;
    }
    mLeaving = true;
    mClosing = true;
    // The exit counts down its full length. This also works when no layout came in: the timer then
    // leaves -1 for the first time and the screen can still close.
    mTimer = ANIMATION_LENGTH;
}

void Screen_FullScreenAlert::update(float dt, bool isTop) {
    if (!isTop) {
        return;
    }
    mWidgetManager->update(dt);
    if (!(mTimer > 0.0f)) {
        return;
    }
    if (_runModalTimer(mTimer, dt, mClosing)) {
        // Until now the alert took every tap although it had faded nearly out of sight.
        Vostrel::Logger::printf(kTag, 4, "Screen_FullScreenAlert - closed\n");
    }
    _animate();
}

void Screen_FullScreenAlert::_animate() {
    // Progress runs from 0 to 0.5 on entry and back to 0 on exit; doubling it gives the curve its
    // 0 to 1. With 0.4 s left on entry it is 0.1, so the curve is asked for 0.2. The factor 2
    // belongs to an ANIMATION_LENGTH of 0.5 and must change with it.
    float const progress = mClosing ? mTimer : ANIMATION_LENGTH - mTimer;
    float const d = mCurve ? mCurve->evaluate(2.0f * progress) : 2.0f * progress;
    Vostrel::Color const clear(0, 0, 0, 0);
    Vostrel::Color const background = clear.lerp(Vostrel::Color::White, d);
    Vostrel::Color const text = clear.lerp(mTextColor, d);
    int const highest = mWidgetManager->getHighestWidgetId();
    // Ids may have gaps, hence the null test. All labels of the layout fade together and take the
    // text colour of the main one.
    for (int id = 0; id <= highest; ++id) {
        Vostrel::Widget* widget = mWidgetManager->getWidget(id);
        if (widget && widget->getType() == Vostrel::WT_LABEL) {
            Vostrel::Widget_Label* label = static_cast<Vostrel::Widget_Label*>(widget);
            label->mBackgroundColor = background;
            label->mTextColor = text;
        }
    }
    if (!mLabel) {
        return;
    }
    float const k = mClosing ? -1.0f : 1.0f;
    // On entry the label turns from 0.3 below its resting angle up to it. On exit the start lies
    // 0.3 above and d falls from 1 to 0, so the label turns on in the same direction instead of
    // back.
    float const from = mAngle - k * INTRO_SPIN;
    mLabel->setLocalAngleZ(from + (mAngle - from) * d);
    // The size goes through the curve twice, as d has already come out of it; fade and turn use d
    // itself.
    float const eased = mCurve ? mCurve->evaluate(d) : d;
    float const s = mTextScale;
    mLabel->mTextScale = s * kSmallest + (s - s * kSmallest) * eased;
    mLabel->_setTextTopLeft();
    float const grown = kSmallest + (1.0f - kSmallest) * eased;
    mLabel->setLocalScale2D(Vostrel::Vector2(grown, grown));
}

void Screen_FullScreenAlert::draw(int pass) {
    _drawWidgetPass(pass);
}

} // namespace Tumbel
