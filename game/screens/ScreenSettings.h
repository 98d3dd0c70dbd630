#ifndef TUMBEL_SCREENS_SCREENSETTINGS_H
#define TUMBEL_SCREENS_SCREENSETTINGS_H

#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/Vector2.h"
#include "game/screens/ScreenTypes.h"

#include <functional>
#include <string>

namespace Vostrel {
class WidgetManager;
class Widget_Group;
class Widget_Label;
class Widget_PushButton;
} // namespace Vostrel

namespace Tumbel {

// Every change of screens: each go-function builds the pushed screen's properties, queues
// stack operations by screen id and commits them plainly or under one of the game's
// transitions. One commit per navigation.
class ScreenSettings {
public:
    // Calls into subsystems above the screen base, installed by them; empty ones are skipped.
    struct Hooks {
        // Asks the subtitle line to finish before a fade.
        std::function<void()> hideSubtitle;
        // Sets up the notification panels and their place in the screen stack (start-up).
        std::function<void()> installNotifications;
        // The same without the results panel ("standard" and "hd_assets" only), as the
        // first-generation main menu starts up.
        std::function<void()> installMenuNotifications;
        // Connects the subtitle line to the sound manager (once the sounds are loaded).
        std::function<void()> registerForSubtitles;
        // Removes every notification shown or queued.
        std::function<void()> clearNotifications;
        // Asked by the loading screen when it hands over: opens the level editor (or its
        // level browser) when the program was started for editing and answers true; false
        // (or empty) opens the main menu.
        std::function<bool()> openEditorAtStart;
    };
    static Hooks& hooks();

    // Commits.
    static void _setDefaultTransitionProperties(Vostrel::PropertyList& list, bool caption);
    static void _fadeCommitScreen(bool caption);
    static void _defaultCommitScreen(bool caption);
    static void defaultCommitScreen();
    static void _irisCommitScreen();
    static void _slideCommitScreen(Vostrel::PropertyList list, int type);
    static Vostrel::Vector2 _getSlideDirectionAsVector2(bool up);
    static void _setSlideDirectionProperties(Vostrel::PropertyList& list, bool up);
    // The caption's font scale for the current screen width.
    static float _captionScale();

    // Reveal: pops down to a live screen carrying id (true) or pops everything and pushes
    // it with the properties (false).
    static bool _popToRevealScreen(ScreenTypes id, Vostrel::PropertyList properties);
    static void popToRevealScreen(ScreenTypes id, Vostrel::PropertyList properties);
    static void _goMenuScreen(ScreenTypes id, bool, Vostrel::PropertyList properties, bool popAll);
    static void _goSettingsScreen(ScreenTypes id, bool up, Vostrel::PropertyList properties);

    static void goLoadingScreen();
    static void goMainMenu_v2(bool firstLoad);
    static void goMainMenu(bool firstLoad);
    static void goChapterSelect_v2(Vostrel::PropertyList properties);
    static void goChapterSelect(bool, Vostrel::PropertyList properties);
    static void goLevelSelect(bool popFirst);
    // The screen goLevelSelect(true) pushes: the sandbox gameplay screen when the current
    // pack has a sandbox level, else the episode select.
    static ScreenTypes levelSelectScreen();
    static void goGameSandbox(Vostrel::PropertyList properties);
    static void goGame(Vostrel::PropertyList properties);
    static void goGameMenu(Vostrel::PropertyList properties);
    static void goLevelResults(Vostrel::PropertyList properties);
    static void goDialogue(Vostrel::PropertyList properties);
    static void goChallenges(int widgetPressed);
    static void goCollectiblesWithType(int widgetPressed, bool withType);
    static void goCollectibles(int, bool popAll);
    static void goAchievements(int);
    static void goSettings(bool up, Vostrel::PropertyList properties);
    static void goCredits(bool up);
    static void goSettingsReset(bool up);
    static void goSettingsProfile(bool up);
    static void goTutorial(Vostrel::PropertyList properties);
    static void goTOS();
    static void goPrivacyPolicy();
    static void goHub(bool, Vostrel::PropertyList properties);
    static void goDebugMenu(bool showVersion);
    static void goPerformanceTest();
    static void goEditorLevelSelect(Vostrel::PropertyList properties);
    static void goWaterUpsell(Vostrel::PropertyList properties);
    static void goZelkDownload(Vostrel::PropertyList properties);
    // The pack's intro (before nextLevelName) or outro movie when it exists; otherwise the
    // level starts, or the episode select opens one pack further.
    static void goPreoff(int packIndex, std::string nextLevelName);
    static void goPayoff(int packIndex);
    // The file manager's answer for a pack movie.
    static void _payoffFileExists(void* parameters);
    static void goResume(Vostrel::PropertyList properties);
    static void popResume();
    // Rebuilds all but the top keepOffTop screens by their carried ids, each with properties.
    static void refreshStack(Vostrel::PropertyList properties, int keepOffTop, bool caption);

