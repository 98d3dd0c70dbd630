/*
 * Reads an emitter description from XML, spawns particles at a drawn rate and hands them to a
 * sprite batch. loadFromXML asks for the file, _fileRead takes the answer, and loadFromMemory
 * fills the ranges, zones and textures that _spawnEvent later draws from. update turns elapsed
 * time into spawn events, then advances the pool and adds gravity. Particles are placed in world
 * coordinates at birth, so those already alive are not carried along when the emitter moves.
 * Loading again adds zones, directions and textures to those already held.
 */
#include "Vostrel/graphics/ParticleEmitter.h"

#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/FileReadAnswer.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/VectorTools.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/core/XML.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/graphics/TextureManager.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Vostrel {

namespace {

inline float drawRange(float lo, float hi) {
    // A range of 2 to 5 gives 2 plus a random part between 0 and 3; equal bounds ask for a random
    // part of 0.
    return lo + randomRange(0.0f, hi - lo);
}

// The type test skips the text and comment nodes that libxml2 keeps between elements. Names are
// compared with case.
bool isElement(xmlNodePtr node, char const* name) {
    return node && node->type == XML_ELEMENT_NODE && node->name &&
           std::strcmp(reinterpret_cast<char const*>(node->name), name) == 0;
}

// A float range from "min" and an optional "max" (defaults to "min"); false when
// the element has no "min".
bool readFloatRange(xmlNodePtr element, float& lo, float& hi) {
    if (!XML::attrExists(element, "min")) {
        return false;
    }
    lo = XML::parseFloat(element, "min");
    hi = XML::attrExists(element, "max") ? XML::parseFloat(element, "max") : lo;
    return true;
}

// As with readFloatRange, a missing "min" leaves both bounds untouched, so earlier values or
// defaults stay in force.
bool readVectorRange(xmlNodePtr element, Vector2& lo, Vector2& hi) {
    if (!XML::attrExists(element, "min")) {
        return false;
    }
    lo = XML::parseVector2(element, "min");
    hi = XML::attrExists(element, "max") ? XML::parseVector2(element, "max") : lo;
    return true;
}

} // namespace

// A negative capacity becomes 0 before the cast; -1 would otherwise turn into the largest unsigned
// value.
ParticleEmitter::ParticleEmitter(int capacity)
    : Node("defaultNode", -1), mParticles(capacity > 0 ? static_cast<unsigned>(capacity) : 0u) {}

ParticleEmitter::~ParticleEmitter() {
    // The base destructor does not unlink, so without this the parent's list would keep a pointer
    // to a destroyed emitter.
    if (mParent) {
        mParent->removeChild(this);
    }
}

void ParticleEmitter::addDirectionRangeDegrees(float minDegrees, float maxDegrees) {
    // Kept in radians, as _spawnEvent adds ring angles in radians to them. Each call adds one more
    // range to choose from.
    mDirectionRanges.push_back(std::make_pair(minDegrees * kDegToRad, maxDegrees * kDegToRad));
}

// --- loading ------------------------------------------------------------------

void ParticleEmitter::loadFromXML(std::string const& path, SharedPtr<Callback> loaded) {
    // Stored before the read is requested, so it is in place whenever the answer comes. One
    // callback is held; a later load replaces it.
    mLoadCallback = loaded;
    FileManager::getInstancePtr()->readFile(path, CreateMemberCallbackPtr(*this, &ParticleEmitter::_fileRead),
                                            PropertyList(), FileManager::PP_TryPlatformTags);
}

void ParticleEmitter::_fileRead(void* data) {
    FileReadAnswer read(data, "ParticleEmitter");
    // Stays in force when the file gave no data, which lets the callback tell an unread file from
    // a bad document.
    int result = kResultNotRead;
    if (read.isRead()) {
        result = loadFromMemory(read.data(), read.length());
    } else {
        Logger::printf("Vostrel", 3, "Emitter file [%s] could not be read\n", read.path().c_str());
    }
    if (result == kResultBadDocument) {
        Logger::printf("Vostrel", 3, "Emitter file [%s] is not an \"Emitter\" document\n",
                       read.path().c_str());
    }
    if (mLoadCallback) {
        // Reported on failure as well as success. The answer lives on this stack frame, so the
        // receiver must copy what it wants to keep.
        EmitterLoadedCallbackParameters answer{result};
        mLoadCallback->invoke(&answer);
    }
}

