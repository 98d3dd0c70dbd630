/*
 * Exercises sprite collections end to end: trees of sprite records are packed into bytes, written
 * as files, loaded through the manager, and checked through its callbacks and its internal tables.
 * Small helpers build the records, and the expected frame counts, durations and sprite paths below
 * are derived from those helpers, so changing a helper changes the numbers in several tests. Other
 * tests feed damaged bytes to the loader and the parser, load single sprite files on request, and
 * pack a folder into a collection. The result codes expected here are 1 for loaded, 0 for refused
 * and 3 for an absent file.
 */
#include "Vostrel/graphics/SpriteManager.h"

#include "Vostrel/core/BasicBinaryWriter.h"
#include "tests/Vostrel/graphics/ContentFixtures.h"
#include "tests/support/GLTestContext.h"
#include "tools/spritepack/SpriteCollectionWriter.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Vostrel;

namespace {

struct CollectionAnswers {
    std::vector<std::pair<std::string, int>> answers;
    // The cast is unchecked, so this handler may be attached only to calls that send collection
    // parameters. The path is copied into the pair and stays readable after the call.
    void onLoaded(void* data) {
        auto* p = static_cast<SpriteManager::CollectionLoadedCallbackParameters*>(data);
        answers.emplace_back(p->mPath, p->mResult);
    }
    // Bound to this object, which therefore has to stay alive until the answer has arrived.
    SharedPtr<Callback> callback() { return CreateMemberCallbackPtr(*this, &CollectionAnswers::onLoaded); }
};

struct SpriteAnswers {
    std::vector<std::pair<std::string, int>> answers;
    // Borrowed pointer from the latest answer; it does not keep the sprite alive, so a test
    // compares it with a shared pointer it holds itself.
    Sprite* sprite = nullptr;
    void onLoaded(void* data) {
        auto* p = static_cast<Sprite::SpriteLoadedCallbackParameters*>(data);
        answers.emplace_back(p->mPath, p->mResult);
        sprite = p->mSprite;
    }
    SharedPtr<Callback> callback() { return CreateMemberCallbackPtr(*this, &SpriteAnswers::onLoaded); }
};

// Builds three frame entries that play as four frames: f0 once, f1 once and a blank one twice. At
// 10 frames per second that makes 4 / 10 = 0.4 seconds, the duration the nested directory test
// expects.
SpritePack::AnimationRecord walkRecord(std::string const& name) {
    SpritePack::AnimationRecord a;
    a.name = name;
    a.atlas = "/Tumbel/Sprites/hero.imagelist";
    a.fps = 10.0f;
    a.mode = APM_PING_PONG;
    a.loopCount = 2;
    for (char const* frame : {"hero/f0.png", "hero/f1.png", ""}) {
        SpriteAnimation::FrameImport f;
        f.mTextureName = frame;
        // An empty name starts with the terminating zero, so the blank entry gets a count of 2 and
        // the named ones a count of 1.
        f.mCount = frame[0] ? 1 : 2;
        f.mScale = Vector2(2, 2);
        a.frames.push_back(f);
    }
    return a;
}

SpritePack::SpriteRecord spriteRecord(std::string const& name, int animations = 1) {
    SpritePack::SpriteRecord s;
    s.name = name;
    for (int i = 0; i < animations; ++i) {
        // Names have to differ within a sprite to be found separately: two animations become
        // "walk" and "walk1".
        s.animations.push_back(walkRecord(i == 0 ? "walk" : "walk" + std::to_string(i)));
    }
    return s;
}

// First directory a with children b (with a child c) and d, as written a, b, c, d.
SpritePack::Directory nestedTree() {
    SpritePack::Directory a{"a", {spriteRecord("top")}, {}};
    SpritePack::Directory b{"b", {spriteRecord("mid", 2)}, {}};
    SpritePack::Directory c{"c", {spriteRecord("deep")}, {}};
    SpritePack::Directory d{"d", {spriteRecord("side"), spriteRecord("other")}, {}};
    // Children are stored by value, so c has to be in b before b is copied into a; adding it
    // afterwards would leave "a/b/c/deep" out of the tree. The whole tree holds five sprites.
    b.children.push_back(c);
    a.children.push_back(b);
    a.children.push_back(d);
    return a;
}

void writeFile(std::string const& logical, std::vector<char> const& bytes) {
    GraphicsTest::writeBytes(logical, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

class SpriteManagerTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        GraphicsTest::installSpriteFixtures();
        // Borrowed from the singleton; the fixture does not delete it.
        manager = SpriteManager::getInstancePtr();
    }

    // Relies on the answer arriving before loadSpriteCollection returns, because the receiver is a
    // local. Exactly one answer is expected, and -1 stands for none, so it cannot be mistaken for
    // a result code used here.
    int load(std::string const& path) {
        CollectionAnswers answers;
        manager->loadSpriteCollection(path, answers.callback());
        EXPECT_EQ(answers.answers.size(), 1u) << path;
        return answers.answers.empty() ? -1 : answers.answers[0].second;
    }

    // Selects by the owning collection stored in each entry, not by path prefix, since two
    // collections may use the same directory name.
    std::set<std::string> registeredUnder(std::string const& collection) const {
        std::set<std::string> out;
        for (auto const& entry : manager->mSprites) {
            if (entry.second.mCollection == collection) {
                out.insert(entry.first);
            }
        }
        return out;
    }

    SpriteManager* manager = nullptr;
};

} // namespace

