/*
 * Routes the application's frame steps to the engine's screen stack and sound manager, and keeps
 * the single game object that a platform-supplied maker creates. While the loader thread runs,
 * both stepping and drawing return at once, so the screens stay untouched by the main loop. The
 * version methods read and write one settings row, the read through a file path and the write
 * through the open database. The render target methods act on request flags in GameSettings and
 * clear them when done.
 */
#include "game/settings/TumbelGame.h"

#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/RenderTexture2D.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"
#include "game/settings/s3eDevice.h"

#include <algorithm>

namespace Tumbel {

TumbelGame* TumbelGame::mInstance = nullptr;
TumbelGame::InstanceMaker TumbelGame::mInstanceMaker = nullptr;

namespace {

// The longest step the screens take in one frame.
float const kMaxFrameStep = 0.06666667f;
char const* const kDatabaseVersionRow = "DatabaseVersion";

} // namespace

TumbelGame* TumbelGame::getInstance() {
    if (!mInstance) {
        if (!mInstanceMaker) {
            Vostrel::Logger::printf("KPTumbel", 5,
                                    "TumbelGame::getInstance - no platform game class installed\n");
            return nullptr;
        }
        // The constructor stores the new object in mInstance.
        mInstanceMaker();
    }
    // The maker's return value is ignored: the result is whatever the constructor stored in
    // mInstance.
    return mInstance;
}

void TumbelGame::setInstanceMaker(InstanceMaker maker) {
    mInstanceMaker = maker;
}

TumbelGame::TumbelGame() {
    Vostrel::Logger::printf("KPTumbel", 1, "TumbelGame::TumbelGame()\n");
    setDatabaseName("tobbs.db");
    mInstance = this;
}

TumbelGame::~TumbelGame() {
    // A later object replaces mInstance in its constructor, so destroying the older one must not
    // clear the pointer to the newer.
    if (mInstance == this) {
        mInstance = nullptr;
    }
}

void TumbelGame::update(float dt) {
    if (mLoadingThreadIsRunning) {
        return;
    }
    // A frame of 0.2 s counts as about 0.067 s, so a long stall slows the game down instead of
    // making screens and sound jump ahead.
    dt = std::min(dt, kMaxFrameStep);
    Vostrel::ScreenManager::update(dt);
    if (isVideoPlaying()) {
        return;
    }
    Vostrel::SoundManager::getInstancePtr()->update(dt);
}

void TumbelGame::draw() {
    if (mLoadingThreadIsRunning) {
        return;
    }
    Vostrel::ScreenManager::draw(Vostrel::ScreenManager::DrawMode_All);
}

int TumbelGame::getDatabaseVersion(int /*databaseKey*/, std::string const& path) const {
    return databaseVersionAt(path);
}

int TumbelGame::databaseVersionAt(std::string const& path) {
    using namespace GameDatabase;
    std::string const column = st(ST_Value);
    std::string const condition = eq(st(ST_Name));
    // A trace of the query, not an error: below the program's log threshold.
    Vostrel::Logger::printf("KPX_CONTEXT", 1, "select %s, where %s", column.c_str(), condition.c_str());
    int version = -1;
    std::string const sql = Vostrel::DatabaseManager::constructQuery(column, kSettings, condition, "");
    // The row name travels as a value beside the statement. A failed query gives -1, which callers
    // must treat as unreadable and not as a version.
    if (!Vostrel::DatabaseManager::queryIntFromFile(path, sql, Vostrel::SqlValues{kDatabaseVersionRow},
                                                    version)) {
        return -1;
    }
    return version;
}

void TumbelGame::onDatabaseUpdatingComplete() {}

void TumbelGame::revertDatabaseVersion(int /*databaseKey*/, int version) {
    using namespace GameDatabase;
    // The values follow the order of the statement: the new version for the assignment first, then
    // the row name for the condition.
    Vostrel::DatabaseManager::updateEntry(kSettings, eq(st(ST_Value)), eq(st(ST_Name)),
                                          Vostrel::SqlValues{version, kDatabaseVersionRow});
    Vostrel::Logger::printf("KPY_INIT", 5, "update of databse failed!! breaking out of loop!");
}

void TumbelGame::createResultsRTT() {
    if (!GameSettings::ResultsRTTCreate) {
        return;
    }
    if (GameSettings::resultsRTT) {
        GameSettings::resultsRTT->invalidate();
    }
    Vostrel::Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    // The casts drop any fraction of the screen size, so 1023.5 becomes 1023.
    GameSettings::resultsRTT =
        Vostrel::createRenderTexture2D(static_cast<unsigned>(screen.x), static_cast<unsigned>(screen.y),
                                       Vostrel::TextureSettings(6), Vostrel::TIMC_RGBA8888);
    GameSettings::ResultsRTTCreate = false;
}

void TumbelGame::createRockRTT() {
    if (!GameSettings::RockRTTCreate) {
        return;
    }
    if (GameSettings::rockRTT) {
        GameSettings::rockRTT->invalidate();
    }
    // At 4 bits a channel the pixels need 2 bytes each, 2 MiB for 1024 x 1024 instead of 4 MiB
    // with 8 bits a channel. The global pointer changes only after the settings are applied.
    Vostrel::SharedPtr<Vostrel::RenderTexture2D> target =
        Vostrel::createRenderTexture2D(1024, 1024, Vostrel::TIMC_RGBA4444);
    Vostrel::TextureSettings settings(6);
    // Clamping keeps samples just outside 0 to 1 on the border pixels, where wrapping would bring
    // in the opposite edge.
    settings.mWrapU = GL_CLAMP_TO_EDGE;
    settings.mWrapV = GL_CLAMP_TO_EDGE;
    // Only the sampling parameters change: they are applied without making the pixels again.
    settings.mParamsChanged = true;
    target->setSettings(settings);
    GameSettings::rockRTT = target;
    GameSettings::RockRTTCreate = false;
}

} // namespace Tumbel
