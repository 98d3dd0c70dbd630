// A fluid-worked switch. Water, or a cloud that holds water, on its trigger shape turns
// it on and drives the motors of the objects connected to it. A flip switch stays on and
// consumes the fluid that flipped it; a momentary switch has push buttons and turns off
// a set time after its last trigger. Acid water breaks a switch for good: its objects
// break their gates and keep running, and the switch ignores every fluid after that.
#pragma once

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/SharedPtr.h"
#include "game/objects/InteractiveObject.h"

#include <set>
#include <vector>

namespace Tumbel {

class Switch : public InteractiveObject {
public:
    enum SwitchType { SWITCH_FLIP = 0, SWITCH_MOMENTARY = 1 };

    // What the state-change callback receives, valid during the call. event 0: pressed or
    // turned on; 1: turned off.
    struct StateChangeParameters {
        Switch* mSwitch;
        int mEvent;
    };

    static constexpr float GEAR_ROTATION_SPEED = 1.5f; // radians per second
    static constexpr float GEAR_BROKEN_SPEED_MULTIPLIER = 2.0f;
    // How fast a button sprite travels between its in and out distances (units per second).
    static constexpr float BUTTON_SPEED = 4.0f;
    static constexpr int SOUND_PRESSED = 100;
    static constexpr int SOUND_RELEASED = 101;

    Switch(Vostrel::Vector2 const& position, float angle, Vostrel::Vector2 const& scale, World* world);
    ~Switch() override;

    void setProperties(Vostrel::PropertyList const& properties) override;
    void update(float dt) override;
    void particleHasCollided(FluidSimulation& simulation, FluidParticle& particle, int shapeIndex,
                             bool& remove) override;
    void _initFinished() override;
    // A driven object that leaves the level is no longer driven.
    void notifyObjectDestroyed(InteractiveObject* object) override;

    // Drives the object's motor from now on; the object remembers this switch.
    void connectObject(InteractiveObject* object);
    void setStateChangeCallback(Vostrel::SharedPtr<Vostrel::Callback> callback) { mStateChangeCallback = callback; }
    void setOn(bool on) { _setState(on); }
    // Called by the driven object once its broken-gate motor has run back.
    void setDead() { mSwitchDead = true; }

    bool isOn() const { return mOn; }
    bool isBroken() const { return mBroken; }
    bool isDead() const { return mSwitchDead; }
    int getSwitchType() const { return mSwitchType; }
    std::set<InteractiveObject*> const& getConnectedObjects() const { return mConnectedObjects; }

    void _setState(bool on);
    void _triggerMomentary(Vostrel::Vector2 const& position);
    void _animationEvent(void* parameters); // Vostrel::Sprite::SpriteEventCallbackParameters

    int mSwitchType = SWITCH_FLIP;
    bool mOn = false;
    bool mBroken = false;
    bool mSwitchDead = false;
    float mMomentaryTimer = 0.0f;
    float mMomentaryTimeout;
    std::set<InteractiveObject*> mConnectedObjects;
    std::vector<int> mButtons;        // main sprite indices
    std::vector<bool> mButtonPressed; // one per button
    float mButtonIn = 2.0f;
    float mButtonOut = 4.0f;
    int mTriggerShapeIndex = -1;
    int mGearSpriteIndex = -1;
    int mMainPieceIndex = 0;
    Vostrel::SharedPtr<Vostrel::Callback> mStateChangeCallback;

private:
    void _report(int event);
    void _playOnAllMain(char const* animation);
    void _breakByAcid();
};

} // namespace Tumbel
