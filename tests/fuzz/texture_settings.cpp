// Reads arbitrary bytes as the texture settings file ("textureSettings.xml"), then loads the
// textures it names (a small image served from memory) with those settings. Nothing may crash.
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/XML.h"
#include "Vostrel/graphics/TextureManager.h"

#include "tests/fuzz/FuzzFiles.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace Vostrel;

namespace {

char const* const kSettings = "/Tumbel/Data/textureSettings.xml";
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
    gFiles->files.clear();
    gFiles->files[kSettings] = std::string(reinterpret_cast<char const*>(data), size);
    TextureManager* textures = TextureManager::getManager();
    textures->loadTextureSettings(kSettings);

    // Every texture the file names, loaded with what it set.
    std::string const texture = FuzzSupport::smallPng();
    std::vector<std::string> names;
    xmlDocPtr doc = nullptr;
    if (xmlNodePtr root = XML::loadDocMemory(gFiles->files[kSettings].data(), unsigned(size), "TextureSettings", doc)) {
        for (xmlNodePtr entry = root->children; entry && names.size() < 16; entry = entry->next) {
            std::string name;
            if (entry->type == XML_ELEMENT_NODE && XML::getAttribute(entry, "name", name) && !name.empty()) {
                names.push_back(name[0] == '/' ? name : "/Tumbel/Textures/" + name);
            }
        }
    }
    if (doc) {
        xmlFreeDoc(doc);
    }
    for (std::string const& name : names) {
        gFiles->files[name] = texture;
        textures->getTexture(name);
    }
    textures->clearCache();
    return 0;
}
