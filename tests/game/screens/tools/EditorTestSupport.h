// The fixture of the level editor tests: the shared GL context, the built content folder
// and texture archive mounted as the game mounts them, a scratch working folder holding
// the fixture levels (made by the real levelmake) and the user folder the editor writes
// into, and the real screen stack with the game's factory behind a loader that makes the
// editor as a subclass with open members and recording screens for the screens the
// editor leaves for (the level browser, the palette, the shape editor, the gameplay screen).
#pragma once

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GLExtensions.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "game/objects/InteractiveObject.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/tools/Screen_Editor.h"
#include "game/settings/GameSettings.h"
#include "game/world/World.h"
#include "port/EditorFiles.h"
#include "tests/game/screens/RecordingGameScreens.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/RunTool.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace EditorTest {

inline std::string builtContent() {
    char const* binary = std::getenv("TUMBEL_BINARY_DIR");
    return std::string(binary ? binary : "build") + "/content";
}

inline std::string fixture(std::string const& name) {
    char const* folder = std::getenv("TUMBEL_FIXTURES");
    return std::string(folder ? folder : "tests/fixtures") + "/" + name;
}

inline std::string sourceDir() {
    char const* source = std::getenv("TUMBEL_SOURCE_DIR");
    return source ? source : ".";
}

inline std::string levelmake() {
    return TestSupport::toolPath("levelmake", "levelmake");
}

