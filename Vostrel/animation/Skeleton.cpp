/*
 * Builds a tree of bones and sprites from XML, draws and updates the sprites through a name map,
 * and returns the bones to stored poses. A file request is answered in _skeletonHasLoaded for a
 * new skeleton or in _skeletonFileLoaded for an existing one; both lead to _buildSkeleton, which
 * loads the collections, walks the elements and then loads the animation list. The skeleton owns
 * its nodes through raw pointers. The tree also holds nodes whose name was taken, which the name
 * maps lack, so walking a map or the tree decides which nodes an operation reaches.
 */
#include "Vostrel/animation/Skeleton.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <deque>
#include <utility>

#include "Vostrel/animation/AnimationFiles.h"
#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/core/XML.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/SpriteManager.h"

namespace Vostrel {

namespace {

using namespace AnimationFiles;

const char* const kTag = "VostrelAnimation";
const int kDebugLayer = 99;

// The optional transform attributes of a bone or sprite element, through the node's setters.
void applyTransform(Node* node, xmlNodePtr element) {
    std::string value;
    if (text(element, "localPos", value)) {
        node->setLocalPosition2D(Property(value).asVector2());
    }
    if (text(element, "localScale", value)) {
        node->setLocalScale2D(Property(value).asVector2());
    }
    // Degrees win when both attributes are present. They are converted because the node takes
    // radians: 90 becomes about 1.5708.
    if (text(element, "localAngleDeg", value)) {
        node->setLocalAngleZ(Property(value).asFloat() * kDegToRad);
    } else if (text(element, "localAngleRad", value)) {
        node->setLocalAngleZ(Property(value).asFloat());
    }
    if (text(element, "localPivot", value)) {
        Vector2 pivot = Property(value).asVector2();
        node->setLocalPivot(Vector3(pivot.x, pivot.y, 0.0f));
    }
}

} // namespace

std::multimap<std::string, SharedPtr<Callback>> Skeleton::mCallbackMap;

// ---- bones ------------------------------------------------------------------------------

Bone::Bone(std::string const& name) : Node(name, kGroupID), mSkeleton(nullptr) {}

Bone::~Bone() {}

// ---- construction -----------------------------------------------------------------------

Skeleton::Skeleton() : Skeleton("defaultNode", kGroupID) {}

Skeleton::Skeleton(std::string const& name, int groupID)
    : DrawableNode(name, groupID), mAnimationManager(this), mColor(0, 0, 0, 255), mScreenSpace(false) {}

Skeleton::Skeleton(std::string const& name, Vector2 const& position, float angle, Vector2 const& scale)
    : Skeleton(name, kGroupID) {
    setLocalPosition2D(position);
    setLocalAngleZ(angle);
    setLocalScale2D(scale);
}

// A node that was added once sits in just one of the three containers, so it is deleted once. The
// sprites go before the collections are unloaded, and the child link is cleared so that the base
// destructor finds no pointer to a deleted bone.
Skeleton::~Skeleton() {
    for (std::map<std::string, Bone*>::value_type& entry : mBones) {
        delete entry.second;
    }
    for (std::map<std::string, Sprite*>::value_type& entry : mSprites) {
        delete entry.second;
    }
    for (Node* node : mUnnamedNodes) {
        delete node;
    }
    mFirstChild = nullptr;
    // An empty name means there is nothing to unload. The name may also come from its setter, so
    // setting one makes this skeleton unload that collection when it dies.
    if (!mCurveCollectionName.empty()) {
        CurveManager::getManager()->unloadCurveCollection(mCurveCollectionName);
    }
    if (!mSpriteCollectionName.empty()) {
        SpriteManager::getInstancePtr()->unloadSpriteCollection(mSpriteCollectionName);
    }
}

// ---- loading ----------------------------------------------------------------------------

void Skeleton::loadSkeletonWithCallback(std::string const& path, SharedPtr<Callback> callback,
                                        Vector2 const& position, float angle, Vector2 const& scale,
                                        std::string const& name) {
    // Tells a second load of a path from one still waiting. With "a.xml" waiting, the next request
    // is stored under "a.xml1", and file_num 1 travels in the user data so that the answer can
    // rebuild that key.
    const size_t waiting = mCallbackMap.count(path);
    PropertyList userData;
    if (waiting > 0) {
        userData.setValueForKey("file_num", Property(static_cast<int>(waiting)));
    }
    userData.setValueForKey("pos", Property(position));
    userData.setValueForKey("angle", Property(angle));
    userData.setValueForKey("name", Property(name));
    userData.setValueForKey("scale", Property(scale));
    const std::string key = waiting == 0 ? path : path + StringHelper::intToStr(static_cast<int>(waiting));
    // Stored before the request is made, because _skeletonHasLoaded builds nothing when it finds
    // no entry for its key.
    mCallbackMap.insert(std::make_pair(key, callback));
    requestFile(path, CreateCallbackPtr(&Skeleton::_skeletonHasLoaded), userData);
}

void Skeleton::_skeletonHasLoaded(void* data) {
    FileReadAnswer read(data, "Skeleton");
    PropertyList const& userData = read.userData();
    const std::string path = requestedPath(read);
    std::string key = path;
    if (userData.keyExists("file_num")) {
        key += StringHelper::intToStr(userData["file_num"].asInt());
    }
    std::multimap<std::string, SharedPtr<Callback>>::iterator found = mCallbackMap.find(key);
    if (found == mCallbackMap.end()) {
        return;
    }

    // The result tells only whether the file was read. A file that was read but gave no usable
    // root still reports kResultRead with a null skeleton, so a callback has to test the pointer
    // as well.
    SkeletonLoadedCallbackParameters record{kResultRead, nullptr};
    if (!readBuffer(read, "Skeleton file")) {
        record.mResult = kResultNotRead;
    } else {
        xmlDocPtr doc = nullptr;
        xmlNodePtr root = loadDocument(read.data(), read.length(), "Skeleton", doc, path);
        if (root) {
            record.mSkeleton = createFromXmlNode(root);
            // During the build the skeleton carries the name from the file, which is what the log
            // lines show. The caller's name and placement are put on afterwards and replace it.
            record.mSkeleton->setName(userData.getString("name"));
            record.mSkeleton->setLocalPosition2D(userData.getVector2("pos", Vector2::Zero));
            record.mSkeleton->setLocalAngleZ(userData.getFloat("angle", 0.0f));
            record.mSkeleton->setLocalScale2D(userData.getVector2("scale", Vector2(1.0f, 1.0f)));
            // The element pointers belong to the document, so it is freed only after the build has
            // finished with them.
            XML::cleanupDoc(doc);
        }
    }

    // The copy shares ownership, so the callback stays alive through its own call even if its map
    // entry is removed meanwhile.
    SharedPtr<Callback> callback = found->second;
    if (callback) {
        callback->invoke(&record);
    } else {
        // With no callback nobody takes over the skeleton, so it is deleted here; a null pointer
        // is harmless to delete.
        delete record.mSkeleton;
    }
    // Found again: the callback may have started other loads meanwhile.
    for (std::multimap<std::string, SharedPtr<Callback>>::iterator it = mCallbackMap.find(key);
         it != mCallbackMap.end() && it->first == key; ++it) {
        // Entries can share a key, so the callback itself is compared to pick the one to remove.
        if (it->second == callback) {
            // Erasing invalidates the iterator, so the loop has to stop here. One answer removes
            // one entry.
            mCallbackMap.erase(it);
            break;
        }
    }
}

Skeleton* Skeleton::createFromXmlNode(xmlNodePtr root) {
    if (!root) {
        return nullptr;
    }
    Skeleton* skeleton = new Skeleton(textOr(root, "name", std::string()), kGroupID);
    skeleton->_buildSkeleton(root);
    return skeleton;
}

void Skeleton::loadFromXMLFile(std::string const& path) {
    requestFile(path, CreateMemberCallbackPtr(*this, &Skeleton::_skeletonFileLoaded), PropertyList());
}

// Adds to whatever the skeleton already holds: existing bones and sprites stay, and the root's
// "name" is not applied. If the file cannot be read or has no usable root, the skeleton is left as
// it was.
void Skeleton::_skeletonFileLoaded(void* data) {
    FileReadAnswer read(data, "Skeleton");
    if (readBuffer(read, "Skeleton file")) {
        xmlDocPtr doc = nullptr;
        if (xmlNodePtr root = loadDocument(read.data(), read.length(), "Skeleton", doc, requestedPath(read))) {
            _buildSkeleton(root);
            XML::cleanupDoc(doc);
        }
    }
}

void Skeleton::loadAnimationsFromXml(std::string const& path, AnimationManager::AnimationLoadBehavior behavior) {
    mAnimationManager.loadAnimationsFromXml(path, behavior);
}

void Skeleton::_buildSkeleton(xmlNodePtr root) {
    std::string value;
    if (text(root, "curveCollection", value)) {
        // The name is kept because the destructor needs it to unload the collection.
        mCurveCollectionName = value;
        CurveManager::getManager()->loadCurveCollection(value, SharedPtr<Callback>(), std::set<std::string>());
    }
    // Before the tree, so that the sprite lookups find the collection's sprites.
    if (text(root, "spriteCollection", value)) {
        mSpriteCollectionName = value;
        SpriteManager::getInstancePtr()->loadSpriteCollection(value, SharedPtr<Callback>());
    }
    _recursiveBuildSkeleton(root, nullptr, 0);
    // Comes last, when the bones and sprites are already registered under their names. The form of
    // the list's name selects the XML or the binary loader.
    if (text(root, "animations", value)) {
        if (SkeletonAnimationManager::isXmlList(value)) {
            mAnimationManager.loadAnimationsFromXml(value, AnimationManager::ALB_REPLACE);
        } else {
            mAnimationManager.loadAnimationsFromBin(value, AnimationManager::ALB_REPLACE);
        }
    }
}

void Skeleton::_recursiveBuildSkeleton(xmlNodePtr element, Bone* parent, int depth) {
    for (xmlNodePtr child = element->children; child; child = child->next) {
        if (isElement(child, "Bone")) {
            std::string name;
            // Root bones have depth 0, so depths 0 to 63 are built and a bone at depth 64 is
            // dropped. Because of the continue, everything nested inside a dropped bone goes with
            // it, which also bounds the recursion.
            if (depth >= kMaxBoneDepth) {
                Logger::printf(kTag, 4, "Skeleton [%s]: bones nested deeper than %d are skipped\n", getName(),
                               kMaxBoneDepth);
                continue;
            }
            // The name is the key for lookups. Skipping happens before the recursion, so the
            // children of a nameless bone are not built either.
            if (!text(child, "name", name)) {
                Logger::printf(kTag, 4, "Skeleton [%s]: a \"Bone\" without \"name\" is skipped\n", getName());
                continue;
            }
            Bone* bone = new Bone(name);
            if (parent) {
                addChildBone(parent, bone);
            } else {
                addRootBone(bone);
            }
            _recursiveBuildSkeleton(child, bone, depth + 1);
            // After the add: the bind pose holds the bone's defaults.
            applyTransform(bone, child);
        } else if (isElement(child, "Sprite") && parent) {
            // A sprite has to hang from a bone; one placed directly under the root fails the
            // parent test and is passed over without a log line.
            std::string name, path, layer;
            if (!text(child, "name", name) || !text(child, "relativePath", path) ||
                !text(child, "localLayer", layer)) {
                Logger::printf(kTag, 4,
                               "Skeleton [%s]: a \"Sprite\" needs \"name\", \"relativePath\" and \"localLayer\"; "
                               "skipped\n",
                               getName());
                continue;
            }
            SharedPtr<Sprite> shared = SpriteManager::getInstancePtr()->getSprite(path, SharedPtr<Callback>());
            if (!shared) {
                Logger::printf(kTag, 4, "Skeleton [%s]: sprite [%s] is not available; skipped\n", getName(),
                               path.c_str());
                continue;
            }
            // The manager's sprite serves as a template. Each skeleton needs a copy of its own,
            // since name, links, layer and transform are set per sprite and the destructor deletes
            // it.
            Sprite* sprite = new Sprite(*shared);
            // The copy takes the template's links; it is linked afresh below.
            sprite->mParent = sprite->mFirstChild = sprite->mNextSibling = nullptr;
            // Must precede the add, which takes the map key from the sprite's name.
            sprite->setName(name);
            addSpriteAsChildToBone(parent, sprite, Property(layer).asInt());
            applyTransform(sprite, child);
        }
    }
}

// ---- the tree ---------------------------------------------------------------------------

void Skeleton::_linkFirst(Node* parent, Node* child) {
    parent->addChild(child);
}

// For bones read from a file this runs before applyTransform, so the stored pose is the one a new
// Bone starts with. Call setBindPose after loading if setSkeletonToBindPose should return to the
// placement given in the file.
void Skeleton::_recordBindPose(Bone* bone) {
    BoneLocalData& pose = mBindPoses[bone];
    pose.mPosition = bone->getLocalPosition();
    pose.mScale = bone->getLocalScale();
    pose.mAngles = bone->getLocalAngles();
}

void Skeleton::addRootBone(Bone* bone) {
    addChildBone(nullptr, bone);
}

void Skeleton::addChildBone(Bone* parent, Bone* bone) {
    if (!bone) {
        return;
    }
    // A null parent stands for the skeleton itself, which is how addRootBone works.
    _linkFirst(parent ? static_cast<Node*>(parent) : this, bone);
    _recordBindPose(bone);
    bone->setSkeleton(this);
    // The first bone to use a name keeps it. A second "arm" is still linked and has its bind pose,
    // but getBone("arm") goes on returning the first; the vector remembers the second for
    // deletion.
    if (!mBones.insert(std::make_pair(std::string(bone->getName()), bone)).second) {
        mUnnamedNodes.push_back(bone);
    }
}

void Skeleton::addSpriteAsChildToBone(Bone* bone, Sprite* sprite, int localLayer) {
    if (!bone || !sprite) {
        return;
    }
    _linkFirst(bone, sprite);
    // A sprite whose name is taken stays linked and owned, but it gets no local layer, and draw,
    // update and setLayer do not reach it because they go through mSprites.
    if (!mSprites.insert(std::make_pair(std::string(sprite->getName()), sprite)).second) {
        mUnnamedNodes.push_back(sprite);
        return;
    }
    mSpriteLocalLayers[sprite] = localLayer;
    sprite->setLayer(_layerOf(localLayer));
}

Bone* Skeleton::getBone(std::string const& name) const {
    std::map<std::string, Bone*>::const_iterator found = mBones.find(name);
    return found == mBones.end() ? nullptr : found->second;
}

Sprite* Skeleton::getSprite(std::string const& name) const {
    std::map<std::string, Sprite*>::const_iterator found = mSprites.find(name);
    return found == mSprites.end() ? nullptr : found->second;
}

Node* Skeleton::getNode(std::string const& name) const {
    if (Bone* bone = getBone(name)) {
        return bone;
    }
    return getSprite(name);
}

int Skeleton::getSpriteLocalLayer(Sprite* sprite) const {
    std::map<Sprite*, int>::const_iterator found = mSpriteLocalLayers.find(sprite);
    return found == mSpriteLocalLayers.end() ? 0 : found->second;
}

// ---- drawing and updating ---------------------------------------------------------------

int Skeleton::_layerOf(int localLayer) const {
    // A file may give any local layer: the sum is held to the int range.
    const int64_t layer = static_cast<int64_t>(mLayer) + localLayer;
    // The sum is made in 64 bits because signed int overflow is undefined. With mLayer at
    // 2147483647 and a local layer of 1, the sum 2147483648 is returned as 2147483647.
    return static_cast<int>(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, layer)));
}

