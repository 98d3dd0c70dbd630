/*
 * Shows the current storyline's level packs as tiles in a scroller, plays the unlocking of packs
 * and leads on to level select. Properties only record requests; entering loads the layout, and
 * its completion callback reads the packs from the database, settles which ones unlock now, copies
 * a tile per pack from the layout's templates and then starts the scroll. From there update runs
 * the timers, first the scroll and then the cross-fade, with input blocked until both are over.
 * Widget IDs tie it together: each is a template's ID plus the pack's ID, so fades and taps find
 * their pack by adding or subtracting. The unlock list and the pack table carry the state between
 * these stages.
 */
#include "game/screens/legacy/Screen_WorldSelect.h"

#include "Vostrel/animation/Curve.h"
#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/PlatformManager.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "Vostrel/widgets/Widget_ScrollableSet.h"
#include "Vostrel/widgets/Widget_Slider.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/menus/ButtonJiggle.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstants.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::DatabaseIterator;
using Vostrel::Logger;
using Vostrel::PropertyList;
using Vostrel::SqlValues;
using Vostrel::Vector2;
using Vostrel::Widget;
using Vostrel::Widget_Group;
using Vostrel::Widget_Label;
using Vostrel::Widget_PushButton;

float const Screen_WorldSelect::DOLLY_DURATION = 2.0f;
// Length of the cross-fade, which begins only after the slide timer has run out. An unlock with a
// full dolly therefore takes 3.0 for the slide (1.5 times DOLLY_DURATION) plus 1.5 for the fade.
float const Screen_WorldSelect::WIDGET_UNLOCK_DURATION = 1.5f;
float const Screen_WorldSelect::ROTATION_SPEED_DEGREES = 20.0f;
Vector2 const Screen_WorldSelect::LOCKED_TILE_SPEED(0.0f, 0.001f);
char const* const Screen_WorldSelect::kLayout = "/Tumbel/Data/SN_WorldSelect.xml";
char const* const Screen_WorldSelect::kZelkLayout = "/Tumbel/Data/SN_WorldSelect_Zelk.xml";

// One database row, copied out in full so that the query is finished before tiles are built and
// further queries and updates are made. It keeps the state as read: later changes to the table do
// not show up in it.
struct Screen_WorldSelect::PackRow {
    int id = 0;
    std::string name;
    bool unlocked = false;
    int starsRequired = 0;
    std::string title;
    std::string subtitle;
    std::string lockedText;
    std::string mainTexture;
    std::string frameTexture;
    std::string lockedTexture;
    bool isLevelPack = true;
    bool simulateUnlock = false;
};

namespace {

char const* const kTag = "Screen_WorldSelect";
float const kDegreesToRadians = 0.017453292f;
// The one scroller step that shows a jump at once.
float const kShowStep = 0.002f;
// A dolly to the page already shown.
float const kNoDolly = 0.001f;

// Names a column by its number, for the columns this screen reads without a named constant. The
// number is a position in LevelPackInfoFieldNames, so reordering that table changes the queries
// here.
std::string const& lpc(int field) {
    return TumbelConstants::LevelPackInfoFieldNames[field];
}

int storyline() {
    return GameSettings::currentStoryline;
}

TumbelConstants::StorylineType storylineType() {
    return static_cast<TumbelConstants::StorylineType>(GameSettings::currentStoryline);
}

// Gives null when the widget is of another type, and passes a null lookup through, so callers test
// the result or hand it to something that does.
Widget_Label* label(Vostrel::WidgetManager* wm, int id) {
    return dynamic_cast<Widget_Label*>(wm->getWidget(id));
}

Widget_PushButton* button(Vostrel::WidgetManager* wm, int id) {
    return dynamic_cast<Widget_PushButton*>(wm->getWidget(id));
}

// A whole decimal number, or false (nothing else in the token).
bool readNumber(std::string const& token, int& value) {
    // Needed because strtol takes nothing from an empty text, returns 0 and leaves end on the
    // terminator, which would pass the tests below as a valid 0.
    if (token.empty()) {
        return false;
    }
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number. The range test matters where long has 64 bits: 3000000000
    // fits there but not in an int.
    errno = 0;
    char* end = nullptr;
    long const n = std::strtol(token.c_str(), &end, 10);
    if (errno != 0 || !end || *end != '\0' || n < INT32_MIN || n > INT32_MAX) {
        return false;
    }
    value = int(n);
    return true;
}

// At most max bytes, never ending inside a UTF-8 character.
std::string cutToBytes(std::string text, size_t max) {
    if (text.size() <= max) {
        return text;
    }
    // text[end] is the first byte to be dropped. If it is a continuation byte (10xxxxxx), the cut
    // would split a character, so end moves back to that character's lead byte and drops it whole.
    // With max 255 and a two-byte character at bytes 254 and 255, end goes from 255 to 254.
    size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    text.resize(end);
    return text;
}

} // namespace

