#ifndef TUMBEL_SCREENS_LOADSTEPS_H
#define TUMBEL_SCREENS_LOADSTEPS_H

#include <string>
#include <utility>

namespace Tumbel {

// What a start-up screen hands each of its steps: progress in and out, done out.
struct LoadStepParameters {
    int progress;
    bool done;
};

// The bodies of the start-up steps that the loading screen and the first-generation main
// menu share. Each screen keeps its own step state (its statics) and passes it in.
namespace LoadSteps {

typedef std::pair<std::string, bool> AtlasEntry; // description file, preload its page

// The player database upgrade: asks for the step count once (a call of its own), runs one
// upgrade step per call, then reopens the database and announces it (1039, 1026).
void updateDatabase(LoadStepParameters& step, int& numUpdateSteps, bool& gotNumUpdateSteps);

// One atlas of the table per call, then the collectibles once more (or the promotional
// ones), then done; each call counts one. With extraWithLastEntry the extra atlas comes in
// the call that loads the last entry (count + 1 calls), else in a call of its own
// (count + 2 calls). completion is the atlas answer each table entry gets.
void loadAtlases(LoadStepParameters& step, AtlasEntry const* table, int count, int& currentAtlas,
                 bool extraWithLastEntry, void (*completion)(void*));
// The atlas answer: the page of an entry flagged for preloading is asked for at once.
void atlasLoaded(void* parameters, AtlasEntry const* table, int count);

void loadAchievementsFromDB(LoadStepParameters& step);
// The notification panels; withResults adds the results panel to "standard" and "hd_assets".
void loadNotifications(LoadStepParameters& step, bool withResults);
void loadFonts(LoadStepParameters& step);
void loadFluidTextures(LoadStepParameters& step);
void loadSounds(LoadStepParameters& step);
// The closing pause: done when the countdown is 0 at the call, which then drops by 32; the
// voice lines are set up on every call.
void loadOutro(LoadStepParameters& step, int& loadingAlpha);
// The voice lines' table and how many events of each story location pass between lines.
void configureVoiceLines();

// The language the player chose (UserData "PreferredLanguage"), when stored and other than
// the current one, becomes current: localisation reloaded (1073) and the fonts rebuilt.
// True when it changed.
bool applyPreferredLanguage();

} // namespace LoadSteps
} // namespace Tumbel

#endif
