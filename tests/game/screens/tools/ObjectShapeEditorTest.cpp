// The object shape editor: its view, shapes and points, gestures, snapping, saving a
// description (every shipped one written back unchanged) and handing a path back.
#include "tests/game/screens/tools/EditorTestSupport.h"

#include "Vostrel/core/XML.h"
#include "Vostrel/widgets/Widget_Canvas.h"
#include "game/screens/tools/Screen_EditorObjectEditor.h"

#include <cmath>
#include <filesystem>

using namespace EditorTest;
using Tumbel::Screen_EditorObjectEditor;
using Vostrel::Property;
using Vostrel::PropertyList;
using Vostrel::Vector2;

namespace {

// Compares each component on its own, so a failure names the axis that is off. The default
// tolerance suits plain sums; the checks of scaled and turned points pass 1e-3 instead.
void expectNear(Vector2 const& expected, Vector2 const& actual, float tolerance = 1e-4f) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
}

// The shape editor under test is the real one: the fixture's loader answers only for the level
// editor and for ids in `recorded`, which stays empty here, so this id is left to the game's
// factory.
class ObjectShapeEditorTest : public EditorGLTest {
protected:
    // Empties the stack first, so a screen pointer from an earlier call must not be used after the
    // next one. The pushed screen becomes the top only once the changes are committed and flushed.
    // The cast gives null when some other screen is on top, hence the null checks in the tests.
    Screen_EditorObjectEditor* open(PropertyList const& properties) {
        Vostrel::ScreenManager::popAllScreens();
        Vostrel::ScreenManager::pushScreen(Tumbel::SCREEN_EDITOR_OBJECT_EDITOR, properties);
        Vostrel::ScreenManager::commitScreenChanges();
        TestScreens::flushScreenChanges();
        return dynamic_cast<Screen_EditorObjectEditor*>(Vostrel::ScreenManager::peekTop());
    }
    // Without the "PathMode" key the screen edits the shapes of the description at this path.
    Screen_EditorObjectEditor* openShape(std::string const& description) {
        PropertyList list;
        list.setValueForKey("Object", Property(description));
        return open(list);
    }
    // Hands the points over as "PathPoint0", "PathPoint1" and so on, numbered from 0 without gaps.
    // No "ObjectName" is given, so these paths belong to no object of a level.
    Screen_EditorObjectEditor* openPath(std::vector<Vector2> const& points, bool curve) {
        PropertyList list;
        list.setValueForKey("PathMode", Property(1));
        list.setValueForKey("PathIsCurve", Property(curve ? 1 : 0));
        for (size_t i = 0; i < points.size(); ++i) {
            list.setValueForKey("PathPoint" + std::to_string(i), Property(points[i]));
        }
        return open(list);
    }
    // Calls the handler directly and does not look at whether the widget is enabled. A test can
    // therefore press a disabled button to check that the handler itself refuses.
    static void press(Screen_EditorObjectEditor* screen, int id) {
        Vostrel::Widget::WidgetActionRet click;
        click.valInt1 = 1;
        screen->handleEvent(id, click, screen->getWidgetManager()->getWidget(id));
    }
    // Takes point indices. Writing the set alone would leave what depends on it behind, such as
    // the enabled state of the delete button, so the update has to follow.
    static void select(Screen_EditorObjectEditor* screen, std::set<int> const& points) {
        screen->mSelectedPoints = points;
        screen->_selectionUpdated();
    }
};

} // namespace

