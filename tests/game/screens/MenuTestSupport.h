// The fixture of the front-end menu tests: the shared GL context, the built content folder
// and texture archive mounted with the menus' atlases loaded, a scratch copy of the built
// template database (with the menu's fixture rows), the English texts, and the real screen
// stack with the game's factory behind a recording loader for the screens the menus leave
// for (the main menu itself is a test subclass that opens its members).
#pragma once

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/DateTime.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/GLExtensions.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/TQScreen.h"
#include "game/screens/menus/Screen_MainMenu_v2.h"
#include "game/settings/GameSettings.h"
#include "tests/game/screens/RecordingGameScreens.h"
#include "tests/Vostrel/core/DatabaseTestSupport.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace MenuTest {

inline std::string builtContent() {
    char const* binary = std::getenv("TUMBEL_BINARY_DIR");
    return std::string(binary ? binary : "build") + "/content";
}

// The main menu with its members open to the tests.
class OpenMenu : public Tumbel::Screen_MainMenu_v2 {
public:
    using Screen_MainMenu_v2::mCamera;
    using Screen_MainMenu_v2::mCurrentPage;
    using Screen_MainMenu_v2::mCurrentSubscreen;
    using Screen_MainMenu_v2::mHasSeenSecondPage;
    using Screen_MainMenu_v2::mScreenState;
    using Screen_MainMenu_v2::mSwipeStartPage;
    using Screen_MainMenu_v2::mTimeline;
};

// A screen that keeps the properties it was given.
using RecordedScreen = TestScreens::RecordingTQScreen;

// The ids of the game messages broadcast while it lives.
class SentMessages : public Vostrel::MessageReceiver {
public:
    SentMessages() : MessageReceiver(Vostrel::MC_Game) {}
    bool messageRx(Vostrel::Message const& message) override {
        ids.push_back(message.mID);
        return false;
    }
    int count(int id) const { return int(std::count(ids.begin(), ids.end(), id)); }
    std::vector<int> ids;
};

// Makes recording screens for the ids the menus leave for and the open main menu for 524.
class Recorder {
public:
    void screenFromName(void* data) {
        auto* request = static_cast<Vostrel::ScreenLoaderRequest*>(data);
        if (request->name == Tumbel::SCREEN_MAIN_MENU_V2) {
            request->screen = new OpenMenu();
        } else if (recorded.count(request->name)) {
            request->screen = new RecordedScreen(request->name);
        }
    }
    std::set<unsigned int> recorded{Tumbel::SCREEN_DIALOGUE, Tumbel::SCREEN_SETTINGS,
                                    Tumbel::SCREEN_WORLD_SELECT_V2, Tumbel::SCREEN_TUTORIAL,
                                    Tumbel::SCREEN_GAME};
};

class MenuGLTest : public TestSupport::GLTest {
protected:
    // The HubInfo rows of the menu tests: three story pages, a link page and a promotion.
    static constexpr char const* kHubRows =
        "DELETE FROM HubInfo;"
        "INSERT INTO HubInfo (ID, Storyline, TitleTexture, ItemSQL1, DisplayOrder) VALUES"
        " (1, 1000, 'Title.png', '', 0), (2, 1001, 'Title_B.png', '', 1), (3, 1199, 'Title_C.png', '', 2),"
        " (4, 1002, '', 'shorts link', 3), (5, 1003, '', '', 4);";

    void SetUp() override {
        GLTest::SetUp();
        ASSERT_TRUE(gl);
        Vostrel::GLExtensions::fetchOESFunctions();
        mountContent();
        Vostrel::ScreenCoord::sScreenSize = Vostrel::Vector2(1280, 720);
        Vostrel::ScreenCoord::setDesignResolution(Vostrel::Vector2(320, 480));
        std::filesystem::copy_file(builtContent() + "/Tumbel/Data/tobbs.db", mFolder.path() + "/game.db");
        ASSERT_TRUE(Vostrel::DatabaseManager::openDatabase(mFolder.path() + "/game.db"));
        sql(kHubRows);
        Vostrel::TextManager::mCurrentLanguage = Vostrel::ENGLISH_NTSC;
        Vostrel::TextManager::loadScriptFromTSV("/Tumbel/Script/TQ.txt", {});
        Vostrel::ScreenManager::setLayerCount(2);
        Vostrel::ScreenManager::addScreenLoader(mRecorderLoader, 10);
        Vostrel::ScreenManager::addScreenLoader(mFactory, 50);
        Tumbel::GameSettings::currentScreenIndex = 0;
        Tumbel::GameSettings::mShowLOTWNotification = false;
        Tumbel::GameSettings::mTerminatingApp = false;
        Tumbel::GameSettings::mAnalyticsSink = [this](char const* name, Vostrel::PropertyList const&) {
            analytics.push_back(name);
        };
    }

    void TearDown() override {
        Vostrel::ScreenManager::popAllScreens();
        Vostrel::ScreenManager::commitScreenChanges();
        Vostrel::ScreenManager::update(0.0f);
        // A transition a test left running ends here: the manager deletes it as it finishes.
        for (int i = 0; i < 600 && Vostrel::ScreenManager::isTransitioning(); ++i) {
            Vostrel::ScreenManager::update(0.1f);
        }
        Vostrel::ScreenManager::removeScreenLoader(mRecorderLoader);
        Vostrel::ScreenManager::removeScreenLoader(mFactory);
        Tumbel::GameSettings::mAnalyticsSink = nullptr;
        Vostrel::DateTime::setClock(Vostrel::DateTime::Clock());
        Vostrel::TextManager::mCurrentLanguage = Vostrel::ENGLISH_NTSC;
        Vostrel::DatabaseManager::closeDatabase();
    }