int ParticleEmitter::loadFromMemory(char const* buffer, unsigned int length) {
    if (!buffer) {
        return kResultBadDocument;
    }
    xmlDocPtr doc = nullptr;
    xmlNodePtr root = XML::loadDocMemory(buffer, length, "Emitter", doc);
    if (!root) {
        return kResultBadDocument;
    }
    // Reached only with a valid root, so a document that is refused leaves the emitter's settings
    // as they were.
    _readRoot(root);
    // The nodes belong to the document, so it can be released only after _readRoot has taken its
    // values.
    XML::cleanupDoc(doc);
    return kResultLoaded;
}

void ParticleEmitter::_readRoot(xmlNodePtr root) {
    if (XML::attrExists(root, "name")) {
        setName(XML::parseString(root, "name"));
    }
    if (XML::attrExists(root, "maxParticles")) {
        int n = XML::parseInt(root, "maxParticles");
        if (n < 0 || n > kMaxParticles) {
            Logger::printf("Vostrel", 3, "Emitter: maxParticles %d out of range, using %d\n", n,
                           n < 0 ? 0 : kMaxParticles);
            // Clamped before the cast to unsigned: -5 becomes 0 rather than a huge pool.
            n = n < 0 ? 0 : kMaxParticles;
        }
        mParticles.initParticles(static_cast<unsigned>(n));
    }
    if (XML::attrExists(root, "active")) {
        mActive = XML::parseInt(root, "active") != 0;
    }
    for (xmlNodePtr child = root->children; child; child = child->next) {
        if (isElement(child, "EmitterZones")) {
            _readZones(child);
        } else if (isElement(child, "Textures")) {
            _readTextures(child);
        } else if (isElement(child, "Gravity")) {
            mGravity = XML::parseVector2(child, "force");
            // Copied into each particle as it is spawned, so particles already alive keep the
            // setting they were born with.
            mGravityFlag = true;
        } else if (isElement(child, "Particles")) {
            if (XML::attrExists(child, "number")) {
                // Counts spawn events, not particles: 3 events with a ring of 8 give up to 24
                // particles. A negative number is not counted down and so sets no limit.
                mSpawnEventsLeft = XML::parseInt(child, "number");
            }
            _readParticles(child);
        }
    }
}

void ParticleEmitter::_readZones(xmlNodePtr element) {
    for (xmlNodePtr z = element->children; z; z = z->next) {
        if (!isElement(z, "EmitterZone")) {
            continue;
        }
        EmitterZone zone;
        zone.mPosition = XML::parseVector2(z, "position");
        zone.mRadius = XML::parseFloat(z, "radius");
        zone.mRect = XML::parseVector2(z, "rect");
        if (XML::attrExists(z, "ringparticles")) {
            zone.mRingParticles = XML::parseInt(z, "ringparticles");
            if (zone.mRingParticles < 0 || zone.mRingParticles > kMaxRingParticles) {
                Logger::printf("Vostrel", 3, "Emitter: ringparticles %d out of range\n", zone.mRingParticles);
                // The count becomes the loop bound in _spawnEvent, and 0 is allowed: such a zone
                // uses up events without adding particles.
                zone.mRingParticles = zone.mRingParticles < 0 ? 0 : kMaxRingParticles;
            }
        }
        zone.mRingRadius = XML::parseFloat(z, "ringradius");
        mZones.push_back(zone);
    }
}

