// A skeleton built in code with the home character's bone and sprite names, so that the
// seeds taken from the content find their bones, for the animation fuzz targets.
#pragma once

#include "Vostrel/animation/Skeleton.h"
#include "Vostrel/graphics/Sprite.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace FuzzSupport {

// The input in a buffer of exactly its size (so a read past the end is caught), or null
// for an input larger than a file the readers would take.
inline std::unique_ptr<char[]> copyInput(uint8_t const* data, size_t size) {
    if (size > (1u << 20)) {
        return nullptr;
    }
    std::unique_ptr<char[]> copy(new char[size ? size : 1]);
    std::copy(data, data + size, copy.get());
    return copy;
}

inline std::unique_ptr<Vostrel::Skeleton> makeHomeSkeleton() {
    using namespace Vostrel;
    std::unique_ptr<Skeleton> skeleton(new Skeleton("tb_model00", Vector2(0, 0), 0.0f, Vector2(1, -1)));
    Bone* hips = new Bone("hips");
    skeleton->addRootBone(hips);
    Bone* body = new Bone("body");
    skeleton->addChildBone(hips, body);
    for (char const* name : {"head", "arm_l", "arm_r"}) {
        skeleton->addChildBone(body, new Bone(name));
    }
    for (char const* name : {"leg_l", "leg_r"}) {
        skeleton->addChildBone(hips, new Bone(name));
    }
    Sprite* eyes = new Sprite("eyes", Vector2(0, 0), 0.0f, Vector2(1, 1), 0);
    for (char const* name : {"open", "closed"}) {
        SharedPtr<SpriteAnimation> animation(new SpriteAnimation());
        animation->mName = name;
        eyes->addAnimation(animation);
    }
    skeleton->addSpriteAsChildToBone(skeleton->getBone("head"), eyes, 5);
    return skeleton;
}

// Plays every animation the manager holds for a few frames.
inline void playEach(Vostrel::Skeleton& skeleton) {
    std::vector<std::string> names;
    for (auto const& entry : skeleton.getAnimationManager().getAnimations()) {
        names.push_back(entry.first);
    }
    for (std::string const& name : names) {
        skeleton.getAnimationManager().playAnimation(name, Vostrel::APM_LOOP, 1);
        for (int i = 0; i < 3; ++i) {
            skeleton.update(0.4f);
        }
    }
}

} // namespace FuzzSupport
