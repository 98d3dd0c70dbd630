/*
 * Runs a sliding panel of toggles and, on Apply, carries out the chosen ones on the database, the
 * achievements and the game settings. The layout callback gathers the widgets into the panel, sets
 * their texts and asks for the build info, whose answer comes back through messageRx. One timer
 * drives the motion: positive while the panel slides in, 0 at rest, negative while it slides out,
 * with the pop at the end. Apply and the language button finish by refreshing the screen stack,
 * and both are ignored once the menu is closing.
 */
#include "game/screens/tools/Screen_DebugMenu.h"

#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_Toggle.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/menus/MenuActions.h"
#include "game/screens/tools/ToolWidgets.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstants.h"
#include "game/settings/TumbelGame.h"

#include <cmath>
#include <string>
#include <vector>

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::SqlValues;

namespace {

char const* const kTag = "Screen_DebugMenu";
char const* const kBonusPack = "LP_BONUS";
char const* const kZelkBonusPack = "LP_BONUS_ZELK";

// The ease of the slide: 0 at rest, 1 a whole panel height away.
float ease(float timer) {
    // The absolute value lets one curve serve both directions. At t = 0.25 the result is about
    // 0.15 and at t = 0.5 it is 0.5, so the panel moves slowly near both ends.
    float const t = Vostrel::getInterpVal(std::fabs(timer), 0.0f, Screen_DebugMenu::DEBUG_LENGTH);
    return 0.5f - 0.5f * std::cos(3.14159265f * t);
}

// The text of the label of toggle n; null keeps the layout's text.
char const* toggleText(int toggle, int storyline) {
    // With a storyline that is neither of the two, the collectibles and achievements labels keep
    // the layout's text, and the matching steps of _apply do nothing.
    bool const tumbel = storyline == TumbelConstants::STORYLINE_TUMBEL;
    bool const zelk = storyline == TumbelConstants::STORYLINE_ZELK;
    switch (toggle) {
    case Screen_DebugMenu::kResetToggle:
        return "Reset Database.";
    case Screen_DebugMenu::kUnlockLevelsToggle:
        return "Unlock all levels.";
    case Screen_DebugMenu::kTristarToggle:
        return "Tristar all levels.";
    case Screen_DebugMenu::kCollectiblesToggle:
        return tumbel ? "Unlock all collectibles."
                      : zelk ? "Complete all challenges and unlock bonus levels." : nullptr;
    case Screen_DebugMenu::kAchievementsToggle:
        return tumbel ? "Unlock all achievements." : zelk ? "Unlock all evil objects." : nullptr;
    case Screen_DebugMenu::kFingerDotToggle:
        return "Show finger dot.";
    case Screen_DebugMenu::kBonusLevelsToggle:
        return "Complete all bonus levels";
    case Screen_DebugMenu::kOverlayToggle:
        return "Show Debug Info Overlay";
    case 428:
        // Unlike null, an empty text is written to the label, and _placeToggles hides a toggle
        // whose label is empty.
        return "";
    default:
        return nullptr;
    }
}

// "TimesFinished = ?, TimesPlayed = ?" on the levels of one pack.
void finishPack(char const* pack) {
    // The values follow the order of the placeholders: the two assigned columns first, then the
    // pack name of the condition.
    Vostrel::DatabaseManager::updateEntry(kLevelInfo, eq(li(LI_TimesFinished)) + ", " + eq(li(LI_TimesPlayed)),
                                          eq(li(LI_PackName)), SqlValues{1, 1, pack});
}

void setUserValue(char const* event, int value) {
    // The value stands before the event name because the assignment's placeholder comes before the
    // condition's.
    Vostrel::DatabaseManager::updateEntry(userDataTable(), eq(ud(UD_EventValue)), eq(ud(UD_EventName)),
                                          SqlValues{value, event});
}

} // namespace

char const* const Screen_DebugMenu::kLayoutPath = "/Tumbel/Data/SN_DebugMenu.xml";
char const* const Screen_DebugMenu::kVersionLayoutPath = "/Tumbel/Data/SN_DebugMenu_Version.xml";

