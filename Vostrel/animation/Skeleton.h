// A drawable scene node carrying a tree of bones with sprites hanging from them, plus the
// keyframe animations that move the bones and play the sprites' frame animations. Built
// from a skeleton file: XML with the root "Skeleton" ("name", optional "curveCollection",
// "spriteCollection" and "animations"), nested "Bone" elements ("name" and the transform
// attributes "localPos", "localScale", "localAngleDeg" or "localAngleRad", "localPivot"),
// and "Sprite" elements inside bones ("name", "relativePath" in the sprite manager,
// "localLayer" relative to the skeleton's layer, and the transform attributes).
#pragma once

#include <libxml/tree.h>

#include <map>
#include <string>
#include <vector>

#include "Vostrel/animation/SkeletonAnimationManager.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Color.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/core/Vector3.h"
#include "Vostrel/graphics/DrawableNode.h"

namespace Vostrel {

class Skeleton;
class Sprite;
class SpriteBatch;

// A node of the skeleton's bone tree; group id 2 tells bones from other nodes.
class Bone : public Node {
public:
    static constexpr int kGroupID = 2;

    explicit Bone(std::string const& name);
    ~Bone() override;

    void setSkeleton(Skeleton* skeleton) { mSkeleton = skeleton; }
    Skeleton* getSkeleton() const { return mSkeleton; }

private:
    Skeleton* mSkeleton;
};

class Skeleton : public DrawableNode {
public:
    static constexpr int kGroupID = 1;
    // Bones nested deeper than this in a file are skipped with a log line.
    static constexpr int kMaxBoneDepth = 64;

    static constexpr int kResultRead = 1;
    static constexpr int kResultNotRead = 3;

    struct BoneLocalData {
        Vector3 mPosition;
        Vector3 mScale;
        // Radians.
        Vector3 mAngles;
    };

    // What a loadSkeletonWithCallback callback receives (valid during the call). The
    // callback owns the skeleton; null unless one was built.
    struct SkeletonLoadedCallbackParameters {
        // 1 the file was read, 3 it could not be read.
        int mResult;
        Skeleton* mSkeleton;
    };

    // Node name "defaultNode", group id 1.
    Skeleton();
    Skeleton(std::string const& name, int groupID);
    // Group id 1; then the local position, Z angle (radians) and scale.
    Skeleton(std::string const& name, Vector2 const& position, float angle, Vector2 const& scale);
    // Deletes every bone and sprite it holds (names taken twice included), unloads the
    // named curve and sprite collections, then the animations.
    ~Skeleton() override;

    // A new skeleton built from the file, named `name` and placed; the callback receives
    // SkeletonLoadedCallbackParameters. Two loads of one path get their own skeletons.
    static void loadSkeletonWithCallback(std::string const& path, SharedPtr<Callback> callback,
                                         Vector2 const& position, float angle, Vector2 const& scale,
                                         std::string const& name);
    // A new skeleton named by the root's "name", built from the root; null for a null root.
    static Skeleton* createFromXmlNode(xmlNodePtr root);
    // Reads a skeleton file into this skeleton (skeleton props).
    void loadFromXMLFile(std::string const& path);
    // Reads an animation list (XML) into the animation manager; ALB_REPLACE clears it first.
    // The manager's own loader does the work (it keeps the list's curve collection).
    void loadAnimationsFromXml(std::string const& path, AnimationManager::AnimationLoadBehavior behavior);

    Bone* getBone(std::string const& name) const;
    Sprite* getSprite(std::string const& name) const;
    // The bone of that name, else the sprite of that name, else null.
    Node* getNode(std::string const& name) const;

    // Each links the new node first in its parent's child list. A bone or sprite whose
    // name is taken stays in the tree unnamed in the maps, and is still deleted with the
    // skeleton.
    void addRootBone(Bone* bone);
    void addChildBone(Bone* parent, Bone* bone);
    void addSpriteAsChildToBone(Bone* bone, Sprite* sprite, int localLayer);

    // The skeleton's layer; every sprite gets layer + its local layer.
    void setLayer(int layer) override;
    // Every sprite in ascending name order (nothing when the skeleton is hidden).
    void draw(SpriteBatch* batch) override;
    // The sprites' frame animations, then the keyframe animations.
    void update(float dt);

    void setColor(Color const& color);
    Color const& getColor() const { return mColor; }
    // Multiplies every sprite's local scale by s.
    void scaleSpriteScale(Vector2 const& s);
    // On: a positive local y scale is negated (the screen's y grows downwards), the
    // animations negate their numeric tracks and every sprite is marked. Off only clears
    // the flags.
    void setScreenSpace(bool on);
    bool isScreenSpace() const { return mScreenSpace; }
    void pauseSpriteAnimations();
    void playSpriteAnimations();

    // Debug view of the bone structure: squares at the bones, lines to child bones.
    void drawSkeleton(SpriteBatch& batch);
    // Bind poses: recorded when a bone is added; these record again and apply them.
    void setBindPose();
    void setSkeletonToBindPose();
    bool getBindPoseDataForBone(Bone* bone, BoneLocalData& data);

    std::string getCurveCollectionName() const { return mCurveCollectionName; }
    void setCurveCollectionName(std::string const& name) { mCurveCollectionName = name; }
    std::string getSpriteCollectionName() const { return mSpriteCollectionName; }
    void setSpriteCollectionName(std::string const& name) { mSpriteCollectionName = name; }

    SkeletonAnimationManager& getAnimationManager() { return mAnimationManager; }
    std::map<std::string, Bone*> const& getBones() const { return mBones; }
    std::map<std::string, Sprite*> const& getSprites() const { return mSprites; }
    // The layer of a registered sprite relative to the skeleton's (0 when unknown).
    int getSpriteLocalLayer(Sprite* sprite) const;

    static void _skeletonHasLoaded(void* data);
    void _skeletonFileLoaded(void* data);
    // Fills this skeleton from a "Skeleton" root: collections, the bone tree, then the
    // animation list it names.
    void _buildSkeleton(xmlNodePtr root);
    void _recursiveBuildSkeleton(xmlNodePtr element, Bone* parent, int depth);

    // Loads waiting for their file, by load key (the path, or the path followed by the
    // number of loads of that path already waiting).
    static std::multimap<std::string, SharedPtr<Callback>> mCallbackMap;

private:
    Skeleton(Skeleton const&) = delete;
    Skeleton& operator=(Skeleton const&) = delete;

    // Links a node as the first child of parent.
    static void _linkFirst(Node* parent, Node* child);
    void _recordBindPose(Bone* bone);
    void _applyBindPose(Bone* bone);
    // The skeleton's layer plus a sprite's local layer.
    int _layerOf(int localLayer) const;
    // The depth-first walk over the bones that the bind-pose operations share.
    template <class Visit> void _walkBones(Visit visit);

    std::map<Bone*, BoneLocalData> mBindPoses;
    std::map<std::string, Bone*> mBones;
    // The drawing and update order.
    std::map<std::string, Sprite*> mSprites;
    std::map<Sprite*, int> mSpriteLocalLayers;
    // Bones and sprites whose names were taken: in the tree, in neither map, still owned.
    std::vector<Node*> mUnnamedNodes;
    SkeletonAnimationManager mAnimationManager;
    Color mColor;
    std::string mCurveCollectionName;
    std::string mSpriteCollectionName;
    bool mScreenSpace;
};

} // namespace Vostrel
