/*
 * Builds a horizontal row of pages, one per level pack read from the database, and lets the player
 * scroll to a pack and open its level select. enter creates the camera and starts the layout load;
 * _finishedLoadingWidgets then copies template widgets into pages and sets mLoaded, without which
 * update and draw do nothing. Taps go through mButtonInfo, keyed by widget id, and a pack opens
 * only when its page is the current one. mCurrentPage follows the pager each frame, while
 * mLastSnappedPage marks where the last snap or scroll began. GameSettings carries the shown page
 * from exit to the next visit.
 */
#include "game/screens/menus/Screen_WorldSelect_v2.h"

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/Camera.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "Vostrel/widgets/Widget_ScrollableCamera.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/menus/MenuActions.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::DatabaseIterator;
using Vostrel::Logger;
using Vostrel::PropertyList;
using Vostrel::SqlValues;
using Vostrel::Vector2;
using Vostrel::Widget;

// A fraction of the screen, not pixels: on a 1000 by 500 screen a pressed card moves by (12, 7).
Vector2 const Screen_WorldSelect_v2::TITLECARD_PRESSED_OFFSET(0.012f, 0.014f);
// A fraction of the card's size, applied each frame in _updateCardPlacement: a 400 by 300 card
// puts its bar at (-6.8, 120) from the card's position.
Vector2 const Screen_WorldSelect_v2::TITLE_BAR_UNLOCKED_OFFSET(-0.017f, 0.4f);
// With both limits at 1.0 the scaling in _updateCardPlacement comes out as 1 wherever the card is.
// Different values would make cards shrink away from the centre.
float const Screen_WorldSelect_v2::TITLE_CARD_MIN_SCALE = 1.0f;
float const Screen_WorldSelect_v2::TITLE_CARD_MAX_SCALE = 1.0f;
// Half the distance between two pages, since _buildPages advances by twice the spacing made from
// it.
float const Screen_WorldSelect_v2::SUBSCREEN_SPACING = 1.5f;
float const Screen_WorldSelect_v2::TITLECARD_DOLLY_TIME = 0.15f;
float const Screen_WorldSelect_v2::CLOUD_MIN_SPEED = 2.8f;
float const Screen_WorldSelect_v2::CLOUD_MAX_SPEED = 8.0f;
float const Screen_WorldSelect_v2::SCROLL_SNAP_PERCENTAGE_OFFSET = 0.0f;

namespace {

char const* const kTag = "Screen_WorldSelect_v2";
char const* const kLayout = "/Tumbel/Data/SN_WorldSelect_v2.xml";
char const* const kFrom = "screen_episodeselect";

// For columns addressed by number rather than by an LP_ constant. The index is used as it comes,
// so it must lie within LevelPackInfoFieldNames.
std::string const& pack(int column) {
    return TumbelConstants::LevelPackInfoFieldNames[column];
}

void setVisible(Vostrel::WidgetManager* manager, int id, bool visible) {
    // An id the layout does not have is passed over, so callers can list optional widgets without
    // testing them first.
    if (Widget* widget = manager->getWidget(id)) {
        widget->setVisible(visible);
    }
}

// A texture name from the database becomes a path only as a plain file name.
std::string plainName(std::string const& name) {
    // Both kinds of slash are refused, so "a/b.webp" and "a\b.webp" come back as an empty string.
    // The page is still built then, with an empty texture name for its card.
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        Vostrel::StringHelper::climbsOut(name)) {
        Logger::printf(kTag, 3, "Screen_WorldSelect_v2 - texture [%s] is not a plain file name; not shown\n",
                       name.c_str());
        return std::string();
    }
    return name;
}

bool isCard(int id) {
    return id >= Screen_WorldSelect_v2::kFirstCard && id <= Screen_WorldSelect_v2::kLastCard;
}

} // namespace

// mLastReportedPage starts at -1, which no page has, so the first loaded update reports a page
// view even for page 0. A storyline of -1 stands for no request.
Screen_WorldSelect_v2::Screen_WorldSelect_v2()
    : TQScreen(SCREEN_WORLD_SELECT_V2), Vostrel::MessageReceiver(Vostrel::MC_Game), mCamera(nullptr),
      mScrollCamera(nullptr), mCurrentPage(0), mLastSnappedPage(0), mLastReportedPage(-1), mLoaded(false),
      mContentUpdateRequested(false), mStorylineToDisplay(-1) {}

Screen_WorldSelect_v2::~Screen_WorldSelect_v2() {
    mTimeline.clearActions();
    // The camera is created in enter and owned here; the pager only borrows it. If enter never ran
    // the pointer is null and the delete does nothing.
    delete mCamera;
}

void Screen_WorldSelect_v2::_navigationAnalytics(char const* button, char const* to) {
    MenuActions::navigation(button, kFrom, to);
}

