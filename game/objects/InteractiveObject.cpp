/*
 * Loads an interactive object from its description, applies its properties, and then moves, sounds
 * and draws it. Loading runs from init or initFromBuffer through _fileLoaded, and for sprites
 * through _spriteLoaded, until mPendingLoads reaches zero and _finishLoading builds the shapes and
 * calls the completion callback. setProperties turns property lists into fields, and update uses
 * those fields to step gravity or motor, drag, constraints, shape and sprites in a fixed order.
 * Touch handlers just record a drag target that the next update chases. Loop sounds are not played
 * here; their wanted states are written into maps of the world, keyed by mIdentity.
 */
#include "game/objects/InteractiveObject.h"

#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/FileReadAnswer.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/XML.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/graphics/SpriteAnimation.h"
#include "Vostrel/sound/SoundEffectInstance.h"
#include "Vostrel/sound/SoundManager.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstants.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace Tumbel {

using Vostrel::PropertyList;
using Vostrel::Sprite;
using Vostrel::Vector2;
using EffectState = Vostrel::SoundEffectInstance::EffectState;

namespace {

constexpr char const* kTag = "InteractiveObject";

bool has(PropertyList const& list, char const* key) {
    return list.keyExists(key);
}

int intOf(PropertyList const& list, std::string const& key) {
    return list[key].asInt();
}

// A number from content made usable: one that is not finite is 0, one past the range is
// clamped to it (see kMaxMagnitude).
float finite(float v) {
    if (!std::isfinite(v)) {
        return 0.0f;
    }
    return std::max(-InteractiveObject::kMaxMagnitude, std::min(v, InteractiveObject::kMaxMagnitude));
}

// Numbers read through here have passed finite, so arithmetic on them starts from finite, bounded
// values.
float floatOf(PropertyList const& list, std::string const& key) {
    return finite(list[key].asFloat());
}

Vector2 vectorOf(PropertyList const& list, std::string const& key) {
    Vector2 const v = list[key].asVector2();
    return Vector2(finite(v.x), finite(v.y));
}

// Space-separated integers; words that are not numbers are skipped.
std::vector<int> indexList(std::string const& text) {
    std::vector<int> out;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        char* end = nullptr;
        long v = std::strtol(word.c_str(), &end, 10);
        // A word counts when strtol consumed it to its end, so "0 2 x 5b 7" gives 0, 2 and 7. The
        // range test also drops the extreme value strtol returns on overflow, and keeps the cast
        // to int lossless.
        if (end != word.c_str() && *end == '\0' && v >= -1000000 && v <= 1000000) {
            out.push_back(static_cast<int>(v));
        }
    }
    return out;
}

std::string numbered(char const* word, int i) {
    return std::string(word) + std::to_string(i);
}

// An id without an entry reads as playing, and the lookup does not insert one. The state code
// below relies on this: a motor that stands still on its first update gets an explicit paused
// entry.
EffectState readState(std::map<int, EffectState> const& map, int id) {
    auto it = map.find(id);
    return it == map.end() ? Vostrel::SoundEffectInstance::ES_Playing : it->second;
}

} // namespace

std::map<std::string, Vostrel::SharedPtr<Vostrel::Callback>> InteractiveObject::mPropertiesCallbacks;

ObjectScreenHooks& InteractiveObject::screenHooks() {
    // Built on the first call and shared by all objects, so hooks set once apply to each of them.
    static ObjectScreenHooks hooks;
    return hooks;
}

InteractiveObject::InteractiveObject(Vector2 const& position, float angle, Vector2 const& scale, int identity,
                                     bool active, bool interactive)
    : mInteractive(interactive), mActive(active),
      mBrokenSpeedMultiplier(TumbelConstants::BROKEN_SWITCH_SPEED_MULTIPLIER),
      mMaxDragSpeed(TumbelConstants::INTERACTIVE_OBJECT_MAX_DRAG_VEL), mIdentity(identity) {
    setLocalPosition2D(position);
    setLocalAngleZ(angle);
    setLocalScale2D(scale);
    // The local transform must be set before this, since the world pose is derived from it. Last
    // and reference pose start out equal, so no movement is seen before the first update.
    // mRestAngle keeps the local angle, not the world one.
    mLastWorldPosition = getWorldPosition2D();
    mReferenceWorldPosition = mLastWorldPosition;
    mLastAngle = getWorldAngleZ();
    mReferenceAngle = mLastAngle;
    mRestAngle = angle;
}

