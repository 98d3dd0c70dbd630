/*
 * Loads a sprite description from XML and checks the frames it yields, how animation time turns
 * into frames and events, and what is finally drawn. The tests go from a single animation, driven
 * by play and update, to a sprite that switches between named animations and reports events, and
 * then to pixels read back from the framebuffer. Two small recorders receive the load and event
 * callbacks, so tests can compare whole answer lists, order included. Animations are held by
 * shared pointers, so state set through one handle shows through the others. The walk animation,
 * four frames in 0.4 seconds, supplies most of the worked timings.
 */
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/graphics/SpriteAnimation.h"

#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/Texture.h"
#include "tests/Vostrel/graphics/ContentFixtures.h"
#include "tests/support/GLTestContext.h"

#include <GLES/gl.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Vostrel;

namespace {

constexpr char const* kHero = "/Tumbel/Sprites/hero.xml";

// Keeps each load answer in order, so a test can tell one answer from two. The callback is bound
// to this object, which therefore has to outlive the sprite's use of it.
struct Loaded {
    std::vector<std::pair<std::string, int>> answers;
    Sprite* sprite = nullptr;
    void onLoaded(void* data) {
        auto* p = static_cast<Sprite::SpriteLoadedCallbackParameters*>(data);
        answers.emplace_back(p->mPath, p->mResult);
        sprite = p->mSprite;
    }
    SharedPtr<Callback> callback() { return CreateMemberCallbackPtr(*this, &Loaded::onLoaded); }
};

struct Events {
    std::vector<std::pair<int, int>> events; // event, value
    std::vector<std::string> animations;
    void onEvent(void* data) {
        auto* p = static_cast<Sprite::SpriteEventCallbackParameters*>(data);
        events.emplace_back(int(p->mEvent), p->mValue);
        // A missing animation is stored as an empty name, which keeps this list the same length as
        // the event list, entry for entry.
        animations.push_back(p->mAnimation ? p->mAnimation->getName() : "");
    }
    SharedPtr<Callback> callback() { return CreateMemberCallbackPtr(*this, &Events::onEvent); }
};

// Sprite files, their atlas and textures come through the texture manager, which
// needs GL; the scratch content folder holds the fixtures.
class SpriteTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        GraphicsTest::installSpriteFixtures();
    }

    // A sprite loaded from the hero file.
    Sprite* loadHero(Loaded& loaded) {
        Sprite* sprite = new Sprite("hero", Vector2(0, 0), 0.0f, Vector2(1, 1), 0);
        sprite->loadFromXML(kHero, loaded.callback());
        return sprite;
    }
};

} // namespace

