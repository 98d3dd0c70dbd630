// The results page's content: the result keys a level hands over, a bonus level's stars
// from its times, the score labels, the three star objects, the notification line, the
// collectible icon, the title placement for some languages and the finished page restored
// after a lost graphics context.
#include "game/screens/Screen_ResultsPortal.h"

#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Language.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "game/objects/StarSeed.h"
#include "game/screens/Screen_Game.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstants.h"
#include "game/world/GameState.h"

#include <algorithm>

namespace Tumbel {

using Vostrel::Color;
using Vostrel::PropertyList;
using Vostrel::Vector2;
using Vostrel::Widget;
using Vostrel::Widget_Label;

namespace {

char const* const kTag = "KPTumbel";
Color const SCORE_COLOR(255, 255, 255, 255);
Color const MAXED_SCORE_COLOR(255, 255, 255, 255);
Color const kInvisible(0, 0, 0, 0);

void readInt(PropertyList const& list, char const* key, int& field) {
    if (list.keyExists(key)) {
        field = list[key].asInt();
    }
}

std::string twoDigits(int value) {
    return (value < 10 ? "0" : "") + Vostrel::StringHelper::intToStr(value);
}

} // namespace

// ---- Small helpers the page's files share -------------------------------------------------

Widget_Label* Screen_ResultsPortal::_label(int id) const {
    Widget* widget = mWidgetManager->getWidget(id);
    return widget && widget->getType() == Vostrel::WT_LABEL ? static_cast<Widget_Label*>(widget) : nullptr;
}

void Screen_ResultsPortal::_setLabel(int id, std::string const& text, Color const& color) {
    if (Widget_Label* label = _label(id)) {
        label->setText(text);
        label->mTextColor = color;
    }
}

int Screen_ResultsPortal::_overflowIconId() const {
    return GameSettings::currentStoryline == TumbelConstants::STORYLINE_BRAMP ? W_ACID_ICON : W_OVERFLOW_ICON;
}

bool Screen_ResultsPortal::_timeRowMaxed() const {
    return mScoreTime >= TumbelConstants::MAX_SCORE_TIME_BONUS;
}

bool Screen_ResultsPortal::_overflowRowMaxed() const {
    return mOverflowDropCount >= TumbelConstants::MAX_SCORE_OVERFLOW_DROPS;
}

void Screen_ResultsPortal::_collectRows() {
    mRows.clear();
    for (int id : {int(W_TIME_ICON), int(W_TIME_LABEL), int(W_STARS_ICON), int(W_STARS_LABEL), int(W_OVERFLOW_LABEL),
                   _overflowIconId(), int(W_BURST), int(W_TOTAL_LABEL)}) {
        Widget* widget = mWidgetManager->getWidget(id);
        mRows.emplace_back(widget, widget ? widget->getLocalPosition2D() : Vector2());
    }
}

void Screen_ResultsPortal::_clearStarObjects() {
    for (StarSeed*& star : mStarObjects) {
        delete star;
        star = nullptr;
    }
    for (Vector2& size : mStarSpriteSizes) {
        size = Vector2();
    }
}

void Screen_ResultsPortal::_hideFirstStarSprite(int index) {
    StarSeed* star = getStarObject(index);
    if (!star) {
        return;
    }
    Vostrel::Sprite* first = star->getBackgroundSprite(0);
    if (!first) {
        first = star->getMainSprite(0);
    }
    if (first) {
        first->setTint(kInvisible);
    }
}

void Screen_ResultsPortal::_showPageButtons(bool visible) {
    for (int id : {int(W_TITLE), int(W_REPLAY), int(W_LEVELS), int(W_NEXT), int(W_MAIN_MENU)}) {
        setWidgetVisible(id, visible);
    }
    setWidgetVisible(W_REWIND, visible && !mIsBonus);
    // Leaving for the home screen is for the hidden level's page; the others go to the menu.
    setWidgetVisible(W_HOME, visible && GameSettings::currentLevelIsSecret);
    if (GameSettings::currentLevelIsSecret) {
        setWidgetVisible(W_MAIN_MENU, false);
    }
}

// ---- Content -------------------------------------------------------------------------------

void Screen_ResultsPortal::updateUI(PropertyList const& results) {
    _clearStarObjects();
    mProperties = results;
    _updateWidgetsWithLoadedProperties(results);
}

void Screen_ResultsPortal::_updateWidgetsWithLoadedProperties(PropertyList const& results) {
    // A short gag can bring the reveal before the results: it is run again with them, and
    // the music armed by the gag stays armed.
    bool const revealAsked = mScoreUIShown && !mIsBonus;
    mResultsMusicArmed = revealAsked && mResultsMusicArmed;
    mScoreUIShown = false;
    _readResults(results);
    _resetUI();
    if (mTimeUsed != -1) {
        _setLabel(W_TIME_USED, _getTime(mTimeUsed),
                  _label(W_TIME_USED) ? _label(W_TIME_USED)->mTextColor : SCORE_COLOR);
    }
    if (mIsBonus) {
        _rateBonusTime();
    }
    _createStarObjects();
    if (mIsBonus) {
        _startScoreBonus();
    }
    _setLabel(W_NOTIFICATION, "", _label(W_NOTIFICATION) ? _label(W_NOTIFICATION)->mTextColor : SCORE_COLOR);
    if (Widget_Label* subtitle = _label(W_SUBTITLE)) {
        subtitle->setText("");
    }
    _placeTitlesForLanguage();
    _showCollectible();
    _showPageButtons(true);
    _startNotifications();
    _announceResultsShown();
    if (revealAsked) {
        _showScoreUI(nullptr);
    }
}

// The result keys the level handed over; a key left out keeps the value it had.
void Screen_ResultsPortal::_readResults(PropertyList const& results) {
    int stars = int(mStars);
    readInt(results, "Stars", stars);
    mStars = float(stars);
    readInt(results, "BonusTime", mBonusTime);
    readInt(results, "OverflowDropCount", mOverflowDropCount);
    readInt(results, "ScoreStars", mScoreStars);
    readInt(results, "ScoreTime", mScoreTime);
    readInt(results, "ScoreOverflow", mScoreOverflow);
    readInt(results, "ScoreTotal", mScoreTotal);
    if (results.keyExists("IsHighScore")) {
        mIsHighScore = results["IsHighScore"].asInt() != 0;
    }
    if (results.keyExists("CollectibleID")) {
        mCollectibleID = results["CollectibleID"].asString();
    }
    readInt(mProperties, "TimeUsed", mTimeUsed);
    readInt(mProperties, "TimeRequired", mTimeRequired);
}

// A bonus level's stars come from its time; the time the next star needed is shown.
void Screen_ResultsPortal::_rateBonusTime() {
    int const t = mTimeRequired;
    int const u = mTimeUsed;
    int const three = int(float(t) * TumbelConstants::BONUS_3_STAR_MULTIPLIER);
    int const two = int(float(t) * TumbelConstants::BONUS_2_STAR_MULTIPLIER);
    int const one = int(float(t) * TumbelConstants::BONUS_1_STAR_MULTIPLIER);
    int const stars = u <= three ? 3 : u <= two ? 2 : u <= one ? 1 : 0;
    mStars = float(stars);
    mTimeRequirementIcon = nullptr;
    mTimeRequirementLabel = nullptr;
    if (u - t >= 1) {
        int const needed[] = {one, two, three};
        mTimeRequirementLabel = _label(W_TIME_NEEDED);
        mTimeRequirementIcon = mWidgetManager->getWidget(W_TIME_MARK_0 + stars);
        if (mTimeRequirementLabel) {
            mTimeRequirementLabel->setText(_getTime(needed[stars]));
        }
    }
    for (int id : {int(W_REPLAY), int(W_LEVELS), int(W_COLLECTION)}) {
        Widget* widget = mWidgetManager->getWidget(id);
        if (widget && widget->getType() == Vostrel::WT_PUSH_BUTTON) {
            static_cast<Vostrel::Widget_PushButton*>(widget)->setDisplayText("");
        }
    }
}

// The star objects, invisible until the reveal.
void Screen_ResultsPortal::_createStarObjects() {
    Screen_Game* game = _game();
    bool const bramp = !mIsBonus && game && game->isGamePreset(GameState::PRESET_BRAMP);
    for (int i = mNextStarIndex; i < 3; ++i) {
        Widget* place = mWidgetManager->getWidget(W_STAR_PLACE_0 + i);
        if (!place) {
            continue;
        }
        auto* star = new StarSeed(place->getLocalPosition2D(), place->getLocalAngleZ(), place->getLocalScale2D(),
                                  nullptr);
        mStarObjects[i] = star;
        star->mIgnoreNearbyFluid = true;
        star->init(bramp ? kBrampStarObject : kStarObject, PropertyList(),
                   Vostrel::CreateMemberCallbackPtr(*this, &Screen_ResultsPortal::_onStarObjectLoaded));
        star->setColor(kInvisible);
        mStarSpriteSizes[i] = star->getSpriteWorldSizeAt(0);
    }
}

// Titles for the languages whose words run long or tall.
void Screen_ResultsPortal::_placeTitlesForLanguage() {
    Vostrel::Language const language = Vostrel::TextManager::mCurrentLanguage;
    Widget* anchor = mWidgetManager->getWidget(W_TITLE_ANCHOR);
    Widget* title = mWidgetManager->getWidget(W_TITLE);
    Widget* subtitle = mWidgetManager->getWidget(W_SUBTITLE);
    if ((language == Vostrel::JAPANESE || language == Vostrel::RUSSIAN || language == Vostrel::GERMAN) && title &&
        subtitle) {
        if (!mIsBonus && anchor) {
            Vector2 const a = anchor->getLocalPosition2D();
            Vector2 const size = anchor->getSize();
            float const titleY = title->getLocalPosition2D().y;
            title->setLocalPosition2D(Vector2(a.x - 0.2f * size.x, titleY));
            subtitle->setLocalPosition2D(Vector2(a.x + 0.225f * size.x, titleY));
            if (Widget* line = mWidgetManager->getWidget(W_NOTIFICATION)) {
                line->setLocalPosition2D(
                    Vector2(line->getLocalPosition2D().x, a.y + 0.5f * size.y + 0.75f * line->getSize().y));
            }
        } else if (mIsBonus) {
            Vector2 const m = (title->getLocalPosition2D() + subtitle->getLocalPosition2D()) * 0.5f;
            subtitle->setLocalPosition2D(m);
            title->setLocalPosition2D(Vector2(m.x, m.y - subtitle->getSize().y));
        }
        if (mIsBonus || anchor) {
            title->setLocalScale2D(Vector2(1.8f, 1.0f));
            subtitle->setLocalScale2D(Vector2(1.8f, 1.0f));
        }
    }
    if ((language == Vostrel::CHINESE_SIMPLIFIED || language == Vostrel::CHINESE_TRADITIONAL ||
         language == Vostrel::JAPANESE) &&
        subtitle) {
        Vector2 const s = subtitle->getLocalScale2D();
        subtitle->setLocalScale2D(Vector2(s.x * 1.1f, s.y * 0.8f));
        Vector2 const p = subtitle->getLocalPosition2D();
        subtitle->setLocalPosition2D(Vector2(p.x, p.y * 1.03f));
    }
}

// The collectible icon on the collection button, shown when the level gave one.
void Screen_ResultsPortal::_showCollectible() {
    Widget* collection = mWidgetManager->getWidget(W_COLLECTION);
    Widget_Label* icon = _label(W_COLLECTIBLE_ICON);
    if (collection && icon && collection->getType() == Vostrel::WT_PUSH_BUTTON) {
        // Once: every later level's page finds it attached.
        auto* button = static_cast<Vostrel::Widget_PushButton*>(collection);
        auto const& attached = button->getAttachedLabels();
        if (std::find(attached.begin(), attached.end(), icon) == attached.end()) {
            button->addLabel(icon);
        }
    }
    if (!mIsBonus && !mCollectibleID.empty()) {
        gotCollectibleAfterLevelComplete(mCollectibleID);
        setWidgetVisible(W_COLLECTIBLE_ICON, true);
        setWidgetVisible(W_COLLECTION, true);
    } else if (mIsBonus) {
        setWidgetVisible(W_COLLECTION, true);
        setWidgetVisible(W_COLLECTIBLE_ICON, false);
    }
}

// The notification line: bonus time, high score and a first collectible, in turn.
void Screen_ResultsPortal::_startNotifications() {
    if (Widget_Label* line = _label(W_NOTIFICATION)) {
        mNotificationColor = line->mTextColor;
    }
    mNotifications.clear();
    mNotificationIndex = 0;
    mKeepLastNotification = false;
    if (mBonusTime > 0) {
        mNotifications.push_back(Vostrel::TextManager::getString("BONUS_TIME") + " " +
                                 Vostrel::StringHelper::intToStr(mBonusTime / 60) + ":" + twoDigits(mBonusTime % 60));
    }
    if (mIsHighScore && !mIsBonus) {
        mNotifications.push_back(Vostrel::TextManager::getString("HI_SCORE"));
        mKeepLastNotification = true;
    }
    if (!mCollectibleID.empty()) {
        mNotifications.push_back(Vostrel::TextManager::getString("FIRST_COLLECTIBLE"));
        mKeepLastNotification = true;
    }
    if (!mNotifications.empty()) {
        if (Widget_Label* line = _label(W_NOTIFICATION)) {
            line->setText(mNotifications.front());
            line->setVisible(true);
        }
        mNotificationTimer = 5.0f;
    }
}

void Screen_ResultsPortal::_announceResultsShown() {
    PropertyList shown;
    shown["LevelPackID"] = GameSettings::currentLevelPackFacebookName;
    shown["LevelID"] = GameSettings::currentLevelIndex + 1;
    _broadcast(Vostrel::MID_LevelResultsShown, shown);
    _publishLevelResultsToFacebook();
}

void Screen_ResultsPortal::_resetUI() {
    for (int id = W_TIME_LABEL; id <= W_EXTRA_LABEL; ++id) {
        if (Widget_Label* label = _label(id)) {
            label->setText("0");
        }
    }
    _setupScoreUI();
}

void Screen_ResultsPortal::_setupScoreUI() {
    mNextStarIndex = 0;
    // Hidden rows again: the next level's page reveals itself anew.
    mScoreUIShown = false;
    setWidgetVisible(W_SKIP_AREA, true);
    for (int id : {int(W_TIME_LABEL), int(W_STARS_LABEL), int(W_OVERFLOW_LABEL), int(W_TOTAL_LABEL)}) {
        if (Widget_Label* label = _label(id)) {
            label->setVisible(false);
            label->mTextColor = SCORE_COLOR;
            label->mAlwaysFitHeight = true;
        }
    }
    for (int id : {int(W_TIME_ICON), int(W_STARS_ICON), int(W_OVERFLOW_ICON), int(W_ACID_ICON), int(W_BURST)}) {
        setWidgetVisible(id, false);
    }
    for (StarSeed* star : mStarObjects) {
        if (star) {
            star->setColor(kInvisible);
        }
    }
}

std::string Screen_ResultsPortal::_getTime(int seconds) {
    std::string const separator = Vostrel::TextManager::mCurrentLanguage == Vostrel::FRENCH_PAL ? " : " : ":";
    int const h = seconds / 3600;
    int const m = (seconds / 60) % 60;
    int const s = seconds % 60;
    std::string text;
    if (h != 0) {
        text += Vostrel::StringHelper::intToStr(h) + separator;
    }
    if (m != 0) {
        text += (m < 10 && h != 0 ? "0" : "") + Vostrel::StringHelper::intToStr(m) + separator;
    }
    if (text.empty()) {
        text = "0" + separator;
    }
    return text + twoDigits(s);
}

void Screen_ResultsPortal::_updateNotifications(float dt) {
    if (mNotificationIndex >= mNotifications.size()) {
        return;
    }
    Widget_Label* line = _label(W_NOTIFICATION);
    mNotificationTimer -= dt;
    float const t = mNotificationTimer;
    bool const last = mNotificationIndex + 1 == mNotifications.size();
    if (line && t >= 2.8f) {
        float const f = std::min(1.0f, std::max(0.0f, (t - 2.8f) / (3.5f - 2.8f)));
        line->mTextColor = mNotificationColor.lerp(kInvisible, f);
    } else if (line && t <= 0.7f && !(last && mKeepLastNotification)) {
        line->mTextColor = kInvisible.lerp(mNotificationColor, std::min(1.0f, std::max(0.0f, t / 0.7f)));
    } else if (line) {
        // Between the fades the line stands in its own colour (a frame seldom lands on the
        // fade-in's very end).
        line->mTextColor = mNotificationColor;
    }
    if (t <= 0.0f) {
        ++mNotificationIndex;
        if (mNotificationIndex < mNotifications.size()) {
            mNotificationTimer = NOTIFICATION_DURATION + NOTIFICATION_PAUSE;
            if (line) {
                line->setText(mNotifications[mNotificationIndex]);
            }
        }
    }
}

void Screen_ResultsPortal::_restorePage() {
    _collectRows();
    bool const timeMax = _timeRowMaxed();
    bool const starsMax = mStars >= 3.0f;
    bool const overflowMax = _overflowRowMaxed();
    mAllRowsMaxed = timeMax && starsMax && overflowMax;
    _setLabel(W_TIME_LABEL, Vostrel::StringHelper::intToStr(mScoreTime), timeMax ? MAXED_SCORE_COLOR : SCORE_COLOR);
    _setLabel(W_STARS_LABEL, Vostrel::StringHelper::intToStr(mScoreStars), starsMax ? MAXED_SCORE_COLOR : SCORE_COLOR);
    _setLabel(W_OVERFLOW_LABEL, Vostrel::StringHelper::intToStr(mScoreOverflow),
              overflowMax ? MAXED_SCORE_COLOR : SCORE_COLOR);
    _setLabel(W_TOTAL_LABEL, Vostrel::StringHelper::intToStr(mScoreTotal),
              mAllRowsMaxed ? MAXED_SCORE_COLOR : SCORE_COLOR);
    for (auto const& row : mRows) {
        if (row.first) {
            row.first->setVisible(true);
        }
    }
    // The burst belongs to a page whose rows are all at their maximum, restored or not.
    setWidgetVisible(W_BURST, mAllRowsMaxed);
    _showPageButtons(true);
    setWidgetVisible(W_SKIP_AREA, false);
    for (int i = 0; i < 3; ++i) {
        if (StarSeed* star = mStarObjects[i]) {
            if (float(i) <= mStars - 1.0f) {
                star->makeHappy();
                star->setColor(Color(255, 255, 255, 255));
            } else {
                star->wasAbandoned();
                star->setColor(Color(200, 200, 200, 255));
                _hideFirstStarSprite(i);
            }
        }
    }
}

} // namespace Tumbel