void ParticleEmitter::_readTextures(xmlNodePtr element) {
    for (xmlNodePtr t = element->children; t; t = t->next) {
        if (!isElement(t, "Texture")) {
            continue;
        }
        std::string path = XML::parseString(t, "path");
        // Particles refer to textures by their index in this list, so entries have to keep their
        // places while particles are alive. A path listed twice gets two entries and is picked
        // more often.
        mTextures.push_back(TextureManager::getManager()->getTexture(path, SharedPtr<Callback>(),
                                                                     FileManager::PP_TryPlatformTags));
    }
}

void ParticleEmitter::_readParticles(xmlNodePtr element) {
    for (xmlNodePtr e = element->children; e; e = e->next) {
        if (e->type != XML_ELEMENT_NODE) {
            continue;
        }
        if (isElement(e, "Size")) {
            // Elements are applied in document order and Size also overwrites the grow-to range. A
            // GrowToSize therefore has to follow Size to have an effect.
            if (readVectorRange(e, mSizeMin, mSizeMax)) {
                mGrowToSizeMin = mSizeMin;
                mGrowToSizeMax = mSizeMax;
            }
        } else if (isElement(e, "StartSize")) {
            readVectorRange(e, mStartSizeMin, mStartSizeMax);
        } else if (isElement(e, "GrowToSize")) {
            readVectorRange(e, mGrowToSizeMin, mGrowToSizeMax);
        } else if (isElement(e, "Directions")) {
            for (xmlNodePtr d = e->children; d; d = d->next) {
                float lo = 0.0f, hi = 0.0f;
                if (isElement(d, "Direction") && readFloatRange(d, lo, hi)) {
                    // Added to the ranges already held, while the other elements here replace
                    // theirs.
                    addDirectionRangeDegrees(lo, hi);
                }
            }
        } else if (isElement(e, "Speed")) {
            readFloatRange(e, mSpeedMin, mSpeedMax);
        } else if (isElement(e, "ScreenSpeed")) {
            readFloatRange(e, mScreenSpeedMin, mScreenSpeedMax);
        } else if (isElement(e, "ParticlesPerSecond")) {
            // Drawn at once, because the interval is otherwise renewed only by a spawn event, and
            // with an interval of 0 no such event would come.
            if (readFloatRange(e, mSpawnRateMin, mSpawnRateMax)) {
                _drawSpawnInterval();
            }
        } else if (isElement(e, "Mass")) {
            readFloatRange(e, mMassMin, mMassMax);
        } else if (isElement(e, "Angle")) {
            readFloatRange(e, mAngleMin, mAngleMax);
        } else if (isElement(e, "Omega")) {
            readFloatRange(e, mSpinMin, mSpinMax);
        } else if (isElement(e, "LifeTime")) {
            readFloatRange(e, mLifetimeMin, mLifetimeMax);
        } else if (isElement(e, "FadeTime")) {
            readFloatRange(e, mFadeOutMin, mFadeOutMax);
        } else if (isElement(e, "Apex")) {
            if (XML::attrExists(e, "start")) {
                mApexStart = XML::parseFloat(e, "start");
                // Without "end" shrinking begins where growth stops, leaving no time at full size.
                mApexEnd = XML::attrExists(e, "end") ? XML::parseFloat(e, "end") : mApexStart;
            }
        } else if (isElement(e, "SizeSlerp")) {
            if (XML::attrExists(e, "start")) {
                mEaseGrowth = XML::parseInt(e, "start") != 0;
                // "start" governs growth and "end" shrinking; a missing "end" follows "start".
                mEaseShrink = XML::attrExists(e, "end") ? XML::parseInt(e, "end") != 0 : mEaseGrowth;
            }
        }
    }
}

// --- update and draw ----------------------------------------------------------

void ParticleEmitter::_drawSpawnInterval() {
    float rate = drawRange(mSpawnRateMin, mSpawnRateMax);
    // A rate of 20 gives 0.05 seconds between events. 0 serves as the mark for no spawning, which
    // update tests before it divides.
    mSpawnInterval = rate != 0.0f ? 1.0f / rate : 0.0f;
}

