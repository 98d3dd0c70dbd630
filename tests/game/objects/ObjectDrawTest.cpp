// Drawing and content on the GL fixture: the layer passes draw back, mid and front in that
// order whatever the sprite lists say; every shipped object file loads with the sprites
// and animations its kind needs.
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/ProgrammaticTexture2D.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/graphics/SpriteAnimation.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "game/objects/Collectible.h"
#include "game/objects/Door.h"
#include "game/objects/Generator.h"
#include "game/objects/InteractiveObject.h"
#include "game/objects/Portal.h"
#include "game/objects/Spout.h"
#include "game/objects/StarSeed.h"
#include "game/objects/Switch.h"
#include "game/objects/WindGenerator.h"
#include "game/objects/Toadstool.h"
#include "game/world/LevelFile.h"
#include "tests/content/ContentTestHelpers.h"
#include "tests/game/objects/ObjectTestSupport.h"
#include "tests/support/GLTestContext.h"

#include <GLES/gl.h>

#include <memory>

using Tumbel::InteractiveObject;
using Vostrel::Color;
using Vostrel::Vector2;

namespace {

// Draws objects into the GL test context and judges the result by single pixels. SetUp makes one
// world unit equal one pixel of a 1280 by 720 screen, solid makes sprites whose scale is their
// size in pixels, and drawInLayers paints a set of objects the way the layer tests expect. Tests
// then read colours with at, and some also save the picture as a PNG to look at.
class ObjectDrawTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        // The base part has to run first, as the lines after it already make GL calls.
        TestSupport::GLTest::SetUp();
        Vostrel::ScreenCoord::sScreenSize = Vector2(1280, 720);
        Vostrel::GraphicsGL::setViewport(0, 0, 1280, 720);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        Vostrel::SpriteBatch::setDefaultProjectionMatrix();
        glTranslatef(0.0f, 0.0f, -0.5f);
        Vostrel::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    // Takes y counted upwards as in the world and turns it into a row counted from the top: y = 0
    // is the last row.
    uint32_t at(int x, int y) { return gl->pixel(x, TestSupport::GLTestContext::kHeight - 1 - y); }

    // A sprite of one solid colour whose frame is one unit square.
    static Vostrel::Sprite* solid(Color color) {
        // Gives every texture a name of its own, obj-solid-0, obj-solid-1 and so on, so that two
        // colours do not share one name.
        static int serial = 0;
        auto texture = Vostrel::createProgrammaticSolidColorTexture2D("obj-solid-" + std::to_string(serial++),
                                                                      8, 8, color, Vostrel::TIMC_RGBA8888);
        auto* sprite = new Vostrel::Sprite("IO_Sprite", Vector2(0, 0), 0.0f, Vector2(1, 1), -1);
        // The single animation has a frame of one by one unit, so the scale given to addSprite is
        // the drawn size: (80, 80) covers 80 by 80 pixels.
        sprite->addAnimation(Vostrel::SharedPtr<Vostrel::SpriteAnimation>(new Vostrel::SpriteAnimation(
            "IDLE", Vostrel::SharedPtr<Vostrel::Texture>(texture), Vector2(), Vector2(), Vector2(1, 1))));
        return sprite;
    }

    // Every object's background passes, then its main passes, layer by layer, in one batch.
    static void drawInLayers(std::vector<std::unique_ptr<InteractiveObject>> const& objects) {
        Vostrel::SpriteBatch batch;
        batch.start();
        // The outer loop runs over the layers and the inner one over the objects. Swapping them
        // would let the front layer of one object be covered by the back layer of the next.
        for (int layer = 0; layer < 3; ++layer) {
            for (auto const& o : objects) {
                o->drawBackground(&batch, layer);
            }
        }
        for (int layer = 0; layer < 3; ++layer) {
            for (auto const& o : objects) {
                o->draw(&batch, layer);
            }
        }
        // The sprites are collected in the batch, so the flush has to come before any pixel is
        // read.
        batch.flush();
    }
};