TEST_F(SpriteManagerTest, NestedDirectoriesGiveTheSpritePaths) {
    std::string const path = "/Tumbel/Sprites/nested.bin";
    writeFile(path, SpritePack::collectionBytes(nestedTree()));
    ASSERT_EQ(load(path), 1);
    EXPECT_TRUE(manager->isCollectionLoaded(path));
    EXPECT_EQ(registeredUnder(path),
              (std::set<std::string>{"a/top", "a/b/mid", "a/b/c/deep", "a/d/side", "a/d/other"}));

    SpriteAnswers answers;
    SharedPtr<Sprite> mid = manager->getSprite("a/b/mid", answers.callback());
    ASSERT_TRUE(mid);
    ASSERT_EQ(answers.answers.size(), 1u);
    EXPECT_EQ(answers.answers[0], std::make_pair(std::string("a/b/mid"), 1));
    EXPECT_EQ(answers.sprite, mid.get());
    EXPECT_EQ(mid->getPath(), "a/b/mid");
    EXPECT_EQ(mid->getAnimations().size(), 2u);
    ASSERT_EQ(mid->getCurrentAnimation()->getName(), "walk");

    // Frames built from the atlas at once: two images and two blank frames.
    SharedPtr<SpriteAnimation> walk = mid->getCurrentAnimation();
    // The counts 1 + 1 + 2 are expanded into separate frames, so index 3 is the second blank one.
    ASSERT_EQ(walk->mFrames.size(), 4u);
    EXPECT_EQ(walk->mFrames[1].mSize, Vector2(32, 32));
    EXPECT_FALSE(walk->mFrames[3].mTexture);
    EXPECT_FLOAT_EQ(walk->mDuration, 0.4f);
    EXPECT_EQ(walk->mPlaybackMode, APM_PING_PONG);
    EXPECT_EQ(walk->mLoopsLeft, 2);
    // The atlas name is empty once the frames are built; a record read with readMunger keeps it
    // instead, as the round trip test shows.
    EXPECT_TRUE(walk->mTextureName.empty());

    // Asked again: answered at once without reading (the file is gone).
    std::filesystem::remove(GraphicsTest::realPath(path));
    // A fresh read would now give 3, the result for an absent file, so 1 shows that the loaded
    // state was used.
    EXPECT_EQ(load(path), 1);

    // A copy for a bone shares the template's animations.
    Sprite bone(*mid);
    // Equal shared pointers mean the very same animation object, not a copy with equal contents.
    EXPECT_EQ(bone.getAnimation("walk"), walk);

    manager->unloadSpriteCollection(path);
    EXPECT_FALSE(manager->isCollectionLoaded(path));
    EXPECT_TRUE(registeredUnder(path).empty());
    EXPECT_EQ(mid->getAnimations().size(), 2u); // held here, it lives on
}