// The timer starts at its full length, so the first updates slide the panel in without a separate
// start call.
Screen_DebugMenu::Screen_DebugMenu()
    : TQScreen(SCREEN_DEBUG_MENU), Vostrel::MessageReceiver(Vostrel::MC_Game), mSlideTimer(DEBUG_LENGTH),
      mShowVersion(false), mClosing(false), mBackWaiting(false), mPanel(nullptr) {}

Screen_DebugMenu::~Screen_DebugMenu() {}

// Must run before enter, because _buildUI picks the layout by mShowVersion. For ReloadFonts the
// key's presence is enough, while ShowVersion has to be exactly 1.
void Screen_DebugMenu::loadPropertyList(Vostrel::PropertyList const& properties) {
    if (properties.keyExists("ReloadFonts")) {
        GameSettings::reloadGameFonts();
    }
    if (Vostrel::Property const* version = properties.getValueForKey("ShowVersion")) {
        mShowVersion = version->asInt() == 1;
    }
}

void Screen_DebugMenu::enter() {
    Vostrel::PropertyList page;
    page["location"] = "screen_debug_menu";
    GameSettings::sendAnalyticsEvent("page_view", page);
    _buildUI();
}

void Screen_DebugMenu::_buildUI() {
    Vostrel::WidgetHelper::loadWidgetsXML(mShowVersion ? kVersionLayoutPath : kLayoutPath, mWidgetManager,
                                          Vostrel::CreateMemberCallbackPtr(*this,
                                                                           &Screen_DebugMenu::_finishedLoadingWidgets));
}

void Screen_DebugMenu::_finishedLoadingWidgets(void* data) {
    if (!ToolWidgets::loaded(data)) {
        Vostrel::Logger::printf(kTag, 4, "Screen_DebugMenu - layout [%s] did not load\n",
                                mShowVersion ? kVersionLayoutPath : kLayoutPath);
        return;
    }
    Vostrel::Widget* panel = ToolWidgets::require(mWidgetManager, kPanelGroup, kTag);
    // With no panel, or a widget of another type under its id, the pointer stays null; _slide then
    // still runs its timer and pops the screen, but moves nothing.
    mPanel = panel && panel->getType() == Vostrel::WT_GROUP ? static_cast<Vostrel::Widget_Group*>(panel) : nullptr;
    if (mPanel) {
        // Joins the widgets whose ids follow the panel's, up to the build info label, so that
        // _slide can move them with a single offset. Ids the layout lacks are passed over.
        for (int id = kPanelGroup + 1; id <= kBuildInfoLabel; ++id) {
            if (Vostrel::Widget* member = mWidgetManager->getWidget(id)) {
                mPanel->addWidget(member);
            }
        }
    }
    // A label's id is its toggle's id plus a fixed offset, so subtracting the offset finds the
    // text. The texts have to be set before _placeToggles, which hides by empty text.
    for (int label = kFirstToggle + kToggleLabelOffset; label <= 448; ++label) {
        Vostrel::Widget_Label* widget = ToolWidgets::requireLabel(mWidgetManager, label, kTag);
        char const* text = toggleText(label - kToggleLabelOffset, GameSettings::currentStoryline);
        if (widget && text) {
            widget->setText(text);
        }
    }
    _placeToggles();
    // Comes after the texts are final, since a text changed later would not be counted in the
    // common scale.
    ScreenSettings::setTextToSmallestScale(mWidgetManager, 440, 450, -1);
    // This toggle and the overlay's start from the current settings because _apply writes back
    // whatever they show; otherwise pressing Apply for something else would change them.
    if (Vostrel::Widget_Toggle* finger = ToolWidgets::findToggle(mWidgetManager, kFingerDotToggle)) {
        finger->mState = GameSettings::showFingerTexture;
    }
    if (Vostrel::Widget_Toggle* overlay = ToolWidgets::findToggle(mWidgetManager, kOverlayToggle)) {
        overlay->mState = GameSettings::showDebugInfoOverlay;
    }
    if (Vostrel::Widget_Label* lines = ToolWidgets::requireLabel(mWidgetManager, kLinesLabel, kTag)) {
        lines->setTileAnimation(TumbelConstants::LINES_TILE_SPEED);
    }
    ToolWidgets::requireLabel(mWidgetManager, kBuildInfoLabel, kTag);
    if (mWidgetManager->getWidget(kApplyButton)) {
        // Apply reads these; one the layout lacks is reported here and skipped there.
        for (int id = kFirstToggle; id <= kOverlayToggle; ++id) {
            ToolWidgets::requireToggle(mWidgetManager, id, kTag);
        }
    }
    Vostrel::Logger::printf(kTag, 2, "Screen_DebugMenu - open%s\n", mShowVersion ? " in version mode" : "");
    Vostrel::PropertyList request;
    request["verbose"] = 1;
    // Sent last, so that the label the answer is written to has already been loaded.
    MenuActions::send(Vostrel::MID_RequestBuildInfo, request);
}

