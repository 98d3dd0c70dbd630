// The main menu: a horizontal pager with one page per HubInfo row (a storyline's title,
// character and play button, or a link page), fixed controls that stay on screen while the
// pages move (settings, page arrows, the level-of-the-week notice), and the scenery around
// them: a localised logo that shrinks and tilts away as the pages scroll, drifting clouds,
// tappable props with their sounds and bubbles, and a hint that nudges the pager.
//
// One class in three files: Screen_MainMenu_v2.cpp (structure, pages, pager, input,
// drawing, navigation), Screen_MainMenu_v2Messages.cpp (level-of-the-week texts, daily
// visits, the rating prompt, platform messages) and Screen_MainMenu_v2Scenery.cpp.
#pragma once

#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "game/screens/TQScreen.h"

#include <string>
#include <vector>

namespace Vostrel {
class Camera;
class Curve;
class ParticleSet;
class Texture;
class Widget_Group;
class Widget_ScrollableCamera;
} // namespace Vostrel

namespace Tumbel {

class Screen_MainMenu_v2 : public TQScreen, public Vostrel::MessageReceiver {
public:
    // 0 pages; 5 settings view; 3 settings view while covered.
    typedef int ScreenState;
    // The Storyline value of a HubInfo row.
    typedef int SubscreenIdentifier;
    // Kind of the play button made for a page; the menu makes kind 1.
    typedef int ButtonTypes;

    static float const SUBSCREEN_SPACING;
    static float const SCROLL_SNAP_PERCENTAGE_OFFSET;
    static float const SCREEN_DOLLY_TIME;
    static float const SKELETON_COOL_OFF;
    static Vostrel::Vector2 const SCREEN_CAMERA_LEFT_EDGE;
    static Vostrel::Vector2 const SCREEN_CAMERA_RIGHT_EDGE_OFFSET;
    static Vostrel::Vector2 const TUMBEL_OFFSET;
    static Vostrel::Vector2 const BRAMP_OFFSET;
    static float const LOGO_MIN_SCALE;
    static float const LOGO_MAX_SCALE;
    static float const LOGO_FADE_OUT_DIST;
    static float const LOGO_ROTATE_AMOUNT;
    static float const CLOUD_MIN_SPEED;
    static float const CLOUD_MAX_SPEED;
    static int const MAX_PARTICLES = 20;
    // The pause between two idle hints and the length of one hint's motion.
    static float const IDLE_HINT_WAIT;

    Screen_MainMenu_v2();
    ~Screen_MainMenu_v2() override;

    void enter() override;
    void exit() override;
    void recreateGraphicsContext() override {}
    void beingStacked() override;
    void regainedTop() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(Vostrel::PropertyList const& properties) override;
    void touchDown(int finger, Vostrel::Vector2 position) override;
    void touchMoved(int finger, Vostrel::Vector2 position, Vostrel::Vector2 previousPosition) override;
    void touchUp(int finger, Vostrel::Vector2 position) override;
    void backKeyPressed() override;
    void notifyTransitionPhaseChange(unsigned int phase) override;
    void handleFocus(Vostrel::Widget* widget, Vostrel::FocusEvent event) override;
    void _buildUI() override;

    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                     Vostrel::Widget* widget) override;
    bool messageRx(Vostrel::Message const& message) override;

    // ---- structure (Screen_MainMenu_v2.cpp) --------------------------------------------
    // Builds the menu from its loaded layout, as the steps below in this order.
    void _finishedLoadingWidgets(void* parameters);
    struct HubPageRow {
        int storyline;
        std::string title;
        std::string link;
    };
    bool _layoutUsable(void* parameters) const;
    void _hideAtOnce();
    void _setUpPager();
    // Moves a widget's x by the aspect factor.
    void _scaleToAspect(int widgetId);
    static std::vector<HubPageRow> _readHubPageRows(bool& unread);
    void _buildScenery();
    void _buildPages(std::vector<HubPageRow> const& rows);
    void _hideTemplates();
    void _buildFixedControls();
    void _showStartPage();
    void _readAudioSwitches();
    void _showSettingsView();
    void _showPages();
    // The menu when its layout did not load: a play and a quit button only.
    void _buildFallbackUI();
    // Ends the program (the quit dialogue's answer, the stand-in quit button).
    // Ends the program (once); the first-generation menu answers its quit question with it too.
    static void _quitApp();
    void _createUIStorySubscreen(SubscreenIdentifier s, std::string const& titleTexture,
                                 Vostrel::Widget_Group* page);
    void _createButtons(SubscreenIdentifier s, Vostrel::Widget_Group* page);
    void _logoTextureExistsCallback(void* parameters);
    void _loadSlideFinished();
    void _updatePager();
    void _chooseStoryline(int widgetId);
    void _tapCharacter(int widgetId);
    void _playMusicForCurrentScreen();
    static int getMusicGroupForSubScreenID(SubscreenIdentifier s);
    SubscreenIdentifier _getSubscreenIDForCurrentIndex() const;
    // The design-aspect factor f: design aspect ratio over screen aspect ratio.
    static float _aspectFactor();
    // Whether navigation may go to the screen; logs and answers false when no class makes it.
    bool _canLeaveFor(unsigned int screen) const;
    // Pushes the dialogue with its id, kind and the texts of the keys, without a transition.
    void _pushDialogue(int id, int type, char const* headerKey, char const* bodyKey);

