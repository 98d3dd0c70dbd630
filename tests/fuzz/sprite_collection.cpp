// Reads arbitrary bytes as a sprite collection, then plays every animation it
// yields for a few steps. A broken collection must be refused without reading past
// the end of its buffer, and whatever is accepted must play without trouble.
#include "Vostrel/graphics/SpriteManager.h"
#include "Vostrel/graphics/TextureManager.h"

#include "tests/fuzz/HeadlessGL.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

using namespace Vostrel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzSupport::makeHeadlessContext();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    // An exactly sized heap copy, so AddressSanitizer sees any overread.
    std::unique_ptr<char[]> copy(new char[size ? size : 1]);
    std::copy(data, data + size, copy.get());
    std::vector<SpriteManager::ParsedSprite> sprites;
    SpriteManager::parseCollection(copy.get(), size, sprites);
    for (SpriteManager::ParsedSprite const& parsed : sprites) {
        Sprite& sprite = *parsed.mSprite;
        for (auto const& entry : sprite.getAnimations()) {
            sprite.playAnimation(entry.first, 0.05f);
            for (int i = 0; i < 4; ++i)
                sprite.update(0.3f);
            sprite.getCurrentSize();
        }
    }
    sprites.clear();
    // Every frame name became a cached texture; start each input afresh.
    TextureManager::getManager()->clearCache();
    return 0;
}
