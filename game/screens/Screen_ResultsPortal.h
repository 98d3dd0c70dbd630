// The results screen (528). The gameplay screen pushes it above itself when it is entered
// and it stays there for as long as that gameplay screen lives, through every replay and
// next level. During play it is invisible as a screen: its widget manager is off, so
// touches fall through to the gameplay screen, and its page (the layout and the character
// widget 1006) is drawn every frame into a screen-sized render texture, which the floating
// portal it owns shows as a round window over the level's goal. When a level is won the
// portal grows to the full screen and the page becomes the screen the player works with.
// A bonus level's end pushes a fresh results screen that draws its page directly.
#pragma once

#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Color.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/RenderTexture2D.h"
#include "Vostrel/widgets/Widget.h"
#include "game/screens/FloatingPortal.h"
#include "game/screens/Screen_Game.h"
#include "game/screens/TQScreen.h"

#include <string>
#include <utility>
#include <vector>

namespace Vostrel {
class ActionConcurrent;
class Curve;
class Widget_Animation;
class Widget_Label;
} // namespace Vostrel

namespace Tumbel {

class StarSeed;

class Screen_ResultsPortal : public TQScreen, public Vostrel::MessageReceiver, public Screen_Game::ResultsScreen {
public:
    // Layout ids this screen reads (the rest of the contract belongs to the page).
    enum WidgetIds {
        W_SKIP_AREA = 1,
        W_BACKGROUND = 10,
        W_CHARACTER_PLACE = 90,
        W_TITLE_ANCHOR = 100,
        W_STAR_PLACE_0 = 120, // 120, 121, 122
        W_TIME_LABEL = 150,
        W_STARS_LABEL = 151,
        W_OVERFLOW_LABEL = 152,
        W_TOTAL_LABEL = 153,
        W_EXTRA_LABEL = 154,
        W_NOTIFICATION = 170,
        W_SHARE = 175,
        W_TITLE = 180,
        W_SUBTITLE = 181,
        W_TIME_ICON = 182,
        W_STARS_ICON = 183,
        W_OVERFLOW_ICON = 184,
        W_ACID_ICON = 185,
        W_BURST = 186,
        W_REPLAY = 200,
        W_LEVELS = 201,
        W_COLLECTION = 202,
        W_NEXT = 203,
        W_HOME = 204,
        W_MAIN_MENU = 206,
        W_COLLECTIBLE_ICON = 310,
        W_COLLECTIBLE_PICTURE_0 = 311, // 311 + the collectible's texture index
        W_REWIND = 1500,
        W_CHARACTER_TAP = 1501,
        W_TIME_USED = 1001,
        W_TIME_MARK_0 = 1002, // 1002, 1003, 1004: the next star's time for 0, 1 and 2 stars
        W_TIME_NEEDED = 1005,
        W_CHARACTER = 1006,
        W_CURTAIN_LEFT = 2000,
        W_CURTAIN_RIGHT = 2001,
    };
    // Timeline tracks: 1 and 2 the portal's moves, 3 the progress sequences, 4 the page.
    enum Tracks { TRACK_PORTAL_MOVE = 1, TRACK_PORTAL_ANIMATION = 2, TRACK_PROGRESS = 3, TRACK_PAGE = 4,
                  TRACK_COUNT = 5 };

    static char const* const kLayoutPath;
    static char const* const kBonusLayoutPath;
    static char const* const kLotwLayoutPath;
    static char const* const kHiddenLevelLayoutPath;
    static char const* const kBounceCurve;
    static char const* const kBobCurve;
    static char const* const kStarObject;
    static char const* const kBrampStarObject;
    static float const NOTIFICATION_DURATION;
    static float const NOTIFICATION_PAUSE;
    // The dialogue id of the publish prompt.
    static int const kPublishPromptId = 19;

    Screen_ResultsPortal();
    ~Screen_ResultsPortal() override;

