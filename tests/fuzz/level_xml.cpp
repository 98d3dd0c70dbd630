// Feeds arbitrary bytes to the world as a level file: objects, regions, properties and
// the rest of loading run on a small map; loading must answer once and leave no object
// or pending load behind (no object class is needed for a file to load).
#include "game/simulation/FluidSimulation.h"
#include "game/world/World.h"
#include "tests/fuzz/HeadlessGL.h"

#include "Vostrel/core/FileManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

int gAnswers = 0;

void onDone(void*) { ++gAnswers; }

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    using namespace Tumbel;
    static bool const gl = FuzzSupport::makeHeadlessContext();
    if (!gl) {
        return 0;
    }
    World world(0.8f, 80);
    world._createGrids(80, 120);
    world.mFluidSim = new FluidSimulation(64, world.mFluidBounds, world.mWorldBounds, &world);
    gAnswers = 0;
    world.mLoading.mLevelLoadedCallback = Vostrel::CreateCallbackPtr(onDone);

    Vostrel::FileManager::ReadFileCallbackParameters read;
    read.mResult = Vostrel::FileManager::kResultRead;
    read.mLength = static_cast<unsigned>(size);
    read.mBuffer = new char[size > 0 ? size : 1];
    if (size > 0) {
        std::memcpy(read.mBuffer, data, size);
    }
    world.loadLevelMetaFileCallback(&read);
    check(read.mBuffer == nullptr);
    check(gAnswers == 1);
    check(world.mPendingLoads == 0);
    check(world.mNumOfRays >= 1 && world.mNumOfRays <= 64);
    check(world.mObjects.empty() && world.mLoading.mObjectsByName.empty());
    return 0;
}
