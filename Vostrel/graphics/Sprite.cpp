/*
 * Keeps animations by name, loads them from XML, advances the current one and draws it as a single
 * quad. A load runs from loadFromXML through FileManager to _fileRead, which starts one
 * SpriteAnimation per "Animation" element; these come back through _animationLoaded. mPendingLoads
 * counts what is still outstanding, and the load callback is invoked when it falls to zero.
 * update() and draw() work on mCurrentAnimation and do nothing without one.
 */
#include "Vostrel/graphics/Sprite.h"

#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/FileReadAnswer.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/XML.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/Texture.h"

#include <cstring>
#include <utility>
#include <vector>

namespace Vostrel {

namespace {
char const* const kPathKey = "path";
}

Sprite::Sprite(std::string const& name, Vector2 const& position, float angle, Vector2 const& scale,
               int groupID)
    : DrawableNode(name, groupID) {
    setLocalPosition2D(position);
    setLocalScale2D(scale);
    setLocalAngleZ(angle);
}

Sprite::Sprite(std::string const& name, SharedPtr<Texture> texture, Vector2 const& position,
               Vector2 const& size, float angle, std::string const& animationName, int groupID)
    : Sprite(name, texture, position, size, angle, Vector2::Zero, Vector2::Zero, animationName, groupID) {}

Sprite::Sprite(std::string const& name, SharedPtr<Texture> texture, Vector2 const& position,
               Vector2 const& size, float angle, Vector2 const& unused1, Vector2 const& unused2,
               std::string const& animationName, int groupID)
    : DrawableNode(name, groupID) {
    setLocalPosition2D(position);
    setLocalAngleZ(angle);
    // As the first animation in the map it also becomes the current one. The two unused vectors
    // are handed on to it.
    addAnimation(
        SharedPtr<SpriteAnimation>(new SpriteAnimation(animationName, texture, unused1, unused2, size)));
}

// The map and the current animation are copied as shared pointers, so both sprites refer to the
// same SpriteAnimation objects: playing or advancing one through either sprite shows in the other.
Sprite::Sprite(Sprite const& other)
    : DrawableNode(other), mPath(other.mPath), mAnimations(other.mAnimations),
      mCurrentAnimation(other.mCurrentAnimation), mPendingLoads(other.mPendingLoads),
      mLoadCallback(other.mLoadCallback), mFlipped(other.mFlipped),
      mScreenSpace(other.mScreenSpace), mTint(other.mTint),
      mEventCallback(other.mEventCallback) {}

Sprite::~Sprite() {}

// --- loading ------------------------------------------------------------------

void Sprite::loadFromXML(std::string const& path, SharedPtr<Callback> loaded) {
    mLoadCallback = loaded;
    mPath = path;
    // The guard keeps animations that answer at once from finishing the load early.
    ++mPendingLoads;
    loadAnimationsFromXML(path);
    // If the file and its two animations are answered inside the call above, the count goes 1, 3,
    // 2, 1 and reaches 0 here, so the callback comes once, after both.
    if (--mPendingLoads == 0) {
        _reportLoaded(path, kResultLoaded);
    }
}

// Can be used alone to add more animations. mPath and mLoadCallback keep their earlier values, and
// these are what _animationLoaded reports with.
void Sprite::loadAnimationsFromXML(std::string const& path) {
    PropertyList userData;
    // Carries the path as it was asked for, which _fileRead prefers over the one in the answer.
    userData.setValueForKey(kPathKey, Property(path));
    FileManager::getInstancePtr()->readFile(path, CreateMemberCallbackPtr(*this, &Sprite::_fileRead),
                                            userData, FileManager::PP_ExactName);
}

void Sprite::_fileRead(void* data) {
    FileReadAnswer read(data, "Sprite");
    std::string requested = read.path();
    if (read.userData().keyExists(kPathKey)) {
        requested = read.userData()[kPathKey].asString();
    }
    if (!read.isRead()) {
        Logger::printf("Vostrel", 3, "Sprite file [%s] could not be read\n", requested.c_str());
        return;
    }
    xmlDocPtr doc = nullptr;
    xmlNodePtr root = XML::loadDocMemory(read.data(), read.length(), "Sprite", doc);
    if (!root) {
        Logger::printf("Vostrel", 3, "Sprite file [%s] is not a \"Sprite\" document\n", requested.c_str());
        if (mPendingLoads == 0) {
            _reportLoaded(requested, kResultBadFile);
        }
        return;
    }
    std::vector<xmlNodePtr> animations;
    // Whitespace between elements appears in libxml2 as text nodes, so the type is tested before
    // the name.
    for (xmlNodePtr child = root->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE &&
            std::strcmp(reinterpret_cast<char const*>(child->name), "Animation") == 0) {
            animations.push_back(child);
        }
    }
    // The whole list is counted before the first load starts. Counted one at a time, three
    // animations that answer at once would each bring the count to zero and report a finished load
    // three times.
    mPendingLoads += static_cast<int>(animations.size());
    for (xmlNodePtr element : animations) {
        // Has no owner until _animationLoaded wraps it in a shared pointer.
        SpriteAnimation* animation = new SpriteAnimation();
        animation->loadFromXML(element, CreateMemberCallbackPtr(*this, &Sprite::_animationLoaded));
    }
    // The elements belong to the document, so it is freed after the last loadFromXML call has
    // returned.
    XML::cleanupDoc(doc);
}