TEST_F(SpriteManagerTest, UnloadingOneCollectionNeverTakesAnothersSprites) {
    // Both collections use the directory "shared" and both contain "both", so they compete for the
    // path "shared/both". The load order below decides which one owns it.
    SpritePack::Directory first{"shared", {spriteRecord("one"), spriteRecord("both")}, {}};
    SpritePack::Directory second{"shared", {spriteRecord("two"), spriteRecord("both")}, {}};
    SpritePack::Directory third{"third", {spriteRecord("three")}, {}};
    writeFile("/Tumbel/Sprites/first.bin", SpritePack::collectionBytes(first));
    writeFile("/Tumbel/Sprites/second.bin", SpritePack::collectionBytes(second));
    writeFile("/Tumbel/Sprites/third.bin", SpritePack::collectionBytes(third));
    ASSERT_EQ(load("/Tumbel/Sprites/first.bin"), 1);
    ASSERT_EQ(load("/Tumbel/Sprites/second.bin"), 1);
    ASSERT_EQ(load("/Tumbel/Sprites/third.bin"), 1);

    // The later collection registered the shared path.
    EXPECT_EQ(manager->mSprites["shared/both"].mCollection, "/Tumbel/Sprites/second.bin");

    // Unloading the first keeps every sprite of the collections loaded after it.
    manager->unloadSpriteCollection("/Tumbel/Sprites/first.bin");
    // Only entries still owned by the first collection go: "shared/one" disappears, while
    // "shared/both" stays because its owner is now the second.
    EXPECT_EQ(registeredUnder("/Tumbel/Sprites/second.bin"),
              (std::set<std::string>{"shared/two", "shared/both"}));
    EXPECT_EQ(registeredUnder("/Tumbel/Sprites/third.bin"), (std::set<std::string>{"third/three"}));
    EXPECT_EQ(manager->mSprites.count("shared/one"), 0u);

    manager->unloadSpriteCollection("/Tumbel/Sprites/second.bin");
    // The entry goes with its last owner; the version from the first collection does not come
    // back.
    EXPECT_EQ(manager->mSprites.count("shared/both"), 0u);
    manager->unloadSpriteCollection("/Tumbel/Sprites/second.bin"); // not loaded: nothing

    // Takes the bare name "third" rather than the full path used for loading.
    manager->unLoadEpisodeSpriteCollection("third");
    EXPECT_FALSE(manager->isCollectionLoaded("/Tumbel/Sprites/third.bin"));
    EXPECT_TRUE(registeredUnder("/Tumbel/Sprites/third.bin").empty());
}