// The value -1 means no dolly target and no played pack, and a smallest scale of 0 means no text
// measured yet. No widgets exist at this point; they come with enter.
Screen_WorldSelect::Screen_WorldSelect()
    : TQScreen(SCREEN_WORLD_SELECT), Vostrel::MessageReceiver(Vostrel::MC_Game), mScroller(nullptr),
      mSlideTimer(0.0f), mUnlockFadeTimer(0.0f), mDollyTarget(-1), mLastPlayedPackIndex(-1), mCurveLoaded(false),
      mInputBlocked(false), mGoToChallenges(false), mClosing(false), mSmallestTitleScale(0.0f),
      mSmallestSubtitleScale(0.0f) {}

Screen_WorldSelect::~Screen_WorldSelect() = default;

// ---- properties --------------------------------------------------------------------------------

std::vector<std::pair<int, int>> Screen_WorldSelect::_unlockRowsFromTokens(std::string const& text, bool byId) {
    std::vector<std::string> tokens;
    std::istringstream in(text);
    for (std::string token; std::getline(in, token, ' ');) {
        tokens.push_back(token);
    }
    std::vector<int> rowIds;
    {
        // Collects the IDs of the level packs of all storylines, in table order. Positions in this
        // list are therefore not tile indices; _takeRequestedUnlocks translates by ID later.
        DatabaseIterator it(kKey, lpc(0), kLevelPackInfo, lpc(0) + " > 0 AND " + lp(LP_IsLevelPack) + " <> 0",
                            "");
        while (it.next()) {
            rowIds.push_back(it.getIntAtIndex(0));
        }
    }
    std::vector<std::pair<int, int>> rows;
    // The last token ends the list and is not read.
    for (size_t t = 0; t + 1 < tokens.size(); ++t) {
        int value = 0;
        if (!readNumber(tokens[t], value)) {
            Logger::printf(kTag, 3, "Screen_WorldSelect - unlock token [%s] is not a number; skipped\n",
                           tokens[t].c_str());
            continue;
        }
        // The token is either an ID whose position is looked up or a position whose ID is looked
        // up. With rowIds {4, 7, 9}, token 7 by ID and token 1 by index both give the pair (1, 7).
        // Values that match no row are left out without a message.
        if (byId) {
            auto const found = std::find(rowIds.begin(), rowIds.end(), value);
            if (found != rowIds.end()) {
                rows.emplace_back(int(found - rowIds.begin()), value);
            }
        } else if (value >= 0 && value < int(rowIds.size()) && rowIds[size_t(value)] != -1) {
            rows.emplace_back(value, rowIds[size_t(value)]);
        }
    }
    return rows;
}

// Only stores the requests; they are used when the tiles are built and in update. They must be set
// before the layout callback runs, or the unlocks and the dolly target miss this visit's build. If
// both unlock keys are present, the widget ID form wins.
void Screen_WorldSelect::loadPropertyList(PropertyList const& properties) {
    if (properties.keyExists("ReloadFonts")) {
        GameSettings::reloadGameFonts();
    }
    if (properties.keyExists("UnlockPacksByWidgetID")) {
        mRequestedUnlocks = _unlockRowsFromTokens(properties.getString("UnlockPacksByWidgetID"), true);
    } else if (properties.keyExists("UnlockPacksByPackIndex")) {
        mRequestedUnlocks = _unlockRowsFromTokens(properties.getString("UnlockPacksByPackIndex"), false);
    }
    if (properties.keyExists("DollyToPackIndex")) {
        mDollyTarget = properties.getInt("DollyToPackIndex", -1);
    }
    if (properties.keyExists("goChallenges")) {
        mGoToChallenges = properties.getInt("goChallenges", 0) != 0;
    }
}

// ---- building ----------------------------------------------------------------------------------

void Screen_WorldSelect::enter() {
    // The curve may arrive after the tiles. Until _curveLoadCallback has set mCurveLoaded, update
    // hands the jiggle step a null curve instead of the unfinished one.
    Vostrel::CurveManager::getManager()->getCurve(
        mJiggleCurve, ButtonJiggle::kCurve, Vostrel::CreateMemberCallbackPtr(*this, &Screen_WorldSelect::_curveLoadCallback));
    _buildUI();
    GameSettings::lastChallengeAttempt = -1;
}

void Screen_WorldSelect::_curveLoadCallback(void* parameters) {
    auto const* loaded = static_cast<Vostrel::CurveManager::CurveLoadedCallbackParameters const*>(parameters);
    // The path is compared so that a callback for any other curve does not mark this one as
    // loaded.
    if (loaded && loaded->mPath == ButtonJiggle::kCurve) {
        mCurveLoaded = true;
    }
}

void Screen_WorldSelect::_buildUI() {
    std::string const layout = storyline() == TumbelConstants::STORYLINE_ZELK ? kZelkLayout : kLayout;
    Vostrel::WidgetHelper::loadWidgetsXML(
        layout, mWidgetManager, Vostrel::CreateMemberCallbackPtr(*this, &Screen_WorldSelect::_finishedLoadingWidgets));
}