TEST_F(ObjectDrawTest, LayerPassesDrawBackMidFront) {
    // At scale 1 the sprite offsets are pixels from (640, 360). Blue covers x from 600 to 680,
    // green 580 to 780, red 440 to 840, and the white background sprite 390 to 590. They are
    // stacked so that each probe below meets a different set of them.
    InteractiveObject object(Vector2(640, 360), 0.0f, Vector2(1, 1), -1, true, false);
    // Listed front first: the passes, not the lists, decide the order.
    object.addSprite(solid(Color(0, 0, 255, 255)), Vector2(0, 0), 0, Vector2(80, 80), true,
                     InteractiveObject::DL_FRONT);
    object.addSprite(solid(Color(0, 255, 0, 255)), Vector2(40, 0), 0, Vector2(200, 120), true,
                     InteractiveObject::DL_MID);
    object.addSprite(solid(Color(255, 0, 0, 255)), Vector2(0, 0), 0, Vector2(400, 300), true,
                     InteractiveObject::DL_BACK);
    // A background sprite of the front layer still lies under every main sprite.
    object.addSprite(solid(Color(255, 255, 255, 255)), Vector2(-150, 100), 0, Vector2(200, 200), false,
                     InteractiveObject::DL_FRONT);

    Vostrel::SpriteBatch batch;
    batch.start();
    for (int layer = 0; layer < 3; ++layer) {
        object.drawBackground(&batch, layer);
    }
    for (int layer = 0; layer < 3; ++layer) {
        object.draw(&batch, layer);
    }
    batch.flush();
    TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/object_layers.png");
    // All three main sprites cover the centre, so blue shows only if the front layer is drawn
    // last, although it was added first.
    EXPECT_EQ(at(640, 360), TestSupport::rgba(0, 0, 255)) << "front over mid over back";
    EXPECT_EQ(at(640 + 100, 360), TestSupport::rgba(0, 255, 0)) << "mid over back";
    EXPECT_EQ(at(640 + 180, 360 + 120), TestSupport::rgba(255, 0, 0)) << "back alone";
    // The point (410, 540) is inside the white square but 30 pixels left of the red one, so the
    // background shows there.
    EXPECT_EQ(at(640 - 230, 360 + 180), TestSupport::rgba(255, 255, 255))
        << "background sprite outside the rest";
    // The centre of the white square, (490, 460), is also under the red one. Red wins although it
    // is in the back layer and white in the front layer, because the background passes are
    // finished before the main passes begin.
    EXPECT_EQ(at(640 - 150, 360 + 100), TestSupport::rgba(255, 0, 0))
        << "main back sprite over the background one";
    EXPECT_EQ(at(100, 100), TestSupport::rgba(0, 0, 0));
}

// ---- Shipped object files --------------------------------------------------------

struct Needs {
    // Selects the list in which the index counts: the background sprites or the main sprites.
    bool background;
    int index;
    std::vector<std::string> animations;
};

// What one description file must yield: the exact sizes of its three lists and, for chosen
// sprites, the animations that have to exist. The kind decides which class is built and is also
// compared with the Type property in the file.
struct ContentCase {
    char const* file;
    int kind;
    size_t mainSprites;
    size_t backgroundSprites;
    size_t shapes;
    std::vector<Needs> needs;
};

// Makes an empty object of the class that belongs to the kind, at the origin and at scale 1. The
// caller owns it and still has to call init with a file.
InteractiveObject* makeKind(int kind) {
    Vector2 const at(0, 0);
    Vector2 const one(1, 1);
    switch (kind) {
    case Tumbel::IO_TYPE_GENERATOR:
        return new Tumbel::Generator(at, 0, one);
    case Tumbel::IO_TYPE_PORTAL:
        return new Tumbel::Portal(at, 0, one);
    case Tumbel::IO_TYPE_DOOR:
        return new Tumbel::Door(at, 0, one);
    case Tumbel::IO_TYPE_TOADSTOOL:
        return new Tumbel::Toadstool(at, 0, one);
    case Tumbel::IO_TYPE_SPOUT:
        return new Tumbel::Spout(at, 0, one, nullptr);
    case Tumbel::IO_TYPE_SWITCH:
        return new Tumbel::Switch(at, 0, one, nullptr);
    case Tumbel::IO_TYPE_COLLECTIBLE:
        return new Tumbel::Collectible(at, 0, one);
    case Tumbel::IO_TYPE_STARSEED:
        return new Tumbel::StarSeed(at, 0, one, nullptr);
    case Tumbel::IO_TYPE_WINDGENERATOR:
        return new Tumbel::WindGenerator(at, 0, one, 0, 0, nullptr);
    default:
        // Kinds without a case above get the plain base object; the gate and the two path pieces
        // use this.
        return new InteractiveObject(at, 0, one, 1, true, false);
    }
}