TEST_F(SpriteTest, SpriteFileBuildsFramesFromItsAtlas) {
    Loaded loaded;
    std::unique_ptr<Sprite> sprite(loadHero(loaded));
    ASSERT_EQ(loaded.answers.size(), 1u);
    EXPECT_EQ(loaded.answers[0], std::make_pair(std::string(kHero), 1));
    EXPECT_EQ(loaded.sprite, sprite.get());
    EXPECT_EQ(sprite->getAnimations().size(), 5u);
    ASSERT_TRUE(sprite->getCurrentAnimation());
    // The file alone makes walk current; nothing has been played yet, which is why mPlaying is
    // still false below.
    EXPECT_EQ(sprite->getCurrentAnimation()->getName(), "walk");

    SharedPtr<SpriteAnimation> walk = sprite->getAnimation("walk");
    ASSERT_EQ(walk->mFrames.size(), 4u);
    EXPECT_FLOAT_EQ(walk->mDuration, 0.4f);
    EXPECT_EQ(walk->mPlaybackMode, APM_LOOP);
    EXPECT_FALSE(walk->mPlaying);
    EXPECT_TRUE(walk->mFrameImports.empty());
    EXPECT_TRUE(walk->mTextureName.empty());
    EXPECT_EQ(walk->getFrameSize(), Vector2(16, 16));
    // The frame index is set by hand to look at one frame without running the clock. Four equal
    // frames side by side each take a quarter of the width, so frame 1 starts at 0.25.
    walk->mCurrentFrame = 1;
    Rect uv = walk->getCurrentFrameUVs();
    EXPECT_FLOAT_EQ(uv.mPosition.x, 0.25f);
    EXPECT_FLOAT_EQ(uv.mSize.x, 0.25f);
    walk->mCurrentFrame = 0;

    // One description filling three frames (repeat 2), then a blank one.
    SharedPtr<SpriteAnimation> idle = sprite->getAnimation("idle");
    ASSERT_EQ(idle->mFrames.size(), 4u);
    EXPECT_EQ(idle->mPlaybackMode, APM_PING_PONG);
    EXPECT_EQ(idle->mLoopCount, 3);
    SpriteAnimation::AnimationFrame const& f = idle->mFrames[2];
    EXPECT_EQ(f.mOffset, Vector2(4, 6)); // its own offset plus the atlas image's
    // Angles are in radians: 1.5707964 is a quarter turn.
    EXPECT_NEAR(f.mAngle, 1.5707964f, 1e-6f);
    EXPECT_EQ(f.mSize, Vector2(32, 8));
    EXPECT_EQ(f.mColor, Color(127, 0, 0, 127));
    // A blank frame still counts as a frame and takes its share of the time, but it has no texture
    // and is fully transparent.
    SpriteAnimation::AnimationFrame const& blank = idle->mFrames[3];
    EXPECT_EQ(blank.mSize, Vector2(1, 1));
    EXPECT_EQ(blank.mColor, Color(0, 0, 0, 0));
    EXPECT_FALSE(blank.mTexture);

    EXPECT_EQ(sprite->getAnimation("bare")->mFrames.size(), 0u);
    EXPECT_TRUE(std::isinf(sprite->getAnimation("still")->mDuration));
    SharedPtr<SpriteAnimation> single = sprite->getAnimation("single");
    ASSERT_EQ(single->mFrames.size(), 1u);
    EXPECT_EQ(single->getFrameSize(), Vector2(8, 8));
    // An unknown name gives an empty pointer, so callers have to test the result before using it.
    EXPECT_FALSE(sprite->getAnimation("nothing"));
}

