// The level editor on the real screen stack with the built content: entering, the view and
// its gestures through the canvas, the shelves, the records, selection, links, groups and
// deletion (run under ASan, a pointer left to a deleted object fails the run).
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "game/objects/Door.h"
#include "game/objects/Generator.h"
#include "game/objects/Spout.h"
#include "game/objects/Switch.h"
#include "game/objects/WindGenerator.h"
#include "tests/game/screens/tools/EditorTestSupport.h"
#include "tests/support/LogCapture.h"

#include <GLES/gl.h>

#include <cmath>

using namespace EditorTest;
using Tumbel::InteractiveObject;
using Tumbel::Screen_Editor;
using Vostrel::PropertyList;
using Vostrel::Vector2;

namespace {

float const kAspect = 1280.0f / 720.0f;

std::set<std::string> namesOf(std::vector<Screen_Editor::ObjectData> const& records) {
    std::set<std::string> names;
    for (auto const& record : records) {
        names.insert(record.object->getName());
    }
    return names;
}

std::string labelText(OpenEditor* editor) {
    auto* label = dynamic_cast<Vostrel::Widget_Label*>(editor->_widget(Screen_Editor::kSelectionLabel));
    return label ? label->getText() : "<none>";
}

void expectNear(Vector2 const& expected, Vector2 const& actual, float tolerance = 1e-3f) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
}

class EditorScreenTest : public EditorGLTest {
protected:
    // A tap of finger 0 at a screen point, through the canvas.
    void tap(OpenEditor* editor, Vector2 at) {
        editor->touchDown(0, at);
        frame();
        editor->touchUp(0, at);
        frame();
    }
    void tapObject(OpenEditor* editor, std::string const& name) { tap(editor, editor->onScreen(name)); }
    // A drag of finger 0 from a point by steps of `step` pixels.
    void drag(OpenEditor* editor, Vector2 from, Vector2 step, int steps) {
        editor->touchDown(0, from);
        frame();
        Vector2 at = from;
        for (int i = 0; i < steps; ++i) {
            editor->touchMoved(0, at + step, at);
            at += step;
            frame();
        }
        editor->touchUp(0, at);
        frame();
    }
    // Two fingers put down at a and b, then moved to a2 and b2 in one frame.
    void twoFingers(OpenEditor* editor, Vector2 a, Vector2 b, Vector2 a2, Vector2 b2) {
        editor->touchDown(0, a);
        editor->touchDown(1, b);
        frame();
        editor->touchMoved(0, a2, a);
        editor->touchMoved(1, b2, b);
        frame();
        editor->touchUp(1, b2);
        editor->touchUp(0, a2);
        frame();
    }
};

} // namespace

