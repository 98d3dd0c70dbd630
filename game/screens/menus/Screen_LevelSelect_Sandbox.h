// The calendar level select: the levels of the current pack as the numbered days of a
// calendar, over the pack's sandbox level, which runs (and can be dug) beneath it. A day is
// open (its number on a face by its stars; a tap starts the level), closed, or, for a timed
// level, wrapped in a gift until its start date; a timed level whose date has come since the
// last visit is stored unlocked on entry and its gift opens after the entry transition.
//
// One class in two files: Screen_LevelSelect_Sandbox.cpp (life cycle, the days, the gifts,
// drawing) and Screen_LevelSelect_SandboxInput.cpp (tool tip, taps, restart, sharing, the
// platform's messages, back).
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "game/screens/TQScreen.h"
#include "game/screens/menus/CalendarBoard.h"
#include "game/screens/menus/CalendarShare.h"
#include "game/screens/menus/CalendarToolTip.h"

#include <map>
#include <string>
#include <vector>

namespace Vostrel {
class Curve;
class Sprite;
class Widget_PushButton;
} // namespace Vostrel

namespace Tumbel {

class Widget_ToolTip;
class World;

class Screen_LevelSelect_Sandbox : public TQScreen, public Vostrel::MessageReceiver {
public:
    struct ButtonInfo {
        std::string fileName;
        bool unlocked = false;
    };

    // Widget ids of the layouts and of the widgets made in code.
    enum WidgetIds {
        W_TITLE_LONG = 110,
        W_TITLE_SHORT = 111,
        W_BACK = 200,
        W_SHARE_FACEBOOK = 210,
        W_SHARE_TWITTER = 211,
        W_RESTART = 230,
        W_DAY_0 = 300, // 300 to 319, day index = id - 300
        W_DAY_LAST = 319,
        W_COLLECTIBLE_PICTURE_0 = 390, // 390 + the collectible's picture index
        W_MARKER_TEMPLATE = 499,
        W_MARKER_0 = 500, // 500 + day index
        W_FACE_EVEN_0 = 600, // 600 + stars: open faces of even days
        W_FACE_ODD_0 = 604,  // 604 + stars: open faces of odd days
        W_FACE_CLOSED = 608,
        W_TOOL_TIP = 609,
        W_DECORATION_0 = 9990, // 9990 to 10006
        W_DECORATION_LAST = 10006,
    };

    static char const* const kDefaultLayout;
    // The drawing layer of the side curtains (the tool tip's is 25): the last pass draws
    // both after the gifts.
    static int const kCurtainLayer = 24;
    static int const kToolTipLayer = CalendarToolTip::kLayer;

    Screen_LevelSelect_Sandbox();
    ~Screen_LevelSelect_Sandbox() override;

    // ---- Life cycle (Screen_LevelSelect_Sandbox.cpp).
    void enter() override;
    void exit() override {}
    void recreateGraphicsContext() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    // "World" says the screen lies over a gameplay screen whose level it reports on.
    void loadPropertyList(Vostrel::PropertyList const& properties) override;
    // Touches go on to the sandbox level beneath.
    bool consumesInput() override { return false; }
    void notifyTransitionPhaseChange(unsigned int phase) override;
    void _buildUI() override;
    void _finishedLoadingWidgets(void* parameters);
    void _loadLevelList();
    // The layout of the current pack: its SandboxLevelSelectXML when that is a plain file
    // name, else the default (a bad value is logged).
    static std::string layoutForPack(std::string const& pack);

    // ---- Input and sharing (Screen_LevelSelect_SandboxInput.cpp).
    void backKeyPressed() override;
    void handleFocus(Vostrel::Widget* widget, Vostrel::FocusEvent event) override;
    bool messageRx(Vostrel::Message const& message) override;
    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                     Vostrel::Widget* widget) override;
    void _nextScreen();
    // The world of the gameplay screen beneath, asked for each time (a restart replaces
    // it; null while it reloads or when there is none).
    World* _world() const;

    // ---- Read by tests.
    std::map<int, ButtonInfo> const& getButtonInfo() const { return mButtonInfo; }
    std::vector<std::string> const& getLevelNames() const { return mLevelNames; }
    std::vector<Vostrel::Sprite*> const& getIdleSprites() const { return mBoard.getTeasers(); }
    std::vector<Vostrel::Sprite*> const& getUnlockSprites() const { return mBoard.getGifts(); }
    // Seconds before a closed gift starts idling; below 0 once it has started.
    float getIdleSpriteDelay(Vostrel::Sprite* gift) const { return mBoard.getTeaserDelay(gift); }
    Widget_ToolTip* getToolTip() const { return mToolTip.getTip(); }
    int getToolTipCount() const { return mToolTip.getCount(); }
    bool isStartingLevel() const { return mStartingLevel; }
    bool isTakingScreenshot() const { return mShare.isSharing(); }
    int getShareState() const { return mShare.getState(); }

protected:
    void _onDayTapped(int day);
    void _updateShareButtons();
    void _send(int id, Vostrel::PropertyList const& payload = Vostrel::PropertyList());
    std::string _shareTitle() const;

    std::map<int, ButtonInfo> mButtonInfo;
    std::string mLevelToPlay;
    std::vector<std::string> mLevelNames;
    CalendarBoard mBoard;
    Vostrel::SharedPtr<Vostrel::Curve> mBounceCurve;
    Vostrel::Vector2 mButtonSize;
    float mButtonTextScale;
    CalendarShare mShare;
    CalendarToolTip mToolTip;
    bool mGameActionSent;
    bool mStartingLevel;
    bool mHasWorld;
};

} // namespace Tumbel
