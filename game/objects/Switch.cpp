/*
 * Turns fluid contacts into switch state and passes that state on to the connected motors, the
 * sprites, the sounds and the state-change callback. A collision decides whether a particle counts
 * and then goes through the shared state change, which property loading and outside callers use
 * too. The update runs the momentary countdown, the gear and the button travel, and the first
 * sprite's stop events settle the animations into their idle. Connected objects are held as plain
 * pointers, so an object that is destroyed has to be taken out of the set before the switch next
 * uses it.
 */
#include "game/objects/Switch.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/graphics/Sprite.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstants.h"
#include "game/simulation/Cloud.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidSimulation.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Tumbel {

using Vostrel::PropertyList;
using Vostrel::Sprite;
using Vostrel::Vector2;

namespace {

constexpr char const* kCircuitBreaker = "ACH_CIRCUIT_BREAKER";
// Above this many broken switches the achievement is complete.
constexpr int kCircuitBreakerThreshold = 19;
// No description has more sprites than this; a longer "ButtonN" run is content gone wrong.
constexpr int kMaxButtons = InteractiveObject::kMaxSprites;

// Bad numbers in content, NaN or infinite, keep the value already held, so they can't spread into
// timers and sprite positions.
float finiteOr(float value, float fallback) {
    return std::isfinite(value) ? value : fallback;
}

} // namespace

Switch::Switch(Vector2 const& position, float angle, Vector2 const& scale, World* world)
    : InteractiveObject(position, angle, scale, -1, false, false),
      mMomentaryTimeout(TumbelConstants::SWITCH_MOMENTARY_DEFAULT_TIMEOUT) {
    mType = IO_TYPE_SWITCH;
    mWorld = world;
    // The object base tells the switch when a broken gate has run back.
    ObjectScreenHooks& hooks = screenHooks();
    // Only an empty hook is filled, so later switches leave it alone. The function captures
    // nothing and acts on the switch it is given, so it doesn't matter which one installed it.
    if (!hooks.markSwitchDead) {
        hooks.markSwitchDead = [](Switch* driving) {
            if (driving) {
                driving->setDead();
            }
        };
    }
}

Switch::~Switch() {
    // The level deletes its objects in any order: the driven ones are not touched here.
    mConnectedObjects.clear();
    mButtons.clear();
    mButtonPressed.clear();
}

// Compares the pointer without reading through it, and does nothing for an object that was never
// connected.
void Switch::notifyObjectDestroyed(InteractiveObject* object) {
    mConnectedObjects.erase(object);
}

// The switch type has to be read before StartOn, because the state change behaves differently for
// a flip switch. An unknown type name leaves the current type in place.
void Switch::setProperties(PropertyList const& properties) {
    InteractiveObject::setProperties(properties);
    if (properties.keyExists("SwitchType")) {
        std::string const type = Vostrel::StringHelper::toLower(properties["SwitchType"].asString());
        if (type == "flip") {
            mSwitchType = SWITCH_FLIP;
        } else if (type == "momentary") {
            mSwitchType = SWITCH_MOMENTARY;
        }
    }
    if (properties.keyExists("MainPieceIndex")) {
        mMainPieceIndex = properties["MainPieceIndex"].asInt();
    }
    if (properties.keyExists("GearIndex")) {
        mGearSpriteIndex = properties["GearIndex"].asInt();
    }
    if (properties.keyExists("MomentaryTimeout")) {
        mMomentaryTimeout = finiteOr(properties["MomentaryTimeout"].asFloat(), mMomentaryTimeout);
    }
    if (properties.keyExists("StartOn")) {
        _setState(properties["StartOn"].asInt() == 1);
    }
    // Buttons are numbered from 0 without gaps: Button0, Button1 and Button3 load two buttons,
    // since the search ends at the missing Button2.
    for (int i = 0; properties.keyExists("Button" + std::to_string(i)); ++i) {
        if (static_cast<int>(mButtons.size()) >= kMaxButtons) {
            Vostrel::Logger::printf("Switch", 4, "Switch - more than %d buttons; the rest are ignored\n",
                                    kMaxButtons);
            break;
        }
        mButtons.push_back(properties["Button" + std::to_string(i)].asInt());
    }
    if (properties.keyExists("ButtonIn")) {
        mButtonIn = finiteOr(properties["ButtonIn"].asFloat(), mButtonIn);
    }
    if (properties.keyExists("ButtonOut")) {
        mButtonOut = finiteOr(properties["ButtonOut"].asFloat(), mButtonOut);
    }
    if (properties.keyExists("SpoutCollisionIndex")) {
        mTriggerShapeIndex = properties["SpoutCollisionIndex"].asInt();
    }
    // The pressed flags must be as long as the button list, because both are read with the same
    // index.
    mButtonPressed.assign(mButtons.size(), false);
}

