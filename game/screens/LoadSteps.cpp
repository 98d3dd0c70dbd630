/*
 * Performs the game's loading in small steps that a caller repeats until a step sets its done
 * flag. Database updates, atlases and the closing fade spread over several calls and keep their
 * place in variables the caller owns, so the same variables must be passed each time; the other
 * steps that take a step record finish in one call. Progress counts units of work, and broadcasts
 * tell the rest of the game when the database, sounds or language have changed.
 */
#include "game/screens/LoadSteps.h"

#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "game/screens/ScreenSettings.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstants.h"
#include "game/settings/TumbelGame.h"
#include "game/settings/VoiceController.h"

#include <algorithm>

namespace Tumbel {
namespace LoadSteps {

using namespace GameDatabase;
using Vostrel::Logger;

namespace {

char const* const kTag = "KPY";
int const kMessageCategory = 16;
int const kDatabaseKey = 1000;
int const kAlphaStep = 32;
char const* const kQuivvanCurves = "/Tumbel/Curves/quivvan.bin";
char const* const kSoundList = "/Tumbel/Audio/sounds.xml";
char const* const kPromoAtlas = "/Tumbel/Textures/collectibles_promo.imagelist";
char const* const kCollectiblesAtlas = "/Tumbel/Textures/collectibles.imagelist";

void broadcast(int id) {
    Vostrel::Message const message(kMessageCategory, id);
    Vostrel::BroadcastManager::getInstancePtr()->messageTx(message);
}

void loadExtraAtlas() {
    // The promotional collectibles, or the collectibles once again.
    Vostrel::TextureManager::getManager()->loadTextureAtlas(
        GameSettings::promotionSuffix.empty() ? kCollectiblesAtlas : kPromoAtlas,
        Vostrel::SharedPtr<Vostrel::Callback>());
}

} // namespace

// Does one unit per call. With 3 updates, the first call only counts them, the next three run one
// each, and the fifth opens the user database and finishes. Only the update calls add progress.
// Without a game object the step ends at once and nothing is broadcast.
void updateDatabase(LoadStepParameters& step, int& numUpdateSteps, bool& gotNumUpdateSteps) {
    TumbelGame* game = TumbelGame::getInstance();
    if (!game) {
        step.done = true;
        return;
    }
    if (!gotNumUpdateSteps) {
        numUpdateSteps = game->getNumberOfDatabaseUpdateSteps(kDatabaseKey);
        gotNumUpdateSteps = true;
        return;
    }
    if (numUpdateSteps > 0) {
        game->updateDatabase(kDatabaseKey);
        --numUpdateSteps;
        step.progress += 1;
        return;
    }
    // Opened before the broadcasts, so that listeners can read it when the messages arrive.
    game->openUserDatabase();
    broadcast(Vostrel::MID_UserDatabaseReady);
    broadcast(Vostrel::MID_DatabaseUpdateComplete);
    step.done = true;
}

// Requests one table entry per call, then the extra atlas, and uses an index of count + 1 to mark
// that the extra has been requested. With 2 entries and the extra on its own, the calls load entry
// 0, entry 1 and the extra, and the fourth finishes. With extraWithLastEntry the second call
// requests entry 1 and the extra together, and the third finishes. Progress grows on every call,
// the finishing one included, so a total must count it.
void loadAtlases(LoadStepParameters& step, AtlasEntry const* table, int count, int& currentAtlas,
                 bool extraWithLastEntry, void (*completion)(void*)) {
    bool loadedEntry = false;
    if (currentAtlas < count) {
        Vostrel::TextureManager::getManager()->loadTextureAtlas(table[currentAtlas].first,
                                                                Vostrel::CreateCallbackPtr(completion));
        ++currentAtlas;
        loadedEntry = true;
    }
    step.progress += 1;
    if (currentAtlas < count || (loadedEntry && !extraWithLastEntry)) {
        return;
    }
    if (currentAtlas == count) {
        loadExtraAtlas();
        ++currentAtlas;
        return;
    }
    step.done = true;
}

// Ignores a failed load and an atlas that is not in the table. The first entry with the atlas's
// name settles the matter, so a second entry with the same name has no effect.
void atlasLoaded(void* parameters, AtlasEntry const* table, int count) {
    auto* answer = static_cast<Vostrel::TextureManager::AtlasLoadedCallbackParameters*>(parameters);
    if (!answer || !answer->texture) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (table[i].first == answer->atlasName) {
            if (table[i].second) {
                // Asked for now so that the page is in GL before the first level needs it.
                Vostrel::TextureManager::getManager()->getTexture(answer->texture->getFileName());
            }
            return;
        }
    }
}

void loadAchievementsFromDB(LoadStepParameters& step) {
    Logger::printf(kTag, 1, "Loading Achievements\n");
    Vostrel::AchievementManager* achievements = Vostrel::AchievementManager::getInstancePtr();
    achievements->setImageBasePath("/Tumbel/Textures/Achievements/");
    achievements->loadAchievements("Achievements");
    step.progress += 1;
    step.done = true;
}

void loadNotifications(LoadStepParameters& step, bool withResults) {
    ScreenSettings::Hooks& hooks = ScreenSettings::hooks();
    // The hooks are optional: an empty one is logged and the step still finishes, so loading does
    // not stall on it.
    std::function<void()> const& install = withResults ? hooks.installNotifications : hooks.installMenuNotifications;
    if (install) {
        install();
    } else {
        Logger::printf(kTag, Logger::kInfoSeverity, "LoadSteps - no notification panels exist yet; none installed\n");
    }
    step.progress += 1;
    step.done = true;
}

void loadFonts(LoadStepParameters& step) {
    GameSettings::reloadGameFonts();
    step.progress += 1;
    step.done = true;
}

void loadFluidTextures(LoadStepParameters& step) {
    GameSettings::loadFluidTextures();
    Vostrel::CurveManager::getManager()->loadCurveCollection(kQuivvanCurves);
    step.progress += 1;
    step.done = true;
}

void loadSounds(LoadStepParameters& step) {
    Vostrel::SoundManager* sound = Vostrel::SoundManager::getInstancePtr();
    sound->setMusicBasePath(GameSettings::ContentBasePath);
    sound->init(kSoundList, 16000);
    sound->updateMusicMuteStatus();
    sound->initDefaultSubtitleText();
    // Sent after the sound list is initialised, so listeners can count on it. The volumes are set
    // after this message.
    broadcast(Vostrel::MID_SoundsLoaded);
    // The manager keeps every volume within 0..1.
    sound->setMusicVolume(TumbelConstants::MUSIC_VOL);
    sound->setSoundVolume(TumbelConstants::SFX_VOL);
    sound->setVoiceVolume(TumbelConstants::VOICE_VOL);
    ScreenSettings::Hooks& hooks = ScreenSettings::hooks();
    if (hooks.registerForSubtitles) {
        hooks.registerForSubtitles();
    }
    step.progress += 1;
    step.done = true;
}

// A range with equal ends, such as 1 to 1 for the idle and bonus events, leaves no spread, while a
// level intro may fall between 3 and 6.
void configureVoiceLines() {
    struct Range {
        int location;
        int min;
        int max;
    };
    static Range const kRanges[] = {
        {TumbelConstants::VOICE_LEVEL_INTRO, 3, 6},       {TumbelConstants::VOICE_LEVEL_WIN, 2, 4},
        {TumbelConstants::VOICE_LEVEL_FAIL, 4, 8},        {TumbelConstants::VOICE_IDLE_BARK, 1, 1},
        {TumbelConstants::VOICE_LEVEL_INTRO_BONUS, 1, 1}, {TumbelConstants::VOICE_LEVEL_WIN_BONUS, 1, 1},
        {TumbelConstants::VOICE_LEVEL_FAIL_BONUS, 1, 1},
    };
    VoiceController* voices = VoiceController::getInstancePtr();
    voices->init("VoiceInfo");
    for (Range const& range : kRanges) {
        voices->setEventThresholdRange(range.location, range.min, range.max);
    }
}

void loadOutro(LoadStepParameters& step, int& loadingAlpha) {
    configureVoiceLines();
    // Tested before the subtraction, so the step ends one call after the alpha reaches 0. From
    // 255, eight calls bring it down through 223 and on to 31 and 0, and the ninth finishes.
    if (loadingAlpha == 0) {
        step.done = true;
    }
    loadingAlpha = std::max(0, loadingAlpha - kAlphaStep);
}

// Returns true only when the language really changed and the texts and fonts were reloaded.
bool applyPreferredLanguage() {
    using Vostrel::TextManager;
    Vostrel::DatabaseIterator it(kKey, columns({ud(UD_EventValue), ud(UD_EventStringValue)}), userDataTable(),
                                 eq(ud(UD_EventName)), "", Vostrel::SqlValues{udEvent(UDE_PreferredLanguage)});
    // No row, or a stored value of -1, counts as no preference.
    if (!it.next() || it.getIntAtIndex(0) == -1) {
        return false;
    }
    Vostrel::Language language = TextManager::mCurrentLanguage;
    Vostrel::Language named = Vostrel::UNKNOWN_LANGUAGE;
    // A name that is not recognised leaves the current language in place, and the next test then
    // returns false.
    if (TextManager::stringToLanguage(it.getStringAtIndex(1), named)) {
        language = named;
    }
    if (language == TextManager::mCurrentLanguage) {
        return false;
    }
    // Set before the broadcast, so that whoever reloads texts on the message already finds the new
    // language.
    TextManager::mCurrentLanguage = language;
    broadcast(Vostrel::MID_ReloadLocalization);
    GameSettings::reloadGameFonts();
    return true;
}

} // namespace LoadSteps
} // namespace Tumbel
