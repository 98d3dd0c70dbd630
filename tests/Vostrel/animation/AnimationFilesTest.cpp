// Animation list files in both forms, read into a skeleton's animation manager.
#include "Vostrel/animation/AnimationBinary.h"
#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/animation/SkeletonAnimationManager.h"
#include "Vostrel/core/BasicBinaryWriter.h"
#include "Vostrel/graphics/Sprite.h"
#include "tests/Vostrel/animation/SkeletonTestSupport.h"

#include <cmath>
#include <cstring>

using namespace Vostrel;
using namespace SkeletonTestSupport;

namespace {

class AnimationFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes the test framework skip the test body, so tests may use rig
        // without checking it.
        rig = loadSkeleton(catcher, "/Tumbel/Skeletons/rig.skeleton");
        ASSERT_NE(nullptr, rig);
    }
    SkeletonAnimationManager& manager() { return rig->getAnimationManager(); }

    // The binary list of the records, written to a file and loaded.
    void loadBinary(AniPack::AnimationList const& list, AnimationManager::AnimationLoadBehavior behavior,
                    std::set<std::string> const* names = nullptr) {
        // The records take the whole way through the writer, a file and the loader. A null names
        // selects the overload without a filter, which is a different call from passing an empty
        // set.
        std::vector<char> bytes = AniPack::animationListBytes(list);
        writeFile("Tumbel/Animations/test.anibin", std::string(bytes.begin(), bytes.end()));
        if (names) {
            manager().loadAnimationsFromBin("/Tumbel/Animations/test.anibin", behavior, *names);
        } else {
            manager().loadAnimationsFromBin("/Tumbel/Animations/test.anibin", behavior);
        }
    }

    // Declared first, so the folder is set up before the catcher and is destroyed after it.
    RigFolder folder;
    SkeletonCatcher catcher;
    Skeleton* rig = nullptr;
};

AniPack::AnimationRecord animationWithTracks(std::string const& name,
                                             std::vector<AniPack::NodeTrackRecord> const& tracks) {
    AniPack::AnimationRecord record;
    record.name = name;
    record.fps = 30.0f;
    record.nodeTracks = tracks;
    return record;
}

// The curve names are relative to the base folder: "k/a.xml" stands for Curves/rig/k/a.xml. The
// bits have to announce as many names as the list holds, because the reader takes its count from
// them.
AniPack::NodeTrackRecord track(std::string const& node, uint32_t bits, std::vector<std::string> const& names) {
    AniPack::NodeTrackRecord record;
    record.node = node;
    record.bits = bits;
    record.basePath = "Curves/rig";
    record.curveNames = names;
    return record;
}

// Holds copies of a node's values, so bones of two skeletons can be compared side by side.
struct Pose {
    Vector3 position, scale, angles;
};

Pose poseOf(Node* node) {
    return Pose{node->getLocalPosition(), node->getLocalScale(), node->getLocalAngles()};
}

// EXPECT_FLOAT_EQ allows a few units in the last place, so tiny rounding differences between the
// two forms pass.
void expectSameVector(Vector3 const& a, Vector3 const& b) {
    EXPECT_FLOAT_EQ(a.x, b.x);
    EXPECT_FLOAT_EQ(a.y, b.y);
    EXPECT_FLOAT_EQ(a.z, b.z);
}

void expectSamePose(Pose const& a, Pose const& b) {
    expectSameVector(a.position, b.position);
    expectSameVector(a.scale, b.scale);
    expectSameVector(a.angles, b.angles);
}

} // namespace

