/*
 * Shows the collected items in groups of two rows on one tall scrolling page, with a hidden level
 * at the end of a row that opens when its items are all unlocked. The load callback reads the
 * group titles, sizes the page from their number and then copies template widgets for each group.
 * Items and hidden levels share the map mButtons, keyed by widget id, which links the built
 * buttons to the press handling and to the jiggle in update. An opened dialogue blocks further
 * presses until its message comes back through messageRx.
 */
#include "game/screens/menus/Screen_Collection.h"

#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/PlatformManager.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/screens/Transition.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Animation.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "Vostrel/widgets/Widget_ScrollableGroup.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/Screen_ResultsPortal.h"
#include "game/screens/SideCurtains.h"
#include "game/screens/menus/ButtonJiggle.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"

#include <algorithm>
#include <cctype>

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::PropertyList;
using Vostrel::SqlValues;
using Vostrel::Vector2;
using Vostrel::Widget;

namespace {

char const* const kTag = "Screen_Collection";
// Given on a scale where 1 is full; the colour after it uses 0 to 255.
Vostrel::Color const kDarkened(0.1f, 0.1f, 0.1f, 1.0f);
Vostrel::Color const kLockedHiddenLevel(150, 150, 150, 255);

// The items whose dialogue leads on to a hidden level of its own.
struct ItemLevel {
    char const* texture;
    char const* level;
};
// Matched against ButtonInfo::texture, which is built in lower case, so the names here must be
// lower case as well.
ItemLevel const kItemLevels[] = {
    {"col_croissant.webp", "/Tumbel/Levels/croissant"},
    {"col_tumbel_shorts.webp", "/Tumbel/Levels/tumbels_shorts"},
};

// tolower is undefined for negative values other than EOF, so the characters are taken as unsigned
// char.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Strips the directories, so "/a/b/c.png" gives "c.png"; a path without a slash is returned whole
// and a null texture gives an empty string. The result has the form in which item pictures are
// handed to copyAndFormatButton.
std::string fileNameOf(Vostrel::SharedPtr<Vostrel::Texture> const& texture) {
    if (!texture) {
        return std::string();
    }
    std::string const& path = texture->getFileName();
    size_t const slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Null if the id is unknown or belongs to another kind of widget; label below works the same way.
Vostrel::Widget_PushButton* button(Vostrel::WidgetManager& wm, int id) {
    return dynamic_cast<Vostrel::Widget_PushButton*>(wm.getWidget(id));
}

Vostrel::Widget_Label* label(Vostrel::WidgetManager& wm, int id) {
    return dynamic_cast<Vostrel::Widget_Label*>(wm.getWidget(id));
}

} // namespace

char const* const Screen_Collection::kLayout = "/Tumbel/Data/SN_Collection.xml";
char const* const Screen_Collection::kDialogueLayout = "/Tumbel/Data/SN_Dialogue_Collection.xml";
char const* const Screen_Collection::kHiddenLevel = "/Tumbel/Levels/hot_dog";
char const* const Screen_Collection::kSkeleton = "/Tumbel/Skeletons/Kebbo_kebbowhole.skeleton";
char const* const Screen_Collection::kCharacterDescription = "/Tumbel/Animations/Kebbo_Kebbo.xml";

Screen_Collection::Screen_Collection()
    : TQScreen(SCREEN_COLLECTION), Vostrel::MessageReceiver(Vostrel::MC_Game) {}

Screen_Collection::~Screen_Collection() {}

void Screen_Collection::enter() {
    PropertyList view;
    view["location"] = "screen_collection";
    GameSettings::sendAnalyticsEvent("page_view", view);
    Vostrel::CurveManager::getManager()->getCurve(
        mBounceCurve, ButtonJiggle::kCurve,
        Vostrel::CreateMemberCallbackPtr(*this, &Screen_Collection::_curveLoadCallback));
    _buildUI();
    SideCurtains::add(*mWidgetManager, 50, 20, false);
    Vostrel::SoundManager::getInstancePtr()->mRequestedMusicGroup = kMusicGroup;
}

void Screen_Collection::_buildUI() {
    Vostrel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetManager, Vostrel::CreateMemberCallbackPtr(*this, &Screen_Collection::_finishedLoadingWidgets));
}