TEST_F(SpriteTest, FrameTimingOfTheThreePlaybackModes) {
    Loaded loaded;
    std::unique_ptr<Sprite> sprite(loadHero(loaded));
    SharedPtr<SpriteAnimation> walk = sprite->getAnimation("walk");
    // Receives the value of a marker that update passes; -1 stands for no marker.
    int marker = -1;

    // One update from a given start, with the time, frame, direction and event it must lead to.
    struct Case {
        AnimationPlaybackMode mode;
        float start, step;
        float time;
        int frame, direction, result;
    };
    // Each frame lasts 0.1 of the 0.4 seconds, and 0.35 + 0.1 overshoots to 0.45. Looping
    // subtracts 0.4 and gives 0.05, frame 0. Ping-pong mirrors to 0.35 and goes one frame further
    // back, to 0.25, so the last frame is not shown twice in a row. Playing once holds the time at
    // 0.4 and the frame at 3, as index 4 would lie past the end.
    Case const cases[] = {
        {APM_LOOP, 0.35f, 0.1f, 0.05f, 0, 1, AET_LOOPED},
        {APM_PING_PONG, 0.35f, 0.1f, 0.25f, 2, -1, AET_LOOPED},
        {APM_ONCE, 0.35f, 0.1f, 0.4f, 3, 1, AET_STOPPED},
        {APM_LOOP, 0.0f, 0.0f, 0.4f, 3, 1, AET_LOOPED}, // a zero step at 0 crosses the start
        {APM_LOOP, 0.1f, 0.1f, 0.2f, 2, 1, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " from " << c.start);
        // The cases share one animation, so it is stopped first and then starts from the case's
        // own time and mode.
        walk->stop();
        walk->play(c.start, c.mode, 0);
        EXPECT_EQ(walk->update(c.step, marker), c.result);
        EXPECT_NEAR(walk->mCurrentTime, c.time, 1e-5f);
        EXPECT_EQ(walk->mCurrentFrame, c.frame);
        EXPECT_EQ(walk->mDirection, c.direction);
    }

    // Ping-pong back below 0 turns forward at D/n - t.
    walk->stop();
    walk->play(0.35f, APM_PING_PONG, 0);
    walk->update(0.1f, marker);
    // The first update left the time at 0.25 running backwards. Another 0.3 leads to -0.05, which
    // turns into 0.1 + 0.05 = 0.15, frame 1.
    EXPECT_EQ(walk->update(0.3f, marker), AET_LOOPED);
    EXPECT_NEAR(walk->mCurrentTime, 0.15f, 1e-5f);
    EXPECT_EQ(walk->mCurrentFrame, 1);
    EXPECT_EQ(walk->mDirection, 1);

    // Once: the end is reported once and the last frame held.
    walk->stop();
    walk->play(0.35f, APM_ONCE, 0);
    EXPECT_EQ(walk->update(0.1f, marker), AET_STOPPED);
    EXPECT_EQ(walk->update(0.1f, marker), 0);
    // Reaching the end does not clear mPlaying, so the flag can't be used to find out whether a
    // once-only animation has finished; the stop event tells that.
    EXPECT_TRUE(walk->mPlaying);
    EXPECT_EQ(walk->mCurrentFrame, 3);

    // A marker at 0 of a looping animation replaces the loop report on the wrap.
    walk->stop();
    walk->addMarkerEvent(0.0f, 7);
    walk->play(0.35f, APM_LOOP, 0);
    // Reset so that the 7 can only come from the update that follows.
    marker = -1;
    EXPECT_EQ(walk->update(0.1f, marker), AET_MARKER);
    EXPECT_EQ(marker, 7);
    // The marker belongs to the animation and would otherwise fire in the steps below.
    walk->clearMarkerEvents();

    // Starting times a thousandth of a frame short of a boundary show the next frame.
    walk->play(0.299f);
    EXPECT_EQ(walk->mCurrentFrame, 2);
    walk->play(0.29999f);
    EXPECT_EQ(walk->mCurrentFrame, 3);
    walk->stop();

    // One texture, duration 0: every looping update wraps.
    SharedPtr<SpriteAnimation> single(
        new SpriteAnimation("one", SharedPtr<Texture>(), Vector2(), Vector2(), Vector2(5, 5)));
    EXPECT_EQ(single->mDuration, 0.0f);
    single->play(0.0f, APM_LOOP, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(single->update(0.016f, marker), AET_LOOPED);
    }

    // No frame rate: infinite duration, first frame forever; no frames: nothing.
    SharedPtr<SpriteAnimation> still = sprite->getAnimation("still");
    still->play();
    // However large the step, it can't reach the end of an infinite duration, so no event is due.
    EXPECT_EQ(still->update(100.0f, marker), 0);
    EXPECT_EQ(still->mCurrentFrame, 0);
    SharedPtr<SpriteAnimation> bare = sprite->getAnimation("bare");
    bare->play();
    EXPECT_EQ(bare->update(1.0f, marker), 0);
    // Without frames the getters fall back to a zero size and the whole texture rectangle instead
    // of indexing an empty list.
    EXPECT_EQ(bare->getFrameSize(), Vector2::Zero);
    EXPECT_EQ(bare->getCurrentFrameUVs(), Rect::UnitRect);
}

TEST_F(SpriteTest, SpriteReportsItsAnimationsEventsInOrder) {
    Loaded loaded;
    std::unique_ptr<Sprite> sprite(loadHero(loaded));
    Events events;
    sprite->setEventCallback(events.callback());
    // Lies between the second update's start and end below, so it has to be reported exactly once.
    sprite->getAnimation("walk")->addMarkerEvent(0.2f, 5);

    ASSERT_TRUE(sprite->playAnimation("walk", 0.0f, APM_ONCE, 0));
    // The time runs 0.15, 0.30, then 0.45 held at 0.4. The marker at 0.2 falls in the second step
    // and the stop in the third; the fourth adds nothing.
    for (int i = 0; i < 4; ++i) {
        sprite->update(0.15f);
    }
    // Ping-pong: forward to the end, turn, back to the start, turn.
    sprite->playAnimation("idle", 0.0f, APM_PING_PONG, 0);
    // The turn at the end and the turn at the start are each reported as a loop, so one trip there
    // and back gives two events.
    for (int i = 0; i < 8; ++i) {
        sprite->update(0.25f);
    }
    // No update follows this call, yet its begin event is expected: playing itself reports it. The
    // failed call after it reports nothing.
    sprite->playAnimation("idle");
    EXPECT_FALSE(sprite->playAnimation("missing"));

    std::vector<std::pair<int, int>> const expected = {
        {AET_BEGAN, -1}, {AET_MARKER, 5},  {AET_STOPPED, -1}, // walk, once
        {AET_BEGAN, -1}, {AET_LOOPED, -1}, {AET_LOOPED, -1},  // idle, ping-pong
        {AET_BEGAN, -1},                                      // played again: reported again
    };
    EXPECT_EQ(events.events, expected);
    EXPECT_EQ(events.animations.front(), "walk");
    EXPECT_EQ(events.animations.back(), "idle");

    // Copies share their animations: playing on the copy moves the source's too.
    Sprite copy(*sprite);
    copy.playAnimation("walk", 0.0f, APM_LOOP, 0);
    copy.update(0.1f);
    // One step of 0.1 is one walk frame, and the source sprite, which was not updated, shows it
    // too.
    EXPECT_EQ(sprite->getAnimation("walk")->mCurrentFrame, 1);
    EXPECT_EQ(copy.getAnimation("walk"), sprite->getAnimation("walk"));

    // setAnimation switches without touching the state; removal keeps the current one.
    SharedPtr<SpriteAnimation> idle = sprite->getAnimation("idle");
    float idleTime = idle->mCurrentTime;
    sprite->setAnimation("idle");
    EXPECT_EQ(idle->mCurrentTime, idleTime);
    sprite->removeAnimation("idle");
    EXPECT_EQ(sprite->getCurrentAnimation(), idle);
    // Removal takes the name away at once, so the animation can't be selected again, although the
    // sprite goes on holding and showing it.
    EXPECT_FALSE(sprite->setAnimation("idle"));
}