void Skeleton::setLayer(int layer) {
    mLayer = layer;
    for (std::map<std::string, Sprite*>::value_type& entry : mSprites) {
        // Worked out from the stored local layer rather than the sprite's current one, so repeated
        // calls do not add up: local layer 3 gives 13 under layer 10, then 23 under layer 20.
        entry.second->setLayer(_layerOf(getSpriteLocalLayer(entry.second)));
    }
}

void Skeleton::draw(SpriteBatch* batch) {
    if (!mVisible) {
        return;
    }
    for (std::map<std::string, Sprite*>::value_type& entry : mSprites) {
        entry.second->draw(batch);
    }
}

// There is no visibility test here, unlike in draw, so time keeps passing for a hidden skeleton.
void Skeleton::update(float dt) {
    for (std::map<std::string, Sprite*>::value_type& entry : mSprites) {
        entry.second->update(dt);
    }
    mAnimationManager.update(dt);
}

// Reaches the sprites registered at this moment. One added later keeps its own tint until the next
// call, since adding does not apply mColor.
void Skeleton::setColor(Color const& color) {
    mColor = color;
    for (std::map<std::string, Sprite*>::value_type& entry : mSprites) {
        entry.second->setTint(color);
    }
}

// Works on the current scale, so calls accumulate: (2, 2) applied twice turns a scale of 1 into 4.
void Skeleton::scaleSpriteScale(Vector2 const& s) {
    for (std::map<std::string, Sprite*>::value_type& entry : mSprites) {
        Vector2 scale = entry.second->getLocalScale2D();
        entry.second->setLocalScale2D(Vector2(scale.x * s.x, scale.y * s.y));
    }
}

