/*
 * Turns the challenge rows of the game database into panels copied from the template widgets of an
 * XML layout, and starts the level behind a pressed button. enter() loads the layout; the load
 * callback gathers the templates, leads one row iterator through the panels and then wraps the
 * result in a scrolling group. Building a panel fills two maps keyed by button pointer, which
 * handleEvent searches to tell a challenge from a bonus level. The panels have to exist before the
 * scrolled content is built, because its height is measured from the widgets found by id.
 */
#include "game/screens/menus/Screen_Challenges.h"

#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "Vostrel/widgets/Widget_ScrollableGroup.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"

#include <algorithm>

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::PropertyList;
using Vostrel::SqlValues;
using Vostrel::Vector2;
using Vostrel::Widget;
using Vostrel::Widget_Label;
using Vostrel::Widget_PushButton;

namespace {

char const* const kTag = "Screen_Challenges";
// Looks of a completed panel's number button: this one once its bonus level has been finished at
// least once, the next one until then.
char const* const kIconPlayed = "/Tumbel/Textures/zelk_ui_lev_icon_1_ballony.png";
char const* const kIconUnplayed = "/Tumbel/Textures/zelk_ui_lev_icon_0_ballony.png";
char const* const kBadgeUnlocked = "/Tumbel/Textures/zelk_badge_challenge_unlocked.png";

Vostrel::SharedPtr<Vostrel::Texture> texture(std::string const& path) {
    return Vostrel::TextureManager::getManager()->getTexture(path);
}

// Accepts null and then returns an empty pointer, so a caller can pass the result of a lookup
// without testing it.
Vostrel::SharedPtr<Vostrel::Texture> textureOf(Widget const* widget) {
    return widget ? widget->getTexture(0) : Vostrel::SharedPtr<Vostrel::Texture>();
}

// Picks the smaller width factor, 0.6 instead of 0.7, for the challenge texts in _addPanel.
bool sixtyPercentLanguage() {
    switch (Vostrel::TextManager::mCurrentLanguage) {
    case Vostrel::JAPANESE:
    case Vostrel::CHINESE_SIMPLIFIED:
    case Vostrel::CHINESE_TRADITIONAL:
    case Vostrel::RUSSIAN:
        return true;
    default:
        return false;
    }
}

} // namespace

// The layout's templates, read before any panel widget takes their ids.
struct Screen_Challenges::Templates {
    // A lookup that fails, or finds a widget of another kind, leaves its pointer null and so
    // counts as missing.
    Widget_Label* panel = nullptr;
    Widget_Label* title = nullptr;
    Widget_Label* text[NUM_BULLETS_PER_LIST] = {};
    Widget_Label* footer = nullptr;
    Widget_Label* line[NUM_LINES_PER_LIST] = {};
    Widget_PushButton* button[NUM_BULLETS_PER_LIST] = {};
    Widget_PushButton* number = nullptr;
    // Plain widgets, since nothing but their texture is read.
    Widget* doneLook[NUM_BULLETS_PER_LIST] = {};
    Widget_Label* badge = nullptr;

    // Has to hold before _addPanel runs, which uses these pointers without testing them. The done
    // looks are left out because they pass through textureOf, which takes null.
    bool complete() const {
        bool all = panel && title && footer && number && badge;
        for (int j = 0; j < NUM_BULLETS_PER_LIST; ++j) {
            all = all && text[j] && button[j];
        }
        for (int k = 0; k < NUM_LINES_PER_LIST; ++k) {
            all = all && line[k];
        }
        return all;
    }
};

char const* const Screen_Challenges::kLayout = "/Tumbel/Data/SN_Challenges.xml";
char const* const Screen_Challenges::kSpecialLevel = "/Tumbel/Levels/mining_lazer";
char const* const Screen_Challenges::kBonusPack = "LP_BONUS_ZELK";

Screen_Challenges::Screen_Challenges()
    : Screen_ScrollGroup(SCREEN_CHALLENGES), Vostrel::MessageReceiver(Vostrel::MC_Game),
      mPanelTexture("/Tumbel/Textures/zelk_challenge_panel.png") {
    mWidgetManager->mMultipleFingers = true;
}

Screen_Challenges::~Screen_Challenges() {}

void Screen_Challenges::enter() {
    Screen_ScrollGroup::enter();
    PropertyList view;
    view["location"] = "screen_challenges";
    GameSettings::sendAnalyticsEvent("page_view", view);
    // Zero for x leaves the background tiles moving vertically only, at three times the shared
    // speed.
    mTileSpeed = Vector2(TumbelConstants::LINES_TILE_SPEED.x * 0.0f, TumbelConstants::LINES_TILE_SPEED.y * 3.0f);
    _buildUI();
}

