// Reads arbitrary bytes as a bitmap font file (".fnt", XML) with a small page served from
// memory, then measures, wraps and draws text in it. The load must answer once; nothing may
// crash, and measuring stays bounded whatever the glyph table says.
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/BitmapFont.h"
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
    gFiles = FuzzSupport::setUpGraphics(
        {"/Tumbel/Fonts/fuzz_0.png", "/Tumbel/Fonts/fuzz_1.png", "/Tumbel/Fonts/Headline_0.png"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (!FuzzSupport::serve(gFiles, "/Tumbel/Fonts/fuzz.fnt", data, size)) {
        return 0;
    }
    {
        BitmapFont font;
        FuzzSupport::expectOneAnswer(
            [&](SharedPtr<Callback> const& answer) { font.load("/Tumbel/Fonts/fuzz.fnt", answer); });
        std::string const text = "Level 12: 3 stars \xd0\x97\xd0\xb2\xd1\x91\xd0\xb7\xd0\xb4\xd1\x8b\nAV Wo";
        font.measureString(text, 1.0f);
        int lines = 0;
        font.wrapString(lines, text, 1.0f, 120.0f);
        float scale = 1.0f;
        font.wrapStringInSize(scale, text, 2.0f, Vector2(200.0f, 60.0f));
        SpriteBatch batch;
        batch.start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
        batch.drawString(0, &font, text, Vector2(10, 10), 0.0f, 1.0f, Color::White, BitmapFont::JUSTIFY_CENTER);
        batch.flush();
    }
    TextureManager::getManager()->clearCache();
    return 0;
}
