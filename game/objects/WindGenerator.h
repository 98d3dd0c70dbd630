// Makes wind. A fan blows wind particles out along its facing direction from points on a
// short line across it; a vacuum sends a probe along the wind's path, emits particles at
// the far end of that path and steers them back into itself, and swallows the cloud
// particles that touch it; a finger breeze is a short-lived fan the world makes where the
// player taps. The particles live in the world's wind simulation: a generator only emits
// them and, for a vacuum, steers its own. Nothing of a generator is drawn.
#pragma once

#include "game/objects/InteractiveObject.h"

#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/Texture.h"

#include <vector>

namespace Tumbel {

class FluidParticle;
class WindParticle;
class WindSimulation;

class WindGenerator : public InteractiveObject {
public:
    enum BreezeState { BREEZE_RUNNING = 1, BREEZE_FINISHED = 2 };

    // A vacuum follows one path per emission point, so it has at most this many points.
    static constexpr int MAX_VACUUM_PATHS = 4;
    // A fan's emission points are drawn as a whole number; more than this is not content.
    static constexpr int MAX_FAN_STEPS = 1 << 20;
    static constexpr float BREEZE_LIFETIME = 0.5f;
    static constexpr float GEN_LINE_STEP_SIZE = 2.0f;
    // The probe's speed (units per probe step) and its step.
    static constexpr float PROBE_SPEED = 0.7f;
    static constexpr float PROBE_STEP = 1.0f / 30.0f;
    // A probe records a path point after this many seconds of travel.
    static constexpr float PROBE_POINT_INTERVAL = 0.5f;
    // The swirl puff beside an emission.
    static constexpr float SWIRL_RANGE = 2.5f;
    static constexpr float SWIRL_LIFETIME = 4.0f;
    // A vacuum particle further than 7 units off its path, or arriving, is ended with this.
    static constexpr float SWALLOWED_LIFETIME = 0.00001f;

    // The two ints are not used (callers pass 0, 0).
    WindGenerator(Vostrel::Vector2 const& position, float angle, Vostrel::Vector2 const& scale, int unusedA,
                  int unusedB, World* world);
    ~WindGenerator() override;

    void setProperties(Vostrel::PropertyList const& properties) override;
    void update(float dt) override;
    void drawBackground(Vostrel::SpriteBatch* batch, int layer, bool debug = false, float lineWidth = 0.2f) override;
    void draw(Vostrel::SpriteBatch* batch, int layer, bool debug = false, float lineWidth = 0.2f) override;
    void particleHasCollided(FluidSimulation& simulation, FluidParticle& particle, int shapeIndex,
                             bool& remove) override;
    void _initFinished() override;
    // A linked fan or vacuum about to be deleted is let go.
    void notifyObjectDestroyed(InteractiveObject* object) override;

    // Once per drawn frame, before the wind particles' frame pass.
    void postUpdate(float dt);
    void drawVacuumBand(Vostrel::SpriteBatch* batch);

    bool isBreeze() const { return mBreezeOn; }
    bool isVacuum() const { return mIsVacuum; }
    int getBreezeState() const { return mBreezeState; }
    bool isFinishedBreeze() const { return mBreezeOn && mBreezeState == BREEZE_FINISHED; }
    // The whole emission points in use (the step count as used).
    int getStepCount() const { return static_cast<int>(mNumStepsOnGenLine); }
    std::vector<Vostrel::Vector2> const& getVacuumPath(int index) const {
        return mVacuumPaths[static_cast<size_t>(index)];
    }
    std::vector<FluidParticle*> const& getHeldCloudParticles() const { return mHeldCloudParticles; }

    // Steps of update, reachable for tests.
    void _updateVacuumWindParticles(float dt);
    // Records the wind path from the emission point of the last step; returns the probe's
    // last previous position.
    Vostrel::Vector2 _simulateWindEndPosition();
    // The index of the nearest point of the current vacuum path (-1 for an empty path) and
    // its squared distance (99999.9 for an empty path).
    int _getClosestVacuumNodePoint(Vostrel::Vector2 const& position, float& distanceSquared) const;
    void _spawnCloudParticleFromFan(float dt, Vostrel::Vector2 const& direction);

    Vostrel::Vector2 mGenLineStart;
    Vostrel::Vector2 mGenLineEnd;
    float mLengthOfGenLine = 8.0f;
    float mNumStepsOnGenLine = 4.0f;
    float mGenLineStepSize = GEN_LINE_STEP_SIZE;
    float mLastStep = 0.0f;
    // Particles per second.
    float mEmissionRate = 6.0f;
    float mEmissionTimer = 0.0f;
    // Units per step between an emitted particle's position and its previous position.
    float mWindSpeed = 0.2f;
    float mWindDistance = 80.0f;
    float mBreezeTimer = 0.0f;
    int mBreezeState = BREEZE_RUNNING;
    bool mBreezeOn = false;
    bool mIsVacuum = false;
    int mVacuumPathIndex = 0;
    std::vector<Vostrel::Vector2> mVacuumPaths[MAX_VACUUM_PATHS];
    // Cloud particles this vacuum swallowed; not owned (pool slots of the fluid simulation).
    std::vector<FluidParticle*> mHeldCloudParticles;
    // Scrolled by postUpdate.
    float mTextureOffset = 0.0f;
    Vostrel::SharedPtr<Vostrel::Texture> mBandTexture;
    std::vector<Vostrel::Vector2> mBandVertices;
    std::vector<Vostrel::Vector2> mBandTexCoords;
    // The pair a level editor links: a vacuum's fan and a fan's vacuum (null when unlinked).
    // Nothing of the wind reads them; the editor writes them into the level file.
    WindGenerator* mLinkedFan = nullptr;
    WindGenerator* mLinkedVacuum = nullptr;

private:
    WindSimulation* _windSimulation() const;
    // Keeps the step count within what emission can use: at least one point, and for a
    // vacuum no more points than it has paths. Each correction is logged.
    void _boundStepCount();
    // The probe's distance: the wind distance, but never beyond the level's diagonal.
    float _probeDistance();

    bool mProbeClampLogged = false;
};

} // namespace Tumbel