// Receives a pointer to the loader's result code. On null or failure it returns with mScroller
// still null and the pack table unfilled, which is why the later code tests the scroller before
// using it.
void Screen_WorldSelect::_finishedLoadingWidgets(void* parameters) {
    int32_t const* result = static_cast<int32_t const*>(parameters);
    if (!result || *result != Vostrel::WidgetHelper::kLoadOK) {
        Logger::printf(kTag, 4, "Screen_WorldSelect - the layout did not load; no tiles\n");
        return;
    }
    Vostrel::WidgetManager* const wm = mWidgetManager;
    if (Widget_Label* total = label(wm, W_TOTAL_STARS)) {
        total->setText(std::to_string(GameSettings::getStarCount(storylineType())) + "/" +
                       std::to_string(GameSettings::getTotalStarCount(storylineType())));
    }
    ScreenSettings::setTextToSmallestScale(wm, W_COLLECTIBLES, W_SIDE_LAST, -1);
    if (Widget* debug = wm->getWidget(W_DEBUG)) {
        debug->setVisible(false);
    }
    // Has to be set before _buildTiles, because each finished tile is added to the scroller there.
    // The dolly comes last, since it needs the complete unlock list and the groups it makes
    // transparent.
    mScroller = dynamic_cast<Vostrel::Widget_ScrollableSet*>(wm->getWidget(W_SCROLLER));
    _buildTiles();
    _startDollyAndUnlock();
}

// Accepts a null widget, so the results of the copy helpers can be passed in untested. The widget
// is registered with the manager, which makes it findable by ID, and then joined to its group; a
// null parent leaves it at the top level.
void Screen_WorldSelect::_addTo(Widget* widget, Widget_Group* parent, int priority) {
    if (!widget) {
        return;
    }
    mWidgetManager->addWidget(widget, priority);
    if (parent) {
        parent->addWidget(widget);
    }
}

void Screen_WorldSelect::_buildTiles() {
    std::vector<PackRow> const rows = _readPackRows();
    int const earned = GameSettings::getStarCount(storylineType());
    // The order of these calls matters. Taking the requests clears the unlock list, recording adds
    // the packs that have just earned their unlock, and only then can the tiles tell which look to
    // build. The scales are matched last, when all texts have been measured.
    _takeRequestedUnlocks(rows);
    _recordPacks(rows, earned);
    _makeTiles(rows, earned);
    _hideTemplatesAndMatchTextScales();
    if (mScroller) {
        mScroller->setIndex(GameSettings::currentLevelPackIndex);
        auto* slider = dynamic_cast<Vostrel::Widget_Slider*>(mWidgetManager->getWidget(W_SLIDER));
        if (slider) {
            mScroller->linkSlider(slider);
            // With few packs the slider is hidden but stays linked to the scroller.
            if (int(rows.size()) < TumbelConstants::MIN_CHAPTERS_FOR_SCROLLBAR) {
                slider->setVisible(false);
            }
        }
    }
}

// The storyline's visible packs, in table order; a pack whose ID is out of range is skipped.
std::vector<Screen_WorldSelect::PackRow> Screen_WorldSelect::_readPackRows() const {
    // The iterator reads by position, so this order must match the indices 0 to 11 below. For
    // example lpc(8) is the seventh entry and is read at index 6 as the locked text. Insert a new
    // column at the end or renumber the reads.
    std::string const columnText =
        columns({lpc(0), lp(LP_PackName), lp(LP_Unlocked), lp(LP_StarsRequired), lp(LP_TitleText),
                 lp(LP_SubtitleText), lpc(8), lpc(9), lpc(10), lpc(11), lp(LP_IsLevelPack), lpc(15)});
    std::vector<PackRow> rows;
    {
        DatabaseIterator it(kKey, columnText, kLevelPackInfo,
                            lpc(3) + " == 0 AND " + lpc(0) + " >= 0 AND " + lp(LP_Storyline) + " == ?", "",
                            SqlValues{storyline()});
        while (it.next()) {
            PackRow row;
            row.id = it.getIntAtIndex(0);
            row.name = it.getStringAtIndex(1);
            row.unlocked = it.getBoolAtIndex(2);
            row.starsRequired = it.getIntAtIndex(3);
            row.title = it.getStringAtIndex(4);
            row.subtitle = it.getStringAtIndex(5);
            row.lockedText = it.getStringAtIndex(6);
            row.mainTexture = it.getStringAtIndex(7);
            row.frameTexture = it.getStringAtIndex(8);
            row.lockedTexture = it.getStringAtIndex(9);
            row.isLevelPack = it.getBoolAtIndex(10);
            row.simulateUnlock = it.getBoolAtIndex(11);
            if (row.id < kFirstPackId || row.id > kLastPackId) {
                // 0 would name the templates themselves; 1000 and up the next template's range.
                Logger::printf(kTag, 3, "Screen_WorldSelect - pack [%s] has ID %d, outside 1 to 999; no tile\n",
                               row.name.c_str(), row.id);
                continue;
            }
            rows.push_back(row);
        }
    }
    return rows;
}

void Screen_WorldSelect::_joinUnlockList(int packIndex, int id) {
    // A pack can be both requested and newly earned. Comparing by ID keeps one entry for it, and
    // the index recorded first stays.
    for (auto const& entry : mUnlockList) {
        if (entry.second == id) {
            return;
        }
    }
    mUnlockList.emplace_back(packIndex, id);
}