TEST_F(AnimationFilesTest, XmlAndBinaryFormsOfOneListGiveTheSameBonesAndCues) {
    // The second skeleton needs its own catcher, so that the two forms load into separate managers
    // and can be played in step.
    SkeletonCatcher other;
    Skeleton* twin = loadSkeleton(other, "/Tumbel/Skeletons/rig.skeleton");
    ASSERT_NE(nullptr, twin);
    manager().loadAnimationsFromXml("/Tumbel/Animations/rig.ani", AnimationManager::ALB_REPLACE);
    twin->getAnimationManager().loadAnimationsFromBin("/Tumbel/Animations/rig.anibin", AnimationManager::ALB_REPLACE);
    // Fatal checks, because the loop below dereferences each animation it looks up by name.
    ASSERT_EQ(3u, manager().getAnimations().size());
    ASSERT_EQ(3u, twin->getAnimationManager().getAnimations().size());

    for (char const* name : {"walk", "wave", "jump"}) {
        SCOPED_TRACE(name);
        manager().playAnimation(name, APM_ONCE, 0);
        twin->getAnimationManager().playAnimation(name, APM_ONCE, 0);
        EXPECT_FLOAT_EQ(manager().getAnimation(name)->getLength(),
                        twin->getAnimationManager().getAnimation(name)->getLength());
        // Four steps of 0.2 compare the poses at 0.2, 0.4, 0.6 and 0.8 seconds, so curves are
        // checked between their ends as well.
        for (int step = 0; step < 4; ++step) {
            rig->update(0.2f);
            twin->update(0.2f);
            for (char const* bone : {"root", "arm", "leg"}) {
                expectSamePose(poseOf(rig->getBone(bone)), poseOf(twin->getBone(bone)));
            }
        }
    }
    // The walk's sprite cue reached the hand in both.
    manager().playAnimation("walk", APM_ONCE, 0);
    twin->getAnimationManager().playAnimation("walk", APM_ONCE, 0);
    rig->update(0.6f);
    twin->update(0.6f);
    // Fatal, since the next line reads the name through this pointer.
    ASSERT_TRUE(rig->getSprite("hand")->getCurrentAnimation());
    EXPECT_EQ("pop", rig->getSprite("hand")->getCurrentAnimation()->getName());
    EXPECT_EQ("pop", twin->getSprite("hand")->getCurrentAnimation()->getName());
    // Fixed values as well: the two forms could agree with each other and both be wrong. The
    // tolerance leaves room for the arithmetic of sampling the curves at 0.6 seconds.
    EXPECT_NEAR(0.6f, rig->getBone("arm")->getLocalAngleZ(), 1e-5f);
    EXPECT_NEAR(6.0f, rig->getBone("root")->getLocalPosition().x, 1e-4f);
}

TEST_F(AnimationFilesTest, ChannelBitsSayHowManyCurveNamesFollow) {
    // Each curve is constant, so its value identifies it at whatever time it is sampled: 1, 2, 3
    // and 0.5.
    writeFile("Curves/rig/k/a.xml", curveXml({{0.0f, 1.0f}, {1.0f, 1.0f}}));
    writeFile("Curves/rig/k/b.xml", curveXml({{0.0f, 2.0f}, {1.0f, 2.0f}}));
    writeFile("Curves/rig/k/c.xml", curveXml({{0.0f, 3.0f}, {1.0f, 3.0f}}));
    writeFile("Curves/rig/k/d.xml", curveXml({{0.0f, 0.5f}, {1.0f, 0.5f}}));
    AniPack::AnimationList list;
    // 0x47: position x, y, z and the single angle: four names. 0x3C0: the single angle
    // hides bits 7 to 9, so one name. A second track after each proves where it ended.
    list.animations.push_back(animationWithTracks(
        "four", {track("arm", 0x47, {"k/a.xml", "k/b.xml", "k/c.xml", "k/d.xml"}), track("leg", 0x1, {"k/c.xml"})}));
    list.animations.push_back(
        animationWithTracks("one", {track("arm", 0x3C0, {"k/d.xml"}), track("leg", 0x2, {"k/b.xml"})}));
    loadBinary(list, AnimationManager::ALB_REPLACE);
    ASSERT_EQ(2u, manager().getAnimations().size());

    manager().playAnimation("four", APM_ONCE, 0);
    Node* arm = rig->getBone("arm");
    // Read without an update in between: playing the animation already has to apply its first
    // pose.
    EXPECT_FLOAT_EQ(1.0f, arm->getLocalPosition().x);
    EXPECT_FLOAT_EQ(2.0f, arm->getLocalPosition().y);
    EXPECT_FLOAT_EQ(3.0f, arm->getLocalPosition().z);
    EXPECT_FLOAT_EQ(0.5f, arm->getLocalAngleZ());
    // The leg gets 3 only if the reader took exactly four names for the arm and then found the
    // next track.
    EXPECT_FLOAT_EQ(3.0f, rig->getBone("leg")->getLocalPosition().x);

    manager().playAnimation("one", APM_ONCE, 0);
    EXPECT_FLOAT_EQ(0.5f, arm->getLocalAngleZ());
    // The hidden bits must not turn the one curve into an x angle. The position below was 1 under
    // "four" and has to be 0 again, because "one" has no position curve for the arm.
    EXPECT_FLOAT_EQ(0.0f, arm->getLocalAngles().x);
    EXPECT_FLOAT_EQ(0.0f, arm->getLocalPosition().x);
    EXPECT_FLOAT_EQ(2.0f, rig->getBone("leg")->getLocalPosition().y);
}