// Builds the page once the layout has loaded. The order matters: titles are read before the page
// is sized, templates are copied before they are hidden, and the scroll jumps only when its target
// button exists.
void Screen_Collection::_finishedLoadingWidgets(void* params) {
    int32_t const* result = static_cast<int32_t const*>(params);
    if (!result || *result != Vostrel::WidgetHelper::kLoadOK) {
        Vostrel::Logger::printf(kTag, 4, "Screen_Collection - layout [%s] did not load; only back works\n", kLayout);
        return;
    }
    Vostrel::WidgetManager& wm = *mWidgetManager;
    // Stars won in bonus levels out of three for each: 20 levels with 37 stars show "37/60".
    // Negative query results count as zero.
    if (Vostrel::Widget_Label* stars = label(wm, W_STARS)) {
        int const count = Vostrel::DatabaseManager::numResults(li(LI_Stars), kLevelInfo, eq(li(LI_IsBonus)),
                                                               SqlValues{1});
        int const sum = Vostrel::DatabaseManager::sumColAsInt(li(LI_Stars), kLevelInfo, eq(li(LI_IsBonus)),
                                                              SqlValues{1});
        stars->setText(std::to_string(std::max(sum, 0)) + "/" + std::to_string(3 * std::max(count, 0)));
    }
    // The order of this list sets both the place of a group on the page and the numbers of its
    // hidden levels.
    mGroupTitles.clear();
    Vostrel::DatabaseIterator titles(kKey, "DISTINCT " + co(CO_GroupTitle), kCollectionInfo);
    while (titles.next()) {
        mGroupTitles.push_back(titles.getStringAtIndex(0));
    }
    // The steps below use these widgets without testing them, and _addToPage casts the page
    // statically, so this check has to come first.
    if (!wm.getWidget(W_GROUP_PANEL) || !wm.getWidget(W_CLOSING) || !wm.getWidget(W_TOP) ||
        !dynamic_cast<Vostrel::Widget_Group*>(wm.getWidget(W_PAGE))) {
        Vostrel::Logger::printf(kTag, 4,
                                "Screen_Collection - layout [%s] lacks the page (2), its top (10), the group "
                                "panel (190) or the closing element (300); no page\n",
                                kLayout);
        return;
    }
    _layOutPage();
    // Comes before the loop that looks the character up by id and puts it on the page.
    _addCharacter();
    auto* page = static_cast<Vostrel::Widget_Group*>(wm.getWidget(W_PAGE));
    for (int id : {int(W_BACKDROP), int(W_TOP), int(W_TOP_B), int(W_CHARACTER), int(W_HIDDEN_LEVEL)}) {
        if (Widget* widget = wm.getWidget(id)) {
            page->addWidget(widget);
        }
    }
    int index = 0;
    for (std::string const& title : mGroupTitles) {
        _addGroup(index++, title);
    }
    // Joins the page after the groups, although _layOutPage has already placed it below them.
    page->addWidget(wm.getWidget(W_CLOSING));

    if (auto* scroll = dynamic_cast<Vostrel::Widget_ScrollableGroup*>(wm.getWidget(W_SCROLL))) {
        // Coming from a bonus level, the page opens at that level's button: index 12 leads to
        // widget 3012. Otherwise it opens at the top. A bonus index of 99 or more causes no jump.
        if (!GameSettings::currentLevelIsBonus) {
            scroll->snapTo(Vector2(0.0f, -1.0f));
        } else if (GameSettings::currentLevelIndex < 99) {
            scroll->snapTo(GameSettings::currentLevelIndex + 3000);
        }
    }
    // Six slots, three for each of the two rows, each with its decoration. They were needed as
    // patterns until now.
    for (int id = 0; id < 6; ++id) {
        for (int templ : {W_SLOT_TEMPLATE + id, W_DECORATION_TEMPLATE + id}) {
            if (Widget* widget = wm.getWidget(templ)) {
                widget->setVisible(false);
            }
        }
    }
    // The casts give the list a single type: W_HIDDEN_TEMPLATE + 1 is already an int, and mixed
    // with bare enumerators the loop would not compile.
    for (int id : {int(W_GROUP_PANEL), int(W_GROUP_TITLE), int(W_HIDDEN_TEMPLATE), W_HIDDEN_TEMPLATE + 1,
                   int(W_CHARACTER_PLACE)}) {
        if (Widget* widget = wm.getWidget(id)) {
            widget->setVisible(false);
        }
    }
    Vostrel::Logger::printf(kTag, 4, "Screen_Collection - %d groups, %d buttons\n", int(mGroupTitles.size()),
                            int(mButtons.size()));
    Vostrel::WidgetHelper::pullTowardsCenter(wm.getWidget(W_BACK));
    Vostrel::WidgetHelper::pullTowardsCenter(wm.getWidget(W_STARS));
    Vostrel::WidgetHelper::setCurtainPositions(0.5f, wm.getWidget(SideCurtains::kLeftId),
                                               wm.getWidget(SideCurtains::kRightId));
}