InteractiveObject::~InteractiveObject() {
    mCompletionCallback = Vostrel::SharedPtr<Vostrel::Callback>();
    mTouchSprites.clear();
    // Sprites go before the pump nodes: a pumped sprite hangs below such a node, and getParent
    // must still find it alive. Each one is detached before it is deleted so that its parent keeps
    // no dangling child.
    for (auto it = mBackgroundSprites.rbegin(); it != mBackgroundSprites.rend(); ++it) {
        if (it->mSprite->getParent()) {
            it->mSprite->getParent()->removeChild(it->mSprite);
        }
        delete it->mSprite;
    }
    mBackgroundSprites.clear();
    for (auto it = mMainSprites.rbegin(); it != mMainSprites.rend(); ++it) {
        if (it->mSprite->getParent()) {
            it->mSprite->getParent()->removeChild(it->mSprite);
        }
        delete it->mSprite;
    }
    mMainSprites.clear();
    for (std::vector<Vostrel::Node*>* list : {&mMainPumpNodes, &mBackgroundPumpNodes}) {
        for (auto it = list->rbegin(); it != list->rend(); ++it) {
            if ((*it)->getParent()) {
                (*it)->getParent()->removeChild(*it);
            }
            delete *it;
        }
        list->clear();
    }
    // Both ends of the converter link are cut. Users that still point here lose their pointer, and
    // this object leaves the user set of its own converter; otherwise either side would keep a
    // pointer to a deleted object.
    for (InteractiveObject* user : mConverterUsers) {
        if (user->mConverter == this) {
            user->mConverter = nullptr;
        }
    }
    if (mConverter) {
        mConverter->mConverterUsers.erase(this);
    }
}

// ---------------------------------------------------------------- loading

void InteractiveObject::init(std::string const& fileName, PropertyList const& levelProperties,
                             Vostrel::SharedPtr<Vostrel::Callback> completion) {
    mCompletionCallback = completion;
    mPendingLoads = 0;
    mFileName = fileName;
    Vostrel::FileManager::getInstancePtr()->readFile(
        fileName, Vostrel::CreateMemberCallbackPtr(*this, &InteractiveObject::_fileLoaded), levelProperties,
        Vostrel::FileManager::PP_ExactName);
}

// Feeds a buffer in memory through the same path as a file by filling in a successful read answer.
// The bytes are copied into a new array, with at least one byte allocated for an empty buffer.
// _fileLoaded is called directly, so the description has been handled on return, though sprites
// may still be loading. mFileName is not set here, so log lines show whatever it held before.
void InteractiveObject::initFromBuffer(char const* buffer, unsigned length,
                                       PropertyList const& levelProperties,
                                       Vostrel::SharedPtr<Vostrel::Callback> completion) {
    mCompletionCallback = completion;
    mPendingLoads = 0;
    Vostrel::FileManager::ReadFileCallbackParameters read;
    read.mResult = Vostrel::FileManager::kResultRead;
    read.mPath = mFileName;
    read.mLength = length;
    read.mBuffer = new char[length > 0 ? length : 1];
    std::copy(buffer, buffer + length, read.mBuffer);
    read.mUserData = &levelProperties;
    _fileLoaded(&read);
}

void InteractiveObject::_fileLoaded(void* data) {
    Vostrel::FileReadAnswer read(data, "InteractiveObject");
    int result = read.result();
    // The file itself is one pending load; each sprite adds one.
    ++mPendingLoads;
    if (result == Vostrel::FileManager::kResultRead) {
        xmlDocPtr doc = nullptr;
        xmlNodePtr root = nullptr;
        if (read.length() > kMaxFileBytes) {
            Vostrel::Logger::printf(kTag, 4, "Object file [%s] is %u bytes, over the limit; not loaded\n",
                                    mFileName.c_str(), read.length());
        } else if (read.isRead()) {
            root = Vostrel::XML::loadDocMemory(read.data(), read.length(), "InteractiveObject", doc);
        }
        if (!root) {
            Vostrel::Logger::printf(kTag, 4, "Object file [%s] is not an object description\n",
                                    mFileName.c_str());
            // Any result other than 1 makes _finishLoading skip the shape setup and pass the
            // failure to the completion callback.
            result = 4;
        } else {
            _readDescription(doc, root);
            _initFromXML(doc, root);
            Vostrel::XML::cleanupDoc(doc);
            // The level's properties come after the description has been read, so they can
            // override values it set and can refer to its sprites by index.
            if (read.record()->mUserData) {
                setProperties(*read.record()->mUserData);
            }
        }
    } else {
        Vostrel::Logger::printf(kTag, 4, "Object file [%s] could not be read (%d)\n", mFileName.c_str(),
                                result);
    }
    // Gives back the load counted for the file. With two sprites the count goes from 1 to 3; if
    // both answer during parsing it drops to 1, and loading ends here. If they answer later, it
    // stands at 2 now and the second answer ends loading in _spriteLoaded. Without the file's own
    // count, early answers could finish the object before its properties were applied.
    --mPendingLoads;
    if (mPendingLoads != 0 && result == 1) {
        return; // sprites are still loading
    }
    _finishLoading(result);
}

