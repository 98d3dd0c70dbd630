// The kitchen-sink layout: every kind a layout builds, over a base with prototypes, loaded
// from the fixture files, updated, drawn on the headless GL fixture to
// build/test-artefacts/layout-kitchen-sink.png and checked at pixels. The animation widgets
// host the home character of the built content.
#include "Vostrel/animation/Skeleton.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/Camera.h"
#include "Vostrel/graphics/GLExtensions.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/graphics/ProgrammaticTexture2D.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_Animation.h"
#include "Vostrel/widgets/Widget_ColorPicker.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "Vostrel/widgets/Widget_Manipulator.h"
#include "Vostrel/widgets/Widget_MovingTextBox.h"
#include "Vostrel/widgets/Widget_ProgressBar.h"
#include "Vostrel/widgets/Widget_ScoreCounter.h"
#include "Vostrel/widgets/Widget_ScrollableCamera.h"
#include "Vostrel/widgets/Widget_ScrollableGroup.h"
#include "Vostrel/widgets/Widget_ScrollableSet.h"
#include "Vostrel/widgets/Widget_TimedButton.h"
#include "tests/Vostrel/graphics/Screen2DTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace Vostrel;

namespace {

// The fixture builds a private content tree, switches the working folder to it and lets the test
// load layouts through "/Tumbel/..." paths. Layouts and swatch textures are loose files there,
// while the characters' textures are read through a zip handler registered with the file manager.
// SetUp does nothing of its own without a GL context, so TearDown has to cope with members that
// were never filled. The working folder, the file handler and the ScreenCoord values are
// process-wide state, and each is put back before the base fixture is torn down.
class LayoutKitchenSink : public GraphicsTest::Screen2DTest {
protected:
    // Copies the fixture layouts and writes the solid-colour textures they name into a scratch
    // content folder, which becomes the working folder for the length of the test.
    void SetUp() override {
        Screen2DTest::SetUp();
        if (!gl)
            return;
        // Remembered before anything changes the working folder; while it is still empty, TearDown
        // knows there is nothing to go back to.
        mOldFolder = std::filesystem::current_path();
        std::filesystem::path const root = std::filesystem::path(TestSupport::artefactDir()) / "layout-content";
        // A tree left by an earlier run has to go first: the copies below don't allow overwriting,
        // so a file already in place would make them throw.
        std::filesystem::remove_all(root);
        // The parents must exist beforehand, since the recursive copy creates the folder it is
        // given but not a missing "Tumbel" above it.
        std::filesystem::create_directories(root / "Tumbel" / "Data");
        std::filesystem::create_directories(root / "Tumbel" / "Textures" / "ks");
        // The home character's files from the built content; its textures come from the
        // built texture archive, mounted as the game mounts it.
        char const* binary = std::getenv("TUMBEL_BINARY_DIR");
        // A failed ASSERT leaves SetUp at once and gtest skips the test body, but TearDown still
        // runs on whatever was set up so far.
        ASSERT_NE(nullptr, binary);
        std::filesystem::path const content = std::filesystem::path(binary) / "content";
        for (char const* folder : {"Skeletons", "Animations", "Sprites", "Curves", "Particles"})
            std::filesystem::copy(content / "Tumbel" / folder, root / "Tumbel" / folder,
                                  std::filesystem::copy_options::recursive);
        // The fixture owns this handler and the file manager gets a plain pointer, so it has to
        // stay alive until TearDown unregisters it. The archive is opened in the built content
        // folder; it isn't copied to the scratch tree.
        mArchive = new FileManager::FH_ZipFileSystem((content / "Tumbel" / "vostex.bin").string(), "/Tumbel/Textures/");
        FileManager::getInstancePtr()->addFileHandler(FileManager::DEFAULT_HANDLER_PRIORITY + 1, mArchive);
        char const* fixtures = std::getenv("TUMBEL_FIXTURES");
        ASSERT_NE(nullptr, fixtures);
        for (char const* name : {"SN_KitchenSink.xml", "SN_KitchenSinkBase.xml"})
            std::filesystem::copy_file(std::filesystem::path(fixtures) / "layouts" / "Tumbel" / "Data" / name,
                                       root / "Tumbel" / "Data" / name);
        struct Swatch {
            char const* name;
            Color color;
        } const swatches[] = {{"red.png", Color::Red},       {"green.png", Color::Green}, {"blue.png", Color::Blue},
                              {"yellow.png", Color::Yellow}, {"cyan.png", Color::Cyan},
                              {"magenta.png", Color::Magenta}, {"white.png", Color::White}};
        for (Swatch const& s : swatches) {
            // 8 x 8 pixels of four bytes make 256 bytes, and the loop steps from pixel to pixel.
            // Alpha is fixed at 255, so a swatch shows its exact colour when sampled, with nothing
            // behind it mixed in.
            std::vector<uint8_t> px(8 * 8 * 4);
            for (size_t i = 0; i < px.size(); i += 4) {
                px[i] = s.color.r;
                px[i + 1] = s.color.g;
                px[i + 2] = s.color.b;
                px[i + 3] = 255;
            }
            ASSERT_TRUE(TestSupport::writePNG((root / "Tumbel" / "Textures" / "ks" / s.name).string(), 8, 8, px));
        }
        // Switched last, so that relative paths used in the copies and writes above still resolve
        // against the old folder.
        std::filesystem::current_path(root);
        GLExtensions::fetchOESFunctions();
    }
    void TearDown() override {
        // Null when SetUp returned or failed before mounting the archive. The handler is
        // unregistered before it is deleted, as the file manager would otherwise keep a dangling
        // pointer.
        if (mArchive) {
            FileManager::getInstancePtr()->removeFileHandler(mArchive);
            delete mArchive;
        }
        ScreenCoord::sDesignRes = mDesign;
        ScreenCoord::sResConvert = mConvert;
        if (!mOldFolder.empty())
            std::filesystem::current_path(mOldFolder);
        Screen2DTest::TearDown();
    }
public:
    // Public because the test body runs in a class derived from this one, and C++ doesn't let a
    // derived class form &LayoutKitchenSink::done for a protected member. The int32_t is copied
    // out during the call, so nothing points at the loader's data later.
    void done(void* data) { results.push_back(*static_cast<int32_t*>(data)); }

protected:
    std::filesystem::path mOldFolder;
    // Owned here; null means no handler is registered.
    FileManager::FH_ZipFileSystem* mArchive = nullptr;
    // These two initialisers run when the fixture is constructed, before SetUp, and so capture the
    // values from before the test sets its own design resolution.
    Vector2 mDesign = ScreenCoord::sDesignRes;
    Vector2 mConvert = ScreenCoord::sResConvert;
    std::vector<int32_t> results;
};

} // namespace

