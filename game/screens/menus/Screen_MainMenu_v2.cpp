// The main menu's structure: entering, building the pages from HubInfo, the pager rules,
// input, drawing, widget events and navigation.
#include "game/screens/menus/Screen_MainMenu_v2.h"

#include <algorithm>

#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/Camera.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/ParticleSet.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Animation.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "Vostrel/widgets/Widget_ScrollableCamera.h"
#include "game/screens/PortalSettings.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenProjection.h"
#include "game/screens/menus/MenuActions.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelGame.h"
#include "game/settings/s3eDevice.h"

#include <GLES/gl.h>

#include <cmath>

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::DatabaseIterator;
using Vostrel::Logger;
using Vostrel::PropertyList;
using Vostrel::SqlValues;
using Vostrel::Vector2;
using Vostrel::Widget;

// Runs a sideways pager of storyline pages seen through one camera, from building it to leaving
// it. enter makes the camera and loads the layout; the load callback then either builds the pages
// in a fixed order or puts up two plain buttons in screen space. From then on update moves the
// widgets, camera and pager, draw paints layer ranges through that camera, and the touch methods
// shift positions by it. mScreenState picks the mode: 0 for the pages, 5 for the settings view, 3
// once another screen has covered that view. Widget ids are derived from storyline numbers by
// fixed offsets, and handleEvent relies on the same offsets to find its way back.
float const Screen_MainMenu_v2::SUBSCREEN_SPACING = 0.8f;
// Counted in pages beyond the neighbour: a swipe begun on page 1 is pulled back to page 2 once the
// pager stands past 2.55.
float const Screen_MainMenu_v2::SCROLL_SNAP_PERCENTAGE_OFFSET = 0.55f;
float const Screen_MainMenu_v2::SCREEN_DOLLY_TIME = 0.15f;
// Seconds during which further taps on a character are ignored. update counts them only while the
// pages are shown (state 0).
float const Screen_MainMenu_v2::SKELETON_COOL_OFF = 2.5f;
// Both edges are fractions of the screen width, and touchMoved reads only their x.
Vector2 const Screen_MainMenu_v2::SCREEN_CAMERA_LEFT_EDGE(-0.5f, 0.5f);
Vector2 const Screen_MainMenu_v2::SCREEN_CAMERA_RIGHT_EDGE_OFFSET(0.15f, 0.0f);
// Character offsets are fractions of the screen, multiplied by its resolution when the character
// is placed: on a screen 1000 wide, -0.012 moves it 12 to the left.
Vector2 const Screen_MainMenu_v2::TUMBEL_OFFSET(-0.012f, 0.04f);
Vector2 const Screen_MainMenu_v2::BRAMP_OFFSET(-0.008f, 0.03f);

namespace {

char const* const kTag = "Screen_MainMenu_v2";
char const* const kLayout = "/Tumbel/Data/SN_MainMenu_v2.xml";
char const* const kHubInfo = "HubInfo";
char const* const kFrom = "screen_mainmenu_v2";
// The quotes belong to the value, because it is pasted into an SQL condition as it stands.
char const* const kSeenSecondPage = "'Player_Seen_Bramp'";

// There is no range check: column must be a valid index of HubInfoFieldNames.
std::string const& hub(int column) {
    return TumbelConstants::HubInfoFieldNames[column];
}

// The UserData condition on the second-page event, joined as the game names it.
std::string seenSecondPageCondition() {
    // enter reads the event with this condition and _updatePager writes it with the same one, so
    // both address the same row.
    return ud(UD_EventName) + "=" + kSeenSecondPage;
}

void send(int id, PropertyList const& payload = PropertyList()) {
    MenuActions::send(id, payload);
}

void navigationAnalytics(char const* button, char const* to) {
    MenuActions::navigation(button, kFrom, to);
}

void hideAds() {
    if (TumbelGame* game = TumbelGame::getInstance()) {
        game->hideAds(SCREEN_MAIN_MENU_V2);
    }
}

// A missing widget is logged but still comes back as null, so callers have to test the result.
// Widgets that a layout may lack without remark are fetched with getWidget instead.
Widget* required(Vostrel::WidgetManager* manager, int id) {
    Widget* widget = manager->getWidget(id);
    if (!widget) {
        Logger::printf(kTag, 4, "Screen_MainMenu_v2 - the layout has no widget [%d]\n", id);
    }
    return widget;
}

void setVisible(Vostrel::WidgetManager* manager, int id, bool visible) {
    if (Widget* widget = manager->getWidget(id)) {
        widget->setVisible(visible);
    }
}

// A copy of a template push button under a new id, added to the manager; the template's
// look, size and place are kept.
Vostrel::Widget_PushButton* copyButton(Vostrel::WidgetManager* manager, int templateId, int id,
                                       int priority) {
    // The cast gives null both for a missing template and for a widget that is no push button, so
    // one test covers the two.
    Vostrel::Widget_PushButton* templ =
        dynamic_cast<Vostrel::Widget_PushButton*>(manager->getWidget(templateId));
    if (!templ) {
        Logger::printf(kTag, 4, "Screen_MainMenu_v2 - no button template [%d] for [%d]\n", templateId, id);
        return nullptr;
    }
    Vostrel::Widget_PushButton* copy = new Vostrel::Widget_PushButton(*templ);
    copy->setName(Widget::_generateWidgetName(id));
    // The copy takes over the template's state, so it is shown explicitly whether or not the
    // template is hidden.
    copy->setVisible(true);
    manager->addWidget(copy, priority);
    return copy;
}

} // namespace

// mLastReportedPage starts at -1, which no page has, so the first full update reports a page view
// even for page 0. mCurrentSubscreen starts at 1000, the storyline a new player is shown.
Screen_MainMenu_v2::Screen_MainMenu_v2()
    : TQScreen(SCREEN_MAIN_MENU_V2), Vostrel::MessageReceiver(Vostrel::MC_Game), mCamera(nullptr),
      mScrollCamera(nullptr), mCurrentPage(0), mSwipeStartPage(0), mLastReportedPage(-1),
      mCurrentSubscreen(1000), mNewPlayer(false), mFirstLoad(false), mLoadedFromSettings(false),
      mScreenState(0), mIsOnTop(true), mLoaded(false), mMenuShownSent(false), mCharacterTapCoolOff(0.0f),
      mAnimationClock(0.0f), mHasSeenSecondPage(false), mDailyDoseCheckPending(false), mSecondsToNextLOTW(0),
      mNetworkConfirmedSent(false), mLogoBaseScale(0.0f, 0.0f), mParticles(nullptr), mIdleHintTimer(0.0f),
      mDrifterLastSine(1.0f) {
    // Tops the timeline up to seven tracks, whatever number it starts with.
    while (mTimeline.getTrackCount() < 7) {
        mTimeline.addTrack();
    }
}

