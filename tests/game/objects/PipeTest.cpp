// Pipes: the path read from properties (bounds, zero-length pieces), the segmented and smooth
// rebuilds (sprites, elbows, outlines, strip), lengths and trimming, the explosion, the
// tracks the level loader lays under moving objects, and a picture of the shipped pipe.
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/TextureManager.h"
#include "game/objects/Pipe.h"
#include "tests/content/ContentTestHelpers.h"
#include "tests/game/objects/ObjectTestSupport.h"
#include "tests/game/objects/SceneSupport.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/LogCapture.h"

#include <GLES/gl.h>

#include <cmath>
#include <memory>
#include <string>

using ObjectTest::props;
using Tumbel::Pipe;
using Vostrel::Vector2;

namespace {

std::string pointsText(std::vector<Vector2> const& points) {
    std::string text;
    for (Vector2 const& p : points) {
        text += (text.empty() ? "" : ", ") + std::to_string(p.x) + " " + std::to_string(p.y);
    }
    return text;
}

// The sprites of a list whose names start with a word.
std::vector<Vostrel::Sprite*> spritesNamed(std::vector<Tumbel::InteractiveObject::SpriteRecord> const& list,
                                           std::string const& word) {
    std::vector<Vostrel::Sprite*> out;
    for (auto const& record : list) {
        if (std::string(record.mSprite->getName()).rfind(word, 0) == 0) {
            out.push_back(record.mSprite);
        }
    }
    return out;
}

// Sprites make their textures through the texture manager, so the pipes live on the GL
// fixture, with the built content (textures and their repeat settings) mounted before the
// first texture is asked for.
class PipeTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        static bool const mounted = [] {
            ContentTest::mountContentFolder();
            ContentTest::mountTextureArchive();
            Vostrel::TextureManager::getManager()->loadTextureSettings("/Tumbel/Data/textureSettings.xml");
            return true;
        }();
        (void)mounted;
    }
    std::unique_ptr<Pipe> pipe(Vostrel::PropertyList const& properties, Vector2 scale = Vector2(1, 1)) {
        std::unique_ptr<Pipe> made(new Pipe(Vector2(0, 0), 0.0f, scale));
        made->setProperties(properties);
        return made;
    }
};

TEST_F(PipeTest, SegmentedPathGivesOneStraightSpritePerSegmentAndElbowsAtTurningJoints) {
    struct Case {
        char const* what;
        std::vector<Vector2> points;
        bool endcaps;
        size_t straights;
        std::vector<float> elbowXScaleSigns; // one per elbow, in path order
    };
    std::vector<Case> const cases = {
        {"two points", {{0, 0}, {4, 0}}, false, 1, {}},
        {"straight joint matches the 180 key, a one-letter name", {{0, 0}, {2, 0}, {5, 0}}, false, 2, {}},
        {"left turn", {{0, 0}, {4, 0}, {4, 3}}, false, 2, {1.0f}},
        {"right turn is mirrored", {{0, 0}, {4, 0}, {4, -3}}, false, 2, {-1.0f}},
        {"endcaps take both ends as straight", {{0, 0}, {4, 0}}, true, 1, {}},
    };
    for (Case const& c : cases) {
        auto p = pipe(props({{"SegmentedCorners", std::string("180:-, 90:/T/elbow90, 135:/T/elbow45")},
                             {"SegmentedSpritesAddEndcaps", c.endcaps ? 1 : 0},
                             {"PipeWidth", 2.0f},
                             {"PathPoints", pointsText(c.points)}}));
        // The corners came after the path: the next rebuild uses them.
        p->updateVisualsByPath(p->getPath());
        auto const straights = spritesNamed(p->mMainSprites, "PipeSprite");
        auto const elbows = spritesNamed(p->mMainSprites, "ElbowSprite");
        ASSERT_EQ(c.straights, straights.size()) << c.what;
        ASSERT_EQ(c.elbowXScaleSigns.size(), elbows.size()) << c.what;
        for (size_t i = 0; i < straights.size(); ++i) {
            Vector2 const a = c.points[i], b = c.points[i + 1];
            EXPECT_EQ("PipeSprite" + std::to_string(i + 1), straights[i]->getName()) << c.what;
            EXPECT_NEAR((a.x + b.x) / 2, straights[i]->getLocalPosition2D().x, 1e-4) << c.what;
            EXPECT_NEAR((b - a).length(), straights[i]->getLocalScale2D().x, 1e-4) << c.what;
            EXPECT_FLOAT_EQ(2.0f, straights[i]->getLocalScale2D().y) << c.what;
            EXPECT_TRUE(straights[i]->isVisible()) << c.what;
        }
        for (size_t i = 0; i < elbows.size(); ++i) {
            EXPECT_EQ("ElbowSprite2", std::string(elbows[i]->getName())) << c.what;
            EXPECT_FLOAT_EQ(c.elbowXScaleSigns[i] * 2.0f * 3.5f, elbows[i]->getLocalScale2D().x) << c.what;
        }
    }
    // With endcaps and a key for straight ends, both ends get one.
    auto capped = pipe(props({{"SegmentedCorners", std::string("180:/T/cap")},
                              {"SegmentedSpritesAddEndcaps", 1},
                              {"PathPoints", std::string("0 0, 4 0")}}));
    capped->updateVisualsByPath(capped->getPath());
    EXPECT_EQ(2u, spritesNamed(capped->mMainSprites, "ElbowSprite").size());
}