TEST_F(EditorScreenTest, EntersWithItsOwnViewAndBuildsOneRecordPerObjectFromTheLevelFile) {
    PropertyList properties;
    properties.setValueForKey("CameraPos", Vostrel::Property(Vector2(5.0f, 5.0f)));
    properties.setValueForKey("MetaFile", Vostrel::Property("x"));
    OpenEditor* editor = openEditor(properties);
    ASSERT_NE(nullptr, editor);
    // Without "CameraSize" the view is 96 high and as wide as the screen's aspect, at the
    // origin whatever "CameraPos" said; a one-character meta file reads the level's own file.
    expectNear(Vector2(96.0f * kAspect, 96.0f), editor->mCameraSize);
    expectNear(Vector2(0.0f, 0.0f), editor->mCameraPos);
    std::set<std::string> const expected = {"switch", "gate",   "spoutA", "spoutB", "drain", "gen",
                                            "door",   "fan",    "vacuum", "pipe"};
    std::set<std::string> const names = namesOf(editor->mObjectData);
    for (std::string const& name : expected) {
        EXPECT_TRUE(names.count(name)) << name;
    }
    EXPECT_EQ(int(editor->mObjectData.size()) + 1, editor->mNextObjectNumber);
    EXPECT_EQ("No Selection [" + std::to_string(editor->mObjectData.size()) + "]", labelText(editor));
    for (int id : {Screen_Editor::kDeleteButton, Screen_Editor::kToFrontButton, Screen_Editor::kToBackButton,
                   Screen_Editor::kHideButton}) {
        EXPECT_FALSE(editor->enabled(id)) << id;
    }
    EXPECT_FLOAT_EQ(720.0f, editor->mShelfStep);

    // What the records keep of the file, with the keys they took out of the properties.
    Screen_Editor::ObjectData* drain = editor->record("drain");
    ASSERT_EQ(2u, drain->spoutConnections.size());
    EXPECT_EQ("spoutA", drain->spoutConnections[0].name);
    EXPECT_FLOAT_EQ(0.5f, drain->spoutConnections[1].probability);
    for (char const* key : {"ConnectedSpout0", "ConnectedSpoutProbability1", "ConnectedGenerator0"}) {
        EXPECT_FALSE(drain->properties.keyExists(key)) << key;
    }
    EXPECT_EQ(std::set<std::string>{"gate"}, editor->record("switch")->connectedObjects);
    Screen_Editor::ObjectData* gate = editor->record("gate");
    EXPECT_TRUE(gate->pathEditorDefault);
    EXPECT_FALSE(gate->pathIsCurve);
    ASSERT_EQ(2u, gate->pathPoints.size());
    expectNear(Vector2(6.0f, 0.0f), gate->pathPoints[1]);
    EXPECT_FALSE(gate->properties.keyExists("PathPos0") || gate->properties.keyExists("PathEditorDefault"));
    EXPECT_EQ(InteractiveObject::CONSTRAINT_NONE, editor->named("gate")->mConstraintKind);
    Screen_Editor::ObjectData* pipe = editor->record("pipe");
    EXPECT_TRUE(pipe->pathIsCurve);
    EXPECT_EQ(3u, pipe->pathPoints.size());
    EXPECT_FALSE(editor->record("drain")->defaults.empty());
    // The fan and the vacuum are paired by the name the level file gives, the key taken out.
    auto* fan = dynamic_cast<Tumbel::WindGenerator*>(editor->named("fan"));
    auto* vacuum = dynamic_cast<Tumbel::WindGenerator*>(editor->named("vacuum"));
    ASSERT_TRUE(fan && vacuum);
    EXPECT_EQ(vacuum, fan->mLinkedVacuum);
    EXPECT_EQ(fan, vacuum->mLinkedFan);
    EXPECT_FALSE(editor->record("vacuum")->properties.keyExists("ConnectedVacuum"));
}

TEST_F(EditorScreenTest, TheLayoutHoldsEveryWidgetAndAShippedLevelDrawsWithoutTheErrorTexture) {
    PropertyList properties;
    properties.setValueForKey("Level", Vostrel::Property("/Tumbel/Levels/lemons_01.png"));
    OpenEditor* editor = openEditor(properties);
    ASSERT_NE(nullptr, editor);
    Vostrel::Widget* canvas = editor->_widget(Screen_Editor::kCanvas);
    ASSERT_NE(nullptr, canvas);
    EXPECT_EQ(unsigned(Vostrel::WT_CANVAS), canvas->getType());
    EXPECT_EQ(Vector2(1280, 720), canvas->getSize());
    for (int id : {1, 2, 3, 4, 10, 11, 12, 13, 14, 15, 20, 21, 22, 23, 24, 30, 31, 32, 33}) {
        Vostrel::Widget* button = editor->_widget(id);
        ASSERT_NE(nullptr, button) << id;
        EXPECT_EQ(unsigned(Vostrel::WT_PUSH_BUTTON), button->getType()) << id;
        // The canvas takes only the fingers no button takes first.
        EXPECT_LT(button->getTouchPriority(), canvas->getTouchPriority()) << id;
    }
    ASSERT_NE(nullptr, editor->_widget(Screen_Editor::kSelectionLabel));
    Vostrel::TextureManager* textures = Vostrel::TextureManager::getManager();
    for (char const* name : {"bg.png", "editor_target.webp", "editor_line.webp", "editor_snap_on.webp",
                             "editor_snap_off.webp", "editor_button.webp", "editor_arrow_next.webp"}) {
        Vostrel::SharedPtr<Vostrel::Texture> texture = textures->getTexture(std::string("/Tumbel/Textures/") + name);
        EXPECT_TRUE(texture && texture->getTextureName() != textures->getErrorTexture()->getTextureName()) << name;
    }
    // The editor draws the objects itself after the world: a star shows only while its
    // record is visible (the first frame also renders the world's rock target).
    Vostrel::GraphicsGL::setViewport(0, 0, 1280, 720);
    auto frame = [&]() {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Vostrel::ScreenManager::draw(Vostrel::ScreenManager::DrawMode_All);
    };
    Vector2 const star = editor->onScreen("star1");
    auto starPixels = [&]() { return gl->readPixels(int(star.x) - 8, 720 - int(star.y) - 8, 16, 16); };
    frame();
    std::vector<uint8_t> const shown = starPixels();
    editor->record("star1")->visible = false;
    frame();
    EXPECT_NE(shown, starPixels());
    editor->record("star1")->visible = true;
    frame();
    EXPECT_EQ(shown, starPixels());

    // The level with everything selected (outlines and link lines), for a reviewer's eye.
    editor->press(Screen_Editor::kSelectAllButton);
    frame();
    TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/editor-lemons_01.png");
    EXPECT_EQ(0u, TestSupport::countErrorTexturePixels(gl->readPixels(0, 0, 1280, 720), 4));
}

