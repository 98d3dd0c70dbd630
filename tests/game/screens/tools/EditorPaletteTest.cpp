// The editor's object palette over scratch descriptions answered by the port's listing
// service: its rows, its scrolling, its picks into the level editor underneath.
#include "tests/game/screens/tools/EditorTestSupport.h"

#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/widgets/Widget_Canvas.h"
#include "game/screens/tools/Screen_EditorObjectSelect.h"

using namespace EditorTest;
using Tumbel::Screen_EditorObjectSelect;
using Vostrel::Vector2;

namespace {

// Writes a description whose one shape is a rectangle centred on the origin, its corners going
// round in order: box(4, 6) gives -2 -3, -2 3, 2 3 and 2 -3. The extra text goes into
// DefaultProperties as it is, so it has to be well-formed XML.
std::string box(float w, float h, std::string const& extra = std::string()) {
    auto f = [](float v) { return std::to_string(v); };
    return "<InteractiveObject><Shapes><Shape><Point pos=\"" + f(-w / 2) + " " + f(-h / 2) + "\"/><Point pos=\"" +
           f(-w / 2) + " " + f(h / 2) + "\"/><Point pos=\"" + f(w / 2) + " " + f(h / 2) + "\"/><Point pos=\"" +
           f(w / 2) + " " + f(-h / 2) + "\"/></Shape></Shapes><DefaultProperties>" + extra +
           "</DefaultProperties></InteractiveObject>";
}

// Names from the bottom of the stack up, so the screen a test has just opened stands last.
std::vector<unsigned int> stackNames() {
    std::vector<unsigned int> out;
    for (int i = 0; i < Vostrel::ScreenManager::getScreenCount(); ++i) {
        out.push_back(Vostrel::ScreenManager::getScreenAt(i)->getName());
    }
    return out;
}

class EditorPaletteTest : public EditorGLTest {
protected:
    // The sizes are picked for the row rules: the first two boxes fit side by side, while 70 units
    // is more than a whole row holds.
    void SetUp() override {
        EditorGLTest::SetUp();
        TestSupport::writeFile("Tumbel/Objects/a_box.hs", box(4.0f, 6.0f));
        TestSupport::writeFile("Tumbel/Objects/b_box.hs", box(2.0f, 2.0f));
        TestSupport::writeFile("Tumbel/Objects/c_wide.hs", box(70.0f, 3.0f));
        // This one and the shapeless one below are there to be missing from the palette.
        TestSupport::writeFile("Tumbel/Objects/d_hidden.hs",
                               box(2.0f, 2.0f, "<Property name=\"IgnoreInEditorObjectSelect\" value=\"1\"/>"));
        TestSupport::writeFile("Tumbel/Objects/e_noshape.hs", "<InteractiveObject/>");
        TestSupport::writeFile("Tumbel/Objects/tube_new.hs",
                               readAll(sourceDir() + "/content/Tumbel/Objects/tube_new.hs"));
    }

    // The press only asks for the screen; the flush carries the change out, and only then is the
    // palette on top. Null if another screen is there, so callers assert on the result.
    Screen_EditorObjectSelect* openPalette(OpenEditor* editor) {
        editor->press(Tumbel::Screen_Editor::kPaletteButton);
        TestScreens::flushScreenChanges();
        return dynamic_cast<Screen_EditorObjectSelect*>(Vostrel::ScreenManager::peekTop());
    }
    // Hands the palette the event its canvas widget would send. The kind decides how the value is
    // read: with 2 it is a drag distance in pixels, with 3 the screen position of a tap.
    static void canvas(Screen_EditorObjectSelect* palette, int kind, Vector2 value) {
        Vostrel::Widget::WidgetActionRet event;
        event.valInt1 = 1;
        event.valInt2 = kind;
        event.valFloat1 = value.x;
        event.valFloat2 = value.y;
        palette->handleEvent(0, event, palette->getWidgetManager()->getWidget(0));
    }