// Words that are not recognised, the empty one included, mean play once. The hyphen in "ping-pong"
// is enough to make it such a word, while "pinpong" is accepted.
TEST_F(SpriteTest, PlaybackWordsParseWithoutRegardToCase) {
    struct Case {
        char const* word;
        AnimationPlaybackMode mode;
    };
    Case const cases[] = {{"loop", APM_LOOP},
                          {"LOOPS", APM_LOOP},
                          {"PingPong", APM_PING_PONG},
                          {"pingPONGs", APM_PING_PONG},
                          {"pinpong", APM_PING_PONG},
                          {"ping-pong", APM_ONCE},
                          {"", APM_ONCE},
                          {"once", APM_ONCE}};
    for (Case const& c : cases) {
        EXPECT_EQ(SpriteAnimation::_parsePlaybackMode(c.word), c.mode) << c.word;
    }
}

// An answer of 1 from loadFromXML says that loading has ended, not that animations were found.
// Code that needs them has to look at the animation list.
TEST_F(SpriteTest, MissingAndBrokenFilesStillAnswer) {
    struct Case {
        char const* path;
        size_t animations;
    };
    // The last path leads to the hero file once its ".." is resolved, but it is not accepted in
    // that form and yields no animations.
    Case const cases[] = {{"/Tumbel/Sprites/missing.xml", 0},
                          {"/Tumbel/Sprites/broken.xml", 0},
                          {"/Tumbel/Sprites/wrongroot.xml", 0},
                          {"/Tumbel/Sprites/../Sprites/hero.xml", 0}};
    for (Case const& c : cases) {
        Loaded loaded;
        Sprite sprite("s", Vector2(), 0.0f, Vector2(1, 1), 0);
        sprite.loadFromXML(c.path, loaded.callback());
        ASSERT_EQ(loaded.answers.size(), 1u) << c.path;
        EXPECT_EQ(loaded.answers[0].second, 1) << c.path;
        EXPECT_EQ(sprite.getAnimations().size(), c.animations) << c.path;
        // With no current animation the size is zero.
        EXPECT_EQ(sprite.getCurrentSize(), Vector2::Zero);
    }
    // Read on its own, a file that does not parse is reported as such.
    Loaded loaded;
    Sprite sprite("s", Vector2(), 0.0f, Vector2(1, 1), 0);
    sprite.loadFromXML("/Tumbel/Sprites/missing.xml", loaded.callback());
    // Takes no callback of its own; the one given to loadFromXML is kept and receives this second
    // answer, 4 for a file that does not parse.
    sprite.loadAnimationsFromXML("/Tumbel/Sprites/broken.xml");
    ASSERT_EQ(loaded.answers.size(), 2u);
    EXPECT_EQ(loaded.answers[1], std::make_pair(std::string("/Tumbel/Sprites/broken.xml"), 4));
}