void Screen_Challenges::_buildUI() {
    Vostrel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetManager, Vostrel::CreateMemberCallbackPtr(*this, &Screen_Challenges::_finishedLoadingWidgets));
}

// Runs when the layout load reports its result. It gives up step by step: a failed load leaves the
// frame unprepared, while missing templates, another storyline or an empty table end it after
// _setupWidgets with no panel built.
void Screen_Challenges::_finishedLoadingWidgets(void* data) {
    int32_t const* result = static_cast<int32_t const*>(data);
    if (!result || *result != Vostrel::WidgetHelper::kLoadOK) {
        Vostrel::Logger::printf(kTag, 4, "Screen_Challenges - layout [%s] did not load; only back works\n", kLayout);
        return;
    }
    _setupWidgets();
    Vostrel::WidgetManager& wm = *mWidgetManager;
    // Panel 0 reuses the template ids, for example 8100 for its background and 8600 to 8602 for
    // its buttons. Once it is added, a lookup by id can no longer be relied on to find the
    // template, so the pointers are kept here for all panels.
    Templates t;
    t.panel = dynamic_cast<Widget_Label*>(wm.getWidget(W_PANEL));
    t.title = dynamic_cast<Widget_Label*>(wm.getWidget(W_TITLE));
    t.footer = dynamic_cast<Widget_Label*>(wm.getWidget(W_FOOTER));
    t.number = dynamic_cast<Widget_PushButton*>(wm.getWidget(W_NUMBER_BUTTON));
    t.badge = dynamic_cast<Widget_Label*>(wm.getWidget(W_BADGE));
    for (int j = 0; j < NUM_BULLETS_PER_LIST; ++j) {
        t.text[j] = dynamic_cast<Widget_Label*>(wm.getWidget(W_TEXT + j));
        t.button[j] = dynamic_cast<Widget_PushButton*>(wm.getWidget(W_CHALLENGE_BUTTON + j));
        t.doneLook[j] = wm.getWidget(W_DONE_LOOK + j);
    }
    for (int k = 0; k < NUM_LINES_PER_LIST; ++k) {
        t.line[k] = dynamic_cast<Widget_Label*>(wm.getWidget(W_LINE + k));
    }
    if (!t.complete()) {
        Vostrel::Logger::printf(kTag, 4, "Screen_Challenges - layout [%s] lacks panel templates; no panels\n",
                                kLayout);
        return;
    }

    // Only the bonus character's storyline has challenges; any other reads no row.
    bool const zelk = GameSettings::currentStoryline == TumbelConstants::STORYLINE_ZELK;
    if (!zelk) {
        return;
    }
    // _addPanel reads these columns by position, 0 to 3, so a change of order here must be made
    // there too.
    std::string const columnsRead = columns({ch(CH_ID), ch(CH_Desc), ch(CH_LevelName), ch(CH_Completed)});
    // Whole panels only: 7 rows give 7 / 3 = 2 panels, and the seventh row is not shown. A
    // negative count is treated as zero.
    int panels = std::max(0, Vostrel::DatabaseManager::numResults(columnsRead, kZelkChallengeInfo, std::string())) /
                 NUM_BULLETS_PER_LIST;
    if (panels > kMaxPanels) {
        Vostrel::Logger::printf(kTag, 3, "Screen_Challenges - %d panels of challenges; the first %d are shown\n",
                                panels, kMaxPanels);
        panels = kMaxPanels;
    }
    // One iterator serves all panels. It is moved to the first row here, because _addPanel expects
    // to start on a row it has not read yet.
    Vostrel::DatabaseIterator rows(kKey, columnsRead, kZelkChallengeInfo);
    if (!rows.next()) {
        return;
    }
    // Distance between the tops of neighbouring panels: a panel 400 high whose centre lies at y
    // 300 gives 400 + 75 = 475, which leaves a gap of 75.
    float const pitch = t.panel->getBaseSize().y + 0.25f * t.panel->getWorldPosition2D().y;
    bool more = true;
    for (int p = 0; p < panels && more; ++p) {
        _addPanel(p, pitch, t, rows, more);
        // Counted after each panel, so the total stays right if the rows run out before the
        // planned number.
        mPanelCount = p + 1;
    }
    _buildScrolledContent();
    _readyTransition();
}