// Matches the answer to its record, main sprites first, and counts it once. A sprite that failed
// is counted as well: mLoaded notes the failure, but the object still finishes with result 1.
void InteractiveObject::_spriteLoaded(void* data) {
    auto* loaded = static_cast<Sprite::SpriteLoadedCallbackParameters*>(data);
    Sprite* sprite = loaded->mSprite;
    SpriteRecord* record = nullptr;
    for (SpriteRecord& r : mMainSprites) {
        if (r.mSprite == sprite) {
            record = &r;
            break;
        }
    }
    if (!record) {
        for (SpriteRecord& r : mBackgroundSprites) {
            if (r.mSprite == sprite) {
                record = &r;
                break;
            }
        }
    }
    if (!record || record->mAnswered) {
        return; // not one of ours, or already counted
    }
    record->mAnswered = true;
    record->mLoaded = loaded->mResult == Sprite::kResultLoaded;
    Vector2 const frame = sprite->getCurrentSize();
    // A frame without size keeps the scale it was given.
    if (frame.x != 0.0f && frame.y != 0.0f) {
        // Turns the scale from a wanted size into a factor on the frame. A wanted size of 2 by 1
        // on a 64 by 32 frame becomes 0.03125 on both axes, and frame times scale gives 2 by 1
        // again. This must happen once per sprite, which the mAnswered test ensures.
        sprite->setLocalScale2D(sprite->getLocalScale2D() / frame);
    }
    _spriteHasLoaded(sprite);
    if (mPendingLoads <= 0) {
        return; // a late answer after loading ended
    }
    --mPendingLoads;
    if (mPendingLoads == 0) {
        _finishLoading(1);
    }
}

// On success the global shape is updated before the vacuum is built and _initFinished is called,
// so that hook sees a complete object. On failure the callback alone runs, with the result code.
void InteractiveObject::_finishLoading(int result) {
    if (result == 1) {
        _updateGlobalShape(true, false);
        _buildVaccuum();
        _initFinished();
    }
    // The local copy keeps the callback alive while it runs, even if it starts a new init that
    // replaces the member.
    Vostrel::SharedPtr<Vostrel::Callback> callback = mCompletionCallback;
    if (callback) {
        InitCallbackParameters parameters{result, this};
        callback->invoke(&parameters);
    }
}

// ---------------------------------------------------------------- properties

void InteractiveObject::_readMotorLists(PropertyList const& properties) {
    // One entry per path point plus one, so an object without a path still has one entry.
    // _readPinAndPath must have run first, because the sizes come from mPath. Each call starts
    // again from the defaults; values from an earlier property list are not kept.
    size_t const n = mPath.size() + 1;
    mMoveSpeeds.assign(n, 1.0f);
    mWaitTimes.assign(n, 0.0f);
    mTurnSpeeds.assign(n, 0.0f);
    mWaitTurns.assign(n, 0.0f);
    mBrokenSpeedMultiplier = TumbelConstants::BROKEN_SWITCH_SPEED_MULTIPLIER;
    // True when the second path point is not left of the first: a path from x 0 to x 3 gives true,
    // one from 3 to 0 gives false. Equal x counts as reversed, and fewer than two points do not.
    mGearReversed = mPath.size() >= 2 && !(mPath[1].x < mPath[0].x);

    // The bare key fills the whole list, then numbered keys replace single entries up to the first
    // gap. With three entries, MotorMoveSpeed 2 and MotorMoveSpeed0 5 give 5, 2, 2. If
    // MotorMoveSpeed1 is missing, MotorMoveSpeed2 is not looked at. The factor turns degrees into
    // radians for the turn lists.
    auto readList = [&](char const* word, std::vector<float>& list, float factor) {
        if (has(properties, word)) {
            std::fill(list.begin(), list.end(), floatOf(properties, word) * factor);
        }
        for (size_t i = 0; i < list.size(); ++i) {
            std::string const key = numbered(word, static_cast<int>(i));
            if (!properties.keyExists(key)) {
                break;
            }
            list[i] = floatOf(properties, key) * factor;
        }
    };
    readList("MotorMoveSpeed", mMoveSpeeds, 1.0f);
    if (has(properties, "BrokenMotorSpeedMultiplier")) {
        mBrokenSpeedMultiplier = floatOf(properties, "BrokenMotorSpeedMultiplier");
    }
    readList("MotorWaitTime", mWaitTimes, 1.0f);
    readList("MotorTurnSpeed", mTurnSpeeds, kDegToRad);
    readList("MotorWaitTurn", mWaitTurns, kDegToRad);
}

