/*
 * Keeps the queue of particles waiting to leave a spout and decides what becomes of particles that
 * touch it. Properties choose the type and may fill the queue, and addParticles is the gate that
 * both properties and feeding spouts go through. On contact an active drain removes the particle,
 * while an active splitter offers it to a connected spout picked by a random percentage, or
 * failing a match to its first generator. Connected spouts and their ranges are parallel lists and
 * must change together.
 */
#include "game/objects/Spout.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/VectorTools.h"
#include "Vostrel/graphics/ParticleEmitter.h"
#include "Vostrel/graphics/Sprite.h"
#include "game/objects/Generator.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidSimulation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace Tumbel {

using TumbelConstants::FluidType;
using Vostrel::PropertyList;
using Vostrel::Vector2;

namespace {

char const* const kTag = "KPY";

// A number read from content: a value that is not finite keeps the current one.
void readFloat(PropertyList const& properties, char const* key, float& value, float factor = 1.0f) {
    if (!properties.keyExists(key)) {
        return;
    }
    // The factor is applied before the check, so a product that overflows is turned away as well.
    float const read = properties[key].asFloat() * factor;
    if (std::isfinite(read)) {
        value = read;
    } else {
        Vostrel::Logger::printf(kTag, 3, "Spout - \"%s\" is not a number; kept\n", key);
    }
}

std::vector<std::string> words(std::string const& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    std::string word;
    // Extraction skips any run of white space, so doubled or trailing blanks produce no empty
    // words.
    while (in >> word) {
        out.push_back(word);
    }
    return out;
}

void readFluidSet(PropertyList const& properties, char const* key, std::set<FluidType>& set) {
    if (!properties.keyExists(key)) {
        return;
    }
    // A key that is present replaces the whole set; a missing key leaves it alone.
    set.clear();
    for (std::string const& name : words(properties[key].asString())) {
        set.insert(TumbelConstants::stringToFluidType(name));
    }
}

} // namespace

Spout::Spout(Vector2 const& position, float angle, Vector2 const& scale, FluidSimulation* simulation)
    : InteractiveObject(position, angle, scale, -1, true, false), mFluidSim(simulation) {
    mType = IO_TYPE_SPOUT;
    mRecentParticles.setCapacity(RECENT_PARTICLES);
}

Spout::~Spout() {
    if (mParticleEmitter) {
        // The emitter detaches itself from this node.
        delete mParticleEmitter;
        mParticleEmitter = nullptr;
    }
    mStateChangeCallback = Vostrel::SharedPtr<Vostrel::Callback>();
    mGameStateCallback = Vostrel::SharedPtr<Vostrel::Callback>();
    mQueue.clear();
    mAllowedFluids.clear();
    mBlockedFluids.clear();
    mParticlinatorPieces.clear();
    // Connected spouts and generators are only forgotten here, not deleted.
    mConnectedSpouts.clear();
    mConnectedRanges.clear();
    mGenerators.clear();
}

// ---------------------------------------------------------------- properties