// Builds the widgets of one panel by copying the templates and shifting them down by p times the
// pitch. On entry the iterator stands on the panel's first challenge; on return it stands on the
// next panel's first, or more is false. The completed flag gathered over the rows then decides the
// footer text, the number and whether the bonus level opens.
void Screen_Challenges::_addPanel(int p, float pitch, Templates const& t, Vostrel::DatabaseIterator& rows,
                                  bool& more) {
    Vostrel::WidgetManager& wm = *mWidgetManager;
    Vector2 const offset(0.0f, float(p) * pitch);
    // Copies place, size and layer of a template, but not its colours; callers that need those set
    // them afterwards.
    auto labelFrom = [&offset](Widget_Label const* templ, int id, Vostrel::SharedPtr<Vostrel::Texture> picture) {
        auto* label = new Widget_Label(id, templ->getWorldPosition2D() + offset, templ->getBaseSize(), picture);
        label->setLayer(templ->getLayer());
        return label;
    };
    auto textLabel = [&](Widget_Label const* templ, int id, Vostrel::Widget_Label::HAlign align,
                         Vostrel::Color const& colour) {
        Widget_Label* label = labelFrom(templ, id, textureOf(templ));
        label->setFont("normal");
        label->setTextEdgePaddingPercentSize(0.0f);
        label->mVAlign = Widget_Label::VALIGN_CENTER;
        label->mHAlign = align;
        label->mTextColor = colour;
        return label;
    };
    auto buttonFrom = [&offset](Widget_PushButton const* templ, int id, std::string const& text, float padX,
                                float padY) {
        auto* button = new Widget_PushButton(id, templ->getWorldPosition2D() + offset, templ->getBaseSize(),
                                             templ->getTexture(), false);
        button->setLayer(templ->getLayer());
        button->setDisplayText(text);
        button->setFont("outlined");
        // Padding is given as a share of the button's size, so 0.525 on a button 200 wide becomes
        // 105. Text, font and padding are all set before _resizeFont, so that it has the final
        // values to work with.
        button->mHorizontalTextPadding = padX * button->getBaseSize().x;
        button->mVerticalTextPadding = padY * button->getBaseSize().y;
        button->_resizeFont();
        button->mTextOffset = templ->mTextOffset;
        button->mTextHilightOffset = templ->mTextHilightOffset;
        button->mTextColor = templ->mTextColor;
        return button;
    };

    // Starts true and is cleared by the first challenge that is not done.
    bool completed = true;
    // Panels alternate: those with an odd p take the second panel picture, the others keep the
    // template's.
    Widget_Label* background =
        labelFrom(t.panel, W_PANEL + p, p % 2 == 1 ? texture(mPanelTexture) : textureOf(t.panel));
    PropertyList number;
    number["d"] = p + 1;
    Widget_Label* title = textLabel(t.title, W_TITLE + p, Widget_Label::HALIGN_CENTER, t.title->mTextColor);
    title->setText(Vostrel::StringHelper::formatString(Vostrel::TextManager::getString("ZELK_CHALLENGE_NUMBER"),
                                                       number));
    float const textFactor = sixtyPercentLanguage() ? 0.6f : 0.7f;
    for (int j = 0; j < NUM_BULLETS_PER_LIST; ++j) {
        int const id = rows.getIntAtIndex(0);
        std::string const desc = rows.getStringAtIndex(1);
        std::string const levelName = rows.getStringAtIndex(2);
        bool const done = rows.getBoolAtIndex(3);
        // Shown in place of the title if the level table has no row for this file name.
        std::string name = "ERR";
        Vostrel::DatabaseIterator level(kKey, li(LI_Name), kLevelInfo, eq(li(LI_Filename)), SqlValues{levelName});
        if (level.next()) {
            name = Vostrel::TextManager::getString(level.getStringAtIndex(0));
        }
        PropertyList parts;
        parts["L"] = GameSettings::levelShorthand(levelName, true);
        parts["N"] = name;
        std::string const text =
            Vostrel::StringHelper::formatString(Vostrel::TextManager::getString("CHALLENGE_TITLE"), parts) + "\n" +
            Vostrel::TextManager::getString(desc);
        // Three ids per panel: the second text of panel 2 gets 8300 + 3 * 2 + 1 = 8307, and its
        // button 8607. All three texts take the colour of the first template, though each has its
        // own place.
        Widget_Label* label =
            textLabel(t.text[j], W_TEXT + 3 * p + j, Widget_Label::HALIGN_LEFT, t.text[0]->mTextColor);
        Widget_PushButton* button = buttonFrom(t.button[j], W_CHALLENGE_BUTTON + 3 * p + j,
                                               GameSettings::levelShorthand(levelName, false), 0.525f, 0.675f);
        wm.addWidget(label, 3);
        wm.addWidget(button, 1);
        ScreenSettings::fitTextToWidth(label, text, textFactor);
        // Maps the button to the challenge's database id, which handleEvent needs to look the
        // challenge up again.
        mChallengeButtons[button] = id;
        if (done) {
            button->setTexture(textureOf(t.doneLook[j]));
        } else {
            completed = false;
        }
        // Advancing after the row is used leaves the iterator ready for the next panel. After the
        // very last row this fails at j = 2, when the panel already has its three challenges, and
        // more = false ends the caller's loop.
        if (!rows.next()) {
            more = false;
            break;
        }
    }
    for (int k = 0; k < NUM_LINES_PER_LIST; ++k) {
        // Four ids per panel: the last permitted panel, p = 24, uses 8596 to 8599 and ends just
        // below the challenge buttons at 8600.
        Widget_Label* line = labelFrom(t.line[k], W_LINE + 4 * p + k, textureOf(t.line[k]));
        line->mBackgroundColor = t.line[k]->mBackgroundColor;
        wm.addWidget(line, 3);
    }
    Widget_Label* footer = textLabel(t.footer, W_FOOTER + p, Widget_Label::HALIGN_CENTER, t.footer->mTextColor);
    // Russian may use the full width for the footer, the other languages 0.7 of it.
    ScreenSettings::fitTextToWidth(
        footer, Vostrel::TextManager::getString(completed ? "CHALLENGE_COMPLETE" : "BONUS_LEVEL_LOCKED"),
        Vostrel::TextManager::mCurrentLanguage == Vostrel::RUSSIAN ? 1.0f : 0.7f);
    // Until the panel is completed the button has no number and no entry in mBonusLevelButtons, so
    // pressing it starts no level.
    Widget_PushButton* numberButton =
        buttonFrom(t.number, W_NUMBER_BUTTON + p, completed ? std::to_string(p + 1) : std::string(), 0.525f, 0.525f);
    Widget_Label* badge = labelFrom(t.badge, W_BADGE + p, textureOf(t.badge));
    wm.addWidget(background, 3);
    wm.addWidget(title, 3);
    wm.addWidget(footer, 3);
    wm.addWidget(numberButton, 1);
    wm.addWidget(badge, 2);
    if (completed) {
        _unlockBonusLevel(p, numberButton, badge);
    }
}