// The two curves hold 0.25 and 0.75, so the resulting angle tells which attribute was used when
// both are present.
TEST_F(AnimationFilesTest, XmlAngleZWinsOverTheSingleAngle) {
    writeFile("Curves/rig/k/z.xml", curveXml({{0.0f, 0.25f}, {1.0f, 0.25f}}));
    writeFile("Curves/rig/k/single.xml", curveXml({{0.0f, 0.75f}, {1.0f, 0.75f}}));
    writeFile("Tumbel/Animations/angles.ani",
              "<Animations><Animation name=\"tilt\" fps=\"30\">"
              "<NodeAnimationTrack node=\"arm\" angleRelCurvePath=\"Curves/rig/k/single.xml\" "
              "angleZRelCurvePath=\"Curves/rig/k/z.xml\"/></Animation></Animations>");
    manager().loadAnimationsFromXml("/Tumbel/Animations/angles.ani", AnimationManager::ALB_REPLACE);
    manager().playAnimation("tilt", APM_ONCE, 0);
    EXPECT_FLOAT_EQ(0.25f, rig->getBone("arm")->getLocalAngleZ());
}

TEST_F(AnimationFilesTest, ATrackOnAMissingBoneIsSkippedAndTheRestLoads) {
    writeFile("Tumbel/Animations/tail.ani",
              "<Animations><Animation name=\"tail\" fps=\"30\">"
              "<NodeAnimationTrack node=\"tail\" angleRelCurvePath=\"Curves/rig/wave/arm_angle.xml\"/>"
              "<NodeAnimationTrack node=\"arm\" angleRelCurvePath=\"Curves/rig/wave/arm_angle.xml\"/>"
              "<SpriteAnimationTrack sprite=\"nose\"><SpriteAnimationEvent time=\"0\" animationName=\"pop\"/>"
              "</SpriteAnimationTrack>"
              "</Animation></Animations>");
    // The same content as the XML above, so one set of checks serves both forms: a bone the rig
    // lacks, then the arm, and a sprite track for "nose".
    AniPack::AnimationList list;
    list.animations.push_back(animationWithTracks(
        "tail", {track("tail", 0x40, {"wave/arm_angle.xml"}), track("arm", 0x40, {"wave/arm_angle.xml"})}));
    AniPack::SpriteTrackRecord nose;
    nose.sprite = "nose";
    nose.cues.push_back(AniPack::SpriteCueRecord{"pop", 0.0f, 0.0f, false, false});
    list.animations.back().spriteTracks.push_back(nose);
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "xml");
        // A new catcher for each form, so the count of one message below belongs to a single load.
        LogCatcher log;
        if (binary) {
            loadBinary(list, AnimationManager::ALB_REPLACE);
        } else {
            manager().loadAnimationsFromXml("/Tumbel/Animations/tail.ani", AnimationManager::ALB_REPLACE);
        }
        Animation* tail = manager().getAnimation("tail");
        ASSERT_NE(nullptr, tail);
        // Only the arm's track is left and it moves up to index 0; the sprite track is dropped as
        // well.
        EXPECT_EQ(1u, tail->getNodeTrackCount());
        EXPECT_EQ(0u, tail->getSpriteTrackCount());
        EXPECT_EQ(rig->getBone("arm"), tail->getNodeTrack(0)->getNode());
        EXPECT_EQ(1, log.count("Bone [tail] does not exists in skeleton for animation [tail]"));
    }
}