// The page is as tall as its groups: the closing element goes below the last group, the
// scrolled group and the tiled backdrop stretch from the top down to it.
void Screen_Collection::_layOutPage() {
    Vostrel::WidgetManager& wm = *mWidgetManager;
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    Widget* panel = wm.getWidget(W_GROUP_PANEL);
    Widget* closing = wm.getWidget(W_CLOSING);
    Widget* page = wm.getWidget(W_PAGE);
    float const groups = float(mGroupTitles.size());
    // Puts the closing element's upper edge on the last group's lower edge. With the first panel
    // at 600, panels 500 high and 3 groups, that edge is 600 + 2.5 * 500 = 1850, and a closing
    // element 200 high is centred at 1950.
    closing->setLocalPosition2D(Vector2(panel->getLocalPosition2D().x,
                                        panel->getLocalPosition2D().y + (groups - 0.5f) * panel->getBaseSize().y +
                                            0.5f * closing->getBaseSize().y));
    // The page ends slightly above the closing element's centre; in the same example b = 1950 - 30
    // = 1920.
    float const b = closing->getWorldPosition2D().y - 0.15f * closing->getBaseSize().y;
    float const t = wm.getWidget(W_TOP)->getWorldPosition2D().y;
    // The page box runs from half the top element's y down to b. With t = 200 and b = 1920 it
    // spans 100 to 1920: centre 1010, height 1820.
    page->setLocalPosition2D(Vector2(0.5f * screen.x, (b + 0.5f * t) / 2.0f));
    page->setBaseSize(Vector2(page->getBaseSize().x, b - 0.5f * t));
    if (Vostrel::Widget_Label* backdrop = label(wm, W_BACKDROP)) {
        // The backdrop starts a little above the first panel and runs to 1.5 * b, well past the
        // page's end. In the same example it spans 300 to 2880, with its centre at 1590.
        float const u = panel->getWorldPosition2D().y - 0.6f * panel->getBaseSize().y;
        backdrop->setLocalPosition2D(Vector2(0.5f * screen.x, (1.5f * b + u) / 2.0f));
        backdrop->setBaseSize(Vector2(page->getBaseSize().x, 1.5f * b - u));
        backdrop->setTile(Vector2(1.5f, 0.0f), 1.0f);
    }
    auto* scroll = new Vostrel::Widget_ScrollableGroup(W_SCROLL, screen * 0.5f, screen);
    scroll->setGroup(static_cast<Vostrel::Widget_Group*>(page));
    scroll->setDirectionMask(Vector2(0.0f, 1.0f));
    wm.addWidget(scroll, 0);
}