    // ---- Life cycle.
    void loadPropertyList(Vostrel::PropertyList const& params) override;
    void enter() override;
    void exit() override {}
    void recreateGraphicsContext() override;
    void update(float dt, bool isTop) override;
    void draw(int pass) override;
    void _buildUI() override;
    void _onFinishedLoadingWidgets(void* result);
    void touchDown(int finger, Vostrel::Vector2 position) override;
    void touchMoved(int finger, Vostrel::Vector2 position, Vostrel::Vector2 lastPosition) override;
    void touchUp(int finger, Vostrel::Vector2 position) override;
    void backKeyPressed() override;
    void accelerometerChanged(float, float, float) override {}
    // Off in play: the screens below get the input.
    bool consumesInput() override;
    bool shouldLoadAsync() override { return false; }
    void handleFocus(Vostrel::Widget* widget, Vostrel::FocusEvent event) override;
    bool messageRx(Vostrel::Message const& message) override;
    void handleEvent(int id, Vostrel::Widget::WidgetActionRet const& record, Vostrel::Widget* widget) override;

    // The layout for the page kind and the level flags.
    static std::string layoutPath(bool bonus, bool levelOfTheWeek, bool secret);

    // ---- Hooks for the portal, the gameplay screen and the pause menu.
    Vostrel::SharedPtr<FloatingPortal> getPortal() const { return mPortal; }
    void showPortal(void*) { mShowPortalContent = true; }
    void hidePortal(void*) { mShowPortalContent = false; }
    void setPortalPositionForGame(Vostrel::Vector2 const& position);
    void _onEnableWidgetMgr(void*);
    void _onDisableWidgetMgr(void*);
    void enableRewindButton(void*);
    void disableRewindButton(void*);
    void setAnimationsForPortal();
    void setAnimationsForResults();
    void startSkeletonTapAnimation() override;
    void clearFlowTrack() override;
    void unloadLevel(void*);
    void gotCollectibleAfterLevelComplete(std::string const& id) override;
    void resetCollectibleAfterLevelSkip() { mCollectibleID.clear(); }
    void createRenderableTextures();

    // ---- The replay after a lost level.
    void _onProgressToFailedReplayLevel(void*);
    // Track 3: wait until the gameplay screen's new world has loaded, then _onProgressToGame.
    void _queueWaitForWorldLoad();
    void _onProgressToGame(void*);
    void _onPlayable(void*);

    // ---- What the gameplay screen asks (Screen_Game::ResultsScreen).
    void setPortalWorld(World* world) override;
    void setPortalScreenPositions(Vostrel::Vector2 const& fraction, float screenRadius, bool toWorld) override;
    void setPortalToWorld(bool force) override;
    void resetWaterMeter() override;
    void addFluidToMeter(bool accepted) override;
    void gameEnded(int endState) override;
    void drawPortal(Vostrel::SpriteBatch& batch) override;
    void updateUI(Vostrel::PropertyList const& results) override;

    // ---- Page content (own source file).
    void _updateWidgetsWithLoadedProperties(Vostrel::PropertyList const& results);
    // The steps of _updateWidgetsWithLoadedProperties, in its order.
    void _readResults(Vostrel::PropertyList const& results);
    void _rateBonusTime();
    void _createStarObjects();
    void _placeTitlesForLanguage();
    void _showCollectible();
    void _startNotifications();
    void _announceResultsShown();
    void _resetUI();
    void _setupScoreUI();
    static std::string _getTime(int seconds);
    void _updateNotifications(float dt);
    void _onStarObjectLoaded(void*) {}
    // The finished page without animation (after a lost graphics context).
    void _restorePage();

    // ---- The reveal (own source file).
    void _showScoreUI(void*);
    void _onShowNextStar(void*);
    void _setStarColor(void* list);
    void _startScoreBonus();
    void _onShowTimeRequirementLabel(void*);
    void _onShowFinalScore(void*);
    void _playLevelResultsMusic(void*);

    // ---- Buttons and navigation (own source file).
    void _replayPressed();
    void _nextPressed();
    void _levelsPressed();
    void _homePressed();
    void _mainMenuPressed();
    void _collectionPressed();
    void _rewindPressed();
    void _animationPressed();
    void _onProgressToReplayLevel(void*);
    void _onProgressToNextLevel(void*);
    void _onSendGagStartAnalytics(void*);
    void _onSendGagEndAnalytics(void*);

    // ---- Sharing (own source file).
    void _doFacebookLogin();
    void _publishLevelResultsToFacebook();
    void _doFacebookActions();
    void _publishNextFacebookAction();