TEST_F(AnimationFilesTest, FiltersPassOverEntriesByTheirSize) {
    std::set<std::string> onlyWave{"wave"};
    manager().loadAnimationsFromBin("/Tumbel/Animations/rig.anibin", AnimationManager::ALB_REPLACE, onlyWave);
    ASSERT_EQ(1u, manager().getAnimations().size());
    EXPECT_NE(nullptr, manager().getAnimation("wave"));
    // The filter is kept in a static that outlives the call. Names left in it would also restrict
    // the next load, even one for another skeleton's manager.
    EXPECT_TRUE(SkeletonAnimationManager::tempAnimationsToLoad.empty());

    // An empty filter: XML takes nothing, binary everything.
    std::set<std::string> none;
    manager().loadAnimationsFromXml("/Tumbel/Animations/rig.ani", AnimationManager::ALB_REPLACE, none);
    EXPECT_TRUE(manager().getAnimations().empty());
    manager().loadAnimationsFromBin("/Tumbel/Animations/rig.anibin", AnimationManager::ALB_REPLACE, none);
    EXPECT_EQ(3u, manager().getAnimations().size());

    // ALB_ADD keeps what the first list gave.
    manager().loadAnimationsFromXml("/Tumbel/Animations/rig.ani", AnimationManager::ALB_REPLACE, onlyWave);
    std::set<std::string> onlyJump{"jump"};
    manager().loadAnimationsFromBin("/Tumbel/Animations/rig.anibin", AnimationManager::ALB_ADD, onlyJump);
    EXPECT_EQ(2u, manager().getAnimations().size());
}

// The failed load has to clear the shared filter too. If "wave" stayed in it, the unfiltered load
// that follows would give one animation instead of three.
TEST_F(AnimationFilesTest, AMissingFilteredListLeavesNoFilterBehind) {
    std::set<std::string> onlyWave{"wave"};
    manager().loadAnimationsFromBin("/Tumbel/Animations/missing.anibin", AnimationManager::ALB_REPLACE, onlyWave);
    EXPECT_TRUE(SkeletonAnimationManager::tempAnimationsToLoad.empty());
    manager().loadAnimationsFromBin("/Tumbel/Animations/rig.anibin", AnimationManager::ALB_REPLACE);
    EXPECT_EQ(3u, manager().getAnimations().size());
}

TEST_F(AnimationFilesTest, CutOrLyingBinaryListsAddNothing) {
    // Builds the starting bytes from the rig's XML list, so that every case below differs from a
    // valid list only in the word it changes.
    std::vector<char> good = AniPack::animationListBytes([] {
        AniPack::AnimationList list;
        std::string error;
        AniPack::readAnimationListXml(rigAni(), list, error);
        return list;
    }());
    // The first entry follows the 12-byte header and the empty collection name (a count
    // word and four bytes).
    const size_t entry = 20;
    // Works on a copy and writes the word with its lowest byte first: 1000000, or 0x000F4240,
    // becomes 40 42 0F 00.
    auto withWord = [&](size_t at, uint32_t value) {
        std::vector<char> bytes = good;
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        }
        return bytes;
    };
    const size_t nameField = 4 + 8; // "walk": count word and eight bytes
    // With the entry at 20 and its name field taking 12 bytes, the entry's size word is at 32 and
    // the node track count at 44. The string length is close to the 32-bit top: added to the
    // offset 24 in 32 bits it would wrap to 8, so a bound tested that way would let it through.
    struct Case {
        char const* what;
        std::vector<char> bytes;
    } cases[] = {
        {"entry count beyond the bytes", withWord(8, 1000000)},
        {"entry size beyond the file", withWord(entry + nameField, 1u << 30)},
        {"entry size shorter than its own header", withWord(entry + nameField, 4)},
        {"entry size one short of its entry", withWord(entry + nameField, 0)},
        {"node track count beyond the bytes", withWord(entry + nameField + 4 + 8, 0x7FFFFFFF)},
        {"string longer than the file", withWord(entry, 0xFFFFFFF0u)},
    };
    // The size one short: read the real size first.
    uint32_t size = 0;
    std::memcpy(&size, &good[entry + nameField], 4);
    // The index refers to the fourth row of the table, whose 0 only holds the place; keep the two
    // together when adding cases. Taking 4 off the size makes the entry one word shorter than its
    // contents.
    cases[3].bytes = withWord(entry + nameField, size - 4);

    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, because the replacing load at the end of the previous one
        // cleared it.
        manager().createAnimation("kept");
        writeFile("Tumbel/Animations/bad.anibin", std::string(c.bytes.begin(), c.bytes.end()));
        manager().loadAnimationsFromBin("/Tumbel/Animations/bad.anibin", AnimationManager::ALB_ADD);
        // The one animation is "kept": a bad list must neither add a part of itself nor remove
        // what was there.
        EXPECT_EQ(1u, manager().getAnimations().size());
        // ALB_REPLACE still clears first.
        manager().loadAnimationsFromBin("/Tumbel/Animations/bad.anibin", AnimationManager::ALB_REPLACE);
        EXPECT_TRUE(manager().getAnimations().empty());
    }
    // Every cut of the good list adds nothing.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        manager().clear();
        EXPECT_FALSE(manager()._readAnimationListBin(good.data(), static_cast<unsigned>(cut), "cut")) << cut;
        // Fatal, so the first bad cut ends the test instead of filling the log with its followers.
        ASSERT_TRUE(manager().getAnimations().empty()) << cut;
    }
    // The uncut bytes load, which shows that the refusals above came from the cuts and not from
    // the list itself.
    EXPECT_TRUE(manager()._readAnimationListBin(good.data(), static_cast<unsigned>(good.size()), "whole"));
    EXPECT_EQ(3u, manager().getAnimations().size());

    // Another magic or version: passed over.
    manager().clear();
    std::vector<char> version2 = good;
    // Byte 4 is the low byte of the version, right after the four-byte magic; everything else
    // stays valid, so the refusal can come only from the version.
    version2[4] = 2;
    EXPECT_FALSE(manager()._readAnimationListBin(version2.data(), static_cast<unsigned>(version2.size()), "v2"));
    EXPECT_TRUE(manager().getAnimations().empty());
}