TEST_F(EditorScreenTest, RecordsReadTheEdgeFormsOfConnectionsAndPaths) {
    TestSupport::writeFile("edge.level",
                           "size 40 30\nrect 0 27 40 3 R\nxml\n<Objects>\n"
                           "  <Object name=\"drain\"><GridLocation value=\"10,10\"/><Properties>\n"
                           "    <Property name=\"Type\" value=\"spout\"/>\n"
                           "    <Property name=\"Filename\" value=\"/Tumbel/Objects/basic_drain.hs\"/>\n"
                           "    <Property name=\"ConnectedSpout0\" value=\"spout\"/>\n"
                           "  </Properties></Object>\n"
                           "  <Object name=\"spout\"><GridLocation value=\"20,5\"/><Properties>\n"
                           "    <Property name=\"Type\" value=\"spout\"/>\n"
                           "    <Property name=\"Filename\" value=\"/Tumbel/Objects/spout.hs\"/>\n"
                           "  </Properties></Object>\n"
                           "  <Object name=\"both\"><GridLocation value=\"30,20\"/><Properties>\n"
                           "    <Property name=\"Filename\" value=\"/Tumbel/Objects/gate.hs\"/>\n"
                           "    <Property name=\"PathPoints\" value=\"1 2,3\"/>\n"
                           "    <Property name=\"PathPos0\" value=\"7 8\"/>\n"
                           "  </Properties></Object>\n"
                           "</Objects>\nend\n");
    makeLevel("edge.level", "edge");
    PropertyList properties;
    properties.setValueForKey("Level", Vostrel::Property("/Tumbel/Levels/edge.png"));
    OpenEditor* editor = openEditor(properties);
    ASSERT_NE(nullptr, editor);
    // No probability: 1.0.
    ASSERT_EQ(1u, editor->record("drain")->spoutConnections.size());
    EXPECT_FLOAT_EQ(1.0f, editor->record("drain")->spoutConnections[0].probability);
    // The curve points first (a missing number reads 0), then the "PathPos" point; not a curve.
    Screen_Editor::ObjectData* both = editor->record("both");
    ASSERT_EQ(3u, both->pathPoints.size());
    expectNear(Vector2(1.0f, 2.0f), both->pathPoints[0]);
    expectNear(Vector2(3.0f, 0.0f), both->pathPoints[1]);
    expectNear(Vector2(7.0f, 8.0f), both->pathPoints[2]);
    EXPECT_FALSE(both->pathIsCurve);
}