    // ---- Read by the portal and tests.
    Vostrel::Widget_Animation* getPortalAnimation() const { return mPortalAnimation; }
    Vostrel::SharedPtr<Vostrel::RenderTexture2D> getRenderTexture() const { return mRenderTexture; }
    bool isBonus() const { return mIsBonus; }
    bool showsPortalContent() const { return mShowPortalContent; }
    std::string const& getLoadedLayout() const { return mLoadedLayout; }
    void setWidgetVisible(int id, bool visible);
    StarSeed* getStarObject(int index) const { return index >= 0 && index < 3 ? mStarObjects[index] : nullptr; }
    float getStars() const { return mStars; }
    bool isActive() const { return mIsActive; }
    void setActive(bool active) { mIsActive = active; }
    std::vector<Vostrel::PropertyList> const& getFacebookActions() const { return mFacebookActions; }

protected:
    void _curveLoadCallback(void* parameters);
    void _playMusic();
    void _drawScreenToTexture();
    void _createCharacter();
    void _addCurtains();
    // The live gameplay screen, looked up at each use.
    static Screen_Game* _game();
    // Deletes the three star objects.
    void _clearStarObjects();
    // A missed star: star object i loses its first sprite (the glow).
    void _hideFirstStarSprite(int index);
    // The eight row widgets with their layout positions, for the bob.
    void _collectRows();
    // Label id's text and colour; missing or not a label: nothing.
    void _setLabel(int id, std::string const& text, Vostrel::Color const& color);
    Vostrel::Widget_Label* _label(int id) const;
    int _overflowIconId() const;
    bool _timeRowMaxed() const;
    bool _overflowRowMaxed() const;
    // The page's buttons and title: shown with a level's results, hidden again for play.
    void _showPageButtons(bool visible);
    // A pop-in of the widget (skipped for a missing one).
    void _addPopIn(Vostrel::ActionConcurrent& group, Vostrel::Widget* widget);
    // Whether the screen a go-function would push can be built; logs once when not.
    static bool _canLeaveFor(unsigned int id, char const* what);
    void _sendGagAnalytics(char const* action);
    void _broadcast(int id, Vostrel::PropertyList const& payload = Vostrel::PropertyList());

    bool mIsActive;
    int mBonusTime;
    int mNextStarIndex;
    int mScoreStars;
    int mScoreTime;
    int mScoreOverflow;
    int mScoreTotal;
    int mShownScoreTime;
    int mOverflowDropCount;
    bool mIsHighScore;
    bool mAllRowsMaxed;
    int mTimeUsed;
    int mTimeRequired;
    bool mIsBonus;
    Vostrel::Widget* mTimeRequirementIcon;
    Vostrel::Widget_Label* mTimeRequirementLabel;
    std::string mCollectibleID;
    Vostrel::PropertyList mProperties;
    unsigned mNotificationIndex;
    float mNotificationTimer;
    Vostrel::Color mNotificationColor;
    bool mKeepLastNotification;
    std::vector<std::string> mNotifications;
    bool mFacebookLoggedOut;
    std::vector<Vostrel::PropertyList> mFacebookActions;
    unsigned mFacebookActionIndex;
    bool mFacebookLoginRequested;
    bool mShowPortalContent;
    // The end state whose payoff runs for this level (-1: none; the next level in play
    // clears it).
    int mPayoffState;
    Vostrel::SharedPtr<Vostrel::RenderTexture2D> mRenderTexture;
    Vostrel::SharedPtr<FloatingPortal> mPortal;
    float mStars;
    StarSeed* mStarObjects[3];
    // Entry i: world size of star object i's first sprite (zero: none recorded).
    Vostrel::Vector2 mStarSpriteSizes[3];
    Vostrel::Widget_Animation* mPortalAnimation;
    bool mResultsMusicArmed;
    bool mScoreUIShown;
    Vostrel::SharedPtr<Vostrel::Curve> mBounceCurve;
    Vostrel::SharedPtr<Vostrel::Curve> mBobCurve;
    float mBobPhase;
    std::vector<std::pair<Vostrel::Widget*, Vostrel::Vector2>> mRows;
    float mBurstTime;
    std::string mLoadedLayout;
};

} // namespace Tumbel