Screen_MainMenu_v2::~Screen_MainMenu_v2() {
    // The timeline's actions point at widgets and members: drop them before the widgets go.
    mTimeline.clearActions();
    // The camera and the particles are owned here. Either may be null, the camera for instance
    // after the fallback has been built, and delete accepts that.
    delete mCamera;
    delete mParticles;
}

// With a design ratio of 1.5 and a screen ratio of 1.2 the factor is 1.25, by which x positions
// and the page spacing are multiplied. A ratio of zero gives 1, which leaves the layout unscaled
// and avoids a division by zero.
float Screen_MainMenu_v2::_aspectFactor() {
    float const screen = Vostrel::ScreenCoord::getScreenAspectRatio();
    float const design = Vostrel::ScreenCoord::getDesignAspectRatio();
    return screen != 0.0f && design != 0.0f ? design / screen : 1.0f;
}

// Both keys count by being present, whatever their value. enter and the layout callback read the
// results, so the properties must be loaded before enter runs.
void Screen_MainMenu_v2::loadPropertyList(PropertyList const& properties) {
    mFirstLoad = properties.getValueForKey("FirstLoad") != nullptr;
    if (properties.getValueForKey("LoadedFromSettings")) {
        mLoadedFromSettings = true;
        mScreenState = 5;
    }
}

void Screen_MainMenu_v2::enter() {
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    // Made before _buildUI, because _setUpPager hands this camera to the pager and
    // _showSettingsView moves it without a null test.
    mCamera = new Vostrel::Camera(Vostrel::ScreenCoord(0.5f, 0.5f).toScreen(), screen);
    if (mFirstLoad) {
        // On a first load the camera starts a screen width left of its usual middle, at -0.5
        // instead of 0.5. Its height stays; _loadSlideFinished later puts x right.
        mCamera->setPosition(
            Vector2(Vostrel::ScreenCoord(-0.5f, 0.0f).toScreen().x, mCamera->getPosition().y));
    }
    mCameraStartPosition = mCamera->getPosition();
    mCameraStartSize = mCamera->getSize();

    mNetworkConfirmedSent = false;
    // These flags are global and outlast the level that set them, so entering the menu clears
    // them.
    GameSettings::currentLevelIsLOTW = false;
    GameSettings::currentLevelIsBonus = false;

    mHasSeenSecondPage = false;
    if (GameSettings::getStarCount(TumbelConstants::STORYLINE_TUMBEL) != 0) {
        // The event is looked up only for a player with stars. No row, or a stored 0, leaves the
        // page unseen, and _updatePager then writes it when page 1 is first shown.
        DatabaseIterator it(kKey, ud(UD_EventValue), userDataTable(), seenSecondPageCondition());
        mHasSeenSecondPage = it.next() && it.getIntAtIndex(0) != 0;
    }

    _buildUI();

    PortalSettings::createInstance();
    _loadSceneryResources();

    if (GameSettings::musicOn) {
        Vostrel::SoundManager::getInstancePtr()->setMusicVolume(TumbelConstants::MUSIC_VOL);
    }
    _playMusicForCurrentScreen();
}

void Screen_MainMenu_v2::_buildUI() {
    // Building goes on in _finishedLoadingWidgets, which also learns there whether the load
    // worked.
    Vostrel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetManager,
        Vostrel::CreateMemberCallbackPtr(*this, &Screen_MainMenu_v2::_finishedLoadingWidgets));
}

void Screen_MainMenu_v2::_buildFallbackUI() {
    // The least a player needs: the first storyline's play button and a quit button, in
    // screen space (no pager, no camera), on the layout's own pictures (the error texture
    // where those fail too) with their names under them.
    mWidgetManager->clearAndDestroyAllWidgets();
    // Both callers come here before _setUpPager, so mScrollCamera is still null and no pager holds
    // the camera being deleted. Without a camera, draw takes its plain path and touchMoved adds no
    // shift.
    delete mCamera;
    mCamera = nullptr;
    // mLoaded stays false on this path; this flag alone lets draw paint and update run the
    // widgets.
    mFallback = true;
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    struct Button {
        int id;
        char const* texture;
        char const* text;
        char const* plainText; // when the string table cannot give the text either
        float x;
    };
    // Id 302 is also the play button of storyline 1000, so handleEvent sends it to
    // _chooseStoryline just as on the full menu. The x values are fractions: on a screen 1000 wide
    // the buttons stand at 350 and 650.
    Button const buttons[] = {{302, "/Tumbel/Textures/btn_play.png", "MENU_PLAY", "Play", 0.35f},
                              {kFallbackQuitButton, "/Tumbel/Textures/btn_close.png", "MENU_QUIT", "Quit", 0.65f}};
    for (Button const& b : buttons) {
        Vector2 const at(screen.x * b.x, screen.y * 0.5f);
        mWidgetManager->addWidget(
            new Vostrel::Widget_PushButton(b.id, at, Vector2(160.0f, 160.0f),
                                           Vostrel::TextureManager::getManager()->getTexture(b.texture), false),
            0);
        // The label's id is the button's plus 1000, so the play button 302 has the label 1302.
        auto* label = new Vostrel::Widget_Label(b.id + 1000, at + Vector2(0.0f, 130.0f), Vector2(300.0f, 60.0f));
        label->mTextColor = Vostrel::Color::White;
        label->setText(Vostrel::TextManager::stringExists(b.text)
                           ? Vostrel::TextManager::getString(b.text)
                           : std::string(b.plainText));
        mWidgetManager->addWidget(label, 1);
    }
}

void Screen_MainMenu_v2::_quitApp() {
    // A quit that the device has already asked for is not requested again.
    if (!s3eDeviceCheckQuitRequest()) {
        GameSettings::mTerminatingApp = true;
        s3eDeviceRequestQuit();
    }
}

// Storyline 1000 gives group 0 and 1001 group 1. Every other value gives 7, including the 0 that
// _getSubscreenIDForCurrentIndex returns when it finds no page.
int Screen_MainMenu_v2::getMusicGroupForSubScreenID(SubscreenIdentifier s) {
    return s == 1000 ? 0 : s == 1001 ? 1 : 7;
}