void ParticleEmitter::update(float dt) {
    // Time is not collected while spawning is off, so switching the emitter on again brings no
    // burst of overdue events.
    if (mActive && mSpawnEventsLeft != 0 && mSpawnInterval != 0.0f) {
        mSpawnAccumulator += dt;
        float k = mSpawnAccumulator / mSpawnInterval;
        if (k >= 1.0f) {
            // Events beyond the pool's size add nothing, so a huge rate (or step)
            // is limited to one pool's worth per update instead of stalling.
            float limit = static_cast<float>(mParticles.getCapacity()) + 1.0f;
            float n = std::floor(k);
            // With an interval of 0.05 and 0.12 seconds collected, k is 2.4: two events are due
            // and 0.02 seconds stay for the next update. All due events are subtracted, even those
            // the limit below drops, so no backlog builds up.
            mSpawnAccumulator -= n * mSpawnInterval;
            if (n > limit) {
                // Limited while still a float, since converting a value beyond the range of int is
                // undefined.
                n = limit;
            }
            int events = static_cast<int>(n);
            // The remaining number is tested again each time, as it can reach 0 in the middle of a
            // batch.
            for (int e = 0; e < events && mSpawnEventsLeft != 0; ++e) {
                _spawnEvent();
            }
        }
    }

    // Runs after spawning, so new particles are advanced by this same step.
    mParticles.updateParticles(dt);

    Vector2 pull = mGravity * mGravityFactor;
    // Slots up to the highest index can include dead ones, hence the test of mAlive.
    for (int i = 0; i <= mParticles.mHighestIndex; ++i) {
        Particle& p = mParticles.mParticles[static_cast<size_t>(i)];
        if (p.mAlive && p.mGravityAffected) {
            // Added after the pool's update, so a particle spawned in this call takes its first
            // step without gravity.
            p.mForce += pull;
        }
    }
}