// The place widget supplies position and layer and is hidden later with the templates. Without it
// the page is built all the same, just without a character.
void Screen_Collection::_addCharacter() {
    Vostrel::WidgetManager& wm = *mWidgetManager;
    Widget* place = wm.getWidget(W_CHARACTER_PLACE);
    if (!place) {
        Vostrel::Logger::printf(kTag, 3, "Screen_Collection - no character place (5000); no character\n");
        return;
    }
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    float const scale = Vostrel::PlatformManager::getInstancePtr()->mRenderScale;
    mCharacter = new Vostrel::Widget_Animation(W_CHARACTER, place->getLocalPosition2D(), screen * 0.2f * scale);
    mCharacter->setIdleAnimationOrGroup("Group_Idle");
    mCharacter->setTappedAnimationOrGroup("Group_Tapped");
    mCharacter->loadSkeletonActor(kSkeleton, kCharacterDescription, std::string(), std::string(), std::string());
    mCharacter->setLayer(place->getLayer());
    // Scales the skeleton with the screen height: at twice the design height k is 2 and the scale
    // 2.5. The negative y mirrors it vertically.
    float const k = screen.y / Vostrel::ScreenCoord::getDesignResolution().y;
    mCharacter->setSkeletonScale(Vector2(1.25f * k, -1.25f * k));
    mCharacter->setVisible(true);
    wm.addWidget(mCharacter, 2);
}

// Registers a widget with the manager, so it can be found by id, and with the page, so it scrolls
// along. A null widget is ignored, which lets callers pass on the result of a copy directly.
// layerOf names the template whose layer is taken over; if it is absent the widget keeps its own.
void Screen_Collection::_addToPage(Widget* widget, int layerOf, int priority) {
    Vostrel::WidgetManager& wm = *mWidgetManager;
    if (!widget) {
        return;
    }
    if (Widget* templ = wm.getWidget(layerOf)) {
        widget->setLayer(templ->getLayer());
    }
    wm.addWidget(widget, priority);
    static_cast<Vostrel::Widget_Group*>(wm.getWidget(W_PAGE))->addWidget(widget);
}

void Screen_Collection::_addGroup(int index, std::string const& title) {
    Vostrel::WidgetManager& wm = *mWidgetManager;
    // Groups are stacked without gaps, one panel height apart; this one offset moves every copy
    // made for the group.
    Vector2 const offset(0.0f, float(index) * wm.getWidget(W_GROUP_PANEL)->getBaseSize().y);
    // Two ids per group, the panel's even offset and the title's odd one: group 3 uses offsets 6
    // and 7.
    _addToPage(ScreenSettings::copyAndFormatLabel(label(wm, W_GROUP_PANEL), W_FIRST_GROUP_COPY + 2 * index, offset,
                                                  std::string(), std::string()),
               W_GROUP_PANEL, 3);
    _addToPage(ScreenSettings::copyAndFormatLabel(label(wm, W_GROUP_TITLE), W_FIRST_GROUP_COPY + 2 * index + 1,
                                                  offset, Vostrel::TextManager::getString(title), std::string()),
               W_GROUP_TITLE, 3);
    for (int row = 0; row < 2; ++row) {
        // The items come first because their result decides whether the row's hidden level opens.
        bool const complete = _addItems(row, title, offset);
        _addHiddenLevel(index, row, title, complete, offset);
    }
}