bool Screen_WorldSelect_v2::_canLeaveFor(unsigned int screen) {
    // Callers ask this before they navigate, so a screen that cannot be built leaves the player
    // here with a log line instead of a half-done change.
    if (ScreenLoader::canBuild(screen)) {
        return true;
    }
    Logger::printf(kTag, 3, "Screen_WorldSelect_v2 - screen [%u] cannot be made yet; the episode select stays\n",
                   screen);
    return false;
}

void Screen_WorldSelect_v2::loadPropertyList(PropertyList const& properties) {
    // Both keys are optional, and an absent one leaves its member as it was. _buildPages opens on
    // the first pack that matches either of them.
    if (properties.keyExists("StorylineToDisplay")) {
        mStorylineToDisplay = properties["StorylineToDisplay"].asInt();
    }
    if (properties.keyExists("EpisodeToDisplay")) {
        mEpisodeToDisplay = properties["EpisodeToDisplay"].asString();
    }
}

void Screen_WorldSelect_v2::enter() {
    PropertyList page;
    page["player_id"] = "NULL";
    page["location"] = kFrom;
    GameSettings::sendAnalyticsEvent("page_view", page);

    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    // Has to exist before _buildUI, because _setUpPager hands this pointer to the scroll widget.
    // It starts centred, at half the resolution on each axis.
    mCamera = new Vostrel::Camera(screen * 0.5f, screen);
    GameSettings::currentLevelIsLOTW = false;
    GameSettings::currentLevelIsBonus = false;

    _buildUI();

    // mPageStoryline is filled by _finishedLoadingWidgets. If the load failed or has not finished
    // by now, the lookup misses and storyline 0 decides the music group.
    auto const storyline = mPageStoryline.find(mCurrentPage);
    int const shown = storyline == mPageStoryline.end() ? 0 : storyline->second;
    Vostrel::SoundManager::getInstancePtr()->mRequestedMusicGroup =
        shown == TumbelConstants::STORYLINE_BRAMP ? 1 : 0;

    // One speed for each of the clouds 501 to 507, in that order. The random part runs from 0 to 1
    // inclusive in 10001 steps: a remainder of 5000 gives 2.8 + 5.2 * 0.5 = 5.4.
    for (int i = 0; i < 7; ++i) {
        mCloudSpeeds.push_back(CLOUD_MIN_SPEED +
                               (CLOUD_MAX_SPEED - CLOUD_MIN_SPEED) * float(std::rand() % 10001) / 10000.0f);
    }
}

void Screen_WorldSelect_v2::_buildUI() {
    Vostrel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetManager,
        Vostrel::CreateMemberCallbackPtr(*this, &Screen_WorldSelect_v2::_finishedLoadingWidgets));
}

int Screen_WorldSelect_v2::_packIndex(std::string const& packName, int storyline) {
    // Counts the rows of the same storyline that are level packs, in ascending id, until the name
    // turns up. The third matching pack therefore gets index 2.
    DatabaseIterator it(kKey, lp(LP_PackName), kLevelPackInfo,
                        allEq({lp(LP_Storyline), lp(LP_IsLevelPack)}) + " AND " + lp(LP_ID) + ">=0",
                        lp(LP_ID) + " ASC", SqlValues{storyline, 1});
    int index = 0;
    while (it.next()) {
        if (it.getStringAtIndex(0) == packName) {
            return index;
        }
        ++index;
    }
    // A name that was not found yields the number of rows, not -1: with three packs in the
    // storyline the answer is 3. This is also what a pack gets that is not flagged as a level
    // pack.
    return index;
}

void Screen_WorldSelect_v2::_finishedLoadingWidgets(void* parameters) {
    int32_t const* result = static_cast<int32_t const*>(parameters);
    // On failure mLoaded stays false, so update and draw keep returning early and no page is
    // built.
    if (!result || *result != Vostrel::WidgetHelper::kLoadOK) {
        Logger::printf(kTag, 4, "Screen_WorldSelect_v2 - the layout [%s] did not load\n", kLayout);
        return;
    }
    mLoaded = true;
    // Both maps are rebuilt from the database, so entries of an earlier load must not survive into
    // this one.
    mButtonInfo.clear();
    mPageStoryline.clear();
    _setUpPager();
    // The order matters: templates get their size before they are copied, and are hidden only
    // after the pages have taken their copies.
    PageTemplates const templates = _sizeTemplates();
    _buildPages(templates);
    // Hidden, not removed: _updateCardPlacement still reads scales from 751 and 951, and
    // _rebuildHubRow copies 17 again later. The copies are made visible one by one in _buildPage.
    for (int id : {101, 701, 751, 601, 951, 901, 17}) {
        setVisible(mWidgetManager, id, false);
    }
    _buildFixedControls();
    _showFirstPage();
}

