// A small frame animation over one texture cut into a grid of equal cells, read
// from a flipbook file (XML, root "Flipbook"). The owner draws the texture with the
// current frame's texture rectangle.
#pragma once

#include "Vostrel/core/Rect.h"
#include "Vostrel/core/SharedPtr.h"

#include <string>
#include <vector>

namespace Vostrel {

class Texture;

class Flipbook {
public:
    struct FlipbookFrame {
        // Seconds.
        float mDuration;
        // Fractions of the texture.
        Rect mTextureRect;
    };

    // Loads the file at once (a logical name read through the file manager); a
    // file that does not load (or names no usable grid) leaves the flipbook empty.
    explicit Flipbook(std::string const& path);

    // Moves on by dt; frames of no duration are passed over. Without frames, or
    // when no frame lasts any time, nothing changes.
    void update(float dt);

    SharedPtr<Texture> mTexture;
    std::vector<FlipbookFrame> mFrames;
    int mCurrentFrame = 0;
    float mTimeLeft = 0.0f;

private:
    // Sum of the frame durations.
    float mCycle = 0.0f;
};

} // namespace Vostrel