TEST_F(EditorScreenTest, ShelvesMoveOneStepAtATimeWithinTheirEnds) {
    OpenEditor* editor = openEditor();
    ASSERT_NE(nullptr, editor);
    Vostrel::Widget* link = editor->_widget(Screen_Editor::kLinkButton);
    Vostrel::Widget* previous = editor->_widget(Screen_Editor::kPreviousShelfButton);
    Vostrel::Widget* next = editor->_widget(Screen_Editor::kNextShelfButton);
    float const start = link->getWorldPosition2D().y;
    struct Step {
        int button;
        int index;      // after the change
        float offset;   // of the shelf panel from the start, in shelf steps
    };
    // Down to shelf 0 (a second press while the change runs does nothing), which hides the
    // previous arrow and cannot go further; then up to shelf 3, which hides the next arrow.
    Step const steps[] = {{Screen_Editor::kPreviousShelfButton, 0, -1.0f},
                          {Screen_Editor::kPreviousShelfButton, 0, -1.0f},
                          {Screen_Editor::kNextShelfButton, 1, 0.0f},
                          {Screen_Editor::kNextShelfButton, 2, 1.0f},
                          {Screen_Editor::kNextShelfButton, 3, 2.0f},
                          {Screen_Editor::kNextShelfButton, 3, 2.0f}};
    for (Step const& step : steps) {
        editor->press(step.button);
        editor->press(step.button); // ignored while the change runs
        for (int i = 0; i < 20; ++i) {
            frame(0.02f);
        }
        EXPECT_EQ(step.index, editor->mShelfIndex);
        EXPECT_NEAR(start + step.offset * editor->mShelfStep, link->getWorldPosition2D().y, 0.01f);
        EXPECT_EQ(step.index != 0, previous->isVisible()) << step.index;
        EXPECT_EQ(step.index != 3, next->isVisible()) << step.index;
    }
    EXPECT_FLOAT_EQ(0.0f, editor->mShelfTimer);
}

