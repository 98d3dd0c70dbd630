// The fixture of the first-generation menu tests: the developer screens' fixture (built
// content, texts, the real screen stack and factory behind the recording loader, the player
// database at its own name with a game object that can upgrade it), the start-up steps'
// statics set back, and the screens with their members open.
#pragma once

#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/screens/ScreenManager.h"
#include "game/screens/legacy/Screen_Hub.h"
#include "game/screens/legacy/Screen_MainMenu.h"
#include "game/settings/GameSettings.h"
#include "tests/game/screens/tools/ToolsTestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace LegacyTest {

class OpenMainMenu : public Tumbel::Screen_MainMenu {
public:
    using Screen_MainMenu::mBottomBannerHeight;
    using Screen_MainMenu::mCurrentLoadStep;
    using Screen_MainMenu::mIsFirstLoad;
    using Screen_MainMenu::mLoadingDone;
    using Screen_MainMenu::mLoadProgress;
    using Screen_MainMenu::mLoadProgressTotal;
    using Screen_MainMenu::mMenuSound;
    using Screen_MainMenu::mSettingsButtonsTo;
    using Screen_MainMenu::mSlideEndX;
    using Screen_MainMenu::mSlideFinished;
    using Screen_MainMenu::mSlideStartX;
    using Screen_MainMenu::mStorePending;
    using Screen_MainMenu::mWidgetBasePositions;
};

class OpenHub : public Tumbel::Screen_Hub {
public:
    using Screen_Hub::mButtonInfo;
    using Screen_Hub::mGiftButtonID;
    using Screen_Hub::mLeaving;
    using Screen_Hub::mNetworkTestSent;
};

// Makes the open forms of the two screens for their ids, else defers to the recorder.
class LegacyRecorder {
public:
    explicit LegacyRecorder(MenuTest::Recorder& recorder) : mRecorder(recorder) {}
    void screenFromName(void* data) {
        auto* request = static_cast<Vostrel::ScreenLoaderRequest*>(data);
        if (request->name == Tumbel::SCREEN_MAIN_MENU && openMenu) {
            request->screen = new OpenMainMenu();
        } else if (request->name == Tumbel::SCREEN_HUB && openHub) {
            request->screen = new OpenHub();
        } else {
            mRecorder.screenFromName(data);
        }
    }
    bool openMenu = true;
    bool openHub = true;

private:
    MenuTest::Recorder& mRecorder;
};

class LegacyGLTest : public ToolsTest::ToolsGLTest {
protected:
    void SetUp() override {
        ToolsGLTest::SetUp();
        // The game reads its bundle as the port does, from the content folder as the working
        // folder: the update scripts then have plain relative names.
        mPreviousFolder = std::filesystem::current_path();
        std::filesystem::current_path(MenuTest::builtContent());
        mGame->setDatabasePaths(mFolder.path() + "/", "Tumbel/", "Data/", MenuTest::builtContent() + "/");
        // Ahead of the fixture's own loaders.
        Vostrel::ScreenManager::addScreenLoader(mLegacyLoader, 5);
        Tumbel::Screen_MainMenu::mGotNumUpdateSteps = false;
        Tumbel::Screen_MainMenu::mNumUpdateSteps = 0;
        Tumbel::GameSettings::mChristmasTheme = false;
        Tumbel::GameSettings::promotionSuffix.clear();
        Tumbel::GameSettings::changeStoryline = false;
        Tumbel::GameSettings::currentStoryline = 1000;
    }
    void TearDown() override {
        std::filesystem::current_path(mPreviousFolder);
        ToolsGLTest::TearDown();
        Vostrel::ScreenManager::removeScreenLoader(mLegacyLoader);
        Tumbel::GameSettings::mChristmasTheme = false;
        Tumbel::GameSettings::promotionSuffix.clear();
        Tumbel::GameSettings::changeStoryline = false;
    }

    // Pushes the screen alone on the stack and lets its entry run.
    template <class T> T* open(unsigned int id, Vostrel::PropertyList const& properties = Vostrel::PropertyList()) {
        Vostrel::ScreenManager::pushScreen(id, properties);
        Vostrel::ScreenManager::commitScreenChanges();
        Vostrel::ScreenManager::update(0.0f);
        return dynamic_cast<T*>(Vostrel::ScreenManager::peekTop());
    }
    static Vostrel::Message message(int id, Vostrel::PropertyList const& payload = Vostrel::PropertyList()) {
        Vostrel::Message out(Vostrel::MC_Game, id);
        out.mProperties = payload;
        return out;
    }

    std::filesystem::path mPreviousFolder;
    LegacyRecorder mLegacy{mRecorder};
    Vostrel::SharedPtr<Vostrel::Callback> mLegacyLoader =
        Vostrel::CreateMemberCallbackPtr(mLegacy, &LegacyRecorder::screenFromName);
};

} // namespace LegacyTest