// Connecting the same object twice changes nothing in the set. If two switches connect one object,
// it remembers the later one. The motor isn't touched here; it follows from the next state change.
void Switch::connectObject(InteractiveObject* object) {
    if (!object) {
        return;
    }
    mConnectedObjects.insert(object);
    object->mDrivingSwitch = this;
}

void Switch::_report(int event) {
    if (!mStateChangeCallback) {
        return;
    }
    StateChangeParameters parameters{this, event};
    mStateChangeCallback->invoke(&parameters);
}

void Switch::_playOnAllMain(char const* animation) {
    for (SpriteRecord& record : mMainSprites) {
        record.mSprite->playAnimation(animation);
    }
}

// Setting an off flip switch to off therefore reports 0 and then 1. A momentary switch doesn't
// report being turned on here, because its button press does that.
void Switch::_setState(bool on) {
    // An off flip switch announces itself first, whatever it is set to.
    if (!mOn && mSwitchType == SWITCH_FLIP && mStateChangeCallback) {
        // The state hasn't changed yet, so a receiver that asks the switch now still sees it off.
        _report(0);
        _playGroupSound(SOUND_PRESSED);
    }
    _playOnAllMain(on ? "TURN_ON" : "TURN_OFF");
    mOn = on;
    for (InteractiveObject* object : mConnectedObjects) {
        object->setMotorOn(on);
    }
    if (!on) {
        // One release sound is asked for per pressed button, before the flags are cleared
        // together.
        for (size_t i = 0; i < mButtonPressed.size(); ++i) {
            if (mButtonPressed[i]) {
                _playGroupSound(SOUND_RELEASED);
            }
        }
        std::fill(mButtonPressed.begin(), mButtonPressed.end(), false);
        _report(1);
    }
}

void Switch::_triggerMomentary(Vector2 const& position) {
    int nearest = -1;
    float best = 99999.9f;
    for (size_t i = 0; i < mButtons.size(); ++i) {
        Sprite* sprite = getMainSprite(mButtons[i]);
        if (!sprite) {
            continue;
        }
        float const distance = (sprite->getWorldPosition2D() - position).length();
        if (distance < best) {
            best = distance;
            nearest = static_cast<int>(i);
        }
    }
    if (nearest < 0) {
        return;
    }
    size_t const button = static_cast<size_t>(nearest);
    if (!mButtonPressed[button]) {
        _playGroupSound(SOUND_PRESSED);
        _report(0);
    }
    mButtonPressed[button] = true;
    mMomentaryTimer = mMomentaryTimeout;
}

// Water and wet clouds work the switch through its trigger shape, while acid breaks it on any
// contact. Whatever the outcome, the particle then goes through the normal collision handling.
void Switch::particleHasCollided(FluidSimulation& simulation, FluidParticle& particle, int shapeIndex,
                                 bool& remove) {
    remove = false;
    // A contact with another shape still counts when the particle itself lies inside the trigger
    // shape.
    bool const trigger = shapeIndex == mTriggerShapeIndex || shapeContains(particle.mPosition, mTriggerShapeIndex);
    int const kind = particle.mFluidType;
    if ((kind == TumbelConstants::FLUID_WATER || kind == TumbelConstants::FLUID_CLOUD) && !mBroken) {
        Cloud* cloud = kind == TumbelConstants::FLUID_CLOUD ? particle.mCloud : nullptr;
        bool counts = trigger;
        if (kind == TumbelConstants::FLUID_CLOUD) {
            counts = counts && cloud && cloud->hasWater();
            if (counts) {
                // Runs on each counting contact, also when the switch is already on, and before a
                // drop may be taken from the cloud.
                cloud->magnetFluidsToPosition(particle.mPosition, TumbelConstants::CLOUD_WATER_MAGNET_TOUCH_RADIUS);
            }
        }
        if (counts && !mOn) {
            _setState(true);
            // A flip costs one water particle: the one that touched, or the lowest drop of the
            // cloud, whose own particle stays. The cloud can't be null in that case, since a cloud
            // contact counts only when it has one.
            if (mSwitchType == SWITCH_FLIP) {
                if (kind == TumbelConstants::FLUID_WATER) {
                    remove = true;
                } else if (FluidParticle* drop = cloud->removeLowestWaterParticle()) {
                    if (mWorld) {
                        mWorld->addParticleToDeleteList(drop);
                    } else {
                        // Without a world there is no delete list; the drop goes at once.
                        simulation.removeParticle(*drop);
                    }
                }
            }
            // Breaking by acid reads this mark to tell which objects have been worked by fluid
            // before.
            for (InteractiveObject* object : mConnectedObjects) {
                object->mSwitchedOnce = true;
            }
        }
        // This also runs for the contact that just turned the switch on, which starts its timer.
        // Otherwise the next update could find the timer run out and turn it straight off.
        if (counts && mSwitchType == SWITCH_MOMENTARY) {
            _triggerMomentary(particle.mPosition);
        }
    } else if (kind == TumbelConstants::FLUID_ACIDWATER && !mBroken) {
        // The broken test above lets each switch count once, and sandbox levels don't count at
        // all.
        if (!GameSettings::currentLevelIsSandbox) {
            GameDatabase::countAchievement(kCircuitBreaker, kCircuitBreakerThreshold);
        }
        _breakByAcid();
        remove = true;
    }
    _handleCollision(simulation, particle, shapeIndex);
}

