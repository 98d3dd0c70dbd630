// The built atlases as the game loads them: every folder under content/atlases/ is an
// atlas whose image list the texture manager reads, each drawing becoming a sub-texture
// of the atlas page (found in the texture archive) at the size it was drawn.
#include "ContentGLTest.h"
#include "ContentTestHelpers.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/graphics/Subtexture.h"
#include "Vostrel/graphics/TextureManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Vostrel;

struct DrawnImage {
    std::string name; // "Bubble_0.png"
    int width = 0, height = 0;
};

// The drawings of each atlas folder with the size their description gives.
std::map<std::string, std::vector<DrawnImage>> atlasSources() {
    const char* source = std::getenv("TUMBEL_SOURCE_DIR");
    std::map<std::string, std::vector<DrawnImage>> atlases;
    const std::filesystem::path root = std::filesystem::path(source ? source : ".") / "content" / "atlases";
    for (const auto& folder : std::filesystem::directory_iterator(root)) {
        if (!folder.is_directory()) {
            continue;
        }
        std::vector<DrawnImage>& images = atlases[folder.path().filename().string()];
        for (const auto& file : std::filesystem::directory_iterator(folder.path())) {
            if (file.path().extension() != ".tex") {
                continue;
            }
            DrawnImage image;
            image.name = file.path().stem().string();
            std::ifstream in(file.path());
            for (std::string line; std::getline(in, line);) {
                std::istringstream words(line);
                std::string command;
                if (words >> command && command == "size") {
                    words >> image.width >> image.height;
                    break;
                }
            }
            images.push_back(image);
        }
    }
    return atlases;
}

struct AtlasAnswer {
    int result = 0;
    std::string atlas;
    SharedPtr<Texture> page;
    void onAtlas(void* data) {
        auto* p = static_cast<TextureManager::AtlasLoadedCallbackParameters*>(data);
        result = p->result;
        atlas = p->atlasName;
        page = p->texture;
    }
};

class BuiltAtlases : public ContentTest::ContentGLTest {
protected:
    void SetUp() override {
        if (setUpContent()) {
            mountTextureArchive();
        }
    }
};

TEST_F(BuiltAtlases, EveryImageIsASubTextureOfItsPageAtItsDrawnSize) {
    const auto atlases = atlasSources();
    ASSERT_TRUE(atlases.count("particles"));
    EXPECT_EQ(5u, atlases.at("particles").size());
    // The ten atlases of the start-up loading step, each with images on its page.
    for (const char* name : {"ui_atlas", "credits", "stars", "objects", "particles", "MainMenu_Hub_atlas",
                             "collectibles", "world_select_atlas", "achievements", "bonus_tutorial"}) {
        EXPECT_TRUE(atlases.count(name) && !atlases.at(name).empty()) << name;
    }

    TextureManager* manager = TextureManager::getManager();
    for (const auto& [name, images] : atlases) {
        SCOPED_TRACE(name);
        const std::string list = "/Tumbel/Textures/" + name + ".imagelist";
        AtlasAnswer answer;
        manager->loadTextureAtlas(list, CreateMemberCallbackPtr(answer, &AtlasAnswer::onAtlas));
        ASSERT_EQ(1, answer.result);
        EXPECT_EQ(list, answer.atlas);
        ASSERT_TRUE(answer.page);
        EXPECT_EQ("/Tumbel/Textures/" + name + ".png", answer.page->getFileName());

        for (const DrawnImage& image : images) {
            SCOPED_TRACE(image.name);
            SharedPtr<Texture> texture = manager->getTexture("/Tumbel/Textures/" + image.name);
            ASSERT_EQ(TT_SUBTEXTURE, texture->getTextureType());
            EXPECT_EQ(answer.page->getFileName(), static_pointer_cast<Subtexture>(texture)->getParentPath());
            EXPECT_EQ(unsigned(image.width), texture->getWidth());
            EXPECT_EQ(unsigned(image.height), texture->getHeight());
            // The page loaded from the archive for its first image, and the image lies on it.
            EXPECT_TRUE(texture->hasGLTexture());
            EXPECT_EQ(answer.page->getTextureName(), texture->getTextureName());
            const Rect rect = texture->getTextureRect();
            EXPECT_TRUE(rect.mPosition.x >= 0.0f && rect.mPosition.y >= 0.0f &&
                        rect.mPosition.x + rect.mSize.x <= 1.0f && rect.mPosition.y + rect.mSize.y <= 1.0f);
            EXPECT_FLOAT_EQ(float(image.width), rect.mSize.x * answer.page->getContentSize().x);
            EXPECT_FLOAT_EQ(float(image.height), rect.mSize.y * answer.page->getContentSize().y);
        }
        EXPECT_TRUE(manager->unloadTextureAtlas(list));
    }
}

} // namespace