void Spout::setProperties(PropertyList const& properties) {
    InteractiveObject::setProperties(properties);

    if (properties.keyExists("SpoutType")) {
        std::string const type = Vostrel::StringHelper::toLower(properties["SpoutType"].asString());
        // These two values hold for the other types; a touch spout reverses both, as it starts
        // closed and waits for a finger.
        mInteractive = false;
        mActive = true;
        if (type == "openspout") {
            mSpoutType = SPOUT_OPEN;
        } else if (type == "touchspout") {
            mSpoutType = SPOUT_TOUCH;
            mActive = false;
            mInteractive = true;
        } else if (type == "drain") {
            mSpoutType = SPOUT_DRAIN;
        } else if (type == "particlinator") {
            mSpoutType = SPOUT_PARTICLINATOR;
        } else {
            // Any name not matched above makes a splitter.
            mSpoutType = SPOUT_SPLITTER;
        }
    }
    readFloat(properties, "ExpulsionAngle", mExpulsionAngle, kDegToRad);
    readFloat(properties, "ExpulsionAngleVariation", mAngleVariation, kDegToRad);
    readFloat(properties, "ParticleSpeed", mParticleSpeed);
    if (properties.keyExists("OffsetToMouth")) {
        Vector2 const mouth = properties["OffsetToMouth"].asVector2();
        if (std::isfinite(mouth.x) && std::isfinite(mouth.y)) {
            mMouthOffset = mouth;
        }
    }
    readFloat(properties, "OffsetVariation", mOffsetVariation);
    readFloat(properties, "SprinklerWidth", mSprinklerWidth);
    if (properties.keyExists("SprinklerSteps")) {
        mSprinklerSteps = properties["SprinklerSteps"].asInt();
        // The position in the sweep starts over, since the old one may not exist under the new
        // number of steps.
        mSprinklerStep = 0;
    }
    if (properties.keyExists("LegacySprinkler")) {
        mLegacySprinkler = properties["LegacySprinkler"].asInt() != 0;
    }
    if (properties.keyExists("NoCutHole")) {
        mCutHole = properties["NoCutHole"].asInt() == 0;
    }
    // Must be read before FluidType, whose starting temperature depends on the mode. The current
    // mode is passed in along with the properties.
    mTemperatureMode = static_cast<TemperatureMode>(readTemperatureMode(properties, mTemperatureMode));
    if (properties.keyExists("FluidType")) {
        mFluidType = TumbelConstants::stringToFluidType(properties["FluidType"].asString());
        float temperature = 0.0f;
        if (mTemperatureMode == TM_HOT) {
            temperature = TumbelConstants::TEMP_THRESHOLD;
        } else if (mTemperatureMode == TM_COLD) {
            temperature = -TumbelConstants::TEMP_THRESHOLD;
        }
        // A number from 1 up queues that many, capped per request. -1, also used when the key is
        // missing, means an endless supply. Anything else, such as 0, ends an endless supply but
        // leaves a finite queue untouched.
        int const number = properties.getInt("NumberParticles", -1);
        if (number >= 1) {
            addParticles(mFluidType, std::min(number, MAX_QUEUED_PER_REQUEST), temperature);
        } else if (number == -1) {
            setInfiniteParticles(mFluidType, true, temperature);
        } else if (mInfinite) {
            mInfinite = false;
            mQueue.clear();
        }
    }
    if (properties.keyExists("ParticleQueueThreshold")) {
        mQueueThreshold = properties["ParticleQueueThreshold"].asInt();
    }
    if (properties.keyExists("ParticlesPerSecond")) {
        mParticlesPerSecond = properties["ParticlesPerSecond"].asInt();
    }
    if (properties.keyExists("Goal")) {
        // Can only switch the goal on: a value of 0 leaves mGoal as it was. GoalPreset is looked
        // at only when Goal is present.
        if (properties["Goal"].asInt() != 0) {
            mGoal = true;
        }
        if (properties.keyExists("GoalPreset")) {
            mGoalPreset = properties["GoalPreset"].asString();
        }
    }
    if (properties.keyExists("ValveIndex")) {
        mValveIndex = properties["ValveIndex"].asInt();
    }
    if (properties.keyExists("DrainSprite")) {
        mDrainSprite = properties["DrainSprite"].asInt();
        // The drain sprite reports its events to the same handler as the particlinator pieces.
        _listenToSprite(mDrainSprite);
    }
    if (properties.keyExists("ParticleEmitter")) {
        // Given in degrees, and used when EmitterAngle is missing or not finite; _setEmitter
        // converts it to radians.
        float angle = 180.0f;
        readFloat(properties, "EmitterAngle", angle);
        _setEmitter(properties["ParticleEmitter"].asString(), angle);
    }
    readFluidSet(properties, "AllowedFluids", mAllowedFluids);
    readFluidSet(properties, "BlockedFluids", mBlockedFluids);
    _readParticlinatorPieces(properties);
}

