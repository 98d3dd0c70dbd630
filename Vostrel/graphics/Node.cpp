/*
 * Keeps the local transform of a scene node and works out world values from it on demand. Setters
 * write the local fields and set stale flags through _markSubtree; the getters ask the parent
 * first, recompute what is stale and store it in mutable members, so even a const read can write.
 * World position, scale and angles rely on those flags alone, while the world transformation also
 * compares stamps drawn from one counter shared by all nodes, which lets a change above be noticed
 * without marking. A parent that is not a Node counts as no parent.
 */
#include "Vostrel/graphics/Node.h"

#include <vector>

namespace Vostrel {

// Stamps are taken with a pre-increment, so 0 is left to mean not yet computed or no parent.
uint64_t Node::sTransformationStamp = 0;

Node::Node() : PCSNode("defaultNode", -1) {}

Node::Node(std::string const& name, int groupID) : PCSNode(name, groupID) {}

// The world transformation cache and the remembered parent are not copied. They start at their
// defaults, so the copy computes its own matrix and stamp on first use.
Node::Node(Node const& other)
    : PCSNode(other), mLocalPosition(other.mLocalPosition), mWorldPosition(other.mWorldPosition),
      mLocalPivot(other.mLocalPivot), mLocalScale(other.mLocalScale), mWorldScale(other.mWorldScale),
      mLocalAngles(other.mLocalAngles), mWorldAngles(other.mWorldAngles),
      mLocalTransformation(other.mLocalTransformation), mWorldTransformation(other.mWorldTransformation),
      mLocalSkew(other.mLocalSkew), mTransformationDirty(other.mTransformationDirty),
      mWorldPosDirty(other.mWorldPosDirty), mWorldScaleDirty(other.mWorldScaleDirty),
      mWorldAngleDirty(other.mWorldAngleDirty) {}

Node& Node::operator=(Node const& other) {
    if (this == &other) {
        return *this;
    }
    PCSNode::operator=(other);
    mLocalPosition = other.mLocalPosition;
    mWorldPosition = other.mWorldPosition;
    mLocalPivot = other.mLocalPivot;
    mLocalScale = other.mLocalScale;
    mWorldScale = other.mWorldScale;
    mLocalAngles = other.mLocalAngles;
    mWorldAngles = other.mWorldAngles;
    mLocalTransformation = other.mLocalTransformation;
    mWorldTransformation = other.mWorldTransformation;
    mLocalSkew = other.mLocalSkew;
    mTransformationDirty = other.mTransformationDirty;
    mWorldPosDirty = other.mWorldPosDirty;
    mWorldScaleDirty = other.mWorldScaleDirty;
    mWorldAngleDirty = other.mWorldAngleDirty;
    // Children of this node compare its stamp. Marking the matrix stale makes the next read take a
    // new stamp, so they recompute as well.
    mWorldTransformationDirty = true;
    return *this;
}

Node::~Node() {}

// --- setters ------------------------------------------------------------------

void Node::setLocalPosition2D(Vector2 const& position) {
    mLocalPosition.x = position.x;
    mLocalPosition.y = position.y;
    // z keeps its value. The subtree is marked too, because a child's world position is placed
    // through this node's.
    setWorldPosDirty(true);
}

void Node::setLocalPosition(Vector3 const& position) {
    mLocalPosition = position;
    setWorldPosDirty(true);
}

void Node::setLocalPivot(Vector3 const& pivot) {
    mLocalPivot = pivot;
}

void Node::setLocalScale2D(Vector2 const& scale) {
    mLocalScale.x = scale.x;
    mLocalScale.y = scale.y;
    _scaleChanged();
}

void Node::setLocalScale(Vector3 const& scale) {
    mLocalScale = scale;
    _scaleChanged();
}

void Node::setLocalAngleZ(float const& angle) {
    mLocalAngles.z = angle;
    _anglesChanged();
}

void Node::setLocalAngles(Vector3 const& angles) {
    mLocalAngles = angles;
    _anglesChanged();
}

void Node::setLocalSkew(float skew) {
    mLocalSkew = skew;
    _skewChanged();
}

void Node::applyPositionOffset2D(Vector2 const& offset) {
    mLocalPosition.x += offset.x;
    mLocalPosition.y += offset.y;
    setWorldPosDirty(true);
}

void Node::applyPositionOffset(Vector3 const& offset) {
    mLocalPosition += offset;
    setWorldPosDirty(true);
}

void Node::applyPivotOffset(Vector3 const& offset) {
    mLocalPivot += offset;
}

void Node::applyScaleOffset2D(Vector2 const& offset) {
    mLocalScale.x += offset.x;
    mLocalScale.y += offset.y;
    _scaleChanged();
}

void Node::applyScaleOffset(Vector3 const& offset) {
    mLocalScale += offset;
    _scaleChanged();
}

void Node::applyAngleOffsetZ(float offset) {
    mLocalAngles.z += offset;
    _anglesChanged();
}

void Node::applyAnglesOffset(Vector3 const& offset) {
    mLocalAngles += offset;
    _anglesChanged();
}

void Node::applySkewOffset(float offset) {
    mLocalSkew += offset;
    _skewChanged();
}

// --- staleness ----------------------------------------------------------------

void Node::_applyBits(unsigned bits, bool dirty) {
    if (bits & kPos) {
        mWorldPosDirty = dirty;
    }
    if (bits & kScale) {
        mWorldScaleDirty = dirty;
    }
    if (bits & kAngles) {
        mWorldAngleDirty = dirty;
    }
    if (bits & kTransformation) {
        mTransformationDirty = dirty;
        if (dirty) {
            // A new local matrix makes the world matrix stale as well. Clearing the bit leaves
            // this flag set, since only getWorldTransformation brings that matrix up to date.
            mWorldTransformationDirty = true;
        }
    }
}

void Node::_markSubtree(unsigned selfBits, unsigned belowBits, bool dirty) {
    _applyBits(selfBits, dirty);
    if (!mFirstChild) {
        return;
    }
    // Iterative: deep trees and long child lists cost no stack. The walk calls no
    // other code, so one scratch stack per thread serves every call without
    // allocating once it has grown.
    static thread_local std::vector<PCSNode*> stack;
    stack.clear();
    // Starting at the first child keeps this node's own siblings out of the walk.
    stack.push_back(mFirstChild);
    while (!stack.empty()) {
        PCSNode* n = stack.back();
        stack.pop_back();
        // Plain PCSNodes carry no flags, but the walk still goes through them to the Nodes below.
        if (Node* node = dynamic_cast<Node*>(n)) {
            node->_applyBits(belowBits, dirty);
        }
        if (n->mNextSibling) {
            stack.push_back(n->mNextSibling);
        }
        if (n->mFirstChild) {
            stack.push_back(n->mFirstChild);
        }
    }
}

// With false, the cached positions are declared current without being recomputed.
void Node::setWorldPosDirty(bool dirty) {
    _markSubtree(kPos, kPos, dirty);
}

void Node::setWorldScaleDirty(bool dirty) {
    _markSubtree(kScale | kTransformation, kScale | kTransformation, dirty);
}

void Node::setWorldAngleDirty(bool dirty) {
    _markSubtree(kAngles | kTransformation, kAngles | kTransformation, dirty);
}

void Node::_scaleChanged() {
    // Scale and transformation of the subtree, world positions below this node.
    _markSubtree(kScale | kTransformation, kScale | kTransformation | kPos, true);
}

// This node's own world position is left alone: it comes from the parent and mLocalPosition, and
// these angles only move what hangs below.
void Node::_anglesChanged() {
    _markSubtree(kAngles | kTransformation, kAngles | kTransformation | kPos, true);
}

// The world matrices below need no walk: once this node takes a new stamp, its descendants notice
// it one level after another on their next read.
void Node::_skewChanged() {
    _applyBits(kTransformation, true);
}

void Node::_onParentChanged() {
    // A new parent can sit at the address of a former one, which comparing pointers alone would
    // miss.
    mParentNodeKnown = false;
    unsigned all = kPos | kScale | kAngles | kTransformation;
    _markSubtree(all, all, true);
}

// --- world values -------------------------------------------------------------

Node* Node::getParentNode() const {
    // Saves a dynamic_cast on most world queries. The flag tells a remembered null from nothing
    // remembered; the key catches links written directly, as operator= does.
    if (!mParentNodeKnown || mParent != mParentNodeKey) {
        mParentNodeKnown = true;
        mParentNodeKey = mParent;
        mParentNode = dynamic_cast<Node*>(mParent);
    }
    return mParentNode;
}

Vector3 Node::getWorldPosition() const {
    if (mWorldPosDirty) {
        Node const* parent = getParentNode();
        // The parent's transformPoint asks for the parent's own world position, so stale positions
        // are refreshed from the top down.
        mWorldPosition = parent ? parent->transformPoint(mLocalPosition) : mLocalPosition;
        mWorldPosDirty = false;
    }
    return mWorldPosition;
}

Vector2 Node::getWorldPosition2D() const {
    Vector3 p = getWorldPosition();
    return Vector2(p.x, p.y);
}

Vector3 Node::getWorldScale() const {
    if (mWorldScaleDirty) {
        Node const* parent = getParentNode();
        Vector3 ps = parent ? parent->getWorldScale() : Vector3::One;
        // Multiplied per component, without regard to rotation: parent (2, 2, 1) and local (0.5,
        // 3, 1) give (1, 6, 1).
        mWorldScale = Vector3(ps.x * mLocalScale.x, ps.y * mLocalScale.y, ps.z * mLocalScale.z);
        mWorldScaleDirty = false;
    }
    return mWorldScale;
}

Vector2 Node::getWorldScale2D() const {
    Vector3 s = getWorldScale();
    return Vector2(s.x, s.y);
}

Vector3 Node::getWorldAngles() const {
    if (mWorldAngleDirty) {
        Node const* parent = getParentNode();
        // Angles add up per axis and are not wrapped to one turn: 4 under a parent at 3 gives 7.
        mWorldAngles = parent ? parent->getWorldAngles() + mLocalAngles : mLocalAngles;
        mWorldAngleDirty = false;
    }
    return mWorldAngles;
}

float Node::getWorldAngleZ() const {
    return getWorldAngles().z;
}

Matrix3 const& Node::getLocalTransformation() const {
    if (mTransformationDirty) {
        // Vectors are multiplied from the right, so scale acts first, then skew, then rotation.
        // With uneven scale another order gives another shape.
        mLocalTransformation = Matrix3::rotationZYX(mLocalAngles) * Matrix3::skewGradient(mLocalSkew) *
                               Matrix3::scale(mLocalScale);
        mTransformationDirty = false;
    }
    return mLocalTransformation;
}

Matrix3 const& Node::getWorldTransformation() const {
    Node const* parent = getParentNode();
    if (parent) {
        // Must come before the stamp test, as the parent's stamp is current only after this call.
        // A read therefore climbs through all Node ancestors even when nothing changed.
        Matrix3 const& parentWorld = parent->getWorldTransformation();
        if (mWorldTransformationDirty || mWorldTransformationParent != parent ||
            mParentStampUsed != parent->mWorldTransformationStamp) {
            mWorldTransformation = parentWorld * getLocalTransformation();
            mWorldTransformationParent = parent;
            mParentStampUsed = parent->mWorldTransformationStamp;
            // The shared counter keeps stamps of different nodes apart. If the parent goes from
            // stamp 5 to 9, a child that stored 5 recomputes and takes 10, which its own children
            // notice in turn.
            mWorldTransformationStamp = ++sTransformationStamp;
            mWorldTransformationDirty = false;
        }
    } else if (mWorldTransformationDirty || mWorldTransformationParent != nullptr) {
        // Also reached when the node has just lost its parent, as the old matrix still contains
        // that parent's share.
        mWorldTransformation = getLocalTransformation();
        mWorldTransformationParent = nullptr;
        mParentStampUsed = 0;
        mWorldTransformationStamp = ++sTransformationStamp;
        mWorldTransformationDirty = false;
    }
    return mWorldTransformation;
}

// For a root at (10, 0, 0) with scale 2 and pivot (1, 0, 0), the point (2, 0, 0) lies (1, 0, 0)
// from the pivot, (2, 0, 0) once scaled, (3, 0, 0) with the pivot added back, and ends at (13, 0,
// 0).
Vector3 Node::transformPoint(Vector3 const& point) const {
    Vector3 q = point - mLocalPivot;
    q = getLocalTransformation() * q;
    q += mLocalPivot;
    Node const* parent = getParentNode();
    // The parent's matrix holds no translation; that part comes in through getWorldPosition.
    Vector3 r = parent ? parent->getWorldTransformation() * q : q;
    return getWorldPosition() + r;
}

// With the numbers of the Vector3 overload this gives 14 instead of 13, so the argument type
// decides whether the pivot counts.
Vector2 Node::transformPoint(Vector2 const& point) const {
    Vector3 r = getWorldTransformation() * Vector3(point.x, point.y, 0.0f);
    Vector3 w = getWorldPosition();
    return Vector2(w.x + r.x, w.y + r.y);
}

// No position is added, so moving the node leaves a direction unchanged, but its length follows
// the scale.
Vector3 Node::transformVector(Vector3 const& v) const {
    return getWorldTransformation() * v;
}

Vector2 Node::transformVector(Vector2 const& v) const {
    Vector3 r = getWorldTransformation() * Vector3(v.x, v.y, 0.0f);
    return Vector2(r.x, r.y);
}

// Undoes the Vector2 transformPoint: for a node at (10, 0) with scale 2 and no rotation, (14, 0)
// lies 4 away and returns (2, 0).
Vector2 Node::inverseTransformPoint(Vector2 const& point) const {
    Vector3 d = Vector3(point.x, point.y, 0.0f) - getWorldPosition();
    Vector3 r = getWorldTransformation().getInverse() * d;
    return Vector2(r.x, r.y);
}

Vector2 Node::inverseTransformVector(Vector2 const& v) const {
    Vector3 r = getWorldTransformation().getInverse() * Vector3(v.x, v.y, 0.0f);
    return Vector2(r.x, r.y);
}

} // namespace Vostrel
