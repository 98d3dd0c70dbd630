#include "Vostrel/app/EngineHooks.h"

#include "Vostrel/app/ZipUtilities.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/sound/SoundManager.h"

namespace Vostrel {

void connectEngineHooks() {
    // The screen stack drops what nobody holds after a screen is popped or swapped out.
    ScreenManager::hooks().textureMemoryWarning = [](bool force) {
        TextureManager::getManager()->memoryWarning(force);
    };
    // Sound hooks act only on a sound manager that exists: a trim or a downloaded
    // refresh never creates one.
    ScreenManager::hooks().soundOptimize = [](bool force) {
        if (SoundManager::hasInstance()) {
            SoundManager::getInstancePtr()->optimize(force);
        }
    };
    ZipUtilities::mRefreshHooks.refreshSound = [](std::string const& path, bool reload, int group) {
        if (SoundManager::hasInstance()) {
            SoundManager::getInstancePtr()->refreshSound(path, reload, group);
        }
    };
    ZipUtilities::mRefreshHooks.refreshStreamedTrack = [](std::string const& path, int group) {
        if (SoundManager::hasInstance()) {
            SoundManager::getInstancePtr()->refreshStreamedTrack(path, group);
        }
    };
    // Installed content replaces files on disk: the textures and atlases it names are read
    // again, so no stale copy stays in GL.
    ZipUtilities::mRefreshHooks.reloadTextureFromDisk = [](std::string const& path) {
        TextureManager::getManager()->reloadTextureFromDisk(path, SharedPtr<Callback>());
    };
    ZipUtilities::mRefreshHooks.reloadTextureAtlas = [](std::string const& path) {
        TextureManager::getManager()->reloadTextureAtlas(path, SharedPtr<Callback>());
    };
}

} // namespace Vostrel