inline std::string readAll(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The editor with its members open to the tests.
class OpenEditor : public Tumbel::Screen_Editor {
public:
    using Screen_Editor::_applyRotation;
    using Screen_Editor::_getObject;
    using Screen_Editor::_getObjectDataPtr;
    using Screen_Editor::_isLinkablePair;
    using Screen_Editor::_widget;
    using Screen_Editor::mCameraPos;
    using Screen_Editor::mCameraSize;
    using Screen_Editor::mFolders;
    using Screen_Editor::mGroups;
    using Screen_Editor::mHideWhenCovered;
    using Screen_Editor::mLevelLoaded;
    using Screen_Editor::mLevelLoadFailed;
    using Screen_Editor::mLevelPath;
    using Screen_Editor::mNextObjectNumber;
    using Screen_Editor::mObjectData;
    using Screen_Editor::mRotating;
    using Screen_Editor::mSelection;
    using Screen_Editor::mSequenceIndex;
    using Screen_Editor::mSequenceMode;
    using Screen_Editor::mShelfIndex;
    using Screen_Editor::mShelfStep;
    using Screen_Editor::mShelfTimer;
    using Screen_Editor::mSnap;
    using Screen_Editor::mTrackKind;
    using Screen_Editor::mWorld;

    // The object of that name (null when none).
    Tumbel::InteractiveObject* named(std::string const& name) const { return _getObject(name); }
    ObjectData* record(std::string const& name) { return _getObjectDataPtr(_getObject(name)); }
    // Presses a widget as its click would.
    void press(int id) {
        Vostrel::Widget::WidgetActionRet click;
        click.valInt1 = 1;
        handleEvent(id, click, _widget(id));
    }
    bool enabled(int id) const {
        Vostrel::Widget* widget = _widget(id);
        return widget && widget->isEnabled();
    }
    // The object's position on the screen, in pixels.
    Vostrel::Vector2 onScreen(std::string const& name) const {
        return _worldToScreen(_getObject(name)->getWorldPosition2D());
    }
};

// Makes the open editor for 511 and recording screens for the ids in `recorded`.
class Loader {
public:
    void screenFromName(void* data) {
        auto* request = static_cast<Vostrel::ScreenLoaderRequest*>(data);
        if (request->name == Tumbel::SCREEN_EDITOR) {
            request->screen = new OpenEditor();
        } else if (recorded.count(request->name)) {
            request->screen = new TestScreens::RecordingTQScreen(request->name);
        }
    }
    std::set<unsigned int> recorded;
};

// Keeps the copy requests the editor sends.
class CopyRequests : public Vostrel::MessageReceiver {
public:
    CopyRequests() : Vostrel::MessageReceiver(Vostrel::MC_Game) {}
    bool messageRx(Vostrel::Message const& message) override {
        if (message.mID == Vostrel::MID_CopyFile) {
            sent.push_back({message.mProperties["src"].asString(), message.mProperties["dest"].asString()});
        }
        return false;
    }
    std::vector<std::pair<std::string, std::string>> sent;
};

// Answers folder listing requests through the port's service and keeps the folders asked for.
class ListingService : public Vostrel::MessageReceiver {
public:
    ListingService() : Vostrel::MessageReceiver(Vostrel::MC_Game) {}
    bool messageRx(Vostrel::Message const& message) override {
        if (message.mID != Vostrel::MID_RequestDirectoryListing) {
            return false;
        }
        asked.push_back(message.mProperties["dir"].asString());
        Port::answerDirectoryListing(message.mProperties);
        return true;
    }
    std::vector<std::string> asked;
};

class EditorGLTest : public TestSupport::GLTest {
protected:
    // Where the fixture levels lie, below the scratch working folder.
    static constexpr char const* kLinksLevel = "/Tumbel/Levels/editor_links.png";

    void SetUp() override {
        GLTest::SetUp();
        ASSERT_TRUE(gl);
        mountContent();
        Vostrel::ScreenCoord::sScreenSize = Vostrel::Vector2(1280, 720);
        Vostrel::ScreenCoord::setDesignResolution(Vostrel::Vector2(320, 480));
        mFolder.reset(new TestSupport::ScratchFolder("editor"));
        std::filesystem::create_directories("Tumbel/Levels");
        makeLevel(fixture("levels/editor_links.level"), "editor_links");
        Tumbel::GameSettings::ContentBasePath = ".";
        Tumbel::GameSettings::UserStoreBasePath = "user";
        Vostrel::ScreenManager::setLayerCount(2);
        Vostrel::ScreenManager::addScreenLoader(mTestLoader, 10);
        Vostrel::ScreenManager::addScreenLoader(mFactory, 50);
    }

    void TearDown() override {
        Vostrel::ScreenManager::popAllScreens();
        Vostrel::ScreenManager::commitScreenChanges();
        Vostrel::ScreenManager::update(0.0f);
        Vostrel::ScreenManager::removeScreenLoader(mTestLoader);
        Vostrel::ScreenManager::removeScreenLoader(mFactory);
        Tumbel::GameSettings::UserStoreBasePath.clear();
        mFolder.reset();
    }

    static void mountContent() {
        static bool mounted = false;
        if (mounted) {
            return;
        }
        mounted = true;
        Vostrel::GLExtensions::fetchOESFunctions();
        Vostrel::FileManager* files = Vostrel::FileManager::getInstancePtr();
        files->getDefaultHandler()->addBasePath(builtContent(), 1);
        files->addFileHandler(Vostrel::FileManager::DEFAULT_HANDLER_PRIORITY + 1,
                              new Vostrel::FileManager::FH_ZipFileSystem(builtContent() + "/Tumbel/vostex.bin",
                                                                         "/Tumbel/Textures/"));
        // Names asked for before the archive was mounted are kept as the error texture.
        Vostrel::TextureManager::getManager()->clearCache();
    }

    // Builds a level source into the scratch content folder with the real level maker.
    static void makeLevel(std::string const& source, std::string const& name) {
        std::string const out = "Tumbel/Levels/" + name;
        ASSERT_EQ(0, TestSupport::runCommand(levelmake() + " " + source + " " + out + ".png " + out + ".xml"))
            << source;
    }

    // Opens the editor alone on the stack with the properties (the level: "Level").
    OpenEditor* openEditor(Vostrel::PropertyList properties = Vostrel::PropertyList()) {
        if (!properties.keyExists("Level")) {
            properties.setValueForKey("Level", Vostrel::Property(kLinksLevel));
        }
        Vostrel::ScreenManager::popAllScreens();
        Vostrel::ScreenManager::pushScreen(Tumbel::SCREEN_EDITOR, properties);
        Vostrel::ScreenManager::commitScreenChanges();
        TestScreens::flushScreenChanges();
        auto* editor = dynamic_cast<OpenEditor*>(Vostrel::ScreenManager::peekTop());
        EXPECT_TRUE(editor && editor->mLevelLoaded);
        return editor;
    }

    static void frame(float dt = 1.0f / 60.0f) { Vostrel::ScreenManager::update(dt); }

    std::unique_ptr<TestSupport::ScratchFolder> mFolder;
    Loader mLoader;
    Tumbel::ScreenLoader mFactoryObject;
    Vostrel::SharedPtr<Vostrel::Callback> mTestLoader = Vostrel::CreateMemberCallbackPtr(mLoader, &Loader::screenFromName);
    Vostrel::SharedPtr<Vostrel::Callback> mFactory =
        Vostrel::CreateMemberCallbackPtr(mFactoryObject, &Tumbel::ScreenLoader::screenFromName);
};

} // namespace EditorTest
