// The calendar's life cycle: entering, the layout, the days from the database, the gifts'
// idling and opening, and drawing.
#include "game/screens/menus/Screen_LevelSelect_Sandbox.h"

#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/app/VostrelGame.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/DateTime.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "game/objects/Widget_ToolTip.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/Screen_Game.h"
#include "game/screens/SideCurtains.h"
#include "game/screens/menus/MenuActions.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"
#include "game/world/World.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstdlib>

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::DatabaseIterator;
using Vostrel::Logger;
using Vostrel::PropertyList;
using Vostrel::SqlValues;
using Vostrel::Vector2;
using Vostrel::Widget;
using Vostrel::Widget_PushButton;

char const* const Screen_LevelSelect_Sandbox::kDefaultLayout = "/Tumbel/Data/SN_LevelSelect_Sandbox.xml";

namespace {

char const* const kTag = "Screen_LevelSelect_Sandbox";

// Days count from 0. The result is null when the layout lacks the widget or it is no push button,
// so callers test it.
Widget_PushButton* dayButton(Vostrel::WidgetManager* manager, int day) {
    return dynamic_cast<Widget_PushButton*>(manager->getWidget(Screen_LevelSelect_Sandbox::W_DAY_0 + day));
}

} // namespace

Screen_LevelSelect_Sandbox::Screen_LevelSelect_Sandbox()
    : TQScreen(SCREEN_LEVEL_SELECT_SANDBOX), Vostrel::MessageReceiver(Vostrel::MC_Game), mBoard(mWidgetManager, W_DAY_0),
      mButtonSize(0.0f, 0.0f), mButtonTextScale(1.0f),
      mToolTip(mWidgetManager, mTimeline, W_TOOL_TIP, W_DAY_0, W_DAY_LAST), mGameActionSent(false), mStartingLevel(false),
      mHasWorld(false) {
    mTimeline.reserve(1);
    // No callback is given: update passes on whatever mBounceCurve holds at that moment, which may
    // still be null.
    Vostrel::CurveManager::getManager()->getCurve(mBounceCurve, CalendarBoard::kGrowCurve);
}

Screen_LevelSelect_Sandbox::~Screen_LevelSelect_Sandbox() {
    // The timeline's callbacks point at this screen: drop them before the members go.
    mTimeline.clearActions();
    mBoard.clear();
    // The flag is shared by the whole game, so it is cleared only if this screen's own sharing is
    // still running; otherwise it keeps its value.
    GameSettings::isTakingScreenShot = mShare.isSharing() ? false : GameSettings::isTakingScreenShot;
}

void Screen_LevelSelect_Sandbox::loadPropertyList(PropertyList const& properties) {
    // Only the presence of the key counts; its value is not read.
    mHasWorld = properties.keyExists("World");
}

World* Screen_LevelSelect_Sandbox::_world() const {
    if (!mHasWorld) {
        return nullptr;
    }
    // Looked up on each call and not kept, so a game screen that has gone gives null instead of a
    // stale pointer.
    Screen_Game* game = Vostrel::ScreenManager::getSpecificScreenWithName<Screen_Game>(SCREEN_GAME);
    return game ? game->getWorld() : nullptr;
}

void Screen_LevelSelect_Sandbox::_send(int id, PropertyList const& payload) {
    MenuActions::send(id, payload);
}

// ---- entering ------------------------------------------------------------------------------

void Screen_LevelSelect_Sandbox::enter() {
    PropertyList page;
    page["location"] = "screen_levelselect_sandbox";
    GameSettings::sendAnalyticsEvent("page_view", page);

    // The pack's first level is always open.
    std::string const& pack = GameSettings::currentLevelPackName;
    int firstId = -1;
    {
        // Ordered by id, so the first row is the pack's first level. The braces end the iterator
        // before the update below writes to the same table.
        DatabaseIterator it(kKey, li(LI_ID), kLevelInfo, eq(li(LI_PackName)), byId(), SqlValues{pack});
        if (it.next()) {
            firstId = it.getIntAtIndex(0);
        }
    }
    // Still -1 when the pack has no levels; then nothing is unlocked.
    if (firstId >= 0) {
        Vostrel::DatabaseManager::updateEntry(kLevelInfo, li(LI_Unlocked) + "=1", eq(li(LI_ID)),
                                              SqlValues{firstId});
    }

    // Has to follow the unlock above, because the layout's callback reads the days from the
    // database.
    _buildUI();

    // recreateGraphicsContext adds the curtains with the same arguments and gives the tool tip
    // again; the two places must stay in step.
    SideCurtains::add(*mWidgetManager, 7, kCurtainLayer, false);
    mToolTip.give();
}

