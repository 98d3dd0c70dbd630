#include "port/GameStartup.h"

#include "Vostrel/app/VostrelGame.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/DatabaseRecovery.h"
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
#include "game/settings/TumbelGame.h"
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
char const* const kTextureArchive = "/Tumbel/vostex.bin";
char const* const kTextureArchivePrefix = "/Tumbel/Textures/";

// The game's screen factory: made at the first start-up and kept until the process ends.
Tumbel::ScreenLoader* _screenLoader = nullptr;

} // namespace

namespace Port {

std::string userFolder() {
    std::string folder = Vostrel::VostrelGame::kUserDataFolder;
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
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

void initLocalization() {
    Vostrel::TextManager::mCurrentLanguage = static_cast<Vostrel::Language>(0);
    loadLocalizationScript();
}

namespace {

// The template a damaged player database of another version was rebuilt beside (in its
// own layout) by updateDatabaseAt, for upgradeUserDatabase to fill what it lacks; empty
// otherwise.
std::string gRebuiltFromTemplate;

using Vostrel::DatabaseFileCheck;
using Vostrel::DatabaseRecovery;
using Vostrel::Logger;

char const* const kDatabaseTag = "Database";

std::string _missingParts(DatabaseFileCheck const& check) {
    std::string text;
    for (std::string const& table : check.missingTables) {
        text += (text.empty() ? "" : ", ") + table;
    }
    for (auto const& column : check.missingColumns) {
        text += (text.empty() ? "" : ", ") + column.first + "." + column.second;
    }
    return text;
}

// Says so when the player's progress cannot be saved this session.
void _reportReadOnly(std::string const& userDatabase, DatabaseFileCheck const& check) {
    if (check.readOnlyFile || check.readOnlyFolder) {
        Logger::printf(kDatabaseTag, 4, "User database %s cannot be written (read-only %s): progress will not be saved\n",
                       userDatabase.c_str(), check.readOnlyFile ? "file" : "folder");
    }
}

} // namespace

void updateDatabaseAt(std::string userDatabase, std::string templateDatabase) {
    bool const exists = s3eFileCheckExists(userDatabase.c_str()) == 1;
    Port::diagnostic("inside updateDatabaseAt userDatabase name : %s\n bundle database name : %s",
                     userDatabase.c_str(), templateDatabase.c_str());
    Port::diagnostic("User DB exists : %s", exists ? "true" : "false");
    std::string const source = Port::contentFile(templateDatabase);
    DatabaseFileCheck const check = DatabaseRecovery::checkFile(userDatabase, source);
    char const* const state = DatabaseRecovery::stateName(check.state);
    switch (check.state) {
    case Vostrel::DFS_Sound:
        _reportReadOnly(userDatabase, check);
        return;
    case Vostrel::DFS_Busy:
        // Held by another program (or not to be read just now): never taken for damage.
        // This session reads it and writes nothing over the other program's work.
        Logger::printf(kDatabaseTag, 4,
                       "User database %s is busy (%s): this session uses it read-only and keeps its progress "
                       "until the file is free\n",
                       userDatabase.c_str(), check.detail.c_str());
        Vostrel::DatabaseManager::setReadOnlySession(true);
        // Once the other program lets go, the kept progress is written, unless the file is
        // of another version than this game's (its update steps wait for the next start).
        Vostrel::DatabaseManager::setWritableAgainCheck(userDatabase, [userDatabase, source] {
            int const version = Tumbel::TumbelGame::databaseVersionAt(userDatabase);
            return version >= 0 && version == Tumbel::TumbelGame::databaseVersionAt(source);
        });
        return;
    default:
        break;
    }
    if (!Vostrel::DatabaseManager::isReadableDatabase(source)) {
        Logger::printf(kDatabaseTag, 5, "The template database %s cannot be read: the user database %s (%s) is left as it is\n",
                       source.c_str(), userDatabase.c_str(), state);
        return;
    }
    if (check.state == Vostrel::DFS_Incomplete) {
        bool repaired = false;
        if (Vostrel::DatabaseManager::openDatabase(userDatabase)) {
            repaired = DatabaseRecovery::repairSchema(source, check);
            Vostrel::DatabaseManager::closeDatabase();
        }
        Logger::printf(kDatabaseTag, 4, "User database %s lacked %s: %s\n", userDatabase.c_str(),
                       _missingParts(check).c_str(),
                       repaired ? "added from the template" : "could not be added, the file is salvaged");
        if (repaired) {
            _reportReadOnly(userDatabase, check);
            return;
        }
    }
    std::string aside;
    if (check.state != Vostrel::DFS_Missing && check.state != Vostrel::DFS_Empty) {
        // Whatever is in the way may still matter to the player: a copy is kept aside, never
        // overwritten, and what can be read of it is carried over. The file itself stays in
        // place until its replacement is complete.
        aside = DatabaseRecovery::keepAside(userDatabase);
        if (aside.empty()) {
            Logger::printf(kDatabaseTag, 5,
                           "User database %s is %s (%s) and cannot be kept aside; left as it is\n",
                           userDatabase.c_str(), state, check.detail.c_str());
            return;
        }
    }
    std::string const folder = Vostrel::StringHelper::getPath(userDatabase);
    if (!folder.empty()) {
        s3eFileMakeDirectory(folder.c_str());
    }
    // The new file is made and filled beside the old one and takes its place in one rename,
    // so a start cut short at any point leaves the player's file as it was.
    std::string const made = aside.empty() ? userDatabase : userDatabase + ".rebuilding";
    if (!aside.empty()) {
        DatabaseRecovery::dropAside(made);
    }
    // A file of an earlier version holds other rows under the same row ids (levels were
    // added and moved between versions): its rows go into a database of its own layout,
    // which the version steps then bring forward, never into the template's rows.
    int const oldVersion = aside.empty() || check.state == Vostrel::DFS_NotADatabase
                               ? -1
                               : Tumbel::TumbelGame::databaseVersionAt(aside);
    bool const ownLayout = oldVersion >= 0 && oldVersion != Tumbel::TumbelGame::databaseVersionAt(source) &&
                           DatabaseRecovery::createLike(aside, made);
    if (!ownLayout && !Vostrel::DatabaseManager::installDatabaseCopy(source, made)) {
        Logger::printf(kDatabaseTag, 5, "The template database %s could not be copied to %s\n",
                       source.c_str(), made.c_str());
        if (!aside.empty()) {
            DatabaseRecovery::dropAside(aside);
        }
        return;
    }
    if (check.state == Vostrel::DFS_Missing) {
        return;
    }
    if (aside.empty()) {
        Logger::printf(kDatabaseTag, 4, "User database %s was empty: made again from the template\n",
                       userDatabase.c_str());
        return;
    }
    std::string kept = "none";
    if (check.state != Vostrel::DFS_NotADatabase && Vostrel::DatabaseManager::openDatabase(made)) {
        kept = DatabaseRecovery::salvageRows(aside, ownLayout ? DatabaseRecovery::SM_UpdateAndAdd
                                                               : DatabaseRecovery::SM_Update)
                   .describe();
        Vostrel::DatabaseManager::closeDatabase();
    }
    if (!DatabaseRecovery::replaceWith(made, userDatabase)) {
        Logger::printf(kDatabaseTag, 5,
                       "User database %s is %s (%s): its rebuilt file %s cannot take its place; "
                       "left as it is\n",
                       userDatabase.c_str(), state, check.detail.c_str(), made.c_str());
        DatabaseRecovery::dropAside(made);
        DatabaseRecovery::dropAside(aside);
        return;
    }
    if (ownLayout) {
        gRebuiltFromTemplate = source;
    }
    Logger::printf(kDatabaseTag, 4, "User database %s was %s (%s): kept as %s and made again %s; rows kept: %s\n",
                   userDatabase.c_str(), state, check.detail.c_str(), aside.c_str(),
                   ownLayout ? "in its own layout" : "from the template", kept.c_str());
}

void upgradeUserDatabase(Tumbel::TumbelGame& game) {
    // A database kept from an earlier version of the game lacks the rows and columns the
    // template gained since: each shipped step brings it one version forward.
    int const key = Vostrel::DatabaseManager::kDatabaseKey;
    int const steps = game.getNumberOfDatabaseUpdateSteps(key);
    for (int i = 0; i < steps; ++i) {
        game.updateDatabase(key);
    }
    // A damaged file rebuilt in its own layout lacks the rows its damaged pages held: once
    // it has the template's version, they come back as the template has them.
    std::string const rebuiltFrom = gRebuiltFromTemplate;
    gRebuiltFromTemplate.clear();
    std::string const user = game.getUserDatabasePath();
    if (rebuiltFrom.empty() || Tumbel::TumbelGame::databaseVersionAt(user) !=
                                   Tumbel::TumbelGame::databaseVersionAt(rebuiltFrom)) {
        return;
    }
    if (Vostrel::DatabaseManager::openDatabase(user)) {
        std::string const added =
            DatabaseRecovery::salvageRows(rebuiltFrom, DatabaseRecovery::SM_AddMissing).describe();
        Vostrel::DatabaseManager::closeDatabase();
        Logger::printf(kDatabaseTag, 4, "User database %s: rows it lacked taken from the template: %s\n",
                       user.c_str(), added.c_str());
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
    // Errors always print; the engine's information joins them when its log is on.
    Vostrel::Logger::mMinimalSeverityToLog =
        Vostrel::Logger::isOutputEnabled() ? Vostrel::Logger::kInfoSeverity : Vostrel::Logger::kErrorSeverity;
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
    if (!Vostrel::DatabaseManager::openDatabase(userDatabase)) {
        // No player file could be made or opened (a folder that cannot be written, a file in
        // its place): the game is still played, on the shipped file read-only, saving nothing.
        std::string const shipped = Port::contentFile(Port::kTemplateDatabase);
        Vostrel::DatabaseManager::setReadOnlySession(true);
        Vostrel::DatabaseManager::setWritableAgainCheck(std::string(), nullptr);
        bool const opened = Vostrel::DatabaseManager::openDatabase(shipped);
        Logger::printf(kDatabaseTag, 5, "User database %s cannot be opened: %s\n", userDatabase.c_str(),
                       opened ? "this session plays on the template read-only and saves no progress"
                              : "nor can the template be; the game has no levels to offer");
    }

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
