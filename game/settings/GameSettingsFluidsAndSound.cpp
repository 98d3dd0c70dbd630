// Shared resources loaded outside any screen: the fluid descriptions' textures, and the
// sound list read again with the player's sound switches applied.
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"

#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/sound/SoundManager.h"

namespace Tumbel {

using namespace GameDatabase;
using TumbelConstants::FluidDescriptions;
using Vostrel::SharedPtr;
using Vostrel::Texture;

namespace {

char const* const kWaterCloud = "/Tumbel/Textures/water_cloud.webp";
char const* const kWaterAlpha = "/Tumbel/Textures/water_alpha.webp";

// Loading and reloading both request through here, so they ask with the same arguments and reach
// the same cached object.
SharedPtr<Texture> requestTexture(char const* name) {
    return Vostrel::TextureManager::getManager()->getTexture(name, SharedPtr<Vostrel::Callback>(),
                                                            Vostrel::FileManager::PP_TryPlatformTags, false);
}

} // namespace

void GameSettings::loadFluidTextures() {
    using namespace TumbelConstants;
    // The manager answers one cached texture for a name: all three are the same object.
    SharedPtr<Texture> const first = requestTexture(kWaterCloud);
    SharedPtr<Texture> const second = requestTexture(kWaterCloud);
    SharedPtr<Texture> const third = requestTexture(kWaterCloud);
    // Texture1 and texture2 are filled by separate loops because FLUID_CLOUDWATER takes its second
    // texture from the cloud pair below.
    for (FluidType type : {FLUID_WATER, FLUID_STEAM, FLUID_ACIDWATER, FLUID_CLOUDWATER}) {
        FluidDescriptions[type].texture1 = first;
    }
    for (FluidType type : {FLUID_WATER, FLUID_STEAM, FLUID_ACIDWATER}) {
        FluidDescriptions[type].texture2 = first;
    }
    FluidDescriptions[FLUID_CLOUD].texture1 = second;
    FluidDescriptions[FLUID_CLOUD].texture2 = third;
    FluidDescriptions[FLUID_CLOUDWATER].texture2 = third;
    SharedPtr<Texture> const alpha = requestTexture(kWaterAlpha);
    // Runs over the whole table, so types not named above get the alpha texture too.
    for (int type = 0; type < NUM_FLUID_TYPES; ++type) {
        FluidDescriptions[type].texture3 = alpha;
    }
}

// Nothing is assigned to the fluid descriptions here: they share ownership of these objects and
// see the new image data through the pointers they already hold.
void GameSettings::reloadFluidTextures() {
    for (char const* name : {kWaterCloud, kWaterAlpha}) {
        SharedPtr<Texture> texture = requestTexture(name);
        if (texture) {
            texture->reload(SharedPtr<Vostrel::Callback>(), Vostrel::FileManager::PP_TryPlatformTags);
        }
    }
}

// Order matters: the music folder is set before init reads the list, and a failed init returns
// before the subtitles, the broadcast and the switches.
void GameSettings::reinitializeSoundManager() {
    Vostrel::SoundManager* sound = Vostrel::SoundManager::getInstancePtr();
    sound->setMusicBasePath(ContentBasePath);
    if (!sound->init("/Tumbel/Audio/sounds.xml", 16000)) {
        return;
    }
    sound->initDefaultSubtitleText();
    Vostrel::Message const message(16, Vostrel::MID_SoundsLoaded);
    Vostrel::BroadcastManager::getInstancePtr()->messageTx(message);

    // Each entry ties a settings row to the flag it controls and the volume setter to call. The
    // flag is held by reference, so the loop can write to it although the table itself is const.
    struct Switch {
        char const* row;
        bool& member;
        void (Vostrel::SoundManager::*setVolume)(float);
    } const switches[] = {
        {"AudioOn", soundOn, &Vostrel::SoundManager::setSoundVolume},
        {"MusicOn", musicOn, &Vostrel::SoundManager::setMusicVolume},
        {"VoiceOn", voiceOn, &Vostrel::SoundManager::setVoiceVolume},
    };
    for (Switch const& s : switches) {
        // A missing row leaves the flag on and makes no volume call, so the sound manager keeps
        // whatever volume it has at that point.
        s.member = true;
        Vostrel::DatabaseIterator it(kKey, st(ST_Value), kSettings, eq(st(ST_Name)), Vostrel::SqlValues{s.row});
        if (it.next()) {
            // Any nonzero value counts as on. A stored 0 for "MusicOn" sets the music volume to
            // 0.0 and musicOn to false.
            bool const on = it.getIntAtIndex(0) != 0;
            (sound->*s.setVolume)(on ? 1.0f : 0.0f);
            s.member = on;
        }
    }
    // Must follow the loop, which gives musicOn its current value. With music off, the requested
    // group is left as it was.
    if (musicOn) {
        sound->mRequestedMusicGroup = TumbelConstants::MUSIC_MENU;
    }
}

} // namespace Tumbel