// The packs asked for by the properties, as tiles of this storyline.
void Screen_WorldSelect::_takeRequestedUnlocks(std::vector<PackRow> const& rows) {
    // Requests carry positions counted over all storylines, while the scroller needs the index of
    // a tile on this screen. The pack ID is common to both, so the tile index is looked up through
    // it.
    std::map<int, int> tileIndexOfId;
    for (size_t i = 0; i < rows.size(); ++i) {
        tileIndexOfId[rows[i].id] = int(i);
    }
    mUnlockList.clear();
    for (auto const& requested : mRequestedUnlocks) {
        auto const tile = tileIndexOfId.find(requested.second);
        if (tile == tileIndexOfId.end()) {
            Logger::printf(kTag, 3, "Screen_WorldSelect - pack %d to unlock has no tile here; dropped\n",
                           requested.second);
            continue;
        }
        _joinUnlockList(tile->second, requested.second);
    }
}

// Per row: the pack table and the unlocks of this visit (written at once).
void Screen_WorldSelect::_recordPacks(std::vector<PackRow> const& rows, int earned) {
    for (size_t i = 0; i < rows.size(); ++i) {
        PackRow const& row = rows[i];
        int const index = int(i);
        // Stores the unlocked state as it was read, even for a pack that unlocks during this
        // visit. _endUnlock turns it to true when the fade is over. Entries that are not level
        // packs are recorded too, so that a tap on them can be answered.
        mPackTable[row.id] = ButtonInfo{row.name, index, row.unlocked, row.starsRequired, row.isLevelPack};
        if (!row.isLevelPack) {
            continue;
        }
        // The simulated unlock is played once: its flag is cleared in the database here. The pack
        // is stored as unlocked only with enough stars. With 20 earned and 30 required the
        // animation plays and mPackTable opens the pack for this visit, but the stored state stays
        // as it was.
        if (row.simulateUnlock) {
            _joinUnlockList(index, row.id);
            Vostrel::DatabaseManager::updateEntry(kLevelPackInfo, lpc(15) + "=0", eq(lpc(0)), SqlValues{row.id});
            if (earned >= row.starsRequired) {
                Vostrel::DatabaseManager::updateEntry(kLevelPackInfo, lp(LP_Unlocked) + "=1", eq(lpc(0)),
                                                      SqlValues{row.id});
            }
        } else if (row.unlocked) {
            // Sums the plays of all the pack's levels. Since the loop overwrites the index, the
            // last played pack in table order wins, not the most recent one: plays in packs 0, 1
            // and 3 give 3.
            DatabaseIterator played(kKey, "SUM(" + li(LI_TimesPlayed) + ")", kLevelInfo, eq(li(LI_PackName)), "",
                                    SqlValues{row.name});
            if (played.next() && played.getIntAtIndex(0) > 0) {
                mLastPlayedPackIndex = index;
            }
        } else if (earned >= row.starsRequired) {
            _joinUnlockList(index, row.id);
            // Saved now rather than after the animation, so leaving the screen in the middle of it
            // does not lose the unlock.
            Vostrel::DatabaseManager::updateEntry(kLevelPackInfo, lp(LP_Unlocked) + "=1", eq(lpc(0)),
                                                  SqlValues{row.id});
        }
    }
}

void Screen_WorldSelect::_makeTiles(std::vector<PackRow> const& rows, int earned) {
    mSmallestTitleScale = 0.0f;
    mSmallestSubtitleScale = 0.0f;
    std::string const starsKey = storyline() == TumbelConstants::STORYLINE_ZELK ? "ZELK_NUMBER_STARS" : "NUMBER_STARS";
    for (size_t i = 0; i < rows.size(); ++i) {
        PackRow const& row = rows[i];
        // A pack in the unlock list is first shown locked even if the database already has it
        // open. This gives three cases: open look only, locked look only, or both looks for the
        // cross-fade.
        bool unlocksNow = false;
        for (auto const& entry : mUnlockList) {
            unlocksNow = unlocksNow || entry.second == row.id;
        }
        bool const shownUnlocked = !unlocksNow && row.unlocked;
        PropertyList missing;
        // Clamped at 0 because a pack can be closed although the stars suffice: with 30 required
        // and 42 earned the text gets 0, not -12.
        missing["d"] = std::max(row.starsRequired - earned, 0);
        std::string const missingText =
            Vostrel::StringHelper::formatString(Vostrel::TextManager::getString(starsKey), missing);
        _makeTile(int(i), row.id, shownUnlocked, unlocksNow, missingText, row);
    }
}

