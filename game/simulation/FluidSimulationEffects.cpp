// The decorative particles of the fluids: splashes and mist (stepped), the haze tied
// to acid-water particles and the puffs tied to cloud particles (placed on their
// particles, never stepped). They never act on the fluid.
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/ParticleSet.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/graphics/VertexArraysObject.h"
#include "game/simulation/FluidSimulation.h"

#include <cmath>

namespace Tumbel {

using TumbelConstants::FluidDescription;
using Vostrel::Vector2;

namespace {

constexpr int kKinds = TumbelConstants::NUM_FLUID_TYPES;

// The effect textures each kind may use, indices into the 21 effect textures.
struct KindTextures {
    int count;
    int indices[5];
};
// Indexed by fluid type, so the rows must stay in the order of the type values. Only the first
// count entries of a row are real: the zeros after them are padding, and 0 is also a genuine water
// texture. Each texture from 0 to 20 stands in exactly one row, which lets effectTextureKind() go
// back from texture to kind without ambiguity.
constexpr KindTextures kKindTextures[kKinds] = {
    {4, {3, 4, 5, 6, 0}},       // steam
    {5, {16, 17, 18, 19, 20}},  // cloud water
    {3, {0, 1, 2, 0, 0}},       // water
    {4, {12, 13, 14, 15, 0}},   // acid water
    {5, {7, 8, 9, 10, 11}},     // cloud
};

// Seconds of lifetime below which a tied effect is left where it is.
constexpr float kFollowMinLifetime = 0.1f;
constexpr float kMistFadeSeconds = 0.2f;
constexpr int kMistScanFrames = 22;

// The exact comparison with -1 works because _addAttachedEffect() gives that very value as the
// lifetime and the tied sets are never stepped.
bool followsOwner(Vostrel::Particle const& e) {
    return e.mLifetime > kFollowMinLifetime || e.mLifetime == -1.0f;
}

} // namespace

// Searches the table backwards. The loop stops at count because the padding zero in the steam row
// would otherwise claim water's texture 0. An index found in no row counts as water.
int FluidSimulation::effectTextureKind(int textureIndex) {
    for (int k = 0; k < kKinds; ++k) {
        for (int i = 0; i < kKindTextures[k].count; ++i) {
            if (kKindTextures[k].indices[i] == textureIndex) {
                return k;
            }
        }
    }
    return TumbelConstants::FLUID_WATER;
}

// mParticlesPerFluid must be set before this runs, as it sizes both the ties and the vertex array.
// The sets are owned through raw pointers, so _releaseEffects() has to come before another call.
void FluidSimulation::_initEffects() {
    mMistSet = new Vostrel::ParticleSet(EFFECT_SET_CAPACITY);
    mAcidHazeSet = new Vostrel::ParticleSet(EFFECT_SET_CAPACITY);
    mCloudPuffSet = new Vostrel::ParticleSet(EFFECT_SET_CAPACITY);
    for (Vostrel::ParticleSet* set : {mMistSet, mAcidHazeSet, mCloudPuffSet}) {
        set->mIntegrator.mDamping = 0.05f;
    }
    // The two arrays map in opposite directions and so differ in size: owner goes from effect slot
    // to fluid particle, effect goes from the particle's pool index to the effect slot. Null and
    // -1 mean untied.
    for (EffectTies* ties : {&mAcidTies, &mCloudTies}) {
        ties->owner.assign(EFFECT_SET_CAPACITY, nullptr);
        ties->effect.assign(static_cast<size_t>(mParticlesPerFluid), -1);
    }
    mAcidTies.set = mAcidHazeSet;
    mCloudTies.set = mCloudPuffSet;
    mPuffVisited.assign(EFFECT_SET_CAPACITY, 0);
    mPuffShown.assign(EFFECT_SET_CAPACITY, 0);
    mMistCounter = 0;

    // All kinds share one vertex array, cut into equal regions of this many vertices, each large
    // enough for a full pool of its kind.
    mRegionVertices = mParticlesPerFluid * FluidParticleSet::VERTICES_PER_SHAPE;
    mVertexArray.assign(static_cast<size_t>(mRegionVertices) * kKinds, Vostrel::PositionTextureColorVert2D());
    for (int& count : mVertexCounts) {
        count = 0;
    }
    // Zero is never a real GL buffer name, and _releaseEffects() takes it to mean there is nothing
    // to delete.
    mVertexBuffer = 0;
    mFaceBuffer = 0;
    mGraphicsReady = false;
}

// The GL context must be current if the buffers were created. The nulls and zeros left behind make
// a repeated call do nothing.
void FluidSimulation::_releaseEffects() {
    delete mMistSet;
    delete mAcidHazeSet;
    delete mCloudPuffSet;
    mMistSet = mAcidHazeSet = mCloudPuffSet = nullptr;
    if (mVertexBuffer != 0) {
        glDeleteBuffers(1, &mVertexBuffer);
        mVertexBuffer = 0;
    }
    if (mFaceBuffer != 0) {
        glDeleteBuffers(1, &mFaceBuffer);
        mFaceBuffer = 0;
    }
}

// Only acid water and cloud have tied effects; callers must expect null for the other kinds.
FluidSimulation::EffectTies* FluidSimulation::_tiesForKind(int kind) {
    if (kind == TumbelConstants::FLUID_ACIDWATER) {
        return &mAcidTies;
    }
    if (kind == TumbelConstants::FLUID_CLOUD) {
        return &mCloudTies;
    }
    return nullptr;
}

// The set pointer chooses the ties, since the same slot number exists in both sets. An unknown
// set, an index out of range and an untied slot all give null.
FluidParticle* FluidSimulation::getEffectParticleOwner(Vostrel::ParticleSet const* set, int effectIndex) const {
    for (EffectTies const* ties : {&mAcidTies, &mCloudTies}) {
        if (ties->set == set && effectIndex >= 0 && effectIndex < static_cast<int>(ties->owner.size())) {
            return ties->owner[static_cast<size_t>(effectIndex)];
        }
    }
    return nullptr;
}

int FluidSimulation::getAttachedEffectIndex(FluidParticle const& p) const {
    EffectTies const* ties = p.mFluidType == TumbelConstants::FLUID_ACIDWATER ? &mAcidTies
                             : p.mFluidType == TumbelConstants::FLUID_CLOUD   ? &mCloudTies
                                                                               : nullptr;
    if (!ties || p.mPoolIndex < 0 || p.mPoolIndex >= static_cast<int>(ties->effect.size())) {
        return -1;
    }
    return ties->effect[static_cast<size_t>(p.mPoolIndex)];
}

// lo and hi are positions within the kind's row, not texture numbers. The clamp keeps badly set
// ranges out of the padding: for water, a draw of 4 becomes position 2 and gives texture 2.
int FluidSimulation::_effectTexture(int kind, int lo, int hi) {
    KindTextures const& list = kKindTextures[kind];
    int i = Vostrel::randomRange(lo, hi);
    i = std::min(std::max(i, 0), list.count - 1);
    return list.indices[i];
}

// Decides whether two particles of one kind throw off a splash. The cheap tests on speed and
// direction come first, and random numbers are drawn only for pairs that pass them. The splash
// goes into the mist set, so from then on _driftMist() moves it along with the mist.
void FluidSimulation::_splashTest(SplashInputs const& pair) {
    FluidDescription const& d = mFluids[static_cast<size_t>(pair.kind)].mDescription;
    float const speedA = pair.velocityA.squaredLength();
    float const speedB = pair.velocityB.squaredLength();
    if (!(speedA > d.splashMinSpeedSq || speedB > d.splashMinSpeedSq)) {
        return;
    }
    // A positive dot product means the two move broadly the same way. Velocities (3, 0) and (-2,
    // 1) give -6 and go on; (3, 0) and (2, 1) give 6 and stop here. Zero, as when one of them
    // stands still, goes on.
    if (pair.velocityA.dotProduct(pair.velocityB) > 0.0f) {
        return;
    }
    if (Vostrel::randomRange(0.0f, 1.0f) > d.splashChance) {
        return;
    }
    int const texture = _effectTexture(pair.kind, d.splashTextureMin, d.splashTextureMax);
    bool const aFaster = speedA > speedB;
    float const r = Vostrel::randomRange(1.0f, 2.0f);
    float const lifetime = Vostrel::randomRange(0.4f, 1.5f);
    int index = -1;
    // The splash takes over the position and previous position of the faster particle; at equal
    // speeds that is B. index is used only if the set accepted the particle.
    if (mMistSet->addParticle(1.0f, aFaster ? pair.positionA : pair.positionB,
                              aFaster ? pair.previousA : pair.previousB, 0.0f, Vector2(r, -r), Vector2::Zero,
                              Vector2::Zero, lifetime, 0.0f, texture, index)) {
        Vostrel::Particle& e = mMistSet->mParticles[static_cast<size_t>(index)];
        e.mFadeInTime = 0.0f;
        e.mFadeOutTime = 0.5f;
        e.mColorScale = 1.0f;
        e.mGravityAffected = true;
    }
}

// Ties an effect to p if its pool index is a multiple of effectInterval: with 3, the particles 0,
// 3, 6 and so on get one. p must not have an effect yet, or the old slot would stay tied with
// nothing leading back to it.
void FluidSimulation::_addAttachedEffect(FluidParticle& p) {
    EffectTies* ties = _tiesForKind(p.mFluidType);
    FluidDescription const& d = mFluids[static_cast<size_t>(p.mFluidType)].mDescription;
    // The test for a positive interval must come before the remainder, which would otherwise
    // divide by zero.
    if (!ties || d.effectInterval <= 0 || p.mPoolIndex < 0 ||
        p.mPoolIndex >= static_cast<int>(ties->effect.size()) || p.mPoolIndex % d.effectInterval != 0) {
        return;
    }
    int const texture = _effectTexture(p.mFluidType, d.effectTextureMin, d.effectTextureMax);
    float const s = Vostrel::randomRange(d.effectSpeedMin, d.effectSpeedMax);
    float sign = 1.0f;
    if (p.mFluidType == TumbelConstants::FLUID_CLOUD) {
        sign = Vostrel::randomRange(0, 1) == 0 ? -1.0f : 1.0f;
    }
    int index = -1;
    if (!ties->set->addParticle(1.0f, p.mPosition, p.mPosition, 0.0f, Vector2(s * sign, -s), Vector2::Zero,
                                Vector2::Zero, -1.0f, 0.0f, texture, index)) {
        return;
    }
    Vostrel::Particle& e = ties->set->mParticles[static_cast<size_t>(index)];
    e.mFadeInTime = 0.0f;
    // A puff starts invisible because updateCloudSuspendedParticles() decides whether it may show
    // and fades it in; haze has no such pass and starts at full strength.
    e.mColorScale = p.mFluidType == TumbelConstants::FLUID_CLOUD ? 0.0f : 1.0f;
    // Both directions are written together, and _removeAttachedEffect() checks one against the
    // other. The address of p is kept, so p must not move in memory while it is tied.
    ties->owner[static_cast<size_t>(index)] = &p;
    ties->effect[static_cast<size_t>(p.mPoolIndex)] = index;
}

// Call this while p still has the type and pool index it had when the effect was added, since
// those two lead to the slot.
void FluidSimulation::_removeAttachedEffect(FluidParticle& p) {
    EffectTies* ties = _tiesForKind(p.mFluidType);
    if (!ties || p.mPoolIndex < 0 || p.mPoolIndex >= static_cast<int>(ties->effect.size())) {
        return;
    }
    int const index = ties->effect[static_cast<size_t>(p.mPoolIndex)];
    // The slot is released only if it still names p as its owner, so a stale index cannot take
    // away another particle's effect.
    if (index < 0 || ties->owner[static_cast<size_t>(index)] != &p) {
        return;
    }
    // These sets are never stepped, so a fading orphan would keep its slot for good:
    // its slot is freed at once.
    ties->set->removeParticle(index);
    ties->owner[static_cast<size_t>(index)] = nullptr;
    ties->effect[static_cast<size_t>(p.mPoolIndex)] = -1;
}

// Runs once a frame: trails are recorded, tied effects are moved to their owners, then the mist is
// pushed, spawned and stepped. _driftMist() comes before the step so that its forces are in place
// for it; mist spawned in this frame gets its first push in the next.
void FluidSimulation::updatePerFrame(float dt) {
    for (int k = 0; k < kKinds; ++k) {
        FluidParticleSet& set = mFluids[static_cast<size_t>(k)].mParticleSet;
        if (set.mLiveCount == 0) {
            continue;
        }
        for (int i = 0; i <= set.mHighestIndex; ++i) {
            FluidParticle& p = set.mParticles[static_cast<size_t>(i)];
            // Shifts from the oldest entry down, so each value is copied before it is overwritten;
            // going upwards would fill the trail with a single position.
            for (int t = FluidParticle::TRAIL_LENGTH - 1; t > 0; --t) {
                p.mTrail[t] = p.mTrail[t - 1];
            }
            p.mTrail[0] = p.mPosition;
        }
    }

    for (int i = 0; i <= mAcidHazeSet->mHighestIndex; ++i) {
        Vostrel::Particle& e = mAcidHazeSet->mParticles[static_cast<size_t>(i)];
        FluidParticle const* owner = mAcidTies.owner[static_cast<size_t>(i)];
        if (e.mAlive && followsOwner(e) && owner) {
            e.mPosition = owner->mPosition;
        }
    }

    updateCloudSuspendedParticles(dt, false);
    _driftMist();
    // The scan of the whole grid runs on the first call and then on every 22nd, which spreads out
    // its cost and sets how often mistChance is rolled.
    if (mMistCounter == 0) {
        _spawnMist(dt);
    }
    if (++mMistCounter >= kMistScanFrames) {
        mMistCounter = 0;
    }
    mMistSet->updateParticles(dt);
}

void FluidSimulation::_driftMist() {
    if (mFluidGrid.columns <= 0 || mFluidGrid.rows <= 0) {
        return;
    }
    for (int i = 0; i <= mMistSet->mHighestIndex; ++i) {
        Vostrel::Particle& e = mMistSet->mParticles[static_cast<size_t>(i)];
        if (!e.mAlive) {
            continue;
        }
        ParticleList const list =
            getParticleListForFluidCellIndex(static_cast<unsigned>(_cellIndexForPosition(e.mPosition)));
        Vector2 velocity;
        unsigned kinds = 0;
        // The velocities are summed, not averaged, so a crowded cell pushes harder. kinds gets one
        // bit per type present: types 2 and 4 give binary 10100.
        for (FluidParticle const* p : list) {
            velocity += p->mVelocity;
            kinds |= 1u << p->mFluidType;
        }
        int const k = list.empty() ? static_cast<int>(TumbelConstants::FLUID_WATER) : list[0]->mFluidType;
        int const own = effectTextureKind(e.mTextureIndex);
        // Mist that has left its own kind of fluid is cut to a short fade. The lifetime is only
        // ever lowered, so a particle already fading is not held at 0.2 seconds by later frames.
        if ((list.empty() || (kinds & (1u << own)) == 0) && e.mLifetime > kMistFadeSeconds) {
            e.mLifetime = kMistFadeSeconds;
            e.mFadeOutTime = kMistFadeSeconds;
        }
        e.mForce += velocity * 0.5f;
        if (e.mGravityAffected) {
            FluidDescription const& d = mFluids[static_cast<size_t>(k)].mDescription;
            // The remaining lifetime serves as the phase of the sway, so no separate clock is
            // needed.
            e.mForce += Vector2(std::sin(4.0f * e.mLifetime) * d.mistSwayAmplitude, d.mistRiseSpeed);
        }
    }
}

void FluidSimulation::_spawnMist(float dt) {
    for (int y = 0; y < mFluidGrid.rows; ++y) {
        for (int x = 0; x < mFluidGrid.columns; ++x) {
            ParticleList const list = getParticleListForFluidCellIndex(static_cast<unsigned>(x + y * mFluidGrid.columns));
            if (list.empty()) {
                continue;
            }
            int counts[kKinds] = {0, 0, 0, 0, 0};
            Vector2 velocity;
            for (FluidParticle const* p : list) {
                ++counts[p->mFluidType];
                velocity += p->mVelocity;
            }
            int winner = 0;
            for (int k = 1; k < kKinds; ++k) {
                // With >= a tie goes to the higher type: counts of 3 for types 1 and 2 make 2 the
                // winner.
                if (counts[k] >= counts[winner]) {
                    winner = k;
                }
            }
            FluidDescription const& d = mFluids[static_cast<size_t>(winner)].mDescription;
            // The winning kind needs three particles by itself; a cell holding two each of three
            // kinds makes no mist.
            if (counts[winner] < 3 || !(Vostrel::randomRange(0.0f, 1.0f) < d.mistChance)) {
                continue;
            }
            float const j = static_cast<float>(Vostrel::randomRange(-1, 1));
            Vector2 const position = mFluidGrid.getCellPos(GridCell(x, y)) + mFluidGrid.halfCellSize * j;
            // Places the previous position two frames of the cell's mean velocity behind, so the
            // mist starts out moving with the fluid. Four particles with a summed velocity of 8
            // and a dt of 0.05 give an offset of 8 * 0.1 / 4 = 0.2.
            Vector2 const previous = position - velocity * (2.0f * dt / static_cast<float>(list.size()));
            float const m = Vostrel::randomRange(d.mistSpeedMin, d.mistSpeedMax);
            float const lifetime = Vostrel::randomRange(2.0f, 5.0f);
            int const texture = _effectTexture(winner, d.mistTextureMin, d.mistTextureMax);
            int index = -1;
            if (mMistSet->addParticle(1.0f, position, previous, 0.0f, Vector2(m, -m), Vector2::Zero, Vector2::Zero,
                                      lifetime, 0.0f, texture, index)) {
                Vostrel::Particle& e = mMistSet->mParticles[static_cast<size_t>(index)];
                e.mFadeInTime = 0.5f;
                e.mFadeOutTime = 0.5f;
                e.mColorScale = 1.0f;
                e.mGravityAffected = d.mistFloats;
            }
        }
    }
}

// Thins out overlapping puffs. The first pass moves them to their owners, as the distances need
// current positions; the second chooses which ones show; the third fades towards that choice, or
// jumps to it when instant is set. The second compares pairs, so its cost can grow with the square
// of the puff count.
void FluidSimulation::updateCloudSuspendedParticles(float dt, bool instant) {
    Vostrel::ParticleSet& set = *mCloudPuffSet;
    int const highest = set.mHighestIndex;
    for (int i = 0; i <= highest; ++i) {
        Vostrel::Particle& e = set.mParticles[static_cast<size_t>(i)];
        FluidParticle const* owner = mCloudTies.owner[static_cast<size_t>(i)];
        mPuffVisited[static_cast<size_t>(i)] = 0;
        if (e.mAlive && followsOwner(e) && owner) {
            e.mPosition = owner->mPosition;
        }
    }
    for (int i = 0; i <= highest; ++i) {
        Vostrel::Particle const& shown = set.mParticles[static_cast<size_t>(i)];
        if (!shown.mAlive || mPuffVisited[static_cast<size_t>(i)]) {
            continue;
        }
        mPuffVisited[static_cast<size_t>(i)] = 1;
        mPuffShown[static_cast<size_t>(i)] = 1;
        // The squared reach is twice the squared size, so a size of 3 gives 18, a reach of about
        // 4.24. Squaring also removes any sign from the size.
        float const reachSq = 2.0f * shown.mSize.x * shown.mSize.x;
        for (int j = i + 1; j <= highest; ++j) {
            Vostrel::Particle const& other = set.mParticles[static_cast<size_t>(j)];
            if (other.mAlive && !mPuffVisited[static_cast<size_t>(j)] &&
                (other.mPosition - shown.mPosition).squaredLength() < reachSq) {
                // A hidden puff counts as visited, so it hides no others. If A reaches B and B
                // reaches C, but A does not reach C, then A and C show. Lower slots win, which
                // keeps the choice steady while the puffs barely move.
                mPuffVisited[static_cast<size_t>(j)] = 1;
                mPuffShown[static_cast<size_t>(j)] = 0;
            }
        }
    }
    for (int i = 0; i <= highest; ++i) {
        Vostrel::Particle& e = set.mParticles[static_cast<size_t>(i)];
        if (!e.mAlive) {
            continue;
        }
        if (mPuffShown[static_cast<size_t>(i)]) {
            // A full fade takes 20 seconds in and 15 out, so a change of choice does not make
            // puffs pop.
            e.mColorScale = instant ? 1.0f : std::min(1.0f, e.mColorScale + dt / 20.0f);
        } else {
            e.mColorScale = instant ? 0.0f : std::max(0.0f, e.mColorScale - dt / 15.0f);
        }
    }
}

} // namespace Tumbel