TEST_F(SpriteManagerTest, BrokenCollectionsAreRefusedWithoutATrace) {
    SpritePack::Directory tree = nestedTree();
    std::vector<char> good = SpritePack::collectionBytes(tree);
    struct Case {
        char const* name;
        std::vector<char> bytes;
        int result;
    };
    // Each entry spoils one thing. The magic case passes version 1 explicitly so that only the
    // magic differs, and the short case keeps 10 bytes, less than the 16-byte header.
    std::vector<Case> cases = {
        {"version2.bin", SpritePack::collectionBytes(tree, 2), 0},
        {"magic.bin", SpritePack::collectionBytes(tree, 1, 0xC081DA01u), 0},
        {"short.bin", std::vector<char>(good.begin(), good.begin() + 10), 0},
        {"empty.bin", std::vector<char>(), 0},
    };
    // A count that claims more than the file holds.
    std::vector<char> greedy = good;
    uint32_t huge = 0x40000000u;
    // The sum is 28, the offset of the root directory's sprite count. It depends on the root
    // having a one-letter name.
    size_t spriteCountAt = 16 + 4 + 4 + 4; // header, name "a" (4 + 4), reserved
    std::memcpy(&greedy[spriteCountAt], &huge, 4);
    cases.push_back({"greedy.bin", greedy, 0});
    // A playback mode the engine does not know.
    SpritePack::Directory oddMode = tree;
    // Only the first animation of "a/top" changes, yet the whole file has to be refused, including
    // the four sprites that are intact.
    oddMode.sprites[0].animations[0].mode = static_cast<AnimationPlaybackMode>(3);
    cases.push_back({"mode.bin", SpritePack::collectionBytes(oddMode), 0});

    // The manager is shared, so the tables are compared with their earlier sizes instead of with
    // zero.
    size_t spritesBefore = manager->mSprites.size();
    size_t collectionsBefore = manager->mCollections.size();
    for (Case const& c : cases) {
        std::string path = std::string("/Tumbel/Sprites/") + c.name;
        writeFile(path, c.bytes);
        EXPECT_EQ(load(path), c.result) << c.name;
    }
    EXPECT_EQ(load("/Tumbel/Sprites/absent.bin"), 3);

    // A cut file is refused through the manager with nothing registered...
    for (size_t length : {size_t(16), size_t(17), good.size() / 2, good.size() - 1}) {
        writeFile("/Tumbel/Sprites/cut.bin", std::vector<char>(good.begin(), good.begin() + long(length)));
        // The same path is reused on each pass, so a refused file must not be remembered as
        // loaded, or the next pass would answer 1.
        EXPECT_EQ(load("/Tumbel/Sprites/cut.bin"), 0) << length;
    }
    EXPECT_EQ(manager->mSprites.size(), spritesBefore);
    EXPECT_EQ(manager->mCollections.size(), collectionsBefore);

    // ...and every cut is refused by the parser, each in an exactly sized buffer so
    // that a read past its end would show under the sanitizers.
    std::vector<SpriteManager::ParsedSprite> parsed;
    for (size_t length = 0; length < good.size(); ++length) {
        // Length 0 still allocates one byte, the single case where the buffer is larger than the
        // length passed on.
        std::unique_ptr<char[]> exact(new char[length ? length : 1]);
        std::memcpy(exact.get(), good.data(), length);
        EXPECT_FALSE(SpriteManager::parseCollection(exact.get(), length, parsed)) << length;
        // Clears anything a refused parse may have left, so that the final count of five comes
        // from the complete file alone.
        parsed.clear();
    }
    EXPECT_TRUE(SpriteManager::parseCollection(good.data(), good.size(), parsed));
    EXPECT_EQ(parsed.size(), 5u);
}

TEST_F(SpriteManagerTest, SpriteFilesLoadOnTheFirstRequest) {
    SpriteAnswers first;
    SharedPtr<Sprite> hero = manager->getSprite("/Tumbel/Sprites/hero.xml", first.callback());
    ASSERT_TRUE(hero);
    ASSERT_EQ(first.answers.size(), 1u);
    EXPECT_EQ(first.answers[0].second, 1);
    EXPECT_EQ(hero->getAnimations().size(), 5u);
    EXPECT_EQ(manager->mSprites["/Tumbel/Sprites/hero.xml"].mLoaded, 1);
    // An empty owner marks a sprite that came from its own file rather than from a collection.
    EXPECT_TRUE(manager->mSprites["/Tumbel/Sprites/hero.xml"].mCollection.empty());

    SpriteAnswers second;
    // The second request returns the same object and still answers its own callback once.
    EXPECT_EQ(manager->getSprite("/Tumbel/Sprites/hero.xml", second.callback()), hero);
    EXPECT_EQ(second.answers.size(), 1u);

    // A path that is neither in a collection nor a file: a sprite without animations.
    SharedPtr<Sprite> none = manager->getSprite("/Tumbel/Sprites/none.xml", SharedPtr<Callback>());
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->getAnimations().empty());

    // Both sprites are still held by locals here, so the entries are dropped from the table even
    // while someone uses the sprites.
    manager->optimize("/Tumbel/Sprites/");
    EXPECT_EQ(manager->mSprites.count("/Tumbel/Sprites/hero.xml"), 0u);
    EXPECT_EQ(manager->mSprites.count("/Tumbel/Sprites/none.xml"), 0u);
}

