#include "port/GameStartup.h"

#include "Vostrel/app/VostrelGame.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/FileHelper.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PlatformManager.h"
#include "Vostrel/core/ProfileTimer.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/core/ValueTweaker.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/core/Callback.h"
#include "game/screens/CustomTransitionLoader.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/ScreenSettings.h"
#include "game/settings/GameSettings.h"
#include "port/EditorFiles.h"
#include "port/FrameLoop.h"
#include "port/KPZMessageForwarder.h"
#include "port/PortDiagnostics.h"
#include "port/TumbelGame_OSKA.h"
#include "port/s3e.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using Tumbel::GameSettings;

namespace {

char const* const kTextureSettings = "/Tumbel/Data/textureSettings.xml";
char const* const kTweakables = "/Tumbel/Data/tweakables.csv";
char const* const kStringTable = "/Tumbel/Script/TQ.txt";
char const* const kSubtitleTable = "/Tumbel/Script/VO.txt";
char const* const kTextureArchive = "/Tumbel/vostex.bin";
char const* const kTextureArchivePrefix = "/Tumbel/Textures/";

// The game's screen factory: made at the first start-up and kept until the process ends.
Tumbel::ScreenLoader* _screenLoader = nullptr;

} // namespace

namespace Port {

std::string contentFile(std::string const& path) {
    return !path.empty() && path[0] == '/' ? "." + path : path;
}

std::string userFolder() {
    std::string folder = Vostrel::VostrelGame::kUserDataFolder;
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

std::string keepAside(std::string const& path) {
    std::string aside = path + ".unreadable";
    for (int n = 2; Vostrel::FileHelper::fileExists(aside); ++n) {
        aside = path + ".unreadable." + std::to_string(n);
    }
    if (std::rename(path.c_str(), aside.c_str()) != 0) {
        return std::string();
    }
    return aside;
}

} // namespace Port

void setPlatformConstants() {
    Vostrel::PlatformManager* platform = Vostrel::PlatformManager::getInstancePtr();
    platform->mPlatformCode = 2048;
    platform->mDeviceType = 8192;
    platform->mFurtherCode = 1;
    platform->mGraphicsLevel = 64;
    if (char const* wanted = std::getenv(Port::kGraphicsLevelVariable)) {
        std::string const level(wanted);
        if (level == "64" || level == "128" || level == "512") {
            platform->mGraphicsLevel = std::atoi(wanted);
            Port::diagnostic("graphics level %d", platform->mGraphicsLevel);
        } else {
            Port::diagnostic("%s=\"%s\" is not 64, 128 or 512; the graphics level stays 64",
                             Port::kGraphicsLevelVariable, wanted);
        }
    }
    platform->mExtraInt0 = 0;
    // The OR of the four codes: 10305 at level 64, so neither the high-definition nor the
    // tablet tag comes first.
    platform->mPlatformFlags =
        platform->mPlatformCode | platform->mDeviceType | platform->mFurtherCode | platform->mGraphicsLevel;
    GameSettings::TargetFramerate = 0;
    // The fluid step's threads, when the environment names a count (0: every core).
    if (char const* threads = std::getenv("TUMBEL_FLUID_THREADS")) {
        GameSettings::FluidThreads = std::max(0, std::atoi(threads));
    }
}

void loadLocalizationScript() {
    using Vostrel::TextManager;
    std::vector<Vostrel::Language> const current{TextManager::mCurrentLanguage};
    TextManager::clearAllLanguageStrings();
    TextManager::loadScriptFromTSV(kStringTable, current);
    TextManager::clearAllSubtitleStrings();
    TextManager::loadSubtitlesFromTSV(kSubtitleTable, current);
}

void initLocalization() {
    Vostrel::TextManager::mCurrentLanguage = static_cast<Vostrel::Language>(0);
    loadLocalizationScript();
}

void updateDatabaseAt(std::string userDatabase, std::string templateDatabase) {
    bool const exists = s3eFileCheckExists(userDatabase.c_str()) == 1;
    Port::diagnostic("inside updateDatabaseAt userDatabase name : %s\n bundle database name : %s",
                     userDatabase.c_str(), templateDatabase.c_str());
    Port::diagnostic("User DB exists : %s", exists ? "true" : "false");
    if (exists && Vostrel::DatabaseManager::isReadableDatabase(userDatabase)) {
        return;
    }
    // Whatever is in the way (a damaged file, one that cannot be read) may still matter
    // to the player: it is moved aside, never overwritten.
    if (Vostrel::FileHelper::fileExists(userDatabase)) {
        std::string const aside = Port::keepAside(userDatabase);
        if (aside.empty()) {
            Port::diagnostic("User DB %s is no readable database and cannot be moved aside; left as it is",
                             userDatabase.c_str());
            return;
        }
        Port::diagnostic("User DB %s is no readable database; kept as %s", userDatabase.c_str(),
                         aside.c_str());
    }
    std::string const folder = Vostrel::StringHelper::getPath(userDatabase);
    if (!folder.empty()) {
        s3eFileMakeDirectory(folder.c_str());
    }
    std::string const source = Port::contentFile(templateDatabase);
    if (!Vostrel::DatabaseManager::installDatabaseCopy(source, userDatabase)) {
        Port::diagnostic("the template database %s could not be copied to %s", source.c_str(),
                         userDatabase.c_str());
    }
}

void upgradeUserDatabase(Tumbel::TumbelGame& game) {
    // A database kept from an earlier version of the game lacks the rows and columns the
    // template gained since: each shipped step brings it one version forward.
    int const key = Vostrel::DatabaseManager::kDatabaseKey;
    int const steps = game.getNumberOfDatabaseUpdateSteps(key);
    for (int i = 0; i < steps; ++i) {
        game.updateDatabase(key);
    }
}

void initGame() {
    using Vostrel::FileManager;
    using Vostrel::ScreenManager;

    // The game object, of the platform's class.
    Tumbel::TumbelGame_OSKA::installAsGameClass();
    tumbel = Tumbel::TumbelGame::getInstance();

    Port::diagnostic("initialising the game ");

    // Frame-time average and logging.
    GameSettings::weightRatio = 0.4f;
    GameSettings::frameTime = 0.016f;
    Vostrel::Logger::mMinimalSeverityToLog = 4;
    Vostrel::ProfileTimer::reserve(25);

    // Screen geometry; the design resolution also sets the conversion factor.
    Vostrel::ScreenCoord::sScreenSize = Vostrel::Vector2(1280.0f, 720.0f);
    Vostrel::ScreenCoord::setDesignResolution(Vostrel::Vector2(320.0f, 480.0f));

    // The device, and the file names the file manager tries.
    GameSettings::CurrentDeviceOrientation = 2;
    setPlatformConstants();
    FileManager* files = FileManager::getInstancePtr();
    files->updatePlatformTags();

    // The content folder, and the databases' folders (the user folder "/" stands for
    // VostrelGame::kUserDataFolder).
    GameSettings::ContentBasePath = ".";
    files->getDefaultHandler()->addBasePath(".", 1);
    tumbel->setDatabasePaths("/", ".", "/Tumbel/Data/", ".");

    // The texture archive, asked after the folders.
    files->addFileHandler(
        FileManager::DEFAULT_HANDLER_PRIORITY + 1,
        new FileManager::FH_ZipFileSystem(Vostrel::StringHelper::appendPath(".", kTextureArchive),
                                          kTextureArchivePrefix));

    // Texts and settings.
    initLocalization();
    // Everything the program writes goes to the user folder, never into the content folder.
    GameSettings::UserStoreBasePath = Port::userFolder();
    // Level files the editor saved there are read before the shipped ones.
    Port::installEditorContent(GameSettings::UserStoreBasePath);
    Port::installEditorStart(Port::editorStart());
    Port::diagnostic("loADING GAME setting.");
    GameSettings::loadSettings();

    // The port's answers to the game's messages (version, language, videos, progress reset).
    Port::installMessageForwarder();

    // The player's database.
    std::string const userDatabase = tumbel->getUserDatabasePath();
    updateDatabaseAt(userDatabase, Port::kTemplateDatabase);
    upgradeUserDatabase(*tumbel);
    Vostrel::DatabaseManager::openDatabase(userDatabase);

    // Texture settings, the game's transition factory (after the engine's), tweakable
    // values and the screen stack's layers.
    Vostrel::TextureManager::getManager()->loadTextureSettings(kTextureSettings);
    Tumbel::CustomTransitionLoader::init();
    Vostrel::ValueTweaker::loadFromFile(GameSettings::ContentBasePath + kTweakables);
    ScreenManager::setLayerCount(2);

    // The game's screen factory, kept and registered once for the process, then the
    // first screen.
    if (!_screenLoader) {
        _screenLoader = new Tumbel::ScreenLoader();
        Vostrel::SharedPtr<Vostrel::Callback> factory(
            new Vostrel::MemberCallback<Tumbel::ScreenLoader>(_screenLoader, &Tumbel::ScreenLoader::screenFromName));
        ScreenManager::addScreenLoader(factory, 50);
    }
    Tumbel::ScreenSettings::goLoadingScreen();
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    ScreenManager::draw(ScreenManager::DrawMode_All);
}