// Templates away; one text scale for the titles, one for the subtitles and locked texts.
void Screen_WorldSelect::_hideTemplatesAndMatchTextScales() {
    Vostrel::WidgetManager* const wm = mWidgetManager;
    for (int id : {W_TILE_BUTTON, W_FRAME, W_TITLE, W_SUBTITLE, W_LOCKED_TEXT, W_MISSING_STARS, W_TAP_AREA,
                   W_ROTATING, W_ACTOR_ANCHOR, W_FURTHER}) {
        if (Widget* templ = wm->getWidget(id)) {
            templ->setVisible(false);
        }
    }
    // Labels are looked up by template ID plus pack ID. A pack without a title, subtitle or locked
    // text gives null, which the lambda skips. It also skips a smallest scale of 0, which means
    // that no such text was made.
    for (auto const& entry : mPackTable) {
        auto scale = [](Widget_Label* text, float value) {
            if (text && value > 0.0f) {
                text->mTextScale = value;
                text->mMaxTextScale = value;
                text->_setTextTopLeft();
            }
        };
        scale(label(wm, W_TITLE + entry.first), mSmallestTitleScale);
        scale(label(wm, W_SUBTITLE + entry.first), mSmallestSubtitleScale);
        scale(label(wm, W_LOCKED_TEXT + entry.first), mSmallestSubtitleScale);
    }
}

// Builds up to three nested groups. The tile group holds the frame and, for an open pack, the
// picture and texts; the locked group holds the closed look. A pack unlocking now has both a
// locked and an opening group, so that update can fade one against the other. Each copy gets its
// template's ID plus the pack ID, except the open picture, which gets 1000 plus the pack ID.
void Screen_WorldSelect::_makeTile(int packIndex, int id, bool shownUnlocked, bool unlocksNow,
                                   std::string const& missingText, PackRow const& row) {
    Vostrel::WidgetManager* const wm = mWidgetManager;
    Vector2 const none(0.0f, 0.0f);
    Widget* const templ = wm->getWidget(W_TILE_BUTTON);
    Vector2 const start = templ ? templ->getLocalPosition2D() : none;

    auto* tile = new Widget_Group(W_TILE_GROUP + id, start, Vector2(1.0f, 1.0f));
    Widget_Group* locked = nullptr;
    Widget_Group* opening = nullptr;
    if (!shownUnlocked) {
        locked = new Widget_Group(W_LOCKED_GROUP + id, start, Vector2(100.0f, 100.0f));
    }
    if (unlocksNow) {
        opening = new Widget_Group(W_UNLOCKED_GROUP + id, start, Vector2(50.0f, 50.0f));
    }
    bool const openLook = shownUnlocked || unlocksNow;

    if (locked) {
        Widget_PushButton* lockedButton = ScreenSettings::copyAndFormatButton(
            button(wm, W_TILE_BUTTON), W_LOCKED_BUTTON + id, 0, none, "", row.lockedTexture, row.lockedTexture, false,
            false);
        // The picture is animated only when the pack has a locked picture of its own. If it is the
        // same as the main one, it stands still.
        if (lockedButton && row.lockedTexture != row.mainTexture) {
            lockedButton->setTileAnimation(LOCKED_TILE_SPEED);
        }
        _addTo(lockedButton, locked, 3);
    }
    if (openLook) {
        // A pack unlocking now keeps its open picture in the look that fades in, or the
        // picture would show through the locked look before the fade.
        _addTo(ScreenSettings::copyAndFormatButton(button(wm, W_TILE_BUTTON), 1000 + id, 0, none, "", row.mainTexture,
                                                   row.mainTexture, false, false),
               opening ? opening : tile, 3);
    }
    // The frame goes into the tile itself, not into either look, so it stays steady during the
    // cross-fade.
    _addTo(ScreenSettings::copyAndFormatLabel(label(wm, W_FRAME), W_FRAME + id, 0, none, "", row.frameTexture, false,
                                              false, true),
           tile, 4);
    if (openLook) {
        Widget_Group* textParent = opening ? opening : tile;
        if (!row.title.empty()) {
            Widget_Label* title = ScreenSettings::copyAndFormatLabel(label(wm, W_TITLE), W_TITLE + id, 0, none,
                                                                     row.title, "", true, false, true);
            // Keeps the smallest scale over all tiles, with 0 or less standing for none yet.
            // Titles at 0.8, 0.6 and 0.7 leave 0.6, which _hideTemplatesAndMatchTextScales then
            // gives to all of them.
            if (title && (mSmallestTitleScale <= 0.0f || title->mTextScale < mSmallestTitleScale)) {
                mSmallestTitleScale = title->mTextScale;
            }
            _addTo(title, textParent, 5);
        }
        if (!row.subtitle.empty()) {
            Widget_Label* subtitle = ScreenSettings::copyAndFormatLabel(label(wm, W_SUBTITLE), W_SUBTITLE + id, 0, none,
                                                                        row.subtitle, "", true, false, true);
            if (subtitle && (mSmallestSubtitleScale <= 0.0f || subtitle->mTextScale < mSmallestSubtitleScale)) {
                mSmallestSubtitleScale = subtitle->mTextScale;
            }
            _addTo(subtitle, textParent, 5);
        }
    }
    if (locked) {
        if (!row.lockedText.empty()) {
            Widget_Label* text = ScreenSettings::copyAndFormatLabel(label(wm, W_LOCKED_TEXT), W_LOCKED_TEXT + id, 0, none,
                                                                    row.lockedText, "", true, false, true);
            // Locked texts share the subtitles' minimum, so a long locked text also makes the
            // subtitles smaller and both end up at one size.
            if (text && (mSmallestSubtitleScale <= 0.0f || text->mTextScale < mSmallestSubtitleScale)) {
                mSmallestSubtitleScale = text->mTextScale;
            }
            _addTo(text, locked, 5);
        }
        if (!missingText.empty()) {
            _addTo(ScreenSettings::copyAndFormatLabel(label(wm, W_MISSING_STARS), W_MISSING_STARS + id, 0, none,
                                                      missingText, "", true, false, false),
                   locked, 5);
        }
        _addTo(ScreenSettings::copyAndFormatButton(button(wm, W_TAP_AREA), W_TAP_AREA + id, 0, none, "", "", "", false,
                                                   false),
               locked, 2);
        Widget_Label* rotating =
            ScreenSettings::copyAndFormatLabel(label(wm, W_ROTATING), W_ROTATING + id, 0, none, "", "", false, false, true);
        // update calls through these pointers without a test, so a failed copy must not get into
        // the list.
        if (rotating) {
            mRotatingWidgets.push_back(rotating);
        }
        _addTo(rotating, locked, 5);
        _addTo(ScreenSettings::copyAndFormatLabel(label(wm, W_ACTOR_ANCHOR), W_ACTOR_ANCHOR + id, 0, none, "", "",
                                                  false, false, true),
               locked, 5);
    }
    // The groups after their members, so each group holds them when it is placed.
    if (locked) {
        _addTo(locked, tile, 2);
    }
    if (opening) {
        _addTo(opening, tile, 2);
    }
    _addTo(tile, nullptr, 2);
    // Tiles are added in row order, so a group's place in the scroller equals the pack's index.
    // setIndex and dollyTo depend on this.
    if (mScroller) {
        mScroller->addGroup(tile);
    }
    (void)packIndex;
}

