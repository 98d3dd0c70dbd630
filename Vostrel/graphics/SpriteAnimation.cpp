#include "Vostrel/graphics/SpriteAnimation.h"

#include "Vostrel/core/BasicBinaryReader.h"
#include "Vostrel/core/BasicBinaryWriter.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/VectorTools.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/core/XML.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/graphics/TextureManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vostrel {

namespace {
constexpr float kQuarterTurn = 1.5707964f;
} // namespace

SpriteAnimation::SpriteAnimation() : mName("NO_NAME"), mNextMarker(mMarkers.end()) {}

SpriteAnimation::SpriteAnimation(std::string const& name, SharedPtr<Texture> texture, Vector2 const&,
                                 Vector2 const&, Vector2 const& size)
    : mName(name), mNextMarker(mMarkers.end()) {
    AnimationFrame frame;
    frame.mSize = size;
    frame.mTexture = texture;
    mFrames.push_back(frame);
}

SpriteAnimation::~SpriteAnimation() {}

// --- playback -----------------------------------------------------------------

int SpriteAnimation::_frameIndexFor(float time) const {
    float x = time * mFPS;
    int n = static_cast<int>(mFrames.size());
    if (!(x > 0.0f)) {
        return 0;
    }
    if (x >= static_cast<float>(n - 1)) {
        return n - 1;
    }
    return static_cast<int>(x);
}

int SpriteAnimation::update(float dt, int& markerId) {
    if (mFrames.empty() || !mPlaying) {
        return 0;
    }
    float const before = mCurrentTime;
    float t = before + dt * static_cast<float>(mDirection) * mSpeed;
    float const d = mDuration;
    float const n = static_cast<float>(mFrames.size());
    int result = 0;
    if (t >= d) {
        if (mPlaybackMode == APM_LOOP) {
            t -= d;
            mNextMarker = mMarkers.begin();
            result = AET_LOOPED;
        } else if (mPlaybackMode == APM_PING_PONG) {
            // The turn skips a second showing of the last frame.
            t = d - (t - d) - d / n;
            mDirection = -1;
            result = AET_LOOPED;
        } else {
            result = before < d ? AET_STOPPED : 0;
            t = d;
        }
    } else if (t <= 0.0f) {
        if (mPlaybackMode == APM_LOOP) {
            t += d;
            result = AET_LOOPED;
        } else if (mPlaybackMode == APM_PING_PONG) {
            t = d / n - t;
            mDirection = 1;
            result = AET_LOOPED;
        } else {
            result = before > 0.0f ? AET_STOPPED : 0;
            t = 0.0f;
        }
    }
    mCurrentTime = t;
    if (mNextMarker != mMarkers.end() && t >= mNextMarker->first) {
        markerId = mNextMarker->second.mId;
        ++mNextMarker;
        result = AET_MARKER;
    }
    mCurrentFrame = _frameIndexFor(t);
    return result;
}

void SpriteAnimation::_report(AnimationEventType event) {
    if (mEventCallback) {
        EventCallbackParameters params{this, event, -1};
        mEventCallback->invoke(&params);
    }
}

void SpriteAnimation::play() {
    bool wasPlaying = mPlaying;
    mPlaying = true;
    if (!wasPlaying) {
        _report(AET_BEGAN);
    }
}

bool SpriteAnimation::_start(float startTime) {
    bool wasPlaying = mPlaying;
    mPlaying = true;
    mCurrentTime = startTime;
    // A time a thousandth of a frame short of a frame boundary shows the next frame.
    float x = startTime * mFPS;
    float c = std::floor(x + 0.5f);
    float frame = (c - x <= 0.001f) ? c : std::trunc(x);
    int n = static_cast<int>(mFrames.size());
    if (!(frame > 0.0f) || n == 0) {
        mCurrentFrame = 0;
    } else if (frame >= static_cast<float>(n - 1)) {
        mCurrentFrame = n - 1;
    } else {
        mCurrentFrame = static_cast<int>(frame);
    }
    mNextMarker = mMarkers.lower_bound(startTime);
    return wasPlaying;
}

void SpriteAnimation::play(float startTime) {
    if (!_start(startTime)) {
        _report(AET_BEGAN);
    }
}

void SpriteAnimation::play(float startTime, AnimationPlaybackMode mode, int loops) {
    bool wasPlaying = _start(startTime);
    mPlaybackMode = mode;
    mLoopsLeft = static_cast<uint16_t>(loops);
    if (!wasPlaying) {
        _report(AET_BEGAN);
    }
}

void SpriteAnimation::pause() {
    bool wasPlaying = mPlaying;
    mPlaying = false;
    if (wasPlaying) {
        _report(AET_PAUSED);
    }
}

