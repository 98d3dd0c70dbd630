// Reads arbitrary bytes as an atlas image list over a small valid page, served from
// memory, then asks for the images it may have named, draws them, unloads the atlas and
// loads it again. The load must answer its callback exactly once and never crash.
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/XML.h"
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

char const* const kList = "/Tumbel/Textures/fuzz.imagelist";

TestSupport::MemoryFileHandler* gFiles = nullptr;
int gAnswers = 0;

void answered(void*) {
    ++gAnswers;
}

void loadOnce() {
    gAnswers = 0;
    TextureManager::getManager()->loadTextureAtlas(kList, CreateCallbackPtr(&answered));
    if (gAnswers != 1) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFiles = FuzzSupport::setUpGraphics();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    gFiles->files.clear();
    gFiles->files[kList] = std::string(reinterpret_cast<char const*>(data), size);
    gFiles->files["/Tumbel/Textures/fuzz_page.png"] = FuzzSupport::smallPng();
    TextureManager* textures = TextureManager::getManager();
    loadOnce();

    // Whatever images the list named, drawn as the screens draw them.
    std::vector<std::string> names;
    xmlDocPtr doc = nullptr;
    if (xmlNodePtr root = XML::loadDocMemory(gFiles->files[kList].data(), unsigned(size), "ImageList", doc)) {
        for (xmlNodePtr image = root->children; image && names.size() < 32; image = image->next) {
            std::string name;
            if (image->type == XML_ELEMENT_NODE && XML::getAttribute(image, "name", name)) {
                names.push_back("/Tumbel/Textures/" + name);
            }
        }
    }
    if (doc) {
        xmlFreeDoc(doc);
    }
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
    for (std::string const& name : names) {
        SharedPtr<Texture> texture = textures->getTexture(name);
        if (texture) {
            batch.drawQuad(0, texture, Vector2(64, 64), 0.0f, Vector2(32, 32), texture->getTextureRect(),
                           Color::White, VCBM_MODULATE);
        }
    }
    batch.flush();

    textures->unloadTextureAtlas(kList);
    loadOnce();
    textures->unloadAllTextureAtlases();
    textures->clearCache();
    return 0;
}
