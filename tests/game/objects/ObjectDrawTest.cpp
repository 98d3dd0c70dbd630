// Drawing and content on the GL fixture: the layer passes draw back, mid and front in that
// order whatever the sprite lists say; every shipped object file loads with the sprites
// and animations its kind needs.
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/ProgrammaticTexture2D.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/graphics/SpriteAnimation.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "game/objects/Door.h"
#include "game/objects/Generator.h"
#include "game/objects/InteractiveObject.h"
#include "game/objects/Portal.h"
#include "game/objects/StarSeed.h"
#include "game/objects/Toadstool.h"
#include "tests/content/ContentTestHelpers.h"
#include "tests/game/objects/ObjectTestSupport.h"
#include "tests/support/GLTestContext.h"

#include <GLES/gl.h>

#include <memory>

using Tumbel::InteractiveObject;
using Vostrel::Color;
using Vostrel::Vector2;

namespace {

class ObjectDrawTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        Vostrel::ScreenCoord::sScreenSize = Vector2(1280, 720);
        Vostrel::GraphicsGL::setViewport(0, 0, 1280, 720);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        Vostrel::SpriteBatch::setDefaultProjectionMatrix();
        glTranslatef(0.0f, 0.0f, -0.5f);
        Vostrel::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    uint32_t at(int x, int y) { return gl->pixel(x, TestSupport::GLTestContext::kHeight - 1 - y); }

    // A sprite of one solid colour whose frame is one unit square.
    static Vostrel::Sprite* solid(Color color) {
        static int serial = 0;
        auto texture = Vostrel::createProgrammaticSolidColorTexture2D("obj-solid-" + std::to_string(serial++),
                                                                      8, 8, color, Vostrel::TIMC_RGBA8888);
        auto* sprite = new Vostrel::Sprite("IO_Sprite", Vector2(0, 0), 0.0f, Vector2(1, 1), -1);
        sprite->addAnimation(Vostrel::SharedPtr<Vostrel::SpriteAnimation>(new Vostrel::SpriteAnimation(
            "IDLE", Vostrel::SharedPtr<Vostrel::Texture>(texture), Vector2(), Vector2(), Vector2(1, 1))));
        return sprite;
    }
};

TEST_F(ObjectDrawTest, LayerPassesDrawBackMidFront) {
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
    EXPECT_EQ(at(640, 360), TestSupport::rgba(0, 0, 255)) << "front over mid over back";
    EXPECT_EQ(at(640 + 100, 360), TestSupport::rgba(0, 255, 0)) << "mid over back";
    EXPECT_EQ(at(640 + 180, 360 + 120), TestSupport::rgba(255, 0, 0)) << "back alone";
    EXPECT_EQ(at(640 - 230, 360 + 180), TestSupport::rgba(255, 255, 255))
        << "background sprite outside the rest";
    EXPECT_EQ(at(640 - 150, 360 + 100), TestSupport::rgba(255, 0, 0))
        << "main back sprite over the background one";
    EXPECT_EQ(at(100, 100), TestSupport::rgba(0, 0, 0));
}

// ---- Shipped object files --------------------------------------------------------

struct Needs {
    bool background;
    int index;
    std::vector<std::string> animations;
};

struct ContentCase {
    char const* file;
    int kind;
    size_t mainSprites;
    size_t backgroundSprites;
    size_t shapes;
    std::vector<Needs> needs;
};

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
    case Tumbel::IO_TYPE_STARSEED:
        return new Tumbel::StarSeed(at, 0, one, nullptr);
    default:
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
    return {{false, 2, {"EMPTY", "FULL"}}, {false, 4, moods}, {false, 5, moods}};
}