void SpriteAnimation::stop() {
    bool wasPlaying = mPlaying;
    mPlaying = false;
    mCurrentFrame = 0;
    mDirection = 1;
    mCurrentTime = 0.0f;
    mLoopsLeft = mLoopCount;
    mNextMarker = mMarkers.begin();
    if (wasPlaying) {
        _report(AET_STOPPED);
    }
}

void SpriteAnimation::addMarkerEvent(float time, int id) {
    mMarkers[time] = AnimationMarker{id};
    mNextMarker = mMarkers.begin();
}

void SpriteAnimation::clearMarkerEvents() {
    mMarkers.clear();
    mNextMarker = mMarkers.begin();
}

// --- frame queries ------------------------------------------------------------

Vector2 SpriteAnimation::getFrameSize() const {
    return mFrames.empty() ? Vector2::Zero : mFrames[static_cast<size_t>(mCurrentFrame)].mSize;
}

Vector2 SpriteAnimation::getCurrentFrameOffset() const {
    return mFrames.empty() ? Vector2::Zero : mFrames[static_cast<size_t>(mCurrentFrame)].mOffset;
}

Color SpriteAnimation::getCurrentFrameColor() const {
    return mFrames.empty() ? Color::White : mFrames[static_cast<size_t>(mCurrentFrame)].mColor;
}

Rect SpriteAnimation::getCurrentFrameUVs() const {
    if (mFrames.empty() || !mFrames[static_cast<size_t>(mCurrentFrame)].mTexture) {
        return Rect::UnitRect;
    }
    return mFrames[static_cast<size_t>(mCurrentFrame)].mTexture->getTextureRect();
}

SharedPtr<Texture> SpriteAnimation::getTexture() const {
    return mFrames.empty() ? SharedPtr<Texture>() : mFrames[static_cast<size_t>(mCurrentFrame)].mTexture;
}

void SpriteAnimation::setCurrentFrameOffset(Vector2 const& offset) {
    if (!mFrames.empty()) {
        mFrames[static_cast<size_t>(mCurrentFrame)].mOffset = offset;
    }
}

void SpriteAnimation::projectCurrentFrame(Vector2 const& position, float angle, Vector2 const& scale,
                                          Vector2& outPosition, float& outAngle, Vector2& outSize,
                                          Rect& outUVs, bool flipped) const {
    if (mFrames.empty()) {
        return;
    }
    AnimationFrame const& frame = mFrames[static_cast<size_t>(mCurrentFrame)];
    outSize = frame.mSize * scale;
    outAngle = angle + (flipped ? -1.0f : 1.0f) * frame.mAngle;
    outPosition = position + VectorTools::rotateVector(frame.mOffset * scale, angle);
    outUVs = frame.mTexture ? frame.mTexture->getTextureRect() : Rect::UnitRect;
}

AnimationPlaybackMode SpriteAnimation::_parsePlaybackMode(std::string const& word) {
    std::string w = StringHelper::toLower(word);
    if (w == "loop" || w == "loops") {
        return APM_LOOP;
    }
    if (w == "pingpong" || w == "pingpongs" || w == "pinpong") {
        return APM_PING_PONG;
    }
    return APM_ONCE;
}

// --- loading from a sprite file -----------------------------------------------

namespace {
bool isElement(xmlNodePtr node, char const* name) {
    return node && node->type == XML_ELEMENT_NODE && node->name &&
           std::strcmp(reinterpret_cast<char const*>(node->name), name) == 0;
}
} // namespace

void SpriteAnimation::parseXML(xmlNodePtr element) {
    mName = XML::parseString(element, "name");
    mPlaybackMode = _parsePlaybackMode(XML::parseString(element, "playbackMode"));
    mFPS = XML::parseFloat(element, "fps");
    mLoopCount = static_cast<uint16_t>(XML::parseInt(element, "loopCount"));
    mLoopsLeft = mLoopCount;
    bool hasAtlas = XML::attrExists(element, "atlas");
    bool hasTexture = !hasAtlas && XML::attrExists(element, "texture");
    if (hasAtlas) {
        mTextureName = XML::parseString(element, "atlas");
        mIsAtlas = true;
    } else if (hasTexture) {
        mTextureName = XML::parseString(element, "texture");
    }
    std::string basePath = XML::parseString(element, "textureBasePath");

    uint32_t total = 0;
    for (xmlNodePtr f = element ? element->children : nullptr; f; f = f->next) {
        if (!isElement(f, "Frame")) {
            continue;
        }
        FrameImport import;
        if (XML::attrExists(f, "name")) {
            import.mTextureName = basePath + XML::parseString(f, "name");
        }
        if (XML::attrExists(f, "repeat")) {
            int repeat = XML::parseInt(f, "repeat");
            import.mCount = repeat < 0 ? 0u : static_cast<uint32_t>(repeat) + 1u;
        }
        if (import.mCount > kMaxFrames - total) {
            Logger::printf("Vostrel", 3, "Animation [%s]: more than %u frames, the rest is dropped\n",
                           mName.c_str(), static_cast<unsigned>(kMaxFrames));
            import.mCount = kMaxFrames - total;
        }
        total += import.mCount;
        import.mOffset = XML::parseVector2(f, "offset");
        if (XML::attrExists(f, "angleDeg")) {
            import.mAngle = XML::parseFloat(f, "angleDeg") * kDegToRad;
        } else {
            import.mAngle = XML::parseFloat(f, "angleRad");
        }
        if (XML::attrExists(f, "scale")) {
            import.mScale = XML::parseVector2(f, "scale");
        }
        if (XML::attrExists(f, "color")) {
            import.mColor = XML::parseColor8bit(f, "color");
        }
        if (XML::attrExists(f, "alphaPercent")) {
            import.mColor *= XML::parseFloat(f, "alphaPercent");
        }
        mFrameImports.push_back(import);
    }
}