void Sprite::_animationLoaded(void* data) {
    auto* params = static_cast<SpriteAnimation::AnimationLoadedCallbackParameters*>(data);
    // The first share of the animation: the sprite owns it from here on.
    SharedPtr<SpriteAnimation> animation(params->mAnimation);
    animation->mLoadedCallback.reset(); // it pointed back at this sprite
    addAnimation(animation);
    // Counted down after the animation is in the map, so the load callback can already find it by
    // name.
    if (--mPendingLoads == 0) {
        _reportLoaded(mPath, kResultLoaded);
    }
}

void Sprite::_reportLoaded(std::string const& path, int result) {
    if (mLoadCallback) {
        // A local share keeps the callback alive if it starts another load and so replaces
        // mLoadCallback. The parameters live on the stack and are valid during the call alone.
        SharedPtr<Callback> callback = mLoadCallback;
        SpriteLoadedCallbackParameters params{path, result, this};
        callback->invoke(&params);
    }
}

// --- animations ---------------------------------------------------------------

SharedPtr<SpriteAnimation> Sprite::addAnimation(SharedPtr<SpriteAnimation> animation) {
    if (!animation) {
        return animation;
    }
    // An animation of the same name replaces the earlier entry. The current one changes just when
    // the map then holds a single entry; otherwise the sprite goes on with the one it had, even if
    // that was the one replaced.
    mAnimations[animation->getName()] = animation;
    if (mAnimations.size() == 1) {
        mCurrentAnimation = animation;
    }
    return animation;
}

void Sprite::removeAnimation(std::string const& name) {
    // If this was the current animation, mCurrentAnimation still holds a share, so it goes on
    // being updated and drawn until another is set.
    mAnimations.erase(name);
}

SharedPtr<SpriteAnimation> Sprite::getAnimation(std::string const& name) const {
    auto it = mAnimations.find(name);
    return it == mAnimations.end() ? SharedPtr<SpriteAnimation>() : it->second;
}

SharedPtr<SpriteAnimation> Sprite::setAnimation(std::string const& name) {
    // An unknown name leaves the current animation as it was and returns an empty pointer, which
    // playAnimation uses to skip both the start and the event.
    SharedPtr<SpriteAnimation> found = getAnimation(name);
    if (found) {
        mCurrentAnimation = found;
    }
    return found;
}

SharedPtr<SpriteAnimation> Sprite::playAnimation(std::string const& name) {
    return playAnimation(name, 0.0f);
}