// The test runs in three stages: load the layout and check the widgets' state, do by hand what a
// screen would do after loading, then update, draw and sample the framebuffer. The stages build on
// each other, as the sampled pixels depend on the paging, snapping and values set in the second
// one.
TEST_F(LayoutKitchenSink, BuildsUpdatesAndDrawsEveryKind) {
    // Without a GL context SetUp made no content folder either, so the test ends here and passes
    // with nothing checked.
    if (!gl)
        return;
    ScreenCoord::sScreenSize = Vector2(1280, 720);
    ScreenCoord::setDesignResolution(Vector2(320, 480));
    WidgetManager manager(nullptr, Vector2(1280, 720));
    SharedPtr<Texture> magenta(createProgrammaticSolidColorTexture2D("ks-magenta", 8, 8, Color::Magenta, TIMC_RGBA8888));
    // Widget 20 exists before the layout is loaded, placed at (0, 0). The layout names the same id
    // and should adjust this widget, which the position check below and the magenta sample at
    // (1000, 500) confirm.
    manager.addWidget(new Widget_Manipulator(20, Vector2(0, 0), Vector2(100, 100), magenta, false), 0);

    WidgetHelper::loadWidgetsXML("/Tumbel/Data/SN_KitchenSink.xml", &manager,
                                 CreateMemberCallbackPtr(*this, &LayoutKitchenSink::done));
    // Checked straight after the call, so the load has to finish inside it. Comparing the whole
    // vector also catches a callback that comes twice.
    ASSERT_EQ(std::vector<int32_t>{1}, results);
    // Ids 1 to 34 without a gap, each with the kind it must have; 20 is the manipulator added by
    // hand above.
    struct Expect {
        int id;
        WidgetType kind;
    } const expected[] = {{1, WT_LABEL},          {2, WT_LABEL},          {3, WT_PUSH_BUTTON},      {4, WT_PUSH_BUTTON},
                          {5, WT_TOGGLE},         {6, WT_TOGGLE},         {7, WT_GROUP},            {8, WT_FINGER_CATCHER},
                          {9, WT_CANVAS},         {10, WT_CLASSIC_CONTROLS}, {11, WT_LABEL},        {12, WT_SPINNER},
                          {13, WT_SCROLLABLE_GROUP}, {14, WT_SCROLLABLE_SET}, {15, WT_SCORE_COUNTER},
                          {16, WT_SCROLLABLE_CAMERA}, {17, WT_TIMED_BUTTON}, {18, WT_PROGRESS_BAR}, {19, WT_COLOR_PICKER},
                          {20, WT_MANIPULATOR},  {21, WT_SLIDER}, {22, WT_ICON_LIST}, {23, WT_SLIDEWHEEL},
                          {24, WT_MOVING_TEXT_BOX}, {25, WT_ANIMATION}, {26, WT_ANIMATION}, {27, WT_GROUP},
                          {28, WT_LABEL}, {29, WT_GROUP}, {30, WT_GROUP}, {31, WT_LABEL}, {32, WT_LABEL},
                          {33, WT_GROUP}, {34, WT_GROUP}};
    for (Expect const& e : expected) {
        Widget* const w = manager.getWidget(e.id);
        // A missing widget ends the test here, because the code below casts and dereferences these
        // ids without another check.
        ASSERT_NE(nullptr, w) << e.id;
        EXPECT_EQ(unsigned(e.kind), w->getType()) << e.id;
    }
    EXPECT_EQ(3, manager.getWidget(1)->getTouchPriority());
    EXPECT_EQ(Vector2(1000, 500), manager.getWidget(20)->getLocalPosition2D());
    EXPECT_EQ(Vector2(1280, 720), manager.getWidget(8)->getBaseSize());
    Widget_ColorPicker* const picker = static_cast<Widget_ColorPicker*>(manager.getWidget(19));
    EXPECT_TRUE(picker->hasGrid());
    // The same 4 pixels enter the swatch positions worked out near the end of the test.
    EXPECT_EQ(4, picker->mEdgePadding);

    // The characters: the copy of the prototype has its own actor with the menu's scene
    // filter; the other read only the loading group.
    EXPECT_EQ(0u, WidgetHelper::getPrototypeCount());
    auto* menu = static_cast<Widget_Animation*>(manager.getWidget(25));
    auto* loading = static_cast<Widget_Animation*>(manager.getWidget(26));
    ASSERT_TRUE(menu->getActor().isLoaded());
    ASSERT_TRUE(loading->getActor().isLoaded());
    // Different skeleton pointers show that the two characters don't share one skeleton, so posing
    // one leaves the other alone.
    EXPECT_NE(menu->getActor().getSkeleton(), loading->getActor().getSkeleton());
    EXPECT_TRUE(menu->getActor().isCurrentAnimationMemberOfGroup("Group_Idle"));
    EXPECT_TRUE(menu->getActor().animationExists("Tapped_Wave"));
    EXPECT_FALSE(menu->getActor().animationExists("Loading_Walk"));
    EXPECT_FALSE(menu->getActor().animationExists("Idle_Hello")); // only in the first-load scene
    EXPECT_EQ("Loading_Walk", loading->getActor().getCurrentAnimationName());
    EXPECT_FALSE(loading->getActor().groupExists("Group_Idle"));

    // What a screen does in its completion callback: hand the scroll views their content,
    // page, fill and start what the layout leaves to code.
    auto* content = static_cast<Widget_Group*>(manager.getWidget(27));
    // Label 28 becomes a child of group 27 before the group goes to the scroller, so it moves with
    // it. The 50 pixels show in the samples: the label is found at x 1140, and x 1190 is black.
    content->addWidget(manager.getWidget(28));
    auto* scroller = static_cast<Widget_ScrollableGroup*>(manager.getWidget(13));
    scroller->setGroup(content);
    scroller->snapTo(Vector2(1, 0)); // the far end: 50 to the left
    auto* pages = static_cast<Widget_ScrollableSet*>(manager.getWidget(14));
    // Groups 29 and 30 are the pages and labels 31 and 32 their contents, hence page + 2. They are
    // added in this order, which makes group 30 the page at index 1.
    for (int page : {29, 30}) {
        auto* group = static_cast<Widget_Group*>(manager.getWidget(page));
        group->addWidget(manager.getWidget(page + 2));
        pages->addGroup(group);
    }
    pages->setIndex(1);
    Camera camera(Vector2(0, 0), Vector2(1280, 720));
    auto* pager = static_cast<Widget_ScrollableCamera*>(manager.getWidget(16));
    pager->initCamera(&camera);
    pager->addGroup(static_cast<Widget_Group*>(manager.getWidget(33)), true);
    pager->addGroup(static_cast<Widget_Group*>(manager.getWidget(34)), true);
    // The point is a fraction of the screen: 0.96 x 720 is 691.2, which is why the page dots are
    // read at y 691.
    pager->centerSliderAt(Vector2(0.5f, 0.96f));
    auto* counter = static_cast<Widget_ScoreCounter*>(manager.getWidget(15));
    counter->setBGTexture(TextureManager::getManager()->getTexture("/Tumbel/Textures/ks/white.png"));
    counter->mBGColor = Color::White;
    // At one half the bar's edge falls between the two samples: x 80 must show the fill and x 230
    // the background.
    static_cast<Widget_ProgressBar*>(manager.getWidget(18))->updateValue(0.5f);
    auto* timed = static_cast<Widget_TimedButton*>(manager.getWidget(17));
    // The samples at x 880 and x 920 lie on either side of the line between the time left and the
    // elapsed part.
    timed->setTimeRemaining(2.5f);
    static_cast<Widget_MovingTextBox*>(manager.getWidget(24))->addString("Tumbel");

    // Three frames come to 0.05 s, so the characters have hardly moved from their starting pose
    // when they are drawn.
    for (int frame = 0; frame < 3; ++frame)
        manager.update(1.0f / 60.0f);

    SpriteBatch batch;
    batch.start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
    manager.drawAll(batch);
    // Sprites are collected in the batch, so it must be flushed before the framebuffer is read;
    // otherwise drawing still pending would be absent from the samples.
    batch.flush();
    // Written ahead of the pixel checks, so the picture is there to look at when one of them
    // fails.
    TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/layout-kitchen-sink.png");

    using TestSupport::rgba;
    // Points are in the same screen pixels as widget positions. The shaded green of the timed
    // button, 102, is 255 x 0.4, meaning the shade leaves two fifths of the colour.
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
        {350, 418, rgba(255, 0, 0), "slider handle at the minimum"},
        {540, 400, rgba(0, 0, 255), "slider track"},
        {678, 390, rgba(255, 0, 0), "first icon"},
        {722, 390, rgba(255, 255, 0), "second icon"},
        {700, 460, rgba(0, 255, 255), "icon list background"},
        {1200, 150, rgba(255, 255, 0), "slide wheel"},
        {330, 515, rgba(0, 255, 0), "moving text box"},
        {1140, 400, rgba(255, 0, 255), "label carried 50 to the left by the scroll group"},
        {1190, 400, rgba(0, 0, 0), "where the carried label was"},
        {160, 600, rgba(255, 255, 255), "page 0 of the scroll set, one page to the left"},
        {300, 600, rgba(0xff, 0, 0xff), "page 1 of the scroll set, shown"},
        {510, 580, rgba(255, 255, 255), "score counter background"},
        {880, 600, rgba(0, 255, 0), "timed button, the half with time left"},
        {920, 600, rgba(0, 102, 0), "timed button, the elapsed half shaded"},
        {80, 450, rgba(0, 255, 0), "progress bar fill at one half"},
        {230, 450, rgba(0, 0, 255), "progress bar background"},
    };
    for (Pixel const& p : pixels) {
        uint32_t const got = at(p.x, p.y);
        // Shifts 0, 8 and 16 pick red, green and blue, and alpha is left out. Each channel may be
        // off by 3: 252 passes for 255, 251 doesn't.
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_NEAR(int((p.colour >> shift) & 255u), int((got >> shift) & 255u), 3) << p.what;
    }
    // Coordinates are cut to whole pixels, and the packed value holds red in its lowest byte.
    auto colourAt = [&](Vector2 const& point) {
        uint32_t const got = at(int(point.x), int(point.y));
        return Color(int(got & 255u), int((got >> 8) & 255u), int((got >> 16) & 255u), 255);
    };
    // True only if all three channels are within the tolerance, so a negated call asks for at
    // least one channel that differs by more.
    auto near = [](Color const& a, Color const& b, int tolerance) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
    };
    // Colour picker: swatches in the colours of its table.
    Vector2 const cell = picker->mSwatchSize;
    for (int r : {1, 2}) {
        for (int c : {1, 3}) {
            // The centre of a swatch, counted from the picker's top left corner at (1100 - 100,
            // 650 - 60) = (1000, 590) plus the padding of 4. Column 1 of row 1 is thus at (1004 +
            // 1.5 x cell.x, 594 + 1.5 x cell.y); the added half keeps the sample away from the
            // swatch's edges.
            Vector2 const centre(1100 + 4 - 100 + cell.x * (0.5f + float(c)), 650 + 4 - 60 + cell.y * (0.5f + float(r)));
            EXPECT_TRUE(near(picker->getSwatch(r, c), colourAt(centre), 3)) << "swatch " << r << ", " << c;
        }
    }
    // Page dots of the scrollable camera: the current page's and the other's textures.
    Color const on = colourAt(Vector2(600, 691));
    Color const off = colourAt(Vector2(648, 691));
    // Comparing the dots with each other isn't enough, since a dot that was never drawn would also
    // differ from its neighbour. The two checks against black, the empty background, rule that
    // out.
    EXPECT_FALSE(near(on, off, 20));
    EXPECT_FALSE(near(on, Color::Black, 20));
    EXPECT_FALSE(near(off, Color::Black, 20));
    // Both characters drawn with their own textures, the head where their skeletons put it.
    Color const head(240, 200, 60, 255);
    for (Widget_Animation* character : {menu, loading}) {
        Sprite* sprite = character->getActor().getSkeleton()->getSprite("head_spr");
        ASSERT_NE(nullptr, sprite);
        // The sprite's own origin, carried through the skeleton's transforms to the place on
        // screen where the head was drawn.
        Vector2 const point = sprite->transformPoint(Vector2(0, 0));
        // Ties the head to its widget, with 20 pixels of room for the pose. Without it, a head
        // drawn far from its widget would still pass the colour check.
        EXPECT_NEAR(character->getLocalPosition2D().x, point.x, 20.0f);
        EXPECT_TRUE(near(head, colourAt(point), 12)) << character->getWidgetNameAsInt();
    }
}
