// The pause menu of a level (526), pushed over the gameplay screen (and its results screen)
// by the pause button or the back key. While it is on top the level, the results screen and
// the music stand still and the fluid's refraction holds its picture; it shows the level's
// title, the sound and music switches and the buttons to resume, leave for the level select
// (or the challenge list), go to the main menu (or the levels, from a challenge), skip the
// level or open the collection. Leaving undoes the pause.
#pragma once

#include "game/screens/TQScreen.h"

#include <string>

namespace Tumbel {

class Screen_MenuOverlay : public TQScreen {
public:
    // Widget ids of the pause layouts.
    enum WidgetIds {
        W_TITLE = 100,
        W_SOUND_TOGGLE = 110,
        W_MUSIC_TOGGLE = 111,
        W_SOUND_CAPTION = 310,
        W_MUSIC_CAPTION = 311,
        W_RESUME = 500,
        W_LEVEL_SELECT = 501,
        W_MAIN_MENU = 502,
        W_SKIP = 503,
        W_COLLECTION = 504,
        W_CHALLENGE_TEXT = 505,
    };

    static char const* const kLayoutLite;
    static char const* const kLayoutBonus;
    static char const* const kLayoutSecret;
    static char const* const kLayoutChallenges;
    // The pack whose bonus levels lead to the challenge list.
    static char const* const kBonusChallengePack;

    Screen_MenuOverlay();
    ~Screen_MenuOverlay() override;

    // Builds the page, pauses the gameplay and results screens and freezes the refraction.
    void enter() override;
    // Resumes the gameplay and results screens (looked up by id: either may be gone) and
    // lets the refraction run again.
    void exit() override;
    // Keeps the music paused, then the widgets.
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    // "IsBonus" and "IsSecret": a flag is set only by the value 1.
    void loadPropertyList(Vostrel::PropertyList const& properties) override;
    // Once: the menu pops itself.
    void backKeyPressed() override;
    // The push-button sounds, and the same for enabled switches.
    void handleFocus(Vostrel::Widget* widget, Vostrel::FocusEvent event) override;
    void _buildUI() override;
    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                     Vostrel::Widget* widget) override;

    void _finishedLoadingWidgets(void* data);
    // Switch 110 on while the effects sound, 111 while the music is switched on; their
    // ON/OFF captions follow.
    void _updateAudioButtons();

    // The layout for the flags and the current level.
    static std::string layoutPath(bool bonus, bool secret);
    // The title of the current level: its shorthand, ": " (" : " in French) and its name.
    static std::string titleText();
    // A bonus level of the challenge pack, or a challenge.
    static bool leadsToChallenges();

    bool isBonus() const { return mIsBonus; }
    bool isSecret() const { return mIsSecret; }
    std::string const& getLoadedLayout() const { return mLoadedLayout; }

private:
    void _onLevelSelect();
    void _onMainMenu();
    void _onSkip();
    void _onCollection();
    // The challenge label and the column of buttons for a challenge or the challenge pack.
    void _arrangeForChallenges();
    // Stops the music and the effect channels before leaving the level.
    static void _stopLevelSounds();

    bool mIsBonus;
    bool mIsSecret;
    std::string mLoadedLayout;
};

} // namespace Tumbel