TEST_F(ObjectDrawTest, EveryShippedObjectFileLoadsWithTheAnimationsItsKindNeeds) {
    ContentTest::mountContentFolder();
    ContentTest::mountTextureArchive();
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
         0,
         {{true, 0, {"IDLE"}}, {false, 0, {"DEFAULT"}}, {false, 1, {"DEFAULT"}}}},
        {"/Tumbel/Objects/door.hs", Tumbel::IO_TYPE_DOOR, 1, 0, 0, {{false, 0, {"IDLE"}}}},
        {"/Tumbel/Objects/door_zelk.hs", Tumbel::IO_TYPE_DOOR, 1, 0, 0, {{false, 0, {"IDLE"}}}},
        {"/Tumbel/Objects/toadstool.hs", Tumbel::IO_TYPE_TOADSTOOL, 1, 0, 1, {{false, 0, {"IDLE"}}}},
        {"/Tumbel/Objects/star.hs", Tumbel::IO_TYPE_STARSEED, 6, 0, 2, starNeeds()},
        {"/Tumbel/Objects/star_steam.hs", Tumbel::IO_TYPE_STARSEED, 6, 0, 2, starNeeds()},
    };
    for (ContentCase const& c : cases) {
        ObjectTest::Completions done;
        std::unique_ptr<InteractiveObject> object(makeKind(c.kind));
        object->init(c.file, Vostrel::PropertyList(), done.callback());
        ASSERT_EQ(done.results, std::vector<int>{1}) << c.file;
        EXPECT_EQ(object->mMainSprites.size(), c.mainSprites) << c.file;
        EXPECT_EQ(object->mBackgroundSprites.size(), c.backgroundSprites) << c.file;
        EXPECT_EQ(object->mLocalShapes.size(), c.shapes) << c.file;
        for (auto const* list : {&object->mMainSprites, &object->mBackgroundSprites}) {
            for (auto const& record : *list) {
                EXPECT_TRUE(record.mLoaded) << c.file;
                EXPECT_NE(record.mSprite->getCurrentSize(), Vector2(0, 0)) << c.file;
            }
        }
        for (Needs const& need : c.needs) {
            Vostrel::Sprite* sprite =
                need.background ? object->getBackgroundSprite(need.index) : object->getMainSprite(need.index);
            ASSERT_NE(sprite, nullptr) << c.file << " sprite " << need.index;
            for (auto const& name : need.animations) {
                EXPECT_TRUE(sprite->getAnimation(name)) << c.file << " sprite " << need.index << " " << name;
            }
        }
        // Shapes are wound clockwise: a point just outside an edge is outside, its normal points out.
        for (size_t i = 0; i < object->mWorldShapes.size(); ++i) {
            auto const& shape = object->mWorldShapes[i];
            Vector2 const mid = (shape[0] + shape[1]) * 0.5f;
            Vector2 q;
            Vector2 n;
            object->getClosestPointOnShape(mid, static_cast<int>(i), q, n);
            // Each shape on its own: a star's outer radius holds its body.
            EXPECT_FALSE(object->shapeContains(mid + n * 0.1f, static_cast<int>(i))) << c.file << " shape " << i;
            EXPECT_TRUE(object->shapeContains(mid - n * 0.1f, static_cast<int>(i))) << c.file << " shape " << i;
        }
        if (c.kind == Tumbel::IO_TYPE_PORTAL) {
            auto* portal = static_cast<Tumbel::Portal*>(object.get());
            ASSERT_EQ(portal->mDoors.size(), 1u);
            EXPECT_FALSE(portal->getMainSprite(0)->isVisible());
            for (Tumbel::Door* door : portal->mDoors) {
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
    float x = 140.0f;
    for (char const* name : files) {
        ObjectTest::Completions done;
        objects.emplace_back(new InteractiveObject(Vector2(x, 360), 0.0f, Vector2(20, 20), -1, true, false));
        objects.back()->init(std::string("/Tumbel/Objects/") + name + ".hs", Vostrel::PropertyList(),
                             done.callback());
        ASSERT_EQ(done.results, std::vector<int>{1}) << name;
        x += 200.0f;
    }
    objects[0]->setMotorOn(true); // the gate's gear lit
    objects[1]->getMainSprite(0)->playAnimation("HEAT_KILL");
    Vostrel::SpriteBatch batch;
    batch.start();
    for (int layer = 0; layer < 3; ++layer) {
        for (auto& o : objects) {
            o->drawBackground(&batch, layer);
        }
    }
    for (int layer = 0; layer < 3; ++layer) {
        for (auto& o : objects) {
            o->draw(&batch, layer);
        }
    }
    batch.flush();
    TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/object_content.png");
    for (int i = 0; i < 6; ++i) {
        EXPECT_NE(at(140 + 200 * i, 360 + (i == 2 ? 60 : 0)), TestSupport::rgba(0, 0, 0)) << files[i];
    }
}

} // namespace