// The star's body plays "EMPTY" and "FULL"; its emotion sprites (4 is B, 5 is A) are
// asked for the mood names in both spellings.
std::vector<Needs> starNeeds() {
    std::vector<std::string> const moods = {"Idle",
                                            "Water Nearby",
                                            "Collecting (transition from Water Nearby)",
                                            "Collecting (Transition from Water Nearby)",
                                            "Disappointed (Transition from Collecting)",
                                            "Disappointed to Idle",
                                            "Water No longer Nearby",
                                            "Water No Longer Nearby",
                                            "WNLN to Idle",
                                            "Acid Nearby",
                                            "Acid to Idle",
                                            "Abandoned"};
    // Sprite 2 is the body; the two emotion sprites must both know the full list of moods. The
    // three star files share these needs.
    return {{false, 2, {"EMPTY", "FULL"}}, {false, 4, moods}, {false, 5, moods}};
}

TEST_F(ObjectDrawTest, EveryShippedObjectFileLoadsWithTheAnimationsItsKindNeeds) {
    // Both mounts come before the first init, as the object files and the textures are read from
    // them.
    ContentTest::mountContentFolder();
    ContentTest::mountTextureArchive();
    // Each row gives the file, its kind, the number of main sprites, background sprites and
    // shapes, and then the needed animations. The fan and the vacuum have a shape but no sprites,
    // so their needs are empty; the collectible has background sprites only.
    std::vector<ContentCase> const cases = {
        {"/Tumbel/Objects/gate.hs",
         Tumbel::IO_TYPE_INTERACTIVE_OBJECT,
         2,
         0,
         1,
         {{false, 0, {"IDLE", "BROKEN"}}, {false, 1, {"IDLE", "IDLE_ON"}}}},
        {"/Tumbel/Objects/generator.hs",
         Tumbel::IO_TYPE_GENERATOR,
         2,
         0,
         1,
         {{false,
           0,
           {"HEAT_KILL", "COLD_KILL", "GOO_KILL", "WIGGLE_0", "WIGGLE_1", "WIGGLE_2", "WIGGLE_3",
            "WIGGLE_WIN_0", "WIGGLE_WIN_1"}},
          {false, 1, {"IDLE", "IDLE_ON"}}}},
        {"/Tumbel/Objects/portal.hs",
         Tumbel::IO_TYPE_PORTAL,
         2,
         1,
         1,
         {{true, 0, {"IDLE"}}, {false, 0, {"DEFAULT"}}, {false, 1, {"DEFAULT"}}}},
        {"/Tumbel/Objects/door.hs", Tumbel::IO_TYPE_DOOR, 1, 0, 0, {{false, 0, {"IDLE"}}}},
        {"/Tumbel/Objects/door_zelk.hs", Tumbel::IO_TYPE_DOOR, 1, 0, 0, {{false, 0, {"IDLE"}}}},
        {"/Tumbel/Objects/toadstool.hs", Tumbel::IO_TYPE_TOADSTOOL, 1, 0, 1, {{false, 0, {"IDLE"}}}},
        {"/Tumbel/Objects/spout.hs", Tumbel::IO_TYPE_SPOUT, 1, 0, 1, {{false, 0, {"IDLE"}}}},
        {"/Tumbel/Objects/spout_touch.hs", Tumbel::IO_TYPE_SPOUT, 2, 0, 1, {{false, 0, {"IDLE"}}, {false, 1, {"IDLE"}}}},
        {"/Tumbel/Objects/spout_splitter.hs", Tumbel::IO_TYPE_SPOUT, 1, 0, 1, {{false, 0, {"IDLE"}}}},
        {"/Tumbel/Objects/basic_drain.hs", Tumbel::IO_TYPE_SPOUT, 1, 0, 1, {{false, 0, {"IDLE"}}}},
        {"/Tumbel/Objects/switch_flip.hs",
         Tumbel::IO_TYPE_SWITCH,
         2,
         1,
         2,
         {{true, 0, {"IDLE"}},
          {false, 0, {"IDLE", "IDLE_ON", "TURN_ON", "TURN_OFF", "BROKEN"}},
          {false, 1, {"IDLE", "IDLE_ON"}}}},
        {"/Tumbel/Objects/switch_momentary.hs",
         Tumbel::IO_TYPE_SWITCH,
         3,
         0,
         2,
         {{false, 0, {"IDLE", "IDLE_ON", "TURN_ON", "TURN_OFF", "BROKEN"}},
          {false, 1, {"IDLE", "IDLE_ON", "TURN_ON", "TURN_OFF"}},
          {false, 2, {"IDLE", "IDLE_ON"}}}},
        {"/Tumbel/Objects/collectible.hs", Tumbel::IO_TYPE_COLLECTIBLE, 0, 2, 1, {{true, 0, {"IDLE"}}, {true, 1, {"IDLE"}}}},
        {"/Tumbel/Objects/star.hs", Tumbel::IO_TYPE_STARSEED, 6, 0, 2, starNeeds()},
        {"/Tumbel/Objects/star_steam.hs", Tumbel::IO_TYPE_STARSEED, 6, 0, 2, starNeeds()},
        {"/Tumbel/Objects/star_platinum.hs", Tumbel::IO_TYPE_STARSEED, 6, 0, 2, starNeeds()},
        {"/Tumbel/Objects/fan.hs", Tumbel::IO_TYPE_WINDGENERATOR, 0, 0, 1, {}},
        {"/Tumbel/Objects/vacuum.hs", Tumbel::IO_TYPE_WINDGENERATOR, 0, 0, 1, {}},
        {"/Tumbel/Objects/path_locking_mid.hs", Tumbel::IO_TYPE_INTERACTIVE_OBJECT, 1, 0, 1, {{false, 0, {"IDLE"}}}},
        {"/Tumbel/Objects/path_smooth_mid.hs", Tumbel::IO_TYPE_INTERACTIVE_OBJECT, 1, 0, 1, {{false, 0, {"IDLE"}}}},
    };
    for (ContentCase const& c : cases) {
        // Declared before the object so that it is destroyed after it, as init is given a callback
        // into it.
        ObjectTest::Completions done;
        std::unique_ptr<InteractiveObject> object(makeKind(c.kind));
        object->init(c.file, Vostrel::PropertyList(), done.callback());
        // A failed load stops the test here, because the checks that follow index into sprites and
        // shapes that would not exist.
        ASSERT_EQ(done.results, std::vector<int>{1}) << c.file;
        // The kind a new object of this description gets (the level editor reads it).
        EXPECT_EQ(c.kind, Tumbel::LevelFile::objectKindOfType(object->mProperties["Type"].asString())) << c.file;
        EXPECT_EQ(object->mMainSprites.size(), c.mainSprites) << c.file;
        EXPECT_EQ(object->mBackgroundSprites.size(), c.backgroundSprites) << c.file;
        EXPECT_EQ(object->mLocalShapes.size(), c.shapes) << c.file;
        for (auto const* list : {&object->mMainSprites, &object->mBackgroundSprites}) {
            for (auto const& record : *list) {
                EXPECT_TRUE(record.mLoaded) << c.file;
                // A sprite with a size of zero would count as loaded but draw nothing.
                EXPECT_NE(record.mSprite->getCurrentSize(), Vector2(0, 0)) << c.file;
            }
        }
        for (Needs const& need : c.needs) {
            Vostrel::Sprite* sprite =
                need.background ? object->getBackgroundSprite(need.index) : object->getMainSprite(need.index);
            // Stops on a missing sprite, since the next lines call through the pointer.
            ASSERT_NE(sprite, nullptr) << c.file << " sprite " << need.index;
            for (auto const& name : need.animations) {
                EXPECT_TRUE(sprite->getAnimation(name)) << c.file << " sprite " << need.index << " " << name;
            }
        }
        // Shapes are wound clockwise: a point just outside an edge is outside, its normal points out.
        for (size_t i = 0; i < object->mWorldShapes.size(); ++i) {
            auto const& shape = object->mWorldShapes[i];
            // The middle of the first edge lies on the outline, so the nearest edge is that one
            // and the normal is its normal. A step of 0.1 along it must leave the shape and a step
            // against it must enter. With counter-clockwise points both checks would turn round.
            Vector2 const mid = (shape[0] + shape[1]) * 0.5f;
            Vector2 q;
            Vector2 n;
            object->getClosestPointOnShape(mid, static_cast<int>(i), q, n);
            // Each shape on its own: a star's outer radius holds its body.
            EXPECT_FALSE(object->shapeContains(mid + n * 0.1f, static_cast<int>(i))) << c.file << " shape " << i;
            EXPECT_TRUE(object->shapeContains(mid - n * 0.1f, static_cast<int>(i))) << c.file << " shape " << i;
        }
        if (c.kind == Tumbel::IO_TYPE_SWITCH) {
            // The flip switch's trigger is its lever cup (shape 0); the momentary one's its
            // button plate (shape 1), so that acid takes the housing's cover first.
            auto* sw = static_cast<Tumbel::Switch*>(object.get());
            // Both switch files have the same kind, so the file name tells which set of values to
            // expect: type 0, trigger shape 0, gear sprite 1 and no buttons for the flip switch;
            // type 1, trigger shape 1, gear sprite 2 and button sprite 1 for the momentary one.
            bool const momentary = std::string(c.file).find("momentary") != std::string::npos;
            EXPECT_EQ(momentary ? 1 : 0, sw->getSwitchType()) << c.file;
            EXPECT_EQ(momentary ? 1 : 0, sw->mTriggerShapeIndex) << c.file;
            EXPECT_EQ(momentary ? 2 : 1, sw->mGearSpriteIndex) << c.file;
            EXPECT_EQ(momentary ? std::vector<int>{1} : std::vector<int>{}, sw->mButtons) << c.file;
            EXPECT_EQ("IDLE", ObjectTest::currentAnimation(sw->getMainSprite(0))) << c.file;
        }
        if (c.kind == Tumbel::IO_TYPE_PORTAL) {
            auto* portal = static_cast<Tumbel::Portal*>(object.get());
            // Loading the portal has already made its one door, although no world is involved.
            ASSERT_EQ(portal->mDoors.size(), 1u);
            // Its shape covers what its sprites cover: the box (the results window's size)
            // is the one the sprites alone would give.
            Vostrel::AABB sprites;
            for (auto const* list : {&object->mMainSprites, &object->mBackgroundSprites}) {
                for (auto const& record : *list) {
                    // Half the drawn size, as sprites are placed by their centre: a size of (2, 1)
                    // at scale 1 reaches 1 to each side and 0.5 up and down. Rotation is not taken
                    // into account.
                    Vector2 const half = record.mSprite->getCurrentSize() * record.mSprite->getWorldScale2D() * 0.5f;
                    sprites.expandToInclude(record.mSprite->getWorldPosition2D() - half);
                    sprites.expandToInclude(record.mSprite->getWorldPosition2D() + half);
                }
            }
            // The corners are compared as distances, so one small tolerance covers both x and y.
            EXPECT_LT((sprites.mMin - portal->mAABB.mMin).length(), 1e-4f);
            EXPECT_LT((sprites.mMax - portal->mAABB.mMax).length(), 1e-4f);
            EXPECT_FALSE(portal->getMainSprite(0)->isVisible());
            for (Tumbel::Door* door : portal->mDoors) {
                // The test deletes the doors itself. Clearing the list afterwards keeps the portal
                // from holding pointers to freed doors when it is destroyed in turn.
                delete door;
            }
            portal->_clearDoors();
        }
    }
}

} // namespace