std::string Screen_LevelSelect_Sandbox::layoutForPack(std::string const& pack) {
    return CalendarBoard::packLayout(pack, TumbelConstants::LevelPackInfoFieldNames[18], kDefaultLayout);
}

void Screen_LevelSelect_Sandbox::_buildUI() {
    Vostrel::WidgetHelper::loadWidgetsXML(
        layoutForPack(GameSettings::currentLevelPackName), mWidgetManager,
        Vostrel::CreateMemberCallbackPtr(*this, &Screen_LevelSelect_Sandbox::_finishedLoadingWidgets));
}

void Screen_LevelSelect_Sandbox::_finishedLoadingWidgets(void* parameters) {
    Vostrel::WidgetManager* const wm = mWidgetManager;
    std::string const& pack = GameSettings::currentLevelPackName;
    int32_t const* result = static_cast<int32_t const*>(parameters);
    if (result && *result == Vostrel::WidgetHelper::kLoadOK) {
        mToolTip.setPackTitles(W_TITLE_LONG, W_TITLE_SHORT, pack);
        // Comes before the widgets are pulled towards the centre, because it hands the marker ids
        // to the board and sets up the day buttons.
        _loadLevelList();
        if (Widget* restart = wm->getWidget(W_RESTART)) {
            restart->setVisible(true);
        }
        for (int id = W_DAY_0; id <= W_DAY_LAST; ++id) {
            Vostrel::WidgetHelper::pullTowardsCenter(wm->getWidget(id));
        }
        for (int id = W_DECORATION_0; id <= W_DECORATION_LAST; ++id) {
            Vostrel::WidgetHelper::pullTowardsCenter(wm->getWidget(id));
        }
        // The last id is included, which makes 19 markers.
        for (int id = W_MARKER_0; id <= W_MARKER_0 + 18; ++id) {
            Vostrel::WidgetHelper::pullTowardsCenter(wm->getWidget(id));
        }
    } else {
        Logger::printf(kTag, 4, "Screen_LevelSelect_Sandbox - the layout of pack [%s] did not load\n",
                       pack.c_str());
    }
    // Hidden only now, after _loadLevelList has given it to the board as the model for the
    // markers. It is done for a failed layout too, if the widget exists.
    if (Widget* marker = wm->getWidget(W_MARKER_TEMPLATE)) {
        marker->setVisible(false);
    }
    // Sharing is asked about only when all stars of the pack are earned. A pack with a total of 0
    // passes as well, as 0 equals 0.
    if (GameSettings::getStarCountForChapter(pack) == GameSettings::getTotalStarCountForChapter(pack)) {
        _send(Vostrel::MID_RequestTwitterAvailability);
        _send(Vostrel::MID_RequestFacebookAvailability);
    }
    _updateShareButtons();
}

// Despite its name this only swaps the titles: the long one is hidden and the short one shown.
void Screen_LevelSelect_Sandbox::_updateShareButtons() {
    if (Widget* title = mWidgetManager->getWidget(W_TITLE_LONG)) {
        title->setVisible(false);
    }
    if (Widget* title = mWidgetManager->getWidget(W_TITLE_SHORT)) {
        title->setVisible(true);
    }
}

// ---- the days -------------------------------------------------------------------------------