// The pager: no overscroll, so a drag never carries the pages past the ends.
void Screen_WorldSelect_v2::_setUpPager() {
    // Null when widget 16 is missing or of another type. The other methods test the pointer, so
    // the pages are still built but cannot be scrolled.
    mScrollCamera = dynamic_cast<Vostrel::Widget_ScrollableCamera*>(mWidgetManager->getWidget(16));
    if (mScrollCamera) {
        mScrollCamera->initCamera(mCamera);
        mScrollCamera->mRubberBand = false;
    } else {
        Logger::printf(kTag, 4, "Screen_WorldSelect_v2 - the layout has no pager [16]\n");
    }
}

// The templates the pages are copied from, sized for the screen.
Screen_WorldSelect_v2::PageTemplates Screen_WorldSelect_v2::_sizeTemplates() {
    Vostrel::WidgetManager* const wm = mWidgetManager;
    // Any of these pointers can end up null if the layout lacks the widget or it has another type,
    // which is why _buildPage tests each copy before using it.
    PageTemplates templates;
    templates.card = dynamic_cast<Vostrel::Widget_PushButton*>(wm->getWidget(701));
    if (templates.card) {
        templates.card->setBaseSize(Vostrel::ScreenCoord(0.75f, 0.75f).toScreen());
    }
    // Not part of the returned templates: it is never copied, but its world scale is the base for
    // every card in _updateCardPlacement.
    if (Widget* second = wm->getWidget(751)) {
        second->setBaseSize(Vostrel::ScreenCoord(0.45f, 0.35f).toScreen());
    }
    templates.shadow = dynamic_cast<Vostrel::Widget_Label*>(wm->getWidget(901));
    templates.bar = dynamic_cast<Vostrel::Widget_Label*>(wm->getWidget(951));
    templates.counter = dynamic_cast<Vostrel::Widget_Label*>(wm->getWidget(601));
    templates.play = dynamic_cast<Vostrel::Widget_PushButton*>(wm->getWidget(17));
    return templates;
}

// A page per visible pack, in table order.
void Screen_WorldSelect_v2::_buildPages(PageTemplates const& templates) {
    float const design = Vostrel::ScreenCoord::getDesignAspectRatio();
    float const aspect = Vostrel::ScreenCoord::getScreenAspectRatio();
    // The spacing is corrected by the ratio of design to actual aspect: a design aspect of 1.5 on
    // a screen of 2.0 gives 1.5 * 0.75 = 1.125 before the conversion. A zero aspect falls back to
    // a factor of 1.
    float const s = Vostrel::ScreenCoord(SUBSCREEN_SPACING * (aspect != 0.0f ? design / aspect : 1.0f), 0.0f)
                        .toScreen()
                        .x;
    bool initialChosen = false;
    float x = 1.0f;
    // The getters below use positions in this list, not table columns: 6 is the subtitle, 8 is
    // pack(9) and 11 the level pack flag. Inserting a column shifts everything after it.
    DatabaseIterator it(kKey,
                        columns({lp(LP_ID), lp(LP_Storyline), lp(LP_PackName), lp(LP_Unlocked), lp(LP_StarsRequired),
                                 lp(LP_TitleText), lp(LP_SubtitleText), pack(8), pack(9), pack(10), pack(11),
                                 lp(LP_IsLevelPack), pack(15), pack(19)}),
                        kLevelPackInfo, pack(3) + "== 0 AND " + lp(LP_ID) + ">= 0");
    // k numbers the pages without gaps, while p is the pack's id and offsets its widget ids.
    // Visible packs with ids 0, 2 and 3 become pages 0, 1 and 2.
    for (int k = 0; it.next(); ++k) {
        int const p = it.getIntAtIndex(0);
        ButtonInfo info;
        info.storyline = it.getIntAtIndex(1);
        info.packName = it.getStringAtIndex(2);
        info.unlocked = it.getBoolAtIndex(3);
        info.starsRequired = it.getIntAtIndex(4);
        info.isLevelPack = it.getBoolAtIndex(11);
        info.packIndex = _packIndex(info.packName, info.storyline);
        info.pageIndex = k;
        std::string const subtitle = it.getStringAtIndex(6);
        std::string const mainTexture = plainName(it.getStringAtIndex(8));
        // The play button's entry is stored here; _buildPage adds a second one for the card, which
        // also knows its shadow.
        mButtonInfo[p + PLAY_BUTTON] = info;
        mPageStoryline[k] = info.storyline;
        // The first match wins and replaces the remembered page. Without a match the index saved
        // by exit on the last visit stays in force.
        if (!initialChosen && (info.storyline == mStorylineToDisplay || info.packName == mEpisodeToDisplay)) {
            GameSettings::currentLevelPackViewIndex = k;
            initialChosen = true;
        }
        Vostrel::Widget_Group* group = _buildPage(templates, p, info, subtitle, mainTexture);
        // Page centres lie 2 * s apart: with s = 300 they are at 301, 901 and 1501.
        group->setLocalPosition2D(Vector2(x + s, 0.0f));
        x += 2.0f * s;
        mWidgetManager->addWidget(group, 2);
        if (mScrollCamera) {
            // Groups must go in row by row, because pageIndex is later passed to setIndex as the
            // pager's own index.
            mScrollCamera->addGroup(group, true);
        }
    }
}

