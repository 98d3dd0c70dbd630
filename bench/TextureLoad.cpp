// Loading a PNG into a GL texture: file read, decode, power-of-two conversion and
// upload, on the headless GL context the tests use.
#include "Vostrel/graphics/GLExtensions.h"
#include "Vostrel/graphics/Texture2D.h"
#include "Vostrel/graphics/TextureManager.h"
#include "tests/support/GLTestContext.h"

#include <benchmark/benchmark.h>
#include <stb_image_write.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Vostrel;

namespace {

// Removes the scratch folder when the program ends.
struct ScratchFolder {
    std::filesystem::path path;
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
} gScratch;

// A scratch folder as the working folder, holding the images; the GL context current.
bool prepare() {
    static bool ready = [] {
        if (!TestSupport::GLTestContext::get())
            return false;
        GLExtensions::fetchOESFunctions();
        std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("texture-load-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "Tumbel" / "Textures");
        gScratch.path = dir;
        std::filesystem::current_path(dir);
        // A photo-like image: smooth gradients with a little fixed-seed noise, so the
        // PNG compresses like real artwork rather than like a flat colour.
        uint32_t seed = 12345;
        for (int size : {1024, 1000}) {
            std::vector<uint8_t> px(size_t(size) * size_t(size) * 4);
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    uint8_t* p = &px[(size_t(y) * size_t(size) + size_t(x)) * 4];
                    p[0] = uint8_t(x / 4 + (seed >> 29));
                    p[1] = uint8_t(y / 4 + ((seed >> 26) & 7));
                    p[2] = uint8_t((x + y) / 8);
                    p[3] = uint8_t(x < size / 2 ? 255 : 128 + (y & 127));
                }
            std::string name = "Tumbel/Textures/bench" + std::to_string(size) + ".png";
            stbi_write_png(name.c_str(), size, size, 4, px.data(), size * 4);
        }
        TextureManager::getManager(); // the error texture, made once up front
        return true;
    }();
    return ready;
}

void loadLoop(benchmark::State& state, char const* name, TextureSettings const& settings) {
    if (!prepare()) {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state) {
        SharedPtr<Texture2D> texture = createTexture2D(name, settings);
        texture->loadFromFile(SharedPtr<Callback>(), FileManager::PP_ExactName);
        glFinish();
        if (!texture->hasGLTexture() || texture->getWidth() != 1024) {
            state.SkipWithError("texture did not load");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}

// Already power-of-two and straight alpha: uploaded from the decoder's buffer.
void BM_LoadPNG1024(benchmark::State& state) {
    loadLoop(state, "/Tumbel/Textures/bench1024.png", TextureSettings(6));
}

// Not power-of-two: copied into a padded 1024 x 1024 block.
void BM_LoadPNG1000Padded(benchmark::State& state) {
    loadLoop(state, "/Tumbel/Textures/bench1000.png", TextureSettings(6));
}

// Premultiplied alpha: every pixel converted.
void BM_LoadPNG1024Premultiplied(benchmark::State& state) {
    loadLoop(state, "/Tumbel/Textures/bench1024.png",
             TextureSettings(6 | TextureSettings::TSF_PREMULTIPLY_ALPHA));
}

} // namespace

BENCHMARK(BM_LoadPNG1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPNG1000Padded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPNG1024Premultiplied)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
