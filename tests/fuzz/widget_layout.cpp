// Reads arbitrary bytes as a screen layout and its base (split at the first NUL byte),
// served from memory, then loads, updates and draws the widgets and lists the layout's
// textures. The load must answer its callback exactly once and never crash.
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/WidgetManager.h"

#include "tests/fuzz/FuzzScreen.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace Vostrel;

namespace {

TestSupport::MemoryFileHandler* gFiles = nullptr;
int gAnswers = 0;

void answered(void*) { ++gAnswers; }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFiles = FuzzSupport::setUpScreenWithMemoryFiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size > (2u << 20))
        return 0;
    std::string const bytes(reinterpret_cast<char const*>(data), size);
    size_t const split = bytes.find('\0');
    gFiles->files.clear();
    gFiles->files["/Tumbel/Data/SN_Fuzz.xml"] = bytes.substr(0, split);
    if (split != std::string::npos)
        gFiles->files["/Tumbel/Data/SN_FuzzBase.xml"] = bytes.substr(split + 1);
    {
        WidgetManager manager(nullptr, Vector2(1280, 720));
        gAnswers = 0;
        WidgetHelper::loadWidgetsXML("/Tumbel/Data/SN_Fuzz.xml", &manager, CreateCallbackPtr(&answered));
        if (gAnswers != 1 || WidgetHelper::isLoadInProgress("/Tumbel/Data/SN_Fuzz.xml"))
            std::abort();
        for (int i = 0; i < 3; ++i)
            manager.update(1.0f / 60.0f);
        SpriteBatch batch;
        batch.start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
        manager.drawAll(batch);
        batch.flush();
        std::vector<std::string> names;
        WidgetHelper::getTextureNames("/Tumbel/Data/SN_Fuzz.xml", names);
    }
    TextureManager::getManager()->clearCache();
    return 0;
}