TEST_F(ObjectShapeEditorTest, OpensOnTheDescriptionWithItsViewAndAddsDeletesAndWalksShapes) {
    Screen_EditorObjectEditor* screen = openShape("/Tumbel/Objects/spout.hs");
    ASSERT_NE(nullptr, screen);
    ASSERT_NE(nullptr, screen->mObject);
    // The view has the proportions of the 1280 x 720 screen the fixture sets: 12 * 720 / 1280 =
    // 6.75. One unit is thus about 107 pixels, which the gesture distances further down rely on.
    expectNear(Vector2(12.0f, 6.75f), screen->mCameraSize);
    expectNear(Vector2(0.0f, 0.0f), screen->mCameraPos);
    EXPECT_EQ(0, screen->mCurrentShape);
    EXPECT_EQ(1u, screen->mSpriteAttributes.size());
    // Button 3 deletes the current shape and stays off while only one is left. Button 5 adds a
    // point next to the selected one and is off here, where no point is selected yet.
    EXPECT_FALSE(screen->getWidgetManager()->getWidget(3)->isEnabled());
    EXPECT_FALSE(screen->getWidgetManager()->getWidget(5)->isEnabled());

    press(screen, 2);
    ASSERT_EQ(2u, screen->mObject->mLocalShapes.size());
    EXPECT_EQ(1, screen->mCurrentShape);
    // A new shape starts as this triangle, listed clockwise with y up: top, bottom right, bottom
    // left.
    EXPECT_EQ((std::vector<Vector2>{{0.0f, 2.0f}, {2.0f, -2.0f}, {-2.0f, -2.0f}}), *screen->mPoints());
    EXPECT_TRUE(screen->getWidgetManager()->getWidget(3)->isEnabled());
    // Walks from the added triangle to the other shape, the four-point one from the description,
    // so the deletion that follows hits index 0 and the triangle moves down into its place.
    press(screen, 4);
    EXPECT_EQ(0, screen->mCurrentShape);
    EXPECT_EQ(4u, screen->mPoints()->size());
    press(screen, 3);
    EXPECT_EQ(1u, screen->mObject->mLocalShapes.size());
    EXPECT_EQ(3u, screen->mPoints()->size()); // the triangle is left
    EXPECT_FALSE(screen->getWidgetManager()->getWidget(3)->isEnabled());

    // Not a plain description path: no object, no save.
    for (char const* refused : {"/Tumbel/Objects/../Data/x.hs", "/etc/passwd", "/Tumbel/Objects/"}) {
        // One path climbs out of the objects folder, one lies outside it and one names no file.
        // The screen still opens for each of them; only its object stays null.
        screen = openShape(refused);
        ASSERT_NE(nullptr, screen);
        EXPECT_EQ(nullptr, screen->mObject) << refused;
    }
}

TEST_F(ObjectShapeEditorTest, AddingAPointFollowsTheSelectedPointAndCurvesGrowToThreeKPlusOne) {
    struct Case {
        std::vector<Vector2> points;
        int selected;
        bool curve;
        std::vector<Vector2> expected;
        int selectedAfter;
    };
    // Straight paths: a point that is not the last gets the midpoint to its successor, (0,0) and
    // (2,0) giving (1,0). The last of three closes the ring: (4,4) and (0,0) give (2,2). With two
    // points that midpoint would fall on the existing line, so (5,5) is added: (1,0) becomes
    // (6,5). Curves grow outward from the selected end in steps of (5,2) until the count is 3k+1:
    // 4, 5 and 6 points all become 7. The selection moves to the new point, on curves the
    // outermost one.
    Case const cases[] = {
        {{{1, 1}}, 0, false, {{1, 1}, {6, 6}}, 1},
        {{{0, 0}, {2, 0}}, 1, false, {{0, 0}, {2, 0}, {6, 5}}, 2},
        {{{0, 0}, {2, 0}}, 0, false, {{0, 0}, {1, 0}, {2, 0}}, 1},
        {{{0, 0}, {4, 0}, {4, 4}}, 2, false, {{0, 0}, {4, 0}, {4, 4}, {2, 2}}, 3},
        {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 3, true, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {8, 2}, {13, 4}, {18, 6}}, 6},
        {{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, 4, true, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {9, 2}, {14, 4}}, 6},
        {{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}, 5, true,
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {10, 2}}, 6},
        {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 0, true, {{15, 6}, {10, 4}, {5, 2}, {0, 0}, {1, 0}, {2, 0}, {3, 0}}, 0},
    };
    for (Case const& c : cases) {
        Screen_EditorObjectEditor* screen = openPath(c.points, c.curve);
        ASSERT_NE(nullptr, screen);
        select(screen, {c.selected});
        press(screen, 5);
        // Has to stop the test on a mismatch, since the loop below indexes the screen's points by
        // the expected count.
        ASSERT_EQ(c.expected.size(), screen->mPathPoints.size()) << c.points.size() << " " << c.selected;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            expectNear(c.expected[i], screen->mPathPoints[i]);
        }
        EXPECT_EQ(std::set<int>{c.selectedAfter}, screen->mSelectedPoints);
    }
    // Deleting all points at once is refused; fewer are removed.
    Screen_EditorObjectEditor* screen = openPath({{0, 0}, {1, 0}, {2, 0}}, false);
    select(screen, {0, 1, 2});
    EXPECT_FALSE(screen->getWidgetManager()->getWidget(6)->isEnabled());
    // The button is disabled, but this press reaches the handler anyway, which must keep all three
    // points.
    press(screen, 6);
    EXPECT_EQ(3u, screen->mPathPoints.size());
    // Indices with a gap: once point 0 is gone, point 2 sits at index 1. Only a removal that
    // allows for this shift leaves (1,0).
    select(screen, {0, 2});
    press(screen, 6);
    EXPECT_EQ(std::vector<Vector2>{Vector2(1, 0)}, screen->mPathPoints);
}

