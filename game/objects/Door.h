// The goal meter of a portal: counts the particles its connected generators receive and is
// done once one input has received its share. While the results portal screen exists it
// feeds one drop per counted particle into that screen's meter and, once done, tells it
// that the game has ended (through InteractiveObject::screenHooks()).
#pragma once

#include "Vostrel/core/Color.h"
#include "game/objects/InteractiveObject.h"
#include "game/settings/TumbelConstants.h"

#include <set>
#include <vector>

namespace Tumbel {

class Generator;

class Door : public InteractiveObject {
public:
    struct InputData {
        Generator* generator = nullptr;
        int received = 0;
        int required = 0;
        float timer = 0.0f;
    };

    static constexpr int GOAL_PARTICLES = 20;
    static const Vostrel::Color COLOR_BOTTOM_HEAT;
    static const Vostrel::Color COLOR_TOP_HEAT;
    static const Vostrel::Color COLOR_BOTTOM_COOL;
    static const Vostrel::Color COLOR_TOP_COOL;
    static const Vostrel::Color COLOR_BOTTOM_BLKSLIME;
    static const Vostrel::Color COLOR_TOP_BLKSLIME;
    static const Vostrel::Color COLOR_OFF;
    static const Vostrel::Color ZELK_COLOR_OFF;

    Door(Vostrel::Vector2 const& position, float angle, Vostrel::Vector2 const& scale);
    ~Door() override;

    void setProperties(Vostrel::PropertyList const& properties) override;
    void update(float dt) override;
    void draw(Vostrel::SpriteBatch* batch, int layer, bool debug = false, float lineWidth = 0.2f) override;
    void _initFinished() override {}

    void addGenerator(Generator* generator);
    bool removeGenerator(Generator* generator);
    bool hasGenerator(Generator* generator) const;
    // A generator about to be deleted stops being one of the inputs.
    void notifyObjectDestroyed(InteractiveObject* object) override;
    std::vector<Generator*> getGenerators() const;
    int getOverflow() const;
    std::set<TumbelConstants::FluidType> getAcceptableFluids() const;
    void open() {}
    void close() {}
    void fadeDoor(bool) {}

    std::vector<InputData> mInputs;
    int mDoorFrameIndex = -1;
    Vostrel::Color mBottomLightColor;
    Vostrel::Color mTopLightColor;
    int mMeterCount = 0;
    bool mPortalEnded = false;

private:
    void _setLightColors();
};

} // namespace Tumbel