// One pack's page: its title card with shadow and bar, its play button and its star counter.
Vostrel::Widget_Group* Screen_WorldSelect_v2::_buildPage(PageTemplates const& templates, int p,
                                                         ButtonInfo const& info, std::string const& subtitle,
                                                         std::string const& mainTexture) {
    Vostrel::WidgetManager* const wm = mWidgetManager;
    bool const english = Vostrel::TextManager::mCurrentLanguage == Vostrel::ENGLISH_NTSC;
    Vostrel::Widget_Group* group =
        new Vostrel::Widget_Group(p + PAGE_GROUP, Vector2(0.0f, 0.0f), Vector2(0.2f, 0.2f));
    Vostrel::Widget_PushButton* card = GameSettings::copyAndFormatButton(
        templates.card, p + TITLE_CARD, 0, Vector2(0.0f, 0.0f), "", mainTexture, mainTexture, false, false);
    // The card's entry is a copy of the play button's plus the shadow id, so handleFocus can hide
    // the shadow. Both entries lead _choosePack to the same pack.
    if (card) {
        ButtonInfo withShadow = info;
        withShadow.shadowWidgetId = p + DROP_SHADOW;
        mButtonInfo[p + TITLE_CARD] = withShadow;
    }
    Vostrel::Widget_Label* shadow =
        GameSettings::copyAndFormatLabel(templates.shadow, p + DROP_SHADOW, 0, Vector2(0.0f, 0.0f), "",
                                         "titleCard_dropShadow.webp", false, false, false);
    Vostrel::Widget_Label* bar = GameSettings::copyAndFormatLabel(
        templates.bar, p + TITLE_BAR, 0, Vector2(0.0f, 0.0f), Vostrel::TextManager::getString(subtitle),
        "ui_titleCard_titleBar.webp", true, false, false);
    // A copy that could not be made is left out, and the page keeps its remaining parts.
    for (Widget* w : {static_cast<Widget*>(card), static_cast<Widget*>(shadow), static_cast<Widget*>(bar)}) {
        if (w) {
            w->setVisible(true);
            wm->addWidget(w, 2);
            group->addWidget(w);
        }
    }
    if (Vostrel::Widget_PushButton* play = ScreenSettings::copyAndFormatButton(
            templates.play, p + PLAY_BUTTON, Vector2(0.0f, 0.0f), "", "")) {
        play->setDisplayText("");
        play->setVisible(true);
        wm->addWidget(play, 1);
        group->addWidget(play);
    }
    // Only hidden, and after it was added: _updateCardPlacement skips a page whose bar it cannot
    // find.
    if (bar && english) {
        bar->setVisible(false);
    }
    std::string const stars = std::to_string(GameSettings::getStarCountForChapter(info.packName)) + "/" +
                              std::to_string(GameSettings::getTotalStarCountForChapter(info.packName));
    if (Vostrel::Widget_Label* counter = GameSettings::copyAndFormatLabel(
            templates.counter, p + STAR_COUNTER, 0, Vector2(0.0f, 0.0f), stars, "", false, false, false)) {
        if (card) {
            Vector2 const c = card->getLocalPosition2D();
            Vector2 const size = card->getBaseSize();
            float const w = counter->getBaseSize().x;
            // Sets the counter near one corner of the card. With a card of 400 by 300 at (0, 0)
            // and a counter 100 wide, this gives (200 - 80, -150) = (120, -150), and the next line
            // nudges it by (8, -9).
            counter->setLocalPosition2D(Vector2(c.x + size.x / 2.0f - w / 1.25f, c.y - size.y / 2.0f));
            counter->applyPositionOffset2D(Vector2(0.02f * size.x, -0.03f * size.y));
        }
        counter->setVisible(true);
        wm->addWidget(counter, 2);
        group->addWidget(counter);
    }
    return group;
}

// The fixed controls follow the camera.
void Screen_WorldSelect_v2::_buildFixedControls() {
    Vostrel::WidgetManager* const wm = mWidgetManager;
    // Holds the buttons, the sky 0 and the clouds 501 to 507. Ids missing from the layout are
    // skipped.
    Vostrel::Widget_Group* fixed = new Vostrel::Widget_Group(1901, Vector2(0.0f, 0.0f), Vector2(0.2f, 0.2f));
    for (int id : {1, 2, 3, 0, 30, 31, 501, 502, 503, 504, 505, 506, 507}) {
        if (Widget* w = wm->getWidget(id)) {
            fixed->addWidget(w);
        }
    }
    wm->addWidget(fixed, 2);
    if (mScrollCamera) {
        mScrollCamera->addMovableGroup(fixed);
    }
}

