// An animated sprite: a drawable scene node showing the current frame of one of
// its named frame animations, loaded from a sprite file (XML, root "Sprite"), made
// from one texture, or copied from a sprite collection's template.
#pragma once

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Color.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/DrawableNode.h"
#include "Vostrel/graphics/SpriteAnimation.h"

#include <map>
#include <string>

namespace Vostrel {

class SpriteBatch;
class Texture;

class Sprite : public DrawableNode {
public:
    // What the event callback receives: played (1), reached the end or stopped
    // (4), looped (8), marker (32, value = the marker id; -1 otherwise).
    struct SpriteEventCallbackParameters {
        Sprite* mSprite;
        SharedPtr<SpriteAnimation> mAnimation;
        AnimationEventType mEvent;
        int mValue;
    };

    // What the load callback receives.
    struct SpriteLoadedCallbackParameters {
        std::string mPath;
        // 1 loaded (also for a missing file: no animations), 4 the file did not parse.
        int mResult;
        Sprite* mSprite;
    };

    static constexpr int kResultLoaded = 1;
    static constexpr int kResultBadFile = 4;

    // Angle in radians.
    Sprite(std::string const& name, Vector2 const& position, float angle, Vector2 const& scale, int groupID);
    // One animation of that name showing the texture at the given size; current,
    // not playing.
    Sprite(std::string const& name, SharedPtr<Texture> texture, Vector2 const& position, Vector2 const& size,
           float angle, std::string const& animationName, int groupID);
    Sprite(std::string const& name, SharedPtr<Texture> texture, Vector2 const& position, Vector2 const& size,
           float angle, Vector2 const& unused1, Vector2 const& unused2, std::string const& animationName,
           int groupID);
    // Copies every field: the copy shares the source's animations (their play state
    // included) and callbacks.
    Sprite(Sprite const& other);
    ~Sprite() override;

    // Loads the animations of a sprite file; the callback fires once they are all
    // loaded (inside this call in this program).
    void loadFromXML(std::string const& path, SharedPtr<Callback> loaded);
    void loadAnimationsFromXML(std::string const& path);

    // Stores under the animation's name (replacing one of that name); the first
    // animation of the map becomes current.
    SharedPtr<SpriteAnimation> addAnimation(SharedPtr<SpriteAnimation> animation);
    void removeAnimation(std::string const& name);
    SharedPtr<SpriteAnimation> getAnimation(std::string const& name) const;
    // Makes a found animation current without touching its state.
    SharedPtr<SpriteAnimation> setAnimation(std::string const& name);
    // Makes the animation current, plays it and reports AET_BEGAN (every time).
    SharedPtr<SpriteAnimation> playAnimation(std::string const& name);
    SharedPtr<SpriteAnimation> playAnimation(std::string const& name, float startTime);
    SharedPtr<SpriteAnimation> playAnimation(std::string const& name, float startTime,
                                             AnimationPlaybackMode mode, int loops);

    SharedPtr<SpriteAnimation> getCurrentAnimation() const { return mCurrentAnimation; }
    Vector2 getCurrentSize() const;
    std::map<std::string, SharedPtr<SpriteAnimation>> const& getAnimations() const { return mAnimations; }

    void setEventCallback(SharedPtr<Callback> callback) { mEventCallback = callback; }
    void setPath(std::string const& path) { mPath = path; }
    std::string const& getPath() const { return mPath; }
    void setTint(Color const& tint) { mTint = tint; }
    Color const& getTint() const { return mTint; }
    void setFlipped(bool flipped) { mFlipped = flipped; }
    bool isFlipped() const { return mFlipped; }
    // Marks a sprite drawn in screen coordinates (y down) through a parent whose y scale
    // is turned, as a skeleton in screen space is: its image is turned back upright.
    void setScreenSpace(bool screenSpace) { mScreenSpace = screenSpace; }
    bool isScreenSpace() const { return mScreenSpace; }

    // Advances the current animation and reports at most one event.
    void update(float dt);
    // The current frame as one four-vertex strip at the node's world depth.
    void draw(SpriteBatch* batch) override;

    void _fileRead(void* data);
    void _animationLoaded(void* data);

protected:
    std::string mPath;
    std::map<std::string, SharedPtr<SpriteAnimation>> mAnimations;
    SharedPtr<SpriteAnimation> mCurrentAnimation;
    // Animations still loading (plus one guard during loadFromXML).
    int mPendingLoads = 0;
    SharedPtr<Callback> mLoadCallback;
    // Callers of projectCurrentFrame pass it to mirror frame angles.
    bool mFlipped = false;
    bool mScreenSpace = false;
    // Multiplies every frame colour when drawn.
    Color mTint = Color::White;
    SharedPtr<Callback> mEventCallback;

private:
    Sprite& operator=(Sprite const&) = delete;
    void _reportLoaded(std::string const& path, int result);
    void _reportEvent(AnimationEventType event, int value);
};

} // namespace Vostrel
