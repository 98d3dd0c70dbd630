// One frame animation of a sprite: its frames (texture, offset, size, angle,
// colour), expanded to one entry per shown frame, with frame timing, playback
// modes and time markers. Built from a sprite file's "Animation" element or a
// binary animation record of a sprite collection.
#pragma once

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Color.h"
#include "Vostrel/core/Rect.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"

#include <libxml/tree.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Vostrel {

class BasicBinaryReader;
class BasicBinaryWriter;
class Texture;

// Shared with the skeleton animations.
enum AnimationPlaybackMode {
    APM_ONCE = 0,     // play to the end and hold
    APM_LOOP = 1,     // wrap around
    APM_PING_PONG = 2 // reverse direction at each end
};

// Animation event codes, as bits.
enum AnimationEventType {
    AET_BEGAN = 1,
    AET_PAUSED = 2,
    AET_STOPPED = 4,
    AET_LOOPED = 8,
    AET_FINISHED = 16, // skeleton animations only; sprites never report it
    AET_MARKER = 32,
};

class SpriteAnimation {
public:
    // One shown frame.
    struct AnimationFrame {
        // From the sprite's origin, in sprite units.
        Vector2 mOffset;
        Vector2 mSize;
        // Radians.
        float mAngle = 0.0f;
        Color mColor = Color::White;
        SharedPtr<Texture> mTexture;
    };

    // One frame description as a file gives it, waiting for its texture.
    struct FrameImport {
        std::string mTextureName;
        Vector2 mOffset;
        Vector2 mScale = Vector2(1.0f, 1.0f);
        // Radians.
        float mAngle = 0.0f;
        Color mColor = Color::White;
        // How many consecutive frames it fills.
        uint32_t mCount = 1;
    };

    struct AnimationMarker {
        int mId;
    };

    // What the loaded callback receives.
    struct AnimationLoadedCallbackParameters {
        // The result of the texture or atlas request (1 loaded).
        int mResult;
        SpriteAnimation* mAnimation;
    };

    // What the animation's own event callback receives (play, pause, stop).
    struct EventCallbackParameters {
        SpriteAnimation* mAnimation;
        AnimationEventType mEvent;
        int mValue;
    };

    // An animation asking for more frames than this is cut to it (with a log line),
    // so a broken file cannot exhaust memory.
    static constexpr uint32_t kMaxFrames = 4096;

    SpriteAnimation();
    // One frame of the given size showing the texture; the two unnamed vectors are
    // accepted and ignored. The duration stays 0.
    SpriteAnimation(std::string const& name, SharedPtr<Texture> texture, Vector2 const&, Vector2 const&,
                    Vector2 const& size);
    ~SpriteAnimation();

    // Advances a playing animation with frames; returns 0, AET_STOPPED, AET_LOOPED or
    // AET_MARKER (then markerId receives the marker's id).
    int update(float dt, int& markerId);

    void play();
    void play(float startTime);
    void play(float startTime, AnimationPlaybackMode mode, int loops);
    void pause();
    void stop();

    // Sets the marker at that time (replacing one there) and rewinds to the first.
    void addMarkerEvent(float time, int id);
    void clearMarkerEvents();

    // Current-frame queries; neutral values without frames.
    Vector2 getFrameSize() const;
    Vector2 getCurrentFrameOffset() const;
    Color getCurrentFrameColor() const;
    Rect getCurrentFrameUVs() const;
    SharedPtr<Texture> getTexture() const;
    void setCurrentFrameOffset(Vector2 const& offset);
    std::string const& getName() const { return mName; }

    // Where and how the current frame is drawn for a sprite at position, angle
    // (radians) and scale; flipped mirrors the frame angle. Without frames nothing
    // is written.
    void projectCurrentFrame(Vector2 const& position, float angle, Vector2 const& scale, Vector2& outPosition,
                             float& outAngle, Vector2& outSize, Rect& outUVs, bool flipped) const;

    // Reads an "Animation" element and requests its atlas or texture; the loaded
    // callback is answered once the frames are built (or the request failed). An
    // element with neither "atlas" nor "texture" is answered at once as loaded,
    // without frames.
    void loadFromXML(xmlNodePtr animationElement, SharedPtr<Callback> loaded);
    // Reads an "Animation" element into the fields and frame imports without
    // loading anything (the first half of loadFromXML; content tools use it alone).
    void parseXML(xmlNodePtr animationElement);
    // A binary animation record, frames built at once. False (with what was read so
    // far kept) when the record is cut short.
    bool read(BasicBinaryReader& reader);
    // The same record into the frame imports, nothing loaded (content tools).
    bool readMunger(BasicBinaryReader& reader);
    // The frame imports as a binary animation record.
    void write(BasicBinaryWriter& writer) const;

    // "loop"/"loops" give APM_LOOP; "pingpong", "pingpongs" and "pinpong" give
    // APM_PING_PONG, in any case; everything else APM_ONCE.
    static AnimationPlaybackMode _parsePlaybackMode(std::string const& word);

    // Builds the frames from the frame imports, then clears them.
    void _loadFrames();
    void _atlasLoaded(void* data);
    void _textureLoaded(void* data);

    std::string mName;
    bool mPlaying = false;
    // The texture name names an atlas rather than a single texture.
    bool mIsAtlas = false;
    AnimationPlaybackMode mPlaybackMode = APM_LOOP;
    float mFPS = 1.0f;
    std::vector<AnimationFrame> mFrames;
    int mCurrentFrame = 0;
    float mCurrentTime = 0.0f;
    int mDirection = 1;
    float mSpeed = 1.0f;
    float mDuration = 0.0f;
    uint16_t mLoopCount = 0;
    uint16_t mLoopsLeft = 0;
    // Not used for drawing.
    Color mColor = Color::White;
    std::map<float, AnimationMarker> mMarkers;
    std::map<float, AnimationMarker>::iterator mNextMarker;
    SharedPtr<Callback> mEventCallback;
    std::vector<FrameImport> mFrameImports;
    std::string mTextureName;
    SharedPtr<Callback> mLoadedCallback;

private:
    SpriteAnimation(SpriteAnimation const&) = delete;
    SpriteAnimation& operator=(SpriteAnimation const&) = delete;

    void _report(AnimationEventType event);
    // Steps of play with a start time; returns whether it was playing.
    bool _start(float startTime);
    void _answerLoaded(int result);
    int _frameIndexFor(float time) const;
    void _appendFrames(AnimationFrame const& frame, uint32_t count);
    void _finishFrames();
    // Reads fields 1 to 5; false when cut short.
    bool _readHeader(BasicBinaryReader& reader, std::string& atlas);
    bool _readFrameImport(BasicBinaryReader& reader, FrameImport& out);
};

} // namespace Vostrel
