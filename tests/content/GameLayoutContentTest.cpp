// The gameplay screen's layout as built: every widget the screen looks up is there, of
// the kind the screen treats it as, starting shown or hidden as the screen expects; every
// texture it names is in the built content (loose in the archive or on an atlas page);
// and the texts the screen and the layout ask for exist in every language.
#include "ContentGLTest.h"
#include "ContentTestHelpers.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/XML.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/widgets/Widget.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/WidgetManager.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Vostrel;

const char* const kLayout = "/Tumbel/Data/SN_Game.xml";

enum class Start { Shown, Hidden, Either };

struct Expected {
    int id;
    WidgetType kind;
    Start start;
};

// The ids the screen finds in its layout. Bonus-level and tutorial widgets, the guides
// and the instant win start hidden; the play area, the heads and the pause and restart
// buttons start shown; the rest the screen shows or hides itself.
const Expected kWidgets[] = {
    {100, WT_LABEL, Start::Shown},         {101, WT_LABEL, Start::Shown},
    {102, WT_LABEL, Start::Shown},         {105, WT_LABEL, Start::Either},
    {106, WT_LABEL, Start::Hidden},        {110, WT_LABEL, Start::Hidden},
    {120, WT_LABEL, Start::Hidden},        {125, WT_LABEL, Start::Hidden},
    {130, WT_LABEL, Start::Hidden},        {131, WT_LABEL, Start::Hidden},
    {133, WT_LABEL, Start::Hidden},        {200, WT_PUSH_BUTTON, Start::Shown},
    {210, WT_PUSH_BUTTON, Start::Shown},   {211, WT_PUSH_BUTTON, Start::Either},
    {212, WT_PUSH_BUTTON, Start::Either},  {215, WT_PUSH_BUTTON, Start::Hidden},
    {220, WT_FINGER_CATCHER, Start::Shown}, {230, WT_SLIDER, Start::Either},
    {240, WT_LABEL, Start::Either},        {241, WT_PUSH_BUTTON, Start::Either},
    {281, WT_LABEL, Start::Hidden},        {282, WT_LABEL, Start::Hidden},
    {283, WT_LABEL, Start::Hidden},        {284, WT_LABEL, Start::Hidden},
    {285, WT_LABEL, Start::Hidden},        {290, WT_LABEL, Start::Hidden},
    {291, WT_LABEL, Start::Hidden},        {292, WT_LABEL, Start::Hidden},
    {293, WT_LABEL, Start::Hidden},        {294, WT_LABEL, Start::Hidden},
    {295, WT_LABEL, Start::Hidden},        {296, WT_LABEL, Start::Hidden},
    {297, WT_LABEL, Start::Hidden},
};

// Every texture name of the layout's widgets, with the layout's texture path in front.
std::vector<std::string> layoutTextureNames(const std::string& text) {
    std::vector<std::string> names;
    xmlDocPtr doc = nullptr;
    xmlNode* root = XML::loadDocMemory(text.data(), unsigned(text.size()), doc);
    EXPECT_TRUE(root);
    std::string path;
    if (root) {
        XML::getAttribute(root, "texturePath", path);
        for (xmlNode* child = root->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE) {
                continue;
            }
            for (int i = 0; i < WidgetHelper::numTextureTags; ++i) {
                std::string name;
                if (XML::getAttribute(child, WidgetHelper::textureTags[i], name) && !name.empty()) {
                    names.push_back(path + name);
                }
            }
        }
    }
    if (doc) {
        XML::cleanupDoc(doc);
    }
    return names;
}

// (ID, BaseName) of every collectible of the template database.
std::vector<std::pair<int, std::string>> collectibles() {
    std::vector<std::pair<int, std::string>> rows;
    sqlite3* db = nullptr;
    const std::string path = ContentTest::contentPath("/Tumbel/Data/tobbs.db");
    EXPECT_EQ(SQLITE_OK, sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr)) << path;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT ID, BaseName FROM CollectibleInfo ORDER BY ID", -1, &statement, nullptr);
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* name = sqlite3_column_text(statement, 1);
        rows.emplace_back(sqlite3_column_int(statement, 0), name ? reinterpret_cast<const char*>(name) : "");
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