TEST_F(EditorScreenTest, CanvasPansSelectsMovesSnapsZoomsAndTurns) {
    OpenEditor* editor = openEditor();
    ASSERT_NE(nullptr, editor);
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    float const unitsPerPixel = editor->mCameraSize.x / screen.x;

    // A drag with nothing selected pans: the view follows the finger.
    drag(editor, Vector2(640, 400), Vector2(10, 0), 3);
    expectNear(Vector2(-30.0f * unitsPerPixel, 0.0f), editor->mCameraPos);

    // A tap on an object selects it; a drag then moves it by the finger's movement.
    tapObject(editor, "spoutA");
    ASSERT_EQ(1u, editor->mSelection.size());
    EXPECT_EQ("spoutA [1]", labelText(editor));
    EXPECT_TRUE(editor->enabled(Screen_Editor::kDeleteButton));
    EXPECT_TRUE(editor->enabled(Screen_Editor::kToFrontButton));
    InteractiveObject* spout = editor->named("spoutA");
    Vector2 const before = spout->getWorldPosition2D();
    drag(editor, editor->onScreen("spoutA"), Vector2(7, -5), 2);
    expectNear(before + Vector2(14.0f * unitsPerPixel, 10.0f * unitsPerPixel), spout->getWorldPosition2D(), 2e-3f);

    // With snapping on, the selection's centre lands on half cells (0.4).
    editor->press(Screen_Editor::kSnapButton);
    EXPECT_TRUE(editor->mSnap);
    drag(editor, editor->onScreen("spoutA"), Vector2(3, 3), 3);
    Vector2 const snapped = spout->getWorldPosition2D();
    EXPECT_NEAR(0.0f, std::remainder(snapped.x, 0.4f), 1e-3f);
    EXPECT_NEAR(0.0f, std::remainder(snapped.y, 0.4f), 1e-3f);
    editor->press(Screen_Editor::kSnapButton);

    // Two fingers turning the selection: a turn of more than 90 degrees between two events
    // counts as 90.
    float const angle = spout->getWorldAngleZ();
    Vector2 const centre = editor->onScreen("spoutA");
    twoFingers(editor, centre + Vector2(-100, 0), centre + Vector2(100, 0), centre + Vector2(80, 60),
               centre + Vector2(-80, -60));
    EXPECT_NEAR(3.14159265f / 2.0f, std::abs(spout->getWorldAngleZ() - angle), 1e-3f);

    // The wheel turns a selection by 5 degrees each step.
    float const turned = spout->getWorldAngleZ();
    Vostrel::ScreenManager::scrollWheelUp();
    EXPECT_NEAR(5.0f * 0.017453292f, spout->getWorldAngleZ() - turned, 1e-4f);
    // ... and a drag after it moves the selection by the finger's whole movement.
    Vector2 const beforeDrag = spout->getWorldPosition2D();
    drag(editor, editor->onScreen("spoutA"), Vector2(7, -5), 2);
    expectNear(beforeDrag + Vector2(14.0f * unitsPerPixel, 10.0f * unitsPerPixel), spout->getWorldPosition2D(),
               2e-3f);

    // Nothing selected: spreading two fingers zooms in by the change of their distance as a
    // share of the screen width; the wheel zooms by 0.1; MID_SetEditorZoom -0.5 halves.
    tap(editor, Vector2(5, 300));
    ASSERT_TRUE(editor->mSelection.empty());
    float const width = editor->mCameraSize.x;
    twoFingers(editor, Vector2(540, 360), Vector2(740, 360), Vector2(440, 360), Vector2(840, 360));
    EXPECT_NEAR(width * (1.0f - 200.0f / screen.x), editor->mCameraSize.x, 1e-3f);
    EXPECT_NEAR(editor->mCameraSize.x / kAspect, editor->mCameraSize.y, 1e-3f);
    float const zoomed = editor->mCameraSize.x;
    Vostrel::ScreenManager::scrollWheelDown();
    EXPECT_NEAR(zoomed * 1.1f, editor->mCameraSize.x, 1e-3f);
    for (float zoom : {-0.5f, -1.0f, std::nanf("")}) {
        float const old = editor->mCameraSize.x;
        PropertyList payload;
        payload.setValueForKey("zoom", Vostrel::Property(zoom));
        Vostrel::BroadcastManager::getInstancePtr()->messageTx(
            Vostrel::Message(Vostrel::MC_Game, Vostrel::MID_SetEditorZoom, payload));
        // A zoom that would leave no view is ignored.
        EXPECT_NEAR(zoom == -0.5f ? old * 0.5f : old, editor->mCameraSize.x, 1e-3f) << zoom;
    }

    // While a track or a paste is laid, the canvas is ignored.
    for (int mode : {Screen_Editor::SEQUENCE_TRACK, Screen_Editor::SEQUENCE_PASTE}) {
        editor->mSequenceMode = mode;
        Vector2 const view = editor->mCameraPos;
        drag(editor, Vector2(640, 400), Vector2(10, 0), 3);
        expectNear(view, editor->mCameraPos);
        editor->mSequenceMode = Screen_Editor::SEQUENCE_NONE;
    }
}

TEST_F(EditorScreenTest, SeveralSelectedObjectsTurnAboutTheirCentreSnappedToFiveDegrees) {
    OpenEditor* editor = openEditor();
    ASSERT_NE(nullptr, editor);
    editor->selectObject(editor->named("spoutA"), true);
    editor->selectObject(editor->named("spoutB"), true);
    // The label names the one that comes first in the level.
    EXPECT_EQ("spoutA [2]", labelText(editor));
    Vector2 const a = editor->named("spoutA")->getWorldPosition2D();
    Vector2 const b = editor->named("spoutB")->getWorldPosition2D();
    editor->mSnap = true;
    for (auto& entry : editor->mSelection) {
        entry.second.startPosition = entry.first->getWorldPosition2D();
        entry.second.startAngle = entry.first->getWorldAngleZ();
    }
    editor->_applyRotation(3.14159265f / 2.0f + 0.03f); // snaps to 90 degrees
    Vector2 const centre = (a + b) * 0.5f;
    Vector2 const arm = a - centre;
    expectNear(centre + Vector2(-arm.y, arm.x), editor->named("spoutA")->getWorldPosition2D());
    EXPECT_NEAR(3.14159265f / 2.0f, editor->named("spoutB")->getWorldAngleZ(), 1e-4f);

    // The wheel turns them the same way while a finger rests on the canvas: the resting finger
    // then keeps them where the turn put them.
    editor->mSnap = false;
    Vector2 const a2 = editor->named("spoutA")->getWorldPosition2D();
    Vector2 const b2 = editor->named("spoutB")->getWorldPosition2D();
    Vector2 const held(5, 300);
    editor->touchDown(0, held);
    frame();
    for (int step = 0; step < 18; ++step) { // 90 degrees
        Vostrel::ScreenManager::scrollWheelUp();
    }
    frame(0.5f); // past a tap
    frame();
    editor->touchUp(0, held);
    frame();
    Vector2 const centre2 = (a2 + b2) * 0.5f;
    Vector2 const arm2 = a2 - centre2;
    expectNear(centre2 + Vector2(-arm2.y, arm2.x), editor->named("spoutA")->getWorldPosition2D(), 1e-3f);
    EXPECT_EQ(2u, editor->mSelection.size());
}

