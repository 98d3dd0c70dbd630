// A scene node with a local transform (position, pivot, scale, angles in radians,
// skew) and world values computed through its ancestors.
#pragma once

#include "Vostrel/core/Matrix3.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/core/Vector3.h"
#include "Vostrel/graphics/PCSNode.h"

#include <cstdint>
#include <string>

namespace Vostrel {

// World position, scale and angles are cached and recomputed only after a change
// marked them stale:
//   local position set or offset  -> world position of the node and its subtree;
//   local scale or angles changed -> world scale or angles and transformation of the
//                                    node and its subtree, world position below it;
//   local skew                    -> the node's own transformation;
//   local pivot                   -> nothing.
// A node moved in the tree (addChild, removeChild) has its whole subtree marked,
// so it never reports world values computed under its former parent. The world
// transformation is cached as well and follows every change of the node or an
// ancestor, skew and moves in the tree included.
class Node : public PCSNode {
public:
    Node();
    Node(std::string const& name, int groupID);
    // Links, group id and every transform field; the copy's name starts empty.
    Node(Node const& other);
    // The same, keeping this node's name.
    Node& operator=(Node const& other);
    ~Node() override;

    virtual void setLocalPosition2D(Vector2 const& position);
    virtual void setLocalPosition(Vector3 const& position);
    virtual void setLocalPivot(Vector3 const& pivot);
    virtual void setLocalScale2D(Vector2 const& scale);
    virtual void setLocalScale(Vector3 const& scale);
    virtual void setLocalAngleZ(float const& angle);
    virtual void setLocalAngles(Vector3 const& angles);
    virtual void setLocalSkew(float skew);
    virtual void applyPositionOffset2D(Vector2 const& offset);
    virtual void applyPositionOffset(Vector3 const& offset);
    virtual void applyPivotOffset(Vector3 const& offset);
    virtual void applyScaleOffset2D(Vector2 const& offset);
    virtual void applyScaleOffset(Vector3 const& offset);
    virtual void applyAngleOffsetZ(float offset);
    virtual void applyAnglesOffset(Vector3 const& offset);
    virtual void applySkewOffset(float offset);

    Vector3 const& getLocalPosition() const { return mLocalPosition; }
    Vector2 getLocalPosition2D() const { return Vector2(mLocalPosition.x, mLocalPosition.y); }
    Vector3 const& getLocalPivot() const { return mLocalPivot; }
    Vector3 const& getLocalScale() const { return mLocalScale; }
    Vector2 getLocalScale2D() const { return Vector2(mLocalScale.x, mLocalScale.y); }
    Vector3 const& getLocalAngles() const { return mLocalAngles; }
    float getLocalAngleZ() const { return mLocalAngles.z; }
    float getLocalSkew() const { return mLocalSkew; }

    Vector3 getWorldPosition() const;
    Vector2 getWorldPosition2D() const;
    Vector3 getWorldScale() const;
    Vector2 getWorldScale2D() const;
    Vector3 getWorldAngles() const;
    float getWorldAngleZ() const;
    // rotationZYX(angles) x skewGradient(skew) x scale(scale).
    Matrix3 const& getLocalTransformation() const;
    // Parent's world transformation x local transformation.
    Matrix3 const& getWorldTransformation() const;

    // A local point in world coordinates, turned and scaled about this node's pivot
    // and placed through the parent's world transformation.
    Vector3 transformPoint(Vector3 const& point) const;
    // World position + world transformation x (x, y, 0); the pivot takes no part.
    Vector2 transformPoint(Vector2 const& point) const;
    Vector3 transformVector(Vector3 const& v) const;
    Vector2 transformVector(Vector2 const& v) const;
    // Inverse world transformation x (point - world position); a singular
    // transformation (a zero scale) is treated as the identity.
    Vector2 inverseTransformPoint(Vector2 const& point) const;
    Vector2 inverseTransformVector(Vector2 const& v) const;

    // Set the stale flags of this node and its whole subtree.
    void setWorldPosDirty(bool dirty);
    void setWorldScaleDirty(bool dirty);
    void setWorldAngleDirty(bool dirty);

    // The parent as a Node (null for a root or a parent of another kind).
    Node* getParentNode() const;

protected:
    void _onParentChanged() override;

    Vector3 mLocalPosition;
    mutable Vector3 mWorldPosition;
    Vector3 mLocalPivot;
    Vector3 mLocalScale = Vector3::One;
    mutable Vector3 mWorldScale = Vector3::One;
    Vector3 mLocalAngles;
    mutable Vector3 mWorldAngles;
    mutable Matrix3 mLocalTransformation;
    mutable Matrix3 mWorldTransformation;
    float mLocalSkew = 0.0f;
    mutable bool mTransformationDirty = false;
    mutable bool mWorldPosDirty = false;
    mutable bool mWorldScaleDirty = false;
    mutable bool mWorldAngleDirty = false;

private:
    enum DirtyBits : unsigned {
        kPos = 1,
        kScale = 2,
        kAngles = 4,
        kTransformation = 8,
    };
    // One walk over the subtree: selfBits on this node, belowBits on every descendant.
    void _markSubtree(unsigned selfBits, unsigned belowBits, bool dirty);
    void _applyBits(unsigned bits, bool dirty);
    void _scaleChanged();
    void _anglesChanged();
    void _skewChanged();

    // World-transformation cache: valid while the local transformation is unchanged,
    // the parent is the one it was computed with and that parent's stamp is the same.
    mutable bool mWorldTransformationDirty = true;
    mutable PCSNode const* mWorldTransformationParent = nullptr;
    mutable uint64_t mWorldTransformationStamp = 0;
    mutable uint64_t mParentStampUsed = 0;
    mutable bool mParentNodeKnown = false;
    mutable PCSNode* mParentNodeKey = nullptr;
    mutable Node* mParentNode = nullptr;
    static uint64_t sTransformationStamp;
};

} // namespace Vostrel