TEST_F(PipeTest, SegmentedSpritesTurnUprightAndFollowTheForegroundFlag) {
    // A segment shows its texture the same way up whichever way the path runs along it.
    // The flag is read after the path in one list: it acts on the next list's path.
    for (char const* points : {"4 0, 0 0", "0 0, 4 0"}) {
        auto p = pipe(props({{"SegmentedSpritesAreForeground", 0}}));
        p->setProperties(props({{"PathPoints", std::string(points)}}));
        ASSERT_TRUE(p->mMainSprites.empty());
        ASSERT_EQ(1u, p->mBackgroundSprites.size());
        float const angle = p->mBackgroundSprites[0].mSprite->getLocalAngleZ();
        EXPECT_NEAR(0.0f, std::sin(angle), 1e-5) << points;
        EXPECT_NEAR(-1.0f, std::cos(angle), 1e-5) << points;
    }
}

TEST_F(PipeTest, SegmentedOutlineMitresGentleJointsAndBevelsSharpOnes) {
    struct Case {
        char const* what;
        char const* points;
        size_t outlinePoints;
    };
    Case const cases[] = {
        {"one segment is a rectangle", "0 0, 10 0", 4},
        {"a quarter turn (half turn 45) is mitred", "0 0, 10 0, 10 10", 6},
        {"a turn of 120 gets two points outside", "0 0, 10 0, 5 8.66", 7},
    };
    for (Case const& c : cases) {
        auto p = pipe(props({{"PipeWidth", 2.0f}, {"PathPoints", std::string(c.points)}}));
        ASSERT_EQ(1u, p->mLocalShapes.size()) << c.what;
        EXPECT_EQ(c.outlinePoints, p->mLocalShapes[0].size()) << c.what;
        int shape = -1;
        EXPECT_TRUE(p->contains(Vector2(5, 0.5f), shape)) << c.what;
        EXPECT_FALSE(p->contains(Vector2(5, -1.5f), shape)) << c.what;
    }
    // The mitred corner of a quarter turn lies on both sides' offset lines.
    auto p = pipe(props({{"PipeWidth", 2.0f}, {"PathPoints", std::string("0 0, 10 0, 10 10")}}));
    Tumbel::InteractiveObject::Polygon const& outline = p->mLocalShapes[0];
    EXPECT_NEAR(9.0f, outline[1].x, 1e-4);
    EXPECT_NEAR(1.0f, outline[1].y, 1e-4);
    EXPECT_NEAR(11.0f, outline[4].x, 1e-4);
    EXPECT_NEAR(-1.0f, outline[4].y, 1e-4);
}

TEST_F(PipeTest, WithoutGeneratedCollisionThePipeHasNoShapes) {
    Tumbel::InteractiveObject::Polygon const square = ObjectTest::square();
    std::string const doc = ObjectTest::document(
        "<Shapes>" + ObjectTest::shape(square) + "</Shapes>" +
        ObjectTest::properties({{"GenerateCollision", "0"}, {"PathPoints", "0 0, 6 0"}}));
    Pipe p(Vector2(0, 0), 0.0f, Vector2(1, 1));
    ObjectTest::Completions done;
    p.initFromBuffer(doc.data(), static_cast<unsigned>(doc.size()), Vostrel::PropertyList(), done.callback());
    ASSERT_EQ(std::vector<int>{1}, done.results);
    EXPECT_TRUE(p.mLocalShapes.empty());
    EXPECT_TRUE(p.mWorldShapes.empty());
    EXPECT_EQ(1u, p.mMainSprites.size()); // still drawn
    p.updateCollisionByPath(p.getPath());
    EXPECT_TRUE(p.mLocalShapes.empty());
}