    // A member, so it is there before SetUp runs and outlives every palette a test opens.
    ListingService mService;
};

} // namespace

TEST_F(EditorPaletteTest, LaysObjectsOutInRowsBelowTheTopAndSkipsHiddenAndShapelessOnes) {
    OpenEditor* editor = openEditor();
    ASSERT_NE(nullptr, editor);
    Screen_EditorObjectSelect* palette = openPalette(editor);
    ASSERT_NE(nullptr, palette);
    // With the camera on the origin the view spans -32 to 32 across and -18 to 18 up, so a row
    // starting at -28 keeps 4 units clear of the left edge.
    EXPECT_EQ(Vector2(64.0f, 36.0f), palette->mCameraSize);
    EXPECT_EQ(Vector2(0.0f, 0.0f), palette->mCameraPos);
    std::vector<std::string> paths;
    for (auto const& entry : palette->mObjects) {
        paths.push_back(entry.first);
    }
    // Four paths out of six files: the hidden and the shapeless description are gone. Compared
    // before the lookups below, since looking up a missing path with [] would add it.
    EXPECT_EQ((std::vector<std::string>{"/Tumbel/Objects/a_box.hs", "/Tumbel/Objects/b_box.hs",
                                        "/Tumbel/Objects/c_wide.hs", "/Tumbel/Objects/tube_new.hs"}),
              paths);
    Vostrel::AABB const a = palette->mObjects["/Tumbel/Objects/a_box.hs"]->mAABB;
    Vostrel::AABB const b = palette->mObjects["/Tumbel/Objects/b_box.hs"]->mAABB;
    Vostrel::AABB const wide = palette->mObjects["/Tumbel/Objects/c_wide.hs"]->mAABB;
    Vostrel::AABB const tube = palette->mObjects["/Tumbel/Objects/tube_new.hs"]->mAABB;
    // The 4 by 6 box covers -28 to -24 across and 4 to 10 up, so b starts at -20 and stands on 4.
    EXPECT_NEAR(-28.0f, a.mMin.x, 1e-4f);
    EXPECT_NEAR(10.0f, a.mMax.y, 1e-4f);
    // b stands on a's floor, 4 units to its right.
    EXPECT_NEAR(a.mMax.x + 4.0f, b.mMin.x, 1e-4f);
    EXPECT_NEAR(a.mMin.y, b.mMin.y, 1e-4f);
    // Wider than the row: a new row starts 4 below the floor and the object runs past the edge.
    EXPECT_NEAR(-28.0f, wide.mMin.x, 1e-4f);
    // The floor is at 4, so the top of the wide box is at -4; it runs from -28 to 42 across.
    EXPECT_NEAR(a.mMin.y - 4.0f - 4.0f, wide.mMax.y, 1e-4f);
    EXPECT_GT(wide.mMax.x, 28.0f);
    // The tube goes on a new row too (the wide one filled its own).
    EXPECT_NEAR(-28.0f, tube.mMin.x, 1e-4f);
    EXPECT_NEAR(8.0f, tube.getSize().x, 1e-4f);
}

TEST_F(EditorPaletteTest, AFlingKeepsScrollingSlowingEachFrameUntilATouchStopsIt) {
    OpenEditor* editor = openEditor();
    Screen_EditorObjectSelect* palette = openPalette(editor);
    ASSERT_NE(nullptr, palette);
    // The expected 3.6 units come from 72 pixels at 20 pixels a unit. The 30 pixels sideways must
    // have no effect, as the palette scrolls only up and down.
    canvas(palette, 2, Vector2(30.0f, 72.0f)); // a drag of 72 pixels down
    EXPECT_FLOAT_EQ(3.6f, palette->mScrollVelocity.y);
    EXPECT_FLOAT_EQ(0.0f, palette->mScrollVelocity.x);
    palette->update(1.0f / 60.0f, true);
    // The first frame moves by the full velocity and damps it afterwards, so the second moves 3.42
    // and the camera ends at 7.02.
    EXPECT_NEAR(3.6f, palette->mCameraPos.y, 1e-5f);
    palette->update(0.5f, true); // the damping is per frame, whatever the step
    EXPECT_NEAR(3.6f + 3.6f * 0.95f, palette->mCameraPos.y, 1e-5f);
    // The touch alone has to stop the fling, before it is lifted; the touchUp then leaves no
    // finger down.
    palette->touchDown(0, Vector2(640.0f, 360.0f));
    EXPECT_EQ(Vector2(0.0f, 0.0f), palette->mScrollVelocity);
    palette->touchUp(0, Vector2(640.0f, 360.0f));
}