TEST_F(EditorScreenTest, GroupsHidingAndSelectAll) {
    OpenEditor* editor = openEditor();
    ASSERT_NE(nullptr, editor);
    size_t const total = editor->mObjectData.size();

    // Group two objects: tapping one selects both; tapping it again keeps it and drops the other.
    editor->selectObject(editor->named("spoutA"), true);
    editor->selectObject(editor->named("spoutB"), true);
    EXPECT_TRUE(editor->enabled(Screen_Editor::kGroupButton));
    editor->press(Screen_Editor::kGroupButton);
    ASSERT_EQ(1u, editor->mGroups.size());
    editor->selectObject(nullptr, true);
    tapObject(editor, "spoutA");
    EXPECT_EQ(2u, editor->mSelection.size());
    tapObject(editor, "spoutA");
    ASSERT_EQ(1u, editor->mSelection.size());
    EXPECT_EQ(editor->named("spoutA"), editor->mSelection.begin()->first);

    // Pressing group with the two selected dissolves it; pressing again regroups them.
    editor->selectObject(editor->named("spoutB"), false);
    editor->press(Screen_Editor::kGroupButton);
    EXPECT_TRUE(editor->mGroups.empty());
    editor->press(Screen_Editor::kGroupButton);
    EXPECT_EQ(1u, editor->mGroups.size());
    // An empty group is dissolved by the next group press, which then makes no group.
    editor->mGroups.assign(1, std::set<InteractiveObject*>());
    editor->press(Screen_Editor::kGroupButton);
    EXPECT_TRUE(editor->mGroups.empty());

    // Hiding the selection empties it; hidden objects are neither drawn nor picked until
    // hide is pressed with nothing selected.
    editor->selectObject(nullptr, true);
    tapObject(editor, "spoutB");
    editor->press(Screen_Editor::kHideButton);
    EXPECT_TRUE(editor->mSelection.empty());
    EXPECT_FALSE(editor->record("spoutB")->visible);
    tapObject(editor, "spoutB");
    EXPECT_TRUE(editor->mSelection.empty());
    editor->press(Screen_Editor::kSelectAllButton);
    EXPECT_EQ(total - 1, editor->mSelection.size());
    editor->selectObject(nullptr, true);
    editor->press(Screen_Editor::kHideButton);
    EXPECT_TRUE(editor->record("spoutB")->visible);
    tapObject(editor, "spoutB");
    EXPECT_EQ(1u, editor->mSelection.size());

    // Objects without shapes are picked by the box around their pictures.
    editor->selectObject(nullptr, true);
    tapObject(editor, "door");
    ASSERT_EQ(1u, editor->mSelection.size());
    EXPECT_EQ(editor->named("door"), editor->mSelection.begin()->first);

    // To the front and to the back move the record and the world's entry alike.
    editor->press(Screen_Editor::kToBackButton);
    EXPECT_EQ(editor->named("door"), editor->mObjectData.front().object);
    EXPECT_EQ(editor->named("door"), editor->mWorld->mObjects.front());
    editor->press(Screen_Editor::kToFrontButton);
    EXPECT_EQ(editor->named("door"), editor->mObjectData.back().object);
    EXPECT_EQ(editor->named("door"), editor->mWorld->mObjects.back());
    // Everything drawn with a selection and its links (the pass must not touch a bad pointer).
    editor->press(Screen_Editor::kSelectAllButton);
    Vostrel::ScreenManager::draw(Vostrel::ScreenManager::DrawMode_All);
}