// Each toggle stands level with its label; a toggle whose label is empty hides with it.
void Screen_DebugMenu::_placeToggles() {
    for (int id = kFirstToggle; id <= kLastToggle; ++id) {
        Vostrel::Widget_Toggle* toggle = ToolWidgets::findToggle(mWidgetManager, id);
        if (!toggle) {
            continue;
        }
        Vostrel::Widget_Label* label = ToolWidgets::requireLabel(mWidgetManager, id + kToggleLabelOffset, kTag);
        if (!label) {
            continue;
        }
        // Takes just the height from the label: a toggle at (20, 5) with a label at (60, 90) moves
        // to (20, 90).
        toggle->setLocalPosition2D(Vostrel::Vector2(toggle->getLocalPosition2D().x, label->getLocalPosition2D().y));
        if (label->getText().empty()) {
            toggle->setVisible(false);
            label->setVisible(false);
        }
    }
}

void Screen_DebugMenu::update(float dt, bool) {
    mWidgetManager->update(dt);
    _slide(dt);
}

// Each step adds the difference between the eased position before and after it, so the steps sum
// to one panel height at any frame rate. With a height of 400, going from 1 to 0.5 moves the panel
// by -200. The layout therefore has to place the panel one height away from where it should rest.
void Screen_DebugMenu::_slide(float dt) {
    if (mSlideTimer == 0.0f) {
        return;
    }
    float const height = mPanel ? mPanel->getSize().y : 0.0f;
    float const before = ease(mSlideTimer);
    if (mSlideTimer > 0.0f) {
        mSlideTimer -= dt;
        if (!(mSlideTimer > 0.0f)) {
            // Rest is tested with an exact comparison to 0, so the timer has to be set to exactly
            // 0 here.
            mSlideTimer = 0.0f;
        }
        float const after = ease(mSlideTimer);
        if (mPanel) {
            mPanel->applyPositionOffset2D(Vostrel::Vector2(0.0f, -height * (before - after)));
        }
        // A back press made during the slide-in takes effect now, and the next update starts the
        // slide-out.
        if (mSlideTimer == 0.0f && mBackWaiting) {
            mBackWaiting = false;
            mSlideTimer = -DEBUG_LENGTH;
        }
        return;
    }
    // The timer climbs from minus the full length to 0 while the ease falls from 1 to 0 again. The
    // offsets are positive this time and undo the slide-in.
    mSlideTimer += dt;
    if (mSlideTimer >= 0.0f) {
        // Back at 0, later calls return at the top, so the pop is requested once.
        mSlideTimer = 0.0f;
        Vostrel::ScreenManager::popScreen(false);
        Vostrel::ScreenManager::commitScreenChanges();
    }
    float const after = ease(mSlideTimer);
    if (mPanel) {
        mPanel->applyPositionOffset2D(Vostrel::Vector2(0.0f, height * (before - after)));
    }
}

