// The game's one modal question box. A screen asks through ScreenSettings::goDialogue with
// its texts, a dialogue type and its own "ID"; the dialogue lays itself out for the type,
// slides and fades in, waits for a button or the back key, slides out, pops itself and,
// once the stack has taken it off, broadcasts the answer with the asker's "ID".
//
// Types: 0 a notice with OK; 1 a picture panel with one blank button; 2 yes/no; 3 yes/no
// with "later" (the rating prompt); 4 the share panel (OK, share, close); 5 OK/SETTINGS.
#pragma once

#include "Vostrel/animation/Curve.h"
#include "Vostrel/core/Color.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/Texture.h"
#include "game/screens/TQScreen.h"

#include <string>
#include <vector>

namespace Tumbel {

class Screen_Dialogue : public TQScreen {
public:
    // Length of the opening and of the closing animation.
    static constexpr float ANIMATION_LENGTH = 0.5f;

    // Widget ids of the dialogue layouts.
    enum WidgetName {
        kDecorationA = 10,
        kDecorationB = 11,
        kBackground = 20,
        kHeader = 100,
        kBody = 110,
        kPicture = 120,
        kPictureFrame = 121,
        kFirstButton = 300,  // answers MID_DialogueAccepted
        kSecondButton = 310, // answers MID_DialogueDeclined
        kThirdButton = 320,  // answers MID_DialogueAlternate
        kCloseButton = 400,  // share panel: closes without an answer
        kShareButton = 410,  // answers MID_PostToTwitter
        kHiddenLevelA = 998,
        kHiddenLevelB = 999,
    };

    static char const* const kLayout;
    static char const* const kLayoutZelk;
    static char const* const kLayoutImageZelk;
    static char const* const kCurvePath;

    Screen_Dialogue();
    // Broadcasts the chosen answer when the closing animation ran out: by now the stack has
    // taken the dialogue off, so a receiver no longer finds it there.
    ~Screen_Dialogue() override;

    // Asks for the curve; its answer builds the layout.
    void enter() override;
    // Puts the "normal" font back to wrapping at characters when the dialogue changed it.
    void exit() override;
    // Only while on top: the widgets, then the running animation; a closing that runs out
    // queues the pop.
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(Vostrel::PropertyList const& properties) override;
    // Once: types 0, 1 and 3 close as the third button, type 2 as the second; types 4 and
    // 5 keep the back key unless their layout failed (then 4 closes as OK, 5 as its OK).
    void backKeyPressed() override;
    void _buildUI() override;
    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                     Vostrel::Widget* widget) override;

    void _curveLoadCallback(void* data);
    void _finishedLoadingWidgets(void* data);

    // ---- read access for tests ----------------------------------------------------------
    int getDialogueType() const { return mDialogueType; }
    int getID() const { return mID; }
    float getAnimationTimer() const { return mAnimationTimer; }
    bool isClosing() const { return mClosing; }
    bool isLaidOut() const { return mLaidOut; }
    int getAnswerMessage() const { return mAnswerMessage; }
    std::string const& getLayoutPath() const { return mLayoutPath; }
    Vostrel::Vector2 const& getBackgroundSize() const { return mBackgroundSize; }
    bool usesCurve() const { return bool(mCurve); }

protected:
    // The curve asked for in enter (tests point it at a missing file).
    std::string mCurvePath;

private:
    // No answer chosen (the share panel's close button).
    static constexpr int kNoAnswer = -1;

    void _setUpType();
    void _setUpCommon();
    void _showPicture();
    void _startClosing(int answer);
    void _animate();
    // The button the type slides in from the left and from the right.
    int _leftButtonId() const;
    int _rightButtonId() const;

    Vostrel::Color mTitleTextColor;
    int mDialogueType;
    int mAnswerMessage;
    std::vector<std::string> mTexts;
    int mID;
    float mAnimationTimer;
    bool mClosing;
    bool mHasImage;
    bool mShowImageFrame;
    Vostrel::Vector2 mBackgroundSize;
    Vostrel::SharedPtr<Vostrel::Curve> mCurve;
    bool mShareAllowed;
    Vostrel::Vector2 mLeftButtonPos;
    Vostrel::Vector2 mRightButtonPos;
    Vostrel::Vector2 mCentreButtonPos;
    Vostrel::SharedPtr<Vostrel::Texture> mImage;
    std::string mYesText;
    std::string mNoText;
    bool mZelkUI;
    bool mChangeTexture;
    std::string mLayout;
    bool mLockedImage;
    bool mRestoreWrapMode;
    // The "normal" font's wrap mode before the dialogue switched it to words.
    int mWrapModeBefore;
    std::string mHiddenLevel;

    // The layout asked for, whether it loaded, and whether the closing ran out with an
    // answer (then the destructor sends it).
    std::string mLayoutPath;
    bool mUIRequested;
    bool mLaidOut;
    bool mAnswerDue;
};

} // namespace Tumbel