TEST_F(EditorScreenTest, LinksToggleByThePairSelected) {
    OpenEditor* editor = openEditor();
    ASSERT_NE(nullptr, editor);
    auto select = [editor](std::string const& a, std::string const& b) {
        editor->selectObject(nullptr, true);
        editor->selectObject(editor->named(a), false);
        editor->selectObject(editor->named(b), false);
    };
    // Which pairs can be linked.
    struct Pair {
        char const* a;
        char const* b;
        bool linkable;
    };
    Pair const pairs[] = {{"drain", "spoutA", true}, {"switch", "door", true}, {"drain", "gen", true},
                          {"gen", "door", true},     {"fan", "vacuum", true},  {"spoutA", "spoutB", false},
                          {"door", "pipe", false},   {"gen", "fan", false}};
    for (Pair const& pair : pairs) {
        select(pair.a, pair.b);
        EXPECT_EQ(pair.linkable, editor->enabled(Screen_Editor::kLinkButton)) << pair.a << " " << pair.b;
    }

    // A drain and a connected spout: the connection goes, the rest share 1.0; again: it returns.
    select("drain", "spoutA");
    editor->press(Screen_Editor::kLinkButton);
    ASSERT_EQ(1u, editor->record("drain")->spoutConnections.size());
    EXPECT_FLOAT_EQ(1.0f, editor->record("drain")->spoutConnections[0].probability);
    editor->press(Screen_Editor::kLinkButton);
    ASSERT_EQ(2u, editor->record("drain")->spoutConnections.size());
    EXPECT_FLOAT_EQ(0.5f, editor->record("drain")->spoutConnections[1].probability);

    // A switch and a door: the door's name joins the switch's driven objects.
    select("switch", "door");
    editor->press(Screen_Editor::kLinkButton);
    EXPECT_EQ((std::set<std::string>{"door", "gate"}), editor->record("switch")->connectedObjects);

    // A generator and a door, a drain and a generator, a fan and a vacuum: the objects' own links.
    auto* door = dynamic_cast<Tumbel::Door*>(editor->named("door"));
    auto* gen = dynamic_cast<Tumbel::Generator*>(editor->named("gen"));
    auto* drain = dynamic_cast<Tumbel::Spout*>(editor->named("drain"));
    auto* fan = dynamic_cast<Tumbel::WindGenerator*>(editor->named("fan"));
    ASSERT_TRUE(door && gen && drain && fan);
    EXPECT_TRUE(door->hasGenerator(gen));
    select("gen", "door");
    editor->press(Screen_Editor::kLinkButton);
    EXPECT_FALSE(door->hasGenerator(gen));
    EXPECT_TRUE(gen->mDoors.empty());
    EXPECT_TRUE(drain->hasGenerator(gen));
    select("drain", "gen");
    editor->press(Screen_Editor::kLinkButton);
    EXPECT_FALSE(drain->hasGenerator(gen));
    select("fan", "vacuum");
    editor->press(Screen_Editor::kLinkButton);
    EXPECT_EQ(nullptr, fan->mLinkedVacuum);

    // Written back: the switch drives "door" and "gate" in sorted order.
    bool groups = false;
    ASSERT_TRUE(editor->saveLevel("links.xml", groups));
    std::string const xml = readAll("links.xml");
    EXPECT_NE(std::string::npos, xml.find("name=\"ConnectedObject0\" value=\"door\""));
    EXPECT_NE(std::string::npos, xml.find("name=\"ConnectedObject1\" value=\"gate\""));
    EXPECT_EQ(std::string::npos, xml.find("ConnectedVacuum"));
    EXPECT_EQ(std::string::npos, xml.find("ConnectedGenerator"));
}