TEST_F(PipeTest, PathReadingKeepsItsBoundsAndDropsZeroLengthPieces) {
    TestSupport::LogCapture log;
    auto p = pipe(props({{"PathPoints", std::string("0 0, 0 0, 4 0, nonsense, 4 0, 4 3, 7")}}));
    EXPECT_EQ((Pipe::Path{{0, 0}, {4, 0}, {4, 3}}), p->getPath());
    EXPECT_FLOAT_EQ(7.0f, p->_getTotalLength());
    EXPECT_EQ(2u, spritesNamed(p->mMainSprites, "PipeSprite").size());

    std::vector<Vector2> many;
    for (int i = 0; i < 1500; ++i) {
        many.emplace_back(static_cast<float>(i), static_cast<float>(i % 2));
    }
    EXPECT_EQ(Pipe::kMaxPathPoints, pipe(props({{"PathPoints", pointsText(many)}}))->getPath().size());

    // A number that is finite but past any level (it overflowed the outline into infinities
    // and NaN normals) counts as no number: the point is skipped, the width ignored.
    auto far = pipe(props({{"PipeWidth", std::string("3e38")},
                           {"PathPoints", std::string("0 0, 0 3.3e38, 1 0, 1 4, -2 1, 6 1")}}));
    EXPECT_EQ((Pipe::Path{{0, 0}, {1, 0}, {1, 4}, {-2, 1}, {6, 1}}), far->getPath());
    EXPECT_FLOAT_EQ(pipe(props({}))->mPipeWidth, far->mPipeWidth);
    for (auto const& shape : far->mWorldShapes) {
        for (Vector2 const& v : shape) {
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
        }
    }
    Vector2 closest, normal;
    far->getClosestPoint(Vector2(0.5f, 0.1f), closest, normal);
    EXPECT_FALSE(std::isnan(normal.x) || std::isnan(normal.y));

    EXPECT_EQ(2, pipe(props({{"Smooth_SegmentsPerCurve", 1}}))->mSegmentsPerCurve);
    EXPECT_EQ(64, pipe(props({{"Smooth_SegmentsPerCurve", 1000}}))->mSegmentsPerCurve);
    EXPECT_GE(log.lines.size(), 6u); // each bound was logged
    // A smooth path keeps a control point on its anchor; only a curve that is one point goes.
    auto smooth = pipe(props({{"PipeType", std::string("Smooth")},
                              {"PathPoints", std::string("0 0, 0 0, 4 0, 4 0, 4 0, 4 0, 4 0, 8 0, 8 0, 9 0")}}));
    EXPECT_EQ((Pipe::Path{{0, 0}, {0, 0}, {4, 0}, {4, 0}, {8, 0}, {8, 0}, {9, 0}}), smooth->getPath());
}

TEST_F(PipeTest, SmoothPathIsOneStripPerCurveSampledAcrossItsWidth) {
    // 4, 5 and 6 points are all one curve (the extra points are ignored).
    for (char const* points : {"0 0, 2 4, 6 4, 8 0", "0 0, 2 4, 6 4, 8 0, 9 9", "0 0, 2 4, 6 4, 8 0, 9 9, 10 0"}) {
        auto p = pipe(props({{"PipeType", std::string("smooth")},
                             {"Smooth_SegmentsPerCurve", 8},
                             {"PipeWidth", 1.0f},
                             {"PathPoints", std::string(points)}}));
        ASSERT_EQ(1u, p->mLocalShapes.size()) << points;
        ASSERT_EQ(16u, p->mLocalShapes[0].size()) << points;
        ASSERT_EQ(16, p->getSmoothVertexCount()) << points;
        auto const& world = p->getSmoothWorldVertices();
        auto const& uv = p->getSmoothTexCoords();
        for (int i = 0; i < 8; ++i) {
            // Left and right lie a width apart across the curve; u runs along it.
            EXPECT_NEAR(1.0f, (world[size_t(2 * i)] - world[size_t(2 * i + 1)]).length(), 1e-3) << points;
            EXPECT_FLOAT_EQ(0.0f, uv[size_t(2 * i)].y);
            EXPECT_FLOAT_EQ(1.0f, uv[size_t(2 * i + 1)].y);
            if (i > 0) {
                EXPECT_GT(uv[size_t(2 * i)].x, uv[size_t(2 * i - 2)].x) << points;
            }
        }
        // The start's left point lies half a width across the first control direction (2, 4).
        EXPECT_NEAR(-0.447f, world[0].x, 1e-2);
        EXPECT_NEAR(0.224f, world[0].y, 1e-2);
        int shape = -1;
        EXPECT_TRUE(p->contains(Vector2(4, 3), shape)) << points;
        EXPECT_FALSE(p->contains(Vector2(4, 1), shape)) << points;
    }
    // Fewer than 4 points make no curve.
    auto none = pipe(props({{"PipeType", std::string("smooth")}, {"PathPoints", std::string("0 0, 1 1, 2 0")}}));
    EXPECT_EQ(0, none->getSmoothVertexCount());
    EXPECT_FLOAT_EQ(0.0f, none->_getTotalLength());
}

