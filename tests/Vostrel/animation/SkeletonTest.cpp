// Skeleton files, the bone tree, layers, screen space and the load keys.
#include "Vostrel/animation/Skeleton.h"
#include "Vostrel/graphics/Sprite.h"
#include "tests/Vostrel/animation/SkeletonTestSupport.h"

#include <climits>

using namespace Vostrel;
using namespace SkeletonTestSupport;

namespace {

// Fixture for the tests below: each one gets its own folder and catcher. The tests do not delete
// the pointers that load returns.
class SkeletonTest : public ::testing::Test {
protected:
    // Writes the text to one fixed path and loads it from there, so the text is parsed as a real
    // file would be. A second call in the same test overwrites the first file.
    Skeleton* load(std::string const& body) {
        writeFile("Tumbel/Skeletons/test.skeleton", body);
        return loadSkeleton(catcher, "/Tumbel/Skeletons/test.skeleton");
    }

    // Declared before the catcher and so destroyed after it.
    RigFolder folder;
    SkeletonCatcher catcher;
};

// A sprite that notes the order in which sprites draw.
class NotingSprite : public Sprite {
public:
    NotingSprite(std::string const& name, std::vector<std::string>& order)
        : Sprite(name, Vector2(0.0f, 0.0f), 0.0f, Vector2(1.0f, 1.0f), 0), mOrder(order) {}
    // Ignores the batch, which is why a test can call the skeleton's draw with a null one.
    void draw(SpriteBatch*) override { mOrder.push_back(getName()); }

private:
    // A reference, not a copy: the test reads the names from its own vector, which must still
    // exist whenever the sprite draws.
    std::vector<std::string>& mOrder;
};

// Follows the sibling links from the first child, so the result keeps the tree's own order and is
// not sorted. The parent must not be null; one without children gives an empty vector.
std::vector<std::string> childNames(PCSNode* parent) {
    std::vector<std::string> names;
    for (PCSNode* child = parent->getFirstChild(); child; child = child->getNextSibling()) {
        names.push_back(child->getName());
    }
    return names;
}

} // namespace

TEST_F(SkeletonTest, FilesBuildTheBoneTreeWithTransformsAndSprites) {
    // Bone "a" carries both angle attributes with values that disagree: 90 degrees is 1.5707963
    // rad, against the 3 in localAngleRad, so the check on its angle shows which one was used.
    Skeleton* skeleton = load("<Skeleton name=\"s\"><Bone name=\"root\">"
                              "<Bone name=\"a\" localAngleDeg=\"90\" localAngleRad=\"3\" localPos=\"1 2\"/>"
                              "<Bone name=\"b\" localAngleRad=\"0.5\" localScale=\"2 3\" localPivot=\"4 5\">"
                              "<Sprite name=\"spr\" relativePath=\"/Tumbel/Sprites/dot.xml\" localLayer=\"3\" "
                              "localPos=\"7 8\"/></Bone>"
                              "</Bone><Sprite name=\"loose\" relativePath=\"/Tumbel/Sprites/dot.xml\" "
                              "localLayer=\"1\"/></Skeleton>");
    ASSERT_NE(nullptr, skeleton);
    EXPECT_STREQ("rig", skeleton->getName()); // the name given to the load
    Bone* a = skeleton->getBone("a");
    Bone* b = skeleton->getBone("b");
    ASSERT_TRUE(a && b);
    EXPECT_FLOAT_EQ(1.5707963f, a->getLocalAngleZ()); // degrees win over radians
    EXPECT_FLOAT_EQ(1.0f, a->getLocalPosition().x);
    EXPECT_FLOAT_EQ(2.0f, a->getLocalPosition().y);
    EXPECT_FLOAT_EQ(0.5f, b->getLocalAngleZ());
    EXPECT_FLOAT_EQ(3.0f, b->getLocalScale().y);
    EXPECT_FLOAT_EQ(5.0f, b->getLocalPivot().y);
    EXPECT_EQ(skeleton, a->getSkeleton());
    EXPECT_EQ(Bone::kGroupID, a->getGroupID());
    // Children are listed newest first.
    EXPECT_EQ((std::vector<std::string>{"b", "a"}), childNames(skeleton->getBone("root")));
    Sprite* sprite = skeleton->getSprite("spr");
    ASSERT_NE(nullptr, sprite);
    EXPECT_EQ(b, sprite->getParent());
    EXPECT_EQ(3, sprite->getLayer());
    EXPECT_FLOAT_EQ(8.0f, sprite->getLocalPosition().y);
    EXPECT_EQ(sprite, skeleton->getNode("spr"));
    EXPECT_EQ(b, skeleton->getNode("b"));
    // A sprite outside a bone is not part of the skeleton.
    EXPECT_EQ(nullptr, skeleton->getNode("loose"));
    EXPECT_EQ(1u, skeleton->getSprites().size());
}

