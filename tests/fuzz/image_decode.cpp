// Reads arbitrary bytes as a texture file, once as a PNG and once as a WebP, through the
// texture manager (decoder, padding to powers of two, upload). A file that does not decode
// must become the error texture; nothing may crash. (Drawing is left to the atlas target:
// the software GL's drawing would spend most of the run.)
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/ImageDecoders.h"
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
    // Pictures a television could not hold are refused by the GL size check before they are
    // decoded; a software GL allows 16384 pixels a side, which would spend the run allocating.
    int width = 0;
    int height = 0;
    if ((ImageDecoders::imageInfo(data, unsigned(size), width, height) ||
         ImageDecoders::webpInfo(data, unsigned(size), width, height)) &&
        (width > 2048 || height > 2048)) {
        return 0;
    }
    std::string const bytes(reinterpret_cast<char const*>(data), size);
    TextureManager* textures = TextureManager::getManager();
    for (char const* name : {"/Tumbel/Textures/fuzz.png", "/Tumbel/Textures/fuzz.webp"}) {
        gFiles->files.clear();
        gFiles->files[name] = bytes;
        SharedPtr<Texture> texture = textures->getTexture(name, SharedPtr<Callback>(), FileManager::PP_ExactName);
        if (!texture) {
            std::abort();
        }
        textures->clearCache();
    }
    return 0;
}