class GameLayout : public ContentTest::ContentGLTest {
protected:
    void SetUp() override {
        if (!setUpContent()) {
            return;
        }
        mountTextureArchive();
        ScreenCoord::sScreenSize = Vector2(1280, 720);
        ScreenCoord::setDesignResolution(Vector2(320, 480));
        // Every atlas, as the start-up loading screen loads them before any level.
        TextureManager* textures = TextureManager::getManager();
        for (const auto& entry : std::filesystem::directory_iterator(ContentTest::contentPath("/Tumbel/Textures"))) {
            if (entry.path().extension() == ".imagelist") {
                mAtlases.push_back("/Tumbel/Textures/" + entry.path().filename().string());
                textures->loadTextureAtlas(mAtlases.back(), SharedPtr<Callback>());
            }
        }
    }
    void TearDown() override {
        for (const std::string& atlas : mAtlases) {
            TextureManager::getManager()->unloadTextureAtlas(atlas);
        }
        ContentGLTest::TearDown();
    }
    std::vector<std::string> mAtlases;
};

TEST_F(GameLayout, HoldsEveryWidgetOfTheScreenAndOnlyTexturesTheContentHas) {
    if (!gl) {
        return;
    }
    WidgetManager manager(nullptr, Vector2(1280, 720));
    int answered = 0;
    struct Answer {
        int* count;
        void onLoaded(void*) { ++*count; }
    } answer{&answered};
    WidgetHelper::loadWidgetsXML(kLayout, &manager, CreateMemberCallbackPtr(answer, &Answer::onLoaded));
    ASSERT_EQ(1, answered);

    for (const Expected& e : kWidgets) {
        SCOPED_TRACE(e.id);
        Widget* widget = manager.getWidget(e.id);
        ASSERT_NE(nullptr, widget);
        EXPECT_EQ(unsigned(e.kind), widget->getType());
        if (e.start != Start::Either) {
            EXPECT_EQ(e.start == Start::Shown, widget->isVisible());
        }
    }
    // The play area covers the screen and takes only the fingers no button takes first.
    Widget* area = manager.getWidget(220);
    ASSERT_NE(nullptr, area);
    EXPECT_EQ(Vector2(1280, 720), area->getSize());
    for (int button : {200, 210, 211, 212, 215, 241}) {
        EXPECT_LT(manager.getWidget(button)->getTouchPriority(), area->getTouchPriority()) << button;
    }

    // One collectible picture per collectible texture index n = ID - 1: its own icon image.
    const auto rows = collectibles();
    ASSERT_FALSE(rows.empty());
    for (const auto& [id, baseName] : rows) {
        SCOPED_TRACE(baseName);
        Widget* picture = manager.getWidget(300 + id - 1);
        ASSERT_NE(nullptr, picture);
        EXPECT_EQ(unsigned(WT_LABEL), picture->getType());
        ASSERT_TRUE(picture->getTexture(0));
        EXPECT_EQ("/Tumbel/Textures/" + baseName + ".png", picture->getTexture(0)->getFileName());
    }

    // Every texture the layout names loads from the built content: a texture whose file
    // is missing borrows the error texture's GL name.
    TextureManager* textures = TextureManager::getManager();
    auto loads = [&](const std::string& name) {
        SharedPtr<Texture> texture = textures->getTexture(name);
        return texture && texture->hasGLTexture() &&
               texture->getTextureName() != textures->getErrorTexture()->getTextureName();
    };
    std::string text;
    ASSERT_TRUE(ContentTest::readFile(ContentTest::contentPath(kLayout), text));
    const std::vector<std::string> names = layoutTextureNames(text);
    EXPECT_GE(names.size(), 20u);
    for (const std::string& name : names) {
        EXPECT_TRUE(loads(name)) << name;
    }
    // And so do the head and curtain textures the screen loads by name.
    for (const char* name : {"star_hud_head_empty.png", "star_hud_head.png", "star_hud_skull.png",
                             "bramp_star_hud_head_empty.png", "bramp_star_hud_head.png", "bramp_star_hud_skull.png",
                             "side_left.png", "side_right.png", "side_left_full.png", "side_right_full.png"}) {
        EXPECT_TRUE(loads(std::string("/Tumbel/Textures/") + name)) << name;
    }

    // Drawn as a level starts, and with every widget shown (for a reviewer's eye; text needs
    // the game's fonts and is left out): no pixel of the error texture in either picture.
    // The screen pulls these towards the middle of a wide screen once the layout is in (and
    // the challenge button 212, which then drops onto its place in the file).
    for (int id : {105, 106, 200, 210, 211, 215, 100, 101, 102}) {
        WidgetHelper::pullTowardsCenter(manager.getWidget(id));
    }
    auto drawTo = [&](const std::string& picture) {
        glClearColor(0.3f, 0.5f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        SpriteBatch::setDefaultProjectionMatrix();
        glTranslatef(0.0f, 0.0f, -0.11f);
        SpriteBatch batch;
        batch.start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
        manager.drawAll(batch);
        batch.flush();
        TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/" + picture);
        EXPECT_EQ(0u, TestSupport::countErrorTexturePixels(gl->readPixels(0, 0, 1280, 720), 4)) << picture;
    };
    drawTo("sn_game-start.png");
    for (const Expected& e : kWidgets) {
        manager.getWidget(e.id)->setVisible(true);
    }
    drawTo("sn_game-all.png");
}

// The texts the gameplay screen asks for and those its layout names, in every language
// column; the tile text takes its four values by name.
TEST(GameTexts, ExistInEveryLanguageAndTheTileTextTakesItsValuesByName) {
    std::string table;
    ASSERT_TRUE(ContentTest::readFile(ContentTest::contentPath("/Tumbel/Script/TQ.txt"), table));
    const ContentTest::TextTable texts = ContentTest::parseTextTable(table);
    std::set<std::string> keys = {"GO", "TILE_LC_TITLE", "TILE_LEVEL_COMPLETE", "TILE_LEVEL_COMPLETE_S"};
    std::string layout;
    ASSERT_TRUE(ContentTest::readFile(ContentTest::contentPath(kLayout), layout));
    for (size_t at = layout.find(" text=\""); at != std::string::npos; at = layout.find(" text=\"", at + 1)) {
        const size_t start = at + 7;
        keys.insert(layout.substr(start, layout.find('"', start) - start));
    }
    EXPECT_EQ(6u, keys.size());

    PropertyList values;
    values.setValueForKey("Name", Property(std::string("Lemon Squeeze")));
    values.setValueForKey("Stars", Property(2));
    values.setValueForKey("Collected", Property(14));
    values.setValueForKey("Total", Property(24));
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        const std::vector<std::string>* row = nullptr;
        for (const auto& r : texts.rows) {
            row = !r.empty() && r[0] == key ? &r : row;
        }
        ASSERT_NE(nullptr, row);
        ASSERT_EQ(texts.headings.size(), row->size());
        for (size_t column = 1; column < row->size(); ++column) {
            const std::string& text = (*row)[column];
            EXPECT_FALSE(text.empty()) << texts.headings[column];
            if (key.rfind("TILE_LEVEL_COMPLETE", 0) == 0) {
                const std::string filled = StringHelper::formatString(text, values);
                EXPECT_EQ(std::string::npos, filled.find('%')) << filled;
                for (const char* value : {"Lemon Squeeze", "2", "14", "24"}) {
                    EXPECT_NE(std::string::npos, filled.find(value)) << filled;
                }
            }
        }
    }
}

// The layout is a seed of the layout fuzz target, kept as it is shipped.
TEST(GameLayoutFuzzSeed, IsTheShippedLayout) {
    const char* source = std::getenv("TUMBEL_SOURCE_DIR");
    ASSERT_NE(nullptr, source);
    std::string shipped, seed;
    ASSERT_TRUE(ContentTest::readFile(std::string(source) + "/content" + kLayout, shipped));
    ASSERT_TRUE(ContentTest::readFile(std::string(source) + "/tests/fuzz/corpus/widget_layout/sn_game", seed));
    EXPECT_EQ(shipped, seed);
}

} // namespace
