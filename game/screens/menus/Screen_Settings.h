// The settings page over the settings backdrop: the sound-effect and music switches (kept
// in the player's Settings rows), the cloud-sync switch, the language switch (which swaps
// the page for a fresh one in the new language), and the buttons to the progress reset,
// the credits and the tutorial. The social-network buttons and the cloud switch wait for
// platform answers this platform never sends, so the layout keeps them hidden.
//
// Shared with other screens: the audio switches (the pause menu), the toggle captions (the
// profile page) and the side curtains (the reset page, the credits).
#pragma once

#include "Vostrel/core/MessageReceiver.h"
#include "game/screens/TQScreen.h"

namespace Vostrel {
class Widget_Toggle;
class WidgetManager;
} // namespace Vostrel

namespace Tumbel {

class Screen_Settings : public TQScreen, public Vostrel::MessageReceiver {
public:
    // Widget ids of "/Tumbel/Data/SN_Settings.xml".
    enum WidetName {
        WN_Back = 100,
        WN_SoundToggle = 110,
        WN_MusicToggle = 111,
        WN_CloudToggle = 112,
        WN_Language = 120,
        WN_Reset = 121,
        WN_Credits = 122,
        WN_FacebookPostingOff = 124,
        WN_FacebookPostingOn = 125,
        WN_FacebookLogout = 126,
        WN_Tutorial = 127,
        WN_SoundCaption = 310,
        WN_MusicCaption = 311,
        WN_CloudCaption = 312,
        WN_LeftCurtain = 1000,
        WN_RightCurtain = 1001,
    };

    static char const* const kLayout;
    // The music group of the settings pages.
    static constexpr int kMusicGroup = 7;

    Screen_Settings();
    ~Screen_Settings() override;

    void enter() override;
    // Asks for a progress synchronisation while cloud sync is on.
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    // "ReloadFonts" (any value): the fonts of the current language are loaded.
    void loadPropertyList(Vostrel::PropertyList const& properties) override;
    // Once: back to the main menu.
    void backKeyPressed() override;
    // The push-button sounds, and the same for enabled toggles.
    void handleFocus(Vostrel::Widget* widget, Vostrel::FocusEvent event) override;
    void _buildUI() override;
    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                     Vostrel::Widget* widget) override;
    bool messageRx(Vostrel::Message const& message) override;

    void _finishedLoadingWidgets(void* data);

    // ---- shared with other screens ------------------------------------------------------
    // Sets toggles 110 and 111 from the effect and music volumes (on while above 0) and
    // refreshes their captions 310 and 311.
    static void _updateAudioButtons(Vostrel::WidgetManager* manager);
    // The caption labelId of the toggle: "ON" right-aligned or "OFF" left-aligned.
    static void _updateToggleLabel(Vostrel::WidgetManager* manager, Vostrel::Widget_Toggle* toggle, int labelId);
    // Switches the effects (110) or the music (111) by their volume, stores the switch and
    // refreshes both toggles; with resumeMusic a switched-on music starts the settings
    // music again. False, doing nothing, for any other widget.
    static bool _handleAudioToggles(int widgetId, Vostrel::Widget::WidgetActionRet const& ret,
                                    Vostrel::Widget* widget, Vostrel::WidgetManager* manager, bool resumeMusic);
    // Writes the "AudioOn" and "MusicOn" rows from the live volumes (a fresh database
    // learns the player's switches this way).
    static void _storeAudioSwitches();
    // The left (1000) and right (1001) curtain labels over the page's edges, on that
    // widget layer when it is 0 or more.
    static void _addSideCurtains(Vostrel::WidgetManager* manager, int layer = -1);
    // The settings pages' focus sounds of an enabled toggle (the push buttons sound
    // through TQScreen::handleFocus).
    static void _playToggleFocusSound(Vostrel::Widget* widget, Vostrel::FocusEvent event);

    int getLanguageOnEnter() const { return mLanguageOnEnter; }

private:
    void _switchLanguage();

    int mLanguageOnEnter;
};

} // namespace Tumbel