void Screen_WorldSelect_v2::_showFirstPage() {
    if (mScrollCamera) {
        // A time of 0 places the pager at once, where the other calls pass a time to scroll. The
        // index comes from _buildPages or from the last exit.
        mScrollCamera->setIndex(GameSettings::currentLevelPackViewIndex, 0.0f);
        Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
        mScrollCamera->offsetSlider(Vector2(-0.017f * screen.x, -0.02f * screen.y));
    }
    mCurrentPage = GameSettings::currentLevelPackViewIndex;
    Logger::printf(kTag, 4, "Screen_WorldSelect_v2 - pages: %d packs, page %d first\n", int(mPageStoryline.size()),
                   mCurrentPage);
}

// ---- every frame ----------------------------------------------------------------------------

void Screen_WorldSelect_v2::_updateCardPlacement() {
    Vostrel::WidgetManager* const wm = mWidgetManager;
    Widget* second = wm->getWidget(751);
    Widget* barTemplate = wm->getWidget(951);
    if (!second || !barTemplate || !mCamera) {
        return;
    }
    float const half = Vostrel::ScreenCoord::getScreenResolution().x / 2.0f;
    // The id bases are tied together here: counter 602 belongs to card 702 and bar 952.
    // handleFocus relies on the same distance when it adds 250 to a card's id, so the bases in
    // _buildPage cannot change alone.
    for (int i = 602; i <= 649; ++i) {
        Widget* counter = wm->getWidget(i);
        Widget* card = wm->getWidget(i + 100);
        Widget* bar = wm->getWidget(i + 350);
        if (!counter || !card || !bar) {
            continue;
        }
        // The card's distance from the camera in half screens, limited to -1 to 1. A zero width
        // counts as centred.
        float const v =
            half != 0.0f ? std::clamp((mCamera->getPosition().x - card->getWorldPosition2D().x) / half, -1.0f, 1.0f)
                         : 0.0f;
        // The sine shifted by a quarter turn is a cosine: 1 for a centred card, about 0.71 at v =
        // 0.5 and 0 at half a screen away. It blends between the two scale limits.
        float const f = TITLE_CARD_MIN_SCALE + (TITLE_CARD_MAX_SCALE - TITLE_CARD_MIN_SCALE) *
                                                   std::sin(v * float(M_PI) / 2.0f + float(M_PI) / 2.0f);
        card->setLocalScale2D(second->getWorldScale2D() * f);
        Vector2 const c = card->getLocalPosition2D();
        Vector2 const size = card->getSize();
        // The bar is placed anew from the card on each frame, so it follows any move of the card,
        // and an offset applied to the bar alone does not last.
        bar->setLocalPosition2D(Vector2(c.x + size.x * TITLE_BAR_UNLOCKED_OFFSET.x,
                                        c.y + size.y * TITLE_BAR_UNLOCKED_OFFSET.y));
        bar->setLocalScale2D(barTemplate->getLocalScale2D() * f);
    }
}

void Screen_WorldSelect_v2::_updateClouds(float dt) {
    Vostrel::WidgetManager* const wm = mWidgetManager;
    Widget* sky = wm->getWidget(0);
    if (!sky) {
        return;
    }
    float const b = sky->getLocalPosition2D().x;
    float const W = sky->getSize().x;
    for (int id = 501; id <= 507; ++id) {
        Widget* cloud = wm->getWidget(id);
        size_t const index = size_t(id - 501);
        // Speeds are added in enter after the UI is built, so a cloud without a speed yet stays
        // where it is.
        if (!cloud || index >= mCloudSpeeds.size()) {
            continue;
        }
        Vector2 const p = cloud->getLocalPosition2D();
        float const c = cloud->getSize().x;
        // A cloud wraps once it is fully past the sky's left edge. With a sky 1000 wide at 0 and a
        // cloud 200 wide, a position below -600 jumps to 600, just outside the right edge.
        if (p.x < b - W / 2.0f - c / 2.0f) {
            cloud->setLocalPosition2D(Vector2(b + W / 2.0f + c / 2.0f, p.y));
        } else {
            cloud->setLocalPosition2D(Vector2(p.x - dt * mCloudSpeeds[index], p.y));
        }
    }
}