    static void mountContent() {
        static bool mounted = false;
        if (!mounted) {
            mounted = true;
            Vostrel::FileManager* files = Vostrel::FileManager::getInstancePtr();
            files->getDefaultHandler()->addBasePath(builtContent(), 1);
            files->addFileHandler(Vostrel::FileManager::DEFAULT_HANDLER_PRIORITY + 1,
                                  new Vostrel::FileManager::FH_ZipFileSystem(
                                      builtContent() + "/Tumbel/vostex.bin", "/Tumbel/Textures/"));
        }
        // Every time: other fixtures of the executable unload the atlases when they end
        // (a loaded atlas is not read again).
        for (char const* atlas : {"ui_atlas", "particles", "MainMenu_Hub_atlas"}) {
            Vostrel::TextureManager::getManager()->loadTextureAtlas(std::string("/Tumbel/Textures/") + atlas +
                                                                        ".imagelist",
                                                                    Vostrel::SharedPtr<Vostrel::Callback>());
        }
    }

    // Runs each ';'-ended statement (the fixture texts hold no ';' inside values).
    static void sql(std::string const& statements) {
        size_t start = 0;
        for (size_t end = statements.find(';'); end != std::string::npos; end = statements.find(';', start)) {
            std::string const one = statements.substr(start, end - start);
            start = end + 1;
            if (one.find_first_not_of(" \n") != std::string::npos) {
                ASSERT_TRUE(Vostrel::DatabaseManager::queryDatabase(one)) << one;
            }
        }
    }

    static int readInt(std::string const& query) {
        Vostrel::DatabaseIterator it(query);
        return it.next() ? it.getIntAtIndex(0) : -999;
    }
    static std::string readText(std::string const& query) {
        Vostrel::DatabaseIterator it(query);
        return it.next() ? it.getStringAtIndex(0) : "<none>";
    }

    // A returning player: one level of storyline 1000 holds a star.
    static void giveStar() {
        sql("UPDATE LevelInfo SET Stars = 1 WHERE ID = (SELECT MIN(ID) FROM LevelInfo);");
    }

    // Lets the queued stack changes apply, through any transition.
    static void flush() {
        for (int i = 0; i < 200 && (Vostrel::ScreenManager::isTransitioning() ||
                                    Vostrel::ScreenManager::getFlushMethod() == 0);
             ++i) {
            Vostrel::ScreenManager::update(0.1f);
        }
        Vostrel::ScreenManager::update(0.0f);
    }

    // Opens the menu alone on the stack, as start-up (first load) or a later return does.
    OpenMenu* openMenu(bool firstLoad) {
        Vostrel::PropertyList properties;
        if (firstLoad) {
            properties["FirstLoad"] = 1;
        }
        Vostrel::ScreenManager::pushScreen(Tumbel::SCREEN_MAIN_MENU_V2, properties);
        Vostrel::ScreenManager::commitScreenChanges();
        Vostrel::ScreenManager::update(0.0f);
        OpenMenu* menu = dynamic_cast<OpenMenu*>(Vostrel::ScreenManager::peekTop());
        EXPECT_TRUE(menu && menu->isLoaded());
        return menu;
    }

    // Draws the whole stack as a frame does onto the window cleared to the colour, and keeps
    // the frame as build/test-artefacts/<artefact>.
    void drawStack(std::string const& artefact, Vostrel::Color const& clear = Vostrel::Color(0, 0, 0)) {
        Vostrel::GraphicsGL::bindFramebuffer(0);
        Vostrel::GraphicsGL::setViewport(0, 0, TestSupport::GLTestContext::kWidth,
                                         TestSupport::GLTestContext::kHeight);
        glClearColor(clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        Vostrel::ScreenManager::draw(Vostrel::ScreenManager::DrawMode_All);
        glFinish();
        TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/" + artefact);
    }
    // A pixel of the window, y down the screen.
    Vostrel::Color pixelAt(int x, int y) const {
        uint32_t const p = gl->pixel(x, TestSupport::GLTestContext::kHeight - 1 - y);
        return Vostrel::Color(int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF));
    }

    static std::vector<unsigned int> stackNames() {
        std::vector<unsigned int> out;
        for (int i = 0; i < Vostrel::ScreenManager::getScreenCount(); ++i) {
            out.push_back(Vostrel::ScreenManager::getScreenAt(i)->getName());
        }
        return out;
    }
    static RecordedScreen* recordedTop() {
        return dynamic_cast<RecordedScreen*>(Vostrel::ScreenManager::peekTop());
    }

    DbTest::ScratchFolder mFolder;
    Recorder mRecorder;
    Tumbel::ScreenLoader mLoader;
    Vostrel::SharedPtr<Vostrel::Callback> mRecorderLoader =
        Vostrel::CreateMemberCallbackPtr(mRecorder, &Recorder::screenFromName);
    Vostrel::SharedPtr<Vostrel::Callback> mFactory =
        Vostrel::CreateMemberCallbackPtr(mLoader, &Tumbel::ScreenLoader::screenFromName);
    std::vector<std::string> analytics;
};

} // namespace MenuTest