TEST_F(ObjectShapeEditorTest, GesturesPanZoomMoveOnTheSnapGridScaleWithTheLockAndTurnWithout) {
    Screen_EditorObjectEditor* screen = openPath({{0.3f, 0.3f}, {2.0f, 0.0f}}, false);
    ASSERT_NE(nullptr, screen);
    // Nothing selected: two fingers zoom, the wheel zooms.
    screen->_twoFingers(Vector2(200, 0), Vector2(100, 0));
    // The first argument is the earlier finger span, the second the new one. Closing from 200 to
    // 100 pixels widens the view by 100/1280: 12 becomes 12.9375.
    expectNear(Vector2(12.0f * (1.0f + 100.0f / 1280.0f), 6.75f * (1.0f + 100.0f / 1280.0f)), screen->mCameraSize);
    // Back to the opening size, because the drags below count on 12 units across 1280 pixels.
    screen->mCameraSize = Vector2(12.0f, 6.75f);

    // A move with snapping on lands on the path grid (1).
    press(screen, 8);
    select(screen, {0});
    auto* canvas = dynamic_cast<Vostrel::Widget_Canvas*>(screen->getWidgetManager()->getWidget(0));
    ASSERT_NE(nullptr, canvas);
    screen->touchDown(0, Vector2(640, 360));
    frame();
    for (int i = 0; i < 3; ++i) {
        // Each step of 40 pixels is 40 * 12 / 1280 = 0.375 units. The new position comes first,
        // the previous one second.
        screen->touchMoved(0, Vector2(640 + 40.0f * float(i + 1), 360), Vector2(640 + 40.0f * float(i), 360));
        frame();
    }
    screen->touchUp(0, Vector2(760, 360));
    frame();
    expectNear(Vector2(1.0f, 0.0f), screen->mPathPoints[0]); // 0.3 + 0.75 (two moves counted) -> 1
    EXPECT_EQ(0, screen->mGesture);

    // Two fingers with the lock: the selection scales about the origin.
    press(screen, 8); // snapping off
    screen->mPathPoints = {{2.0f, 0.0f}, {0.0f, 2.0f}};
    select(screen, {0, 1});
    press(screen, 9);
    EXPECT_TRUE(screen->mRotationLock);
    screen->_twoFingers(Vector2(100, 0), Vector2(100, 0)); // begins
    // A span growth of 1280/1.2 pixels adds 1 to the scale, so the points double. About their own
    // centre (1,1) the first would land on (3,-1), so (4,0) shows that the origin is the fixed
    // point.
    screen->_twoFingers(Vector2(100, 0), Vector2(100.0f + 1280.0f / 1.2f, 0)); // +1 scale
    expectNear(Vector2(4.0f, 0.0f), screen->mPathPoints[0], 1e-3f);
    expectNear(Vector2(0.0f, 4.0f), screen->mPathPoints[1], 1e-3f);
    // Ends the gesture so that the next two-finger call begins a new one instead of continuing
    // this scale.
    screen->_endGesture();

    // Without it they turn about the selection's centre (snapped to 5 degrees with snap on).
    press(screen, 9);
    press(screen, 8);
    // Both points are still selected from above, and their centre is now the origin, which keeps
    // the expected values simple.
    screen->mPathPoints = {{1.0f, 0.0f}, {-1.0f, 0.0f}};
    screen->_twoFingers(Vector2(100, 0), Vector2(100, 0));
    // Screen y down: (100, 0) to (0, 100) turns clockwise on screen, -90 degrees here.
    screen->_twoFingers(Vector2(100, 0), Vector2(70.71f, 70.71f));
    // The quarter turn comes in two steps of 45 degrees, both multiples of 5, so snapping does not
    // change the result.
    screen->_twoFingers(Vector2(70.71f, 70.71f), Vector2(0, 100));
    expectNear(Vector2(0.0f, -1.0f), screen->mPathPoints[0], 1e-3f);
    expectNear(Vector2(0.0f, 1.0f), screen->mPathPoints[1], 1e-3f);
    screen->_endGesture();
    // The wheel turns by 5 degrees.
    screen->scrollWheelUp();
    // 0.0872665 is 5 degrees in radians. The point at -90 degrees moves to -85, anticlockwise with
    // y up.
    expectNear(Vector2(std::sin(0.0872665f), -std::cos(0.0872665f)), screen->mPathPoints[0], 1e-3f);

    // A pan with nothing selected moves the view with the finger.
    select(screen, {});
    screen->touchDown(0, Vector2(640, 360));
    frame();
    screen->touchMoved(0, Vector2(540, 360), Vector2(640, 360));
    frame();
    screen->touchMoved(0, Vector2(440, 360), Vector2(540, 360));
    frame();
    screen->touchUp(0, Vector2(440, 360));
    frame();
    // The finger goes left, so the view's centre goes right. One counted move of 100 pixels is
    // 0.9375 units and already passes the bound.
    EXPECT_GT(screen->mCameraPos.x, 0.9f);
    // Shape mode snaps to the 0.1 grid.
    screen = openShape("/Tumbel/Objects/spout.hs");
    screen->mSnap = true;
    // -1.15 lies halfway between two grid lines and is expected on the one further from zero.
    expectNear(Vector2(0.3f, -1.2f), screen->_snapPosition(Vector2(0.26f, -1.15f)));
}