namespace {
// Prepares a cleared 1280 by 720 view with the batch's projection and alpha blending, so that
// sprite positions can be checked as pixel positions.
class SpriteDrawTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        ScreenCoord::sScreenSize = Vector2(1280, 720);
        GraphicsGL::setViewport(0, 0, 1280, 720);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        SpriteBatch::setDefaultProjectionMatrix();
        glTranslatef(0.0f, 0.0f, -0.5f);
        GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    // GL counts rows from the bottom and the tests from the top, so y = 0 reads row kHeight - 1.
    uint32_t at(int x, int y) { return gl->pixel(x, TestSupport::GLTestContext::kHeight - 1 - y); }
};
} // namespace

TEST_F(SpriteDrawTest, DrawsTheCurrentFrameThroughTheNodeTransform) {
    Loaded loaded;
    std::unique_ptr<Sprite> sprite(loadHero(loaded));
    Node parent("parent", 0);
    parent.addChild(sprite.get());
    parent.setLocalPosition2D(Vector2(300, 200));
    sprite->setLocalPosition2D(Vector2(100, 0));
    sprite->setLocalScale2D(Vector2(4, 4)); // 64 by 64 pixels
    sprite->playAnimation("walk", 0.15f);   // frame 1: green

    SpriteBatch batch;
    batch.start();
    sprite->draw(&batch);
    batch.flush();
    // The centre is 300 + 100 across and 200 down. Half of 64 is 32, so 28 pixels away is still
    // inside the sprite and 36 is outside.
    EXPECT_EQ(at(400, 200), TestSupport::rgba(0, 255, 0));
    EXPECT_EQ(at(400 + 28, 200 + 28), TestSupport::rgba(0, 255, 0));
    EXPECT_EQ(at(400 + 36, 200), TestSupport::rgba(0, 0, 0));

    // Tinted red, the green frame draws black; invisible, nothing at all.
    glClear(GL_COLOR_BUFFER_BIT);
    sprite->setTint(Color(255, 0, 0, 255));
    // Starting at 0 selects frame 0. Its red passes the red tint at full strength, so the pixel
    // stays (255, 0, 0).
    sprite->playAnimation("walk", 0.0f); // red frame
    batch.start();
    sprite->draw(&batch);
    batch.flush();
    EXPECT_EQ(at(400, 200), TestSupport::rgba(255, 0, 0));
    TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/sprite_frame.png");

    sprite->setVisible(false);
    batch.start();
    sprite->draw(&batch);
    batch.flush();
    // The previous drawing is still in the framebuffer, so a pixel would prove nothing here; the
    // vertex count shows that no geometry was submitted.
    EXPECT_EQ(batch.getLastFlushStats().vertices, 0u);
    // The unique_ptr owns the sprite, and parent, declared later, is destroyed first. Taking the
    // child out beforehand means neither refers to the other when they go.
    parent.removeChild(sprite.get());
}

TEST_F(SpriteTest, ProjectionOfTheCurrentFrame) {
    Loaded loaded;
    std::unique_ptr<Sprite> sprite(loadHero(loaded));
    SharedPtr<SpriteAnimation> idle = sprite->getAnimation("idle");
    Vector2 position(-1, -1), size;
    float angle = -1.0f;
    Rect uvs;
    // The results come back through the reference arguments. The position adds the turned offset
    // to (10, 10), which gives (4, 18); the size is (32, 8) times the scale (2, 1), which gives
    // (64, 8).
    idle->projectCurrentFrame(Vector2(10, 10), 1.5707964f, Vector2(2, 1), position, angle, size, uvs, true);
    // Offset (4, 6) scaled to (8, 6), turned a quarter: (-6, 8).
    EXPECT_NEAR(position.x, 4.0f, 1e-4f);
    EXPECT_NEAR(position.y, 18.0f, 1e-4f);
    EXPECT_NEAR(angle, 0.0f, 1e-6f); // the frame's quarter turn mirrored
    EXPECT_EQ(size, Vector2(64, 8));
    EXPECT_FLOAT_EQ(uvs.mPosition.x, 0.5f);

    SharedPtr<SpriteAnimation> bare = sprite->getAnimation("bare");
    // Without a current frame the position argument is not written, so callers must give it a
    // usable value first.
    Vector2 untouched(3, 3);
    bare->projectCurrentFrame(Vector2(10, 10), 0.0f, Vector2(1, 1), untouched, angle, size, uvs, false);
    EXPECT_EQ(untouched, Vector2(3, 3));
}
