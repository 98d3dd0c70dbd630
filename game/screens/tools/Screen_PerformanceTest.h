#ifndef TUMBEL_SCREENS_TOOLS_SCREEN_PERFORMANCETEST_H
#define TUMBEL_SCREENS_TOOLS_SCREEN_PERFORMANCETEST_H

#include "game/screens/TQScreen.h"

namespace Tumbel {

// The graphics-quality calibration over a running level (pushed by the gameplay screen
// when the level was started with "PerformanceTest" 1). It lets the level run beneath it,
// waits START_DELAY, counts the level's steps for TEST_LENGTH, drops the two longest and
// compares the average rate with UPDATE_THRESHOLD; too slow, it lowers the quality (4, 2,
// 1) and measures again, and below the lowest it asks for a smaller rendering resolution.
// The result goes to the "Graphics" and "TargetFramerate" settings; then the hub opens.
class Screen_PerformanceTest : public TQScreen {
public:
    static constexpr float START_DELAY = 1.0f;
    static constexpr float TEST_LENGTH = 4.0f;
    static constexpr float UPDATE_THRESHOLD = 25.0f;
    // Above these rates the full frame rate is targeted (while measuring, and at the end).
    static constexpr float kRunningTargetRate = 45.0f;
    static constexpr float kTargetRate = 35.0f;
    static char const* const kLayoutPath;

    Screen_PerformanceTest();
    ~Screen_PerformanceTest() override;

    void enter() override;
    void exit() override {}
    void beingStacked() override {}
    void regainedTop() override {}
    // Counts only while the layout is in and the screen is on top.
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(Vostrel::PropertyList const&) override {}
    // The test goes on: only the leaving flag is set.
    void backKeyPressed() override;
    void _buildUI() override;

    void _finishedLoadingWidgets(void* data);

    int getQualityLevel() const { return mQualityLevel; }
    float getElapsed() const { return mElapsed; }
    int getFrameCount() const { return mFrameCount; }
    float getLongestFrame() const { return mLongestFrame; }
    float getSecondLongestFrame() const { return mSecondLongestFrame; }
    bool isStarted() const { return mStarted; }
    bool isFinished() const { return mFinished; }
    bool hasNavigated() const { return mNavigated; }

private:
    void _countStep(float dt);
    void _showRunningRate();
    void _takeResult();
    void _accept(float average);
    void _lowerQuality();
    void _fallBackToLowerResolution();
    void _leaveForHub();
    // The quality's graphics flag into the platform, the level's graphics rebuilt.
    void _applyQuality();

    int mQualityLevel;
    float mElapsed;
    int mFrameCount;
    float mLongestFrame;
    float mSecondLongestFrame;
    bool mStarted;
    bool mFinished;
    bool mWidgetsLoaded;
    bool mNavigated;
};

} // namespace Tumbel

#endif
