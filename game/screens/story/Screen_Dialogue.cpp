/*
 * Runs a modal dialogue as a chain of steps: the asker's properties are stored first, then
 * entering requests a curve, the curve's answer requests a layout, and the loaded layout is
 * arranged for the dialogue type and starts the opening animation. One timer drives both
 * directions, with a flag telling opening from closing, and the same slide and fade code plays
 * forwards or backwards. A button or the back key stores an answer and restarts the timer. When
 * the closing runs out the answer is marked as due, and the destructor broadcasts it. Properties
 * must be loaded before entering, because the choice of layout reads them.
 */
#include "game/screens/story/Screen_Dialogue.h"

#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/BitmapFont.h"
#include "Vostrel/graphics/FontManager.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/settings/GameSettings.h"

namespace Tumbel {

using Vostrel::Color;
using Vostrel::PropertyList;
using Vostrel::TextManager;
using Vostrel::Vector2;
using Vostrel::Widget;
using Vostrel::Widget_Label;
using Vostrel::Widget_PushButton;

namespace {

char const* const kTag = "Screen_Dialogue";
// The font is fetched by name from the font manager, so a wrap mode set on it outlives this
// dialogue unless it is put back.
char const* const kNormalFont = "normal";
// The picture's dark backing, and the colour of a locked picture.
Color const kPictureShade(25, 25, 25, 255);
// Transparent black, the starting point of the colour fades in _animate: a factor of 0 gives this,
// a factor of 1 the target colour.
Color const kClear(0, 0, 0, 0);

Vostrel::BitmapFont* normalFont() {
    return Vostrel::FontManager::getInstancePtr()->getFont(kNormalFont);
}

} // namespace

char const* const Screen_Dialogue::kLayout = "/Tumbel/Data/SN_Dialogue.xml";
char const* const Screen_Dialogue::kLayoutZelk = "/Tumbel/Data/SN_Dialogue_Zelk.xml";
char const* const Screen_Dialogue::kLayoutImageZelk = "/Tumbel/Data/SN_Dialogue_Image_zelk.xml";
char const* const Screen_Dialogue::kCurvePath = "/Tumbel/Curves/ease_in_out.xml";

// The timer starts at -1 so that update runs no animation until the layout is in place or a
// closing begins. An ID of -1 goes out with the answer when the asker gave none.
Screen_Dialogue::Screen_Dialogue()
    : TQScreen(SCREEN_DIALOGUE), mCurvePath(kCurvePath), mTitleTextColor(0, 0, 0, 255), mDialogueType(0),
      mAnswerMessage(kNoAnswer), mID(-1), mAnimationTimer(-1.0f), mClosing(false), mHasImage(false),
      mShowImageFrame(false), mShareAllowed(true), mZelkUI(false), mChangeTexture(false), mLockedImage(false),
      mRestoreWrapMode(false), mWrapModeBefore(Vostrel::BitmapFont::WRAP_CHARACTERS), mUIRequested(false), mLaidOut(false), mAnswerDue(false) {}

Screen_Dialogue::~Screen_Dialogue() {
    // Set in update, when a closing runs out with an answer chosen. A dialogue destroyed earlier,
    // or closed by the share panel's close button, therefore broadcasts nothing.
    if (!mAnswerDue) {
        return;
    }
    PropertyList payload;
    payload["ID"] = mID;
    if (mAnswerMessage == Vostrel::MID_PostToTwitter) {
        // Either text may be missing, as mTexts grows only as far as the texts given. Header "Hi"
        // and body "there" become "Hi-there #KPX"; with neither text the message is "- #KPX".
        std::string const header = mTexts.size() > 0 ? mTexts[0] : std::string();
        std::string const body = mTexts.size() > 1 ? mTexts[1] : std::string();
        payload["message"] = header + "-" + body + " #KPX";
    }
    Vostrel::Message const message(Vostrel::MC_Game, mAnswerMessage, payload);
    Vostrel::BroadcastManager::getInstancePtr()->messageTx(message);
}

// ---- start-up ---------------------------------------------------------------------------

void Screen_Dialogue::loadPropertyList(PropertyList const& properties) {
    // Leaves the target untouched and returns false when the key is absent, so members keep their
    // defaults and the shared local below is not used with a stale text.
    auto text = [&properties](char const* key, std::string& out) {
        if (Vostrel::Property const* value = properties.getValueForKey(key)) {
            out = value->asString();
            return true;
        }
        return false;
    };
    if (Vostrel::Property const* type = properties.getValueForKey("DialogueType")) {
        mDialogueType = type->asInt();
    }
    if (properties.keyExists("WrapWord")) {
        Vostrel::BitmapFont* font = normalFont();
        if (font && font->getWrapMode() != Vostrel::BitmapFont::WRAP_WORDS) {
            // The old mode is saved only when a change is really made. A font that already wrapped
            // at words is thus left alone by exit.
            mWrapModeBefore = font->getWrapMode();
            font->setWrapMode(Vostrel::BitmapFont::WRAP_WORDS);
            mRestoreWrapMode = true;
        }
    }
    std::string value;
    if (text("Header", value)) {
        // Slot 0 is the header and slot 1 the body. Taking the larger size keeps a body that is
        // already there, while a body alone leaves an empty header in slot 0, which _setUpCommon
        // skips.
        mTexts.resize(std::max<size_t>(mTexts.size(), 1));
        mTexts[0] = value;
    }
    if (text("Body", value)) {
        mTexts.resize(std::max<size_t>(mTexts.size(), 2));
        mTexts[1] = value;
    }
    if (text("Image", value)) {
        mImage = Vostrel::TextureManager::getManager()->getTexture(value, Vostrel::SharedPtr<Vostrel::Callback>(),
                                                                    Vostrel::FileManager::PP_TryPlatformTags, false);
        // Follows from the key being present, not from the texture having loaded; the layout
        // choice in _buildUI depends on this flag.
        mHasImage = true;
    }
    // The gallery passes a bool, other askers an int.
    if (Vostrel::Property const* frame = properties.getValueForKey("ImageFrame")) {
        mShowImageFrame = frame->getType() == Vostrel::PT_Bool ? frame->asBool() : frame->asInt() != 0;
    }
    if (Vostrel::Property const* id = properties.getValueForKey("ID")) {
        mID = id->asInt();
    }
    // Here the presence of the key counts and its value is not read, so "NoTwitter" set to false
    // still hides the share button. "WrapWord", "ZelkUI", "ChangeTexture" and "LockedImage" work
    // the same way.
    if (properties.keyExists("NoTwitter")) {
        mShareAllowed = false;
    }
    text("YesText", mYesText);
    text("NoText", mNoText);
    mZelkUI = properties.keyExists("ZelkUI");
    mChangeTexture = properties.keyExists("ChangeTexture");
    text("Layout", mLayout);
    mLockedImage = properties.keyExists("LockedImage");
    text("HasHiddenLevel", mHiddenLevel);
}

void Screen_Dialogue::enter() {
    Vostrel::CurveManager::getManager()->getCurve(
        &mCurve, mCurvePath, Vostrel::CreateMemberCallbackPtr(*this, &Screen_Dialogue::_curveLoadCallback));
    // Still false here means that the callback did not run inside getCurve. The layout is then
    // requested without a curve, and an answer arriving later is dropped by the callback because
    // the flag is set by then.
    if (!mUIRequested) {
        // A curve that never answers must not leave the player a modal without buttons.
        Vostrel::Logger::printf(kTag, 4, "Screen_Dialogue - the curve [%s] did not answer; linear animation\n",
                                mCurvePath.c_str());
        mCurve = Vostrel::SharedPtr<Vostrel::Curve>();
        _buildUI();
    }
}

void Screen_Dialogue::_curveLoadCallback(void* data) {
    auto const* result = static_cast<Vostrel::CurveManager::CurveLoadedCallbackParameters const*>(data);
    // An answer for another path, or one that comes after the layout was requested, must not build
    // the widgets a second time.
    if (!result || result->mPath != mCurvePath || mUIRequested) {
        return;
    }
    if (result->mResult != Vostrel::FileManager::kResultRead || !result->mCurve ||
        result->mCurve == Vostrel::CurveManager::getEmptyCurve()) {
        // The empty curve reads 0 everywhere and would keep the dialogue invisible.
        Vostrel::Logger::printf(kTag, 4, "Screen_Dialogue - no curve [%s]; linear animation\n", mCurvePath.c_str());
        mCurve = Vostrel::SharedPtr<Vostrel::Curve>();
    }
    _buildUI();
}

void Screen_Dialogue::_buildUI() {
    // Set before the load starts, since it is what keeps enter and the curve callback from both
    // requesting a layout.
    mUIRequested = true;
    mLayoutPath = kLayout;
    // The Zelk look wins over a layout named by the asker, and a named layout counts only together
    // with an image. "Layout" without "Image" therefore still gives the standard layout.
    if (mZelkUI) {
        mLayoutPath = mHasImage ? kLayoutImageZelk : kLayoutZelk;
    } else if (mHasImage && !mLayout.empty()) {
        mLayoutPath = mLayout;
    }
    Vostrel::WidgetHelper::loadWidgetsXML(
        mLayoutPath, mWidgetManager, Vostrel::CreateMemberCallbackPtr(*this, &Screen_Dialogue::_finishedLoadingWidgets));
}

void Screen_Dialogue::_finishedLoadingWidgets(void* data) {
    int32_t const* result = static_cast<int32_t const*>(data);
    // On failure the timer stays at -1 and no button is set up. The back key still works, because
    // _startClosing sets the timer itself and the animation skips widgets that do not exist.
    if (!result || *result != Vostrel::WidgetHelper::kLoadOK) {
        Vostrel::Logger::printf(kTag, 4, "Screen_Dialogue - layout [%s] did not load; the back key closes it\n",
                                mLayoutPath.c_str());
        return;
    }
    mLaidOut = true;
    // The order matters: _setUpType moves the buttons to their final places, and _setUpCommon then
    // records those places as the ends of the slides. Swapped, the animation would pull the
    // buttons back to their unadjusted positions.
    _setUpType();
    _setUpCommon();
}

namespace {

// Returns null for an id that is missing or belongs to another widget type. The layout is data, so
// the type has to be checked before the cast; callers treat null as "not in this layout".
Widget_PushButton* button(Vostrel::WidgetManager* manager, int id) {
    Widget* widget = manager->getWidget(id);
    return widget && widget->getType() == Vostrel::WT_PUSH_BUTTON ? static_cast<Widget_PushButton*>(widget) : nullptr;
}

Widget_Label* label(Vostrel::WidgetManager* manager, int id) {
    Widget* widget = manager->getWidget(id);
    return widget && widget->getType() == Vostrel::WT_LABEL ? static_cast<Widget_Label*>(widget) : nullptr;
}

// Does nothing when the layout lacks the button, which lets the type set-up run on layouts with
// fewer widgets.
void showButton(Vostrel::WidgetManager* manager, int id, std::string const& text) {
    if (Widget_PushButton* b = button(manager, id)) {
        b->setVisible(true);
        b->setDisplayText(text);
    }
}

void moveBy(Widget* widget, Vector2 const& offset) {
    if (widget) {
        widget->setLocalPosition2D(widget->getLocalPosition2D() + offset);
    }
}

} // namespace

void Screen_Dialogue::_showPicture() {
    Widget_Label* picture = label(mWidgetManager, kPicture);
    if (!mHasImage || !picture) {
        return;
    }
    picture->setVisible(true);
    picture->setTexture(0, mImage);
    // For an unlocked picture _animate soon replaces this backing with the fade colour; for a
    // locked one it stays until the closing.
    picture->mBackgroundColor = kPictureShade;
}

void Screen_Dialogue::_setUpType() {
    Vostrel::WidgetManager* m = mWidgetManager;
    float const screenW = Vostrel::ScreenCoord::getScreenResolution().x;
    float const screenH = Vostrel::ScreenCoord::getScreenResolution().y;
    switch (mDialogueType) {
    case 0:
        showButton(m, kThirdButton, TextManager::getString("OK"));
        _showPicture();
        break;
    case 1:
        showButton(m, kThirdButton, std::string());
        _showPicture();
        break;
    case 2:
        showButton(m, kFirstButton, mYesText.empty() ? TextManager::getString("YES") : mYesText);
        showButton(m, kSecondButton, mNoText.empty() ? TextManager::getString("NO") : mNoText);
        break;
    case 3: {
        showButton(m, kFirstButton, TextManager::getString("YES"));
        showButton(m, kSecondButton, TextManager::getString("NO"));
        showButton(m, kThirdButton, TextManager::getString("RATE_LATER"));
        // The third button takes the row of the first two, which move up one button height.
        Widget_PushButton* yes = button(m, kFirstButton);
        // Button height is the unit for the whole rearrangement. With a height of 100 the first
        // row moves up by 105, and the body label moves up by 26.25 and loses 105 of its height to
        // make room.
        float const h = yes ? yes->getSize().y : 0.0f;
        if (yes) {
            moveBy(yes, Vector2(0.0f, -1.05f * h));
            if (Widget_PushButton* no = button(m, kSecondButton)) {
                // Takes the row of the first button instead of the same offset, so the two end up
                // level even if the layout placed them unevenly.
                no->setLocalPosition2D(Vector2(no->getLocalPosition2D().x, yes->getLocalPosition2D().y));
            }
        }
        // Walks the whole id range from 300 to 410, the close and share buttons included; moveBy
        // skips ids without a widget. On a screen 1000 high the shift is 15 downwards.
        for (int id = kFirstButton; id <= kShareButton; ++id) {
            moveBy(m->getWidget(id), Vector2(0.0f, 0.015f * screenH));
        }
        if (Widget_Label* body = label(m, kBody)) {
            moveBy(body, Vector2(0.0f, -0.2625f * h));
            body->setBaseSize(body->getBaseSize() - Vector2(0.0f, 1.05f * h));
        }
        break;
    }
    case 4: {
        showButton(m, kThirdButton, TextManager::getString("OK"));
        Widget_PushButton* close = button(m, kCloseButton);
        Widget_PushButton* share = button(m, kShareButton);
        Widget_PushButton* ok = button(m, kThirdButton);
        if (close) {
            close->setVisible(true);
        }
        if (share && mShareAllowed) {
            share->setVisible(true);
        } else if (share && close) {
            // Without sharing, the close button takes the share button's place, before the row is
            // measured, so that the centring below leaves no gap.
            close->setLocalPosition2D(share->getLocalPosition2D());
        }
        if (ok && close) {
            // The row is centred again on where the OK button stood.
            float const left = ok->getLocalPosition2D().x - 0.5f * ok->getSize().x;
            float const right = close->getLocalPosition2D().x + 0.5f * close->getSize().x;
            // With OK at 300 and 200 wide, and close at 600 and 100 wide, the row spans 200 to 650
            // with its middle at 425. The shift is -125, after which it spans 75 to 525, centred
            // on 300 again.
            Vector2 const shift(ok->getLocalPosition2D().x - 0.5f * (left + right), 0.0f);
            moveBy(ok, shift);
            moveBy(share, shift);
            moveBy(close, shift);
        }
        Widget_Label* picture = label(m, kPicture);
        if (mHasImage && picture) {
            picture->setVisible(true);
            picture->setTexture(0, mImage);
            if (Widget_Label* body = label(m, kBody)) {
                // Makes room for the picture beside the text: on a screen 1000 wide the body moves
                // 100 to the right, and a width of 400 becomes 290. This must precede the text
                // wrapping in _setUpCommon, which needs the final width.
                moveBy(body, Vector2(0.1f * screenW, 0.0f));
                Vector2 const size = body->getBaseSize();
                body->setBaseSize(Vector2(0.725f * body->getSize().x, size.y));
            }
        }
        break;
    }
    case 5:
        showButton(m, kFirstButton, TextManager::getString("OK"));
        showButton(m, kSecondButton, TextManager::getString("SETTINGS"));
        break;
    default:
        // Such a dialogue still opens, and the back key closes it with the alternate answer.
        Vostrel::Logger::printf(kTag, 3, "Screen_Dialogue - dialogue type %d has no buttons\n", mDialogueType);
        break;
    }
}

void Screen_Dialogue::_setUpCommon() {
    Vostrel::WidgetManager* m = mWidgetManager;
    int const textLabels[] = {kHeader, kBody};
    for (size_t i = 0; i < 2; ++i) {
        Widget_Label* text = label(m, textLabels[i]);
        // An absent or empty text leaves its label as the layout defined it.
        if (text && i < mTexts.size() && !mTexts[i].empty()) {
            text->setText(mTexts[i]);
            ScreenSettings::wrapTextInLabel(text, 1.0f);
            text->setVisible(true);
        }
    }
    Widget* frame = m->getWidget(kPictureFrame);
    if (frame && mShowImageFrame) {
        frame->setVisible(true);
    }
    if (Widget_Label* picture = label(m, kPicture)) {
        if (mLockedImage) {
            // Set once here; _animate passes over a locked picture while opening, so this colour
            // is not overwritten by the fade.
            picture->mTextColor = kPictureShade;
        }
    }
    if (Widget* centre = m->getWidget(kThirdButton)) {
        // The resting places are recorded for hidden buttons too, as _animate moves whatever
        // widget has the id, visible or not.
        mCentreButtonPos = centre->getLocalPosition2D();
    }
    if (Widget* left = m->getWidget(_leftButtonId())) {
        mLeftButtonPos = left->getLocalPosition2D();
    }
    if (Widget* right = m->getWidget(_rightButtonId())) {
        mRightButtonPos = right->getLocalPosition2D();
    }
    for (int id : {kBackground, kDecorationA, kDecorationB}) {
        if (Widget* widget = m->getWidget(id)) {
            widget->setVisible(true);
        }
    }
    if (Widget* background = m->getWidget(kBackground)) {
        mBackgroundSize = background->getBaseSize();
    }
    if (Widget_Label* header = label(m, kHeader)) {
        // This one colour is the fade target of both header and body, so the body takes the
        // header's colour. Without a header label it remains opaque black.
        mTitleTextColor = header->mTextColor;
    }
    // Starts the opening, now that the positions, size and colour that _animate reads have been
    // recorded.
    mAnimationTimer = ANIMATION_LENGTH;
    // Two level paths reveal a button each; any other value shows neither.
    if (mHiddenLevel == "/Tumbel/Levels/croissant") {
        if (Widget* hidden = m->getWidget(kHiddenLevelA)) {
            hidden->setVisible(true);
        }
    } else if (mHiddenLevel == "/Tumbel/Levels/tumbels_shorts") {
        if (Widget* hidden = m->getWidget(kHiddenLevelB)) {
            hidden->setVisible(true);
        }
    }
}

// _setUpCommon and _animate both ask here, so the recorded position and the widget being moved
// belong to the same button.
int Screen_Dialogue::_leftButtonId() const {
    return mDialogueType == 4 ? kShareButton : kFirstButton;
}

int Screen_Dialogue::_rightButtonId() const {
    return mDialogueType == 4 ? kCloseButton : kSecondButton;
}

// ---- running ------------------------------------------------------------------------------

void Screen_Dialogue::update(float dt, bool isTop) {
    if (!isTop) {
        return;
    }
    mWidgetManager->update(dt);
    // Idle before the layout is ready and once an animation has finished; the widgets above are
    // updated regardless.
    if (!(mAnimationTimer > 0.0f)) {
        return;
    }
    if (_runModalTimer(mAnimationTimer, dt, mClosing)) {
        // The answer goes out once the stack has taken the dialogue off (its destructor).
        mAnswerDue = mAnswerMessage != kNoAnswer;
        // Until now the dialogue still took the back key (and ignored it, as it was leaving)
        // although it could no longer be seen.
        Vostrel::Logger::printf(kTag, 4, "Screen_Dialogue - closed\n");
    }
    _animate();
}

// Places and colours the widgets from the timer alone, keeping no progress of its own, so one pass
// serves both directions.
void Screen_Dialogue::_animate() {
    Vostrel::WidgetManager* m = mWidgetManager;
    // The factor 2 is one over the 0.5 second length. With 0.125 s left, an opening gives 0.75 and
    // a closing 0.25: opening climbs from 0 to 1, closing falls from 1 to 0.
    float const x = mClosing ? mAnimationTimer * 2.0f : (ANIMATION_LENGTH - mAnimationTimer) * 2.0f;
    float const f = mCurve ? mCurve->evaluate(x) : x;
    Color const c = kClear.lerp(Color::White, f);
    Color const t = kClear.lerp(mTitleTextColor, f);
    // The range from 10 to 121 takes in decorations, background, texts, picture and frame; ids
    // that are not labels are skipped.
    for (int id = kDecorationA; id <= kPictureFrame; ++id) {
        Widget_Label* l = label(m, id);
        if (!l) {
            continue;
        }
        if (id == kPicture && mLockedImage) {
            if (mClosing) {
                l->mBackgroundColor = kClear.lerp(Color(0, 0, 0, 255), f);
            }
            continue;
        }
        // Only labels with a texture get the white tint, as a plain text label would otherwise
        // gain a white box behind it.
        if (l->_hasTexture(0)) {
            l->mBackgroundColor = c;
        }
        l->mTextColor = (id == kHeader || id == kBody) ? t : c;
    }
    for (int id : {kHiddenLevelA, kHiddenLevelB}) {
        if (Widget_PushButton* hidden = button(m, id)) {
            hidden->mNormalTint = c;
        }
    }

    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    if (Widget* centre = m->getWidget(kThirdButton)) {
        // Slides in from below the screen. On a height of 1000 with a resting place of 800, the
        // button starts at 1500 and is at 1150 when the factor is 0.5.
        Vector2 const from(mCentreButtonPos.x, 1.5f * screen.y);
        centre->setLocalPosition2D(from.lerp(mCentreButtonPos, f));
    }
    if (Widget* left = m->getWidget(_leftButtonId())) {
        Vector2 const from(-0.5f * screen.x, mLeftButtonPos.y);
        left->setLocalPosition2D(from.lerp(mLeftButtonPos, f));
    }
    if (Widget* right = m->getWidget(_rightButtonId())) {
        Vector2 const from(1.5f * screen.x, mRightButtonPos.y);
        right->setLocalPosition2D(from.lerp(mRightButtonPos, f));
    }
    if (Widget* background = m->getWidget(kBackground)) {
        // The curve is applied a second time, to the already eased factor, so the panel's growth
        // differs from the slides. Without a curve a factor of 0.5 gives three quarters of the
        // full size.
        float const grow = mCurve ? mCurve->evaluate(f) : f;
        background->setBaseSize((mBackgroundSize * 0.5f).lerp(mBackgroundSize, grow));
    }
}

// Only records the answer and starts the timer; nothing is sent yet. The full length is set even
// when the opening was still running, so a closing starts from the fully open state.
void Screen_Dialogue::_startClosing(int answer) {
    mAnswerMessage = answer;
    mClosing = true;
    mAnimationTimer = ANIMATION_LENGTH;
}

void Screen_Dialogue::handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                                  Vostrel::Widget* widget) {
    (void)record;
    (void)widget;
    if (mClosing) {
        // The first answer stands: a press while the panel leaves (the buttons are still
        // under the finger for a moment) would replace it, a "no" turning into a "yes".
        return;
    }
    switch (widgetId) {
    case kFirstButton:
        _startClosing(Vostrel::MID_DialogueAccepted);
        break;
    case kSecondButton:
        _startClosing(Vostrel::MID_DialogueDeclined);
        break;
    case kThirdButton:
        if (mChangeTexture) {
            // Sent at the press itself, while the answer waits until the dialogue is destroyed; a
            // receiver sees this message first.
            Vostrel::Message const message(Vostrel::MC_Game, Vostrel::MID_DialogueChangeTexture);
            Vostrel::BroadcastManager::getInstancePtr()->messageTx(message);
        }
        _startClosing(Vostrel::MID_DialogueAlternate);
        break;
    case kShareButton:
        _startClosing(Vostrel::MID_PostToTwitter);
        break;
    case kCloseButton:
        // Closes without an answer: nothing is broadcast for it.
        _startClosing(kNoAnswer);
        break;
    case kHiddenLevelA:
    case kHiddenLevelB:
        if (!mHiddenLevel.empty()) {
            // Starts the level without touching the answer or the closing state of this dialogue.
            GameSettings::goPlayLevel(mHiddenLevel, false, -1, false);
        }
        break;
    default:
        break;
    }
}