void Spout::_readParticlinatorPieces(PropertyList const& properties) {
    if (!properties.keyExists("ParticlinatorSprites")) {
        return;
    }
    auto names = [&](char const* key) {
        return properties.keyExists(key) ? words(properties[key].asString()) : std::vector<std::string>();
    };
    std::vector<std::string> const idle = names("IdleAnimation");
    std::vector<std::string> const shoot = names("ShootAnimation");
    std::vector<std::string> const broken = names("BreakAnimation");
    // The lists are matched by position, so piece 2 takes the third name of each. A list that is
    // too short yields an empty name instead of reading past its end.
    auto nameAt = [](std::vector<std::string> const& list, size_t i) { return i < list.size() ? list[i] : ""; };
    std::vector<std::string> const indices = words(properties["ParticlinatorSprites"].asString());
    for (size_t i = 0; i < indices.size(); ++i) {
        ParticlinatorPiece piece;
        piece.mSpriteIndex = std::atoi(indices[i].c_str());
        piece.mIdleAnimation = nameAt(idle, i);
        piece.mShootAnimation = nameAt(shoot, i);
        piece.mBreakAnimation = nameAt(broken, i);
        mParticlinatorPieces.push_back(piece);
        _listenToSprite(piece.mSpriteIndex);
    }
}

void Spout::_listenToSprite(int index) {
    if (Vostrel::Sprite* sprite = getMainSprite(index)) {
        sprite->setEventCallback(Vostrel::CreateMemberCallbackPtr(*this, &Spout::_particlinatorEvent));
    }
}

void Spout::_setEmitter(std::string const& file, float angleDegrees) {
    // There is one emitter per spout, so loading another deletes the earlier one first.
    if (mParticleEmitter) {
        delete mParticleEmitter;
        mParticleEmitter = nullptr;
    }
    mParticleEmitter = new Vostrel::ParticleEmitter(0);
    mParticleEmitter->loadFromXML(file, Vostrel::SharedPtr<Vostrel::Callback>());
    addChild(mParticleEmitter);
    // The offset is applied once, so OffsetToMouth has to be read before the emitter is made, and
    // a later change to mMouthOffset does not move the emitter.
    mParticleEmitter->setLocalPosition2D(mMouthOffset);
    mParticleEmitter->setLocalAngleZ(angleDegrees * kDegToRad);
}

// ---------------------------------------------------------------- queue

bool Spout::addParticles(int fluidType, int count, float temperature) {
    if (mDead || fluidType < 0 || fluidType >= TumbelConstants::NUM_FLUID_TYPES) {
        return false;
    }
    // A particlinator accepts requests even when inactive, full or blocked. For the others the
    // size is tested before adding, so a request may overshoot: with a threshold of 10 and 9
    // queued, 5 more are taken and 14 wait. The casts keep the comparison signed, so a threshold
    // of zero or less refuses everything.
    if (mSpoutType != SPOUT_PARTICLINATOR &&
        (!mActive || static_cast<long>(mQueue.size()) >= static_cast<long>(mQueueThreshold) || mMouthBlocked)) {
        return false;
    }
    if (mGameStateCallback) {
        // The callback can change the count, and 0 turns the request down. The structure lives on
        // the stack, so the pointer is good only during the call.
        GameStateParameters request{this, fluidType, count};
        mGameStateCallback->invoke(&request);
        count = request.mCount;
        if (count == 0) {
            return false;
        }
    }
    // A finite request replaces an endless supply, and its single entry is removed so that it is
    // not emitted as an extra. This comes after the checks, so a refused request leaves the
    // endless supply running.
    if (mInfinite) {
        mInfinite = false;
        mQueue.clear();
    }
    // Capped after the callback, which may have raised the count.
    count = std::min(count, MAX_QUEUED_PER_REQUEST);
    for (int i = 0; i < count; ++i) {
        mQueue.push_back(QueuedParticle{fluidType, temperature});
    }
    if (count > 0) {
        // Each accepted batch restarts the shooting time, but the sound plays only for the one
        // that finds mParticlinatorStarted unset.
        mShootTime = PARTICLINATOR_SHOOT_TIME;
        if (mSpoutType == SPOUT_PARTICLINATOR && !mParticlinatorStarted) {
            mParticlinatorStarted = true;
            _playGroupSound(350);
        }
    }
    return true;
}