void Screen_LevelSelect_Sandbox::_loadLevelList() {
    Vostrel::WidgetManager* const wm = mWidgetManager;
    std::string const& pack = GameSettings::currentLevelPackName;
    if (Widget_PushButton* first = dayButton(wm, 0)) {
        // Taken before any day is set up: a day that opens on this visit starts from nothing.
        mButtonSize = first->getBaseSize();
        // Day 0 is the measure for all days; update passes this size and scale to the board.
        mButtonTextScale = first->mTextScale;
    }
    // Without a pack there are no rows to read, so a listing of the level directory is requested
    // and no day is set up.
    if (pack.empty()) {
        PropertyList payload;
        payload["extension"] = "png";
        payload["dir"] = "/Content/Levels";
        _send(Vostrel::MID_RequestDirectoryListing, payload);
        return;
    }
    // Read once, so that all days are judged against the same moment even if midnight passes
    // during the loop.
    int64_t const now = Vostrel::DateTime::getCurrentUnixLocalTime();
    bool const japanese = Vostrel::TextManager::mCurrentLanguage == Vostrel::JAPANESE;
    int day = 0;
    for (CalendarDays::Row const& row : CalendarBoard::readDays(pack)) {
        // Names are only ever appended here, so the list must be emptied before the layout is
        // loaded again.
        mLevelNames.push_back(row.name);
        CalendarDays::State const state = CalendarDays::dayState(row, now);
        Widget_PushButton* button = dayButton(wm, day);
        switch (state) {
        case CalendarDays::DAY_OPENS_NOW:
            // Stored even when the layout has no button for the day, so that the next visit finds
            // it already open.
            CalendarBoard::storeOpened(row);
            if (button) {
                mBoard.addGift(day, button);
            }
            break;
        case CalendarDays::DAY_WRAPPED:
            if (button) {
                mBoard.addTeaser(day, button);
            }
            break;
        case CalendarDays::DAY_CLOSED:
            if (button) {
                // A closed day shows no number, only the closed face.
                button->setDisplayText("");
                mBoard.setFace(button, W_FACE_CLOSED);
            }
            break;
        case CalendarDays::DAY_OPEN:
        case CalendarDays::DAY_EXPIRED:
            break;
        }
        bool const open = CalendarDays::isOpen(state);
        // Stands after the switch, so on a closed timed day the clear face has the last word over
        // W_FACE_CLOSED. The highlight gets the same texture, so a press does not bring up another
        // face.
        if (button && !open && row.type == CalendarDays::kTimedType) {
            CalendarBoard::setClearFace(button);
            button->setHilightTexture(button->getTexture());
        }
        if (button && open) {
            if (japanese) {
                // Shifts the number by 0.11 of the button's height, -11 for a height of 100.
                // Normal and highlighted text get the same offset, or the number would jump when
                // pressed.
                Vector2 const offset(0.0f, -0.11f * button->getBaseSize().y);
                button->mTextOffset = offset;
                button->mTextHilightOffset = offset;
            }
            // Players count the days from 1.
            button->setDisplayText(std::to_string(day + 1));
            // Faces lie in two runs of ids, one entry per star count. Day index 4 with 2 stars is
            // labelled 5 and takes W_FACE_EVEN_0 + 2; even and odd refer to the index, not to the
            // number shown.
            mBoard.setFace(button, (day % 2 == 0 ? W_FACE_EVEN_0 : W_FACE_ODD_0) + row.stars);
            if (!row.collectible.empty()) {
                mBoard.addMarker(day, button, row.collectible, W_MARKER_TEMPLATE, W_MARKER_0, W_COLLECTIBLE_PICTURE_0);
            }
            if (state == CalendarDays::DAY_OPENS_NOW) {
                // Must come after the text offset, which is worked out from the base size and
                // would be 0 otherwise.
                button->setBaseSize(Vector2(0.0f, 0.0f));
                button->mTextScale = 0.0f;
            }
        }
        mButtonInfo[day] = ButtonInfo{row.fileName, open};
        // Advances for rows without a button too, so that the names, mButtonInfo and the widget
        // ids keep the same index.
        ++day;
    }
    Logger::printf(kTag, 4, "Screen_LevelSelect_Sandbox - pack [%s]: %d days, %d opening now, %d wrapped\n",
                   pack.c_str(), int(mButtonInfo.size()), int(mBoard.getGifts().size()), int(mBoard.getTeasers().size()));
}