void InteractiveObject::_readVacuumProperties(PropertyList const& properties) {
    // IgnoreVacuum set to 1 wins over any other vacuum key in the same list, which is then not
    // read.
    if (has(properties, "IgnoreVacuum") && intOf(properties, "IgnoreVacuum") == 1) {
        _removeVacuumShape();
        return;
    }
    // At least one of these keys must be present for the rest to be read. VacuumBaseAngle,
    // VacuumBlows and the two centre offsets have no effect on their own.
    static char const* const kTriggers[] = {"VacuumMaxD",     "VacuumForce",        "VacuumMaxForce",
                                            "VacuumOn",       "VacuumFriction",     "VacuumMinAngle",
                                            "VacuumMaxAngle", "VacuumRaycastOffset"};
    bool read = false;
    for (char const* key : kTriggers) {
        read = read || has(properties, key);
    }
    if (!read) {
        return;
    }
    auto readFloat = [&](char const* key, float& field) {
        if (has(properties, key)) {
            field = floatOf(properties, key);
        }
    };
    readFloat("VacuumMaxD", mVacuumMaxD);
    readFloat("VacuumMinAngle", mVacuumMinAngle);
    readFloat("VacuumMaxAngle", mVacuumMaxAngle);
    readFloat("VacuumForce", mVacuumForce);
    readFloat("VacuumMaxForce", mVacuumMaxForce);
    readFloat("VacuumBaseAngle", mVacuumBaseAngle);
    if (has(properties, "VacuumOn")) {
        mVacuumOn = intOf(properties, "VacuumOn") == 1;
    }
    if (has(properties, "VacuumBlows")) {
        mVacuumBlows = intOf(properties, "VacuumBlows") == 1;
    }
    if (has(properties, "VacuumCenterOffsetA")) {
        mVacuumCenterOffsetA = vectorOf(properties, "VacuumCenterOffsetA");
        // A sets both ends and B then replaces its own, so the order of these two blocks matters.
        // With A alone the two offsets coincide.
        mVacuumCenterOffsetB = mVacuumCenterOffsetA;
    }
    if (has(properties, "VacuumCenterOffsetB")) {
        mVacuumCenterOffsetB = vectorOf(properties, "VacuumCenterOffsetB");
    }
    readFloat("VacuumFriction", mVacuumFriction);
    readFloat("VacuumRaycastOffset", mVacuumRaycastOffset);
    // Marks that a shape is wanted without building it. An index that already refers to a shape is
    // left alone, so a second property list does not discard it.
    if (mVacuumShapeIndex == -1) {
        mVacuumShapeIndex = kVacuumPending;
    }
}

void InteractiveObject::_applyPumpIndices(PropertyList const& properties) {
    std::vector<int> const indices = indexList(properties["PumpIndices"].asString());
    // PumpOffset and PumpIsBG are numbered by place in the list, not by sprite index. For
    // PumpIndices "3 5", PumpOffset0 belongs to sprite 3 and PumpOffset1 to sprite 5. An index
    // outside its sprite list is skipped but still uses up its number.
    for (size_t m = 0; m < indices.size(); ++m) {
        int const mi = static_cast<int>(m);
        std::string const offsetKey = numbered("PumpOffset", mi);
        std::string const bgKey = numbered("PumpIsBG", mi);
        Vector2 const offset =
            properties.keyExists(offsetKey) ? vectorOf(properties, offsetKey) : Vector2::Zero;
        bool const background = properties.keyExists(bgKey) && intOf(properties, bgKey) == 1;
        std::vector<SpriteRecord>& list = background ? mBackgroundSprites : mMainSprites;
        int const index = indices[m];
        if (index < 0 || index >= static_cast<int>(list.size())) {
            continue;
        }
        Sprite* sprite = list[static_cast<size_t>(index)].mSprite;
        // The world position is taken before the sprite changes parent and is turned back into
        // node coordinates once it hangs below the node. The sprite thus stays in place, while the
        // pulse in update scales it around the node's offset. The node has to be attached to this
        // object before that conversion, since its world transform depends on it.
        Vector2 const world = sprite->getWorldPosition2D();
        auto* node = new Vostrel::Node("PumpOffsetNode", -1);
        node->setLocalPosition2D(offset);
        node->setLocalAngleZ(0.0f);
        node->setLocalScale2D(Vector2(1.0f, 1.0f));
        addChild(node);
        if (sprite->getParent()) {
            sprite->getParent()->removeChild(sprite);
        }
        node->addChild(sprite);
        sprite->setLocalPosition2D(node->inverseTransformPoint(world));
        (background ? mBackgroundPumpNodes : mMainPumpNodes).push_back(node);
    }
}

int InteractiveObject::readTemperatureMode(PropertyList const& properties, int current) {
    Vostrel::Property const* value = properties.getValueForKey("FluidTemperature");
    if (!value) {
        return current;
    }
    // The position in this table is the returned mode and must match the values of
    // Generator::TemperatureMode: "Cold" is lowered to "cold" and gives 2, which is TM_COLD. A
    // missing key or an unknown word keeps the current mode.
    static char const* const kModes[] = {"normal", "hot", "cold", "any"};
    std::string const mode = Vostrel::StringHelper::toLower(value->asString());
    for (int m = 0; m < 4; ++m) {
        if (mode == kModes[m]) {
            return m;
        }
    }
    return current;
}

void InteractiveObject::_readPinAndPath(PropertyList const& properties) {
    if (has(properties, "PinOffset")) {
        // The pin offset is scaled by the object but not turned by its angle. Limits are given in
        // degrees, default to -90 and 90, and are passed on in radians.
        Vector2 const pin = getWorldPosition2D() + vectorOf(properties, "PinOffset") * getLocalScale2D();
        float const minimum = has(properties, "PinMinAngle") ? floatOf(properties, "PinMinAngle") : -90.0f;
        float const maximum = has(properties, "PinMaxAngle") ? floatOf(properties, "PinMaxAngle") : 90.0f;
        constrainRotation(pin, minimum * kDegToRad, maximum * kDegToRad);
    }
    bool const global = has(properties, "PathIsGlobal") && intOf(properties, "PathIsGlobal") != 0;
    if (has(properties, "PathPos0")) {
        std::vector<Vector2> path;
        Vector2 const origin = getWorldPosition2D();
        Vector2 const scale = getWorldScale2D();
        // Points are numbered from 0 and end at the first gap. Unless PathIsGlobal is set they are
        // relative to where the object stands now: with origin (10, 5) and scale (2, 2), the point
        // (1, 0) becomes (12, 5). Moving the object later does not convert them again.
        for (int i = 0;; ++i) {
            std::string const key = numbered("PathPos", i);
            if (!properties.keyExists(key)) {
                break;
            }
            Vector2 const point = vectorOf(properties, key);
            path.push_back(global ? point : origin + point * scale);
        }
        constrainToPath(path);
    }
    if (has(properties, "PathIsClosed")) {
        mPathClosed = intOf(properties, "PathIsClosed") != 0;
    }
}