void Screen_MainMenu_v2::_playMusicForCurrentScreen() {
    Vostrel::SoundManager::getInstancePtr()->mRequestedMusicGroup =
        getMusicGroupForSubScreenID(mCurrentSubscreen);
}

// The order of the steps matters. The pager must exist before _buildPages adds groups to it, and
// the groups before _showStartPage clamps the stored page to their number. mNewPlayer is settled
// before the pages and controls, which leave things out for a new player. Both fallback exits come
// before _setUpPager and before mLoaded is set, so no half-built pager is left behind.
void Screen_MainMenu_v2::_finishedLoadingWidgets(void* parameters) {
    if (!_layoutUsable(parameters)) {
        _buildFallbackUI();
        return;
    }
    bool unread = false;
    std::vector<HubPageRow> const rows = _readHubPageRows(unread);
    if (unread) {
        // Pages that cannot be read now would stay empty, with no way on, for as long as
        // the menu stands: the play and quit buttons stand in until it is made again.
        Logger::printf(kTag, 4, "main menu: its pages cannot be read just now; a play and a quit button stand in\n");
        _buildFallbackUI();
        return;
    }
    _hideAtOnce();
    _setUpPager();
    _scaleToAspect(3999);
    mNewPlayer = GameSettings::getStarCount(TumbelConstants::STORYLINE_TUMBEL) == 0;
    _buildScenery();
    _buildPages(rows);
    _hideTemplates();
    _buildFixedControls();
    _showStartPage();
    _readAudioSwitches();
    // The settings view must not run _showPages: its last step, _loadSlideFinished, would move the
    // camera to the pages and set the state back to 0.
    if (mLoadedFromSettings) {
        _showSettingsView();
        return;
    }
    _showPages();
}

bool Screen_MainMenu_v2::_layoutUsable(void* parameters) const {
    int32_t const* result = static_cast<int32_t const*>(parameters);
    // A null result counts as a failed load.
    if (!result || *result != Vostrel::WidgetHelper::kLoadOK) {
        Logger::printf(kTag, 4, "Screen_MainMenu_v2 - the layout [%s] did not load; a play and a quit button stand in\n",
                       kLayout);
        return false;
    }
    // Only these two widgets are demanded up front. Others may be missing one by one, since the
    // building steps test each widget they fetch.
    if (!mWidgetManager->getWidget(16) || !mWidgetManager->getWidget(1016)) {
        Logger::printf(kTag, 4,
                       "Screen_MainMenu_v2 - the layout [%s] has no pager [16] or play button [1016]; a play and a "
                       "quit button stand in\n",
                       kLayout);
        return false;
    }
    return true;
}

void Screen_MainMenu_v2::_hideAtOnce() {
    Vostrel::WidgetManager* const wm = mWidgetManager;
    setVisible(wm, 6, false);
    setVisible(wm, 7, false);
    // From here on update and draw take their full path, so this is set only after the fallback
    // has been ruled out.
    mLoaded = true;
    setVisible(wm, 99999, false);
}

// The pager, and the camera lock on a first load.
void Screen_MainMenu_v2::_setUpPager() {
    Vostrel::WidgetManager* const wm = mWidgetManager;
    // _layoutUsable has shown that widget 16 exists, not that it is a scrollable camera. With
    // another type mScrollCamera stays null, which is why the later steps keep testing it.
    mScrollCamera = dynamic_cast<Vostrel::Widget_ScrollableCamera*>(required(wm, 16));
    if (mScrollCamera) {
        mScrollCamera->setGroupID(2);
        mScrollCamera->initCamera(mCamera);
        mScrollCamera->mRubberBand = false;
        // On a first load the pager must not move the camera from its starting place;
        // _loadSlideFinished releases it.
        mScrollCamera->mFreezeCamera = mFirstLoad;
    }
    if (mFirstLoad) {
        setVisible(wm, 30, false);
        setVisible(wm, 31, false);
    } else {
        setVisible(wm, 4000, false);
    }
}

// Only x is scaled: with a factor of 1.25 a widget at x 300 moves to 375 and keeps its height.
void Screen_MainMenu_v2::_scaleToAspect(int widgetId) {
    if (Widget* w = required(mWidgetManager, widgetId)) {
        Vector2 p = w->getLocalPosition2D();
        w->setLocalPosition2D(Vector2(p.x * _aspectFactor(), p.y));
    }
}

// The pages query: one row per storyline page, never none when read; unread tells a
// database that could not answer (held by another program) from one without rows.
std::vector<Screen_MainMenu_v2::HubPageRow> Screen_MainMenu_v2::_readHubPageRows(bool& unread) {
    std::vector<HubPageRow> rows;
    {
        DatabaseIterator it(kKey, columns({hub(1), hub(2), hub(3), hub(4), hub(12)}), kHubInfo, "", hub(17));
        while (it.next()) {
            // The indices count within the selected columns, not within HubInfo: index 4 is
            // hub(12), the link, and index 1 is hub(2), the title texture.
            rows.push_back(HubPageRow{it.getIntAtIndex(0), it.getStringAtIndex(1), it.getStringAtIndex(4)});
        }
        // Asked after the loop, because next() returning false can mean either the end of the rows
        // or a failure.
        unread = it.failed();
    }
    if (rows.empty() && !unread) {
        // The pager lays the scenery out around its pages: without one the menu would sit
        // half a screen aside. An empty page keeps it in place.
        Logger::printf(kTag, 4, "main menu: the database has no HubInfo rows; showing one empty page\n");
        // Storyline 0 matches no case in _buildPages, so this row becomes an empty group with id
        // 902 that still joins the pager.
        rows.push_back(HubPageRow{0, std::string(), std::string()});
    }
    return rows;
}

// The scenery group: the hidden-level button, the props and the logo.
void Screen_MainMenu_v2::_buildScenery() {
    Vostrel::WidgetManager* const wm = mWidgetManager;
    Vostrel::Widget_Group* scenery =
        new Vostrel::Widget_Group(2001, Vector2(0.0f, 0.0f), Vector2(0.2f, 0.2f));
    if (Widget* w = wm->getWidget(9999)) {
        scenery->addWidget(w);
    }
    // The same range of ids that handleEvent passes to _handlePropTapped; gaps in it are allowed
    // and not logged.
    for (int id = 4400; id <= 4450; ++id) {
        if (Widget* w = wm->getWidget(id)) {
            scenery->addWidget(w);
        }
    }
    if (Widget* logo = required(wm, 101)) {
        Vector2 p = logo->getLocalPosition2D();
        logo->setLocalPosition2D(Vector2(p.x * _aspectFactor(), p.y));
        _adjustTextureSize();
        scenery->addWidget(logo);
    }
    wm->addWidget(scenery, 2);
}