void Switch::_breakByAcid() {
    for (InteractiveObject* object : mConnectedObjects) {
        object->mMotorBroken = true;
        object->breakGateSprites();
        // An object that has been switched before and now stands still is started again; one that
        // was never switched stays at rest.
        if (object->mSwitchedOnce && !object->mMotorRunning) {
            object->setMotorOn(true);
        }
    }
    if (Sprite* piece = getMainSprite(mMainPieceIndex)) {
        piece->playAnimation("BROKEN");
    }
    for (SpriteRecord& record : mBackgroundSprites) {
        record.mSprite->setVisible(false);
    }
    // The first shape goes from both the local and the world list, so the same index still names
    // the same shape in both.
    if (!mLocalShapes.empty()) {
        mLocalShapes.erase(mLocalShapes.begin());
    }
    if (!mWorldShapes.empty()) {
        mWorldShapes.erase(mWorldShapes.begin());
    }
    mBroken = true;
    _report(0);
}

void Switch::update(float dt) {
    InteractiveObject::update(dt);
    if (mSwitchType == SWITCH_MOMENTARY && mOn) {
        mMomentaryTimer -= dt;
        if (mMomentaryTimer <= 0.0f) {
            _setState(false);
        }
    }
    if (mOn && mGearSpriteIndex >= 0) {
        // The gear turns while at least one connected motor runs. With a dt of 0.02 it moves by
        // -0.03 radians, or by +0.06 once broken: the other way and twice as fast.
        bool const driving = std::any_of(mConnectedObjects.begin(), mConnectedObjects.end(),
                                         [](InteractiveObject* object) { return object->mMotorRunning; });
        Sprite* gear = getMainSprite(mGearSpriteIndex);
        if (driving && gear) {
            float const turn = mBroken ? GEAR_ROTATION_SPEED * GEAR_BROKEN_SPEED_MULTIPLIER : -GEAR_ROTATION_SPEED;
            gear->setLocalAngleZ(gear->getLocalAngleZ() + turn * dt);
        }
    }
    float const lo = std::min(mButtonIn, mButtonOut);
    float const hi = std::max(mButtonIn, mButtonOut);
    for (size_t i = 0; i < mButtons.size(); ++i) {
        Sprite* button = getMainSprite(mButtons[i]);
        if (!button) {
            continue;
        }
        // A button slides along the line from its parent's origin through its present position, so
        // only the distance changes. At distance 4 with target 2 and a dt of 0.1, the step is 0.4
        // and the position is scaled by 0.9 to 3.6.
        Vector2 const at = button->getLocalPosition2D();
        float const distance = at.length();
        if (distance <= 0.0f) {
            continue; // no direction to travel along
        }
        float const target = mButtonPressed[i] ? mButtonIn : mButtonOut;
        float const step = BUTTON_SPEED * dt;
        float next = distance < target ? std::min(distance + step, target) : std::max(distance - step, target);
        // A button that starts outside its travel range is put on the range's edge at once instead
        // of sliding in.
        next = std::max(lo, std::min(next, hi));
        button->setLocalPosition2D(at * (next / distance));
    }
}

// Only the first main sprite reports its animation events, so its timing decides when all main
// sprites go to idle.
void Switch::_initFinished() {
    Sprite* first = getMainSprite(0);
    if (!first) {
        return;
    }
    first->playAnimation(mOn ? "IDLE_ON" : "IDLE");
    first->setEventCallback(Vostrel::CreateMemberCallbackPtr(*this, &Switch::_animationEvent));
}

void Switch::_animationEvent(void* parameters) {
    auto* event = static_cast<Sprite::SpriteEventCallbackParameters*>(parameters);
    if (!event || event->mEvent != Vostrel::AET_STOPPED || !event->mAnimation) {
        return;
    }
    std::string const& name = event->mAnimation->getName();
    if (name == "TURN_ON" || name == "TURN_OFF") {
        // The idle follows the present state, not the animation that ended: if the switch went off
        // while TURN_ON was playing, it settles into IDLE.
        _playOnAllMain(mOn ? "IDLE_ON" : "IDLE");
    }
}

} // namespace Tumbel
