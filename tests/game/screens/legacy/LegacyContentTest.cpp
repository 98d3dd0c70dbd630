// The content the earlier chapter select and level grid read: every texture a LevelPackInfo
// row of the template database names and every level-grid layout it names exist in the built
// content, and so does every texture those screens' layouts and code name.
#include "Vostrel/graphics/TextureManager.h"
#include "game/screens/legacy/Screen_LevelSelect.h"
#include "tests/game/screens/legacy/LegacyMenuTestSupport.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

// Checks names gathered from three places: rows of the pack table, the text of the layout files,
// and the constant lists the screens keep in code. Textures go through the texture manager, so
// they need the GL context the base fixture sets up, while layouts are looked up straight in the
// built content folder on disk. Minimum counts keep an empty query or a pattern without matches
// from passing unnoticed.
class LegacyContentTest : public LegacyTest::LegacyMenuTest {
protected:
    // The texture was found (not the error texture's GL name).
    static bool loads(std::string const& path) {
        Vostrel::TextureManager* textures = Vostrel::TextureManager::getManager();
        Vostrel::SharedPtr<Vostrel::Texture> texture = textures->getTexture(path);
        return texture && texture->hasGLTexture() &&
               texture->getTextureName() != textures->getErrorTexture()->getTextureName();
    }
    static std::string readBuilt(std::string const& path) {
        // A file that cannot be opened gives an empty string rather than an error, so callers must
        // test for that.
        std::ifstream in(MenuTest::builtContent() + path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

} // namespace

TEST_F(LegacyContentTest, EveryPackTextureAndLayoutNamedExists) {
    Vostrel::DatabaseIterator it(
        "SELECT PackName, MainTexture, FrameTexture, LockedTexture, LevelSelectXML FROM LevelPackInfo "
        "WHERE Hidden = 0 AND ID > 0");
    int packs = 0;
    while (it.next()) {
        ++packs;
        SCOPED_TRACE(it.getStringAtIndex(0));
        // Column 0 names the pack for the trace, 1 to 3 hold its textures and 4 its layout.
        for (int column : {1, 2, 3}) {
            std::string const name = it.getStringAtIndex(column);
            ASSERT_FALSE(name.empty());
            EXPECT_TRUE(loads("/Tumbel/Textures/" + name)) << name;
        }
        std::string const layout = it.getStringAtIndex(4);
        // An empty layout column is valid and stands for the default grid layout.
        EXPECT_TRUE(std::filesystem::exists(MenuTest::builtContent() + "/Tumbel/Data/" +
                                            (layout.empty() ? "SN_LevelSelect.xml" : layout)))
            << layout;
    }
    EXPECT_GE(packs, 3);

    // Group 1 is the value between the quotes: texIconName="a.png" yields a.png. An empty value
    // does not match.
    std::regex const textureAttribute("tex[A-Za-z]*Name=\"([^\"]+)\"");
    for (char const* layout : {"/Tumbel/Data/SN_WorldSelect.xml", "/Tumbel/Data/SN_WorldSelect_Zelk.xml",
                               "/Tumbel/Data/SN_LevelSelect.xml", "/Tumbel/Data/SN_LevelSelect_LP_LEMONS.xml",
                               "/Tumbel/Data/SN_LevelSelect_LP_GARDEN.xml",
                               "/Tumbel/Data/SN_LevelSelect_LP_SPRINGS.xml"}) {
        SCOPED_TRACE(layout);
        std::string const text = readBuilt(layout);
        ASSERT_FALSE(text.empty());
        int named = 0;
        for (std::sregex_iterator m(text.begin(), text.end(), textureAttribute), end; m != end; ++m) {
            ++named;
            EXPECT_TRUE(loads("/Tumbel/Textures/" + (*m)[1].str())) << (*m)[1].str();
        }
        EXPECT_GE(named, 8);
    }
    for (char const* path : Tumbel::Screen_LevelSelect::kParticleTextures) {
        EXPECT_TRUE(loads(path)) << path;
    }
    for (char const* path : Tumbel::CalendarBoard::kIconTextures) {
        EXPECT_TRUE(loads(path)) << path;
    }
    EXPECT_TRUE(loads(Tumbel::CalendarBoard::kClearTexture));
}