// A page per row.
void Screen_MainMenu_v2::_buildPages(std::vector<HubPageRow> const& rows) {
    Vostrel::WidgetManager* const wm = mWidgetManager;
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    float const f = _aspectFactor();
    mPageSubscreens.clear();
    Vector2 offset(0.0f, 0.0f);
    for (HubPageRow const& row : rows) {
        int const s = row.storyline;
        // Storyline 1000 gets group 1902 and 1001 gets 1903, next to 1901, the group of the fixed
        // controls.
        Vostrel::Widget_Group* page =
            new Vostrel::Widget_Group(s + 902, Vector2(0.0f, 0.0f), Vector2(0.2f, 0.2f));
        // Each page sits one spacing into a slot two spacings wide. With a screen 1000 wide and a
        // factor of 1, the pages stand at 800, 2400 and 4000.
        Vector2 const position = offset + Vector2(SUBSCREEN_SPACING * f * screen.x, 0.0f);
        offset = offset + Vector2(2.0f * SUBSCREEN_SPACING * f * screen.x, 0.0f);
        // Only these storylines get a character and buttons. 1002 gives just its link, kept for
        // button 4355, and any other storyline is an empty group.
        if (s == 1000 || s == 1001 || s == 1199) {
            _createUIStorySubscreen(s, row.title, page);
        } else if (s == 1002) {
            mShortsLink = row.link;
        }
        page->setLocalPosition2D(position);
        page->setLayer(120);
        wm->addWidget(page, 2);
        mPageSubscreens.push_back(s);
        // Storylines 1002 and 1003 still take a slot and a place in mPageSubscreens but do not
        // join the pager, so its group count can be smaller than the number of rows.
        if (s != 1002 && s != 1003 && mScrollCamera) {
            mScrollCamera->addGroup(page, false);
        }
    }
}

void Screen_MainMenu_v2::_hideTemplates() {
    // Play template 1016 has been copied by now; the copies were shown explicitly, so hiding the
    // template does not affect them.
    for (int id : {401, 301, 1016, 4200}) {
        if (Widget* w = required(mWidgetManager, id)) {
            w->setVisible(false);
        }
    }
}

// The controls that stay put while the pages move.
void Screen_MainMenu_v2::_buildFixedControls() {
    Vostrel::WidgetManager* const wm = mWidgetManager;
    Vostrel::Widget_Group* fixed = new Vostrel::Widget_Group(1901, Vector2(0.0f, 0.0f), Vector2(0.2f, 0.2f));
    for (int id : {0, 1, 2, 30, 31}) {
        if (Widget* w = wm->getWidget(id)) {
            fixed->addWidget(w);
        }
    }
    // Widget 11 joins the fixed group only for a player who has stars; its visibility is set
    // separately below.
    if (!mNewPlayer) {
        if (Widget* w = wm->getWidget(11)) {
            fixed->addWidget(w);
        }
    }
    wm->addWidget(fixed, 2);
    if (mScrollCamera) {
        mScrollCamera->addMovableGroup(fixed);
    }
    setVisible(wm, 11, GameSettings::mShowLOTWNotification);
    for (int id : {4, 5}) {
        if (Widget* w = required(wm, id)) {
            w->setVisible(false);
        }
    }
    // A new player cannot turn pages, so the arrows stay hidden. _updatePager leaves them alone
    // for a new player and would not bring them back.
    if (mNewPlayer) {
        setVisible(wm, 30, false);
        setVisible(wm, 31, false);
    }
}

// The page shown: the first for a new player, else the stored one.
void Screen_MainMenu_v2::_showStartPage() {
    if (mScrollCamera) {
        // A time of 0 puts the pager on the page without a scroll. A new player gets page 0 and
        // then a disabled pager.
        mScrollCamera->setIndex(mNewPlayer ? 0 : GameSettings::currentScreenIndex, 0.0f);
        if (mNewPlayer) {
            mScrollCamera->setEnabled(false);
        }
    }
    // On a first load the members keep page 0 and storyline 1000 for now; _updatePager takes over
    // the pager's index once it runs.
    if (!mFirstLoad) {
        // A stored page beyond this menu's pages (a screen that set it for a storyline page
        // not live here) is the page the pager clamps it to.
        int page = GameSettings::currentScreenIndex;
        if (mScrollCamera && mScrollCamera->getGroupCount() > 0) {
            // With three groups a stored page of 5 becomes 2. The count test above is needed
            // because std::clamp is undefined when its upper bound, here -1 for no groups, lies
            // below the lower one.
            page = std::clamp(page, 0, mScrollCamera->getGroupCount() - 1);
        }
        mCurrentPage = page;
        // Reads mCurrentPage, so it has to follow the assignment above.
        mCurrentSubscreen = _getSubscreenIDForCurrentIndex();
    }
}

// The audio switches as the player left them.
void Screen_MainMenu_v2::_readAudioSwitches() {
    Vostrel::SoundManager* sound = Vostrel::SoundManager::getInstancePtr();
    {
        // Without a stored row the sound keeps its present volume and flag.
        DatabaseIterator it(kKey, st(ST_Value), kSettings, st(ST_Name) + " = 'AudioOn'");
        if (it.next()) {
            bool const on = it.getIntAtIndex(0) != 0;
            sound->setSoundVolume(on ? 1.0f : 0.0f);
            GameSettings::soundOn = on;
        }
    }
    // Music counts as on unless a stored row says otherwise, unlike the sound switch above, which
    // has no default.
    GameSettings::musicOn = true;
    {
        DatabaseIterator it(kKey, st(ST_Value), kSettings, st(ST_Name) + " = 'MusicOn'");
        if (it.next()) {
            bool const on = it.getIntAtIndex(0) != 0;
            sound->setMusicVolume(on ? TumbelConstants::MUSIC_VOL : 0.0f);
            GameSettings::musicOn = on;
        }
    }
}

void Screen_MainMenu_v2::_showSettingsView() {
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    setVisible(mWidgetManager, 1, true);
    // The settings view lies at one and a half screen heights: y 1500 on a screen 1000 high.
    // update sets the same height again on each frame of state 5.
    mCamera->setPosition(Vector2(mCamera->getPosition().x, 1.5f * screen.y));
    mScreenState = 5;
}