void Screen_WorldSelect::_startDollyAndUnlock() {
    // Without a scroller nothing is started and input is not blocked, so no timer is needed to
    // release it.
    if (!mScroller) {
        return;
    }
    Vostrel::Widget::WidgetActionRet record;
    // With nothing to scroll to or unlock, the view jumps to the pack chosen last, or else to the
    // last played one. If neither is known the scroller stays where it is.
    if (mDollyTarget == -1 && mUnlockList.empty()) {
        if (GameSettings::currentLevelPackIndex != -1) {
            mScroller->setIndex(GameSettings::currentLevelPackIndex);
            mScroller->update(kShowStep, record);
        } else if (mLastPlayedPackIndex != -1) {
            mScroller->setIndex(mLastPlayedPackIndex);
            mScroller->update(kShowStep, record);
        }
        return;
    }
    // Pairs sort by tile index first, so back() is the unlocking pack furthest along. With packs 2
    // and 5 unlocking, the scroll goes to 5, and both fade together once it has ended. Unlocks
    // take precedence over a requested dolly target.
    std::sort(mUnlockList.begin(), mUnlockList.end());
    float duration;
    if (!mUnlockList.empty()) {
        int const target = mUnlockList.back().first;
        duration = target == mScroller->getCurrentIndex() ? kNoDolly : DOLLY_DURATION;
        mScroller->dollyTo(target, duration);
        if (duration == kNoDolly) {
            mScroller->update(kShowStep, record);
        }
    } else {
        duration = mDollyTarget == GameSettings::currentLevelPackIndex ? kNoDolly : DOLLY_DURATION;
        mScroller->dollyTo(mDollyTarget, DOLLY_DURATION);
        mScroller->update(kShowStep, record);
    }
    // The timer outlasts the dolly by half, leaving a pause before the fade: 2.0 gives 3.0. For a
    // page already shown it is 0.0015, which a normal frame uses up at once.
    mSlideTimer = 1.5f * duration;
    // From here on handleEvent ignores presses and the scroller is disabled. update releases both
    // when the slide ends without an unlock, and _endUnlock does so after a fade.
    mInputBlocked = true;
    mScroller->setEnabled(false);
    for (auto const& entry : mUnlockList) {
        if (auto* group = dynamic_cast<Widget_Group*>(mWidgetManager->getWidget(W_UNLOCKED_GROUP + entry.second))) {
            // The opening look starts fully transparent. Otherwise it would cover the locked look
            // during the scroll, before the fade begins.
            group->setColor(Vostrel::Color(0, 0, 0, 0));
        }
    }
}

// ---- every frame -------------------------------------------------------------------------------

void Screen_WorldSelect::_endUnlock() {
    // Hides the locked looks and marks the packs as open in mPackTable. handleEvent reads that
    // flag, so a tap now enters the pack without the tiles being rebuilt. The unlock list is kept,
    // since update still sets the final colours from it in the same frame.
    for (auto const& entry : mUnlockList) {
        if (Widget* group = mWidgetManager->getWidget(W_LOCKED_GROUP + entry.second)) {
            group->setVisible(false);
        }
        auto const pack = mPackTable.find(entry.second);
        if (pack != mPackTable.end()) {
            pack->second.unlocked = true;
        }
    }
    mInputBlocked = false;
    if (mScroller) {
        mScroller->setEnabled(true);
    }
}