void InteractiveObject::_readMotorProperties(PropertyList const& properties) {
    // Ping-pong and breakable exclude each other: switching one on switches the other off.
    // MotorBreakable is read second, so it wins when a list turns on both.
    if (has(properties, "MotorPingPong")) {
        mMotorPingPong = intOf(properties, "MotorPingPong") != 0;
        if (mMotorPingPong) {
            mMotorBreakable = false;
        }
    }
    if (has(properties, "MotorBreakable")) {
        mMotorBreakable = intOf(properties, "MotorBreakable") != 0;
        if (mMotorBreakable) {
            mMotorPingPong = false;
        }
    }
    if (has(properties, "GearIndex")) {
        mGearIndex = intOf(properties, "GearIndex");
    }
    if (has(properties, "DegreesPerSecond")) {
        mRotationSpeed = floatOf(properties, "DegreesPerSecond") * kDegToRad;
    }
    // Each of the three known words also starts the motor; any other word changes nothing.
    if (has(properties, "SwitchBehavior")) {
        std::string const behavior = properties["SwitchBehavior"].asString();
        if (behavior == "ReverseDirection") {
            mSwitchBehavior = SB_REVERSE;
            mMotorRunning = true;
        } else if (behavior == "Pause") {
            mSwitchBehavior = SB_PAUSE;
            mMotorRunning = true;
        } else if (behavior == "Gravity") {
            mSwitchBehavior = SB_GRAVITY;
            mMotorRunning = true;
            mRotationSign = -1.0f;
            if (has(properties, "MaxRelativeAngle")) {
                float const limit = std::fabs(floatOf(properties, "MaxRelativeAngle")) * kDegToRad;
                // The limit takes the sign of the rotation speed, so DegreesPerSecond has to be
                // read above. With -45 degrees per second and MaxRelativeAngle 30, the limit is
                // about -0.52 radians.
                mMaxRelativeAngle = mRotationSpeed < 0.0f ? -limit : limit;
            }
        }
    }
    if (has(properties, "ClearMaterialGrid")) {
        mClearMaterialGrid = intOf(properties, "ClearMaterialGrid") != 0;
    }
    if (mMotorRunning && !has(properties, "DegreesPerSecond") && !has(properties, "SwitchBehavior")) {
        _inferMotorPosition();
    }
}

void InteractiveObject::setProperties(PropertyList const& properties) {
    // The new entries are merged into mProperties, but the code below reads the passed list alone.
    // A key it lacks therefore mostly leaves its field as it was; the motor lists are the
    // exception, as they are reset. The calls are ordered: the path before the motor lists it
    // sizes, and the motor settings before MotorOn.
    for (auto const& entry : properties) {
        mProperties.setValueForKey(entry.first, entry.second);
    }

    if (has(properties, "Parent")) {
        mParentName = properties["Parent"].asString();
    }
    if (has(properties, "Interactive")) {
        mInteractive = intOf(properties, "Interactive") != 0;
    }
    if (has(properties, "VelDamping")) {
        mVelDamping = floatOf(properties, "VelDamping");
    }
    if (has(properties, "OmegaDamping")) {
        mOmegaDamping = floatOf(properties, "OmegaDamping");
    }
    if (has(properties, "MaxDragVelocity")) {
        mMaxDragSpeed = floatOf(properties, "MaxDragVelocity");
    }
    if (has(properties, "Draggable")) {
        mDraggable = intOf(properties, "Draggable") != 0;
    }
    if (has(properties, "Mute")) {
        mMute = intOf(properties, "Mute") != 0;
    }
    if (has(properties, "NoPulse")) {
        mPulseEnabled = intOf(properties, "NoPulse") == 0;
    }
    _readPinAndPath(properties);
    if (has(properties, "GravityScale")) {
        mGravityScale = floatOf(properties, "GravityScale");
    }
    if (has(properties, "FluidsCollide")) {
        mFluidsCollide = intOf(properties, "FluidsCollide") != 0;
    }

    _readMotorLists(properties);

    _readMotorProperties(properties);

    _readVacuumProperties(properties);

    for (int i = 0;; ++i) {
        std::string const key = numbered("Timer", i);
        if (!properties.keyExists(key)) {
            break;
        }
        Vector2 const entry = vectorOf(properties, key);
        // The first component is a flag cut at 0.5 and the second is the time, so Timer0 as (1,
        // 2.5) passes true and 2.5.
        addTimeQueueEntry(entry.x > 0.5f, entry.y);
    }
    if (has(properties, "MotorOn")) {
        setMotorOn(intOf(properties, "MotorOn") != 0);
    }
    if (has(properties, "IgnoreInEditorObjectSelect")) {
        mIgnoreInEditorObjectSelect = intOf(properties, "IgnoreInEditorObjectSelect") == 1;
    }
    if (has(properties, "PumpIndices")) {
        _applyPumpIndices(properties);
    }
    if (has(properties, "TouchSprites")) {
        // Indices are added to those from earlier calls and are not checked here; the touch
        // handlers skip any that match no main sprite.
        for (int index : indexList(properties["TouchSprites"].asString())) {
            mTouchSprites.insert(index);
        }
    }
    if (has(properties, "WindCollision")) {
        mWindCollision = intOf(properties, "WindCollision") == 1;
    }
}