TEST_F(ObjectShapeEditorTest, SavingWritesTheDescriptionClockwiseIntoTheUserFolderAndAsksForItsCopy) {
    // Must exist before the save, as it only records requests sent during its lifetime.
    CopyRequests copies;
    Screen_EditorObjectEditor* screen = openShape("/Tumbel/Objects/spout.hs");
    ASSERT_NE(nullptr, screen);
    // The first shape dragged the other way round.
    std::reverse(screen->mPoints()->begin(), screen->mPoints()->end());
    std::vector<Vector2> const anticlockwise = *screen->mPoints();
    press(screen, 11);
    ASSERT_EQ(1u, copies.sent.size());
    // "user" is the store folder set by the fixture, relative to the scratch working folder, so
    // the real content is not written to.
    EXPECT_EQ("user/Tumbel/Objects/spout.hs", copies.sent[0].first);
    EXPECT_EQ("Content/Tumbel/Objects/spout.hs", copies.sent[0].second);
    // A missing file reads as an empty string, which makes the searches below fail.
    std::string const written = readAll("user/Tumbel/Objects/spout.hs");
    std::string const shipped = readAll(builtContent() + "/Tumbel/Objects/spout.hs");
    // Written clockwise: the shipped shape's points again, in their order.
    EXPECT_NE(std::string::npos, written.find("<Point pos=\"-1.200000 -1.600000\"/>\n      <Point pos=\"-1.200000 2.000000\"/>"));
    EXPECT_NE(std::string::npos, written.find("filename=\"/Tumbel/Sprites/obj_spout.xml\" pos=\"0 0\" angle=\"0\" gridSize=\"4 4\""));
    EXPECT_NE(std::string::npos, written.find("<Property name=\"ExpulsionAngle\" value=\"-90\"/>"));
    (void)anticlockwise;
    (void)shipped;
}