namespace {

// The shipped objects side by side at 20 pixels a unit, for a reviewer's eye
// (build/test-artefacts/object_content.png); only coverage is checked here.
TEST_F(ObjectDrawTest, ShippedObjectsDrawnSideBySide) {
    ContentTest::mountContentFolder();
    ContentTest::mountTextureArchive();
    char const* const files[] = {"gate", "generator", "portal", "door", "door_zelk", "toadstool"};
    std::vector<std::unique_ptr<InteractiveObject>> objects;
    // Six objects at steps of 200 run from x = 140 to 1140, which fits the width of 1280. The
    // checks at the end work out the same positions from the index.
    float x = 140.0f;
    for (char const* name : files) {
        ObjectTest::Completions done;
        // Every file is loaded into the plain base class, whatever its kind, as only its sprites
        // matter here. The scale of 20 makes one unit 20 pixels.
        objects.emplace_back(new InteractiveObject(Vector2(x, 360), 0.0f, Vector2(20, 20), -1, true, false));
        objects.back()->init(std::string("/Tumbel/Objects/") + name + ".hs", Vostrel::PropertyList(),
                             done.callback());
        ASSERT_EQ(done.results, std::vector<int>{1}) << name;
        x += 200.0f;
    }
    objects[0]->setMotorOn(true); // the gate's gear lit
    objects[1]->getMainSprite(0)->playAnimation("HEAT_KILL");
    drawInLayers(objects);
    TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/object_content.png");
    for (int i = 0; i < 6; ++i) {
        // The portal, at index 2, is probed 60 pixels above its centre, which is 3 units at this
        // scale; the others are probed at the centre. Any colour but the black of the cleared
        // screen counts as drawn.
        EXPECT_NE(at(140 + 200 * i, 360 + (i == 2 ? 60 : 0)), TestSupport::rgba(0, 0, 0)) << files[i];
    }
}

} // namespace