// ---------------------------------------------------------------- update

void InteractiveObject::preUpdate(float) {}

void InteractiveObject::update(float dt) {
    // A running motor clears the free velocity instead of letting gravity build it up. The drag
    // below comes later and can still set a velocity for this step.
    if (mMotorRunning) {
        mVelocity = Vector2::Zero;
    } else {
        mVelocity += mGravityDirection * (TumbelConstants::GRAVITY_MAG * mGravityScale * dt);
    }

    if (!mTimeQueue.empty()) {
        mTimeQueueElapsed += dt;
        size_t const index = static_cast<size_t>(mTimeQueueIndex);
        if (mTimeQueueElapsed > mTimeQueue[index].mDuration) {
            // The duration is subtracted, not reset to zero, so the surplus carries over: 2.1
            // elapsed on an entry of 2 leaves 0.1 for the next. The index advances at most one
            // entry per update and wraps at the end, so a long step is worked off over several
            // updates.
            mTimeQueueElapsed -= mTimeQueue[index].mDuration;
            mTimeQueueIndex = (mTimeQueueIndex + 1) % static_cast<int>(mTimeQueue.size());
        }
    }

    if (mDraggable && mTouched && dt > 0.0f) {
        // The speed that would reach the target within this step, capped at mMaxDragSpeed and then
        // cut to nine tenths. A gap of 0.5 with dt 0.1 asks for 5; below the cap that becomes 4.5
        // and closes 0.45 of the gap.
        Vector2 wanted = (mDragTarget - getWorldPosition2D()) / dt;
        float const length = wanted.length();
        // The second test guards the division: a negative limit from content would let a length of
        // zero pass the first.
        if (length > mMaxDragSpeed && length > 0.0f) {
            wanted *= mMaxDragSpeed / length;
        }
        mVelocity = wanted * 0.9f;
    }

    if (mVelocity != Vector2::Zero) {
        setLocalPosition2D(getLocalPosition2D() + mVelocity * dt);
    }
    if (mAngularVelocity != 0.0f) {
        setLocalAngleZ(getLocalAngleZ() + mAngularVelocity * dt);
    }

    // The order matters: constraints correct what velocity and motor have moved, and the global
    // shape is then updated from the corrected transform.
    _updateMotor(dt);
    _applyConstraints();
    _updateGlobalShape(false, false);

    // Damping is a factor per update, not per second, and takes effect on the next step. A value
    // of 0.5 halves the velocity at each call.
    mVelocity *= mVelDamping;
    mAngularVelocity *= mOmegaDamping;

    for (SpriteRecord& r : mMainSprites) {
        r.mSprite->update(dt);
    }
    for (SpriteRecord& r : mBackgroundSprites) {
        r.mSprite->update(dt);
    }

    _updateLoopStates();

    if (mActive) {
        mPulseTime += dt;
        int i = 0;
        for (std::vector<Vostrel::Node*>* list : {&mMainPumpNodes, &mBackgroundPumpNodes}) {
            i = 0;
            for (Vostrel::Node* node : *list) {
                // Each node runs a quarter turn ahead of the one before it, and the count restarts
                // for the background list. At sine 1 the scale is (1.2, 0.8), at -1 it is (0.8,
                // 1.2), so a node widens while it flattens. The cycle lasts about 0.63 seconds.
                float const s = std::sin(static_cast<float>(i) * 1.5707964f + 10.0f * mPulseTime);
                node->setLocalScale2D(Vector2(1.0f + 0.2f * s, 1.0f - 0.2f * s));
                ++i;
            }
        }
    }

    mLastWorldPosition = getWorldPosition2D();
    mLastAngle = getWorldAngleZ();
}

