/*
 * Lets a tester page through the achievements and unlock the one shown. mCurrent is an iterator
 * into the manager's map and mAtFirst tells whether it stands at the beginning, which lets _next()
 * and _previous() wrap around. The layout's completion callback fills the label pointers, and each
 * change of achievement goes through _updateUIForCurrentAchievement(). While open, the screen
 * changes the manager's notice duration; exit() sets it to kNoticeDuration and resets the
 * progress.
 */
#include "game/screens/tools/Screen_AchievementsTest.h"

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/BitmapFont.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/tools/ToolWidgets.h"

namespace Tumbel {

namespace {

char const* const kTag = "Screen_AchievementsTest";

// These ids have to match the widget ids in the layout file. The first four are the buttons
// handled in handleEvent(); the rest show the current achievement.
enum WidgetIds { kNext = 0, kPrevious = 1, kBack = 2, kUnlock = 3, kTitle = 4, kPicture = 5, kPreEarned = 6, kEarned = 7 };

} // namespace

char const* const Screen_AchievementsTest::kLayoutPath = "/Tumbel/Data/SN_AchievementTest.xml";

// mCurrent is initialised through mAchievementManager, so that member has to be declared first.
// The iterator is kept as long as the screen lives, so its entry must not be removed from the map
// meanwhile.
Screen_AchievementsTest::Screen_AchievementsTest()
    : TQScreen(SCREEN_ACHIEVEMENTS_TEST), mAchievementManager(Vostrel::AchievementManager::getInstancePtr()),
      mCurrent(mAchievementManager->getAchievementMap().begin()), mAtFirst(true), mTitle(nullptr),
      mPicture(nullptr), mPreEarned(nullptr), mEarned(nullptr) {}

Screen_AchievementsTest::~Screen_AchievementsTest() {}

void Screen_AchievementsTest::enter() {
    _buildUI();
    mAchievementManager->mNoticeDuration = kOpenNoticeDuration;
}

void Screen_AchievementsTest::exit() {
    mAchievementManager->resetAchievementProgress();
    mAchievementManager->mNoticeDuration = kNoticeDuration;
}

void Screen_AchievementsTest::_buildUI() {
    Vostrel::WidgetHelper::loadWidgetsXML(
        kLayoutPath, mWidgetManager,
        Vostrel::CreateMemberCallbackPtr(*this, &Screen_AchievementsTest::_finishedLoadingWidgets));
}

void Screen_AchievementsTest::_finishedLoadingWidgets(void* data) {
    // On failure the widget pointers stay null; the update code below checks them, so paging still
    // works without a display.
    if (!ToolWidgets::loaded(data)) {
        Vostrel::Logger::printf(kTag, 4, "Screen_AchievementsTest - layout [%s] did not load\n", kLayoutPath);
        return;
    }
    mTitle = ToolWidgets::requireLabel(mWidgetManager, kTitle, kTag);
    mPicture = ToolWidgets::require(mWidgetManager, kPicture, kTag);
    mPreEarned = ToolWidgets::requireLabel(mWidgetManager, kPreEarned, kTag);
    mEarned = ToolWidgets::requireLabel(mWidgetManager, kEarned, kTag);
    _updateUIForCurrentAchievement();
}

std::string Screen_AchievementsTest::getCurrentId() const {
    return mCurrent == mAchievementManager->getAchievementMap().end() ? std::string() : mCurrent->first;
}

void Screen_AchievementsTest::_updateUIForCurrentAchievement() {
    // With an empty map the iterator is at the end and must not be dereferenced.
    if (mCurrent == mAchievementManager->getAchievementMap().end()) {
        return;
    }
    Vostrel::Achievement const& achievement = *mCurrent->second;
    if (mTitle) {
        mTitle->setText(Vostrel::TextManager::getString(achievement.mID));
    }
    if (mPicture) {
        mPicture->setTexture(0, Vostrel::TextureManager::getManager()->getTexture(achievement.mImage));
    }
    _showDescription(mPreEarned, achievement.mPreEarnedDescription);
    _showDescription(mEarned, achievement.mEarnedDescription);
}

// Wrapped to the label's width at the description scale, with the font of label 6.
void Screen_AchievementsTest::_showDescription(Vostrel::Widget_Label* label, std::string const& key) {
    if (!label) {
        return;
    }
    std::string text = Vostrel::TextManager::getString(key);
    // Both descriptions are measured with the font of mPreEarned. Without that label or its font
    // the text is set unwrapped.
    Vostrel::BitmapFont* font = mPreEarned ? mPreEarned->getFont() : nullptr;
    if (font) {
        // Wrapping uses the same scale that is set on the label below; with different values the
        // lines would not fit the label's width.
        text = font->wrapString(text, kDescriptionScale, label->getSize().x);
    }
    label->setText(text);
    label->mTextScale = kDescriptionScale;
    label->_setTextTopLeft();
}

void Screen_AchievementsTest::update(float dt, bool) {
    mWidgetManager->update(dt);
}

void Screen_AchievementsTest::draw(int layer) {
    _drawWidgetPass(layer);
}

void Screen_AchievementsTest::backKeyPressed() {
    if (mLeaving) {
        return;
    }
    // The guard keeps a second press, by key or by button, from popping the screen underneath as
    // well.
    mLeaving = true;
    Vostrel::ScreenManager::popScreen(false);
    Vostrel::ScreenManager::commitScreenChanges();
}

void Screen_AchievementsTest::handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const&, Vostrel::Widget*) {
    switch (widgetId) {
    case kNext:
        _next();
        return;
    case kPrevious:
        _previous();
        return;
    case kBack:
        backKeyPressed();
        return;
    case kUnlock:
        _unlock();
        return;
    default:
        return;
    }
}

// Paging and unlocking are inert while the manager holds no achievement.
void Screen_AchievementsTest::_next() {
    auto const& achievements = mAchievementManager->getAchievementMap();
    if (achievements.empty()) {
        return;
    }
    ++mCurrent;
    // Stepping past the last entry wraps to the first: with A, B and C, next on C reaches the end
    // and is set back to A, with mAtFirst true.
    mAtFirst = mCurrent == achievements.end();
    if (mAtFirst) {
        mCurrent = achievements.begin();
    }
    _updateUIForCurrentAchievement();
}

void Screen_AchievementsTest::_previous() {
    auto const& achievements = mAchievementManager->getAchievementMap();
    if (achievements.empty()) {
        return;
    }
    // From the first entry the iterator goes to the end, and the decrement below lands on the
    // last: with A, B and C, previous on A gives C. With a single entry it comes back to that
    // entry.
    if (mAtFirst) {
        mCurrent = achievements.end();
    }
    --mCurrent;
    mAtFirst = mCurrent == achievements.begin();
    _updateUIForCurrentAchievement();
}

void Screen_AchievementsTest::_unlock() {
    // True only for an empty map, since paging never leaves the iterator at the end.
    if (mCurrent == mAchievementManager->getAchievementMap().end()) {
        return;
    }
    std::string const id = mCurrent->first;
    mAchievementManager->reportAchievement(id, 100.0f, true, false);
    // So that the same achievement can be unlocked again.
    mAchievementManager->resetAchievementProgress();
}

} // namespace Tumbel
