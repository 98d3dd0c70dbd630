/*
 * Measures how fast the level runs at a given graphics quality and settles on the first quality
 * that is fast enough. Nothing counts until the layout callback reports success; from then on
 * update drives everything, first through a settling phase and then through a timed window. At the
 * end of a window the result is stored, or the quality drops and a new window begins, or a smaller
 * resolution is requested. mStarted and mFinished mark the phase, and mNavigated lets the screen
 * be left just once.
 */
#include "game/screens/tools/Screen_PerformanceTest.h"

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/PlatformManager.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_ProgressBar.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/menus/MenuActions.h"
#include "game/screens/story/NotificationSingleton.h"
#include "game/screens/tools/ToolWidgets.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"

#include <string>

namespace Tumbel {

using namespace GameDatabase;

namespace {

char const* const kTag = "KPX";

// These numbers must match the widget ids in the layout file.
enum WidgetIds { kProgressBar = 0, kMessageLabel = 1, kRateLabel = 2 };
// Separate bits, because the chosen one is combined with the platform's other flags.
enum GraphicsFlags { kHighGraphics = 512, kMediumGraphics = 128, kLowGraphics = 64 };

void recomputePlatformFlags(int graphicsFlag) {
    Vostrel::PlatformManager* platform = Vostrel::PlatformManager::getInstancePtr();
    platform->mGraphicsLevel = graphicsFlag;
    // Put together afresh from its four parts. Adding the new bit to the old value would keep the
    // former quality: 512 followed by 128 would give 640, both at once.
    platform->mPlatformFlags =
        platform->mPlatformCode | platform->mDeviceType | platform->mFurtherCode | platform->mGraphicsLevel;
}

void writeSetting(char const* name, int value) {
    // The values are bound in the order of the question marks: value fills the assignment, then
    // name fills the condition. Being an update, it reaches only a row that already exists.
    Vostrel::DatabaseManager::updateEntry(kSettings, eq(st(ST_Value)), eq(st(ST_Name)),
                                          Vostrel::SqlValues{value, name});
}

} // namespace

char const* const Screen_PerformanceTest::kLayoutPath = "/Tumbel/Data/SN_PerformanceTest.xml";

Screen_PerformanceTest::Screen_PerformanceTest()
    : TQScreen(SCREEN_PERFORMANCE_TEST), mQualityLevel(4), mElapsed(0.0f), mFrameCount(0), mLongestFrame(0.0f),
      mSecondLongestFrame(0.0f), mStarted(false), mFinished(false), mWidgetsLoaded(false), mNavigated(false) {}

Screen_PerformanceTest::~Screen_PerformanceTest() {}

void Screen_PerformanceTest::enter() {
    if (!Vostrel::GraphicsGL::getExtensions().renderToTexture) {
        // Without framebuffer objects only the lowest quality can be had: one pass.
        mQualityLevel = 1;
    }
    _applyQuality();
    _buildUI();
}

void Screen_PerformanceTest::_applyQuality() {
    // Quality 4 maps to 512, 2 to 128 and anything else to 64.
    recomputePlatformFlags(mQualityLevel == 4 ? kHighGraphics : mQualityLevel == 2 ? kMediumGraphics : kLowGraphics);
    // The gameplay screen is looked up each time and may be absent; then only the flags and the
    // fluid textures change.
    if (Vostrel::GameScreen* level = Vostrel::ScreenManager::getScreenWithName(SCREEN_GAME)) {
        level->recreateGraphicsContext();
    }
    GameSettings::reloadFluidTextures();
}

void Screen_PerformanceTest::_buildUI() {
    // Measuring waits for the callback, since update does nothing until mWidgetsLoaded is set.
    Vostrel::WidgetHelper::loadWidgetsXML(
        kLayoutPath, mWidgetManager,
        Vostrel::CreateMemberCallbackPtr(*this, &Screen_PerformanceTest::_finishedLoadingWidgets));
}

void Screen_PerformanceTest::_finishedLoadingWidgets(void* data) {
    mWidgetsLoaded = ToolWidgets::loaded(data);
    if (!mWidgetsLoaded) {
        Vostrel::Logger::printf(kTag, 4, "Screen_PerformanceTest - layout [%s] did not load; nothing is measured\n",
                                kLayoutPath);
    }
}

void Screen_PerformanceTest::backKeyPressed() {
    mLeaving = true;
}

void Screen_PerformanceTest::update(float dt, bool isTop) {
    if (!mWidgetsLoaded || !isTop) {
        return;
    }
    // Stands before the mFinished test so that the widgets keep running after the measurement has
    // ended.
    mWidgetManager->update(dt);
    if (mFinished) {
        return;
    }
    Vostrel::Logger::printf(kTag, 0, "elapsed: [%f] frame: [%d]\n", dt, mFrameCount);
    _countStep(dt);
    if (!mStarted) {
        if (mElapsed < START_DELAY) {
            return;
        }
        // The settling steps only leave their longest two behind.
        mElapsed = 0.0f;
        // The step that ends the delay is cleared too. The window therefore opens at zero steps
        // and zero seconds, and this same update shows a rate of 0.
        mFrameCount = 0;
        mStarted = true;
    }
    _showRunningRate();
    if (mElapsed < TEST_LENGTH) {
        return;
    }
    _takeResult();
}

void Screen_PerformanceTest::_countStep(float dt) {
    mElapsed += dt;
    mFrameCount += 1;
    // Keeps the two longest steps in order. With 0.05 and 0.04 held, a step of 0.06 gives 0.06 and
    // 0.05, while a step of 0.045 replaces only the 0.04.
    if (dt > mSecondLongestFrame) {
        if (dt > mLongestFrame) {
            mSecondLongestFrame = mLongestFrame;
            mLongestFrame = dt;
        } else {
            mSecondLongestFrame = dt;
        }
    }
}

void Screen_PerformanceTest::_showRunningRate() {
    if (Vostrel::Widget* bar = mWidgetManager->getWidget(kProgressBar)) {
        if (bar->getType() == Vostrel::WT_PROGRESS_BAR) {
            static_cast<Vostrel::Widget_ProgressBar*>(bar)->updateValue(mElapsed / TEST_LENGTH);
        }
    }
    // The guard avoids dividing by zero on the step that opens the window.
    float const rate = mFrameCount > 0 && mElapsed > 0.0f ? static_cast<float>(mFrameCount) / mElapsed : 0.0f;
    if (Vostrel::Widget_Label* label = ToolWidgets::requireLabel(mWidgetManager, kRateLabel, kTag)) {
        label->setText(std::to_string(static_cast<int>(rate)));
    }
    // Provisional and only in memory; _accept sets it again from the final average and stores it.
    GameSettings::TargetFramerate = rate > kRunningTargetRate ? 1 : 0;
}

void Screen_PerformanceTest::_takeResult() {
    // Say 122 steps take 4.0 seconds and the longest two are 0.06 and 0.04: 120 steps over 3.9
    // seconds give about 30.8. That passes the threshold of 25 but stays below 35, so _accept sets
    // TargetFramerate to 0.
    float const window = mElapsed - mLongestFrame - mSecondLongestFrame;
    // A window the two dropped steps swallow (steps beyond the game's own limit) is too slow.
    float const average = window > 0.0f ? static_cast<float>(mFrameCount - 2) / window : 0.0f;
    Vostrel::Logger::printf(kTag, 0, "Avg framerate: [%f] Highest Frame: [%f] Second Highest Frame: [%f] \n",
                            average, mLongestFrame, mSecondLongestFrame);
    // An average of exactly 25 does not pass.
    if (average > UPDATE_THRESHOLD) {
        _accept(average);
    } else if (mQualityLevel > 1) {
        _lowerQuality();
    } else {
        _fallBackToLowerResolution();
    }
}

void Screen_PerformanceTest::_accept(float average) {
    GameSettings::TargetFramerate = average > kTargetRate ? 1 : 0;
    writeSetting("Graphics", mQualityLevel);
    writeSetting("TargetFramerate", GameSettings::TargetFramerate);
    _leaveForHub();
    mFinished = true;
}

void Screen_PerformanceTest::_lowerQuality() {
    // There is no quality 3, so 4 goes to 2 and 2 goes to 1. _takeResult calls this only above 1,
    // which keeps the value from reaching 0.
    mQualityLevel = mQualityLevel - 1 == 3 ? 2 : mQualityLevel - 1;
    _applyQuality();
    // mStarted stays true, so the next window begins at once without another START_DELAY.
    mElapsed = 0.0f;
    mFrameCount = 0;
    if (Vostrel::Widget_Label* label = ToolWidgets::requireLabel(mWidgetManager, kMessageLabel, kTag)) {
        label->setText(Vostrel::TextManager::getString(mQualityLevel == 2 ? "FRAMERATE_CHECK_1" : "FRAMERATE_CHECK_2"));
    }
}

void Screen_PerformanceTest::_fallBackToLowerResolution() {
    // Stores 0, a value the measured qualities 4, 2 and 1 do not use.
    writeSetting("Graphics", 0);
    Vostrel::PropertyList request;
    // A fraction in spite of the key: 0.75 stands for three quarters.
    request["percent"] = 0.75f;
    MenuActions::send(Vostrel::MID_SetResolutionPercent, request);
    NotificationSingleton::getInstancePtr()->reloadWidgets();
    _leaveForHub();
    mFinished = true;
}

void Screen_PerformanceTest::_leaveForHub() {
    if (mNavigated) {
        return;
    }
    // Set before the navigation calls, so that a second call returns early whichever way the first
    // one went.
    mNavigated = true;
    if (!ScreenLoader::canBuild(SCREEN_HUB)) {
        Vostrel::Logger::printf(kTag, 3, "Screen_PerformanceTest - the hub [%u] cannot be made yet; "
                                         "the main menu opens instead\n",
                                static_cast<unsigned>(SCREEN_HUB));
        ScreenSettings::goMainMenu(false);
        return;
    }
    ScreenSettings::goHub(true, Vostrel::PropertyList());
}

void Screen_PerformanceTest::draw(int layer) {
    if (layer == 0) {
        return;
    }
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    _setPixelProjection();
    mWidgetManager->drawLayerRange(mSpriteBatch, 0, 0);
    // Each group is flushed before the next blend mode is set, so that its sprites are drawn with
    // their own mode.
    mSpriteBatch.flush();
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    // Layer 1 is multiplied with what is already on the screen, so it tints or darkens the picture
    // beneath.
    Vostrel::GraphicsGL::setAlphaBlending(true, GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
    mWidgetManager->drawLayerRange(mSpriteBatch, 1, 1);
    mSpriteBatch.flush();
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    // The usual mode for premultiplied alpha, set again after the multiplying layer.
    Vostrel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    mWidgetManager->drawLayerRange(mSpriteBatch, 2, -1);
    mSpriteBatch.flush();
}

} // namespace Tumbel