    // ---- messages and level of the week (Screen_MainMenu_v2Messages.cpp) -------------------
    void _rebuildTextLabelForStoryLine(int storyline);
    // The countdown text for a level (played or not) t seconds before the next level.
    static std::string _countdownText(int storyline, bool played, int seconds);
    void _updateLOTWNotification();
    void _checkDailyDose();
    void _updateDailyDose(std::string const& date, std::string const& day);
    void _setupDailyDose(std::string const& date, std::string const& day);
    void _reportDailyDose();
    void _notifyNetworkConnectionTest(bool ok);
    // The rating prompt's turn, shared with the storyline hub: when the player is eligible
    // (and, with needAppAvailable, the "RateAppAvailable" setting is on) and has finished
    // more levels than the stored threshold, the threshold moves 10 past the count and
    // true is answered: the caller asks (dialogue ID 4, type 3).
    static bool _ratePromptDue(bool needAppAvailable);
    void _playLOTWLevel(int widgetId);

    // ---- scenery (Screen_MainMenu_v2Scenery.cpp) -----------------------------------------------
    void _setGameLogoForLanguage();
    // The logo texture's path for an ISO language code.
    static std::string _logoPathForLanguage(std::string code);
    // The language code of the logo lettering shown for an ISO language code.
    static std::string _logoLanguageCode(std::string const& code);
    void _adjustTextureSize();
    void _updateLogoScroll();
    void _updateClouds(float dt);
    void _updatePropLayers();
    void _checkLevelPackProps();
    void _handlePropTapped(int id);
    void _startBubbleBurst();
    void _updateIdleHint(float dt);
    void _updateSettingScreenAnimation();
    void _loadSceneryResources();

    // ---- read access for tests and tools -----------------------------------------------------
    bool isLoaded() const { return mLoaded; }
    // True when the layout did not load and the play and quit buttons stand in.
    bool isFallback() const { return mFallback; }
    // The quit button of the stand-in layout.
    static int const kFallbackQuitButton = 8;
    bool isNewPlayer() const { return mNewPlayer; }
    ScreenState getScreenState() const { return mScreenState; }
    int getCurrentPage() const { return mCurrentPage; }
    Vostrel::Camera* getCamera() const { return mCamera; }
    Vostrel::Widget_ScrollableCamera* getPager() const { return mScrollCamera; }
    std::vector<int> const& getPageSubscreens() const { return mPageSubscreens; }
    float getIdleHintTimer() const { return mIdleHintTimer; }
    std::vector<float> const& getCloudSpeeds() const { return mCloudSpeeds; }
    Vostrel::Vector2 const& getLogoBaseScale() const { return mLogoBaseScale; }
    bool hasSeenSecondPage() const { return mHasSeenSecondPage; }
    int getSecondsToNextLOTW() const { return mSecondsToNextLOTW; }

protected:
    Vostrel::Camera* mCamera;
    Vostrel::Vector2 mCameraStartPosition;
    Vostrel::Vector2 mCameraStartSize;
    Vostrel::Widget_ScrollableCamera* mScrollCamera;
    int mCurrentPage;
    int mSwipeStartPage;
    int mLastReportedPage;
    SubscreenIdentifier mCurrentSubscreen;
    std::vector<int> mPageSubscreens;
    bool mNewPlayer;
    bool mFirstLoad;
    bool mLoadedFromSettings;
    ScreenState mScreenState;
    bool mIsOnTop;
    bool mLoaded;
    bool mFallback = false;
    bool mMenuShownSent;
    std::string mShortsLink;
    float mCharacterTapCoolOff;
    float mAnimationClock;
    bool mHasSeenSecondPage;
    bool mDailyDoseCheckPending;

    int mSecondsToNextLOTW;
    bool mNetworkConfirmedSent;

    Vostrel::Vector2 mLogoBaseScale;
    std::vector<float> mCloudSpeeds;
    Vostrel::SharedPtr<Vostrel::Curve> mBounceCurve;
    Vostrel::ParticleSet* mParticles;
    std::vector<Vostrel::SharedPtr<Vostrel::Texture>> mParticleTextures;
    float mIdleHintTimer;
    float mDrifterLastSine;
};

} // namespace Tumbel