void SpriteAnimation::loadFromXML(xmlNodePtr element, SharedPtr<Callback> loaded) {
    mLoadedCallback = loaded;
    parseXML(element);
    bool hasAtlas = mIsAtlas;
    bool hasTexture = !mIsAtlas && XML::attrExists(element, "texture");
    TextureManager* textures = TextureManager::getManager();
    if (hasAtlas) {
        textures->loadTextureAtlas(mTextureName,
                                   CreateMemberCallbackPtr(*this, &SpriteAnimation::_atlasLoaded));
    } else if (hasTexture) {
        textures->getTexture(mTextureName, CreateMemberCallbackPtr(*this, &SpriteAnimation::_textureLoaded),
                             FileManager::PP_TryPlatformTags, false);
    } else {
        // Nothing to wait for: report it as loaded, without frames, so its sprite
        // finishes loading.
        Logger::printf("Vostrel", 3, "Animation [%s] names neither an atlas nor a texture\n", mName.c_str());
        mFrameImports.clear();
        _answerLoaded(1);
    }
}

void SpriteAnimation::_atlasLoaded(void* data) {
    auto* params = static_cast<TextureManager::AtlasLoadedCallbackParameters*>(data);
    int result = params->result;
    if (result == 1) {
        _loadFrames();
    } else {
        Logger::printf("Vostrel", 3, "Animation [%s]: atlas [%s] did not load (%d)\n", mName.c_str(),
                       mTextureName.c_str(), result);
    }
    _answerLoaded(result);
}

void SpriteAnimation::_textureLoaded(void* data) {
    auto* params = static_cast<TextureLoadedCallbackParameters*>(data);
    int result = params->result;
    if (result == 1) {
        _loadFrames();
    } else {
        Logger::printf("Vostrel", 3, "Animation [%s]: texture [%s] did not load (%d)\n", mName.c_str(),
                       mTextureName.c_str(), result);
    }
    _answerLoaded(result);
}

void SpriteAnimation::_answerLoaded(int result) {
    // The callback may take ownership of this animation; it is the last thing done.
    SharedPtr<Callback> loaded = mLoadedCallback;
    if (loaded) {
        AnimationLoadedCallbackParameters params{result, this};
        loaded->invoke(&params);
    }
}

void SpriteAnimation::_appendFrames(AnimationFrame const& frame, uint32_t count) {
    uint32_t room = kMaxFrames - static_cast<uint32_t>(std::min<size_t>(mFrames.size(), kMaxFrames));
    if (count > room) {
        Logger::printf("Vostrel", 3, "Animation [%s]: more than %u frames, the rest is dropped\n",
                       mName.c_str(), static_cast<unsigned>(kMaxFrames));
        count = room;
    }
    mFrames.insert(mFrames.end(), count, frame);
}

namespace {
SpriteAnimation::AnimationFrame blankFrame() {
    SpriteAnimation::AnimationFrame frame;
    frame.mSize = Vector2(1.0f, 1.0f);
    frame.mColor = Color(0, 0, 0, 0);
    return frame;
}

SpriteAnimation::AnimationFrame frameFor(SpriteAnimation::FrameImport const& import) {
    SpriteAnimation::AnimationFrame frame;
    SharedPtr<Texture> texture = TextureManager::getManager()->getTexture(
        import.mTextureName, SharedPtr<Callback>(), FileManager::PP_TryPlatformTags);
    frame.mOffset = import.mOffset;
    frame.mAngle = import.mAngle;
    if (texture) {
        if (texture->getFlags() & Texture::TF_HAS_OFFSET) {
            frame.mOffset += texture->getOffset();
        }
        if (texture->getFlags() & Texture::TF_ROTATED) {
            frame.mAngle += kQuarterTurn;
        }
        frame.mSize = import.mScale * texture->getContentSize();
    }
    frame.mColor = import.mColor;
    frame.mTexture = texture;
    return frame;
}
} // namespace