TEST_F(SkeletonTest, ElementsMissingWhatTheyNeedAreSkippedWithALogLine) {
    // Has to exist before the load, because the lines it counts are written while the file is
    // parsed.
    LogCatcher log;
    Skeleton* skeleton = load("<Skeleton name=\"s\"><Bone name=\"root\">"
                              "<Bone localPos=\"1 1\"><Bone name=\"orphan\"/></Bone>"
                              "<Sprite name=\"nopath\" localLayer=\"1\"/>"
                              "<Sprite name=\"nolayer\" relativePath=\"/Tumbel/Sprites/dot.xml\"/>"
                              "<Sprite relativePath=\"/Tumbel/Sprites/dot.xml\" localLayer=\"1\"/>"
                              "</Bone></Skeleton>");
    ASSERT_NE(nullptr, skeleton);
    // Only "root" is left: the nameless bone is dropped together with everything inside it, so
    // "orphan" is not hung anywhere else.
    EXPECT_EQ(1u, skeleton->getBones().size());
    EXPECT_TRUE(skeleton->getSprites().empty());
    EXPECT_EQ(1, log.count("without \"name\""));
    // One line for each bad sprite: the first lacks its path, the second its layer, the third its
    // name.
    EXPECT_EQ(3, log.count("needs \"name\", \"relativePath\" and \"localLayer\""));
}

TEST_F(SkeletonTest, TakenNamesStayInTheTreeAndAreStillFreed) {
    Skeleton* skeleton = load("<Skeleton name=\"s\"><Bone name=\"root\">"
                              "<Bone name=\"twin\" localPos=\"1 0\">"
                              "<Sprite name=\"dup\" relativePath=\"/Tumbel/Sprites/dot.xml\" localLayer=\"1\"/></Bone>"
                              "<Bone name=\"twin\" localPos=\"2 0\">"
                              "<Sprite name=\"dup\" relativePath=\"/Tumbel/Sprites/dot.xml\" localLayer=\"5\"/></Bone>"
                              "</Bone></Skeleton>");
    ASSERT_NE(nullptr, skeleton);
    // The first keeps the name; the second hangs in the tree (the sanitiser build checks
    // that both are freed).
    EXPECT_FLOAT_EQ(1.0f, skeleton->getBone("twin")->getLocalPosition().x);
    // Two children here although a lookup by name finds just one: a taken name keeps a bone out of
    // the lookup, not out of the tree.
    EXPECT_EQ(2u, childNames(skeleton->getBone("root")).size());
    // Layer 1 comes from the first "dup"; 5 would mean that the later sprite had replaced it.
    EXPECT_EQ(1, skeleton->getSprite("dup")->getLayer());
}

TEST_F(SkeletonTest, BonesNestedTooDeepAreCutOff) {
    std::string text = "<Skeleton name=\"deep\">";
    for (int i = 0; i < Skeleton::kMaxBoneDepth + 10; ++i) {
        // Each bone gets a name of its own, so none is missing from the count for being a
        // duplicate. With a single child per level, the number of bones equals the depth reached.
        text += "<Bone name=\"b" + std::to_string(i) + "\">";
    }
    for (int i = 0; i < Skeleton::kMaxBoneDepth + 10; ++i) {
        text += "</Bone>";
    }
    Skeleton* skeleton = load(text + "</Skeleton>");
    ASSERT_NE(nullptr, skeleton);
    EXPECT_EQ(static_cast<size_t>(Skeleton::kMaxBoneDepth), skeleton->getBones().size());
}

TEST_F(SkeletonTest, LoadsAnswerWithTheirResult) {
    EXPECT_EQ(nullptr, loadSkeleton(catcher, "/Tumbel/Skeletons/none.skeleton"));
    EXPECT_EQ(Skeleton::kResultNotRead, catcher.results.back());
    writeFile("Tumbel/Skeletons/other.skeleton", "<Animations/>");
    EXPECT_EQ(nullptr, loadSkeleton(catcher, "/Tumbel/Skeletons/other.skeleton"));
    // The file was read but its root is not a Skeleton, so the result says read while the pointer
    // is null. A caller must check the pointer as well as the result.
    EXPECT_EQ(Skeleton::kResultRead, catcher.results.back());
    // Loads that fail must also take their entry out of the map.
    EXPECT_TRUE(Skeleton::mCallbackMap.empty());
}

TEST_F(SkeletonTest, TwoLoadsOfOnePathGetTheirOwnSkeletons) {
    // The second load starts while the first one's answer is being handled, so both are
    // waiting at once under their own keys.
    struct Nested {
        SkeletonCatcher inner;
        Skeleton* outer = nullptr;
        std::vector<std::string> keys;
        void got(void* data) {
            outer = static_cast<Skeleton::SkeletonLoadedCallbackParameters*>(data)->mSkeleton;
            // The keys are copied before the second load starts, so they show what the first load
            // is registered under while its answer is still being handled.
            for (auto const& entry : Skeleton::mCallbackMap) {
                keys.push_back(entry.first);
            }
            Skeleton::loadSkeletonWithCallback("/Tumbel/Skeletons/rig.skeleton", inner.callback(), Vector2(5, 0),
                                               0.0f, Vector2(1, 1), "second");
        }
    } nested;
    Skeleton::loadSkeletonWithCallback("/Tumbel/Skeletons/rig.skeleton",
                                       CreateMemberCallbackPtr(nested, &Nested::got), Vector2(0, 0), 0.0f,
                                       Vector2(1, 1), "first");
    // This skeleton went to Nested and not to a catcher, so the test frees it itself. The pointer
    // can be read straight after the call because the answer arrives before the load returns.
    std::unique_ptr<Skeleton> first(nested.outer);
    ASSERT_NE(nullptr, first);
    ASSERT_EQ(1u, nested.inner.skeletons.size());
    Skeleton* second = nested.inner.skeletons[0];
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first.get(), second);
    EXPECT_STREQ("first", first->getName());
    EXPECT_STREQ("second", second->getName());
    EXPECT_FLOAT_EQ(5.0f, second->getLocalPosition().x);
    EXPECT_NE(first->getBone("arm"), second->getBone("arm"));
    EXPECT_EQ((std::vector<std::string>{"/Tumbel/Skeletons/rig.skeleton"}), nested.keys);
    EXPECT_TRUE(Skeleton::mCallbackMap.empty());
}