void Screen_MainMenu_v2::_showPages() {
    GameSettings::currentStoryline = TumbelConstants::STORYLINE_TUMBEL;
    _setGameLogoForLanguage();
    if (mFirstLoad) {
        // Only noted here; update carries out the check once and clears the flag.
        mDailyDoseCheckPending = true;
    }
    _checkLevelPackProps();
    // Overrides whatever storyline a stored page may have given, since a new player's pager stands
    // on page 0.
    if (mNewPlayer) {
        mCurrentSubscreen = 1000;
    }
    _loadSlideFinished();
}

void Screen_MainMenu_v2::_loadSlideFinished() {
    // Puts x in the middle of the screen, which undoes the first load's start at -0.5; y comes
    // from the position noted in enter.
    mCamera->setPosition(Vector2(Vostrel::ScreenCoord(0.5f, 0.0f).toScreen().x, mCameraStartPosition.y));
    if (mScrollCamera) {
        // Released only once the camera is in place.
        mScrollCamera->mFreezeCamera = false;
    }
    setVisible(mWidgetManager, 4000, false);
    mScreenState = 0;
}

void Screen_MainMenu_v2::_createUIStorySubscreen(SubscreenIdentifier s, std::string const& titleTexture,
                                                 Vostrel::Widget_Group* page) {
    // The offset from 1000 gives the ids: for storyline 1001 it is 1, so the character is 1102,
    // the tap button 1153 and the play button 303.
    int const b = s - 1000;
    Vostrel::WidgetManager* const wm = mWidgetManager;
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();

    // 1. The localised title, when the current language is not the first one.
    std::string const code =
        Vostrel::StringHelper::toLower(Vostrel::TextManager::getISOCodeForCurrentLanguage());
    if (code != Vostrel::TextManager::getISOCodeForLanguage(Vostrel::Language(0))) {
        // The language code goes in front of the extension: "title.png" with the code "de" becomes
        // "title_de.png". A name without a dot just gets the code at its end.
        size_t const dot = titleTexture.rfind('.');
        std::string const stem = dot == std::string::npos ? titleTexture : titleTexture.substr(0, dot);
        std::string const extension = dot == std::string::npos ? "" : titleTexture.substr(dot);
        std::string const name = stem + "_" + code + extension;
        // The name comes from the database: only a plain file name may become a path.
        if (name.find('/') != std::string::npos || Vostrel::StringHelper::climbsOut(name) ||
            titleTexture.empty()) {
            Logger::printf(kTag, 3,
                           "Screen_MainMenu_v2 - title texture [%s] is not a plain name; kept the layout's\n",
                           name.c_str());
        } else {
            PropertyList userData;
            // Travels with the request and comes back in the answer, which is how the callback
            // knows whose title to change.
            userData["loc_texture"] = 1;
            userData["storyLine"] = s;
            // The layout's title stays unless _logoTextureExistsCallback hears that the localised
            // file exists.
            Vostrel::FileManager::getInstancePtr()->fileExists(
                "/Tumbel/Textures/" + name,
                Vostrel::CreateMemberCallbackPtr(*this, &Screen_MainMenu_v2::_logoTextureExistsCallback),
                userData);
        }
    }

    // 2. The character.
    Widget* anchor = wm->getWidget(701);
    // An existing character with this id is kept, so no second widget is added under the same id.
    if (anchor && !wm->getWidget(b + 1101)) {
        Vector2 position = anchor->getLocalPosition2D();
        if (s == 1000) {
            position = position + Vector2(TUMBEL_OFFSET.x * screen.x, TUMBEL_OFFSET.y * screen.y);
        } else if (s == 1001) {
            position = position + Vector2(BRAMP_OFFSET.x * screen.x, BRAMP_OFFSET.y * screen.y);
        }
        Vostrel::Widget_Animation* character =
            new Vostrel::Widget_Animation(b + 1101, position, Vector2(1.0f, 1.0f));
        if (s == 1000) {
            character->setIdleAnimationOrGroup("Group_Idle");
            character->setTappedAnimationOrGroup("Group_Tapped");
            // Only the first storyline's character has a separate scene for a first load.
            std::string const scene = mFirstLoad ? "MainMenuFirstLoad" : "MainMenu";
            character->loadSkeletonActor("/Tumbel/Skeletons/TMBHome00_tb_model00.skeleton",
                                         "/Tumbel/Animations/TMBHome00_TMBHome00.xml", scene, "", scene);
        } else if (s == 1001) {
            character->setIdleAnimationOrGroup("Group_Idle");
            character->setTappedAnimationOrGroup("Group_Tapped");
            character->loadSkeletonActor("/Tumbel/Skeletons/BRPHome00_HOME_Bramp_Main-P.skeleton",
                                         "/Tumbel/Animations/BRPHome00_BRPHome00.xml", "MainMenu", "",
                                         "MainMenu");
            float const k = Vostrel::Widget_Animation::_screenScale();
            // The negative y scale turns the skeleton upside down relative to its own axes, while
            // both axes keep the same size.
            character->setSkeletonScale(Vector2(2.0f * k, -2.0f * k));
        }
        character->setVisible(true);
        character->setLayer(100);
        // The manager is what later finds the character by id, for taps and for its sounds; the
        // page group is what carries it along with the page.
        wm->addWidget(character, 2);
        page->addWidget(character);
    }

    // 3. The character's tap button.
    if (Widget* tap = copyButton(wm, 151, s + 152, 6)) {
        page->addWidget(tap);
    }
    // 4. The play button.
    if (!mNewPlayer || s == 1000) {
        // A new player can start only storyline 1000, so the other pages get no play button.
        _createButtons(s, page);
    }
}

void Screen_MainMenu_v2::_createButtons(SubscreenIdentifier s, Vostrel::Widget_Group* page) {
    // Storyline 1001 gets id 303, and _chooseStoryline adds 698 to return to 1001. The two offsets
    // must change together.
    if (Widget* play = copyButton(mWidgetManager, 1016, s - 1000 + 302, 1)) {
        page->addWidget(play);
    }
}

void Screen_MainMenu_v2::_logoTextureExistsCallback(void* parameters) {
    auto const* answer = static_cast<Vostrel::FileManager::FileExistsCallbackParameters const*>(parameters);
    // A missing file is the ordinary case of a title without a translation: the layout's texture
    // stays.
    if (!answer || !answer->mExists || !answer->mUserData) {
        return;
    }
    PropertyList const& userData = *answer->mUserData;
    Vostrel::Property const* storyline = userData.getValueForKey("storyLine");
    if (!userData.getValueForKey("loc_texture") || !storyline) {
        return;
    }
    // The title widget's id is the storyline less 898: 102 for 1000 and 103 for 1001.
    if (Widget* title = mWidgetManager->getWidget(storyline->asInt() - 898)) {
        title->setTexture(0, Vostrel::TextureManager::getManager()->getTexture(answer->mPath));
    }
}

