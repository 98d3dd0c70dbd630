/*
 * Collects particle counts from the connected generators on each update and is done once one input
 * reaches its share of GOAL_PARTICLES. Links run both ways: addGenerator() also enters the door in
 * the generator's list, and removeGenerator() undoes both sides. Progress towards the results
 * screen is kept in mMeterCount and mPortalEnded, so particles that arrive before that screen
 * exists are not lost to it.
 */
#include "game/objects/Door.h"

#include "game/objects/Generator.h"

#include <algorithm>

namespace Tumbel {

using Vostrel::Color;
using Vostrel::Vector2;

const Color Door::COLOR_BOTTOM_HEAT(217, 83, 30, 255);
const Color Door::COLOR_TOP_HEAT(253, 185, 19, 255);
const Color Door::COLOR_BOTTOM_COOL(45, 149, 229, 255);
const Color Door::COLOR_TOP_COOL(45, 223, 229, 255);
const Color Door::COLOR_BOTTOM_BLKSLIME(126, 21, 180, 255);
const Color Door::COLOR_TOP_BLKSLIME(255, 166, 243, 255);
const Color Door::COLOR_OFF(53, 64, 73, 255);
const Color Door::ZELK_COLOR_OFF(104, 110, 86, 255);

Door::Door(Vector2 const& position, float angle, Vector2 const& scale)
    : InteractiveObject(position, angle, scale, 0, false, false), mBottomLightColor(COLOR_BOTTOM_COOL),
      mTopLightColor(COLOR_TOP_COOL) {
    mType = IO_TYPE_DOOR;
}

Door::~Door() {
    mInputs.clear();
}

void Door::setProperties(Vostrel::PropertyList const& properties) {
    InteractiveObject::setProperties(properties);
    if (properties.keyExists("DoorFrameIndex")) {
        mDoorFrameIndex = properties["DoorFrameIndex"].asInt();
    }
    _initFinished();
}

void Door::addGenerator(Generator* generator) {
    if (!generator) {
        return;
    }
    mInputs.push_back(InputData{generator, 0, 0, 2.0f * TumbelConstants::MOMENTARY_DOOR_DURATION});
    generator->addDoor(this);
    // Past GOAL_PARTICLES inputs the integer share would be 0 and the door done with no fluid.
    int const share = std::max(1, GOAL_PARTICLES / static_cast<int>(mInputs.size()));
    // The share depends on the number of inputs, so the earlier ones are lowered too: one input
    // needs 20, two need 10 each, three need 6 each.
    for (InputData& input : mInputs) {
        input.required = share;
    }
    // Must follow the push_back, since the colours are taken from the last input.
    _setLightColors();
}

bool Door::removeGenerator(Generator* generator) {
    for (auto it = mInputs.begin(); it != mInputs.end(); ++it) {
        if (it->generator == generator) {
            generator->removeDoor(this);
            // Erasing invalidates the iterator, so the loop has to end here. removeDoor() does not
            // call back into the door, which keeps the list stable up to this point.
            mInputs.erase(it);
            return true;
        }
    }
    return false;
}

void Door::notifyObjectDestroyed(InteractiveObject* object) {
    mInputs.erase(std::remove_if(mInputs.begin(), mInputs.end(),
                                 [object](InputData const& input) {
                                     // Compares addresses only and calls nothing on the object,
                                     // which is about to go away.
                                     return static_cast<InteractiveObject*>(input.generator) == object;
                                 }),
                  mInputs.end());
}

bool Door::hasGenerator(Generator* generator) const {
    return std::any_of(mInputs.begin(), mInputs.end(),
                       [generator](InputData const& input) { return input.generator == generator; });
}

std::vector<Generator*> Door::getGenerators() const {
    std::vector<Generator*> out;
    for (InputData const& input : mInputs) {
        out.push_back(input.generator);
    }
    return out;
}

int Door::getOverflow() const {
    int overflow = 0;
    for (InputData const& input : mInputs) {
        // An input short of its share counts as 0 and does not offset another: with 10 required,
        // 13 and 4 received give 3.
        overflow += std::max(0, input.received - input.required);
    }
    return overflow;
}

std::set<TumbelConstants::FluidType> Door::getAcceptableFluids() const {
    std::set<TumbelConstants::FluidType> fluids;
    for (InputData const& input : mInputs) {
        fluids.insert(input.generator->getAcceptableFluids().begin(),
                      input.generator->getAcceptableFluids().end());
    }
    return fluids;
}

void Door::_setLightColors() {
    // Calling back() on an empty vector is undefined.
    if (mInputs.empty()) {
        return;
    }
    // Each pass overwrites both colours, so the last fluid visited decides; a generator that
    // accepts no fluid leaves them unchanged.
    for (TumbelConstants::FluidType fluid : mInputs.back().generator->getAcceptableFluids()) {
        bool const heat = fluid == TumbelConstants::FLUID_STEAM;
        mTopLightColor = heat ? COLOR_TOP_HEAT : COLOR_TOP_COOL;
        mBottomLightColor = heat ? COLOR_BOTTOM_HEAT : COLOR_BOTTOM_COOL;
    }
}

void Door::update(float dt) {
    InteractiveObject::update(dt);
    for (InputData& input : mInputs) {
        // Reading resets the generator's count, so the result must be added here or those
        // particles are gone.
        int const n = input.generator->getParticleData();
        if (n > 0) {
            input.received += n;
            input.timer = 0.0f;
        }
    }
    ObjectScreenHooks const& hooks = screenHooks();
    auto const screenExists = [&hooks]() {
        // An unset hook counts as no screen.
        return hooks.resultsPortalPresent && hooks.resultsPortalPresent();
    };
    for (InputData const& input : mInputs) {
        // Catches up on a backlog: with one input at 6 when the screen appears, six drops go out
        // in this update. The screen is asked for again before each drop.
        while (screenExists() && mMeterCount < input.received) {
            if (hooks.addFluidToMeter) {
                hooks.addFluidToMeter(true);
            }
            // Counts even without an addFluidToMeter hook; otherwise the loop would not end.
            ++mMeterCount;
        }
        if (input.received >= input.required) {
            mActive = true;
        }
    }
    if (mActive) {
        for (InputData const& input : mInputs) {
            // A goal reached without the screen stays open and is tried again on later updates;
            // mPortalEnded then limits the end call to one.
            if (input.received >= input.required && screenExists() && !mPortalEnded) {
                if (hooks.gameEnded) {
                    hooks.gameEnded(0);
                }
                mPortalEnded = true;
            }
        }
    }
}

void Door::draw(Vostrel::SpriteBatch* batch, int layer, bool debug, float lineWidth) {
    InteractiveObject::draw(batch, layer, debug, lineWidth);
}

} // namespace Tumbel