void Screen_Dialogue::backKeyPressed() {
    if (mLeaving || mClosing) {
        return;
    }
    mLeaving = true;
    switch (mDialogueType) {
    case 2:
        _startClosing(Vostrel::MID_DialogueDeclined);
        break;
    case 0:
    case 1:
    case 3:
        _startClosing(Vostrel::MID_DialogueAlternate);
        break;
    case 4:
    case 5:
        // Their buttons are the only way out; without a layout there are none, so the back
        // key answers as their OK button would.
        if (!mLaidOut) {
            _startClosing(mDialogueType == 5 ? Vostrel::MID_DialogueAccepted : Vostrel::MID_DialogueAlternate);
        }
        break;
    // Unknown types show no buttons, so the back key has to close them.
    default:
        _startClosing(Vostrel::MID_DialogueAlternate);
        break;
    }
}

void Screen_Dialogue::draw(int layer) {
    _drawWidgetPass(layer);
}

void Screen_Dialogue::exit() {
    Vostrel::BitmapFont* font = normalFont();
    // Restores only while the font still wraps at words; if other code has set another mode since,
    // that choice stands.
    if (mRestoreWrapMode && font && font->getWrapMode() == Vostrel::BitmapFont::WRAP_WORDS) {
        font->setWrapMode(mWrapModeBefore);
    }
}

} // namespace Tumbel
