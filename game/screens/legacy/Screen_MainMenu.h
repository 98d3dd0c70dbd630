#ifndef TUMBEL_SCREENS_LEGACY_SCREEN_MAINMENU_H
#define TUMBEL_SCREENS_LEGACY_SCREEN_MAINMENU_H

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "game/screens/LoadSteps.h"
#include "game/screens/TQScreen.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Vostrel {
class SoundEffectInstance;
class Widget;
} // namespace Vostrel

namespace Tumbel {

// The first-generation main menu (523). Entered with "FirstLoad" it first shows a loading
// view (title picture, progress bar) while its eight start-up steps bring the shared
// content up, one step call per update; then it slides the layout into its menu place and
// raises the settings and Facebook buttons. Without it the menu stands at once. Play leads
// to the storyline hub; the store waits for a Wi-Fi answer; the back key asks to quit.
// The start-up steps live in Screen_MainMenuSteps.cpp.
class Screen_MainMenu : public TQScreen, public Vostrel::MessageReceiver {
public:
    // What _animationEventCallback takes: the animation, the marker reached and the event
    // bits (16 finished, 32 marker).
    struct AnimationEventRecord {
        std::string animationName;
        int markerIndex;
        unsigned int eventBits;
    };

    static float const SLIDE_DURATION;
    static float const WIDGET_SLIDE_DURATION;

    Screen_MainMenu();
    ~Screen_MainMenu() override;

    void enter() override;
    void exit() override {}
    void update(float dt, bool isTop) override;
    // The steps of update, in its order.
    void _liftAboveBanner();
    void _updateLoaded(float dt);
    void _runLoadStep();
    void _fadeToChristmasTitle(int p, int total);
    void _updateSlides(float dt);
    void draw(int layer) override;
    void loadPropertyList(Vostrel::PropertyList const& properties) override;
    void backKeyPressed() override;
    void accelerometerChanged(float, float, float) override {}
    void handleFocus(Vostrel::Widget* widget, Vostrel::FocusEvent event) override;
    void _buildUI() override;
    void handleEvent(int id, Vostrel::Widget::WidgetActionRet const& action, Vostrel::Widget* widget) override;
    bool messageRx(Vostrel::Message const& message) override;

    // Whether the named event of "TimebasedEventInfo" runs now (both limits included).
    bool isTimebasedEvent(std::string const& name);

    void _goEnter();
    void _finishedLoadingWidgets(void* result);
    void _fileExistsCallback(void* parameters);
    void _prepareTransitionToNextScreen();
    void _scrollWidgets(Vostrel::Vector2 from, Vostrel::Vector2 to, float duration);
    void _offsetWidgets(Vostrel::Vector2 const& offset);
    void _scrollFBSettingsWidgets(Vostrel::Vector2 from, Vostrel::Vector2 to, float duration);
    void _offsetFBSettingsWidgets(Vostrel::Vector2 const& position);
    void _animationEventCallback(void* record);
    void _gotSE(void* parameters);
    static void _loadPreferredLanguage();

    // ---- start-up steps (Screen_MainMenuSteps.cpp), each a void(LoadStepParameters*).
    static void _updateDatabase(void* record);
    static void _loadAtlases(void* record);
    static void _atlasLoaded(void* parameters);
    static void _loadAchievementsFromDB(void* record);
    static void _loadAchievements(void* record);
    static void _loadFonts(void* record);
    static void _loadFluidTextures(void* record);
    static void _loadSounds(void* record);
    static void _loadOutro(void* record);

    static std::pair<std::string, bool> const mAtlasesToLoad[];
    static int const mAtlasesToLoadCount;
    static int mCurrentAtlas;
    static int mNumUpdateSteps;
    static bool mGotNumUpdateSteps;
    static int mLoadingAlpha;
    // The next layout build is the loading view's (set by "FirstLoad", cleared after it).
    static bool mFirstLoadWidgets;

protected:
    enum WidgetIds {
        W_TITLE = 10,
        W_TITLE_SECOND = 11,
        W_ANCHOR = 20,
        W_PROGRESS = 60,
        W_LOGO = 100,
        W_PLAY = 200,
        W_STORE = 201,
        W_SETTINGS = 202,
        W_FACEBOOK = 210,
        W_TWITTER = 211,
        W_ANIMATION_VIEWER = 220,
        W_ACHIEVEMENTS_TEST = 221,
        W_CHRISTMAS_BUTTON = 310,
        W_SILENT = 320,
        W_CHRISTMAS_ART = 500,
        W_CHRISTMAS_TITLE = 1000,
    };

    static void _broadcast(int id, Vostrel::PropertyList const& payload = Vostrel::PropertyList());
    // Stops the menu sound when it plays.
    void _stopMenuSound();
    // The Christmas title picture: a copy of label 10 in the Christmas art.
    void _makeChristmasTitle();
    // Widget 310 takes widget 500's art as its picture and pressed picture.
    void _applyChristmasButton();
    // Records the world position of every widget 0..401 (the set the slides move).
    void _recordWidgetPositions();

    bool mIsFirstLoad;
    bool mLoadingDone;
    std::vector<Vostrel::SharedPtr<Vostrel::Callback>> mLoadSteps;
    int mCurrentLoadStep;
    int mLoadProgress;
    int mLoadProgressTotal;
    bool mStartupRequestsSent;
    std::map<Vostrel::Widget*, Vostrel::Vector2> mWidgetBasePositions;
    float mSlideStartX;
    float mSlideEndX;
    Vostrel::Vector2 mSlideFrom;
    Vostrel::Vector2 mSlideTo;
    float mSlideTime;
    float mSlideDuration;
    bool mSlideFinished;
    Vostrel::Vector2 mSettingsButtonsFrom;
    Vostrel::Vector2 mSettingsButtonsTo;
    float mSettingsSlideTime;
    float mSettingsSlideDuration;
    bool mSettingsSlideStarted;
    int mBottomBannerHeight;
    bool mStorePending;
    Vostrel::SharedPtr<Vostrel::SoundEffectInstance> mMenuSound;
    bool mResumeMenuSound;
    // One loading-mode build and one menu-mode build: later calls of the first step's
    // update build nothing more (one widget per id).
    bool mMenuBuilt;
};

} // namespace Tumbel

#endif
