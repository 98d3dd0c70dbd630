// Reads arbitrary bytes as an atlas image list over a small valid page, served from
// memory, then asks for the images it may have named, draws them, unloads the atlas and
// loads it again. The load must answer its callback exactly once and never crash.
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/XML.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/TextureManager.h"

#include "tests/fuzz/HeadlessGL.h"
#include "tests/support/MemoryFileHandler.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Vostrel;

namespace {

char const* const kList = "/Tumbel/Textures/fuzz.imagelist";

// An 8 x 8 opaque PNG: the page the corpus names.
unsigned char const kPage[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x08, 0x00, 0x00, 0x00, 0x08, 0x08, 0x06, 0x00, 0x00, 0x00, 0xc4, 0x0f, 0xbe, 0x8b, 0x00, 0x00, 0x00, 0x12, 0x49,
    0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8, 0xdf, 0xe0, 0xf0, 0x1f, 0x1f, 0x66, 0x18, 0x19, 0x0a, 0x00, 0x8c, 0x4e,
    0xaf, 0x81, 0x08, 0xfe, 0x2c, 0x0a, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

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
    FuzzSupport::makeHeadlessContext();
    Logger::setOutputEnabled(false);
    ScreenCoord::sScreenSize = Vector2(1280, 720);
    gFiles = new TestSupport::MemoryFileHandler;
    FileManager::getInstancePtr()->addFileHandler(0, gFiles);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    gFiles->files.clear();
    gFiles->files[kList] = std::string(reinterpret_cast<char const*>(data), size);
    gFiles->files["/Tumbel/Textures/fuzz_page.png"] = std::string(reinterpret_cast<char const*>(kPage), sizeof kPage);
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