TEST_F(PipeTest, LengthsAndPositionsAlongThePath) {
    auto p = pipe(props({{"PathPoints", std::string("0 0, 6 0, 6 4")}}));
    EXPECT_FLOAT_EQ(10.0f, p->_getTotalLength());
    struct Case {
        float t;
        Vector2 expected;
    };
    for (Case const& c : {Case{-1.0f, {0, 0}}, Case{0.3f, {3, 0}}, Case{0.8f, {6, 2}}, Case{2.0f, {6, 4}}}) {
        Vector2 const at = p->_interpPosition(c.t);
        EXPECT_NEAR(c.expected.x, at.x, 1e-4) << c.t;
        EXPECT_NEAR(c.expected.y, at.y, 1e-4) << c.t;
    }
    // A straight curve with evenly spaced controls: 25 chords of a 24th, the last past the end.
    auto line = pipe(props({{"PipeType", std::string("smooth")}, {"PathPoints", std::string("0 0, 3 0, 6 0, 9 0")}}));
    EXPECT_NEAR(9.0f * 25.0f / 24.0f, line->_getTotalLength(), 1e-3);
    EXPECT_NEAR(9.0f, line->_interpPosition(1.0f).x, 1e-4);
    EXPECT_EQ(Vector2(0, 0), pipe(props({}))->_interpPosition(0.5f));
}

TEST_F(PipeTest, TrimmingCutsTheVisualsAndOutlineButKeepsThePath) {
    struct Case {
        bool fromStart;
        float from, to; // the straight sprite's extent along x
    };
    for (Case const& c : {Case{true, 2.5f, 10.0f}, Case{false, 0.0f, 7.5f}}) {
        auto p = pipe(props({{"PipeWidth", 1.0f}, {"PathPoints", std::string("0 0, 10 0")}}));
        p->_trimVisuals(0.25f, c.fromStart);
        auto const straights = spritesNamed(p->mMainSprites, "PipeSprite");
        ASSERT_EQ(1u, straights.size());
        EXPECT_NEAR((c.from + c.to) / 2, straights[0]->getLocalPosition2D().x, 1e-4);
        EXPECT_NEAR(c.to - c.from, straights[0]->getLocalScale2D().x, 1e-4);
        int shape = -1;
        EXPECT_EQ(!c.fromStart, p->contains(Vector2(1, 0), shape));
        EXPECT_EQ(c.fromStart, p->contains(Vector2(9, 0), shape));
        EXPECT_EQ(2u, p->getPath().size());
    }
    // A smooth pipe is cut on its curve: the kept part starts on the old curve.
    auto s = pipe(props({{"PipeType", std::string("smooth")}, {"PathPoints", std::string("0 0, 0 4, 8 4, 8 0")}}));
    s->_trimVisuals(0.5f, true);
    ASSERT_EQ(20, s->getSmoothVertexCount());
    Vector2 const start = (s->getSmoothWorldVertices()[0] + s->getSmoothWorldVertices()[1]) * 0.5f;
    EXPECT_NEAR(4.0f, start.x, 1e-2);
    EXPECT_NEAR(3.0f, start.y, 1e-2);
}