TEST_F(EditorPaletteTest, APickAddsTheFirstObjectByPathAndAPipeLandsInTheShapeEditor) {
    OpenEditor* editor = openEditor();
    Screen_EditorObjectSelect* palette = openPalette(editor);
    ASSERT_NE(nullptr, palette);
    size_t const before = editor->mObjectData.size();
    // b moved onto a: the tap picks a, whose path sorts first.
    Tumbel::InteractiveObject* a = palette->mObjects["/Tumbel/Objects/a_box.hs"];
    palette->mObjects["/Tumbel/Objects/b_box.hs"]->setPosition(a->getWorldPosition2D());
    // Canvas events carry screen pixels, so the world centre of the box is converted first. Both
    // boxes lie under this point.
    canvas(palette, 3, palette->_worldToScreen(a->mAABB.getCenter()));
    TestScreens::flushScreenChanges();
    // The pick also closes the palette, which is why the next part opens a new one and takes a new
    // pointer.
    EXPECT_EQ(std::vector<unsigned int>{Tumbel::SCREEN_EDITOR}, stackNames());
    ASSERT_EQ(before + 1, editor->mObjectData.size());
    EXPECT_EQ("/Tumbel/Objects/a_box.hs", editor->mObjectData.back().file);

    // A tap on nothing does nothing.
    palette = openPalette(editor);
    ASSERT_NE(nullptr, palette);
    // Close to a corner of the view, where no row reaches: the wide box is the one object that far
    // right, and it covers only -4 to -7 up.
    canvas(palette, 3, Vector2(1270.0f, 710.0f));
    TestScreens::flushScreenChanges();
    EXPECT_EQ((std::vector<unsigned int>{Tumbel::SCREEN_EDITOR, Tumbel::SCREEN_EDITOR_OBJECT_SELECT}), stackNames());

    Tumbel::InteractiveObject* tube = palette->mObjects["/Tumbel/Objects/tube_new.hs"];
    canvas(palette, 3, palette->_worldToScreen(tube->mAABB.getCenter()));
    TestScreens::flushScreenChanges();
    // A pipe is added to the level like any other pick, but the shape editor takes the palette's
    // place on the stack.
    EXPECT_EQ((std::vector<unsigned int>{Tumbel::SCREEN_EDITOR, Tumbel::SCREEN_EDITOR_OBJECT_EDITOR}), stackNames());
    EXPECT_EQ(Tumbel::IO_TYPE_PIPE, editor->mObjectData.back().object->mType);
}

