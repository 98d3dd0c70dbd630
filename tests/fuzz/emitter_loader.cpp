// Reads arbitrary bytes as an emitter file, then runs the emitter for a few frames.
// Whatever the document says, loading must not crash and an update must stay
// bounded in time and memory.
#include "Vostrel/graphics/ParticleEmitter.h"
#include "Vostrel/graphics/TextureManager.h"

#include "tests/fuzz/HeadlessGL.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace Vostrel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzSupport::makeHeadlessContext();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    std::unique_ptr<char[]> copy(new char[size ? size : 1]);
    std::copy(data, data + size, copy.get());
    std::srand(7);
    {
        ParticleEmitter emitter(0);
        emitter.loadFromMemory(copy.get(), static_cast<unsigned>(size));
        emitter.mActive = true;
        for (int i = 0; i < 3; ++i)
            emitter.update(0.25f);
    }
    TextureManager::getManager()->clearCache();
    return 0;
}