// Page n is the nth row of HubInfo, counted from 0 in the same order of hub(17) that
// _readHubPageRows uses; a different order here would name the wrong storyline. Without a pager,
// or past the last row, the result is 0.
Screen_MainMenu_v2::SubscreenIdentifier Screen_MainMenu_v2::_getSubscreenIDForCurrentIndex() const {
    if (!mScrollCamera) {
        return 0;
    }
    DatabaseIterator it(kKey, hub(1), kHubInfo, "", hub(17));
    for (int row = 0; it.next(); ++row) {
        if (row == mCurrentPage) {
            return it.getIntAtIndex(0);
        }
    }
    return 0;
}

void Screen_MainMenu_v2::exit() {
    // A new player was held on page 0, so the stored page is left as it was.
    if (!mNewPlayer) {
        GameSettings::currentScreenIndex = mCurrentPage;
    }
    hideAds();
}

void Screen_MainMenu_v2::beingStacked() {
    // In state 5, update watches this flag to notice that another screen now covers the settings
    // view.
    mIsOnTop = false;
}

void Screen_MainMenu_v2::regainedTop() {
    mIsOnTop = true;
}

void Screen_MainMenu_v2::notifyTransitionPhaseChange(unsigned int phase) {
    if (phase == 4) {
        if (!mLoadedFromSettings) {
            send(Vostrel::MID_TestNetworkConnection);
        }
    } else if (phase == 0) {
        hideAds();
    }
}

void Screen_MainMenu_v2::handleFocus(Widget* widget, Vostrel::FocusEvent event) {
    if (!widget) {
        return;
    }
    int const id = widget->getWidgetNameAsInt();
    if (widget->getType() == Vostrel::WT_PUSH_BUTTON) {
        // These ids, among them the characters' tap buttons from 1152 on, do not reach the base
        // class's focus handling.
        bool const excluded =
            (id >= 152 && id <= 200) || (id >= 1152 && id <= 1200) || (id >= 801 && id <= 875);
        if (!excluded) {
            TQScreen::handleFocus(widget, event);
        }
        return;
    }
    if (event == Vostrel::FE_FINGER_ENTERED) {
        // A finger entering a widget that is no push button may begin a swipe. _updatePager counts
        // the neighbouring pages from this one.
        mSwipeStartPage = mCurrentPage;
    }
}

// Callers ask this before they change any settings or send anything, so a refusal leaves the menu
// just as it was.
bool Screen_MainMenu_v2::_canLeaveFor(unsigned int screen) const {
    if (ScreenLoader::canBuild(screen)) {
        return true;
    }
    Logger::printf(kTag, 3, "Screen_MainMenu_v2 - screen [%u] cannot be made yet; the menu stays\n", screen);
    return false;
}

void Screen_MainMenu_v2::handleEvent(int id, Widget::WidgetActionRet const&, Widget*) {
    switch (id) {
    case 1:
        backKeyPressed();
        return;
    case 2:
        if (!_canLeaveFor(SCREEN_SETTINGS)) {
            return;
        }
        ScreenSettings::goSettings(true, PropertyList());
        Vostrel::DatabaseManager::updateEntry(userDataTable(), ud(UD_EventValue) + " = ?",
                                              ud(UD_EventName) + "='DateOfNextTELDCheck'", SqlValues{0});
        send(Vostrel::MID_CheckForContentUpdate);
        send(Vostrel::MID_SettingsOpened);
        return;
    case 3:
        navigationAnalytics("referral_store", "referral_store");
        send(Vostrel::MID_ShowReferralStore);
        return;
    case 4:
    case 5: {
        navigationAnalytics(id == 4 ? "facebook" : "twitter", id == 4 ? "Facebook" : "Twitter");
        PropertyList payload;
        // Button 4 sends 0 and button 5 sends 1.
        payload["URLName"] = id - 4;
        send(Vostrel::MID_OpenURL, payload);
        return;
    }
    case 7:
        hideAds();
        if (_canLeaveFor(SCREEN_DEBUG_MENU)) {
            ScreenSettings::goDebugMenu(false);
        }
        return;
    case kFallbackQuitButton:
        _quitApp();
        return;
    case 11:
        if (mScrollCamera) {
            // The scroll time grows with the distance, half a unit for each page: from page 3 it
            // takes 1.5.
            mScrollCamera->setIndex(0, float(mCurrentPage) * 0.5f);
        }
        return;
    case 30:
    case 31:
        if (mScrollCamera) {
            mScrollCamera->setIndex(mCurrentPage + (id == 30 ? -1 : 1), SCREEN_DOLLY_TIME);
            // The page being left becomes the start of the swipe. With an old start of 0, a step
            // from page 1 to 2 would pass 1.55 and be pulled back to page 1 by _updatePager.
            mSwipeStartPage = mCurrentPage;
        }
        return;
    case 4355:
        if (!mNewPlayer) {
            // The port's hook opens nothing; no database text leaves the program.
            if (TumbelGame* game = TumbelGame::getInstance()) {
                game->openURL(mShortsLink);
            }
            navigationAnalytics("shorts", "external_tumbel_shorts");
        }
        return;
    case 9999:
        if (!_canLeaveFor(SCREEN_GAME)) {
            return;
        }
        // Stored before the level is started, so that it is already known when the hidden level
        // runs.
        GameSettings::mHiddenLevelPreviousScreen = SCREEN_MAIN_MENU_V2;
        GameSettings::goPlayLevel("/Tumbel/Levels/no_service", false, -1, false);
        navigationAnalytics("hidden_level", "screen_game");
        return;
    case 99999: {
        if (!_canLeaveFor(SCREEN_ANIMATION_TEST)) {
            return;
        }
        MenuActions::openAnimationTest(true);
        return;
    }
    default:
        break;
    }
    // Ids made by offset have no cases of their own; each range leads to the method that reverses
    // its offset or looks up the widget.
    if (id >= 302 && id <= 399) {
        _chooseStoryline(id);
    } else if (id >= 1152 && id <= 1200) {
        _tapCharacter(id);
    } else if (id >= 3502 && id <= 3600) {
        _playLOTWLevel(id);
    } else if (id >= 4400 && id <= 4450) {
        _handlePropTapped(id);
    }
}