void InteractiveObject::_updateLoopStates() {
    if (mIdentity <= 0 || mMute || !mWorld) {
        return;
    }
    auto& forward = mWorld->mSounds.mForwardSoundStates;
    auto& backward = mWorld->mSounds.mBackwardSoundStates;
    using SEI = Vostrel::SoundEffectInstance;
    // A resting motor pauses both directions. Entries that are already stopped stay stopped.
    if (!mMotorRunning) {
        if (readState(forward, mIdentity) == SEI::ES_Playing) {
            forward[mIdentity] = SEI::ES_Paused;
        }
        if (readState(backward, mIdentity) == SEI::ES_Playing) {
            backward[mIdentity] = SEI::ES_Paused;
        }
        return;
    }
    // The direction of travel picks the map that should play, and the other one is paused if it
    // plays or has no entry yet. On a change of direction the two thus swap within one update. A
    // stopped loop restarts only while the game runs, a paused one only while sound is on.
    auto& active = mMotorReturning ? backward : forward;
    auto& other = mMotorReturning ? forward : backward;
    EffectState const state = readState(active, mIdentity);
    if (state == SEI::ES_Stopped) {
        if (!_worldGameEnded()) {
            active[mIdentity] = SEI::ES_Playing;
        }
    } else if (state == SEI::ES_Paused) {
        if (GameSettings::soundOn) {
            active[mIdentity] = SEI::ES_Playing;
        }
    }
    if (readState(other, mIdentity) == SEI::ES_Playing) {
        other[mIdentity] = SEI::ES_Paused;
    }
}

bool InteractiveObject::_worldGameEnded() const {
    return mWorld && (mWorld->isGameOver() || mWorld->isGameWon());
}

void InteractiveObject::_playGroupSound(int group) {
    // An installed hook replaces the sound manager entirely. With neither a hook nor a manager the
    // call does nothing.
    ObjectScreenHooks const& hooks = screenHooks();
    if (hooks.playGroupSound) {
        hooks.playGroupSound(group);
        return;
    }
    if (Vostrel::SoundManager::hasInstance()) {
        Vostrel::SoundManager::getInstancePtr()->playSoundFromGroup(group, 1.0f, 1.0f);
    }
}

void InteractiveObject::stopSounds() {
    if (mIdentity <= 0 || !mWorld) {
        return;
    }
    using SEI = Vostrel::SoundEffectInstance;
    if (!mMute) {
        for (auto* map : {&mWorld->mSounds.mForwardSoundStates, &mWorld->mSounds.mBackwardSoundStates}) {
            if (readState(*map, mIdentity) != SEI::ES_Stopped) {
                (*map)[mIdentity] = SEI::ES_Paused;
            }
        }
    }
    // Paused is not enough once the game has ended: _updateLoopStates would set a paused loop
    // playing again if the motor still runs, whereas it leaves a stopped one alone until the game
    // is no longer over or won. This part applies to muted objects too.
    if (_worldGameEnded()) {
        mWorld->mSounds.mForwardSoundStates[mIdentity] = SEI::ES_Stopped;
        mWorld->mSounds.mBackwardSoundStates[mIdentity] = SEI::ES_Stopped;
    }
}

// ---------------------------------------------------------------- touch

void InteractiveObject::handleTouchDown(Vector2 const& position) {
    if (!mDraggable) {
        return;
    }
    mTouched = true;
    mFirstMoveSeen = false;
    mGrabOffset = position - getWorldPosition2D();
    // The target starts at the object's own position, so a touch without movement does not pull it
    // anywhere.
    mDragTarget = getWorldPosition2D();
    mVelocity = Vector2::Zero;
    for (int index : mTouchSprites) {
        if (Sprite* sprite = getMainSprite(index)) {
            sprite->playAnimation("TOUCHED");
        }
    }
}

void InteractiveObject::handleTouchMoved(Vector2 const& position, Vector2 const&) {
    if (!mDraggable || !mTouched) {
        return;
    }
    if (!mFirstMoveSeen) {
        mFirstMoveSeen = true;
        // The first move takes the grab offset again, so the jump from touch down to first move is
        // not applied. With the object at (5, 5) and a first move at (6.5, 5), the offset is (1.5,
        // 0) and the target stays (5, 5); a next move to (8, 5) puts the target at (6.5, 5).
        mGrabOffset = position - getWorldPosition2D();
        mDragTarget = getWorldPosition2D();
        mVelocity = Vector2::Zero;
    } else {
        mDragTarget = position - mGrabOffset;
    }
}

void InteractiveObject::handleTouchUp(Vector2 const&) {
    if (!mDraggable) {
        return;
    }
    mTouched = false;
    // Drops the drag speed so that the object does not fly on after release.
    mVelocity = Vector2::Zero;
    for (int index : mTouchSprites) {
        if (Sprite* sprite = getMainSprite(index)) {
            sprite->playAnimation("IDLE");
        }
    }
}

float InteractiveObject::getTouchRadiusSlop() {
    return TumbelConstants::INTERACTIVE_OBJECT_TOUCH_SLOP_RADIUS;
}

// ---------------------------------------------------------------- drawing

void InteractiveObject::draw(Vostrel::SpriteBatch* batch, int layer, bool debug, float lineWidth) {
    for (SpriteRecord& r : mMainSprites) {
        if (r.mLayer == layer) {
            r.mSprite->draw(batch);
        }
    }
    if (debug && layer == DL_FRONT) {
        // Debug shapes are tied to the front layer so that they are drawn in one of the layer
        // passes and not repeated in each.
        debugDrawShapes(batch, Vostrel::Color::Red, lineWidth);
        debugDrawConstraints(batch, lineWidth);
    }
}

