// The kitchen-sink layout: every kind a layout builds, over a base with prototypes, loaded
// from the fixture files, updated, drawn on the headless GL fixture to
// build/test-artefacts/layout-kitchen-sink.png and checked at pixels.
#include "Vostrel/graphics/GLExtensions.h"
#include "Vostrel/graphics/ProgrammaticTexture2D.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_ColorPicker.h"
#include "Vostrel/widgets/Widget_Manipulator.h"
#include "tests/Vostrel/graphics/Screen2DTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace Vostrel;

namespace {

class LayoutKitchenSink : public GraphicsTest::Screen2DTest {
protected:
    // Copies the fixture layouts and writes the solid-colour textures they name into a scratch
    // content folder, which becomes the working folder for the length of the test.
    void SetUp() override {
        Screen2DTest::SetUp();
        if (!gl)
            return;
        mOldFolder = std::filesystem::current_path();
        std::filesystem::path const root = std::filesystem::path(TestSupport::artefactDir()) / "layout-content";
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "Tumbel" / "Data");
        std::filesystem::create_directories(root / "Tumbel" / "Textures" / "ks");
        char const* fixtures = std::getenv("TUMBEL_FIXTURES");
        ASSERT_NE(nullptr, fixtures);
        for (char const* name : {"SN_KitchenSink.xml", "SN_KitchenSinkBase.xml"})
            std::filesystem::copy_file(std::filesystem::path(fixtures) / "layouts" / "Tumbel" / "Data" / name,
                                       root / "Tumbel" / "Data" / name);
        struct Swatch {
            char const* name;
            Color color;
        } const swatches[] = {{"red.png", Color::Red},       {"green.png", Color::Green}, {"blue.png", Color::Blue},
                              {"yellow.png", Color::Yellow}, {"cyan.png", Color::Cyan}};
        for (Swatch const& s : swatches) {
            std::vector<uint8_t> px(8 * 8 * 4);
            for (size_t i = 0; i < px.size(); i += 4) {
                px[i] = s.color.r;
                px[i + 1] = s.color.g;
                px[i + 2] = s.color.b;
                px[i + 3] = 255;
            }
            ASSERT_TRUE(TestSupport::writePNG((root / "Tumbel" / "Textures" / "ks" / s.name).string(), 8, 8, px));
        }
        std::filesystem::current_path(root);
        GLExtensions::fetchOESFunctions();
    }
    void TearDown() override {
        if (!mOldFolder.empty())
            std::filesystem::current_path(mOldFolder);
        Screen2DTest::TearDown();
    }
public:
    void done(void* data) { results.push_back(*static_cast<int32_t*>(data)); }

protected:
    std::filesystem::path mOldFolder;
    std::vector<int32_t> results;
};

} // namespace

TEST_F(LayoutKitchenSink, BuildsUpdatesAndDrawsEveryKind) {
    if (!gl)
        return;
    WidgetManager manager(nullptr, Vector2(1280, 720));
    SharedPtr<Texture> magenta(createProgrammaticSolidColorTexture2D("ks-magenta", 8, 8, Color::Magenta, TIMC_RGBA8888));
    manager.addWidget(new Widget_Manipulator(20, Vector2(0, 0), Vector2(100, 100), magenta, false), 0);

    WidgetHelper::loadWidgetsXML("/Tumbel/Data/SN_KitchenSink.xml", &manager,
                                 CreateMemberCallbackPtr(*this, &LayoutKitchenSink::done));
    ASSERT_EQ(std::vector<int32_t>{1}, results);
    struct Expect {
        int id;
        WidgetType kind;
    } const expected[] = {{1, WT_LABEL},          {2, WT_LABEL},          {3, WT_PUSH_BUTTON},      {4, WT_PUSH_BUTTON},
                          {5, WT_TOGGLE},         {6, WT_TOGGLE},         {7, WT_GROUP},            {8, WT_FINGER_CATCHER},
                          {9, WT_CANVAS},         {10, WT_CLASSIC_CONTROLS}, {11, WT_LABEL},        {12, WT_SPINNER},
                          {13, WT_SCROLLABLE_GROUP}, {14, WT_SCROLLABLE_SET}, {15, WT_SCORE_COUNTER},
                          {16, WT_SCROLLABLE_CAMERA}, {17, WT_TIMED_BUTTON}, {18, WT_PROGRESS_BAR}, {19, WT_COLOR_PICKER},
                          {20, WT_MANIPULATOR}};
    for (Expect const& e : expected) {
        Widget* const w = manager.getWidget(e.id);
        ASSERT_NE(nullptr, w) << e.id;
        EXPECT_EQ(unsigned(e.kind), w->getType()) << e.id;
    }
    EXPECT_EQ(3, manager.getWidget(1)->getTouchPriority());
    EXPECT_EQ(Vector2(1000, 500), manager.getWidget(20)->getLocalPosition2D());
    EXPECT_EQ(Vector2(1280, 720), manager.getWidget(8)->getBaseSize());
    Widget_ColorPicker* const picker = static_cast<Widget_ColorPicker*>(manager.getWidget(19));
    EXPECT_TRUE(picker->hasGrid());
    EXPECT_EQ(4, picker->mEdgePadding);

    for (int frame = 0; frame < 3; ++frame)
        manager.update(1.0f / 60.0f);

    SpriteBatch batch;
    batch.start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
    manager.drawAll(batch);
    batch.flush();
    TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/layout-kitchen-sink.png");

    using TestSupport::rgba;
    struct Pixel {
        int x, y;
        uint32_t colour;
        char const* what;
    } const pixels[] = {
        {150, 100, rgba(0, 0, 255), "label from the base, overridden"},
        {150, 250, rgba(0, 0, 255), "label from the prototype"},
        {450, 100, rgba(255, 0, 0), "button from the NONE prototype"},
        {450, 250, rgba(0, 255, 0), "button with its own texture"},
        {600, 250, rgba(0, 255, 255), "label lined up with its parent"},
        {750, 100, rgba(0, 255, 0), "toggle started on"},
        {750, 250, rgba(255, 255, 0), "toggle off"},
        {1000, 500, rgba(255, 0, 255), "manipulator moved by the layout"},
        {1100, 250, rgba(255, 0, 0), "spinner"},
    };
    for (Pixel const& p : pixels) {
        uint32_t const got = at(p.x, p.y);
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_NEAR(int((p.colour >> shift) & 255u), int((got >> shift) & 255u), 3) << p.what;
    }
}
