#ifndef TUMBEL_SCREENS_SCREEN_LOADING_H
#define TUMBEL_SCREENS_SCREEN_LOADING_H

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/core/SharedPtr.h"
#include "game/screens/LoadSteps.h"
#include "game/screens/TQScreen.h"

#include <string>
#include <utility>
#include <vector>

namespace Vostrel {
class Widget_ProgressBar;
}

namespace Tumbel {

// The first screen of every run: a progress bar over loose loading art while a fixed queue
// of steps brings in the shared content, one step call per frame (atlases, achievements,
// notification panels, the stored language, fonts, fluid textures and curves, sounds, a
// fade of the bar). After the last step it hands over to the main menu.
// The steps are static and share the static members: one loading screen at a time.
class Screen_Loading : public TQScreen, public Vostrel::MessageReceiver {
public:
    // What update hands each step: progress in and out, done out.
    typedef LoadStepParameters StepRecord;

    Screen_Loading();
    ~Screen_Loading() override;

    void enter() override;
    void exit() override {}
    void regainedTop() override {}
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(Vostrel::PropertyList const&) override {}
    void backKeyPressed() override {}
    void _buildUI() override;
    bool messageRx(Vostrel::Message const&) override { return false; }

    void _finishedLoadingWidgets(void* result);
    void _goEnter();

    // The steps, each a void(StepRecord*).
    static void _loadAtlases(void* record);
    static void _atlasLoaded(void* parameters);
    static void _loadAchievementsFromDB(void* record);
    static void _loadAchievements(void* record);
    static void _updateLanguage(void* record);
    static void _loadFonts(void* record);
    static void _loadFluidTextures(void* record);
    static void _loadSounds(void* record);
    static void _loadOutro(void* record);
    // The voice lines' table and how many events of each story location pass between lines.
    static void _configureVoiceLines();
    // The user database upgrade as a step; no queue holds it.
    static void _updateDatabase(void* record);
    static void _doPromoAndThemeCheck();

    static std::pair<std::string, bool> const mAtlasesToLoad[];
    static int const mAtlasesToLoadCount;
    static int mCurrentAtlas;
    static int mNumUpdateSteps;
    static bool mGotNumUpdateSteps;
    static bool mFontsReloaded;
    static int mLoadingAlpha;

    // Read access for tests.
    int getProgress() const { return mProgress; }
    int getProgressTotal() const { return mProgressTotal; }
    int getCurrentStep() const { return mCurrentStep; }
    bool isFinished() const { return mFinished; }
    Vostrel::Widget_ProgressBar* getProgressBar() const { return mProgressBar; }

private:
    bool mFinished;
    std::vector<Vostrel::SharedPtr<Vostrel::Callback>> mSteps;
    int mCurrentStep;
    int mProgress;
    int mProgressTotal;
    Vostrel::Widget_ProgressBar* mProgressBar;
};

} // namespace Tumbel

#endif