// Panel p opens the p-th level of the bonus pack, in table order.
void Screen_Challenges::_unlockBonusLevel(int p, Widget_PushButton* number, Widget* badge) {
    Vostrel::DatabaseIterator levels(kKey, columns({li(LI_Unlocked), li(LI_TimesFinished), li(LI_Filename)}),
                                     kLevelInfo, eq(li(LI_PackName)), SqlValues{std::string(kBonusPack)});
    int finished = 0;
    bool found = false;
    // Rows before p are passed over by position; for p = 2 the third row is used and the loop
    // stops there.
    for (int index = 0; levels.next(); ++index) {
        if (index != p) {
            continue;
        }
        found = true;
        std::string const file = levels.getStringAtIndex(2);
        mBonusLevelButtons[number] = file;
        finished = levels.getIntAtIndex(1);
        if (!levels.getBoolAtIndex(0)) {
            // The values follow the order of the placeholders: 1 for the unlocked column, then the
            // file name that selects the row.
            Vostrel::DatabaseManager::updateEntry(kLevelInfo, eq(li(LI_Unlocked)), eq(li(LI_Filename)),
                                                  SqlValues{1, file});
        }
        break;
    }
    // With more completed panels than levels in the pack, the surplus panels have nothing to start
    // and hide their number.
    if (!found) {
        number->setVisible(false);
    }
    number->setTexture(texture(finished > 0 ? kIconPlayed : kIconUnplayed));
    badge->setTexture(0, texture(kBadgeUnlocked));
}