void Skeleton::setScreenSpace(bool on) {
    // The sign test makes switching on repeatable: y scale 1 becomes -1, and a second call leaves
    // it at -1. Sprites added after the call are not marked, so call it again for them.
    if (on && mLocalScale.y > 0.0f) {
        setLocalScale2D(Vector2(mLocalScale.x, -mLocalScale.y));
    }
    mScreenSpace = on;
    mAnimationManager.setNegate(on);
    for (std::map<std::string, Sprite*>::value_type& entry : mSprites) {
        entry.second->setScreenSpace(on);
    }
}

// Stops only the frame animations of the sprites; update still steps the keyframe animations that
// move the bones.
void Skeleton::pauseSpriteAnimations() {
    for (std::map<std::string, Sprite*>::value_type& entry : mSprites) {
        if (SharedPtr<SpriteAnimation> animation = entry.second->getCurrentAnimation()) {
            animation->pause();
        }
    }
}

void Skeleton::playSpriteAnimations() {
    for (std::map<std::string, Sprite*>::value_type& entry : mSprites) {
        if (SharedPtr<SpriteAnimation> animation = entry.second->getCurrentAnimation()) {
            animation->play();
        }
    }
}

void Skeleton::drawSkeleton(SpriteBatch& batch) {
    const float square = mScreenSpace ? 5.0f : 0.25f;
    const float width = mScreenSpace ? 2.5f : 0.15f;
    // Squares come from the name map, so a bone whose name was taken has none, though the tree
    // walk below still draws its line.
    for (std::map<std::string, Bone*>::value_type& entry : mBones) {
        Bone* bone = entry.second;
        batch.drawQuadColored(kDebugLayer, bone->getWorldPosition2D(), bone->getWorldAngleZ(),
                              Vector2(square, square), Color::Red);
    }
    // Breadth-first walk from the skeleton. Taking a bone off the queue moves origin to it before
    // its children are looked at, so each line starts at the parent; root bones get theirs from
    // the skeleton's own position. With root bones A and B and a child C of A, the lines are
    // skeleton to A, skeleton to B and A to C.
    std::deque<PCSNode*> queue;
    queue.push_back(this);
    Vector2 origin = getWorldPosition2D();
    while (!queue.empty()) {
        PCSNode* node = queue.front();
        queue.pop_front();
        if (Bone* bone = dynamic_cast<Bone*>(node)) {
            origin = bone->getWorldPosition2D();
        }
        for (PCSNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
            if (Bone* bone = dynamic_cast<Bone*>(child)) {
                batch.drawLineColored(kDebugLayer, origin, bone->getWorldPosition2D(), width, Color::Red);
            }
            queue.push_back(child);
        }
    }
}