void Screen_MainMenu_v2::_chooseStoryline(int id) {
    // Reverses the offset of _createButtons: 302 gives storyline 1000 and 303 gives 1001.
    int const storyline = id + 698;
    // The first storyline without any stars leads to the tutorial instead of the chapter select,
    // so the check below must ask about the screen that will really be opened.
    bool const firstPlay = storyline == TumbelConstants::STORYLINE_TUMBEL &&
                           GameSettings::getStarCount(TumbelConstants::STORYLINE_TUMBEL) == 0;
    if (!_canLeaveFor(firstPlay ? SCREEN_TUTORIAL : SCREEN_WORLD_SELECT_V2)) {
        return;
    }
    // Set only after the check, so a refused change keeps the previous storyline.
    GameSettings::currentStoryline = storyline;
    if (firstPlay) {
        navigationAnalytics("tumbel_play", "screen_game");
        PropertyList properties;
        properties["FromMainMenu"] = true;
        ScreenSettings::goTutorial(properties);
        return;
    }
    if (storyline == 1000 || storyline == 1001) {
        navigationAnalytics(storyline == 1000 ? "tumbel_play" : "bramp_play", "screen_episodeselect");
    }
    Vostrel::ScreenManager::popAllScreens();
    hideAds();
    PropertyList properties;
    properties["StorylineToDisplay"] = storyline;
    ScreenSettings::goChapterSelect_v2(properties);
}

void Screen_MainMenu_v2::_tapCharacter(int id) {
    if (mCharacterTapCoolOff != 0.0f) {
        return;
    }
    // Zero means ready, and update counts up only from above zero, so a tiny value is needed to
    // start the wait.
    mCharacterTapCoolOff = 0.00001f;
    // Tap button 1152 belongs to character 1101 and 1153 to 1102; other tap buttons have no
    // animation to play.
    int const characterId = id == 1152 ? 1101 : id == 1153 ? 1102 : -1;
    if (characterId < 0) {
        return;
    }
    if (auto* character = dynamic_cast<Vostrel::Widget_Animation*>(mWidgetManager->getWidget(characterId))) {
        character->playTapAnimation();
    }
}

void Screen_MainMenu_v2::backKeyPressed() {
    // The quit question is asked only over the pages or in state 3, so a back press in the
    // settings view (state 5) does nothing here.
    if (mScreenState != 0 && mScreenState != 3) {
        return;
    }
    Vostrel::GameScreen* top = Vostrel::ScreenManager::peekTop();
    // Keeps a second quit dialogue from being pushed while one is on top or the screens are still
    // changing.
    if (!top || top->getName() != SCREEN_MAIN_MENU_V2 || Vostrel::ScreenManager::isTransitioning()) {
        return;
    }
    _pushDialogue(7, 2, "ARE_YOU_SURE_BASIC", "QUIT_APP");
}

void Screen_MainMenu_v2::_pushDialogue(int id, int type, char const* headerKey, char const* bodyKey) {
    if (!_canLeaveFor(SCREEN_DIALOGUE)) {
        return;
    }
    PropertyList properties;
    properties["ID"] = id;
    properties["DialogueType"] = type;
    properties["Header"] = Vostrel::TextManager::getString(headerKey);
    properties["Body"] = Vostrel::TextManager::getString(bodyKey);
    Vostrel::ScreenManager::pushScreen(SCREEN_DIALOGUE, properties);
    Vostrel::ScreenManager::commitScreenChanges();
}

// ---- input --------------------------------------------------------------------------------

void Screen_MainMenu_v2::touchDown(int finger, Vector2 position) {
    // touchDown, touchUp and touchMoved drop input alike while the pager is in this state.
    if (mScrollCamera && mScrollCamera->mState == 3) {
        return;
    }
    // Touches arrive in screen positions but the widgets lie along the pages, so the camera's
    // displacement is added before they are matched.
    TQScreen::touchDown(finger, position + MenuActions::cameraShift(mCamera));
}

void Screen_MainMenu_v2::touchUp(int finger, Vector2 position) {
    if (mScrollCamera && mScrollCamera->mState == 3) {
        return;
    }
    TQScreen::touchUp(finger, position + MenuActions::cameraShift(mCamera));
}

void Screen_MainMenu_v2::touchMoved(int finger, Vector2 position, Vector2 previousPosition) {
    if (mScrollCamera && mScrollCamera->mState == 3) {
        return;
    }
    float const W = Vostrel::ScreenCoord::getScreenResolution().x;
    if (mCamera) {
        float const x = mCamera->getPosition().x;
        // With three pages on a screen 1000 wide, the right edge is 150 + 2100 = 2250; the left
        // edge is -500.
        float const right = SCREEN_CAMERA_RIGHT_EDGE_OFFSET.x * W + float(mPageSubscreens.size()) * 0.7f * W;
        if (x <= SCREEN_CAMERA_LEFT_EDGE.x * W || x >= right) {
            // Letting go of the fingers ends the drag, so that it cannot pull the camera further
            // past the edge.
            mWidgetManager->_clearFingers();
            return;
        }
    }
    if (mScreenState == 3) {
        return;
    }
    // With the camera at x 1500 on a screen 1000 wide, the shift is 1000. Both positions get the
    // same shift, so the length of the movement is unchanged.
    float const shift = mCamera ? mCamera->getPosition().x - 0.5f * W : 0.0f;
    TQScreen::touchMoved(finger, position + Vector2(shift, 0.0f), previousPosition + Vector2(shift, 0.0f));
}

// ---- update -------------------------------------------------------------------------------