// Adds the items of one row and returns whether all of them are unlocked. A row without items
// counts as complete.
bool Screen_Collection::_addItems(int row, std::string const& title, Vector2 const& offset) {
    Vostrel::WidgetManager& wm = *mWidgetManager;
    bool complete = true;
    Vostrel::DatabaseIterator items(
        kKey,
        columns({TumbelConstants::CollectibleInfoFieldNames[0], ci(CI_Unlocked), ci(CI_HasViewed),
                 TumbelConstants::CollectibleInfoFieldNames[6], ci(CI_BaseName)}),
        kCollectibleInfo, allEq({ci(CI_GroupTitle), ci(CI_RowID)}), SqlValues{title, row});
    for (int k = 0; items.next(); ++k) {
        int const id = items.getIntAtIndex(0);
        std::string const base = items.getStringAtIndex(4);
        // File names are in lower case while text keys keep the case of the table: a base name
        // "COL_Shoe" gives "col_shoe.webp", "col_shoe_full.png" and "HEADER_COL_Shoe".
        ButtonInfo info(items.getBoolAtIndex(1), items.getBoolAtIndex(2), items.getBoolAtIndex(3),
                        lower(base) + ".webp", lower(base) + "_full.png", "HEADER_" + base, "BODY_" + base, 0.0f);
        // The key equals the id of the button copied below; handleEvent and update rely on that
        // match.
        mButtons[W_ITEM_BUTTON + id] = info;
        // Three places to a row: the second item of row 1 has k = 1 and takes slot 4. A row must
        // not hold more than three items, or its slots run into those of the next row.
        int const slot = 3 * row + k;
        Vostrel::Widget_PushButton* copy = ScreenSettings::copyAndFormatButton(
            button(wm, W_SLOT_TEMPLATE + slot), W_ITEM_BUTTON + id, offset, info.texture, std::string());
        if (copy && !info.unlocked) {
            // Both tints are set so that a locked picture stays dark while pressed.
            copy->mNormalTint = kDarkened;
            copy->mPressedTint = kDarkened;
        }
        if (!info.unlocked) {
            complete = false;
        }
        _addToPage(copy, W_SLOT_TEMPLATE + slot, 3);
        _addToPage(ScreenSettings::copyAndFormatLabel(label(wm, W_DECORATION_TEMPLATE + slot),
                                                      W_ITEM_DECORATION + id, offset, std::string(), std::string()),
                   W_DECORATION_TEMPLATE + slot, 3);
    }
    return complete;
}

// The row's hidden level: numbered and showing its stars once the row is complete, an
// empty greyed button before. A complete row unlocks its level here.
void Screen_Collection::_addHiddenLevel(int index, int row, std::string const& title, bool complete,
                                        Vector2 const& offset) {
    Vostrel::WidgetManager& wm = *mWidgetManager;
    Vostrel::DatabaseIterator rows(kKey, columns({TumbelConstants::CollectionInfoFieldNames[0], co(CO_LevelFile)}),
                                   kCollectionInfo, allEq({co(CO_GroupTitle), co(CO_RowID)}), SqlValues{title, row});
    // A row without an entry in the collection table simply has no hidden level.
    if (!rows.next()) {
        return;
    }
    int const id = rows.getIntAtIndex(0);
    std::string const levelFile = rows.getStringAtIndex(1);
    Vostrel::Widget_PushButton* templ = button(wm, W_HIDDEN_TEMPLATE + row);
    // Starting look, taken from the template; it remains for an incomplete row, for a level
    // missing from the level table and when no star look is found.
    std::string texture = templ ? fileNameOf(templ->getTexture()) : std::string();
    std::string hilight;
    Vostrel::DatabaseIterator level(kKey, columns({li(LI_Unlocked), li(LI_Stars)}), kLevelInfo, eq(li(LI_Filename)),
                                    SqlValues{levelFile});
    if (level.next() && complete) {
        // Writes on the first visit after the row was completed; later visits find the level
        // unlocked and leave the table alone.
        if (!level.getBoolAtIndex(0)) {
            Vostrel::DatabaseManager::updateEntry(kLevelInfo, eq(li(LI_Unlocked)), eq(li(LI_Filename)),
                                                  SqlValues{1, levelFile});
        }
        // The star looks have consecutive ids from zero to three stars, so the clamp keeps the
        // lookup inside these four: 2 stars select the base id plus 2.
        int const stars = std::clamp(level.getIntAtIndex(1), 0, 3);
        Vostrel::Widget_PushButton* look =
            button(wm, (row == 0 ? W_STAR_TEMPLATE_ROW0 : W_STAR_TEMPLATE_ROW1) + stars);
        if (look) {
            texture = fileNameOf(look->getTexture());
            hilight = fileNameOf(look->getHilightTexture());
        }
    }
    // complete takes the place of the unlocked flag, so a press is judged by the row's items and
    // not by the level table.
    mButtons[W_HIDDEN_BUTTON + id] = ButtonInfo(complete, texture, levelFile, 0.0f);
    Vostrel::Widget_PushButton* copy =
        ScreenSettings::copyAndFormatButton(templ, W_HIDDEN_BUTTON + id, offset, texture, hilight);
    if (!copy) {
        return;
    }
    if (!complete) {
        copy->mPressedTint = kLockedHiddenLevel;
    }
    if (Vostrel::TextManager::mCurrentLanguage == Vostrel::JAPANESE) {
        // Japanese text is raised by 11 percent of the button's height, in the highlighted state
        // as well so that it does not jump when pressed.
        copy->mTextOffset = Vector2(0.0f, -0.11f * copy->getBaseSize().y);
        copy->mTextHilightOffset = copy->mTextOffset;
    }
    // Numbers run on through the groups, two to each: the second row of the third group shows 2 *
    // 2 + 1 + 1 = 6.
    copy->setDisplayText(complete ? std::to_string(2 * index + row + 1) : std::string());
    _addToPage(copy, W_HIDDEN_TEMPLATE + row, 3);
}

