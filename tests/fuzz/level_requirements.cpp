// Feeds arbitrary text to the goal state as a level's requirement text, then plays a
// short fixed level against it: every event kind, spouts and switches named after the
// text's own words, stars, and the steps of a win with its wait.
#include "game/world/GameState.h"

#include "Vostrel/core/StringHelper.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Level {
    // The addresses of these bytes stand in for game objects: 0 is the world, 1 the fluid
    // simulation, 2 to 5 the stars and 6 the portal.
    char slots[8] = {};
    bool portalsFull = false;
    int water = 1;
};

Level gLevel;
std::vector<std::string> gNames; // the names that spouts and switches answer with, by address

// The result serves as an identity only. There is no real object behind it, so questions about it
// have to be answered by the hooks.
template <class T> T* slot(int index) {
    return reinterpret_cast<T*>(&gLevel.slots[index]);
}

void installHooks() {
    using namespace Tumbel;
    GameStateHooks& h = GameState::hooks();
    // Starts from default hooks, so only the ones set below differ.
    h = GameStateHooks();
    h.portalFull = [](Portal*) { return gLevel.portalsFull; };
    h.portalAcceptableFluids = [](Portal*) {
        return std::set<TumbelConstants::FluidType>{TumbelConstants::FLUID_WATER};
    };
    h.portalOverflow = [](Portal*) { return 1; };
    // A star's type is its slot index, so the star at slots[4] answers 4 and the four stars have
    // types 2 to 5.
    h.starType = [](StarSeed* s) { return static_cast<int>(reinterpret_cast<char*>(s) - gLevel.slots); };
    h.generatorKilled = [](World*) { return false; };
    // Spouts and switches are really pointers to strings in gNames, unlike the slot pointers, so
    // these two hooks may read through them.
    h.spoutName = [](Spout* s) { return *reinterpret_cast<std::string*>(s); };
    h.switchName = [](Switch* s) { return *reinterpret_cast<std::string*>(s); };
    h.canProduce = [](World*, int) { return false; };
    h.bonusWon = [](World*) { return false; };
    h.bonusFail = [](World*) { return false; };
    h.bonusLevel = [](World*) { return false; };
    h.fluidSimulation = [](World*) { return slot<FluidSimulation>(1); };
    h.fluidParticleCount = [](FluidSimulation*, int kind) {
        return kind == TumbelConstants::FLUID_WATER ? gLevel.water : 0;
    };
}

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    using namespace Tumbel;
    // The static's initializer runs the installation once per process, on the first input.
    static bool const installed = (installHooks(), true);
    (void)installed;

    std::string const text(reinterpret_cast<char const*>(data), size);
    // The hooks read this global, so each input starts again with empty portals and water present.
    gLevel = Level();
    gNames.clear();
    // Takes what follows the first colon of each word: "a:x,y b" yields the names x and y, and "b"
    // yields none.
    for (std::string const& item : Vostrel::StringHelper::split(text, ' ')) {
        size_t colon = item.find(':');
        if (colon != std::string::npos) {
            Vostrel::StringHelper::split(item.substr(colon + 1), ',', gNames);
        }
    }

    std::vector<StarSeed*> stars = {slot<StarSeed>(2), slot<StarSeed>(3), slot<StarSeed>(4),
                                    slot<StarSeed>(5)};
    GameState state(slot<World>(0), GameState::PRESET_BRAMP, {slot<Portal>(6)}, stars);
    state.setAdditionalRequirements(text);

    // gNames must not grow from here on, because the addresses of its elements act as the spouts
    // and switches.
    for (std::string& name : gNames) {
        state._notifySpoutActivity(reinterpret_cast<Spout*>(&name));
        Switch* sw = reinterpret_cast<Switch*>(&name);
        // The callback takes the address of a pointer to the switch, hence the local variable.
        state._switchChangeCallback(&sw);
    }
    for (StarSeed* star : stars) {
        // The first three stars report true and false, the last one false and true, so both kinds
        // of change occur.
        GameState::StarChangeParameters change{star, star != stars[3], star == stars[3]};
        state._starChangeCallback(&change);
    }
    state._notifyTouch();
    state._notifyExplosion(Vostrel::Vector2(0.0f, 0.0f));
    state._notifyMadeIce();
    state._notifySteamTouchedIce();

    for (int i = 0; i < 240; ++i) {
        // Portals are full from step 30 and water is gone from step 120, so steps 30 to 119 have
        // both full portals and water left, and the last 120 run dry.
        gLevel.portalsFull = i >= 30;
        gLevel.water = i < 120 ? 1 : 0;
        state.update(TumbelConstants::PhysicsUpdateRate);
        state.isGameWon();
        bool const over = state.isGameOver();
        int const reason = state.getGameOverReason();
        check(reason == 0 || reason == 1 || reason == 5 || reason == 6 || reason == 7);
        // One-way rule: a finished game needs a reason, but a reason may be set while the game is
        // not over.
        check(!over || reason != 0);
    }
    // The range runs past the star types 2 to 5 on both sides, so types that no star has,
    // including -1, must also stay within the limit.
    for (int type = -1; type < 8; ++type) {
        check(state.getNumSecondaryGoalsOfType(type) <= GameState::NUM_SECONDARY_GOALS);
        check(state.getNumSecondaryGoalSuccesses(type) <= GameState::NUM_SECONDARY_GOALS);
        check(state.getNumSecondaryGoalFailures(type) <= GameState::NUM_SECONDARY_GOALS);
    }
    // The single portal's hook reports an overflow of 1, so the goal's figure must be 1 too.
    check(state.getGoalOverflow() == 1);
    return 0;
}