void Screen_WorldSelect::update(float dt, bool) {
    // Nothing advances during a transition: the timers, jiggles and the request for the challenges
    // all wait until the screen has settled.
    if (Vostrel::ScreenManager::isTransitioning()) {
        return;
    }
    if (Vostrel::PlatformManager::getInstancePtr()->mPlatformCode == Vostrel::PlatformManager::kTabletFlag) {
        Vostrel::BroadcastManager::getInstancePtr()->messageTx(
            Vostrel::Message(Vostrel::MC_Game, Vostrel::MID_RequestBannerHeight));
    }
    mWidgetManager->update(dt);

    // First phase, the slide. When it runs out, an empty unlock list means a plain dolly and input
    // is released at once; otherwise the fade timer is started and the block stays on.
    if (mSlideTimer > 0.0f) {
        mSlideTimer -= dt;
        if (mSlideTimer <= 0.0f) {
            if (mUnlockList.empty()) {
                if (!(mUnlockFadeTimer > 0.0f)) {
                    mInputBlocked = false;
                    if (mScroller) {
                        mScroller->setEnabled(true);
                    }
                }
            } else {
                // No pack has an actor of its own: the unlock is the cross-fade.
                mUnlockFadeTimer = WIDGET_UNLOCK_DURATION;
            }
        }
    }
    // Second phase, the fade. It follows in the same update that started the timer, so that
    // frame's dt already counts towards it.
    if (mUnlockFadeTimer > 0.0f) {
        mUnlockFadeTimer -= dt;
        if (mUnlockFadeTimer <= 0.0f) {
            _endUnlock();
        }
        // t is the share of the fade still to come, so it runs from 1 to 0. At 0.75 of 1.5 it is
        // 0.5 and both looks are half visible. In the last frame the timer is negative, and the
        // clamp to 0 leaves the opening look exactly white and opaque.
        float const t = std::clamp(mUnlockFadeTimer / WIDGET_UNLOCK_DURATION, 0.0f, 1.0f);
        Vostrel::Color const clear(0, 0, 0, 0);
        Vostrel::Color const white(255, 255, 255, 255);
        for (auto const& entry : mUnlockList) {
            if (auto* locked = dynamic_cast<Widget_Group*>(mWidgetManager->getWidget(W_LOCKED_GROUP + entry.second))) {
                locked->setColor(clear.lerp(white, t));
            }
            if (auto* open = dynamic_cast<Widget_Group*>(mWidgetManager->getWidget(W_UNLOCKED_GROUP + entry.second))) {
                open->setColor(white.lerp(clear, t));
            }
        }
    }

    // Scaling by dt keeps the speed independent of the frame rate. A dt of 0.05 turns the widgets
    // by 1 degree, about 0.0175 radians.
    float const turn = dt * ROTATION_SPEED_DEGREES * kDegreesToRadians;
    for (Widget* widget : mRotatingWidgets) {
        widget->applyAngleOffsetZ(turn);
    }
    for (auto& jiggle : mJiggles) {
        ButtonJiggle::step(jiggle.first, mCurveLoaded ? mJiggleCurve.get() : nullptr, jiggle.second, dt);
    }
    // The jump asked for in the properties is made here, not when they are read, so that it waits
    // for the transition into this screen to finish. The flag is then cleared so that it happens
    // once.
    if (mGoToChallenges) {
        _clearJiggles();
        ScreenSettings::goChallenges(W_CHALLENGES);
        mGoToChallenges = false;
    }
}

void Screen_WorldSelect::draw(int layer) {
    // Layer 0 is left without drawing; the whole screen is drawn for the other layers.
    if (layer == 0) {
        return;
    }
    _setPixelProjection();
    Vostrel::WidgetManager* const wm = mWidgetManager;
    // Three batches, each flushed before the next begins. Sorting within a batch therefore cannot
    // put a widget of layers -1 to 5 over one of 6 to 15, or either over the rest. The ranges join
    // without a gap, so keep them adjoining when changing a limit.
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    wm->drawLayerRange(mSpriteBatch, -1, 5);
    mSpriteBatch.flush();
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    wm->drawLayerRange(mSpriteBatch, 6, 15);
    mSpriteBatch.flush();
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    wm->drawLayerRange(mSpriteBatch, 16, Vostrel::WidgetHelper::kMaxLayer);
    mSpriteBatch.flush();
}

// ---- input -------------------------------------------------------------------------------------

float Screen_WorldSelect::getJiggle(int packId) const {
    Widget* tile = mWidgetManager->getWidget(W_TILE_GROUP + packId);
    // The map's keys are existing tiles, as _jiggle tests before inserting, so a pack without a
    // tile finds nothing and gives 0, the same as a tile at rest.
    auto const found = mJiggles.find(tile);
    return found == mJiggles.end() ? 0.0f : found->second;
}

void Screen_WorldSelect::_clearJiggles() {
    // A jiggle cut short would leave its tile at some in-between scale, so each one is set back to
    // 1 before the list is emptied. The ways out of this screen call this first.
    for (auto& jiggle : mJiggles) {
        jiggle.first->setLocalScale2D(Vector2(1.0f, 1.0f));
    }
    mJiggles.clear();
}

