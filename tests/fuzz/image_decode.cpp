// Reads arbitrary bytes as a texture file, once as a PNG and once as a WebP, through the
// texture manager (decoder, padding to powers of two, upload), then draws it. A file that
// does not decode must become the error texture; nothing may crash.
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/TextureManager.h"

#include "tests/fuzz/FuzzFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Vostrel;

namespace {
TestSupport::MemoryFileHandler* gFiles = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFiles = FuzzSupport::setUpGraphics();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    std::string const bytes(reinterpret_cast<char const*>(data), size);
    TextureManager* textures = TextureManager::getManager();
    SpriteBatch batch;
    for (char const* name : {"/Tumbel/Textures/fuzz.png", "/Tumbel/Textures/fuzz.webp"}) {
        gFiles->files.clear();
        gFiles->files[name] = bytes;
        SharedPtr<Texture> texture = textures->getTexture(name, SharedPtr<Callback>(), FileManager::PP_ExactName);
        if (!texture) {
            std::abort();
        }
        batch.start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
        batch.drawQuad(0, texture, Vector2(64, 64), 0.0f, Vector2(32, 32), texture->getTextureRect(), Color::White,
                       VCBM_MODULATE);
        batch.flush();
        textures->clearCache();
    }
    return 0;
}