// ---- actions ------------------------------------------------------------------------------

void Screen_Collection::handleEvent(int widgetId, Widget::WidgetActionRet const&, Widget*) {
    // Covers the back button too: while a dialogue is open, no press on this screen has an effect.
    if (mDialogueOpen) {
        return;
    }
    if (widgetId == W_BACK) {
        backKeyPressed();
        return;
    }
    if (widgetId == W_CHARACTER) {
        if (mCharacter) {
            mCharacter->playTapAnimation();
        }
        return;
    }
    if (widgetId == W_HIDDEN_LEVEL) {
        GameSettings::mHiddenLevelPreviousScreen = SCREEN_COLLECTION;
        GameSettings::goPlayLevel(kHiddenLevel, false, -1, false);
        return;
    }
    // The ranges separate items from hidden levels, and the map lookup then rejects ids inside
    // them for which no button was built.
    bool const item = widgetId >= 2000 && widgetId <= 2999;
    bool const hidden = widgetId >= 3000 && widgetId <= 3099;
    auto const found = mButtons.find(widgetId);
    if ((!item && !hidden) || found == mButtons.end()) {
        return;
    }
    ButtonInfo& info = found->second;
    if (!info.unlocked) {
        // A locked entry only starts its timer here; update moves the button from then on.
        info.jiggleTime = TumbelConstants::JIGGLE_DURATION;
    } else if (item) {
        _openDialogue(info);
    } else {
        // Recorded before the level starts, so the name is already set when the level runs.
        GameSettings::mCurrentBonusFileName = info.levelFile;
        GameSettings::goPlayLevel(info.levelFile, false, -1, false);
    }
}

// Blocks the screen first and then hands the dialogue its contents as properties. HasHiddenLevel
// is set for the items listed in kItemLevels and absent for the others.
void Screen_Collection::_openDialogue(ButtonInfo const& info) {
    mDialogueOpen = true;
    PropertyList properties;
    properties["DialogueType"] = 1;
    properties["Header"] = Vostrel::TextManager::getString(info.headerKey);
    properties["Body"] = Vostrel::TextManager::getString(info.bodyKey);
    properties["Image"] = "/Tumbel/Textures/" + info.fullImage;
    properties["ImageFrame"] = info.hasFrame;
    properties["Layout"] = kDialogueLayout;
    properties["WrapWord"] = 1;
    for (ItemLevel const& entry : kItemLevels) {
        if (info.texture == entry.texture) {
            properties["HasHiddenLevel"] = entry.level;
        }
    }
    Vostrel::Logger::printf(kTag, 4, "Screen_Collection - dialogue of [%s]\n", info.headerKey.c_str());
    ScreenSettings::goDialogue(properties);
    // Set for every item, so that a hidden level started from the dialogue has this screen
    // recorded as the one it came from.
    GameSettings::mHiddenLevelPreviousScreen = SCREEN_COLLECTION;
}

// Lifts the block set by _openDialogue and reports the message as handled; other messages are left
// alone.
bool Screen_Collection::messageRx(Vostrel::Message const& message) {
    if (message.mID != Vostrel::MID_DialogueAlternate) {
        return false;
    }
    mDialogueOpen = false;
    return true;
}