    // ---- Text fitting and widget copies (own source file).
    // Re-wraps the label's text into its box less the paddings, aiming at a line height of
    // DESIRED_TEXT_LINE_HEIGHT x factor that grows with the screen width, in the font
    // registered as "normal". Without that font, or with a line height not above 0, the
    // text stays as it is (logged).
    static void wrapTextInLabel(Vostrel::Widget_Label* label, float factor);
    static void wrapTextInButton(Vostrel::Widget_PushButton* button, float factor);
    // Sets the text wrapped to the label's width at the scale of that line height, the
    // ramp running from 320 to 720 pixels; without the font or a usable line height the
    // text is set unscaled (logged).
    static void fitTextToWidth(Vostrel::Widget_Label* label, std::string const& text, float factor);
    // Gives the buttons and labels with ids firstId..lastId the smallest text scale among
    // those with text. kind -1 treats both, 1 (push buttons) or 10 (labels) one of them,
    // any other value nothing.
    static void setTextToSmallestScale(Vostrel::WidgetManager* manager, int firstId, int lastId, int kind);
    // Label and button copies (see GameSettings::copyAndFormatLabel): the first forms move
    // by offset and require nothing; the first button form sets no text.
    static Vostrel::Widget_Label* copyAndFormatLabel(Vostrel::Widget_Label* templ, int newId,
                                                     Vostrel::Vector2 const& offset, std::string const& text,
                                                     std::string const& textureName);
    static Vostrel::Widget_Label* copyAndFormatLabel(Vostrel::Widget_Label* templ, int newId, int index,
                                                     Vostrel::Vector2 const& step, std::string const& text,
                                                     std::string const& textureName, bool needText,
                                                     bool needTexture, bool localise);
    static Vostrel::Widget_PushButton* copyAndFormatButton(Vostrel::Widget_PushButton* templ, int newId,
                                                           Vostrel::Vector2 const& offset,
                                                           std::string const& textureName,
                                                           std::string const& hilightTextureName);
    static Vostrel::Widget_PushButton*
    copyAndFormatButton(Vostrel::Widget_PushButton* templ, int newId, int index, Vostrel::Vector2 const& step,
                        std::string const& text, std::string const& textureName,
                        std::string const& hilightTextureName, bool needText, bool localise);
    // Copies the group with its own copies of the members, which go into the manager with
    // touch priority 2; the caller owns the group itself. Null (logged) without a template
    // or a manager.
    static Vostrel::Widget_Group* copyAndFormatGroup(Vostrel::Widget_Group* templ,
                                                     Vostrel::WidgetManager* manager);
    static Vostrel::Widget_Group* copyAndFormatGroup(Vostrel::Widget_Group* templ, Vostrel::Vector2 position,
                                                     Vostrel::WidgetManager* manager);

private:
    static std::string _sandboxLevelOfCurrentPack();
    static void _levelStartCommit();
    static void _goMovie(int packIndex, std::string const& nextLevelName, bool intro);
};

} // namespace Tumbel

#endif