// Everything from the special button to the badges scrolls in one group that reaches from
// the head of the list to a little below the lowest widget.
void Screen_Challenges::_buildScrolledContent() {
    Vostrel::WidgetManager& wm = *mWidgetManager;
    auto* group = dynamic_cast<Vostrel::Widget_Group*>(wm.getWidget(W_CONTENT_GROUP));
    Widget* head = wm.getWidget(W_HEAD);
    if (!group || !head) {
        Vostrel::Logger::printf(kTag, 4, "Screen_Challenges - no content group (13000) or head (18000)\n");
        return;
    }
    float bottom = 0.0f;
    // The range runs from the special button past the last badge; ids without a widget are
    // skipped. y grows downwards, so the largest lower edge found marks the end of the content.
    for (int id = W_SPECIAL_LEVEL; id <= 9299; ++id) {
        if (Widget* widget = wm.getWidget(id)) {
            group->addWidget(widget);
            bottom = std::max(bottom, widget->getWorldPosition2D().y + widget->getSize().y / 2.0f);
        }
    }
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    float const m = 0.05f * screen.y;
    float const top = head->getWorldPosition2D().y;
    // The group's own box only; its members stay where they were laid out.
    group->Widget::setLocalPosition2D(Vector2(0.5f * screen.x, (top + bottom + m) / 2.0f));
    // With the head at 100, bottom at 1000 and a screen 800 high, m is 40: the centre lies at 570
    // and the height is 940, so the box reaches from 100 to 1040.
    group->setBaseSize(Vector2(group->getBaseSize().x, bottom + m - top));
    group->addWidget(head);
    if (Widget* headB = wm.getWidget(W_HEAD_B)) {
        group->addWidget(headB);
    }
    // The arrows watch the list itself: their content box takes the group's box and
    // scrolls with it.
    if (Widget* content = wm.getWidget(W_CONTENT + mCurrentTab)) {
        content->setLocalPosition2D(group->getLocalPosition2D());
        content->setBaseSize(group->getBaseSize());
        group->addWidget(content);
    }
    auto* scroll = new Vostrel::Widget_ScrollableGroup(W_SCROLL, screen * 0.5f, screen);
    scroll->setGroup(group);
    scroll->setDirectionMask(Vector2(0.0f, 1.0f));
    // Starts at the top of the list; the jump to the last attempt below replaces this when it
    // applies.
    scroll->snapTo(Vector2(0.0f, -1.0f));
    wm.addWidget(scroll, 0);
    int const last = GameSettings::lastChallengeAttempt;
    // Returns to the button pressed last. The first panel's buttons, 8600 to 8602 and 8700, are
    // left out because that panel is in view at the top anyway. The lookup covers an id that this
    // build did not create.
    if (last != -1 && last > 8602 && last != W_NUMBER_BUTTON && wm.getWidget(last)) {
        scroll->snapTo(last);
    }
}

// ---- actions ------------------------------------------------------------------------------

void Screen_Challenges::handleEvent(int widgetId, Widget::WidgetActionRet const&, Widget* widget) {
    // Once closing, the list pops itself: a level started now would be popped with it,
    // leaving no screen at all.
    if (mClosing) {
        return;
    }
    if (widgetId == W_BACK) {
        backKeyPressed();
        return;
    }
    if (widgetId == W_SPECIAL_LEVEL) {
        // Returns before the challenge flags and lastChallengeAttempt are touched, so this level
        // does not change where the list opens next time.
        GameSettings::goPlayLevel(kSpecialLevel, false, -1, false);
        Vostrel::AchievementManager::getInstancePtr()->reportAchievement("ACH_MINING_LASER", 100.0f, true, false);
        return;
    }
    GameSettings::challenge2game = true;
    // Searched by pointer, not by id: the two maps decide whether the press means a challenge or a
    // bonus level.
    auto const challenge = mChallengeButtons.find(widget);
    auto const bonus = mBonusLevelButtons.find(widget);
    if (challenge != mChallengeButtons.end()) {
        bool available = false;
        std::string levelFile;
        std::string requirements;
        // Only levelFile is used of the three values filled in here.
        GameSettings::getChallengeInfo(challenge->second, available, levelFile, requirements);
        GameSettings::currentLevelIsChallenge = true;
        GameSettings::goPlayLevel(levelFile, true, challenge->second, false);
    } else if (bonus != mBonusLevelButtons.end()) {
        GameSettings::currentLevelIsChallenge = false;
        // The bonus results page replays the level by this name, as after the collection.
        GameSettings::mCurrentBonusFileName = bonus->second;
        GameSettings::goPlayLevel(bonus->second, false, -1, false);
    }
    // Kept as a widget id for _buildScrolledContent. It finds the same button again as long as the
    // rows come in the same order.
    GameSettings::lastChallengeAttempt = widgetId;
}

void Screen_Challenges::update(float dt, bool isTop) {
    Screen_ScrollGroup::update(dt, isTop);
}

void Screen_Challenges::draw(int layer) {
    Screen_ScrollGroup::draw(layer);
}

} // namespace Tumbel