void Spout::setInfiniteParticles(int fluidType, bool infinite, float temperature) {
    // The flag and the queue change together: an endless supply is a single entry that stands for
    // all its particles. With infinite false the fluid and temperature are ignored and the call
    // just empties the queue.
    mInfinite = infinite;
    mQueue.clear();
    if (infinite) {
        mQueue.push_back(QueuedParticle{fluidType, temperature});
    }
}

int Spout::nextFluidInQueue() const {
    // A blocked mouth gives the same -1 as an empty queue, though the queued particles remain.
    return (mQueue.empty() || mMouthBlocked) ? -1 : mQueue.front().mFluidType;
}

int Spout::getInfiniteSpoutFluidType() const {
    return (mInfinite && mSpoutType == SPOUT_OPEN && !mQueue.empty()) ? mQueue.front().mFluidType : -1;
}

Vector2 Spout::getWorldMouthPosition(float distance) const {
    // The offset is scaled before it is turned, so unequal scales act along the spout's own axes.
    Vector2 const m =
        Vostrel::VectorTools::rotateVector(mMouthOffset * getWorldScale2D(), getWorldAngleZ());
    Vector2 position = getWorldPosition2D() + m;
    float const length = m.length();
    // distance continues along the line from the centre through the mouth: with m = (0, 4) and a
    // distance of 2, (0, 2) is added. A zero offset has no direction, so distance is then ignored.
    if (length > 0.0f) {
        position += m * (distance / length);
    }
    return position;
}

// ---------------------------------------------------------------- wiring

void Spout::addGenerator(Generator* generator, bool copyFluids) {
    if (!generator) {
        return;
    }
    mGenerators.push_back(generator);
    std::set<FluidType> const& accepted = generator->getAcceptableFluids();
    // A generator with particular fluids replaces whatever was blocked before, including what the
    // properties set; one with an empty set leaves it as it is.
    if (!accepted.empty()) {
        // What turns into an accepted fluid on the way must not get through.
        mBlockedFluids.clear();
        for (FluidType fluid : accepted) {
            if (fluid == TumbelConstants::FLUID_WATER) {
                mBlockedFluids.insert(TumbelConstants::FLUID_STEAM);
            } else if (fluid == TumbelConstants::FLUID_STEAM) {
                mBlockedFluids.insert(TumbelConstants::FLUID_WATER);
            }
        }
    }
    // Comes after the blocked set is rebuilt, so the generator receives the new one. Its
    // temperature mode is copied only together with a non-empty allowed set.
    if (copyFluids) {
        if (!mAllowedFluids.empty()) {
            generator->setAcceptableFluids(mAllowedFluids);
            generator->mTemperatureMode = mTemperatureMode;
        }
        if (!mBlockedFluids.empty()) {
            generator->setBlockedFluids(mBlockedFluids);
        }
    }
}

bool Spout::hasGenerator(Generator* generator) const {
    return std::find(mGenerators.begin(), mGenerators.end(), generator) != mGenerators.end();
}

bool Spout::removeGenerator(Generator* generator) {
    auto it = std::find(mGenerators.begin(), mGenerators.end(), generator);
    if (it == mGenerators.end()) {
        return false;
    }
    // Removes one entry, so a generator added twice needs two calls; notifyObjectDestroyed clears
    // every entry.
    mGenerators.erase(it);
    return true;
}

void Spout::addConnectedSpout(Spout* target, float share) {
    if (!target) {
        return;
    }
    // The limits keep the conversion to int in range, and a share that is not finite counts as 0.
    float const percent = std::isfinite(share) ? std::max(-1.0e6f, std::min(share * 100.0f, 1.0e6f)) : 0.0f;
    int const x = static_cast<int>(percent);
    // Ranges are inclusive percentages laid end to end. A first share of 0.25 covers 0 to 24 and
    // the next range starts at 25; a first share of 0 gives 0 to -1, which no draw can match.
    Range range{0, x - 1};
    if (!mConnectedRanges.empty()) {
        int const high = mConnectedRanges.back().mHigh;
        range = Range{high + 1, x + high + 1};
    }
    mConnectedSpouts.push_back(target);
    mConnectedRanges.push_back(range);
    if (target->mSpoutType == SPOUT_TOUCH) {
        // A fed touch spout emits only what it is passed.
        target->setInfiniteParticles(TumbelConstants::FLUID_WATER, false, 0.0f);
    }
}