TEST_F(SkeletonTest, LayersFollowTheSkeletonAndSpritesDrawInNameOrder) {
    std::vector<std::string> order;
    Skeleton skeleton;
    Bone* root = new Bone("root");
    skeleton.addRootBone(root);
    skeleton.addSpriteAsChildToBone(root, new NotingSprite("b", order), 2);
    skeleton.addSpriteAsChildToBone(root, new NotingSprite("a", order), 5);
    // The skeleton's layer is added to each sprite's own: 10 + 5 = 15 for "a" and 10 + 2 = 12 for
    // "b".
    skeleton.setLayer(10);
    EXPECT_EQ(15, skeleton.getSprite("a")->getLayer());
    EXPECT_EQ(12, skeleton.getSprite("b")->getLayer());
    skeleton.draw(nullptr);
    // "b" was added first and has the lower layer, yet "a" draws first: neither insertion nor
    // layer decides the order of the calls.
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), order);
    // Layers from a file may be anything: the sum stays in range.
    skeleton.addSpriteAsChildToBone(root, new NotingSprite("top", order), INT_MAX);
    // 10 + INT_MAX would overflow an int, so the sum stops at INT_MAX.
    EXPECT_EQ(INT_MAX, skeleton.getSprite("top")->getLayer());
    skeleton.setVisible(false);
    skeleton.draw(nullptr);
    // Still the two names from the first draw: a hidden skeleton draws none of its sprites, "top"
    // included.
    EXPECT_EQ(2u, order.size());
}

TEST_F(SkeletonTest, ScreenSpaceTurnsTheYAxisOnce) {
    Skeleton skeleton("s", Vector2(0, 0), 0.0f, Vector2(1, 1));
    Bone* root = new Bone("root");
    skeleton.addRootBone(root);
    std::vector<std::string> order;
    skeleton.addSpriteAsChildToBone(root, new NotingSprite("a", order), 0);
    skeleton.setScreenSpace(true);
    // The repeated call must change nothing; a second turn would bring the y scale back to 1.
    skeleton.setScreenSpace(true);
    EXPECT_FLOAT_EQ(1.0f, skeleton.getLocalScale().x);
    EXPECT_FLOAT_EQ(-1.0f, skeleton.getLocalScale().y);
    EXPECT_TRUE(skeleton.getAnimationManager().getNegate());
    EXPECT_TRUE(skeleton.getSprite("a")->isScreenSpace());
    skeleton.setScreenSpace(false);
    // Leaving screen space clears the flag on the sprites but does not turn the y scale back, so
    // it stays at -1.
    EXPECT_FLOAT_EQ(-1.0f, skeleton.getLocalScale().y);
    EXPECT_FALSE(skeleton.getSprite("a")->isScreenSpace());
}

TEST_F(SkeletonTest, BindPosesRecordAndRestoreBones) {
    Skeleton* skeleton = loadSkeleton(catcher, "/Tumbel/Skeletons/rig.skeleton");
    ASSERT_NE(nullptr, skeleton);
    Bone* arm = skeleton->getBone("arm");
    // Recorded when added, before the file's transform: the defaults.
    skeleton->setSkeletonToBindPose();
    EXPECT_FLOAT_EQ(0.0f, arm->getLocalPosition().x);
    arm->setLocalPosition2D(Vector2(3, 4));
    arm->setLocalAngleZ(0.5f);
    // Makes the current pose, (3, 4) and 0.5 rad, the new bind pose in place of the defaults.
    skeleton->setBindPose();
    arm->setLocalPosition2D(Vector2(9, 9));
    Skeleton::BoneLocalData unused;
    // Despite its name this call also writes the recorded pose to the bone: the arm goes from (9,
    // 9) back to x = 3 without a call to setSkeletonToBindPose.
    EXPECT_TRUE(skeleton->getBindPoseDataForBone(arm, unused));
    EXPECT_FLOAT_EQ(3.0f, arm->getLocalPosition().x);
    // The angle set through setLocalAngleZ is read back from the x component of getLocalAngles.
    EXPECT_FLOAT_EQ(0.5f, arm->getLocalAngles().x);
}