void Screen_WorldSelect_v2::_updatePager() {
    if (!mScrollCamera) {
        return;
    }
    if (mScrollCamera->getCurrentIndex() != mCurrentPage) {
        mCurrentPage = mScrollCamera->getCurrentIndex();
    }
    // Snapping works for a step of one page in either direction. From page 2, index 3 with a
    // percentage of 3.1 gives d = 1 and 3.1 > 3, so the pager glides to 3. A larger jump does not
    // snap.
    int const d = mCurrentPage - mLastSnappedPage;
    float const q = mScrollCamera->getCurrentIndexPercentage();
    if ((d == 1 && q > float(mCurrentPage) + SCROLL_SNAP_PERCENTAGE_OFFSET) || (d == -1 && q < float(mCurrentPage))) {
        // Moving the mark makes d zero, so the snap is not started again on the next frame.
        // Clearing the fingers ends the drag that caused it.
        mLastSnappedPage = mCurrentPage;
        mScrollCamera->setIndex(mCurrentPage, 0.425f);
        mWidgetManager->_clearFingers();
    }
    int const index = mScrollCamera->getCurrentIndex();
    // Also the range check for the arrows, since handleEvent does not limit the index: 30
    // disappears on page 0, and with five groups 31 disappears on index 4.
    setVisible(mWidgetManager, 30, index > 0);
    setVisible(mWidgetManager, 31, index < mScrollCamera->mGroupCount - 1);
}

void Screen_WorldSelect_v2::update(float dt, bool) {
    if (!mLoaded) {
        return;
    }
    // Compared before _updatePager runs, so a page change is reported on the following frame, and
    // once per change. Page 2 is sent as "episode_select_page_2".
    if (mCurrentPage != mLastReportedPage) {
        PropertyList values;
        values["d"] = mCurrentPage;
        PropertyList page;
        page["location"] = Vostrel::StringHelper::formatString("episode_select_page_%d", values);
        GameSettings::sendAnalyticsEvent("page_view", page);
        mLastReportedPage = mCurrentPage;
    }
    mTimeline.execute(dt);
    mWidgetManager->update(dt);
    if (mCamera) {
        mCamera->update(dt);
    }
    // Runs after the widgets and the camera have moved, so the cards are scaled for this frame's
    // camera position.
    _updateCardPlacement();
    _updateClouds(dt);
    _updatePager();
    // Asked once per screen object, on the first frame after the layout has loaded.
    if (!mContentUpdateRequested) {
        MenuActions::send(Vostrel::MID_CheckForContentUpdate);
        mContentUpdateRequested = true;
    }
}

void Screen_WorldSelect_v2::draw(int layer) {
    if (layer == 0 || !mLoaded || !mCamera) {
        return;
    }
    _setPixelProjection();
    // This blend mode adds the source colour unscaled, so it expects textures with premultiplied
    // alpha.
    Vostrel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    Vostrel::SpriteBatch& batch = mSpriteBatch;
    Vostrel::WidgetManager* const wm = mWidgetManager;
    int const ranges[4][2] = {{0, 1}, {2, 6}, {7, 8}, {9, Vostrel::WidgetHelper::kMaxLayer}};
    // Each layer range is its own batch and is flushed before the next begins, so sorting inside a
    // batch cannot put a lower range over a higher one.
    for (int pass = 0; pass < 4; ++pass) {
        if (pass < 2) {
            mCamera->updateViewport(true);
        }
        batch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
        wm->drawLayerRange(batch, mCamera, ranges[pass][0], ranges[pass][1]);
        batch.flush();
    }
}

// ---- input ----------------------------------------------------------------------------------

void Screen_WorldSelect_v2::touchDown(int finger, Vector2 position) {
    if (mScrollCamera && mScrollCamera->mState == 3) {
        return;
    }
    // The camera moves along the pages, so the position is shifted by it before the base class
    // handles the touch. touchUp uses the same shift to keep both ends of a tap in one coordinate
    // system.
    TQScreen::touchDown(finger, position + MenuActions::cameraShift(mCamera));
}

void Screen_WorldSelect_v2::touchUp(int finger, Vector2 position) {
    if (mScrollCamera && mScrollCamera->mState == 3) {
        return;
    }
    TQScreen::touchUp(finger, position + MenuActions::cameraShift(mCamera));
}