// Sets mClosing even while the panel is still sliding in, so buttons are ignored from the first
// press on. A negative timer needs no branch: it occurs only after mClosing has been set.
void Screen_DebugMenu::backKeyPressed() {
    if (mClosing) {
        return;
    }
    mClosing = true;
    if (mSlideTimer == 0.0f) {
        mSlideTimer = -DEBUG_LENGTH;
    } else if (mSlideTimer > 0.0f) {
        // Not lost: the menu leaves as soon as the panel rests.
        mBackWaiting = true;
    }
}

void Screen_DebugMenu::draw(int layer) {
    _drawWidgetPass(layer);
}

void Screen_DebugMenu::handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const&, Vostrel::Widget*) {
    // Once the menu is leaving, its own pop is queued at the end of the slide-out: a rebuild of
    // the stack now would have that pop take the rebuilt top screen with it.
    if (mClosing) {
        return;
    }
    switch (widgetId) {
    case kApplyButton:
        _apply();
        return;
    case kBackButton:
        backKeyPressed();
        return;
    case kLanguageButton:
        _nextLanguage();
        return;
    default:
        return;
    }
}

// A toggle the layout lacks counts as off, so _apply skips its step.
bool Screen_DebugMenu::_toggleOn(int id) const {
    Vostrel::Widget_Toggle* toggle = ToolWidgets::findToggle(mWidgetManager, id);
    return toggle && toggle->mState;
}

void Screen_DebugMenu::_apply() {
    using Vostrel::DatabaseManager;
    // Read once before the reset, so all the steps below work on the same storyline.
    int const storyline = GameSettings::currentStoryline;
    bool const tumbel = storyline == TumbelConstants::STORYLINE_TUMBEL;
    bool const zelk = storyline == TumbelConstants::STORYLINE_ZELK;
    Vostrel::PropertyList rebuilt;
    // The reset runs first, so that the steps after it change the fresh data instead of being
    // wiped by it.
    if (_toggleOn(kResetToggle)) {
        if (TumbelGame* game = TumbelGame::getInstance()) {
            game->resetUserDatabase(kKey);
        }
        // The language falls back to the system's, so the localization is reloaded, and the
        // rebuilt screens get ReloadFonts to load their fonts again.
        Vostrel::TextManager::mCurrentLanguage = static_cast<Vostrel::Language>(GameSettings::systemLanguage);
        MenuActions::send(Vostrel::MID_ReloadLocalization);
        Vostrel::AchievementManager::getInstancePtr()->resetAchievementProgress();
        rebuilt["ReloadFonts"] = 1;
    }
    if (_toggleOn(kUnlockLevelsToggle)) {
        // The bonus pack's levels are left out here; kBonusLevelsToggle deals with them. In the
        // other packs TimesPlayed becomes 1 even where it was higher.
        DatabaseManager::updateEntry(kLevelInfo, eq(li(LI_Unlocked)), li(LI_PackName) + " <> ?", SqlValues{1, kBonusPack});
        DatabaseManager::updateEntry(kLevelInfo, eq(li(LI_TimesPlayed)), li(LI_PackName) + " <> ?",
                                     SqlValues{1, kBonusPack});
        DatabaseManager::updateEntry(kLevelPackInfo, eq(lp(LP_Unlocked)), lp(LP_ID) + " >= ?", SqlValues{1, 0});
    }
    if (_toggleOn(kTristarToggle)) {
        DatabaseManager::updateEntry(kLevelInfo, eq(li(LI_Stars)), "", SqlValues{3});
        setUserValue("RateMePromptEligible", 1);
        // Stores one less than the finished total, so 12 becomes 11. The sum is taken before the
        // steps below mark bonus levels as finished, so it does not include what they add.
        int const finished = DatabaseManager::sumColAsInt(li(LI_TimesFinished), kLevelInfo, "");
        setUserValue("RateMePromptNumToPrompt", finished - 1);
    }
    if (_toggleOn(kCollectiblesToggle)) {
        if (tumbel) {
            DatabaseManager::updateEntry(kCollectibleInfo, eq(ci(CI_Unlocked)), "", SqlValues{1});
        } else if (zelk) {
            DatabaseManager::updateEntry(kZelkChallengeInfo, eq(ch(CH_Completed)), "", SqlValues{1});
            finishPack(kZelkBonusPack);
        }
    }
    if (_toggleOn(kAchievementsToggle)) {
        if (tumbel) {
            Vostrel::AchievementManager* achievements = Vostrel::AchievementManager::getInstancePtr();
            // The ids are copied first, so the walk over the map is over before reportAchievement
            // runs and cannot be disturbed by it.
            std::vector<std::string> ids;
            for (auto const& entry : achievements->getAchievementMap()) {
                ids.push_back(entry.first);
            }
            for (std::string const& id : ids) {
                achievements->reportAchievement(id, 100.0f, true, false);
            }
        } else if (zelk) {
            Vostrel::Logger::printf(kTag, 3, "Screen_DebugMenu - the bonus character keeps no table of evil "
                                             "objects; nothing changes\n");
        }
    }
    if (_toggleOn(kBonusLevelsToggle)) {
        if (tumbel) {
            finishPack(kBonusPack);
        } else if (zelk) {
            finishPack(kZelkBonusPack);
        }
    }
    // Looks for the toggle itself instead of using _toggleOn, because a missing toggle must leave
    // the overlay as it is, not switch it off.
    if (Vostrel::Widget_Toggle* overlay = ToolWidgets::findToggle(mWidgetManager, kOverlayToggle)) {
        GameSettings::showDebugInfoOverlay = overlay->mState;
        if (overlay->mState) {
            Vostrel::ScreenManager::initDebugInfoOverlay(SCREEN_DEBUG_INFO_OVERLAY);
        } else {
            Vostrel::ScreenManager::destroyDebugInfoOverlay();
        }
    }
    if (Vostrel::Widget_Toggle* finger = ToolWidgets::findToggle(mWidgetManager, kFingerDotToggle)) {
        GameSettings::showFingerTexture = finger->mState;
    }
    // Comes last, so the refreshed screens find the data and settings already changed. The list is
    // empty unless the reset ran.
    ScreenSettings::refreshStack(rebuilt, 1, true);
}

