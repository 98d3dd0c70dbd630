// The first-generation main menu's start-up steps: thin wrappers over the steps it shares
// with the loading screen, each on the menu's own state and atlas table.
#include "game/screens/legacy/Screen_MainMenu.h"

namespace Tumbel {

namespace {

// Each step receives its record as a bare pointer. It must point to a LoadStepParameters and must
// not be null, because it is dereferenced without a test.
LoadStepParameters& recordOf(void* record) {
    return *static_cast<LoadStepParameters*>(record);
}

} // namespace

// Entries are addressed by position through mCurrentAtlas, so the order here is the loading order.
std::pair<std::string, bool> const Screen_MainMenu::mAtlasesToLoad[] = {
    {"/Tumbel/Textures/credits.imagelist", false},
    {"/Tumbel/Textures/stars.imagelist", false},
    {"/Tumbel/Textures/objects.imagelist", false},
    {"/Tumbel/Textures/particles.imagelist", true},
    {"/Tumbel/Textures/upsell.imagelist", false},
    {"/Tumbel/Textures/collectibles.imagelist", false},
    {"/Tumbel/Textures/world_select_atlas.imagelist", false},
    {"/Tumbel/Textures/achievements.imagelist", false},
    {"/Tumbel/Textures/zelk_ui_atlas.imagelist", false},
    {"/Tumbel/Textures/zelk_ui_atlas_in_game.imagelist", false},
};
int const Screen_MainMenu::mAtlasesToLoadCount = 10;
// These counters are static: they keep their values between step calls and are shared by all
// instances of the menu, not reset by constructing a new one.
int Screen_MainMenu::mCurrentAtlas = 0;
int Screen_MainMenu::mNumUpdateSteps = 0;
bool Screen_MainMenu::mGotNumUpdateSteps = false;
int Screen_MainMenu::mLoadingAlpha = 255;

// Divides the table's size by one entry's size at compile time. An eleventh row stops the build
// until this 10 is changed, and mAtlasesToLoadCount has to change with it.
static_assert(sizeof(Screen_MainMenu::mAtlasesToLoad) / sizeof(Screen_MainMenu::mAtlasesToLoad[0]) == 10,
              "the atlas table has mAtlasesToLoadCount entries");

void Screen_MainMenu::_updateDatabase(void* record) {
    LoadSteps::updateDatabase(recordOf(record), mNumUpdateSteps, mGotNumUpdateSteps);
}

void Screen_MainMenu::_loadAtlases(void* record) {
    // The extra collectibles come with the last table entry: eleven calls in all.
    LoadSteps::loadAtlases(recordOf(record), mAtlasesToLoad, mAtlasesToLoadCount, mCurrentAtlas, true,
                           &_atlasLoaded);
}

// Passes the same table and count as _loadAtlases, so that both work on the same entries.
void Screen_MainMenu::_atlasLoaded(void* parameters) {
    LoadSteps::atlasLoaded(parameters, mAtlasesToLoad, mAtlasesToLoadCount);
}

void Screen_MainMenu::_loadAchievementsFromDB(void* record) {
    LoadSteps::loadAchievementsFromDB(recordOf(record));
}

// Runs the shared notifications step, whatever its name suggests. The achievements' database step
// is _loadAchievementsFromDB.
void Screen_MainMenu::_loadAchievements(void* record) {
    LoadSteps::loadNotifications(recordOf(record), false);
}

void Screen_MainMenu::_loadFonts(void* record) {
    LoadSteps::loadFonts(recordOf(record));
}

void Screen_MainMenu::_loadFluidTextures(void* record) {
    LoadSteps::loadFluidTextures(recordOf(record));
}

void Screen_MainMenu::_loadSounds(void* record) {
    LoadSteps::loadSounds(recordOf(record));
}

void Screen_MainMenu::_loadOutro(void* record) {
    LoadSteps::loadOutro(recordOf(record), mLoadingAlpha);
}

} // namespace Tumbel