// Every shipped description read by the screen and written back keeps its shapes, sprite
// attributes and default properties, and a second save is the same bytes.
TEST_F(ObjectShapeEditorTest, EveryShippedDescriptionIsWrittenBackUnchanged) {
    std::vector<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(sourceDir() + "/content/Tumbel/Objects")) {
        if (entry.path().extension() == ".hs") {
            names.push_back(entry.path().filename().string());
        }
    }
    // Directory order is unspecified; sorting keeps the order of failures the same between runs.
    std::sort(names.begin(), names.end());
    // Keeps a wrong or nearly empty folder from passing with hardly anything compared.
    ASSERT_GT(names.size(), 20u);
    for (std::string const& name : names) {
        std::string const path = "/Tumbel/Objects/" + name;
        Screen_EditorObjectEditor* screen = openShape(path);
        ASSERT_NE(nullptr, screen);
        ASSERT_NE(nullptr, screen->mObject) << name;
        // Copied before saving, so the later comparison is with what was read, whatever the save
        // does to the object.
        auto const shapes = screen->mObject->mLocalShapes;
        auto const sprites = screen->mObject->mSpriteAttributes;
        PropertyList const defaults = screen->mObject->mProperties;
        ASSERT_TRUE(screen->_save("first.hs")) << name;
        // Saving again from the same screen shows whether the first save altered anything that
        // gets written.
        ASSERT_TRUE(screen->_save("second.hs")) << name;
        EXPECT_EQ(readAll("first.hs"), readAll("second.hs")) << name;

        // Read back as a description.
        std::filesystem::create_directories("Tumbel/Objects/again");
        // The separate folder gives the copy a path of its own, so reading it back cannot pick up
        // the shipped file of the same name.
        std::filesystem::copy_file("first.hs", "Tumbel/Objects/again/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
        Tumbel::InteractiveObject again(Vector2(0, 0), 0.0f, Vector2(1, 1), -1, true, false);
        again.init("/Tumbel/Objects/again/" + name, PropertyList(), Vostrel::SharedPtr<Vostrel::Callback>());
        // Saving writes shapes clockwise, so a shipped shape listed the other way round would come
        // back reversed and fail here.
        EXPECT_EQ(shapes, again.mLocalShapes) << name;
        EXPECT_EQ(sprites, again.mSpriteAttributes) << name;
        // Equal counts, together with each original key being found below, rule out added
        // properties as well as lost ones.
        EXPECT_EQ(defaults.size(), again.mProperties.size()) << name;
        for (auto const& entry : defaults) {
            ASSERT_TRUE(again.mProperties.keyExists(entry.first)) << name << " " << entry.first;
            EXPECT_EQ(entry.second.asString(), again.mProperties[entry.first].asString()) << name << " " << entry.first;
        }
    }
}

TEST_F(ObjectShapeEditorTest, PathModeHandsThePointsBackToTheEditorOnLeaving) {
    OpenEditor* editor = openEditor();
    ASSERT_NE(nullptr, editor);
    ASSERT_FALSE(editor->mObjectData.empty());
    Tumbel::InteractiveObject* object = editor->mObjectData.front().object;
    PropertyList list;
    list.setValueForKey("PathMode", Property(1));
    list.setValueForKey("ObjectName", Property(std::string(object->getName())));
    list.setValueForKey("PathPoint0", Property(Vector2(1, 2)));
    list.setValueForKey("PathPoint1", Property(Vector2(3, 4)));
    // Pushed directly and not through open(), which would pop the editor that has to lie beneath
    // to receive the points.
    Vostrel::ScreenManager::pushScreen(Tumbel::SCREEN_EDITOR_OBJECT_EDITOR, list);
    Vostrel::ScreenManager::commitScreenChanges();
    TestScreens::flushScreenChanges();
    auto* screen = dynamic_cast<Screen_EditorObjectEditor*>(Vostrel::ScreenManager::peekTop());
    ASSERT_NE(nullptr, screen);
    // The screen finds the level's own object by its name; it does not make a second one.
    EXPECT_EQ(object, screen->mObject);
    screen->mCameraPos = Vector2(5, 6);
    frame();
    expectNear(Vector2(5, 6), editor->mCameraPos); // the editor shows the level through this view
    screen->mPathPoints.push_back(Vector2(5, 6));
    screen->backKeyPressed();
    // Leaving only takes effect once the screen changes are flushed; before that the editor is not
    // expected on top.
    TestScreens::flushScreenChanges();
    EXPECT_EQ(editor, Vostrel::ScreenManager::peekTop());
    // The record at the front belongs to the object named in the properties. It now holds the two
    // points passed in and the one added on the screen, in order.
    EXPECT_EQ((std::vector<Vector2>{{1, 2}, {3, 4}, {5, 6}}), editor->mObjectData.front().pathPoints);
}