void Screen_WorldSelect::_jiggle(int packId) {
    if (Widget* tile = mWidgetManager->getWidget(W_TILE_GROUP + packId)) {
        // Assigning restarts the time of a tile that is already jiggling, so repeated taps do not
        // add up.
        mJiggles[tile] = TumbelConstants::JIGGLE_DURATION;
    }
}

void Screen_WorldSelect::handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const&, Widget*) {
    // Set while a dolly or unlock runs. It covers the back button too, as that arrives here as a
    // widget event.
    if (mInputBlocked) {
        return;
    }
    switch (widgetId) {
    case W_BACK:
        backKeyPressed();
        return;
    case W_COLLECTIBLES:
    case W_COLLECTIBLES_2:
        _clearJiggles();
        ScreenSettings::goCollectibles(widgetId, true);
        return;
    case W_ACHIEVEMENTS:
        _clearJiggles();
        ScreenSettings::goAchievements(W_ACHIEVEMENTS);
        return;
    case W_NOTHING:
        _clearJiggles();
        return;
    case W_CHALLENGES:
        _clearJiggles();
        ScreenSettings::goChallenges(W_CHALLENGES);
        return;
    case W_DEBUG:
        _clearJiggles();
        ScreenSettings::goDebugMenu(false);
        return;
    default:
        break;
    }
    // Recovers the pack ID by taking the template's base off the widget ID, so W_TAP_AREA + 12
    // gives 12. The lower limits are strict because the base itself is the template. IDs outside
    // the three ranges are read as open pictures: 1012 gives 12, while an unrelated ID such as 40
    // gives -960, which is not in the table and is dropped below.
    int packId;
    if (widgetId > W_TAP_AREA && widgetId < W_TAP_AREA + 1000) {
        packId = widgetId - W_TAP_AREA;
    } else if (widgetId > W_LOCKED_BUTTON && widgetId < W_LOCKED_BUTTON + 1000) {
        packId = widgetId - W_LOCKED_BUTTON;
    } else if (widgetId > W_FURTHER && widgetId < W_FURTHER + 1000) {
        packId = widgetId - W_FURTHER;
    } else {
        packId = widgetId - 1000;
    }
    auto const found = mPackTable.find(packId);
    if (found == mPackTable.end()) {
        return;
    }
    ButtonInfo const& pack = found->second;
    if (!pack.isLevelPack) {
        _jiggle(packId);
        return;
    }
    if (pack.unlocked) {
        DatabaseIterator album(kKey, lpc(13), kLevelPackInfo, eq(lp(LP_PackName)), "", SqlValues{pack.name});
        // The announcement is made only when the pack's row is found and its column is not null.
        // The pack opens either way, with currentLevelPackFacebookName left at its earlier value
        // if not.
        if (album.next() && !album.isNullAtIndex(0)) {
            GameSettings::currentLevelPackFacebookName = album.getStringAtIndex(0);
            Vostrel::Message message(Vostrel::MC_Game, Vostrel::MID_LevelPackSelected);
            message.mProperties["LevelPackID"] = GameSettings::currentLevelPackFacebookName;
            Vostrel::BroadcastManager::getInstancePtr()->messageTx(message);
        }
        // Name and index are set together before leaving. The index is also what
        // _startDollyAndUnlock uses to show this pack again on the next visit.
        GameSettings::currentLevelPackName = pack.name;
        GameSettings::currentLevelPackIndex = pack.index;
        _nextScreen();
        return;
    }
    // A locked pack is noted as selected, while currentLevelPackName keeps the pack that was
    // entered last. The index does move, so the next visit shows this tile.
    GameSettings::selectedLevelPackName = pack.name;
    GameSettings::currentLevelPackIndex = pack.index;
    PropertyList body;
    // Counted afresh from the current stars and not taken from the tile's text. As there, a
    // surplus is shown as 0.
    body["d"] = std::max(pack.starsRequired - GameSettings::getStarCount(storylineType()), 0);
    PropertyList dialogue;
    dialogue["Header"] = Vostrel::TextManager::getString("PACK_LOCKED_HEADER");
    dialogue["Body"] =
        cutToBytes(Vostrel::StringHelper::formatString(Vostrel::TextManager::getString("PACK_LOCKED_BODY"), body), 255);
    ScreenSettings::goDialogue(dialogue);
    _jiggle(packId);
}

void Screen_WorldSelect::_nextScreen() {
    _clearJiggles();
    ScreenSettings::goLevelSelect(true);
}

void Screen_WorldSelect::backKeyPressed() {
    // A second press while the screen is closing must not empty the stack and open the menu again.
    if (mClosing) {
        return;
    }
    mClosing = true;
    mLeaving = true;
    // Done before the screens are popped, while the tiles that the jiggles point to can still be
    // reached.
    _clearJiggles();
    // Only the Tumbel storyline sets the index; for any other it keeps its value.
    if (storyline() == TumbelConstants::STORYLINE_TUMBEL) {
        GameSettings::currentScreenIndex = 1;
    }
    // The whole stack is emptied first, so the main menu is opened on a clean stack and not on top
    // of this screen.
    Vostrel::ScreenManager::popAllScreens();
    ScreenSettings::goMainMenu_v2(false);
}

} // namespace Tumbel