TEST_F(SpriteManagerTest, SpriteFilesPackIntoACollectionAndRecordsRoundTrip) {
    // The content tool's path: a folder of sprite files becomes one collection.
    SpritePack::Directory folder;
    ASSERT_TRUE(SpritePack::readFolder(GraphicsTest::fixturesDir() + "/sprites", folder));
    EXPECT_EQ(folder.name, "sprites");
    ASSERT_EQ(folder.sprites.size(), 1u); // hero; the broken and foreign files are skipped
    std::vector<char> bytes = SpritePack::collectionBytes(folder);
    std::vector<SpriteManager::ParsedSprite> parsed;
    ASSERT_TRUE(SpriteManager::parseCollection(bytes.data(), bytes.size(), parsed));
    ASSERT_EQ(parsed.size(), 1u);
    // The path joins the folder name and the sprite's name, without the file extension.
    EXPECT_EQ(parsed[0].mPath, "sprites/hero");
    SharedPtr<SpriteAnimation> walk = parsed[0].mSprite->getAnimation("walk");
    ASSERT_TRUE(walk);
    EXPECT_EQ(walk->mFrames.size(), 4u);
    EXPECT_EQ(parsed[0].mSprite->getAnimation("idle")->mFrames.size(), 4u);

    // A record read for tools keeps every field and writes back byte for byte.
    SpritePack::AnimationRecord record = walkRecord("round");
    record.frames[0].mOffset = Vector2(1.5f, -2);
    record.frames[0].mAngle = 0.25f;
    // Four different channel values, so that swapped channels would show up in the comparison.
    record.frames[0].mColor = Color(1, 2, 3, 4);
    SpritePack::Directory one{"d", {SpritePack::SpriteRecord{"s", {record}}}, {}};
    std::vector<char> file = SpritePack::collectionBytes(one);
    // Header, directory "d" (8 + 12 bytes), sprite name "s" (8) and animation count (4).
    size_t const recordStart = 16 + 8 + 12 + 8 + 4;
    BasicBinaryReader reader(file.data(), file.size(), recordStart);
    SpriteAnimation munged;
    ASSERT_TRUE(munged.readMunger(reader));
    EXPECT_EQ(reader.bytesLeft(), 0u);
    EXPECT_EQ(munged.mName, "round");
    EXPECT_EQ(munged.mTextureName, record.atlas);
    // Three entries, not four: this reading keeps the repeat count of 2 on the blank entry instead
    // of expanding it, and so can write the same bytes again.
    ASSERT_EQ(munged.mFrameImports.size(), 3u);
    EXPECT_EQ(munged.mFrameImports[0].mOffset, Vector2(1.5f, -2));
    EXPECT_EQ(munged.mFrameImports[0].mColor, Color(1, 2, 3, 4));
    EXPECT_EQ(munged.mFrameImports[2].mCount, 2u);
    BasicBinaryWriter again;
    munged.write(again);
    EXPECT_EQ(std::vector<char>(again.getBuffer(), again.getBuffer() + again.getSize()),
              std::vector<char>(file.begin() + long(recordStart), file.end()));
}