// Only the very end counts, and the dot belongs to it: ".ani" in the middle of a name or a bare
// "ani" does not make an XML list.
TEST_F(AnimationFilesTest, ListsChooseTheirFormByTheEnding) {
    EXPECT_TRUE(SkeletonAnimationManager::isXmlList("/a/b.ani"));
    EXPECT_FALSE(SkeletonAnimationManager::isXmlList("/a/b.anibin"));
    EXPECT_FALSE(SkeletonAnimationManager::isXmlList("/a/b.ani.bin"));
    EXPECT_FALSE(SkeletonAnimationManager::isXmlList("ani"));
}

TEST_F(AnimationFilesTest, PausingWithoutACurrentAnimationStillPausesTheSprites) {
    // The sprite animation is started on the sprite directly, so the manager has no current
    // animation of its own. Pausing and resuming must still reach it.
    SharedPtr<SpriteAnimation> still = rig->getSprite("hand")->playAnimation("still");
    ASSERT_TRUE(still);
    EXPECT_TRUE(still->mPlaying);
    manager().pauseCurrentAnimation();
    EXPECT_FALSE(still->mPlaying);
    manager().playCurrentAnimation();
    EXPECT_TRUE(still->mPlaying);
}

TEST(AnimationListWriterTest, NodeTracksNeedTheirCurvesInOneFolder) {
    // The index is the channel number: 0 is position x, 7 the x angle and 9 the z angle. Empty
    // entries mean the channel has no curve.
    std::string paths[AnimationBinary::kChannelCount];
    paths[0] = "A/walk/x.xml";
    paths[9] = "A/walk/z.xml";
    AniPack::NodeTrackRecord record;
    std::string error;
    ASSERT_TRUE(AniPack::nodeTrackFromPaths("hip", paths, record, error));
    // A z angle without the other angles is written as the single angle. The folder common to the
    // paths becomes the base path, and the names keep the channels' order.
    EXPECT_EQ(AnimationBinary::NCB_POS_X | AnimationBinary::NCB_ANGLE, record.bits);
    EXPECT_EQ("A/walk", record.basePath);
    EXPECT_EQ((std::vector<std::string>{"x.xml", "z.xml"}), record.curveNames);

    // With an x angle beside it, the unchanged path 9 is now written as the z angle instead of the
    // single one.
    paths[7] = "A/walk/ax.xml";
    ASSERT_TRUE(AniPack::nodeTrackFromPaths("hip", paths, record, error));
    EXPECT_EQ(AnimationBinary::NCB_POS_X | AnimationBinary::NCB_ANGLE_X | AnimationBinary::NCB_ANGLE_Z,
              record.bits);

    // A track stores one base path for all its curves, so a curve from a second folder cannot be
    // expressed and the record is refused. The error has to name the node.
    paths[1] = "B/y.xml";
    EXPECT_FALSE(AniPack::nodeTrackFromPaths("hip", paths, record, error));
    EXPECT_NE(std::string::npos, error.find("hip"));
}