void InteractiveObject::drawBackground(Vostrel::SpriteBatch* batch, int layer, bool debug, float lineWidth) {
    for (SpriteRecord& r : mBackgroundSprites) {
        if (r.mLayer == layer) {
            r.mSprite->draw(batch);
        }
    }
    if (debug && layer == DL_FRONT) {
        debugDrawShapes(batch, Vostrel::Color::Red, lineWidth);
        debugDrawConstraints(batch, lineWidth);
    } else if (mWorld && mWorld->mEditorMode && mVacuumShapeIndex >= 0 &&
               mVacuumShapeIndex != kVacuumPending && layer == DL_FRONT) {
        // In the editor the vacuum outline is shown even without debug drawing. The index must be
        // a real shape, neither the -1 for none nor the pending marker.
        debugDrawShape(mVacuumShapeIndex, batch, Vostrel::Color::Red, lineWidth);
    }
}

// ---------------------------------------------------------------- sprites

void InteractiveObject::addSprite(Sprite* sprite, Vector2 const& position, float angle, Vector2 const& scale,
                                  bool mainList, int layer) {
    // The object takes over the sprite and deletes it later. Its place in the list is the index
    // that pump and touch properties use, so the order of calls matters. The scale is the wanted
    // size until _spriteLoaded divides it by the frame.
    sprite->setLocalPosition2D(position);
    sprite->setLocalAngleZ(angle);
    sprite->setLocalScale2D(scale);
    SpriteRecord record;
    record.mSprite = sprite;
    record.mLayer = layer;
    (mainList ? mMainSprites : mBackgroundSprites).push_back(record);
    addChild(sprite);
}

void InteractiveObject::removeAllSprites() {
    // Pump nodes and touch indices are left as they are. Until new sprites are added, the index
    // getters return null for the old indices.
    for (std::vector<SpriteRecord>* list : {&mBackgroundSprites, &mMainSprites}) {
        for (auto it = list->rbegin(); it != list->rend(); ++it) {
            if (it->mSprite->getParent()) {
                it->mSprite->getParent()->removeChild(it->mSprite);
            }
            delete it->mSprite;
        }
        list->clear();
    }
}

Sprite* InteractiveObject::getMainSprite(int index) const {
    if (index < 0 || index >= static_cast<int>(mMainSprites.size())) {
        return nullptr;
    }
    return mMainSprites[static_cast<size_t>(index)].mSprite;
}

Sprite* InteractiveObject::getBackgroundSprite(int index) const {
    if (index < 0 || index >= static_cast<int>(mBackgroundSprites.size())) {
        return nullptr;
    }
    return mBackgroundSprites[static_cast<size_t>(index)].mSprite;
}

bool InteractiveObject::getGearPosition(Vector2& position) const {
    // The last main sprite is taken as the gear, so a lone main sprite does not count as one. On
    // false the output is left untouched.
    if (mMainSprites.size() < 2) {
        return false;
    }
    position = mMainSprites.back().mSprite->getWorldPosition2D();
    return true;
}

Vector2 InteractiveObject::getSpriteCurrentSizeAt(int index) const {
    Sprite const* sprite = getBackgroundSprite(index);
    return sprite ? sprite->getCurrentSize() : Vector2::Zero;
}

Vector2 InteractiveObject::getSpriteWorldSizeAt(int index) const {
    // One index runs over both lists, backgrounds first: with three backgrounds, index 4 is main
    // sprite 1. An index outside both, negative ones included, gives a zero size.
    int const backgrounds = static_cast<int>(mBackgroundSprites.size());
    Sprite const* sprite =
        index < backgrounds ? getBackgroundSprite(index) : getMainSprite(index - backgrounds);
    return sprite ? sprite->getCurrentSize() * sprite->getWorldScale2D() : Vector2::Zero;
}

// ---------------------------------------------------------------- transform

void InteractiveObject::setPosition(Vector2 const& position) {
    setLocalPosition2D(position);
    // Constraints run before the shape update, so a pinned or path-bound object may end up
    // elsewhere than asked, and its shape follows the corrected place.
    _applyConstraints();
    _updateGlobalShape(false, false);
}

void InteractiveObject::setAngle(float angle) {
    setLocalAngleZ(angle);
    _applyConstraints();
    _updateGlobalShape(false, false);
}

void InteractiveObject::setScale(Vector2 const& scale) {
    setLocalScale2D(scale);
    // Unlike the position and angle setters, this one does not apply the constraints.
    _updateGlobalShape(false, false);
}

void InteractiveObject::setPositionAngle(Vector2 const& position, float angle, Vector2 const& scale) {
    setLocalPosition2D(position);
    setLocalAngleZ(angle);
    setLocalScale2D(scale);
    _applyConstraints();
    _updateGlobalShape(false, false);
}

void InteractiveObject::setPositionForce(Vector2 const& position) {
    setLocalPosition2D(position);
    _applyConstraints();
    // Passes true as the first flag, as _finishLoading does; the setters without Force in their
    // name pass false.
    _updateGlobalShape(true, false);
}

void InteractiveObject::setAngleForce(float angle) {
    setLocalAngleZ(angle);
    _applyConstraints();
    _updateGlobalShape(true, false);
}

} // namespace Tumbel