// Works at once without Apply, and writes none of the flipped toggles.
void Screen_DebugMenu::_nextLanguage() {
    GameSettings::nextLanguage();
    Vostrel::PropertyList rebuilt;
    rebuilt["ReloadFonts"] = 1;
    ScreenSettings::refreshStack(rebuilt, 0, false);
}

// Consumes the build info answer and lets other messages pass on by returning false.
bool Screen_DebugMenu::messageRx(Vostrel::Message const& message) {
    if (message.mID != Vostrel::MID_NotifyBuildInfo) {
        return false;
    }
    _showBuildInfo(message.mProperties);
    return true;
}

void Screen_DebugMenu::_showBuildInfo(Vostrel::PropertyList const& answer) {
    // A part the answer lacks stays empty.
    auto text = [&answer](char const* key) {
        Vostrel::Property const* value = answer.getValueForKey(key);
        return value ? value->asString() : std::string();
    };
    // Stays -1, and is shown as such, when the settings table has no DatabaseVersion row.
    int databaseVersion = -1;
    Vostrel::DatabaseIterator row(kKey, st(ST_Value), kSettings, eq(st(ST_Name)), SqlValues{"DatabaseVersion"});
    if (row.next()) {
        databaseVersion = row.getIntAtIndex(0);
    }
    // With build info "A", version "1.2" and database version 7 the label shows three lines: A,
    // then 1.2, then DB Version: 7.
    std::string const version = text("version") + "\nDB Version: " + std::to_string(databaseVersion);
    if (Vostrel::Widget_Label* label = ToolWidgets::requireLabel(mWidgetManager, kBuildInfoLabel, kTag)) {
        label->setText(text("buildInfo") + "\n" + version);
    }
}

} // namespace Tumbel