void Spout::notifyObjectDestroyed(InteractiveObject* object) {
    for (size_t i = 0; i < mConnectedSpouts.size();) {
        // Only addresses are compared. Both lists lose the same index to stay in step, and i
        // stands still after an erase because the next entry has moved into its place. The
        // remaining ranges are not closed up, so a draw may then match no spout.
        if (mConnectedSpouts[i] == object) {
            mConnectedSpouts.erase(mConnectedSpouts.begin() + long(i));
            mConnectedRanges.erase(mConnectedRanges.begin() + long(i));
        } else {
            ++i;
        }
    }
    mGenerators.erase(std::remove(mGenerators.begin(), mGenerators.end(), object), mGenerators.end());
}

// ---------------------------------------------------------------- touch

void Spout::handleTouchDown(Vector2 const&) {
    _playGroupSound(90);
    // Open only while the touch lasts, as handleTouchUp clears it again; a closed touch spout also
    // refuses addParticles.
    mActive = true;
}

void Spout::handleTouchMoved(Vector2 const&, Vector2 const&) {}

void Spout::handleTouchUp(Vector2 const&) {
    _playGroupSound(91);
    mActive = false;
}

// ---------------------------------------------------------------- collisions

void Spout::particleHasCollided(FluidSimulation& simulation, FluidParticle& particle, int shapeIndex,
                                bool& remove) {
    // Set first so that every early return leaves the particle in the simulation unless something
    // has taken it.
    remove = false;
    // Tested before the cloud case, so an inactive spout handles clouds like any other particle.
    if (!mActive) {
        _handleCollision(simulation, particle, shapeIndex);
        return;
    }
    if (particle.mFluidType == TumbelConstants::FLUID_CLOUD) {
        return; // clouds drift through
    }
    switch (mSpoutType) {
    case SPOUT_DRAIN:
        remove = true;
        return;
    case SPOUT_SPLITTER:
        break;
    default:
        _handleCollision(simulation, particle, shapeIndex);
        return;
    }

    // The point one local y scale from the centre towards negative y, turned with the spout. It is
    // used only in the reports below.
    Vector2 const swallowed =
        getWorldPosition2D() + Vostrel::VectorTools::rotateVector(Vector2(0.0f, -getLocalScale2D().y), getLocalAngleZ());
    // Gives 0 to 99, to be matched against the percentage ranges.
    int const draw = std::rand() % 100;
    for (size_t i = 0; i < mConnectedSpouts.size(); ++i) {
        Range const& range = mConnectedRanges[i];
        if (draw < range.mLow || draw > range.mHigh) {
            continue;
        }
        if (!mConnectedSpouts[i]->addParticles(particle.mFluidType, 1, particle.mTemperature)) {
            return; // stays inside; offered again at the next pass
        }
        _report(swallowed, -1, 0.0f);
        remove = true;
        // A particle a connected spout took is not counted by a generator as well.
        return;
    }
    // Reached when no range holds the draw, for example with no connected spouts or shares that
    // add up to less than 1. Only the first generator is offered the particle, and if it refuses,
    // the particle stays.
    if (mGenerators.empty()) {
        return;
    }
    if (!mGenerators.front()->addParticles(static_cast<FluidType>(particle.mFluidType), 1, particle.mTemperature)) {
        return;
    }
    _report(swallowed, -1, 0.0f);
    remove = true;
}

void Spout::_report(Vector2 const& position, int sound, float temperature) {
    if (!mStateChangeCallback) {
        return;
    }
    // Lives on the stack, so the callback may use the pointer only until it returns.
    StateChangeParameters parameters{this, 1, position, sound, temperature, mMute};
    // The callback may be replaced during the call; keep it alive.
    Vostrel::SharedPtr<Vostrel::Callback> callback = mStateChangeCallback;
    callback->invoke(&parameters);
}

} // namespace Tumbel