namespace {

// The switches and the collectible in their looks, side by side at 20 pixels a unit
// (build/test-artefacts/switch_collectible_content.png): flip off, flip on, flip broken,
// momentary, collectible, ghost collectible.
TEST_F(ObjectDrawTest, SwitchesAndCollectiblesDrawnInTheirLooks) {
    ContentTest::mountContentFolder();
    ContentTest::mountTextureArchive();
    // Names the file and tells which class to build. The same file appears several times because
    // the looks are set apart only after loading, by index.
    struct Look {
        char const* file;
        bool isSwitch;
    } const looks[] = {{"switch_flip", true},      {"switch_flip", true}, {"switch_flip", true},
                       {"switch_momentary", true}, {"collectible", false}, {"collectible", false}};
    std::vector<std::unique_ptr<InteractiveObject>> objects;
    float x = 140.0f;
    for (Look const& look : looks) {
        ObjectTest::Completions done;
        Vector2 const at(x, 360);
        Vector2 const scale(20, 20);
        // The cast gives both branches of the conditional one type: Switch and Collectible
        // pointers do not convert to each other, only to their common base.
        objects.emplace_back(look.isSwitch ? static_cast<InteractiveObject*>(new Tumbel::Switch(at, 0, scale, nullptr))
                                           : new Tumbel::Collectible(at, 0, scale));
        objects.back()->init(std::string("/Tumbel/Objects/") + look.file + ".hs", Vostrel::PropertyList(),
                             done.callback());
        ASSERT_EQ(done.results, std::vector<int>{1}) << look.file;
        x += 200.0f;
    }
    // Object 0 is left as loaded and serves as the picture of the switch at rest. Objects 1 and 2
    // are compared with it below, so only their looks are changed.
    objects[1]->getMainSprite(0)->playAnimation("IDLE_ON");
    objects[2]->getMainSprite(0)->playAnimation("BROKEN");
    objects[2]->getBackgroundSprite(0)->setVisible(false);
    // The downcast holds because entry 5 of the table was built as a collectible. Entry 4 stays a
    // normal one for the comparison of brightness.
    static_cast<Tumbel::Collectible*>(objects[5].get())->turnToGhost();
    drawInLayers(objects);
    TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/switch_collectible_content.png");
    // The lever's cup sits on the left at rest; thrown or broken, it is no longer there.
    bool thrownMoved = false;
    bool brokenMoved = false;
    // Compares points 17 pixels left of each switch's centre, 30 below and 30 above it. The lever
    // may cover just one of the two at rest, so a difference at either height is enough. The
    // centres are 140, 340 and 540.
    for (int dy : {-30, 30}) {
        thrownMoved = thrownMoved || at(140 - 17, 360 + dy) != at(340 - 17, 360 + dy);
        brokenMoved = brokenMoved || at(140 - 17, 360 + dy) != at(540 - 17, 360 + dy);
    }
    EXPECT_TRUE(thrownMoved);
    EXPECT_TRUE(brokenMoved);
    EXPECT_NE(at(740, 360), TestSupport::rgba(0, 0, 0)) << "momentary";
    // The normal collectible is centred at x = 940 and the ghost at 1140. Both are read 4 pixels
    // above the centre, so the same spot of the same picture is compared.
    uint32_t const item = at(940, 360 + 4);
    uint32_t const ghost = at(1140, 360 + 4);
    EXPECT_NE(item, TestSupport::rgba(0, 0, 0));
    EXPECT_NE(ghost, TestSupport::rgba(0, 0, 0));
    // Only the lowest byte of the packed colour is compared, which is one colour channel. Both
    // pixels were checked to be other than black first, so a ghost that was not drawn at all can't
    // pass as a darker one.
    EXPECT_LT(ghost & 0xffu, item & 0xffu) << "the ghost is darker";
}

} // namespace