void ParticleEmitter::_spawnEvent() {
    Vector2 worldPosition = getWorldPosition2D();
    Vector2 worldScale = getWorldScale2D();
    Vector2 point = worldPosition;
    EmitterZone const* zone = nullptr;
    if (!mZones.empty()) {
        // One zone serves the whole event; its position and the random offsets are drawn once and
        // shared by the ring.
        zone = &mZones[static_cast<size_t>(std::rand()) % mZones.size()];
        float r = randomRange(0.0f, zone->mRadius);
        float theta = randomRange(0.0f, kTwoPi);
        // The zone lies in the emitter's own frame: on a turning bone (a waving hand) it turns
        // with it, not only scales.
        point = transformPoint(zone->mPosition + Vector2(std::cos(theta), std::sin(theta)) * r);
        // The rectangle is centred on the point and laid along the world axes: a width of 40 with
        // a world scale of 2 reaches 40 to either side.
        float ox = randomRange(-zone->mRect.x / 2.0f, zone->mRect.x / 2.0f) * worldScale.x;
        float oy = randomRange(-zone->mRect.y / 2.0f, zone->mRect.y / 2.0f) * worldScale.y;
        point += Vector2(ox, oy);
    }

    float baseAngle = 0.0f;
    if (!mDirectionRanges.empty()) {
        auto const& range = mDirectionRanges[static_cast<size_t>(std::rand()) % mDirectionRanges.size()];
        // One base angle is drawn per event, so the ring keeps its even spacing around it.
        baseAngle = range.first + randomRange(0.0f, range.second - range.first);
    }

    // Without zones an event gives a single particle at the emitter's world position.
    int ring = zone ? zone->mRingParticles : 1;
    float ringRadius = zone ? zone->mRingRadius : 0.0f;
    for (int j = 0; j < ring; ++j) {
        // Tested before any value is drawn for the particle.
        if (mParticles.mFreeIndices.empty()) {
            break; // a full pool drops the rest of the ring
        }
        float speed =
            mUseScreenSpeed ? drawRange(mScreenSpeedMin, mScreenSpeedMax) : drawRange(mSpeedMin, mSpeedMax);
        Vector2 size(drawRange(mSizeMin.x, mSizeMax.x), drawRange(mSizeMin.y, mSizeMax.y));
        Vector2 growTo(drawRange(mGrowToSizeMin.x, mGrowToSizeMax.x),
                       drawRange(mGrowToSizeMin.y, mGrowToSizeMax.y));
        Vector2 startSize(drawRange(mStartSizeMin.x, mStartSizeMax.x),
                          drawRange(mStartSizeMin.y, mStartSizeMax.y));
        float mass = drawRange(mMassMin, mMassMax);
        float angle = drawRange(mAngleMin, mAngleMax);
        float spin = drawRange(mSpinMin, mSpinMax);
        float lifetime = drawRange(mLifetimeMin, mLifetimeMax);
        float fadeOut = drawRange(mFadeOutMin, mFadeOutMax);
        // Without textures there is nothing to pick from: index 0, drawn as nothing.
        int textureIndex =
            mTextures.empty() ? 0 : static_cast<int>(static_cast<size_t>(std::rand()) % mTextures.size());
        // The scale is applied once, at birth; a later change of the emitter's scale does not
        // resize living particles.
        size *= worldScale;
        growTo *= worldScale;
        startSize *= worldScale;

        // Spreads the ring evenly over a full turn: a ring of 4 gives 0, 90, 180 and 270 degrees,
        // here in radians.
        float ringAngle = static_cast<float>(j) * kTwoPi / static_cast<float>(ring);
        Vector2 direction = transformVector(VectorTools::rotateVector(Vector2::UnitX, baseAngle + ringAngle));
        // transformVector also applies the emitter's scale and skew. Normalising leaves just the
        // direction, so the scale does not change the speed.
        direction.normalise();
        Vector2 velocity = direction * speed;

        Vector2 position = point;
        if (ringRadius > 0.0f) {
            if (ring > 1) {
                // With a ring radius of 10 and a scale of 1, a ring of 4 starts at (10, 0), (0,
                // 10), (-10, 0) and (0, -10) from the point. The base angle turns the directions
                // of travel but not these places.
                position += Vector2(std::cos(ringAngle) * worldScale.x, std::sin(ringAngle) * worldScale.y) *
                            ringRadius;
            } else {
                // A lone particle has no place on a ring, so it is moved forward along its own
                // direction of travel, without the world scale.
                position += velocity.normalisedCopy() * ringRadius;
            }
        }

        int index = -1;
        // The motion is passed as the gap between position and previous position, while the
        // velocity argument stays zero. At (100, 50) with velocity (3, 0) the previous position is
        // (97, 50).
        if (!mParticles.addParticle(mass, position, position - velocity, angle, size, Vector2::Zero,
                                    Vector2::Zero, lifetime, spin, textureIndex, index)) {
            continue;
        }
        Particle& p = mParticles.mParticles[static_cast<size_t>(index)];
        // Particle::start makes the end size equal to the size and leaves the other fields below
        // alone, so a reused slot would keep the values of its last particle.
        p.mStartSize = startSize;
        p.mEndSize = growTo;
        p.mFadeOutTime = fadeOut;
        p.mGravityAffected = mGravityFlag;
        p.mGrowTime = mApexStart;
        p.mShrinkStart = mApexEnd;
        p.mEaseGrowth = mEaseGrowth;
        p.mEaseShrink = mEaseShrink;
    }

    // A fresh interval after each event varies the rhythm within the rate range. Events already
    // counted by the running update are not affected.
    _drawSpawnInterval();
    // Counted even when a full pool let nothing in; negative values stay as they are.
    if (mSpawnEventsLeft > 0) {
        --mSpawnEventsLeft;
    }
}

void ParticleEmitter::draw(SpriteBatch* batch) {
    if (!batch) {
        return;
    }
    // Must be the same list that the texture indices were drawn from. Positions are already in
    // world coordinates, so no transform of the emitter is passed.
    mParticles.drawParticles(*batch, mTextures, Color(255, 255, 255, 255), kDrawLayer);
}

} // namespace Vostrel
