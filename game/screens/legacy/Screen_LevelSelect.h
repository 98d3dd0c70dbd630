// The earlier level grid: the current pack's levels as twenty numbered buttons with their
// star looks and found-item markers, the pack's title and star count, a tool tip naming the
// level under a resting pointer, two share buttons, and the pack's calendar levels (a closed
// one under its icon, one opened since the last visit as a gift that opens after the entry
// transition). Reached only by its id (the factory, the notification centre's rebuild).
//
// One class in three files: Screen_LevelSelect.cpp (life cycle, layout, drawing),
// Screen_LevelSelectList.cpp (the buttons from the database and the calendar steps) and
// Screen_LevelSelectInput.cpp (tool tip, presses, sharing, messages, back).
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
class ParticleSet;
class Texture;
} // namespace Vostrel

namespace Tumbel {

class Widget_ToolTip;

class Screen_LevelSelect : public TQScreen, public Vostrel::MessageReceiver {
public:
    struct ButtonInfo {
        std::string fileName;
        bool unlocked = false;
    };

    enum WidgetIds {
        W_STARS = 100,
        W_TITLE_LONG = 110,
        W_TITLE_SHORT = 111,
        W_BACK = 200,
        W_SHARE_FACEBOOK = 210,
        W_SHARE_TWITTER = 211,
        W_LEVEL_0 = 300, // 300 to 319, index = id - 300
        W_LEVEL_LAST = 319,
        W_COLLECTIBLE_ICON_0 = 390,
        W_MARKER_TEMPLATE = 499,
        W_MARKER_0 = 500,
        W_LOOK_EVEN_0 = 600,
        W_LOOK_ODD_0 = 604,
        W_LOOK_LOCKED = 608,
        W_TOOL_TIP = 2003,
    };

    static int const kLevelCount = 20;
    static float const MAX_PARTICLES;
    static char const* const kDefaultLayout;
    static char const* const kParticleTextures[6];

    Screen_LevelSelect();
    ~Screen_LevelSelect() override;

    // ---- Life cycle (Screen_LevelSelect.cpp).
    void enter() override;
    void exit() override {}
    void loadPropertyList(Vostrel::PropertyList const&) override {}
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void notifyTransitionPhaseChange(unsigned int phase) override;
    void _buildUI() override;
    void _finishedLoadingWidgets(void* parameters);
    void _curveLoadCallback(void*) {}

    // ---- The list and the calendar (Screen_LevelSelectList.cpp).
    void _loadLevelList();
    void _addGiftBurst(int gift, int level);

    // ---- Input (Screen_LevelSelectInput.cpp).
    void backKeyPressed() override;
    void handleFocus(Vostrel::Widget* widget, Vostrel::FocusEvent event) override;
    bool messageRx(Vostrel::Message const& message) override;
    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record, Vostrel::Widget* widget) override;
    void _nextScreen();

    // ---- Read by tests.
    std::map<int, ButtonInfo> const& getButtons() const { return mButtons; }
    std::vector<std::string> const& getLevelNames() const { return mLevelNames; }
    CalendarBoard const& getBoard() const { return mBoard; }
    Widget_ToolTip* getToolTip() const { return mToolTip.getTip(); }
    int getToolTipCount() const { return mToolTip.getCount(); }
    bool isSharing() const { return mShare.isSharing(); }
    int getShareState() const { return mShare.getState(); }
    float getButtonJiggle(int level) const;
    Vostrel::ParticleSet const* getParticles() const { return mParticles; }
    std::string const& getLayoutPath() const { return mLayoutPath; }

private:
    void _levelPressed(int index);
    std::string _shareTitle() const;
    void _send(int id, Vostrel::PropertyList const& payload = Vostrel::PropertyList());

    std::map<int, ButtonInfo> mButtons;
    std::string mLevelFileToPlay;
    std::vector<std::string> mLevelNames;
    Vostrel::SharedPtr<Vostrel::Curve> mJiggleCurve;
    std::map<Vostrel::Widget*, float> mButtonJiggle;
    CalendarShare mShare;
    CalendarBoard mBoard;
    Vostrel::SharedPtr<Vostrel::Curve> mGrowCurve;
    Vostrel::Vector2 mButtonSize;
    float mButtonTextScale;
    Vostrel::ParticleSet* mParticles;
    std::vector<Vostrel::SharedPtr<Vostrel::Texture>> mParticleTextures;
    int mParticleLayer;
    CalendarToolTip mToolTip;
    std::string mLayoutPath;
    // Whether the first update has run, and whether the entry transition's end armed the
    // gifts' wait (entered without a transition, the first update arms it).
    bool mUpdated;
    bool mUnlockArmed;
};

} // namespace Tumbel