// ---- gifts ----------------------------------------------------------------------------------

void Screen_LevelSelect_Sandbox::notifyTransitionPhaseChange(unsigned int phase) {
    if (phase == 4) {
        mBoard.armUnlockWait();
    }
}

// ---- every frame ----------------------------------------------------------------------------

void Screen_LevelSelect_Sandbox::update(float dt, bool) {
    // While the loading thread runs the calendar stands still; draw makes the same test, so
    // neither touches the widgets meanwhile.
    if (Vostrel::VostrelGame::mLoadingThreadIsRunning.load()) {
        return;
    }
    mTimeline.execute(dt);
    mWidgetManager->update(dt);
    // Reported at most once per screen, on the first update that finds the player has touched the
    // world. Without a world it is tried again on the next update.
    if (!mGameActionSent) {
        World* world = _world();
        if (world && world->mPlayerInteracted) {
            PropertyList action;
            action["context"] = GameSettings::levelPackNameForAnalytics();
            action["action"] = "sandbox";
            GameSettings::sendAnalyticsEvent("game_action", action);
            mGameActionSent = true;
        }
    }
    // A true result ends the screenshot state; the destructor does the same if the screen goes
    // while sharing is still under way.
    if (mShare.step(dt, mWidgetManager, CalendarShare::text(_shareTitle(), true))) {
        GameSettings::isTakingScreenShot = false;
    }
    // Runs after the widgets' own update, with the size and text scale that _loadLevelList took
    // from day 0 before it shrank the opening days.
    mBoard.update(dt, nullptr, mBounceCurve.get(), mButtonSize, mButtonTextScale);
}

void Screen_LevelSelect_Sandbox::draw(int layer) {
    if (Vostrel::VostrelGame::mLoadingThreadIsRunning.load()) {
        return;
    }
    _setPixelProjection();
    Vostrel::SpriteBatch& batch = mSpriteBatch;
    Vostrel::WidgetManager* const wm = mWidgetManager;
    if (layer == 0) {
        batch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
        // The three ranges join without a gap. Each is flushed before the next starts, so a higher
        // range is drawn wholly over a lower one.
        wm->drawLayerRange(batch, -1, 5);
        batch.flush();
        batch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
        wm->drawLayerRange(batch, 6, 15);
        batch.flush();
        batch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
        wm->drawLayerRange(batch, 16, Vostrel::WidgetHelper::kMaxLayer);
        batch.flush();
        return;
    }
    // Passes other than 0 get here. The sprites are placed first, so that gifts and teasers are
    // drawn where this frame wants them.
    mBoard.placeSprites();
    Vostrel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    batch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    // These layers go into the same batch as the gifts and teasers, and so do the curtains and the
    // tool tip below.
    wm->drawLayerRange(batch, 2, 3);
    mBoard.drawGifts(batch);
    mBoard.drawTeasers(batch);
    // The sandbox level beneath clears the frame before this pass: the curtains and the
    // tool tip are drawn here too, or they would never show.
    wm->drawLayerRange(batch, kCurtainLayer, kToolTipLayer);
    batch.flush();
    batch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    batch.flush();
}

void Screen_LevelSelect_Sandbox::recreateGraphicsContext() {
    // The rebuilt layout sets the days and their gifts up again (the database already
    // holds what this visit opened).
    mTimeline.clearTrack(0);
    mBoard.clear();
    mButtonInfo.clear();
    // _loadLevelList appends to this list, so without the clearing each name would be in it twice
    // after the rebuild.
    mLevelNames.clear();
    mToolTip.remake();
    // Has to stand between the two halves: what the old layout filled is dropped before it, and
    // the curtains and the tool tip are added to the new widgets after it.
    TQScreen::recreateGraphicsContext();
    SideCurtains::add(*mWidgetManager, 7, kCurtainLayer, false);
    mToolTip.give();
}

} // namespace Tumbel