void Screen_Collection::handleFocus(Widget* widget, Vostrel::FocusEvent event) {
    ButtonJiggle::focusSound(widget, event, W_BACK);
}

void Screen_Collection::scrollWheelUp() {
    // The scroll widget is created in _layOutPage, so the wheel does nothing if the layout failed
    // to give a page.
    if (auto* scroll = dynamic_cast<Vostrel::Widget_ScrollableGroup*>(mWidgetManager->getWidget(W_SCROLL))) {
        scroll->dollyToFromCurrentPosition(Vector2(0.0f, -0.1f), 0.125f);
    }
}

void Screen_Collection::scrollWheelDown() {
    if (auto* scroll = dynamic_cast<Vostrel::Widget_ScrollableGroup*>(mWidgetManager->getWidget(W_SCROLL))) {
        scroll->dollyToFromCurrentPosition(Vector2(0.0f, 0.1f), 0.125f);
    }
}

// Leaves the screen once; repeated presses during the transition are ignored, as a second pop
// would take another screen with it.
void Screen_Collection::backKeyPressed() {
    if (mBackPressed) {
        return;
    }
    mBackPressed = true;
    // Without this the next visit would open at the last bonus level instead of at the top.
    GameSettings::currentLevelIsBonus = false;
    int const count = Vostrel::ScreenManager::getScreenCount();
    // With no screen below, popping would leave none, so the chapter select is opened instead.
    if (count <= 1) {
        ScreenSettings::goChapterSelect(false, PropertyList());
        return;
    }
    Vostrel::ScreenManager::popScreen(false);
    // count dates from before the pop, so count - 2 is the index of the screen beneath: with three
    // screens, index 1.
    Vostrel::GameScreen* below = Vostrel::ScreenManager::getScreenAt(count - 2);
    if (below && below->getName() == SCREEN_RESULTS_PORTAL) {
        below->pause(false);
        // The results page stopped its own updates (and so its buttons) when it opened us.
        if (auto* results = dynamic_cast<Screen_ResultsPortal*>(below)) {
            results->setActive(true);
        }
        // The name check above is what justifies the static cast to TQScreen.
        if (auto* character = dynamic_cast<Vostrel::Widget_Animation*>(
                static_cast<TQScreen*>(below)->getWidgetManager()->getWidget(1006))) {
            character->getActor().resumeSounds();
        }
    }
    PropertyList list;
    list[Vostrel::Transition::tk_pauseLength] = TumbelConstants::DEFAULT_TRANSITION_FADE_PAUSE_LENGTH;
    // The pop and the fade belong together, so the results page is woken before the change is
    // committed.
    Vostrel::ScreenManager::commitScreenChanges(1u, TumbelConstants::DEFAULT_TRANSITION_FADE_LENGTH, list);
}

// ---- life cycle ---------------------------------------------------------------------------

void Screen_Collection::update(float dt, bool isTop) {
    (void)isTop;
    // isTop is ignored, so a jiggle and the widgets go on moving while a dialogue lies over the
    // page. The jiggle is applied before the manager's own update of the same frame.
    for (auto& entry : mButtons) {
        ButtonJiggle::step(mWidgetManager->getWidget(entry.first), mBounceCurve.get(), entry.second.jiggleTime, dt);
    }
    mWidgetManager->update(dt);
}

void Screen_Collection::draw(int layer) {
    // Nothing is drawn on the pass for layer 0.
    if (layer == 0) {
        return;
    }
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    _setPixelProjection();
    // The three ranges join without gap or overlap and cover widget layers 0 to 100; a widget on a
    // higher layer would not appear.
    mWidgetManager->drawLayerRange(mSpriteBatch, 0, 1);
    mWidgetManager->drawLayerRange(mSpriteBatch, 2, 2);
    mWidgetManager->drawLayerRange(mSpriteBatch, 3, 100);
    mSpriteBatch.flush();
}

} // namespace Tumbel