// ---- bind poses ---------------------------------------------------------------------------

template <class Visit> void Skeleton::_walkBones(Visit visit) {
    // The sibling is pushed before the child, so the child comes off the stack first and a bone is
    // visited before its descendants: A with child C and sibling B gives A, C, B. An explicit
    // stack is used instead of recursion, as bones added from code have no depth limit.
    std::vector<PCSNode*> stack;
    if (mFirstChild) {
        stack.push_back(mFirstChild);
    }
    while (!stack.empty()) {
        PCSNode* node = stack.back();
        stack.pop_back();
        if (node->getNextSibling()) {
            stack.push_back(node->getNextSibling());
        }
        if (node->getFirstChild()) {
            stack.push_back(node->getFirstChild());
        }
        // Sprites are walked through but not visited. The group id filters cheaply, and the cast
        // then confirms the type, since another node could carry the same id.
        if (node->getGroupID() == Bone::kGroupID) {
            if (Bone* bone = dynamic_cast<Bone*>(node)) {
                visit(bone);
            }
        }
    }
}

void Skeleton::setBindPose() {
    _walkBones([this](Bone* bone) {
        // Overwrites the pose stored when the bone was added. The walk follows the tree, so bones
        // whose name was taken are recorded too.
        BoneLocalData& pose = mBindPoses[bone];
        Vector3 const& position = bone->getLocalPosition();
        Vector3 const& scale = bone->getLocalScale();
        const float z = bone->getLocalAngleZ();
        pose.mPosition = Vector3(position.x, position.y, 0.0f);
        pose.mScale = Vector3(scale.x, scale.y, 0.0f);
        pose.mAngles = Vector3(z, z, z);
    });
}

void Skeleton::_applyBindPose(Bone* bone) {
    std::map<Bone*, BoneLocalData>::iterator found = mBindPoses.find(bone);
    // A bone without a stored pose is left as it stands.
    if (found != mBindPoses.end()) {
        bone->setLocalPosition(found->second.mPosition);
        bone->setLocalScale(found->second.mScale);
        bone->setLocalAngles(found->second.mAngles);
    }
}

void Skeleton::setSkeletonToBindPose() {
    // Only bones move back; sprites have no stored pose and keep their local transforms.
    _walkBones([this](Bone* bone) { _applyBindPose(bone); });
}

bool Skeleton::getBindPoseDataForBone(Bone* bone, BoneLocalData& /*data*/) {
    _applyBindPose(bone);
    return true;
}

} // namespace Vostrel