TEST_F(EditorPaletteTest, ThePlatinumStarGetsABlueSixUnitMarkAndTheTubeAnEightUnitTileOthersOnlyTheirOwn) {
    for (char const* name : {"star.hs", "star_platinum.hs"}) {
        TestSupport::writeFile(std::string("Tumbel/Objects/") + name,
                               readAll(sourceDir() + "/content/Tumbel/Objects/" + name));
    }
    OpenEditor* editor = openEditor();
    Screen_EditorObjectSelect* palette = openPalette(editor);
    ASSERT_NE(nullptr, palette);
    Tumbel::InteractiveObject* star = palette->mObjects["/Tumbel/Objects/star.hs"];
    Tumbel::InteractiveObject* platinum = palette->mObjects["/Tumbel/Objects/star_platinum.hs"];
    Tumbel::InteractiveObject* tube = palette->mObjects["/Tumbel/Objects/tube_new.hs"];
    // A path the palette did not list comes back from [] as null, so this stops the test before a
    // null is used.
    ASSERT_TRUE(star && platinum && tube);
    // The scale keeps its sign, so a sprite turned upside down has a negative height here.
    auto worldSize = [](Vostrel::Sprite const* sprite) {
        return sprite->getCurrentSize() * sprite->getWorldScale2D();
    };

    // The same description but for the mark: one sprite more, last, blue, 6 by 6, upside down.
    ASSERT_EQ(star->mMainSprites.size() + 1, platinum->mMainSprites.size());
    Vostrel::Sprite const* mark = platinum->mMainSprites.back().mSprite;
    EXPECT_EQ(Vostrel::Color(0, 0, 255, 255), mark->getTint());
    EXPECT_NEAR(6.0f, worldSize(mark).x, 1e-3f);
    EXPECT_NEAR(-6.0f, worldSize(mark).y, 1e-3f);
    EXPECT_LT((mark->getWorldPosition2D() - platinum->getWorldPosition2D()).length(), 1e-3f);
    // The plain star must stay free of the mark, or a palette that marked every star would pass.
    for (auto const& record : star->mMainSprites) {
        EXPECT_NE(Vostrel::Color(0, 0, 255, 255), record.mSprite->getTint());
    }

    // One sprite of its own and no mark; both sizes are positive, so the tile is upright.
    ASSERT_EQ(1u, tube->mMainSprites.size());
    EXPECT_NEAR(8.0f, worldSize(tube->mMainSprites[0].mSprite).x, 1e-3f);
    EXPECT_NEAR(8.0f, worldSize(tube->mMainSprites[0].mSprite).y, 1e-3f);
    EXPECT_TRUE(palette->mObjects["/Tumbel/Objects/a_box.hs"]->mMainSprites.empty());
}

// What an author can place: every shipped description but the ones a level never places
// by hand (portal doors, the bare pipe, the tracks) and the plant, whose kind keeps any
// description shape beside its stem (a pick shape would be one more thing water grows it on).
TEST_F(EditorPaletteTest, EveryShippedDescriptionButDoorsBarePipeTracksAndPlantCanBePicked) {
    std::set<std::string> const leftOut = {"door.hs",  "door_zelk.hs",  "pipe.hs",
                                           "plant.hs", "obj_tracks.hs", "obj_tracks_smooth.hs"};
    std::set<std::string> shipped;
    // The folder is read in no fixed order and may hold other files, so only .hs names are kept,
    // sorted by the set. The boxes from SetUp are in the palette too, but the check below goes by
    // shipped names and passes over them.
    for (auto const& entry : std::filesystem::directory_iterator(sourceDir() + "/content/Tumbel/Objects")) {
        std::string const name = entry.path().filename().string();
        if (entry.path().extension() == ".hs") {
            shipped.insert(name);
            TestSupport::writeFile("Tumbel/Objects/" + name, readAll(entry.path().string()));
        }
    }
    // A name that is no longer shipped would be absent from the palette for the wrong reason, so
    // each exception must exist.
    for (std::string const& name : leftOut) {
        EXPECT_EQ(1u, shipped.count(name)) << name;
    }
    OpenEditor* editor = openEditor();
    Screen_EditorObjectSelect* palette = openPalette(editor);
    ASSERT_NE(nullptr, palette);
    for (std::string const& name : shipped) {
        // Checks both ways: a left-out description must be absent and any other present. count is
        // used because it adds no entry, as [] would.
        EXPECT_EQ(leftOut.count(name) == 0, palette->mObjects.count("/Tumbel/Objects/" + name) == 1) << name;
    }
}