TEST_F(PipeTest, ExplosionTrimsFromTheNearerEndAndRemovesThePipe) {
    auto p = pipe(props({{"PipeWidth", 1.0f}, {"PathPoints", std::string("0 0, 20 0")}}), Vector2(1, 1));
    p->explode(Vector2(25, 0)); // nearer the end: steps of 4 give 5 sections, 6 blasts
    ASSERT_TRUE(p->isExploding());
    ASSERT_EQ(6u, p->getExplosionQueueSize());
    p->update(0.05f);
    EXPECT_EQ(6u, p->getExplosionQueueSize()); // the first blast waits 0.1 s
    p->update(0.06f);
    EXPECT_EQ(5u, p->getExplosionQueueSize());
    auto straights = spritesNamed(p->mMainSprites, "PipeSprite");
    ASSERT_EQ(1u, straights.size());
    EXPECT_NEAR(20.0f * 5.0f / 6.0f, straights[0]->getLocalScale2D().x, 1e-3); // a sixth gone from the end
    EXPECT_NEAR(20.0f * 5.0f / 12.0f, straights[0]->getLocalPosition2D().x, 1e-3);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(p->mDead);
        p->update(0.1f);
    }
    EXPECT_TRUE(p->mDead);
    EXPECT_FALSE(p->isExploding());
    EXPECT_TRUE(spritesNamed(p->mMainSprites, "PipeSprite").empty());

    // A pipe shorter than one step still blows up at both ends; a width of 0 gives no step.
    auto shortPipe = pipe(props({{"PipeWidth", 1.0f}, {"PathPoints", std::string("0 0, 1 0")}}));
    shortPipe->explode(Vector2(0, 0));
    EXPECT_EQ(2u, shortPipe->getExplosionQueueSize());
    TestSupport::LogCapture log;
    auto flat = pipe(props({{"PipeWidth", 0.0f}, {"PathPoints", std::string("0 0, 1 0")}}));
    flat->explode(Vector2(0, 0));
    EXPECT_FALSE(flat->isExploding());
    EXPECT_FALSE(log.lines.empty());
}

TEST_F(PipeTest, RepeatStepHidesTheStretchedSpritesAndDrawsRepeatingQuads) {
    Vostrel::ScreenCoord::sScreenSize = Vector2(1280, 720);
    Vostrel::GraphicsGL::setViewport(0, 0, 1280, 720);
    auto draw = [this](Pipe& p) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        Vostrel::SpriteBatch::setDefaultProjectionMatrix();
        glTranslatef(0.0f, 0.0f, -0.5f);
        Vostrel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        Vostrel::SpriteBatch batch;
        batch.start();
        for (int layer = 0; layer < 3; ++layer) {
            p.drawBackground(&batch, layer);
            p.draw(&batch, layer);
        }
        batch.flush();
    };
    auto at = [this](int x, int y) { return gl->pixel(x, TestSupport::GLTestContext::kHeight - 1 - y); };
    uint32_t const black = TestSupport::rgba(0, 0, 0);

    // The shipped pipe: stretched sprites and collars over its turns.
    Pipe shipped(Vector2(640, 360), 0.0f, Vector2(40, 40));
    ObjectTest::Completions done;
    shipped.init("/Tumbel/Objects/pipe.hs", props({{"PathPoints", std::string("-10 -4, -4 -4, -4 3, 8 3")}}),
                 done.callback());
    ASSERT_EQ(std::vector<int>{1}, done.results);
    EXPECT_EQ(2u, spritesNamed(shipped.mMainSprites, "ElbowSprite").size());
    draw(shipped);
    TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/pipe_segmented.png");
    // 40 pixels a unit, y down: the first leg runs at y 200, the last at y 480.
    EXPECT_NE(black, at(640 - 280, 200));
    EXPECT_NE(black, at(640 + 200, 480));
    EXPECT_EQ(black, at(640 + 200, 200));

    // The straight track repeats its rail texture in the background; the smooth one is a strip.
    Pipe track(Vector2(640, 360), 0.0f, Vector2(40, 40));
    // Its repeat step is in world units: here 80 pixels, two units.
    track.init("/Tumbel/Objects/obj_tracks.hs", props({{"SegmentedSprite_StraightRepeatStep", 80.0f}}),
               done.callback());
    track.updateByPath({{-12, 0}, {12, 0}});
    ASSERT_EQ(1u, track.mBackgroundSprites.size());
    EXPECT_FALSE(track.mBackgroundSprites[0].mSprite->isVisible());
    EXPECT_TRUE(track.mLocalShapes.empty());
    draw(track);
    TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/pipe_track.png");
    EXPECT_NE(black, at(640 - 300, 360 - 8)); // a rail
    EXPECT_NE(black, at(640 + 300, 360 - 8));
    int sleepers = 0; // a sleeper begins where the middle row turns from black to wood
    for (int x = 161; x < 1120; ++x) {
        sleepers += at(x - 1, 360) == black && at(x, 360) != black ? 1 : 0;
    }
    EXPECT_EQ(12, sleepers);

    Pipe smooth(Vector2(640, 360), 0.0f, Vector2(40, 40));
    smooth.init("/Tumbel/Objects/obj_tracks_smooth.hs", Vostrel::PropertyList(), done.callback());
    smooth.updateByPath({{-12, 0}, {-6, 6}, {6, 6}, {12, 0}});
    ASSERT_GT(smooth.getSmoothVertexCount(), 0);
    draw(smooth);
    TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/pipe_track_smooth.png");
    EXPECT_EQ(black, at(640, 360));
    int inked = 0; // the rails cross the column through the curve's lowest part
    for (int y = 500; y < 580; ++y) {
        inked += at(640, y) != black ? 1 : 0;
    }
    EXPECT_GE(inked, 4);
    EXPECT_EQ((std::vector<int>{1, 1, 1}), done.results);
}