void SpriteAnimation::_finishFrames() {
    mDuration = mFrames.empty() ? 0.0f : static_cast<float>(mFrames.size()) / mFPS;
    mTextureName.clear();
}

void SpriteAnimation::_loadFrames() {
    for (FrameImport const& import : mFrameImports) {
        if (import.mTextureName.empty()) {
            _appendFrames(blankFrame(), import.mCount);
        } else if (import.mCount > 0) {
            _appendFrames(frameFor(import), import.mCount);
        }
    }
    mFrameImports.clear();
    _finishFrames();
}

// --- binary records -----------------------------------------------------------

bool SpriteAnimation::_readHeader(BasicBinaryReader& reader, std::string& atlas) {
    std::string name;
    atlas.clear();
    float fps = 0.0f;
    uint16_t loops = 0, mode = 0;
    reader.read(name);
    reader.read(atlas);
    reader.read(fps);
    reader.read(loops);
    reader.read(mode);
    if (reader.hasError()) {
        return false;
    }
    if (mode > APM_PING_PONG) {
        Logger::printf("Vostrel", 4, "sprite animation \"%s\": unknown playback mode %u", name.c_str(),
                       unsigned(mode));
        return false;
    }
    mName = name;
    mFPS = fps;
    mLoopCount = loops;
    mLoopsLeft = loops;
    mPlaybackMode = static_cast<AnimationPlaybackMode>(mode);
    return true;
}

bool SpriteAnimation::_readFrameImport(BasicBinaryReader& reader, FrameImport& out) {
    out.mTextureName.clear();
    reader.read(out.mTextureName);
    reader.read(out.mOffset);
    reader.read(out.mScale);
    reader.read(out.mAngle);
    reader.read(out.mColor);
    reader.read(out.mCount);
    return !reader.hasError();
}

namespace {
// The smallest frame description: an empty name, 24 bytes of values and the count.
constexpr uint64_t kMinFrameRecord = 4 + 24 + 4;

bool readDescriptionCount(BasicBinaryReader& reader, uint32_t& count) {
    if (!reader.read(count)) {
        return false;
    }
    if (count > reader.bytesLeft() / kMinFrameRecord) {
        // More descriptions than the bytes left can hold: the record is broken.
        reader.mError = true;
        return false;
    }
    return true;
}
} // namespace

bool SpriteAnimation::read(BasicBinaryReader& reader) {
    std::string atlas;
    uint32_t count = 0;
    if (!_readHeader(reader, atlas) || !readDescriptionCount(reader, count)) {
        return false;
    }
    if (!atlas.empty()) {
        mTextureName = atlas;
        mIsAtlas = true;
        TextureManager::getManager()->loadTextureAtlas(atlas, SharedPtr<Callback>());
    }
    bool ok = true;
    for (uint32_t i = 0; i < count; ++i) {
        FrameImport import;
        if (!_readFrameImport(reader, import)) {
            ok = false;
            break;
        }
        if (import.mTextureName.empty()) {
            _appendFrames(blankFrame(), import.mCount);
        } else if (import.mCount > 0) {
            _appendFrames(frameFor(import), import.mCount);
        }
    }
    _finishFrames();
    return ok;
}

bool SpriteAnimation::readMunger(BasicBinaryReader& reader) {
    std::string atlas;
    uint32_t count = 0;
    if (!_readHeader(reader, atlas) || !readDescriptionCount(reader, count)) {
        return false;
    }
    mTextureName = atlas;
    mIsAtlas = !atlas.empty();
    for (uint32_t i = 0; i < count; ++i) {
        FrameImport import;
        if (!_readFrameImport(reader, import)) {
            return false;
        }
        mFrameImports.push_back(import);
    }
    return true;
}

void SpriteAnimation::write(BasicBinaryWriter& writer) const {
    writer.write(mName);
    writer.write(mTextureName);
    writer.write(mFPS);
    writer.write(mLoopCount);
    writer.write(static_cast<uint16_t>(mPlaybackMode));
    writer.write(static_cast<uint32_t>(mFrameImports.size()));
    for (FrameImport const& import : mFrameImports) {
        writer.write(import.mTextureName);
        writer.write(import.mOffset);
        writer.write(import.mScale);
        writer.write(import.mAngle);
        writer.write(import.mColor);
        writer.write(import.mCount);
    }
}

} // namespace Vostrel