SharedPtr<SpriteAnimation> Sprite::playAnimation(std::string const& name, float startTime) {
    SharedPtr<SpriteAnimation> found = setAnimation(name);
    if (found) {
        found->play(startTime);
        // Sent after play(), so the callback sees the animation already started. The -1 stands
        // where a marker event carries its marker.
        _reportEvent(AET_BEGAN, -1);
    }
    return found;
}

SharedPtr<SpriteAnimation> Sprite::playAnimation(std::string const& name, float startTime,
                                                 AnimationPlaybackMode mode, int loops) {
    SharedPtr<SpriteAnimation> found = setAnimation(name);
    if (found) {
        found->play(startTime, mode, loops);
        _reportEvent(AET_BEGAN, -1);
    }
    return found;
}

Vector2 Sprite::getCurrentSize() const {
    return mCurrentAnimation ? mCurrentAnimation->getFrameSize() : Vector2::Zero;
}

void Sprite::_reportEvent(AnimationEventType event, int value) {
    if (mEventCallback) {
        // Copies, so the callback may replace them or the current animation.
        SharedPtr<Callback> callback = mEventCallback;
        SpriteEventCallbackParameters params{this, mCurrentAnimation, event, value};
        callback->invoke(&params);
    }
}

void Sprite::update(float dt) {
    if (!mCurrentAnimation) {
        return;
    }
    int marker = -1;
    int result = mCurrentAnimation->update(dt, marker);
    // At most one event is reported per call, however large dt is; other results are dropped.
    if (result == AET_STOPPED || result == AET_LOOPED || result == AET_MARKER) {
        _reportEvent(static_cast<AnimationEventType>(result), marker);
    }
}

void Sprite::draw(SpriteBatch* batch) {
    if (!batch || !mVisible || !mCurrentAnimation) {
        return;
    }
    SpriteAnimation const& anim = *mCurrentAnimation;
    // The frame getters below need a frame to read.
    if (anim.mFrames.empty()) {
        return;
    }
    Rect uv = anim.getCurrentFrameUVs();
    float uMin = uv.mPosition.x, vMin = uv.mPosition.y;
    float uMax = uMin + uv.mSize.x, vMax = vMin + uv.mSize.y;
    if (mScreenSpace) {
        // Drawn in screen pixels (y down) under a parent whose y scale is turned: the image
        // is turned back so that it stays upright.
        std::swap(vMin, vMax);
    }
    // One product of the sprite's tint and the frame's colour, used for all four corners.
    Color color = mTint * anim.getCurrentFrameColor();
    Vector2 size = anim.getFrameSize();
    Vector2 offset = anim.getCurrentFrameOffset();
    float hw = size.x / 2.0f, hh = size.y / 2.0f;
    // Corners in local space around the frame offset, in strip order with +y first. A 64 x 32
    // frame with offset (0, 8) spans x from -32 to 32 and y from -8 to 24. The entries of uvs pair
    // with these by index, so the two orders must change together.
    Vector3 const corners[4] = {
        transformPoint(Vector3(offset.x - hw, offset.y + hh, 0.0f)),
        transformPoint(Vector3(offset.x + hw, offset.y + hh, 0.0f)),
        transformPoint(Vector3(offset.x - hw, offset.y - hh, 0.0f)),
        transformPoint(Vector3(offset.x + hw, offset.y - hh, 0.0f)),
    };
    Vector2 const uvs[4] = {Vector2(uMin, vMax), Vector2(uMax, vMax), Vector2(uMin, vMin),
                            Vector2(uMax, vMin)};
    Color const colors[4] = {color, color, color, color};
    // The whole quad gets one depth, the node's world z, whatever its corners' own z values are.
    batch->drawVertsWithDepth(getWorldPosition().z, mLayer, anim.getTexture(), 4, true, corners, uvs, colors,
                              VCBM_MODULATE);
}

} // namespace Vostrel