// The level loader lays a track under an object with a motor path and hands it the path.
class PipeScene : public SceneSupport::SceneFixture {};

TEST_F(PipeScene, MovingObjectGetsATrackAlongItsMotorPath) {
    using SceneSupport::object;
    std::vector<std::string> rows = WorldFrameSupport::blankRows(40, 40);
    std::string const objects =
        object("mover", "object", "gate.hs", 10, 20, {{"PathPos0", "0 0"}, {"PathPos1", "8 0"}, {"PathPos2", "8 6"}}) +
        object("loop", "object", "gate.hs", 10, 10,
               {{"PathPos0", "0 0"}, {"PathPos1", "4 0"}, {"PathPos2", "4 4"}, {"PathPos3", "0 4"},
                {"PathIsClosed", "1"}, {"GravityScale", "1"}}) +
        object("pipe", "pipe", "pipe.hs", 20, 30, {{"PathPoints", "0 0, 5 0"}});
    Tumbel::World& world = scene(rows, objects);
    EXPECT_NE(nullptr, named<Pipe>("pipe"));
    std::map<std::string, Pipe*> tracks;
    for (Tumbel::InteractiveObject* o : world.mObjects) {
        if (std::string(o->getName()).rfind("_autotrack", 0) == 0) {
            tracks[o->mProperties["ReferenceObject"].asString()] = dynamic_cast<Pipe*>(o);
        }
    }
    ASSERT_EQ(2u, tracks.size());
    for (auto const& entry : tracks) {
        ASSERT_NE(nullptr, entry.second) << entry.first;
        Tumbel::InteractiveObject* moving = world.mLoading.mObjectsByName[entry.first];
        std::vector<Vector2> path;
        bool closed = false;
        ASSERT_TRUE(moving->getMotorPath(path, closed));
        bool const smooth = entry.first == "loop";
        EXPECT_EQ(smooth ? Pipe::PIPE_SMOOTH : Pipe::PIPE_SEGMENTED, entry.second->getPipeType());
        if (closed) {
            path.push_back(path.front());
        }
        if (smooth) {
            // The closed loop of 5 points is one curve, drawn as a strip.
            EXPECT_GT(entry.second->getSmoothVertexCount(), 0);
            continue;
        }
        // The straight track's sprites lie along the path, in world space.
        auto const straights = spritesNamed(entry.second->mBackgroundSprites, "PipeSprite");
        ASSERT_EQ(path.size() - 1, straights.size());
        for (size_t i = 0; i < straights.size(); ++i) {
            Vector2 const middle = (path[i] + path[i + 1]) * 0.5f;
            Vector2 const at = straights[i]->getWorldPosition2D();
            EXPECT_NEAR(middle.x, at.x, 1e-3);
            EXPECT_NEAR(middle.y, at.y, 1e-3);
        }
    }
    EXPECT_TRUE(world.mLoading.mObjectsLoading.empty());
}

} // namespace
