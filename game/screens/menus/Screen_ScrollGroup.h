// A pressed menu button opening into a full-screen panel. In transition mode (id 530) the
// screen copies the pressed button; the copy splits into an upper and a lower frame that
// slide to the top and the bottom of the screen while a coloured backdrop grows between
// them, and then the next screen is pushed on top, inside the frame. In list mode (any
// other id, the base of the lists shown in that frame) the screen fades its own widgets
// in, runs the "more above / more below" arrows and draws the transition screen's frame
// over them. The back key plays it all backwards on both screens and removes them.
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/Vector2.h"
#include "game/screens/TQScreen.h"

#include <map>
#include <utility>
#include <vector>

namespace Tumbel {

class Screen_ScrollGroup : public TQScreen {
public:
    struct TransitionInfo {
        int kind = 0; // 0 upper group, 1 lower group, 2 backdrop
        Vostrel::Vector2 start;
        Vostrel::Vector2 end;
    };

    // Ids of the transition layouts.
    enum WidgetName {
        W_LOWER_FIRST = 10, // 10 becomes the copy of the pressed button
        W_LOWER_LAST = 18,
        W_LOWER_BOUND = 16,
        W_UPPER_FIRST = 20,
        W_UPPER_BOUND = 26,
        W_UPPER_LEFT = 25,
        W_UPPER_LAST = 28,
        W_BACKDROP = 30,
        W_BORROWED_LAST = 31,
        W_FIRST_FADED = 100,
        W_VIEW_AREA = 200,
        W_ARROW_UP = 801,   // + tab
        W_ARROW_DOWN = 851, // + tab
        W_CONTENT = 901,    // + tab
    };

    static constexpr float TRANSITION_LENGTH = 0.5f;
    static constexpr float kListOpening = 0.125f;
    static char const* const kLayout;
    static char const* const kLayoutZelk;

    explicit Screen_ScrollGroup(unsigned int id = 530);
    ~Screen_ScrollGroup() override;

    void enter() override;
    // The backdrop keeps where it is; the pressed button shows again while its screen lives.
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(Vostrel::PropertyList const& properties) override;
    // Once: both screens close together.
    void backKeyPressed() override;
    void _buildUI() override;

    void _finishedLoadingWidgets(void* data);
    void _setupWidgets();
    void _readyTransition();

    // ---- read access for tests ----------------------------------------------------------
    bool isTransitionScreen() const { return mIsTransitionScreen; }
    bool isClosing() const { return mClosing; }
    float getTransitionTime() const { return mTransitionTime; }
    int getNextScreen() const { return mNextScreen; }
    int getCurrentTab() const { return mCurrentTab; }
    Vostrel::Color const& getBackgroundColour() const { return mBackgroundColour; }
    Vostrel::Widget* getPressedWidget() const { return mPressedWidget; }
    std::vector<Vostrel::Widget*> const& getBorrowedWidgets() const { return mBorrowedWidgets; }

protected:
    // The results screen stops and the gameplay screen draws only its portal while the list
    // is open (true); both come back on false.
    static void _holdScreensBelow(bool hold);
    void _updateArrows();
    void _moveWidgets(float a, float a2, float b, float b2);
    void _fade(float c, float c2);
    // The screen 530 the borrowed widgets came from, while it lives.
    Vostrel::GameScreen* _liveTransitionScreen() const;

    bool mIsTransitionScreen;
    int mCurrentTab = 0;
    std::map<Vostrel::Widget*, TransitionInfo> mTransitionWidgets;
    std::map<Vostrel::Widget*, std::pair<Vostrel::Color, Vostrel::Color>> mFadeColours;
    float mTransitionTime = 0.0f;
    Vostrel::Vector2 mUpperOpen;
    Vostrel::Vector2 mLowerOpen;
    Vostrel::Vector2 mUpperClosed;
    Vostrel::Vector2 mLowerClosed;
    Vostrel::Color mFadeColour{0, 0, 0, 255};
    bool mClosing = false;
    int mNextScreen = 0;
    Vostrel::Color mBackgroundColour = Vostrel::Color::White;
    // Not owned: the button pressed on the calling screen, and the screen that holds it.
    Vostrel::Widget* mPressedWidget = nullptr;
    int mPressedScreen = -1;
    // Not owned: list mode draws the transition screen's widgets over its own; the list
    // always leaves the stack before the transition screen does.
    std::vector<Vostrel::Widget*> mBorrowedWidgets;
    Vostrel::GameScreen* mBorrowedFrom = nullptr;
    Vostrel::Vector2 mTileSpeed;
    Vostrel::Color mArrowColour = Vostrel::Color::White;
    float mElapsed = 0.0f;
    bool mPopQueued = false;
};

} // namespace Tumbel
