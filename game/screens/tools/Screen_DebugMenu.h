#ifndef TUMBEL_SCREENS_TOOLS_SCREEN_DEBUGMENU_H
#define TUMBEL_SCREENS_TOOLS_SCREEN_DEBUGMENU_H

#include "Vostrel/core/MessageReceiver.h"
#include "game/screens/TQScreen.h"

namespace Vostrel {
class Widget_Group;
}

namespace Tumbel {

// The developer menu: a panel that slides up from below the screen with progress
// shortcuts and global switches (toggles 420 to 430), apply (460), back (461), next
// language (470) and the build information with the database version (label 500). Apply
// carries out every shortcut that is on, directly on the player database, then rebuilds
// every screen below the menu; the language button rebuilds every screen, the menu too.
// Opened through ScreenSettings::goDebugMenu; "ShowVersion" 1 picks the version layout.
class Screen_DebugMenu : public TQScreen, public Vostrel::MessageReceiver {
public:
    // Seconds of the slide-in and of the slide-out.
    static constexpr float DEBUG_LENGTH = 0.25f;
    static char const* const kLayoutPath;
    static char const* const kVersionLayoutPath;

    enum WidgetIds {
        kPanelGroup = 400,
        kLinesLabel = 410,
        kFirstToggle = 420,
        kResetToggle = 420,
        kUnlockLevelsToggle = 421,
        kTristarToggle = 422,
        kCollectiblesToggle = 423,
        kAchievementsToggle = 424,
        kFingerDotToggle = 425,
        kBonusLevelsToggle = 426,
        kOverlayToggle = 427,
        kLastToggle = 430,
        // Toggle n is described by label n + kToggleLabelOffset.
        kToggleLabelOffset = 20,
        kApplyButton = 460,
        kBackButton = 461,
        kLanguageButton = 470,
        kBuildInfoLabel = 500,
    };

    Screen_DebugMenu();
    ~Screen_DebugMenu() override;

    void enter() override;
    void exit() override {}
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(Vostrel::PropertyList const& properties) override;
    // Once per menu: starts the slide-out when the panel rests, or once it comes to rest.
    void backKeyPressed() override;
    void _buildUI() override;
    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                     Vostrel::Widget* widget) override;
    // Consumes the build information (MID_NotifyBuildInfo) and nothing else.
    bool messageRx(Vostrel::Message const& message) override;

    void _finishedLoadingWidgets(void* data);

    float getSlideTimer() const { return mSlideTimer; }
    bool isShowingVersion() const { return mShowVersion; }
    bool isClosing() const { return mClosing; }

private:
    void _placeToggles();
    void _apply();
    void _nextLanguage();
    void _slide(float dt);
    bool _toggleOn(int id) const;
    void _showBuildInfo(Vostrel::PropertyList const& answer);

    // Above 0: sliding in, counting down; 0: at rest; below 0: sliding out, counting up.
    float mSlideTimer;
    bool mShowVersion;
    bool mClosing;
    // A back that came during the slide-in: the slide-out starts once the panel rests.
    bool mBackWaiting;
    Vostrel::Widget_Group* mPanel;
};

} // namespace Tumbel

#endif