// Every kind that other objects hold a link to, deleted: no object, record, group or list
// keeps it (a stale pointer read by the overlay draw or the writer fails under ASan).
TEST_F(EditorScreenTest, DeletingALinkedObjectLeavesNoPointerToIt) {
    for (char const* name : {"switch", "gate", "spoutA", "drain", "gen", "door", "fan", "vacuum", "pipe"}) {
        OpenEditor* editor = openEditor();
        ASSERT_NE(nullptr, editor);
        size_t const before = editor->mObjectData.size();
        editor->selectObject(editor->named("spoutA"), true);
        editor->selectObject(editor->named("spoutB"), true);
        editor->press(Screen_Editor::kGroupButton);
        editor->selectObject(nullptr, true);
        editor->selectObject(editor->named(name), false);
        ASSERT_EQ(1u, editor->mSelection.size()) << name;
        editor->press(Screen_Editor::kDeleteButton);
        EXPECT_EQ(nullptr, editor->named(name)) << name;
        EXPECT_EQ(before - 1, editor->mObjectData.size()) << name;
        EXPECT_TRUE(editor->mSelection.empty());
        for (InteractiveObject* object : editor->mWorld->mObjects) {
            EXPECT_NE(std::string(name), object->getName());
        }
        for (auto const& record : editor->mObjectData) {
            EXPECT_EQ(0u, record.connectedObjects.count(name)) << name;
            for (auto const& connection : record.spoutConnections) {
                EXPECT_NE(name, connection.name);
            }
        }
        for (auto const& group : editor->mGroups) {
            EXPECT_FALSE(group.empty()) << name;
        }
        auto* door = dynamic_cast<Tumbel::Door*>(editor->named("door"));
        auto* gen = dynamic_cast<Tumbel::Generator*>(editor->named("gen"));
        if (door) {
            EXPECT_EQ(gen ? 1u : 0u, door->getGenerators().size()) << name;
        }
        if (gen) {
            EXPECT_EQ(door ? 1u : 0u, gen->mDoors.size()) << name;
        }
        auto* fan = dynamic_cast<Tumbel::WindGenerator*>(editor->named("fan"));
        auto* vacuum = dynamic_cast<Tumbel::WindGenerator*>(editor->named("vacuum"));
        if (fan) {
            EXPECT_EQ(vacuum, fan->mLinkedVacuum) << name;
        }
        if (vacuum) {
            EXPECT_EQ(fan, vacuum->mLinkedFan) << name;
        }
        // Everything that reads links: the overlay over every object and the writer.
        editor->press(Screen_Editor::kSelectAllButton);
        Vostrel::ScreenManager::draw(Vostrel::ScreenManager::DrawMode_All);
        bool groups = false;
        EXPECT_TRUE(editor->saveLevel("deleted.xml", groups));
        EXPECT_EQ(std::string::npos, readAll("deleted.xml").find(std::string("\"") + name + "\"")) << name;
    }
}

TEST(EditorViewTest, ScreenAndWorldPointsConvertThroughTheViewAndAnglesSnapToFiveDegrees) {
    Vector2 const pos(1.0f, 2.0f), size(160.0f, 90.0f), screen(1280.0f, 720.0f);
    struct Case {
        Vector2 pixel;
        Vector2 world;
    };
    // Screen y grows downwards, world y upwards; the view's centre is the screen's.
    Case const cases[] = {{Vector2(0, 0), Vector2(-79, 47)},
                          {Vector2(1280, 720), Vector2(81, -43)},
                          {Vector2(640, 360), Vector2(1, 2)},
                          {Vector2(320, 540), Vector2(-39, -20.5f)}};
    for (Case const& c : cases) {
        expectNear(c.world, Screen_Editor::_screenToWorld(c.pixel, pos, size, screen));
        expectNear(c.pixel, Screen_Editor::_worldToScreen(c.world, pos, size, screen));
    }
    float const degree = 0.017453292f;
    struct Angle {
        float degrees;
        float snapped;
    };
    Angle const angles[] = {{2.4f, 0.0f}, {2.6f, 5.0f}, {-2.6f, -5.0f}, {7.4f, 5.0f}, {92.0f, 90.0f}, {-177.6f, -180.0f}};
    for (Angle const& a : angles) {
        EXPECT_NEAR(a.snapped * degree, Screen_Editor::_snapAngle(a.degrees * degree), 1e-5f) << a.degrees;
    }
}