void Screen_MainMenu_v2::_updatePager() {
    if (!mScrollCamera) {
        return;
    }
    Vostrel::WidgetManager* const wm = mWidgetManager;
    // 1. The page shown.
    if (mScrollCamera->getCurrentIndex() != mCurrentPage && !mNewPlayer) {
        mCurrentPage = mScrollCamera->getCurrentIndex();
        mCurrentSubscreen = _getSubscreenIDForCurrentIndex();
        if (auto* character = dynamic_cast<Vostrel::Widget_Animation*>(wm->getWidget(1101))) {
            // The first page's character falls silent while another page is shown and is heard
            // again on the way back.
            if (mCurrentPage != 0) {
                character->getActor().stopAllSounds();
            } else {
                character->getActor().resumeSounds();
            }
        }
    }
    // 2. One page per swipe: a drag more than the snap offset past the neighbouring page is
    // pulled back to that page and the finger is dropped. The pager rounds its index, so
    // by then it already names the page beyond: the neighbour is counted from the page
    // the swipe started on.
    float const p = mScrollCamera->getCurrentIndexPercentage();
    int const next = mSwipeStartPage + 1;
    int const previous = mSwipeStartPage - 1;
    // -1 can stand for no snap: previous is -1 only for a swipe begun on page 0, and no page index
    // is low enough to choose it.
    int snapTo = -1;
    // For a swipe begun on page 1, a position of 2.6 already rounds to page 3, so the current page
    // is past next (2) and the pager is sent back to 2.
    if (mCurrentPage >= next && p > float(next) + SCROLL_SNAP_PERCENTAGE_OFFSET) {
        snapTo = next;
    } else if (mCurrentPage <= previous && p < float(previous) - SCROLL_SNAP_PERCENTAGE_OFFSET) {
        snapTo = previous;
    }
    if (snapTo >= 0) {
        // Moving the start along keeps the snap from firing again while the pager glides back:
        // from page 2, the next limit is 3.55.
        mSwipeStartPage = snapTo;
        mScrollCamera->setIndex(snapTo, 0.425f);
        wm->_clearFingers();
    }
    // 3. The arrows.
    if (!mNewPlayer) {
        int const index = mScrollCamera->getCurrentIndex();
        if (Widget* left = wm->getWidget(30)) {
            // The first page has no left arrow and the last no right one, which also keeps the
            // arrow steps in handleEvent within the pages.
            left->setVisible(index > 0);
            left->mOpacityFactor = 0.6f;
        }
        if (Widget* right = wm->getWidget(31)) {
            right->setVisible(index < mScrollCamera->mGroupCount - 1);
            right->mOpacityFactor = 0.6f;
        }
    }
    // 4. The second page seen, once.
    if (mCurrentPage == 1 && !mHasSeenSecondPage) {
        Vostrel::DatabaseManager::updateEntry(userDataTable(), ud(UD_EventValue) + "=1",
                                              seenSecondPageCondition());
        // Remembered in memory as well, so the database is written once and not on each frame
        // spent on page 1.
        mHasSeenSecondPage = true;
    }
}

void Screen_MainMenu_v2::update(float dt, bool) {
    // Until the layout is built there is no pager or scenery to move; the fallback's buttons need
    // only the widget update.
    if (!mLoaded) {
        if (mFallback) {
            mWidgetManager->update(dt);
        }
        return;
    }
    mTimeline.performExecute(dt);
    if (mCurrentPage != mLastReportedPage) {
        PropertyList page;
        page["d"] = mCurrentPage;
        PropertyList properties;
        // Page 2 is reported as "main_menu_page_2".
        properties["location"] = Vostrel::StringHelper::formatString("main_menu_page_%d", page);
        GameSettings::sendAnalyticsEvent("page_view", properties);
        mLastReportedPage = mCurrentPage;
    }
    mAnimationClock += dt;
    _updateLogoScroll();
    mWidgetManager->update(dt);
    _updatePropLayers();
    if (mCamera) {
        mCamera->update(dt);
    }
    _updateClouds(dt);
    if (mScreenState == 5) {
        _updateSettingScreenAnimation();
        if (mCamera) {
            // Set after the camera's own update, so that no movement made there shows in the
            // settings view.
            mCamera->setPosition(
                Vector2(mCamera->getPosition().x, 1.5f * Vostrel::ScreenCoord::getScreenResolution().y));
        }
        // Once another screen lies on top, the settings view is over. In state 3 the widgets go on
        // updating, but the pager and particles rest and drags are ignored.
        if (!mIsOnTop) {
            mAnimationClock = 0.0f;
            mLoadedFromSettings = false;
            mScreenState = 3;
        }
    } else if (mScreenState == 0) {
        _updatePager();
        if (mParticles) {
            mParticles->updateParticles(dt);
        }
        if (mCharacterTapCoolOff > 0.0f) {
            mCharacterTapCoolOff += dt;
            // The wait runs from just above zero up to 2.5 seconds and then returns to zero, which
            // makes the character ready again.
            if (mCharacterTapCoolOff >= SKELETON_COOL_OFF) {
                mCharacterTapCoolOff = 0.0f;
            }
        }
        _updateLOTWNotification();
        // Sent once for each menu, and only when its pages are up, so opening it on the settings
        // view sends nothing yet.
        if (!mMenuShownSent) {
            send(Vostrel::MID_MainMenuShown);
            send(Vostrel::MID_CheckForContentUpdate);
            mMenuShownSent = true;
        }
        _updateIdleHint(dt);
    }
    if (mDailyDoseCheckPending && mFirstLoad) {
        _checkDailyDose();
        _reportDailyDose();
        // Cleared after the check and its report, so that both happen once.
        mDailyDoseCheckPending = false;
    }
}

// ---- drawing ------------------------------------------------------------------------------

void Screen_MainMenu_v2::draw(int layer) {
    // Layer 0 draws nothing, and neither does a menu whose layout has not been built.
    if (layer == 0 || !(mLoaded || mFallback)) {
        return;
    }
    setScreenProjection();
    // This blend expects colours already multiplied by their alpha.
    Vostrel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    Vostrel::SpriteBatch& batch = mSpriteBatch;
    Vostrel::WidgetManager* const wm = mWidgetManager;
    Vostrel::Color const white(255, 255, 255, 255);
    batch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    if (!mCamera) {
        // The fallback's buttons are placed in screen positions, so one pass without a camera
        // draws them.
        wm->drawLayerRange(batch, 0, -1);
        batch.flush();
        return;
    }
    mCamera->updateViewport(true);
    wm->drawLayerRange(batch, mCamera, 0, 1);
    // Each range is flushed before the next begins, so later layers are painted over earlier ones
    // even though a batch may reorder what it holds.
    batch.flush();
    batch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    wm->drawLayerRange(batch, mCamera, 2, 6);
    batch.flush();
    batch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    wm->drawLayerRange(batch, mCamera, 7, 8);
    if (mParticles) {
        mParticles->drawParticles(batch, mParticleTextures, white, 8);
    }
    batch.flush();
    batch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    if (mScreenState == 0 && mCurrentSubscreen == 1000) {
        wm->drawLayerRange(batch, mCamera, 7, 8);
        if (mParticles) {
            mParticles->drawParticles(batch, mParticleTextures, white, 8);
        }
    }
    batch.flush();
    batch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    // The page groups were put on layer 120, so they come in this last range, over the scenery
    // layers and the particles.
    wm->drawLayerRange(batch, mCamera, 9, -1);
    batch.flush();
}

} // namespace Tumbel
