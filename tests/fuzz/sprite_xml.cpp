// Reads arbitrary bytes as a single-sprite file (XML, root "Sprite") with a small texture
// served from memory, then plays each animation it made for a few frames and draws it. The
// load must answer its callback once; nothing may crash.
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/graphics/SpriteAnimation.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/TextureManager.h"

#include "tests/fuzz/FuzzFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Vostrel;

namespace {
TestSupport::MemoryFileHandler* gFiles = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFiles = FuzzSupport::setUpGraphics(
        {"/Tumbel/Textures/tmb_bubble.png", "/Tumbel/Textures/tmb_star.png", "/Tumbel/Textures/fuzz.png"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (!FuzzSupport::serve(gFiles, "/Tumbel/Sprites/fuzz.xml", data, size)) {
        return 0;
    }
    {
        Sprite sprite("fuzz", Vector2(100, 100), 0.0f, Vector2(1, 1), 0);
        FuzzSupport::expectOneAnswer(
            [&](SharedPtr<Callback> const& answer) { sprite.loadFromXML("/Tumbel/Sprites/fuzz.xml", answer); });
        std::vector<std::string> names;
        for (auto const& animation : sprite.getAnimations()) {
            if (names.size() < 8) {
                names.push_back(animation.first);
            }
        }
        SpriteBatch batch;
        for (std::string const& name : names) {
            sprite.playAnimation(name);
            batch.start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
            for (int frame = 0; frame < 4; ++frame) {
                sprite.update(0.1f);
                sprite.draw(&batch);
            }
            batch.flush();
        }
    }
    TextureManager::getManager()->clearCache();
    return 0;
}