void Screen_WorldSelect_v2::handleFocus(Widget* widget, Vostrel::FocusEvent event) {
    if (!widget || widget->getType() != Vostrel::WT_PUSH_BUTTON) {
        return;
    }
    int const id = widget->getWidgetNameAsInt();
    // The type check above is what makes this cast valid.
    auto* button = static_cast<Vostrel::Widget_PushButton*>(widget);
    bool const down = event == Vostrel::FE_FINGER_DOWN;
    bool const up = event == Vostrel::FE_FINGER_LEFT || event == Vostrel::FE_FINGER_UP;
    // Disabled buttons stay silent, as do those that react on down. The back button 1 has its own
    // pair of sound groups; the other buttons share 140 and 141.
    if ((down || up) && button->isEnabled() && !button->mReactOnDown) {
        int const group = id == 1 ? (down ? 142 : 143) : (down ? 140 : 141);
        Vostrel::SoundManager::getInstancePtr()->playSoundFromGroup(group, 1.0f, 1.0f);
    }
    if (isCard(id)) {
        Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
        Vector2 const offset(TITLECARD_PRESSED_OFFSET.x * screen.x, TITLECARD_PRESSED_OFFSET.y * screen.y);
        Widget* bar = mWidgetManager->getWidget(id + 250);
        auto const info = mButtonInfo.find(id);
        switch (event) {
        case Vostrel::FE_FINGER_DOWN:
            // A shadow id of -1 means the button has none. find is used so that an unknown id does
            // not add an entry to the map.
            if (info != mButtonInfo.end() && info->second.shadowWidgetId != -1) {
                setVisible(mWidgetManager, info->second.shadowWidgetId, false);
            }
            widget->applyPositionOffset2D(offset);
            if (bar) {
                bar->applyPositionOffset2D(offset);
            }
            break;
        case Vostrel::FE_FINGER_UP:
        case Vostrel::FE_FINGER_ENTERED:
        case Vostrel::FE_FINGER_MOVED:
        case Vostrel::FE_FINGER_STAYED:
        case Vostrel::FE_FINGER_LOST:
            widget->applyPositionOffset2D(offset * -1.0f);
            if (bar) {
                bar->applyPositionOffset2D(offset * -1.0f);
            }
            break;
        default:
            break;
        }
    }
    if (event == Vostrel::FE_FINGER_ENTERED) {
        // Makes the page shown now the starting point, so the next step is measured from here by
        // _updatePager.
        mLastSnappedPage = mCurrentPage;
    }
}

void Screen_WorldSelect_v2::handleEvent(int id, Widget::WidgetActionRet const&, Widget*) {
    switch (id) {
    case 1:
        backKeyPressed();
        return;
    case 2:
        if (_canLeaveFor(SCREEN_COLLECTION)) {
            ScreenSettings::goCollectibles(id, true);
        }
        return;
    case 3:
        if (_canLeaveFor(SCREEN_ACHIEVEMENTS)) {
            ScreenSettings::goAchievements(id);
        }
        return;
    case 4:
    case 5: {
        _navigationAnalytics(id == 4 ? "facebook" : "twitter", id == 4 ? "Facebook" : "Twitter");
        PropertyList payload;
        // The payload carries a number rather than an address: 0 for button 4 and 1 for button 5.
        // The rating prompt in messageRx uses 3.
        payload["URLName"] = id - 4;
        MenuActions::send(Vostrel::MID_OpenURL, payload);
        return;
    }
    case 30:
    case 31:
        if (mScrollCamera) {
            // The bounds are not tested here; _updatePager keeps the arrow hidden that would lead
            // past an end.
            mScrollCamera->setIndex(mCurrentPage + (id == 30 ? -1 : 1), 0.1f);
        }
        mLastSnappedPage = mCurrentPage;
        return;
    case 99999: {
        if (!_canLeaveFor(SCREEN_ANIMATION_TEST)) {
            return;
        }
        MenuActions::openAnimationTest(false);
        return;
    }
    default:
        // Card and play button are treated alike, since both have an entry in mButtonInfo. Other
        // ids are ignored.
        if (isCard(id) || (id >= kFirstPlay && id <= kLastPlay)) {
            _choosePack(id);
        }
        return;
    }
}

void Screen_WorldSelect_v2::_choosePack(int id) {
    // Sent for each tap on a card or play button, even if the tap only scrolls to that page.
    _navigationAnalytics("play", "screen_levelselect_sandbox");
    auto const info = mButtonInfo.find(id);
    if (info == mButtonInfo.end()) {
        return;
    }
    ButtonInfo const& chosen = info->second;
    // Only the page in front opens. Tapping the card of page 3 while page 2 is current scrolls
    // there in 0.15, and a second tap then enters the pack.
    if (chosen.pageIndex == mCurrentPage) {
        // The selection is handed over through these settings, so they must be set before
        // goLevelSelect.
        GameSettings::currentStoryline = chosen.storyline;
        GameSettings::currentLevelPackName = chosen.packName;
        GameSettings::currentLevelPackIndex = chosen.packIndex;
        ScreenSettings::goLevelSelect(true);
        return;
    }
    mLastSnappedPage = mCurrentPage;
    if (mScrollCamera) {
        mScrollCamera->setIndex(chosen.pageIndex, TITLECARD_DOLLY_TIME);
    }
}

