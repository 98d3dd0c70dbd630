// Reads arbitrary bytes as a puppet-show file, served from memory, then runs the show's
// loader to its end and plays and draws it for a few frames at odd steps. The show must
// either load or report a failed load, and never crash. Files the show names (sprites,
// skeletons, curves, textures) are not there: their loaders answer with nothing.
#include "game/screens/story/ParallaxPuppetShow.h"

#include "tests/fuzz/FuzzScreen.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

TestSupport::MemoryFileHandler* gFiles = nullptr;
char const* const kPath = "/PuppetShows/fuzz.ps";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFiles = FuzzSupport::setUpScreenWithMemoryFiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size > (2u << 20))
        return 0;
    gFiles->files.clear();
    gFiles->files[kPath] = std::string(reinterpret_cast<char const*>(data), size);
    Tumbel::ParallaxPuppetShow show;
    show.init(kPath);
    show.start();
    // One root child a step, at most kMaxEntries of them.
    for (int i = 0; i <= Tumbel::ParallaxPuppetShow::kMaxEntries + 1 && !show.isLoaded(); ++i)
        show.update(0.0f);
    if (!show.isLoaded() && !show.hasLoadFailed())
        std::abort();
    float const steps[] = {0.0f, 1.0f / 60.0f, 0.5f, 3.0f, 1.0e4f, 1.0f / 30.0f};
    for (float dt : steps) {
        show.update(dt);
        show.draw();
    }
    return 0;
}