void Screen_WorldSelect_v2::backKeyPressed() {
    // The flag is not cleared again in these methods, so a second press cannot pop the stack and
    // open the main menu twice.
    if (mLeaving) {
        return;
    }
    mLeaving = true;
    _navigationAnalytics("back", "screen_mainmenu_v2");
    Vostrel::ScreenManager::popAllScreens();
    ScreenSettings::goMainMenu_v2(false);
}

void Screen_WorldSelect_v2::exit() {
    // _showFirstPage reads this on the next visit, which brings the player back to the same page
    // unless a requested pack overrides it.
    GameSettings::currentLevelPackViewIndex = mCurrentPage;
}

void Screen_WorldSelect_v2::recreateGraphicsContext() {
    // The camera object is kept and only fitted to the new resolution, since enter is the place
    // that creates it.
    if (mCamera) {
        Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
        mCamera->setPosition(screen * 0.5f);
        mCamera->setSize(screen);
    }
    // Dropped before the base class recreates its part, so no stale pager is used. With mLoaded
    // false, update and draw wait until _finishedLoadingWidgets has run again.
    mScrollCamera = nullptr;
    mLoaded = false;
    TQScreen::recreateGraphicsContext();
}

// ---- messages -------------------------------------------------------------------------------

void Screen_WorldSelect_v2::_rebuildHubRow() {
    Vostrel::WidgetManager* const wm = mWidgetManager;
    auto* group = dynamic_cast<Vostrel::Widget_Group*>(wm->getWidget(2902));
    // Without group 2902 there is no hub row to refresh, and the star label is left alone too.
    if (!group) {
        return;
    }
    DatabaseIterator hub(kKey, TumbelConstants::HubInfoFieldNames[1], "HubInfo",
                         TumbelConstants::HubInfoFieldNames[1] + "=?", SqlValues{1000});
    if (hub.next()) {
        // The old row goes first so that id 2002 is not in the manager twice.
        if (Widget* old = wm->getWidget(2002)) {
            wm->removeWidget(old);
        }
        if (Vostrel::Widget_PushButton* row = ScreenSettings::copyAndFormatButton(
                dynamic_cast<Vostrel::Widget_PushButton*>(wm->getWidget(17)), 2002, Vector2(0.0f, 0.0f), "", "")) {
            row->setDisplayText("");
            wm->addWidget(row, 1);
            group->addWidget(row);
            // Template 17 was hidden after the load, so the copy is shown explicitly.
            row->setVisible(true);
            row->applyPositionOffset2D(group->getLocalPosition2D());
        }
    }
    // Refreshed even if the hub query found nothing; it counts the stars of the whole storyline,
    // not of one pack.
    if (auto* stars = dynamic_cast<Vostrel::Widget_Label*>(wm->getWidget(1602))) {
        stars->setText(std::to_string(GameSettings::getStarCount(TumbelConstants::STORYLINE_TUMBEL)) + "/" +
                       std::to_string(GameSettings::getTotalStarCount(TumbelConstants::STORYLINE_TUMBEL)));
    }
}

bool Screen_WorldSelect_v2::messageRx(Vostrel::Message const& message) {
    Vostrel::Property const* idValue = message.mProperties.getValueForKey("ID");
    // A message without an ID gets -1, which matches no dialogue handled here.
    int const dialogueId = idValue ? idValue->asInt() : -1;
    switch (message.mID) {
    case Vostrel::MID_DialogueAccepted:
    case Vostrel::MID_DialogueDeclined: {
        // Dialogue 4 is the rating prompt; answers to other dialogues are reported as not handled.
        if (dialogueId != 4) {
            return false;
        }
        PropertyList misc;
        if (message.mID == Vostrel::MID_DialogueAccepted) {
            misc["RatePrompt"] = 1;
        } else {
            misc["RatePrompt"] = GameSettings::currentLevelPackName;
        }
        GameSettings::sendAnalyticsEvent("MiscEvent", misc);
        // Done for both answers, so declining also ends the eligibility. The event above differs:
        // it carries 1 when accepted and the current pack's name when declined.
        Vostrel::DatabaseManager::updateEntry(userDataTable(), ud(UD_EventValue) + "=0",
                                              ud(UD_EventName) + "='RateMePromptEligible'");
        if (message.mID == Vostrel::MID_DialogueAccepted) {
            PropertyList payload;
            payload["URLName"] = 3;
            MenuActions::send(Vostrel::MID_OpenURL, payload);
        }
        return true;
    }
    case Vostrel::MID_AuthenticatePlayerWithPlatform:
        MenuActions::send(Vostrel::MID_RequestPlatformAuthentication);
        return true;
    case Vostrel::MID_NotifyPlatformAuthentication:
    case Vostrel::MID_NotifyDemoContentState:
        return true;
    case Vostrel::MID_NotifyLevelOfTheWeekChanged:
        _rebuildHubRow();
        return false;
    default:
        return false;
    }
}

} // namespace Tumbel
