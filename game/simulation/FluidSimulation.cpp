#include "game/simulation/FluidSimulation.h"
#include "Vostrel/graphics/ParticleSet.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/graphics/VertexArraysObject.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ValueTweaker.h"
#include "Vostrel/core/VostrelMath.h"
#include "game/simulation/SimulationWorld.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace Tumbel {

using TumbelConstants::FluidType;
using Vostrel::Vector2;

namespace {

char const* const kTag = "Tumbel";
constexpr int kKinds = TumbelConstants::NUM_FLUID_TYPES;
constexpr int kKeyShift = 24;
constexpr int kSlotMask = (1 << kKeyShift) - 1;
// A group of lanes: the pair passes take four pairs at a time.
constexpr int kLanes = 4;
// The search's steps for one particle and one group of its candidates: kept in the
// search loop (no call out of line per particle or pair).
#define FLUID_SEARCH_STEP __attribute__((always_inline)) inline
// The budget of a row searched without the pair cap.
constexpr int kNoCap = INT_MAX / 2;
// A slot without a live particle, in the rebucket's cell table (no cell index is this).
// Floats a particle in the pair-force pass's inputs: velocity x and y, density, near
// density; mass, radius, kind (its bits), unused.
constexpr int kPairInputs = 8;

// The row passes read and write the records in search order: scattered in memory, and
// mostly last touched by another core (the slot-order passes, the world's), so each is a
// transfer between caches. Asking for a record's lines this many particles ahead lets
// the transfers overlap instead of coming one after the other.
constexpr int kRecordLead = 8;
inline void prefetchLine(void const* at, bool write) {
#if defined(__x86_64__) || defined(__i386__)
    // For writing, the line is asked for as the writer's own (the compiler's prefetch
    // for writing, without a target that has it, would leave it shared with the core that
    // read it last).
    if (write) {
        asm volatile("prefetchw %0" : : "m"(*static_cast<char const*>(at)));
        return;
    }
#endif
    __builtin_prefetch(at, 0);
}
// The record fields the step reads and writes, from the position to the target radius,
// span at most two cache lines: both are asked for (for writing when write is 1).
template <int write> inline void prefetchRecord(FluidParticle const* p) {
    prefetchLine(&p->mPosition, write);
    prefetchLine(&p->mTargetInteractionRadius, write);
}

// Four lanes at a time for the pair search (SSE on x86, NEON on ARM).
typedef float float4 __attribute__((vector_size(16)));
typedef int32_t int4 __attribute__((vector_size(16)));

inline float4 splat(float v) {
    return float4{v, v, v, v};
}
inline int4 splat(int32_t v) {
    return int4{v, v, v, v};
}
inline float4 load4(float const* p) {
    float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline int4 load4(int32_t const* p) {
    int4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline int4 bitsOf(float4 v) {
    int4 r;
    std::memcpy(&r, &v, sizeof r);
    return r;
}
inline float4 floatsOf(int4 v) {
    float4 r;
    std::memcpy(&r, &v, sizeof r);
    return r;
}
// Bit i set when lane i of the mask is set.
inline unsigned laneBits(int4 mask) {
#if defined(__SSE2__)
    return static_cast<unsigned>(_mm_movemask_ps(reinterpret_cast<__m128>(mask)));
#else
    return static_cast<unsigned>((mask[0] & 1) | (mask[1] & 2) | (mask[2] & 4) | (mask[3] & 8));
#endif
}

// Rows to columns: r0..r3 hold four particles' four values; afterwards r0 holds the
// first value of each, r1 the second, and so on.
inline void transpose4(float4& r0, float4& r1, float4& r2, float4& r3) {
#if defined(__SSE2__)
    __m128 a = reinterpret_cast<__m128>(r0);
    __m128 b = reinterpret_cast<__m128>(r1);
    __m128 c = reinterpret_cast<__m128>(r2);
    __m128 d = reinterpret_cast<__m128>(r3);
    _MM_TRANSPOSE4_PS(a, b, c, d);
    r0 = reinterpret_cast<float4>(a);
    r1 = reinterpret_cast<float4>(b);
    r2 = reinterpret_cast<float4>(c);
    r3 = reinterpret_cast<float4>(d);
#else
    float4 const a = r0, b = r1, c = r2, d = r3;
    r0 = float4{a[0], b[0], c[0], d[0]};
    r1 = float4{a[1], b[1], c[1], d[1]};
    r2 = float4{a[2], b[2], c[2], d[2]};
    r3 = float4{a[3], b[3], c[3], d[3]};
#endif
}

// For each 4-bit lane mask: the set lanes packed to the front, and how many there are.
struct LaneCompaction {
    int32_t lanes[16][4];
    int count[16];
    constexpr LaneCompaction() : lanes(), count() {
        for (int mask = 0; mask < 16; ++mask) {
            int n = 0;
            for (int lane = 0; lane < 4; ++lane) {
                if (mask & (1 << lane)) {
                    lanes[mask][n++] = lane;
                }
            }
            count[mask] = n;
        }
    }
};
constexpr LaneCompaction kLaneCompaction;

// The candidate test's lanes: four (SSE2, NEON), or eight where the search runs in the
// wide form (AVX2); a group of eight is tested at once and handed on as two fours.
template <int W> struct TestLanes;
template <> struct TestLanes<4> {
    typedef float F __attribute__((vector_size(16)));
    typedef int32_t I __attribute__((vector_size(16)));
};
template <> struct TestLanes<8> {
    typedef float F __attribute__((vector_size(32)));
    typedef int32_t I __attribute__((vector_size(32)));
};
// The widest group the candidate test reads: the packed search arrays are padded by it.
constexpr int kWideLanes = 8;

} // namespace

// What a row's search may read of the packed arrays is [begin, safeEnd): past safeEnd (and
// before begin) other rows' threads may be packing them right now. A copy of the
// kWideLanes entries before safeEnd (those from begin on), then zeros, serves the groups
// that would read past it (their lanes from the stretch's end on are masked).
struct FluidSearchTail {
    int safeEnd;
    int first; // safeEnd - kWideLanes: the entry x[0] holds
    float x[2 * kWideLanes], y[2 * kWideLanes], r2s[2 * kWideLanes];
    int32_t keys[2 * kWideLanes];

    FluidSearchTail(float const* xs, float const* ys, float const* r2sIn, int32_t const* keysIn, int begin,
                    int end)
        : safeEnd(end), first(end - kWideLanes), x(), y(), r2s(), keys() {
        for (int j = std::max(0, begin - first); j < kWideLanes; ++j) {
            x[j] = xs[first + j];
            y[j] = ys[first + j];
            r2s[j] = r2sIn[first + j];
            keys[j] = keysIn[first + j];
        }
    }
};

namespace {

// The set lanes of a group's four at [half * 4, half * 4 + 4), as lane bits.
template <int W> FLUID_SEARCH_STEP unsigned halfBits(typename TestLanes<W>::I mask, int half) {
    int4 h;
    std::memcpy(&h, reinterpret_cast<char const*>(&mask) + half * sizeof h, sizeof h);
    return laneBits(h);
}

// The particle at (px, py) with key pkey and squared radius pr2 meets the particle n of
// [start, end) when they are closer than the lower key's radius (the lower kind, or the
// lower slot of one kind, leads a pair) and n's kind is not the one p never meets
// (steam and water pass through each other; -1 for none).
template <int W> struct CandidateTest {
    typedef typename TestLanes<W>::F F;
    typedef typename TestLanes<W>::I I;
    I lane;
    F pxv, pyv;
    I pr2v, keyv, excludedv, endv;

    FLUID_SEARCH_STEP CandidateTest(float px, float py, float pr2, int32_t pkey, int32_t excluded, int end) {
        for (int j = 0; j < W; ++j) {
            lane[j] = j;
        }
        pxv = F{} + px;
        pyv = F{} + py;
        int32_t pr2Bits;
        std::memcpy(&pr2Bits, &pr2, sizeof pr2Bits);
        pr2v = I{} + pr2Bits;
        keyv = I{} + pkey;
        excludedv = I{} + excluded;
        endv = I{} + end;
    }
    // The group of particles base .. base + W - 1, their values read at x, y, keys and r2s
    // (W each): appends those met to out at count; returns the new count.
    FLUID_SEARCH_STEP int group(float const* x, float const* y, int32_t const* keys, float const* r2s,
                                int base, int* out, int count) const {
        F nx, ny;
        I nk, nr2;
        std::memcpy(&nx, x, sizeof nx);
        std::memcpy(&ny, y, sizeof ny);
        std::memcpy(&nk, keys, sizeof nk);
        std::memcpy(&nr2, r2s, sizeof nr2);
        F const dx = nx - pxv;
        F const dy = ny - pyv;
        I const pLeads = nk > keyv;
        F r2;
        I const r2Bits = (pr2v & pLeads) | (nr2 & ~pLeads);
        std::memcpy(&r2, &r2Bits, sizeof r2);
        I const hit = (dx * dx + dy * dy < r2) & ((nk >> kKeyShift) != excludedv);
        // Lanes at or past end are not candidates (a mask, not a branch: most stretches end
        // inside a group).
        I const inside = hit & ((I{} + base) + lane < endv);
        for (int half = 0; half < W / 4; ++half) {
            unsigned const bits = halfBits<W>(inside, half);
            int4 const found = splat(base + half * 4) + load4(kLaneCompaction.lanes[bits]);
            std::memcpy(out + count, &found, sizeof found);
            count += kLaneCompaction.count[bits];
        }
        return count;
    }
};

// Appends the indices of the particles of [start, end) that the particle meets
// (CandidateTest) to out, in array order: W at a time without branching on the lanes. The
// arrays are padded, so a last group may read past end; Careful stretches (those of the
// cells near a row's end, which may end within a group of the tail's safe end) read such a
// group from the tail instead. out has room for W more than it will hold.
template <int W, bool Careful>
FLUID_SEARCH_STEP int findCandidates(float const* xs, float const* ys, float const* r2s, int32_t const* keys,
                                     int start, int end, FluidSearchTail const& tail, float px, float py,
                                     float pr2, int32_t pkey, int32_t excluded, int* out, int count) {
    CandidateTest<W> const test(px, py, pr2, pkey, excluded, end);
    for (int base = start; base < end; base += W) {
        if (Careful && base + W > tail.safeEnd) {
            int const at = base - tail.first;
            count = test.group(tail.x + at, tail.y + at, tail.keys + at, tail.r2s + at, base, out, count);
        } else {
            count = test.group(xs + base, ys + base, keys + base, r2s + base, base, out, count);
        }
    }
    return count;
}

bool validKind(int kind) {
    return kind >= 0 && kind < kKinds;
}

// Columns (rows) of the fluid grid over an extent: whole cells of FLUID_GRID_H_DISTANCE,
// at least one.
int cellsOver(float extent) {
    float cells = std::floor(std::fabs(extent) / TumbelConstants::FLUID_GRID_H_DISTANCE);
    if (!(cells >= 1.0f)) {
        return 1;
    }
    return cells < 1.0e6f ? static_cast<int>(cells) : 1000000;
}

// The cell of coordinate v on an axis of n cells from origin o, clamped to the axis (a
// value that is not a number lands in cell 0).
int searchCell(float v, float o, float invCell, int n) {
    float const f = (v - o) * invCell;
    if (!(f >= 1.0f)) {
        return 0;
    }
    if (!(f < static_cast<float>(n - 1))) {
        return n - 1;
    }
    return static_cast<int>(f);
}

// Whether a and b are closer than keep (a pair of the constraint passes acts then).
inline bool tooClose(Vector2 const& a, Vector2 const& b, float keep) {
    float const dx = b.x - a.x;
    float const dy = b.y - a.y;
    return dx * dx + dy * dy < keep * keep;
}

// For each 4-bit lane mask: its lanes as four bytes of 0 or 1.
struct LaneBytes {
    uint32_t bytes[16];
    constexpr LaneBytes() : bytes() {
        for (int mask = 0; mask < 16; ++mask) {
            uint32_t v = 0;
            for (int lane = 0; lane < 4; ++lane) {
                v |= static_cast<uint32_t>((mask >> lane) & 1) << (8 * lane);
            }
            bytes[mask] = v;
        }
    }
};
constexpr LaneBytes kLaneBytes;

// A row's constraint distances and b's shares: each pair its own, or one for the row.
struct PairKeeps {
    float const* __restrict keeps;
    float const* __restrict shares;
    float keep(int i) const { return keeps[i]; }
    float share(int i) const { return shares[i]; }
    float4 four(int i) const { return load4(keeps + i); }
};
struct RowKeeps {
    float keepAll;
    float shareAll;
    float keep(int) const { return keepAll; }
    float share(int) const { return shareAll; }
    float4 four(int) const { return splat(keepAll); }
};

// tooClose for pairs [0, n) of (first, second), four at a time where the machine has
// lanes for it (the same sums, in the same order); returns how many it marked (the rest
// are the caller's).
template <class Keeps>
inline int markTooClose(Vector2 const* __restrict at, int32_t const* __restrict first,
                        int32_t const* __restrict second, Keeps keeps, int n, uint8_t* __restrict close) {
#if defined(__SSE2__)
    auto two = [&](int32_t i, int32_t j) {
        // x and y of at[i], then of at[j].
        __m128 const low = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<double const*>(at + i)));
        return _mm_loadh_pi(low, reinterpret_cast<__m64 const*>(at + j));
    };
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128 const d01 = _mm_sub_ps(two(second[i], second[i + 1]), two(first[i], first[i + 1]));
        __m128 const d23 = _mm_sub_ps(two(second[i + 2], second[i + 3]), two(first[i + 2], first[i + 3]));
        __m128 const s01 = _mm_mul_ps(d01, d01);
        __m128 const s23 = _mm_mul_ps(d23, d23);
        __m128 const squared = _mm_add_ps(_mm_shuffle_ps(s01, s23, _MM_SHUFFLE(2, 0, 2, 0)),
                                          _mm_shuffle_ps(s01, s23, _MM_SHUFFLE(3, 1, 3, 1)));
        __m128 const keep = reinterpret_cast<__m128>(keeps.four(i));
        int const mask = _mm_movemask_ps(_mm_cmplt_ps(squared, _mm_mul_ps(keep, keep)));
        std::memcpy(close + i, &kLaneBytes.bytes[mask], 4);
    }
    return i;
#else
    (void)at;
    (void)first;
    (void)second;
    (void)keeps;
    (void)n;
    (void)close;
    return 0;
#endif
}

// Adds the two floats at add to the two at to, as one pair of lanes (a particle's force,
// or its density and near density).
inline void addTwo(float* __restrict to, float const* __restrict add) {
#if defined(__SSE2__)
    __m128d const sum =
        _mm_castps_pd(_mm_add_ps(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<double const*>(to))),
                                 _mm_castpd_ps(_mm_load_sd(reinterpret_cast<double const*>(add)))));
    _mm_store_sd(reinterpret_cast<double*>(to), sum);
#else
    to[0] += add[0];
    to[1] += add[1];
#endif
}

// addTwo from lanes [2 * half, 2 * half + 2) of v.
inline void addTwoLanes(float* __restrict to, float4 v, int half) {
#if defined(__SSE2__)
    __m128 const lanes = reinterpret_cast<__m128>(v);
    __m128 const two = half == 0 ? lanes : _mm_movehl_ps(lanes, lanes);
    __m128 const sum = _mm_add_ps(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<double const*>(to))), two);
    _mm_store_sd(reinterpret_cast<double*>(to), _mm_castps_pd(sum));
#else
    to[0] += v[2 * half];
    to[1] += v[2 * half + 1];
#endif
}

// The forces of the first lanes of a group of pairs (a[j], b[j]) added to their particles'
// forces (x and y side by side), in pair order, a before b: a particle's force is one
// load, add and store.
inline void addPairForces(float* __restrict forces, int32_t const* a, int32_t const* b, int lanes, float4 ax,
                          float4 ay, float4 bx, float4 by) {
    float4 const aLow = __builtin_shufflevector(ax, ay, 0, 4, 1, 5);
    float4 const aHigh = __builtin_shufflevector(ax, ay, 2, 6, 3, 7);
    float4 const bLow = __builtin_shufflevector(bx, by, 0, 4, 1, 5);
    float4 const bHigh = __builtin_shufflevector(bx, by, 2, 6, 3, 7);
    if (lanes == kLanes) {
        // The whole group straight from the lanes.
        addTwoLanes(forces + 2 * a[0], aLow, 0);
        addTwoLanes(forces + 2 * b[0], bLow, 0);
        addTwoLanes(forces + 2 * a[1], aLow, 1);
        addTwoLanes(forces + 2 * b[1], bLow, 1);
        addTwoLanes(forces + 2 * a[2], aHigh, 0);
        addTwoLanes(forces + 2 * b[2], bHigh, 0);
        addTwoLanes(forces + 2 * a[3], aHigh, 1);
        addTwoLanes(forces + 2 * b[3], bHigh, 1);
        return;
    }
    float aParts[2 * kLanes], bParts[2 * kLanes];
    std::memcpy(aParts, &aLow, sizeof aLow);
    std::memcpy(aParts + kLanes, &aHigh, sizeof aHigh);
    std::memcpy(bParts, &bLow, sizeof bLow);
    std::memcpy(bParts + kLanes, &bHigh, sizeof bHigh);
    for (int j = 0; j < lanes; ++j) {
        addTwo(forces + 2 * a[j], aParts + 2 * j);
        addTwo(forces + 2 * b[j], bParts + 2 * j);
    }
}

// One constraint row's pairs [0, count) in order on the positions at: a pair closer than
// its keep distance is moved apart by part of the difference, shared by the two by mass.
// Which pairs are too close as the row begins is found for all at once: a pair neither of
// whose particles the row has moved yet (stamps not stamp) is as close as it was then, so
// only the others are measured again in order. (A pair's verdict is then known long before
// its positions would be, so few pairs wait on the pair before them.) moved marks the
// particles moved. Most pairs are measured again: most particles move in their row. A
// bound on how far each has moved (skipping a pair still far enough apart) leaves a fifth
// of them to measure, yet the pass took 1.1-1.3 times as long: that test waits on the
// moves' results where the stamps do not. (Measuring every pair again, without the stamps,
// took 1.03-1.14 times as long; measuring the pairs too close at the start and the others
// at two branches of their own, each nearly always going one way, changed nothing.)
// The pairs that act are nearly all those too close (or within a few hundredths of their
// distance) as the row begins, yet sweeping only those and then checking the rest did not
// pay either: the exact check is a second sweep through the positions in pair order (a
// chain of its own, costing about what it saved), and a bound from how far each particle
// went sends a fifth of the rows back to this sweep. Taking those pairs in order of
// dependence (pairs sharing no particle side by side) made their sweep a fifth faster, less
// than finding that order cost. Holding the last pair's two positions in registers, so that
// a pair sharing a particle with it need not wait for its store, took 1.4 times as long:
// which of the two it shares (if any) cannot be predicted. Nor did doing every pair without
// a branch (a pair not too close writing its positions back unchanged: the same bits) pay:
// 1.07-1.10 times as long at 1000-16000 water. Of the pairs a row looks at, four in five to
// nine in ten are measured again and a sixth to a quarter act; the branches let the pairs
// that do not act run ahead of the moves, where without them every pair waits for the
// stores of the pair before.
template <class Keeps>
inline void constrainRow(Vector2* __restrict at, uint8_t* __restrict moved, uint32_t* __restrict stamps,
                         uint32_t stamp, int32_t const* __restrict first, int32_t const* __restrict second,
                         Keeps keeps, int count, uint8_t* __restrict close) {
    int const grouped = markTooClose(at, first, second, keeps, count, close);
    for (int i = grouped; i < count; ++i) {
        close[i] = tooClose(at[first[i]], at[second[i]], keeps.keep(i));
    }
    for (int i = 0; i < count; ++i) {
        int const a = first[i];
        int const b = second[i];
        if (!close[i] && stamps[a] != stamp && stamps[b] != stamp) {
            continue;
        }
        Vector2 const pa2 = at[a];
        Vector2 const pb2 = at[b];
        float const keepAt = keeps.keep(i);
        if (!tooClose(pa2, pb2, keepAt)) {
            continue;
        }
        Vector2 d(pb2.x - pa2.x, pb2.y - pa2.y);
        float const distance = d.fastNormaliseLength();
        float const correction = (keepAt - distance) * TumbelConstants::CONSTRAINT_RESOLUTION_FACTOR;
        float const w = keeps.share(i);
        float const cw = 1.0f - w;
        at[a] = Vector2(pa2.x - d.x * correction * w, pa2.y - d.y * correction * w);
        at[b] = Vector2(pb2.x + d.x * correction * cw, pb2.y + d.y * correction * cw);
        moved[a] = 1;
        moved[b] = 1;
        stamps[a] = stamp;
        stamps[b] = stamp;
    }
}

// A row's constraint distances and shares as the pair forces make them, four pairs at a
// time: held once while every pair has the same bits (the same results whichever is
// used), stored a pair from the first group that differs.
struct KeepWriter {
    float* __restrict keep;
    float* __restrict share;
    bool uniform = true;
    float4 keepAll = splat(0.0f);
    float4 shareAll = splat(0.0f);

    // Pairs [i, i + 4); lanes past the last pair repeat it, so a whole group is compared.
    void add(int i, float4 r, float4 w) {
        if (i == 0) {
            keepAll = splat(r[0]);
            shareAll = splat(w[0]);
        }
        if (uniform && laneBits((bitsOf(r) != bitsOf(keepAll)) | (bitsOf(w) != bitsOf(shareAll))) != 0) {
            // The pairs before the first that differs get the row's one value.
            std::fill(keep, keep + i, keepAll[0]);
            std::fill(share, share + i, shareAll[0]);
            uniform = false;
        }
        if (!uniform) {
            std::memcpy(keep + i, &r, sizeof r);
            std::memcpy(share + i, &w, sizeof w);
        }
    }
};

// value moved towards target by at most step, never past it (as FluidParticle::update).
float approach(float value, float target, float step) {
    if (value < target) {
        return value + step < target ? value + step : target;
    }
    return value - step > target ? value - step : target;
}

} // namespace

FluidSimulation::FluidSimulation(int particlesPerFluid, Vostrel::AABB const& bounds, Vostrel::AABB const& originBox,
                                 SimulationWorld* world)
    : mWorld(world), mThreadSetting(1), mParticlesPerThread(DEFAULT_PARTICLES_PER_THREAD), mStepWorkers(nullptr),
      mFluids(kKinds), mParticlesPerFluid(std::max(0, particlesPerFluid)), mBounds(bounds),
      mOriginBox(originBox), mGravity(TumbelConstants::GRAVITY),
      mCollisionDistance(TumbelConstants::COLLISION_DISTANCE), mSizeDensityLow(0.0f), mSizeDensityHigh(1.0f),
      mNeighborLists(nullptr), mStepStamp(0), mMoverCount(0), mOrderStale(true),
      mSearchCellSize(0.0f), mSearchInvCell(0.0f), mSearchColumns(0), mSearchRows(0), mPackedCount(0),
      mPackedInputsStale(false), mRadiusChanged(false), mAdditionsAtPack(0), mFastSpeedSq(0.0f), mJoinReported(false),
      mPairCount(0),
      mConstraintCount(0),
      mMaxPairs(MAX_PAIRS) {
    mGravityDirection = Vector2(0.0f, -1.0f);

    Vostrel::ValueTweaker::mapTweakableValue("GRAVITY", &mGravity, this);
    Vostrel::ValueTweaker::mapTweakableValue("COLLISION_DISTANCE", &mCollisionDistance, this);
    Vostrel::ValueTweaker::mapTweakableValue("PARTICLE_SIZE_DENSITY_MIN", &mSizeDensityLow, this);
    Vostrel::ValueTweaker::mapTweakableValue("PARTICLE_SIZE_DENSITY_MAX", &mSizeDensityHigh, this);

    for (int k = 0; k < kKinds; ++k) {
        Fluid& fluid = mFluids[static_cast<size_t>(k)];
        fluid.mDescription = TumbelConstants::FluidDescriptions[k];
        fluid.mParticleSet.initParticles(static_cast<unsigned>(mParticlesPerFluid));
        if (k == TumbelConstants::FLUID_STEAM || k == TumbelConstants::FLUID_CLOUD) {
            fluid.mParticleSet.mIntegrator.mDamping = 0.01f;
        }
    }

    std::fill(mBehaviorTable, mBehaviorTable + kKinds * kKinds, nullptr);

    _makeFluidGrid(bounds, originBox);
    _makeStepArrays();
    _tableKindPairs();
    _initEffects();
}

void FluidSimulation::_makeFluidGrid(Vostrel::AABB const& bounds, Vostrel::AABB const& originBox) {
    // Rows run downwards from the top edge of the origin box.
    float width = bounds.mMax.x - bounds.mMin.x;
    float height = bounds.mMax.y - bounds.mMin.y;
    int columns = cellsOver(width);
    int rows = cellsOver(height);
    mFluidGrid = Grid(Vector2(originBox.mMin.x, originBox.mMax.y), width, -height, columns, rows);
    mNeighborLists = new IndexGrid<NeighborList>(columns, rows);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            NeighborList& list = mNeighborLists->cells[y * columns + x];
            list.count = 0;
            for (int dx = x - 1; dx <= x + 1; ++dx) {
                for (int dy = y - 1; dy <= y + 1; ++dy) {
                    if (dx >= 0 && dx < columns && dy >= 0 && dy < rows) {
                        list.cells[list.count++] = dx + dy * columns;
                    }
                }
            }
        }
    }
}

void FluidSimulation::_makeStepArrays() {
    // Everything a step touches is made here, at its full size (the search grid when
    // the first step knows the radii in use).
    size_t cells = static_cast<size_t>(mFluidGrid.columns) * static_cast<size_t>(mFluidGrid.rows);
    size_t slots = static_cast<size_t>(mParticlesPerFluid) * kKinds;
    mCellHead.assign(cells, -1);
    mCellTail.assign(cells, -1);
    mCellCount.assign(cells, 0);
    mCellNext.assign(slots, -1);
    mCellRankStamp.assign(cells, 0);
    mSlotRank.assign(slots, 0);
    mCellPrev.assign(slots, -1);
    mSlotCell.assign(slots, FluidParticle::NO_CELL);
    mSlotSearchCell.assign(slots, -1);
    mSlotToPacked.assign(slots, -1);
    mPackedStamp.assign(slots, 0);
    mStretchesPerKind = (mParticlesPerFluid + kStretch - 1) / kStretch;
    size_t const stretches = static_cast<size_t>(mStretchesPerKind) * kKinds;
    mRebucketTasks.assign(stretches, 0);
    mStretchChanges.assign(stretches, 0);
    mStretchMoves.assign(stretches, 0);
    mStretchChangedIds.assign(slots, 0);
    mStretchMoverIds.assign(slots, 0);
    mStretchMoverOld.assign(slots, -1);
    mStretchMoverNew.assign(slots, 0);
    mMovers.assign(slots, 0);
    mMoverOldCell.assign(slots, -1);
    mMoverNewCell.assign(slots, 0);
    mChunkMovers.assign(slots, 0);
    mSlotNewCell.assign(slots, 0);
    mStretchLargest.assign(stretches, 0.0f);
    mSearchOrder.reserve(slots);
    mSearchScratch.reserve(slots);
    size_t const padded = slots + kWideLanes;
    for (std::vector<float>* v : {&mPackX, &mPackY, &mPackRadiusSq}) {
        v->assign(padded, 0.0f);
    }
    mPackKey.assign(padded, 0);
    for (std::vector<float>* v :
         {&mPackPrevX, &mPackPrevY, &mPackVelX, &mPackVelY, &mPackMass, &mPackInvMass, &mPackRadius}) {
        v->assign(slots, 0.0f);
    }
    mPackForce.assign(slots, Vector2::Zero);
    mPackDensities.assign(slots, Densities{0.0f, 0.0f});
    mPairInputs.assign(slots * kPairInputs, 0.0f);
    mConstraintPositions.assign(slots, Vector2::Zero);
    mPackFast.assign(slots, 0);
    mPackMoved.assign(slots, 0);
    mSlotMarks.assign(slots, 0);
    mSlotMoved.assign(slots, 0);
    mPackLive.assign(slots, 0);
    mPackHeld.assign(slots, 0);
    mPackedParticles.assign(slots, nullptr);
    mConstraintStamps.assign(slots, 0u);
    mRecorded.assign(slots, 0);

    if (mParticlesPerFluid > TumbelConstants::NUM_PARTICLES) {
        mMaxPairs = PAIRS_PER_PARTICLE * mParticlesPerFluid;
    }
    // Notes are few (contacts of two kinds, fast pairs); these hold a busy level's.
    for (std::vector<PairNote>* v : {&mContacts, &mSplashes, &mJoins}) {
        v->reserve(slots * 2);
    }
    mNoteScratch.reserve(slots * 2);
    mSplashInputs.reserve(slots * 2);
    mGeneralBehavior.mRecords.reserve(TumbelConstants::DEFAULT_COLLISION_RECORD_AMOUNT);
    mDeliveryCopy.reserve(TumbelConstants::DEFAULT_COLLISION_RECORD_AMOUNT);
}

void FluidSimulation::_tableKindPairs() {
    // Which kinds form density pairs: the lower kind's rule decides (same kind; steam
    // with every kind but water; water with acid water).
    for (int a = 0; a < kKinds; ++a) {
        for (int b = 0; b < kKinds; ++b) {
            int lo = std::min(a, b);
            int hi = std::max(a, b);
            bool pairs = lo == hi;
            if (lo == TumbelConstants::FLUID_STEAM) {
                pairs = hi != TumbelConstants::FLUID_WATER;
            } else if (lo == TumbelConstants::FLUID_WATER) {
                pairs = hi == TumbelConstants::FLUID_WATER || hi == TumbelConstants::FLUID_ACIDWATER;
            }
            mDensityPairs[a][b] = pairs;
        }
        mSteamExclusion[a] = a == TumbelConstants::FLUID_STEAM   ? TumbelConstants::FLUID_WATER
                             : a == TumbelConstants::FLUID_WATER ? TumbelConstants::FLUID_STEAM
                                                                  : -1;
    }
}

FluidSimulation::~FluidSimulation() {
    Vostrel::ValueTweaker::removeMappingsForOwner(this);
    for (CollisionBehavior* behavior : mBehaviors) {
        delete behavior;
    }
    mBehaviors.clear();
    delete mNeighborLists;
    _releaseEffects();
}

// ---- One step ------------------------------------------------------------------------------

void FluidSimulation::setThreadCount(int threads, int minParticlesPerThread) {
    mThreadSetting = std::max(0, threads);
    mParticlesPerThread = std::max(0, minParticlesPerThread);
    int const wanted = mThreadSetting == 0 ? FluidWorkers::allCores() : mThreadSetting;
    if (mWorkers && mWorkers->threads() != wanted) {
        mWorkers.reset();
    }
}

int FluidSimulation::_stepThreads(int particles) const {
    int threads = mThreadSetting == 0 ? FluidWorkers::allCores() : mThreadSetting;
    if (mParticlesPerThread > 0) {
        threads = std::min(threads, particles / mParticlesPerThread);
    }
    return std::max(1, threads);
}

void FluidSimulation::update(float dt) {
    // The threads of this step: the workers are made once, for the setting's count; a
    // step too small for them all leaves them idle.
    int live = 0;
    for (Fluid const& fluid : mFluids) {
        live += fluid.mParticleSet.mLiveCount;
    }
    mStepWorkers = nullptr;
    if (_stepThreads(live) > 1) {
        if (!mWorkers) {
            mWorkers.reset(new FluidWorkers(mThreadSetting == 0 ? FluidWorkers::allCores() : mThreadSetting));
        }
        mStepWorkers = mWorkers.get();
    }
    _rebucket();
    _pack();
    _calculate_densities();
    bool const integrated = _calculate_pair_forces(dt);
    _storePackedResults();
    _update_orphans(dt);
    _handleKilledClouds();
    _handleParticleCollisions();
    _integrate(dt, integrated);
    _writeBack();
    _applyCustomDamping();
}

int FluidSimulation::_cellIndexForPosition(Vector2 const& position) const {
    GridCell cell = mFluidGrid.getCellForPos(position);
    return cell.x + cell.y * mFluidGrid.columns;
}

int FluidSimulation::_packedIndex(FluidParticle const& p) const {
    if (!validKind(p.mFluidType) || p.mPoolIndex < 0 || p.mPoolIndex >= mParticlesPerFluid) {
        return -1;
    }
    size_t const id = static_cast<size_t>(_slotId(p));
    if (mPackedStamp[id] != mStepStamp) {
        return -1;
    }
    // Before the first step every stamp matches the starting one, with no packed place yet.
    int const k = mSlotToPacked[id];
    return k >= 0 && mPackLive[static_cast<size_t>(k)] ? k : -1;
}

void FluidSimulation::_rebucket() {
    // Each live particle's fluid-grid cell and search cell (in the search grid as it is)
    // and the largest radius in use, read from the records in stretches at once, each
    // stretch noting in slot order those that left their fluid-grid cell and those that
    // left their search cell; then one walk over the stretches in kind and slot order
    // lists the movers. The fluid grid's lists follow in _editCellLists, beside the
    // search (nothing before the pair notes reads them).
    int const perKind = mStretchesPerKind;
    int tasks = 0;
    for (int k = 0; k < kKinds; ++k) {
        FluidParticleSet const& set = mFluids[static_cast<size_t>(k)].mParticleSet;
        if (set.mLiveCount == 0) {
            continue;
        }
        for (int t = 0; t * kStretch <= set.mHighestIndex; ++t) {
            mRebucketTasks[static_cast<size_t>(tasks++)] = k * perKind + t;
        }
    }
    auto where = [&](int task) { _rebucketStretch(mRebucketTasks[static_cast<size_t>(task)]); };
    int chunks = 0;
    // Without the counts' stage when the chunks' places are known from the movers.
    auto movers = [&] {
        _listMovers();
        chunks = _sortMovers();
        return StageCounts{mSortOnePass ? 0 : chunks, chunks};
    };
    auto counts = [&](int ch) { mChunkFirst[static_cast<size_t>(ch)] = _sortCounts(ch); };
    auto places = [&] { _sortPlaces(chunks); };
    auto fill = [&](int ch) {
        if (mSortOnePass) {
            _sortChunk(ch);
        } else {
            _sortFill(ch);
        }
    };
    mRebucketTaskCount = tasks;
    _forThreeStages(tasks, where, movers, counts, places, fill);
    if (chunks > 0) {
        _sortFinish();
    }
}

void FluidSimulation::_listMovers() {
    int const perKind = mStretchesPerKind;
    int const tasks = mRebucketTaskCount;
    // The largest of the stretches' largest (the same in any order).
    float largestRadiusSq = 0.0f;
    for (int t = 0; t < tasks; ++t) {
        largestRadiusSq = std::max(largestRadiusSq, mStretchLargest[static_cast<size_t>(mRebucketTasks[t])]);
    }

    bool const remade = _resizeSearchGrid(largestRadiusSq);

    // The particles whose search cell changed, or that are new, in kind and slot order
    // (every live one when the grid was made again: their cells are found again).
    int movers = 0;
    for (int t = 0; t < tasks; ++t) {
        int const stretch = mRebucketTasks[static_cast<size_t>(t)];
        int const k = stretch / perKind;
        int const begin = (stretch % perKind) * kStretch;
        size_t const base = static_cast<size_t>(k * mParticlesPerFluid + begin);
        if (!remade) {
            // The stretch noted its movers' ids and cells side by side, in slot order.
            int const n = mStretchMoves[static_cast<size_t>(stretch)];
            std::copy_n(mStretchMoverIds.begin() + static_cast<std::ptrdiff_t>(base), n,
                        mMovers.begin() + movers);
            std::copy_n(mStretchMoverOld.begin() + static_cast<std::ptrdiff_t>(base), n,
                        mMoverOldCell.begin() + movers);
            std::copy_n(mStretchMoverNew.begin() + static_cast<std::ptrdiff_t>(base), n,
                        mMoverNewCell.begin() + movers);
            movers += n;
            continue;
        }
        FluidParticleSet const& set = mFluids[static_cast<size_t>(k)].mParticleSet;
        int const end = std::min(set.mHighestIndex + 1, begin + kStretch);
        for (int i = begin; i < end; ++i) {
            FluidParticle const& p = set.mParticles[static_cast<size_t>(i)];
            if (!p.mAlive) {
                continue;
            }
            int const id = static_cast<int>(base) + i - begin;
            int const cell =
                searchCell(p.mPosition.y, mSearchOrigin.y, mSearchInvCell, mSearchRows) * mSearchColumns +
                searchCell(p.mPosition.x, mSearchOrigin.x, mSearchInvCell, mSearchColumns);
            mSlotSearchCell[static_cast<size_t>(id)] = cell;
            mMoverNewCell[static_cast<size_t>(movers)] = cell;
            mMovers[static_cast<size_t>(movers++)] = id;
        }
    }
    mMoverCount = movers;
}

namespace {

// A rebucket stretch's records, slot arrays and grids, held in locals (the stores through
// the id arrays could otherwise alias them, and they would be read again for every
// particle), and what it found so far.
struct StretchWork {
    FluidParticle const* __restrict records;
    int const* __restrict oldCell;
    int* __restrict search; // the search cells: the old ones, made new
    int* __restrict newCell;
    uint8_t* __restrict moved;
    int* __restrict changed;
    int* __restrict movers;
    int* __restrict moverOld;
    int* __restrict moverNew;
    int base; // the slot id of records[0]
    Grid grid;
    float lastColumn;
    float lastRow;
    float searchX;
    float searchY;
    float searchInv;
    int searchColumns;
    int searchRows;
    int changes = 0;
    int moves = 0;
    float largest = 0.0f;

    void one(int i) {
        FluidParticle const& p = records[i];
        if (!p.mAlive) {
            moved[i] = 0;
            return;
        }
        float const x = p.mPosition.x;
        float const y = p.mPosition.y;
        // As Grid::getCellForPos.
        int const cell =
            Grid::clampedTruncate((x - grid.origin.x) / grid.cellSize.x, 0.0f, lastColumn) +
            Grid::clampedTruncate((y - grid.origin.y) / grid.cellSize.y, 0.0f, lastRow) * grid.columns;
        newCell[i] = cell;
        if (cell != oldCell[i]) {
            changed[changes++] = base + i;
        }
        int const found = searchCell(y, searchY, searchInv, searchRows) * searchColumns +
                          searchCell(x, searchX, searchInv, searchColumns);
        int const old = search[i];
        moved[i] = found != old;
        if (found != old) {
            movers[moves] = base + i;
            moverOld[moves] = old;
            moverNew[moves++] = found;
            search[i] = found;
        }
        largest = std::max(largest, p.mInteractionRadiusSq);
    }
};

#if defined(__x86_64__) && defined(__GNUC__)
// searchCell lane by lane: 0 below 1 (and for NaN), the last cell from n - 1 up.
__attribute__((target("avx2"))) inline __m256i searchLanes(__m256 v, __m256 origin, __m256 inv, __m256 last,
                                                           __m256i lastI) {
    __m256 const f = _mm256_mul_ps(_mm256_sub_ps(v, origin), inv);
    __m256i const inside = _mm256_castps_si256(_mm256_cmp_ps(f, last, _CMP_LT_OQ));
    __m256i const cell = _mm256_blendv_epi8(lastI, _mm256_cvttps_epi32(f), inside);
    return _mm256_and_si256(cell, _mm256_castps_si256(_mm256_cmp_ps(f, _mm256_set1_ps(1.0f), _CMP_GE_OQ)));
}

// The ids (first + lane) of the lanes neither the same nor dead, in lane order; how many.
__attribute__((target("avx2"))) inline int noteLanes(__m256i same, __m256i dead, int first, int* ids) {
    int bits = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_or_si256(same, dead))) ^ 0xFF;
    int count = 0;
    for (; bits != 0; bits &= bits - 1) {
        ids[count++] = first + __builtin_ctz(static_cast<unsigned>(bits));
    }
    return count;
}

// StretchWork::one for records [0, n) eight at a time, the fields gathered from the
// records; returns how many it did (the rest are fewer than eight). The same bits: the
// divisions and the clamps are those of one, lane by lane (max and min give the lower
// bound for NaN as the clamp does), and the new cells of dead slots it also writes are
// never read. No fused multiply-add.
__attribute__((target("avx2"))) int stretchWide(StretchWork& w, int n) {
    int const stride = static_cast<int>(sizeof(FluidParticle));
    __m256i const lanes =
        _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(stride));
    __m256 const zero = _mm256_setzero_ps();
    __m256 const gridX = _mm256_set1_ps(w.grid.origin.x);
    __m256 const gridY = _mm256_set1_ps(w.grid.origin.y);
    __m256 const cellW = _mm256_set1_ps(w.grid.cellSize.x);
    __m256 const cellH = _mm256_set1_ps(w.grid.cellSize.y);
    __m256 const lastColumn = _mm256_set1_ps(w.lastColumn);
    __m256 const lastRow = _mm256_set1_ps(w.lastRow);
    __m256i const columns = _mm256_set1_epi32(w.grid.columns);
    __m256 const searchX = _mm256_set1_ps(w.searchX);
    __m256 const searchY = _mm256_set1_ps(w.searchY);
    __m256 const searchInv = _mm256_set1_ps(w.searchInv);
    __m256 const lastSearchColumn = _mm256_set1_ps(static_cast<float>(w.searchColumns - 1));
    __m256 const lastSearchRow = _mm256_set1_ps(static_cast<float>(w.searchRows - 1));
    __m256i const lastSearchColumnI = _mm256_set1_epi32(w.searchColumns - 1);
    __m256i const lastSearchRowI = _mm256_set1_epi32(w.searchRows - 1);
    __m256i const searchColumns = _mm256_set1_epi32(w.searchColumns);
    __m256i const aliveByte = _mm256_set1_epi32(0xFF);
    __m256 largest = zero;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        // Most records were last written by other cores (the row passes write them in
        // search order): their lines are asked for two groups ahead.
        for (int j = i + 16; j < std::min(n, i + 24); ++j) {
            prefetchRecord<0>(w.records + j);
        }
        FluidParticle const& p = w.records[i];
        __m256 const x = _mm256_i32gather_ps(&p.mPosition.x, lanes, 1);
        __m256 const y = _mm256_i32gather_ps(&p.mPosition.y, lanes, 1);
        __m256 const radiusSq = _mm256_i32gather_ps(&p.mInteractionRadiusSq, lanes, 1);
        __m256i const flags = _mm256_i32gather_epi32(reinterpret_cast<int const*>(&p.mAlive), lanes, 1);
        __m256i const dead = _mm256_cmpeq_epi32(_mm256_and_si256(flags, aliveByte), _mm256_setzero_si256());
        __m256 const cx =
            _mm256_min_ps(_mm256_max_ps(_mm256_div_ps(_mm256_sub_ps(x, gridX), cellW), zero), lastColumn);
        __m256 const cy =
            _mm256_min_ps(_mm256_max_ps(_mm256_div_ps(_mm256_sub_ps(y, gridY), cellH), zero), lastRow);
        __m256i const cell =
            _mm256_add_epi32(_mm256_cvttps_epi32(cx), _mm256_mullo_epi32(_mm256_cvttps_epi32(cy), columns));
        __m256i const found = _mm256_add_epi32(
            _mm256_mullo_epi32(searchLanes(y, searchY, searchInv, lastSearchRow, lastSearchRowI),
                               searchColumns),
            searchLanes(x, searchX, searchInv, lastSearchColumn, lastSearchColumnI));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(w.newCell + i), cell);
        __m256i const sameCell =
            _mm256_cmpeq_epi32(cell, _mm256_loadu_si256(reinterpret_cast<__m256i const*>(w.oldCell + i)));
        w.changes += noteLanes(sameCell, dead, w.base + i, w.changed + w.changes);
        // The search cells: a dead slot's stays as it is.
        __m256i const old = _mm256_loadu_si256(reinterpret_cast<__m256i const*>(w.search + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(w.search + i), _mm256_blendv_epi8(found, old, dead));
        unsigned const moves = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(
                                   _mm256_or_si256(_mm256_cmpeq_epi32(found, old), dead)))) ^ 0xFFu;
        std::memcpy(w.moved + i, &kLaneBytes.bytes[moves & 0xFu], 4);
        std::memcpy(w.moved + i + 4, &kLaneBytes.bytes[moves >> 4], 4);
        if (moves != 0) {
            int olds[8], founds[8];
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(olds), old);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(founds), found);
            for (unsigned bits = moves; bits != 0; bits &= bits - 1) {
                int const lane = __builtin_ctz(bits);
                w.movers[w.moves] = w.base + i + lane;
                w.moverOld[w.moves] = olds[lane];
                w.moverNew[w.moves++] = founds[lane];
            }
        }
        largest = _mm256_max_ps(_mm256_andnot_ps(_mm256_castsi256_ps(dead), radiusSq), largest);
    }
    float lanesLargest[8];
    _mm256_storeu_ps(lanesLargest, largest);
    for (float v : lanesLargest) {
        w.largest = std::max(w.largest, v);
    }
    return i;
}
#endif

} // namespace

void FluidSimulation::_rebucketStretch(int stretch) {
    int const k = stretch / mStretchesPerKind;
    FluidParticleSet const& set = mFluids[static_cast<size_t>(k)].mParticleSet;
    int const begin = (stretch % mStretchesPerKind) * kStretch;
    int const end = std::min(set.mHighestIndex + 1, begin + kStretch);
    int const base = k * mParticlesPerFluid + begin;
    StretchWork w{set.mParticles.data() + begin,
                  mSlotCell.data() + base,
                  mSlotSearchCell.data() + base,
                  mSlotNewCell.data() + base,
                  mSlotMoved.data() + base,
                  mStretchChangedIds.data() + base,
                  mStretchMoverIds.data() + base,
                  mStretchMoverOld.data() + base,
                  mStretchMoverNew.data() + base,
                  base,
                  mFluidGrid,
                  static_cast<float>(mFluidGrid.columns - 1),
                  static_cast<float>(mFluidGrid.rows - 1),
                  mSearchOrigin.x,
                  mSearchOrigin.y,
                  mSearchInvCell,
                  mSearchColumns,
                  mSearchRows};
    int i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (wideLanes()) {
        i = stretchWide(w, end - begin);
    }
#endif
    for (; i < end - begin; ++i) {
        w.one(i);
    }
    mStretchLargest[static_cast<size_t>(stretch)] = w.largest;
    mStretchChanges[static_cast<size_t>(stretch)] = w.changes;
    mStretchMoves[static_cast<size_t>(stretch)] = w.moves;
}

void FluidSimulation::_editCellLists() {
    // The fluid grid's lists of cells a particle left or entered, in kind and slot order
    // (erased keeping the order, appended at the end).
    int const perKind = mStretchesPerKind;
    for (int t = 0; t < mRebucketTaskCount; ++t) {
        int const stretch = mRebucketTasks[static_cast<size_t>(t)];
        int const k = stretch / perKind;
        size_t const base = static_cast<size_t>(k * mParticlesPerFluid + (stretch % perKind) * kStretch);
        FluidParticleSet& set = mFluids[static_cast<size_t>(k)].mParticleSet;
        for (int j = 0; j < mStretchChanges[static_cast<size_t>(stretch)]; ++j) {
            int const id = mStretchChangedIds[base + static_cast<size_t>(j)];
            int const cell = mSlotNewCell[static_cast<size_t>(id)];
            FluidParticle& p = set.mParticles[static_cast<size_t>(id - k * mParticlesPerFluid)];
            if (mSlotCell[static_cast<size_t>(id)] != FluidParticle::NO_CELL) {
                _eraseFromCellList(p);
            }
            _appendToCellList(id, cell);
            p.mCellIndex = cell;
        }
    }
}

bool FluidSimulation::_resizeSearchGrid(float largestRadiusSq) {
    // The search grid's cells are at least as wide as the largest radius in use, and are
    // made again (every particle sorted anew) only when that radius outgrows them or
    // has shrunk well below them.
    // With no live particle there is no radius to size them by: the grid stays as it is, or
    // is made with cells of one unit (cells sized by a zero radius would number millions).
    float const needed = largestRadiusSq > 0.0f ? std::sqrt(largestRadiusSq) * 1.0001f + 1e-4f
                                                : std::max(mSearchCellSize, 1.0f);
    bool const remade = needed > mSearchCellSize || needed < 0.75f * mSearchCellSize;
    if (!remade) {
        return false;
    }
    float const width = std::max(mBounds.mMax.x - mBounds.mMin.x, 0.0f);
    float const height = std::max(mBounds.mMax.y - mBounds.mMin.y, 0.0f);
    mSearchCellSize = needed;
    mSearchInvCell = 1.0f / needed;
    auto count = [&](float extent) {
        float const n = std::ceil(extent * mSearchInvCell);
        return n >= 1.0f ? (n < 4096.0f ? static_cast<int>(n) : 4096) : 1;
    };
    mSearchColumns = count(width);
    mSearchRows = count(height);
    mSearchOrigin = Vector2(mBounds.mMin.x, mBounds.mMin.y);
    // A new vector, so a grid of smaller cells made before gives its memory back.
    std::vector<int>(static_cast<size_t>(mSearchColumns) * static_cast<size_t>(mSearchRows) + 1, 0)
        .swap(mSearchCellStart);
    _makeSearchRows();
    std::fill(mSlotSearchCell.begin(), mSlotSearchCell.end(), -1);
    mSearchOrder.clear();
    mOrderStale = true;
    return true;
}

void FluidSimulation::_makeSearchRows() {
    // Each row starts with its share of the pair cap (the memory a single pair array
    // would take) and of the note lists, so a level's rows reach their working sizes in
    // its first steps; a row holding more grows once to what it holds.
    std::vector<SearchRow>(static_cast<size_t>(mSearchRows)).swap(mSearchRowData);
    mRowDone.reset(new std::atomic<uint32_t>[static_cast<size_t>(mSearchRows)]);
    mRowTaken.reset(new std::atomic<uint32_t>[static_cast<size_t>(mSearchRows)]);
    for (int r = 0; r < mSearchRows; ++r) {
        mRowDone[static_cast<size_t>(r)].store(0, std::memory_order_relaxed);
        mRowTaken[static_cast<size_t>(r)].store(0, std::memory_order_relaxed);
    }
    size_t const rows = static_cast<size_t>(mSearchRows);
    size_t const pairs = static_cast<size_t>(mMaxPairs) / rows + 16 * kLanes;
    size_t const notes = mSlotNewCell.size() * 2 / rows + 16;
    for (SearchRow& row : mSearchRowData) {
        row.a.resize(pairs);
        row.b.resize(pairs);
        row.close.resize(pairs);
        for (std::vector<float>* v : {&row.q, &row.nx, &row.ny, &row.keep, &row.share}) {
            v->resize(pairs);
        }
        for (std::vector<PairNote>* v : {&row.contacts, &row.splashes, &row.joins}) {
            v->reserve(notes);
        }
        row.candidates.resize(64 * kLanes);
    }
}

int const* FluidSimulation::_rowShares(int threads) {
    // Pairs of rows (an even row and the odd row after it) go to the threads in order,
    // a thread's share ending where the work before it reaches its part of the work. A
    // row's work is its pairs and its particles (a particle costs about what two pairs
    // do): the rows near the surface hold few pairs a particle, and shares of equal
    // particles would leave their threads idle. The pairs are those the row had when the
    // step began (the last step's), so every pass of a step splits the rows the same way.
    if (mRowSharesStamp == mStepStamp && static_cast<int>(mRowShares.size()) == threads + 1 &&
        mRowShares.back() == mSearchRows) {
        return mRowShares.data();
    }
    mRowSharesStamp = mStepStamp;
    int const rows = mSearchRows;
    mRowShares.assign(static_cast<size_t>(threads) + 1, rows);
    mRowShares[0] = 0;
    auto work = [&](SearchRow const& row) { return long(row.count) + 2L * (row.last - row.first); };
    long total = 0;
    for (SearchRow const& row : mSearchRowData) {
        total += work(row);
    }
    long before = 0;
    int t = 1;
    for (int r = 0; r < rows && t < threads; r += 2) {
        while (t < threads && before * threads >= total * t) {
            mRowShares[static_cast<size_t>(t++)] = r;
        }
        before += work(mSearchRowData[static_cast<size_t>(r)]);
        if (r + 1 < rows) {
            before += work(mSearchRowData[static_cast<size_t>(r + 1)]);
        }
    }
    return mRowShares.data();
}

void FluidSimulation::_openShares(int threads, int count, int set) {
    if (mShareCursorCount < threads) {
        mShareCursors.reset(new ShareCursor[3 * static_cast<size_t>(threads)]);
        mShareCursorCount = threads;
    }
    for (int t = 0; t < threads; ++t) {
        ShareCursor& share = mShareCursors[static_cast<size_t>(set * threads + t)];
        share.next.store(static_cast<int>(static_cast<long>(count) * t / threads), std::memory_order_relaxed);
        share.end = static_cast<int>(static_cast<long>(count) * (t + 1) / threads);
    }
}

uint32_t FluidSimulation::_nextRowPass() {
    // 0 is the rows' starting mark, never a pass's.
    if (++mRowPass == 0) {
        ++mRowPass;
    }
    return mRowPass;
}

namespace {
std::atomic<bool> gOneStageSort{true};
} // namespace

void FluidSimulation::setOneStageSort(bool on) {
    gOneStageSort.store(on, std::memory_order_relaxed);
}

int FluidSimulation::_sortMovers() {
    // The search order changes only where particles moved cell, came or went: in each
    // cell, those that stayed keep their order and the newcomers follow them in mover
    // order (what a stable counting sort of the old order, then the movers, gives).
    // (A removal marks the order stale.)
    // The cells are taken in chunks at once: each chunk counts, then writes, its cells'
    // stayers (from the old order, which is by cell) and its movers. Here the movers by
    // chunk, each chunk's in mover order; the chunks to sort (none when the order stays).
    // When no particle left the order but by moving (it is not stale), a chunk's place is
    // its first cell's old start, plus the movers into the cells before it, less those
    // out of them: each chunk counts and writes its cells in one stage (mSortOnePass).
    if (mMoverCount == 0 && !mOrderStale) {
        return 0;
    }
    int const cells = mSearchColumns * mSearchRows;
    int const chunks = (cells + kSortCells - 1) / kSortCells;
    size_t const chunkSlots = static_cast<size_t>(chunks) + 1;
    if (mChunkMoverStart.size() != chunkSlots) {
        mChunkMoverStart.assign(chunkSlots, 0);
        mChunkFirst.assign(chunkSlots, 0);
    }
    if (mSearchCellNext.size() != mSearchCellStart.size()) {
        // New vectors, as the start table's (a grid of smaller cells gives its memory back).
        std::vector<int>(mSearchCellStart.size(), 0).swap(mSearchCellNext);
        std::vector<int>(mSearchCellStart.size(), 0).swap(mCellNewCount);
        std::vector<int>(mSearchCellStart.size(), 0).swap(mCellLeavers);
    }
    std::fill(mChunkMoverStart.begin(), mChunkMoverStart.end(), 0);
    for (int m = 0; m < mMoverCount; ++m) {
        ++mChunkMoverStart[static_cast<size_t>(mMoverNewCell[static_cast<size_t>(m)] / kSortCells) + 1];
    }
    for (int ch = 0; ch < chunks; ++ch) {
        mChunkMoverStart[static_cast<size_t>(ch) + 1] += mChunkMoverStart[static_cast<size_t>(ch)];
    }
    std::copy(mChunkMoverStart.begin(), mChunkMoverStart.end(), mChunkFirst.begin());
    for (int m = 0; m < mMoverCount; ++m) {
        int const ch = mMoverNewCell[static_cast<size_t>(m)] / kSortCells;
        mChunkMovers[static_cast<size_t>(mChunkFirst[static_cast<size_t>(ch)]++)] = mMovers[static_cast<size_t>(m)];
    }
    mSortOnePass = !mOrderStale && gOneStageSort.load(std::memory_order_relaxed);
    if (mSortOnePass) {
        if (mChunkLeaverStart.size() != chunkSlots) {
            mChunkLeaverStart.assign(chunkSlots, 0);
        }
        std::fill(mChunkLeaverStart.begin(), mChunkLeaverStart.end(), 0);
        int leavers = 0;
        for (int m = 0; m < mMoverCount; ++m) {
            int const old = mMoverOldCell[static_cast<size_t>(m)];
            if (old >= 0) {
                ++mChunkLeaverStart[static_cast<size_t>(old / kSortCells) + 1];
                ++mCellLeavers[static_cast<size_t>(old)];
                ++leavers;
            }
        }
        for (int ch = 0; ch < chunks; ++ch) {
            mChunkLeaverStart[static_cast<size_t>(ch) + 1] += mChunkLeaverStart[static_cast<size_t>(ch)];
            mChunkFirst[static_cast<size_t>(ch)] = mSearchCellStart[static_cast<size_t>(ch) * kSortCells] +
                                                   mChunkMoverStart[static_cast<size_t>(ch)] -
                                                   mChunkLeaverStart[static_cast<size_t>(ch)];
        }
        mSearchScratch.resize(mSearchOrder.size() + static_cast<size_t>(mMoverCount - leavers));
    }
    return chunks;
}

FluidSimulation::SortChunkView FluidSimulation::_sortChunkView(int ch) const {
    int const cells = mSearchColumns * mSearchRows;
    int const first = ch * kSortCells;
    return SortChunkView{mSearchCellStart.data(),
                         mSearchOrder.data(),
                         mSlotSearchCell.data(),
                         mSlotMoved.data(),
                         first,
                         std::min(cells, first + kSortCells)};
}

int FluidSimulation::_sortCounts(int ch) {
    // Each cell's new count; the chunk's.
    SortChunkView const v = _sortChunkView(ch);
    int* count = mCellNewCount.data();
    int total = 0;
    for (int c = v.first; c < v.end; ++c) {
        int kept = 0;
        for (int k = v.oldStart[c]; k < v.oldStart[c + 1]; ++k) {
            kept += v.stays(v.oldOrder[k]) ? 1 : 0;
        }
        count[c] = kept;
    }
    for (int m = mChunkMoverStart[static_cast<size_t>(ch)]; m < mChunkMoverStart[static_cast<size_t>(ch) + 1];
         ++m) {
        ++count[v.cellOf[mChunkMovers[static_cast<size_t>(m)]]];
    }
    for (int c = v.first; c < v.end; ++c) {
        total += count[c];
    }
    return total;
}

void FluidSimulation::_sortPlaces(int chunks) {
    // The chunks' places from their counts (a prefix), between the two stages.
    int total = 0;
    for (int ch = 0; ch < chunks; ++ch) {
        int const n = mChunkFirst[static_cast<size_t>(ch)];
        mChunkFirst[static_cast<size_t>(ch)] = total;
        total += n;
    }
    mSearchScratch.resize(static_cast<size_t>(total));
}

void FluidSimulation::_sortFill(int ch) {
    SortChunkView const v = _sortChunkView(ch);
    int* count = mCellNewCount.data();
    int* start = mSearchCellNext.data();
    int* order = mSearchScratch.data();
    int at = mChunkFirst[static_cast<size_t>(ch)];
    for (int c = v.first; c < v.end; ++c) {
        start[c] = at;
        int const next = at + count[c];
        for (int k = v.oldStart[c]; k < v.oldStart[c + 1]; ++k) {
            int const id = v.oldOrder[k];
            if (v.stays(id)) {
                order[at++] = id;
            }
        }
        // From here on, the cell's place for its next mover.
        count[c] = at;
        at = next;
    }
    for (int m = mChunkMoverStart[static_cast<size_t>(ch)]; m < mChunkMoverStart[static_cast<size_t>(ch) + 1];
         ++m) {
        int const id = mChunkMovers[static_cast<size_t>(m)];
        order[count[v.cellOf[id]]++] = id;
    }
}

void FluidSimulation::_sortChunk(int ch) {
    // _sortCounts and _sortFill at once, where the chunk's place is known: a cell no
    // particle left keeps its old part of the order whole (only a cell some left is looked
    // at particle by particle); its newcomers follow. (Copying whole runs of cells none
    // left or entered at once measured no faster: the time goes to fetching the old order
    // and the start tables, which the step's other passes have pushed out of the cache.)
    SortChunkView const v = _sortChunkView(ch);
    int* arrivals = mCellNewCount.data();
    int* leavers = mCellLeavers.data();
    int* start = mSearchCellNext.data();
    int* order = mSearchScratch.data();
    int const moversBegin = mChunkMoverStart[static_cast<size_t>(ch)];
    int const moversEnd = mChunkMoverStart[static_cast<size_t>(ch) + 1];
    std::fill(arrivals + v.first, arrivals + v.end, 0);
    for (int m = moversBegin; m < moversEnd; ++m) {
        ++arrivals[v.cellOf[mChunkMovers[static_cast<size_t>(m)]]];
    }
    int at = mChunkFirst[static_cast<size_t>(ch)];
    for (int c = v.first; c < v.end; ++c) {
        start[c] = at;
        if (leavers[c] == 0) {
            std::copy(v.oldOrder + v.oldStart[c], v.oldOrder + v.oldStart[c + 1], order + at);
            at += v.oldStart[c + 1] - v.oldStart[c];
        } else {
            for (int k = v.oldStart[c]; k < v.oldStart[c + 1]; ++k) {
                int const id = v.oldOrder[k];
                if (v.stays(id)) {
                    order[at++] = id;
                }
            }
            leavers[c] = 0;
        }
        // From here on, the cell's place for its next newcomer.
        int const newcomers = arrivals[c];
        arrivals[c] = at;
        at += newcomers;
    }
    for (int m = moversBegin; m < moversEnd; ++m) {
        int const id = mChunkMovers[static_cast<size_t>(m)];
        order[arrivals[v.cellOf[id]]++] = id;
    }
}

void FluidSimulation::_sortFinish() {
    mSearchCellNext[static_cast<size_t>(mSearchColumns * mSearchRows)] =
        static_cast<int>(mSearchScratch.size());
    mSearchOrder.swap(mSearchScratch);
    mSearchCellStart.swap(mSearchCellNext);
    mOrderStale = false;
}

void FluidSimulation::_pack() {
    // The step's particles in search order, read from the records front to back once.
    ++mStepStamp;
    int const count = static_cast<int>(mSearchOrder.size());
    mPackedCount = count;

    // The per-kind values of this step.
    Vector2 gravity(mGravity.x * -mGravityDirection.x, mGravity.y * -mGravityDirection.y);
    mFastSpeedSq = -1.0f;
    for (int k = 0; k < kKinds; ++k) {
        TumbelConstants::FluidDescription const& d = mFluids[static_cast<size_t>(k)].mDescription;
        KindConstants& kc = mKinds[k];
        kc.gravity = gravity;
        kc.gravityScale = d.gravityScale;
        kc.stiffness = d.stiffness;
        kc.nearStiffness = d.nearStiffness;
        kc.restDensity = d.restDensity;
        // Viscosity is read from the global descriptions, so tuning reaches running levels.
        kc.viscosity = TumbelConstants::FluidDescriptions[k].viscosity;
        kc.damping = mFluids[static_cast<size_t>(k)].mParticleSet.mIntegrator.mDamping;
        kc.sizeLow = d.sizeAtLowDensity;
        kc.sizeHigh = d.sizeAtHighDensity;
        kc.splashSpeedSq = d.splashMinSpeedSq;
        kc.splashEnabled = d.splashEnabled;
        if (d.splashEnabled && (mFastSpeedSq < 0.0f || d.splashMinSpeedSq < mFastSpeedSq)) {
            mFastSpeedSq = d.splashMinSpeedSq;
        }
    }
    mPackedInputsStale = false;
    mAdditionsAtPack = _additions();
}

void FluidSimulation::_packRange(int begin, int end) {
    // The packed places of [begin, end) (each thread writes a stretch of its own, so no
    // cache line is written by two; the records are read in search order).
    float const fastSq = mFastSpeedSq;
    auto record = [&](int id) {
        int const k = id / mParticlesPerFluid;
        return &mFluids[static_cast<size_t>(k)]
                    .mParticleSet.mParticles[static_cast<size_t>(id - k * mParticlesPerFluid)];
    };
    for (int ahead = begin; ahead < std::min(end, begin + kRecordLead); ++ahead) {
        prefetchRecord<0>(record(mSearchOrder[static_cast<size_t>(ahead)]));
    }
    for (int packed = begin; packed < end; ++packed) {
        size_t const i = static_cast<size_t>(packed);
        if (packed + kRecordLead < end) {
            prefetchRecord<0>(record(mSearchOrder[i + kRecordLead]));
        }
        int const id = mSearchOrder[i];
        int const k = id / mParticlesPerFluid;
        KindConstants const& kc = mKinds[k];
        int const slot = id - k * mParticlesPerFluid;
        FluidParticle& p = mFluids[static_cast<size_t>(k)].mParticleSet.mParticles[static_cast<size_t>(slot)];
        mPackX[i] = p.mPosition.x;
        mPackY[i] = p.mPosition.y;
        mPackRadiusSq[i] = p.mInteractionRadiusSq;
        mPackKey[i] = (k << kKeyShift) | slot;
        mPackPrevX[i] = p.mPrevPosition.x;
        mPackPrevY[i] = p.mPrevPosition.y;
        mPackVelX[i] = p.mVelocity.x;
        mPackVelY[i] = p.mVelocity.y;
        // Gravity joins the forces given since the last step.
        Vector2 const force = p.mForce + kc.gravity * p.mMass * kc.gravityScale;
        mPackForce[i] = force;
        mPackDensities[i] = Densities{0.0f, 0.0f};
        mPackMass[i] = p.mMass > 0.0f ? p.mMass : 0.0f;
        mPackInvMass[i] = p.mInvMass;
        mPackHeld[i] = p.mMarkedForDeletion ? 1 : 0;
        mPackRadius[i] = p.mInteractionRadius;
        mPackFast[i] = fastSq >= 0.0f && p.mVelocity.squaredLength() > fastSq ? 1 : 0;
        mPackLive[i] = 1;
        mPackedParticles[i] = &p;
    }
}

void FluidSimulation::_mapSlots() {
    // Scattered by slot: written by one thread, as the rows' threads would write the same
    // cache lines side by side.
    int const stamp = mStepStamp;
    int* __restrict toPacked = mSlotToPacked.data();
    int* __restrict stamps = mPackedStamp.data();
    int const* __restrict order = mSearchOrder.data();
    for (int packed = 0; packed < mPackedCount; ++packed) {
        size_t const id = static_cast<size_t>(order[packed]);
        toPacked[id] = packed;
        stamps[id] = stamp;
    }
}

unsigned FluidSimulation::_additions() const {
    unsigned sum = 0;
    for (Fluid const& fluid : mFluids) {
        sum += fluid.mParticleSet.mAdditions;
    }
    return sum;
}

void FluidSimulation::_calculate_densities() {
    mJoinReported = false;
    if (mNewCloudsJoinCallback && mWorld) {
        float seconds = 0.0f;
        mJoinReported = mWorld->getElapsedLevelTime(seconds) && seconds > 0.1f;
    }
    _prepareSearch();
    // Every row's pairs and notes in its own arrays; the cap is checked below, over the
    // rows in pass order (the search is done again with it when the pairs exceed it).
    // A particle's density is whole once the rows around it are searched: the pair
    // forces' inputs are taken then.
    // The particles are packed as the first row that touches them comes (each even row
    // packs its own row and the next).
    auto pack = [&](int begin, int end) { _packRange(begin, end); };
    auto search = [&](SearchRow& row) { _searchRow(row, kNoCap); };
    auto inputs = [&](int begin, int end) { _takePairInputs(begin, end); };
    // The lists go to whichever thread is first done with its own rows.
    auto lists = [&] {
        _editCellLists();
        _mapSlots();
    };
    _rowPasses(pack, search, inputs, lists, true);
    if (_finishSearch()) {
        _takePairInputs(0, mPackedCount);
    }
    _handlePairNotes();
}

void FluidSimulation::_prepareSearch() {
    SearchTables& t = mSearchTables;
    for (int a = 0; a < kKinds; ++a) {
        for (int b = 0; b < kKinds; ++b) {
            t.densityPairs[a][b] = mDensityPairs[a][b];
            t.behaviorPairs[a][b] = mBehaviorTable[a * kKinds + b] != nullptr;
        }
        t.plainKind[a] = !t.behaviorPairs[a][a] && !(mJoinReported && a == TumbelConstants::FLUID_CLOUD);
        // A kind without splashes never splashes: no speed is above infinity.
        t.splashSpeedSq[a] = mKinds[a].splashEnabled ? mKinds[a].splashSpeedSq : INFINITY;
    }
    t.joins = mJoinReported;
    t.collisionDistance = mCollisionDistance;
    // Each row's stretch of the packed particles.
    int const* start = mSearchCellStart.data();
    for (int r = 0; r < mSearchRows; ++r) {
        SearchRow& row = mSearchRowData[static_cast<size_t>(r)];
        row.index = r;
        row.first = start[r * mSearchColumns];
        row.last = start[(r + 1) * mSearchColumns];
    }
}

bool FluidSimulation::_finishSearch() {
    // The pair cap counts the pairs in pass order; past it, the search is done again
    // row by row, each row allowed what the rows before it left.
    long total = 0;
    _forEachRow([&](SearchRow& row) { total += row.count; });
    bool const again = total > mMaxPairs;
    if (again) {
        std::fill(mPackDensities.begin(), mPackDensities.begin() + mPackedCount, Densities{0.0f, 0.0f});
        int left = mMaxPairs;
        _forEachRow([&](SearchRow& row) {
            if (left < 0) {
                _clearRow(row);
                return;
            }
            bool const whole = _searchRow(row, left);
            left = whole ? left - row.count : -1;
        });
    }
    mContacts.clear();
    mSplashes.clear();
    mJoins.clear();
    mPairCount = 0;
    _forEachRow([&](SearchRow& row) {
        mContacts.insert(mContacts.end(), row.contacts.begin(), row.contacts.end());
        mSplashes.insert(mSplashes.end(), row.splashes.begin(), row.splashes.end());
        mJoins.insert(mJoins.end(), row.joins.begin(), row.joins.end());
        mPairCount += row.count;
    });
    return again;
}

void FluidSimulation::_clearRow(SearchRow& row) {
    row.count = 0;
    row.contacts.clear();
    row.splashes.clear();
    row.joins.clear();
}

void FluidSimulation::_roomForPairs(SearchRow& row, int more) {
    size_t const needed = static_cast<size_t>(row.count) + static_cast<size_t>(more) + kLanes;
    if (row.a.size() >= needed) {
        return;
    }
    size_t const size = std::max(needed, row.a.size() * 2);
    row.a.resize(size);
    row.b.resize(size);
    row.close.resize(size);
    for (std::vector<float>* v : {&row.q, &row.nx, &row.ny, &row.keep, &row.share}) {
        v->resize(size);
    }
}

// What the search reads of the packed particles and writes of their densities.
struct FluidSimulation::SearchArrays {
    float const* __restrict xs;
    float const* __restrict ys;
    float const* __restrict r2s;
    int32_t const* __restrict keys;
    float const* __restrict radius;
    float const* __restrict vx;
    float const* __restrict vy;
    uint8_t const* __restrict fast;
    // Density and near density side by side: a pair adds to both at once.
    float* __restrict densities;
};

// Four candidates n[0..3] of particle i: the pair's geometry in lanes (a leads: the
// lower key; lanes past the last candidate are i itself), and which lanes became pairs.
struct FluidSimulation::PairGroup {
    int const* n;
    int lanes;
    int4 nk;
    int4 iLeads;
    float4 distance;
    float4 ux;
    float4 uy;
    float4 q;
    float4 q2;
    float4 q3;
    int4 paired;
};

// Four lanes at a time in the AVX2 form too. The geometry of eight candidates at once (one
// 256-bit division each, the same bits) was measured 1 to 4 % slower over a one-thread step:
// an eight-lane division costs no more than a four-lane one here, but reading eight
// candidates' values lane by lane, splitting the lanes into two groups and the second group's
// branches cost more than the halved divisions save (so did taking four lanes where four or
// fewer were left, and storing two plain groups' pairs eight lanes wide). Nor did reading
// the candidates from a copy of x, y, radius and key side by side, written as the particles
// are packed (four loads and a transpose instead of sixteen loads): 0.99 to 1.03 times as
// long, so the reads are not what the geometry waits on. Nor did finding the candidates of a
// whole cell's particles first and then taking all their groups in one loop (no loop ending
// a particle, the same bits): 1.02 to 1.04 times as long. The divisions are not it either:
// a reciprocal estimate and one refinement in their place (other bits, so only a measure)
// made the step 2 to 3 % shorter.
FLUID_SEARCH_STEP void FluidSimulation::_groupGeometry(SearchArrays const& s, PairGroup& g, int const* n, int lanes,
                                                       float px, float py, float radiusI, int32_t pkey) {
    g.n = n;
    g.lanes = lanes;
    g.nk = int4{s.keys[n[0]], s.keys[n[1]], s.keys[n[2]], s.keys[n[3]]};
    float4 const nxs = {s.xs[n[0]], s.xs[n[1]], s.xs[n[2]], s.xs[n[3]]};
    float4 const nys = {s.ys[n[0]], s.ys[n[1]], s.ys[n[2]], s.ys[n[3]]};
    float4 const nr = {s.radius[n[0]], s.radius[n[1]], s.radius[n[2]], s.radius[n[3]]};
    g.iLeads = g.nk > splat(pkey);
    // From a to b: i to n when i leads, else n to i.
    float4 const sign = floatsOf((bitsOf(splat(1.0f)) & g.iLeads) | (bitsOf(splat(-1.0f)) & ~g.iLeads));
    float4 const dx = (nxs - splat(px)) * sign;
    float4 const dy = (nys - splat(py)) * sign;
    // The engine's fast length: half the exponent, exact for powers of four.
    int4 const lengthBits = ((bitsOf(dx * dx + dy * dy) - splat(0x3F800000)) >> 1) + splat(0x3F800000);
    g.distance = floatsOf(lengthBits);
    int4 const divides = g.distance > splat(1e-8f);
    float4 const inv = splat(1.0f) / g.distance;
    g.ux = floatsOf((bitsOf(dx * inv) & divides) | (bitsOf(dx) & ~divides));
    g.uy = floatsOf((bitsOf(dy * inv) & divides) | (bitsOf(dy) & ~divides));
    float4 const ra = floatsOf((bitsOf(splat(radiusI)) & g.iLeads) | (bitsOf(nr) & ~g.iLeads));
    float4 q = splat(1.0f) - g.distance / ra;
    q = floatsOf(bitsOf(q) & (q > splat(0.0f)));                                                 // not above 0: 0
    q = floatsOf((bitsOf(q) & ~(q > splat(1.0f))) | (bitsOf(splat(1.0f)) & (q > splat(1.0f)))); // above 1: 1
    g.q = q;
    g.q2 = q * q;
    g.q3 = g.q2 * q;
    g.paired = splat(0);
}

template <int W, bool Careful>
FLUID_SEARCH_STEP bool FluidSimulation::_searchParticle(SearchRow& row, SearchArrays const& s, int i,
                                                        int ownEnd, int aboveStart, int aboveEnd,
                                                        FluidSearchTail const& tail, int budget) {
    // (The row has room for every candidate, the widest group of lanes past them, and as
    // many pairs: made by the cell.)
    int* __restrict candidates = row.candidates.data();
    float const px = s.xs[i];
    float const py = s.ys[i];
    int32_t const pkey = s.keys[i];
    int const pkind = pkey >> kKeyShift;
    int32_t const excluded = mSteamExclusion[pkind];
    int found = findCandidates<W, Careful>(s.xs, s.ys, s.r2s, s.keys, i + 1, ownEnd, tail, px, py, s.r2s[i],
                                           pkey, excluded, candidates, 0);
    found = findCandidates<W, Careful>(s.xs, s.ys, s.r2s, s.keys, aboveStart, aboveEnd, tail, px, py,
                                       s.r2s[i], pkey, excluded, candidates, found);
    for (int j = 0; j < kLanes; ++j) {
        candidates[found + j] = i;
    }
    bool const plainKind = mSearchTables.plainKind[pkind];
    float4 iDensity = splat(0.0f);
    float4 iNearDensity = splat(0.0f);
    bool capped = false;
    for (int c = 0; c < found && !capped; c += kLanes) {
        int const lanes = std::min(kLanes, found - c);
        PairGroup g;
        _groupGeometry(s, g, candidates + c, lanes, px, py, s.radius[i], pkey);
        // The common group: neighbours of i's own kind, no contact to note and room
        // under the cap: every lane is a pair, stored straight.
        bool const plain = plainKind && row.count + lanes <= budget &&
                           laneBits((g.nk >> kKeyShift) == splat(pkind)) == 0xFu;
        if (plain) {
            _storePlainGroup(row, s, g, i);
        } else {
            // A copy goes out of line, so the common path keeps the group in registers.
            PairGroup lanes = g;
            capped = !_storeGroupLanes(row, s, lanes, i, budget);
            g.paired = lanes.paired;
        }
        iDensity += floatsOf(bitsOf(g.q2) & g.paired);
        iNearDensity += floatsOf(bitsOf(g.q3) & g.paired);
    }
    s.densities[2 * i] += (iDensity[0] + iDensity[1]) + (iDensity[2] + iDensity[3]);
    s.densities[2 * i + 1] += (iNearDensity[0] + iNearDensity[1]) + (iNearDensity[2] + iNearDensity[3]);
    return !capped;
}

FLUID_SEARCH_STEP void FluidSimulation::_storePlainGroup(SearchRow& row, SearchArrays const& s, PairGroup& g, int i) {
    int const* n = g.n;
    int4 const nv = {n[0], n[1], n[2], n[3]};
    int4 const ia = (splat(i) & g.iLeads) | (nv & ~g.iLeads);
    int4 const ib = (nv & g.iLeads) | (splat(i) & ~g.iLeads);
    int4 const nFast = int4{s.fast[n[0]], s.fast[n[1]], s.fast[n[2]], s.fast[n[3]]} != splat(0);
    int4 const iFast = splat(s.fast[i] ? -1 : 0);
    if (laneBits(iFast | nFast) != 0) {
        // As in the lane-by-lane path: one of the two fast, one of them above the kind's
        // splash speed, and the two not moving the same way.
        float const above = mSearchTables.splashSpeedSq[s.keys[i] >> kKeyShift];
        float4 const ivx = splat(s.vx[i]);
        float4 const ivy = splat(s.vy[i]);
        float4 const nvx = {s.vx[n[0]], s.vx[n[1]], s.vx[n[2]], s.vx[n[3]]};
        float4 const nvy = {s.vy[n[0]], s.vy[n[1]], s.vy[n[2]], s.vy[n[3]]};
        int4 const iSpeedy = splat(s.vx[i] * s.vx[i] + s.vy[i] * s.vy[i] > above ? -1 : 0);
        int4 const speedy = iSpeedy | (nvx * nvx + nvy * nvy > splat(above));
        int4 const apart = ~(ivx * nvx + ivy * nvy > splat(0.0f));
        unsigned splash = laneBits((iFast | nFast) & speedy & apart) & ((1u << g.lanes) - 1u);
        for (; splash != 0; splash &= splash - 1u) {
            int const j = __builtin_ctz(splash);
            row.splashes.push_back(PairNote{ia[j], ib[j], 0});
        }
    }
    // A group of fewer lanes adds lane by lane. Adding its missing lanes as zeros to i instead
    // (the lanes past the last candidate are i itself; the same bits), with no branch on the
    // lanes, took 0.98-1.00 times as long on one thread and 1.01-1.08 times on every core.
    float4 const low = __builtin_shufflevector(g.q2, g.q3, 0, 4, 1, 5);
    float4 const high = __builtin_shufflevector(g.q2, g.q3, 2, 6, 3, 7);
    if (g.lanes == kLanes) {
        addTwoLanes(s.densities + 2 * n[0], low, 0);
        addTwoLanes(s.densities + 2 * n[1], low, 1);
        addTwoLanes(s.densities + 2 * n[2], high, 0);
        addTwoLanes(s.densities + 2 * n[3], high, 1);
    } else {
        float parts[2 * kLanes];
        std::memcpy(parts, &low, sizeof low);
        std::memcpy(parts + kLanes, &high, sizeof high);
        for (int j = 0; j < g.lanes; ++j) {
            addTwo(s.densities + 2 * n[j], parts + 2 * j);
        }
    }
    // Whole groups stored (the row's arrays have a group's room past its pairs); lanes
    // past the last pair are overwritten by the next group.
    int const at = row.count;
    std::memcpy(row.a.data() + at, &ia, sizeof ia);
    std::memcpy(row.b.data() + at, &ib, sizeof ib);
    std::memcpy(row.q.data() + at, &g.q, sizeof g.q);
    std::memcpy(row.nx.data() + at, &g.ux, sizeof g.ux);
    std::memcpy(row.ny.data() + at, &g.uy, sizeof g.uy);
    row.count += g.lanes;
    g.paired = int4{0, 1, 2, 3} < splat(g.lanes);
}

bool FluidSimulation::_storeGroupLanes(SearchRow& row, SearchArrays const& s, PairGroup& g, int i, int budget) {
    SearchTables const& t = mSearchTables;
    int32_t const pkey = s.keys[i];
    for (int j = 0; j < g.lanes; ++j) {
        int const m = g.n[j];
        bool const leads = g.nk[j] > pkey;
        int const la = leads ? i : m;
        int const lb = leads ? m : i;
        int const ka = s.keys[la] >> kKeyShift;
        int const kb = s.keys[lb] >> kKeyShift;
        // The pair cap ends the search before anything is noted for the pair.
        if (row.count >= budget) {
            return false;
        }
        if (t.densityPairs[ka][kb]) {
            g.paired[j] = -1;
            s.densities[2 * m] += g.q2[j];
            s.densities[2 * m + 1] += g.q3[j];
            size_t const at = static_cast<size_t>(row.count++);
            row.a[at] = la;
            row.b[at] = lb;
            row.q[at] = g.q[j];
            row.nx[at] = g.ux[j];
            row.ny[at] = g.uy[j];
            if (t.joins && ka == TumbelConstants::FLUID_CLOUD && kb == TumbelConstants::FLUID_CLOUD) {
                row.joins.push_back(PairNote{la, lb, 0});
            }
        }
        if (t.behaviorPairs[ka][kb] && g.distance[j] < t.collisionDistance) {
            row.contacts.push_back(PairNote{la, lb, 0});
        }
        // A splash needs one of the two fast and the two not moving the same way.
        if ((s.fast[la] | s.fast[lb]) &&
            (s.vx[la] * s.vx[la] + s.vy[la] * s.vy[la] > t.splashSpeedSq[ka] ||
             s.vx[lb] * s.vx[lb] + s.vy[lb] * s.vy[lb] > t.splashSpeedSq[ka]) &&
            !(s.vx[la] * s.vx[lb] + s.vy[la] * s.vy[lb] > 0.0f)) {
            row.splashes.push_back(PairNote{la, lb, 0});
        }
    }
    return true;
}

template <int W> FLUID_SEARCH_STEP bool FluidSimulation::_searchRowIn(SearchRow& row, int budget) {
    // Each pair is found once, from the particle that comes first in search order: the
    // rest of its own cell and the next cell of its row (one stretch), and the three
    // cells of the next row (another).
    _clearRow(row);
    SearchArrays const s{mPackX.data(),    mPackY.data(),      mPackRadiusSq.data(),
                         mPackKey.data(),  mPackRadius.data(), mPackVelX.data(),
                         mPackVelY.data(), mPackFast.data(),   &mPackDensities.data()->density};
    int const columns = mSearchColumns;
    int const* start = mSearchCellStart.data();
    int const y = row.index;
    bool const nextRow = y + 1 < mSearchRows;
    // The end of the particles packed before the row is searched, past which other threads
    // may be packing: an even row packs its own and the next; an odd row waits for the even
    // rows beside it, which packed up to the row after next. One thread packs nothing beside.
    int const packedRows = !mStepWorkers ? mSearchRows : std::min(y + (y % 2 == 0 ? 2 : 3), mSearchRows);
    int const safeEnd = start[packedRows * columns];
    FluidSearchTail const tail(s.xs, s.ys, s.r2s, s.keys, start[y * columns], safeEnd);
    for (int x = 0; x < columns; ++x) {
        int const cell = y * columns + x;
        int const ownEnd = start[cell + (x + 1 < columns ? 2 : 1)];
        int const aboveStart = nextRow ? start[cell + columns - (x > 0 ? 1 : 0)] : 0;
        int const aboveEnd = nextRow ? start[cell + columns + (x + 1 < columns ? 2 : 1)] : 0;
        int const first = start[cell];
        int const particles = start[cell + 1] - first;
        if (particles == 0) {
            continue;
        }
        // Room for the cell's particles at once: each has at most the candidates of the
        // cell's first.
        int const most = (ownEnd - first - 1) + (aboveEnd - aboveStart);
        if (row.candidates.size() < static_cast<size_t>(most + 2 * kWideLanes)) {
            row.candidates.resize(static_cast<size_t>(most + 2 * kWideLanes));
        }
        _roomForPairs(row, most * particles);
        bool const careful = std::max(ownEnd, aboveEnd) + W > safeEnd;
        for (int i = first; i < first + particles; ++i) {
            bool const whole =
                careful ? _searchParticle<W, true>(row, s, i, ownEnd, aboveStart, aboveEnd, tail, budget)
                        : _searchParticle<W, false>(row, s, i, ownEnd, aboveStart, aboveEnd, tail, budget);
            if (!whole) {
                return false;
            }
        }
    }
    return true;
}

int FluidSimulation::_packedSlotId(int packed) const {
    int32_t const key = mPackKey[static_cast<size_t>(packed)];
    return (key >> kKeyShift) * mParticlesPerFluid + (key & kSlotMask);
}

namespace {
// Whether the machine has AVX2 (x86-64 only).
bool machineHasWideLanes() {
#if defined(__x86_64__) && defined(__GNUC__)
    static bool const has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}
// Whether the search takes its candidates eight at a time where the machine can.
std::atomic<bool> gWideLanesWanted{true};
} // namespace

void FluidSimulation::setWideLanes(bool on) {
    gWideLanesWanted.store(on, std::memory_order_relaxed);
}

bool FluidSimulation::wideLanes() {
    return gWideLanesWanted.load(std::memory_order_relaxed) && machineHasWideLanes();
}

bool FluidSimulation::_searchRow(SearchRow& row, int budget) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (wideLanes()) {
        return _searchRowWide(row, budget);
    }
#endif
    return _searchRowIn<4>(row, budget);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same search, compiled for AVX2 (no fused multiply-add: every sum and product is
// rounded as in the four-lane form, so the pairs and densities keep their bits). Compiled
// for AVX-512 too (which brings fused multiply-add along: only with contraction off do the
// bits stay) it took 2-4 % longer on one thread. Nor does the rest of the step want a second
// build: the whole step compiled for AVX2 (contraction off, the same bits) took 0.97-0.98
// times as long on one thread, for the host's full instruction set 0.99-1.00, the gain
// spread evenly over the passes.
__attribute__((target("avx2"))) bool FluidSimulation::_searchRowWide(SearchRow& row, int budget) {
    return _searchRowIn<8>(row, budget);
}
#endif

int FluidSimulation::_neighborRank(int p, int n) const {
    // The fluid-grid neighbour list runs dx outer, dy inner; cells missing at the grid's
    // edges leave the order of the others as it is.
    int const columns = mFluidGrid.columns;
    int const pc = mSlotCell[static_cast<size_t>(_packedSlotId(p))];
    int const nc = mSlotCell[static_cast<size_t>(_packedSlotId(n))];
    int const dx = nc % columns - pc % columns + 1;
    int const dy = nc / columns - pc / columns + 1;
    int place = 9;
    if (dx >= 0 && dx <= 2 && dy >= 0 && dy <= 2) {
        place = dx * 3 + dy;
    }
    // n's place in its cell's list (written by _rankCellLists for this step's notes).
    int const index = mSlotRank[static_cast<size_t>(_packedSlotId(n))];
    return place * (mParticlesPerFluid * kKinds + 1) + index;
}

void FluidSimulation::_rankCellLists() {
    // The place in its cell's list of each particle in a cell that holds a note's second
    // particle (the one _neighborRank ranks): one walk of each such list (instead of a
    // walk of the list for every note).
    for (std::vector<PairNote> const* notes : {&mContacts, &mSplashes, &mJoins}) {
        for (PairNote const& note : *notes) {
            int const cell = mSlotCell[static_cast<size_t>(_packedSlotId(note.b))];
            if (cell == FluidParticle::NO_CELL || mCellRankStamp[static_cast<size_t>(cell)] == mStepStamp) {
                continue;
            }
            mCellRankStamp[static_cast<size_t>(cell)] = mStepStamp;
            int place = 0;
            for (int id = mCellHead[static_cast<size_t>(cell)]; id >= 0; id = mCellNext[static_cast<size_t>(id)]) {
                mSlotRank[static_cast<size_t>(id)] = place++;
            }
        }
    }
}

void FluidSimulation::_orderNotes(std::vector<PairNote> const& notes) {
    // Each note's place in the order in one number: the leader's key (the kind, then the
    // slot), then the neighbour's rank; the two tell every note apart.
    mNoteScratch.clear();
    for (PairNote const& note : notes) {
        uint32_t const key = static_cast<uint32_t>(mPackKey[static_cast<size_t>(note.a)]);
        uint32_t const rank = static_cast<uint32_t>(_neighborRank(note.a, note.b));
        int const place = static_cast<int>(mNoteScratch.size());
        mNoteScratch.push_back(OrderedNote{(uint64_t(key) << 32) | rank, note.a, note.b, place});
    }
    std::sort(mNoteScratch.begin(), mNoteScratch.end(),
              [](OrderedNote const& l, OrderedNote const& r) { return l.order < r.order; });
}

void FluidSimulation::_handlePairNotes() {
    // Contacts, splashes and clouds joining happen in the documented order: the leading
    // particles in kind and slot order, each one's neighbours in the fluid grid's order.
    // Nothing below changes a cell list before the last notes are sorted.
    mSplashesLeft = !mSplashes.empty();
    if (mSplashesLeft) {
        _takeSplashInputs();
    }
    if (!mContacts.empty() || mSplashesLeft || !mJoins.empty()) {
        _rankCellLists();
    }

    // Contacts: one record per leading particle and step; cloud water records every
    // acid-water contact it has.
    _orderNotes(mContacts);
    int lastLeader = -1;
    bool recorded = false;
    for (OrderedNote const& note : mNoteScratch) {
        if (note.a != lastLeader) {
            lastLeader = note.a;
            recorded = false;
        }
        int const ka = mPackKey[static_cast<size_t>(note.a)] >> kKeyShift;
        int const kb = mPackKey[static_cast<size_t>(note.b)] >> kKeyShift;
        if (!recorded) {
            Vector2 const mid((mPackX[static_cast<size_t>(note.a)] + mPackX[static_cast<size_t>(note.b)]) * 0.5f,
                              (mPackY[static_cast<size_t>(note.a)] + mPackY[static_cast<size_t>(note.b)]) * 0.5f);
            mBehaviorTable[ka * kKinds + kb]->mRecords.push_back(FluidCollisionRecord{
                mPackedParticles[static_cast<size_t>(note.a)], mPackedParticles[static_cast<size_t>(note.b)], mid});
            recorded = true;
        }
        if (ka == TumbelConstants::FLUID_CLOUDWATER && kb == TumbelConstants::FLUID_ACIDWATER) {
            recorded = false;
        }
    }
    if (mJoins.empty()) {
        // The splashes wait for the pair forces, beside which they are tested.
        return;
    }
    // Water leads every splashing pair, clouds every joining one, so all splashes come
    // before all joins.
    _handleSplashNotes();
    _orderNotes(mJoins);
    for (OrderedNote const& note : mNoteScratch) {
        FluidParticle* p = mPackedParticles[static_cast<size_t>(note.a)];
        Cloud const* other = mPackedParticles[static_cast<size_t>(note.b)]->mCloud;
        if (p->mCloud && other && p->mCloud != other) {
            Vostrel::SharedPtr<Vostrel::Callback> join = mNewCloudsJoinCallback;
            join->invoke(&p->mPosition);
        }
    }
}

void FluidSimulation::_takeSplashInputs() {
    // The records hold what the packed arrays held when packed until the pair forces
    // write them: what the tests read is taken from the arrays now.
    mSplashInputs.clear();
    for (PairNote const& note : mSplashes) {
        size_t const a = static_cast<size_t>(note.a);
        size_t const b = static_cast<size_t>(note.b);
        mSplashInputs.push_back(
            SplashInputs{mPackKey[a] >> kKeyShift, Vector2(mPackVelX[a], mPackVelY[a]),
                         Vector2(mPackVelX[b], mPackVelY[b]), Vector2(mPackX[a], mPackY[a]),
                         Vector2(mPackPrevX[a], mPackPrevY[a]), Vector2(mPackX[b], mPackY[b]),
                         Vector2(mPackPrevX[b], mPackPrevY[b])});
    }
}

void FluidSimulation::_handleSplashNotes() {
    // The splash tests draw random numbers: they run beside the pair forces (which write
    // the records: the tests read what was taken before), in their order.
    if (!mSplashesLeft) {
        return;
    }
    mSplashesLeft = false;
    _orderNotes(mSplashes);
    for (OrderedNote const& note : mNoteScratch) {
        _splashTest(mSplashInputs[static_cast<size_t>(note.note)]);
    }
}

void FluidSimulation::_takePairInputs(int begin, int end) {
    // What the pair-force pass reads of a particle, side by side (kPairInputs floats a
    // particle), so a pair's two particles are two loads each instead of a load a value.
    float* __restrict in = mPairInputs.data();
    float const* __restrict vx = mPackVelX.data();
    float const* __restrict vy = mPackVelY.data();
    Densities const* __restrict densities = mPackDensities.data();
    float const* __restrict mass = mPackMass.data();
    float const* __restrict radius = mPackRadius.data();
    int32_t const* __restrict keys = mPackKey.data();
    for (int i = begin; i < end; ++i) {
        float* __restrict at = in + static_cast<size_t>(i) * kPairInputs;
        int32_t const kind = keys[i] >> kKeyShift;
        float kindBits;
        std::memcpy(&kindBits, &kind, sizeof kindBits);
        at[0] = vx[i];
        at[1] = vy[i];
        at[2] = densities[i].density;
        at[3] = densities[i].nearDensity;
        at[4] = mass[i];
        at[5] = radius[i];
        at[6] = kindBits;
        at[7] = 0.0f;
    }
}

bool FluidSimulation::_recordsTouchedMidStep() const {
    // Orphans, killed clouds and the behaviours' callbacks read and may change the
    // records between the pair forces and the integration.
    for (int k = 0; k < kKinds; ++k) {
        if (mFluids[static_cast<size_t>(k)].mDescription.orphanMaxDensity <= 999.0f &&
            mFluids[static_cast<size_t>(k)].mParticleSet.mLiveCount > 0) {
            return true;
        }
    }
    if (!mKilledCloudParticles.empty() || mGeneralBehavior.mCallback) {
        return true;
    }
    for (CollisionBehavior const* behavior : mBehaviors) {
        if (!behavior->mRecords.empty() && behavior->mCallback) {
            return true;
        }
    }
    return false;
}

bool FluidSimulation::_calculate_pair_forces(float dt) {
    // Pressure, viscosity and the constraint each pair keeps, in one pass over the pairs.
    // When nothing reads or changes the records before the integration, a particle is
    // integrated as soon as the rows around it have their forces. True when it was.
    float const perStep = dt > 0.0f ? 0.5f / dt : 0.0f;
    auto nothing = [](int, int) {};
    auto row = [&](SearchRow& r) { _pairForcesRow(r, perStep); };
    bool const integrate = !_recordsTouchedMidStep();
    auto splashes = [&] { _handleSplashNotes(); };
    if (integrate) {
        // Each row's particles are stepped and written to their records by the thread
        // that has the row (the one that reads them again in the constraint passes). (On
        // one thread, stepping them afterwards in slot order, the records front to back,
        // took 1-3 % longer.)
        std::atomic<bool> changed{false};
        auto stretch = [&](int begin, int end) {
            _integratePacked(begin, end, dt);
            if (_writeRecords(begin, end, dt)) {
                changed.store(true, std::memory_order_relaxed);
            }
        };
        _rowPasses(nothing, row, stretch, splashes);
        mRadiusChanged = changed.load();
    } else {
        _rowPasses(nothing, row, nothing, splashes);
    }
    mConstraintCount = mPairCount;
    return integrate;
}

void FluidSimulation::_pairForcesRow(SearchRow& row, float perStep) {
    float const* __restrict in = mPairInputs.data();
    float* __restrict forces = &mPackForce.data()->x;
    // The kinds' constants where the compiler can keep them while the forces are stored.
    float stiffness[kKinds], twoRest[kKinds], nearStiffness[kKinds], viscosity[kKinds], keeps[kKinds];
    for (int k = 0; k < kKinds; ++k) {
        stiffness[k] = mKinds[k].stiffness;
        twoRest[k] = 2.0f * mKinds[k].restDensity;
        nearStiffness[k] = mKinds[k].nearStiffness;
        viscosity[k] = mKinds[k].viscosity;
        // Clouds keep no distance: their pairs keep 0, and never act.
        keeps[k] = k == TumbelConstants::FLUID_CLOUD ? 0.0f : 1.0f;
    }
    int4 const viscous = splat(perStep > 0.0f ? -1 : 0);
    float4 const perStepV = splat(perStep);
    int32_t const* __restrict pa = row.a.data();
    int32_t const* __restrict pb = row.b.data();
    float const* __restrict pq = row.q.data();
    float const* __restrict pnx = row.nx.data();
    float const* __restrict pny = row.ny.data();
    KeepWriter written{row.keep.data(), row.share.data()};
    int const count = row.count;
    // Four pairs at a time: each particle's inputs loaded whole and turned into lanes,
    // computed together, and the forces added lane by lane in pair order (pairs of one
    // group often share a particle). The additions to the shared particle wait for one
    // another, yet writing each pair's forces aside and adding them in a short second loop
    // saved nothing: the groups' other work already hides that wait.
    for (int i = 0; i < count; i += kLanes) {
        int const lanes = std::min(kLanes, count - i);
        // The indices as plain integers (they address the loads and stores only).
        int32_t a[kLanes], b[kLanes];
        if (lanes == kLanes) {
            std::memcpy(a, pa + i, sizeof a);
            std::memcpy(b, pb + i, sizeof b);
        } else {
            // Lanes past the last pair repeat it; their results are not stored.
            for (int j = 0; j < kLanes; ++j) {
                int const at = i + std::min(j, lanes - 1);
                a[j] = pa[at];
                b[j] = pb[at];
            }
        }
        float4 vax = load4(in + a[0] * kPairInputs), vay = load4(in + a[1] * kPairInputs);
        float4 da = load4(in + a[2] * kPairInputs), nda = load4(in + a[3] * kPairInputs);
        float4 ma = load4(in + a[0] * kPairInputs + 4), ra = load4(in + a[1] * kPairInputs + 4);
        float4 kaBits = load4(in + a[2] * kPairInputs + 4), unusedA = load4(in + a[3] * kPairInputs + 4);
        float4 vbx = load4(in + b[0] * kPairInputs), vby = load4(in + b[1] * kPairInputs);
        float4 db = load4(in + b[2] * kPairInputs), ndb = load4(in + b[3] * kPairInputs);
        float4 mb = load4(in + b[0] * kPairInputs + 4), rb = load4(in + b[1] * kPairInputs + 4);
        float4 kbBits = load4(in + b[2] * kPairInputs + 4), unusedB = load4(in + b[3] * kPairInputs + 4);
        transpose4(vax, vay, da, nda);
        transpose4(ma, ra, kaBits, unusedA);
        transpose4(vbx, vby, db, ndb);
        transpose4(mb, rb, kbBits, unusedB);
        int4 const ka = bitsOf(kaBits);
        int4 const kb = bitsOf(kbBits);
        // The kinds' constants in lanes: one splat when the eight particles are of one kind.
        float4 kStiffness, kTwoRest, kNearStiffness, kViscosityA, kViscosityB, kKeep;
        if (laneBits((ka == splat(ka[0])) & (kb == splat(ka[0]))) == 0xFu) {
            int const k = ka[0];
            kStiffness = splat(stiffness[k]);
            kTwoRest = splat(twoRest[k]);
            kNearStiffness = splat(nearStiffness[k]);
            kViscosityA = splat(viscosity[k]);
            kViscosityB = kViscosityA;
            kKeep = splat(keeps[k] * keeps[k]);
        } else {
            auto perKind = [](float const* v, int4 k) { return float4{v[k[0]], v[k[1]], v[k[2]], v[k[3]]}; };
            kStiffness = perKind(stiffness, ka);
            kTwoRest = perKind(twoRest, ka);
            kNearStiffness = perKind(nearStiffness, ka);
            kViscosityA = perKind(viscosity, ka);
            kViscosityB = perKind(viscosity, kb);
            kKeep = perKind(keeps, ka) * perKind(keeps, kb);
        }
        float4 const q = load4(pq + i);
        float4 const nx = load4(pnx + i);
        float4 const ny = load4(pny + i);
        float4 const pressure = kStiffness * (da + db - kTwoRest);
        float4 const nearPressure = kNearStiffness * (nda + ndb);
        float4 const displacement = nearPressure * q * q + pressure * q;
        float4 const pushX = nx * displacement * splat(0.5f);
        float4 const pushY = ny * displacement * splat(0.5f);
        // Viscosity evens out only pairs moving the same way (the mean is the same value
        // as / 2, without a division).
        int4 const same = viscous & (vax * vbx + vay * vby > splat(0.0f));
        float4 const meanX = (vax + vbx) * splat(0.5f);
        float4 const meanY = (vay + vby) * splat(0.5f);
        float4 const fax = floatsOf(bitsOf((meanX - vax) * q * kViscosityA * ma * perStepV) & same) - pushX;
        float4 const fay = floatsOf(bitsOf((meanY - vay) * q * kViscosityA * ma * perStepV) & same) - pushY;
        float4 const fbx = floatsOf(bitsOf((meanX - vbx) * q * kViscosityB * mb * perStepV) & same) + pushX;
        float4 const fby = floatsOf(bitsOf((meanY - vby) * q * kViscosityB * mb * perStepV) & same) + pushY;
        // The constraint: half the mean radius, b's share of the mass (equal masses,
        // the usual case, and massless ones share evenly; b / (a + b) is exactly 0.5
        // for equal masses).
        float4 const r = (ra + rb) * splat(0.5f) * splat(TumbelConstants::CONSTRAINT_DISTANCE_FACTOR) * kKeep;
        int4 const equal = ma == mb;
        float4 const w = floatsOf((bitsOf(splat(0.5f)) & equal) | (bitsOf(mb / (ma + mb)) & ~equal));
        written.add(i, r, w);
        addPairForces(forces, a, b, lanes, fax, fay, fbx, fby);
    }
    row.uniformKeep = written.uniform;
    row.keepAll = written.keepAll[0];
    row.shareAll = written.shareAll[0];
}

FluidSimulation::FluidPair FluidSimulation::getPair(int i) const {
    if (i < 0 || i >= mPairCount) {
        return FluidPair{0, 0, 0.0f, Vector2::Zero};
    }
    // The row that holds it, in pass order.
    int const rows = static_cast<int>(mSearchRowData.size());
    for (int parity = 0; parity < 2; ++parity) {
        for (int r = parity; r < rows; r += 2) {
            SearchRow const& row = mSearchRowData[static_cast<size_t>(r)];
            if (i < row.count) {
                size_t const k = static_cast<size_t>(i);
                return FluidPair{row.a[k], row.b[k], row.q[k], Vector2(row.nx[k], row.ny[k])};
            }
            i -= row.count;
        }
    }
    return FluidPair{0, 0, 0.0f, Vector2::Zero};
}

void FluidSimulation::_storePackedResults() {
    // Orphans, killed clouds and the behaviours' callbacks read and may change the
    // records: they get this step's forces and densities first, and the step reads the
    // records again before integrating.
    if (!_recordsTouchedMidStep()) {
        return;
    }
    for (int k = 0; k < mPackedCount; ++k) {
        size_t const i = static_cast<size_t>(k);
        FluidParticle& p = *mPackedParticles[i];
        p.mForce = mPackForce[i];
        p.mDensity = mPackDensities[i].density;
        p.mNearDensity = mPackDensities[i].nearDensity;
    }
    mPackedInputsStale = true;
}

void FluidSimulation::_reloadPackedInputs() {
    for (int k = 0; k < mPackedCount; ++k) {
        size_t const i = static_cast<size_t>(k);
        if (!mPackLive[i]) {
            continue;
        }
        FluidParticle const& p = *mPackedParticles[i];
        mPackX[i] = p.mPosition.x;
        mPackY[i] = p.mPosition.y;
        mPackPrevX[i] = p.mPrevPosition.x;
        mPackPrevY[i] = p.mPrevPosition.y;
        mPackForce[i] = p.mForce;
        mPackDensities[i] = Densities{p.mDensity, p.mNearDensity};
        mPackMass[i] = p.mMass > 0.0f ? p.mMass : 0.0f;
        mPackInvMass[i] = p.mInvMass;
        mPackHeld[i] = p.mMarkedForDeletion ? 1 : 0;
    }
    mPackedInputsStale = false;
}

void FluidSimulation::_update_orphans(float dt) {
    for (int k = 0; k < kKinds; ++k) {
        Fluid& fluid = mFluids[static_cast<size_t>(k)];
        FluidParticleSet& set = fluid.mParticleSet;
        TumbelConstants::FluidDescription const& d = fluid.mDescription;
        if (set.mLiveCount == 0 || d.orphanMaxDensity > 999.0f) {
            continue;
        }
        for (int i = 0; i <= set.mHighestIndex; ++i) {
            FluidParticle& p = set.mParticles[static_cast<size_t>(i)];
            if (!p.mAlive) {
                continue;
            }
            if (p.mDensity <= d.orphanMaxDensity && p.mVelocity.squaredLength() <= d.orphanMaxSpeedSq) {
                p.mLifetime += dt;
            } else {
                p.mLifetime = 0.0f;
            }
            if (p.mLifetime >= d.orphanTime) {
                removeParticle(p);
            }
        }
    }
}

void FluidSimulation::_handleKilledClouds() {
    float const push = mFluids[TumbelConstants::FLUID_CLOUD].mDescription.particleMass *
                       TumbelConstants::ACID_CLOUDKILL_FORCE;
    for (CloudParticleDeath const& death : mKilledCloudParticles) {
        if (!death.particle) {
            continue;
        }
        Vector2 const origin = death.particle->mPosition;
        Vector2 u = death.direction;
        u.normalise();
        Vector2 const side(-u.y, u.x);
        int const cell = _cellIndexForPosition(origin);
        NeighborList const& neighbors = mNeighborLists->cells[cell];
        for (int j = 0; j < neighbors.count; ++j) {
            ParticleList list = getParticleListForFluidCellIndex(static_cast<unsigned>(neighbors.cells[j]));
            if (list.empty()) {
                continue;
            }
            GridCell gc(neighbors.cells[j] % mFluidGrid.columns, neighbors.cells[j] / mFluidGrid.columns);
            Vector2 away = side;
            if (away.dotProduct(mFluidGrid.getCellPos(gc) - origin) < 0.0f) {
                away = -away;
            }
            for (FluidParticle* q : list) {
                if (q->mFluidType == TumbelConstants::FLUID_CLOUD) {
                    q->mForce += away * push;
                }
            }
        }
    }
    mKilledCloudParticles.clear();
}

void FluidSimulation::_deliver(CollisionBehavior& behavior) {
    // The callback gets a copy, so it may add, remove and convert particles freely.
    mDeliveryCopy.assign(behavior.mRecords.begin(), behavior.mRecords.end());
    Vostrel::SharedPtr<Vostrel::Callback> callback = behavior.mCallback;
    callback->invoke(&mDeliveryCopy);
}

void FluidSimulation::_handleParticleCollisions() {
    if (mGeneralBehavior.mCallback) {
        _deliver(mGeneralBehavior);
    }
    mGeneralBehavior.mRecords.clear();
    for (size_t i = 0; i < mBehaviors.size(); ++i) {
        CollisionBehavior& behavior = *mBehaviors[i];
        if (!behavior.mRecords.empty() && behavior.mCallback) {
            _deliver(behavior);
        }
        behavior.mRecords.clear();
    }
}

Vector2 FluidSimulation::_sizedByDensity(float density, float low, float high, Vector2 size) const {
    // 0 below the range, 1 above it, and a step at an empty range. The size is taken and
    // given back in registers: the record write-back stores its halves just before, and a
    // load of both at once would wait for those stores to reach the cache.
    float const pi = 3.14159265358979323846f;
    float t = Vostrel::getInterpVal(density, mSizeDensityLow, mSizeDensityHigh);
    float target;
    if (t <= 0.0f) {
        target = low;
    } else if (t >= 1.0f) {
        target = high;
    } else {
        target = low + (high - low) * (0.5f + 0.5f * std::sin(t * pi - pi / 2.0f));
    }
    return size + (Vector2(target, target) - size) * 0.2f;
}

void FluidSimulation::_integrateRecord(FluidParticle& p, float dt) {
    FluidParticleSet const& set = mFluids[static_cast<size_t>(p.mFluidType)].mParticleSet;
    if (!p.mMarkedForDeletion) {
        set.integrateParticle(p, dt);
    }
    if (p.mFluidType != TumbelConstants::FLUID_CLOUD) {
        KindConstants const& kc = mKinds[p.mFluidType];
        p.mSize = _sizedByDensity(p.mDensity, kc.sizeLow, kc.sizeHigh, p.mSize);
    }
}

void FluidSimulation::_integrate(float dt, bool packedDone) {
    // The records are written in slot order, each thread a stretch of its own: in the
    // packed (search) order neighbouring threads would write the same cache lines.
    // (With the pair forces they were, with their particles stepped.)
    if (!packedDone) {
        if (mPackedInputsStale) {
            _reloadPackedInputs();
        }
        std::atomic<bool> changed{false};
        auto records = [&](int task) {
            if (_integrateRecords(task, dt)) {
                changed.store(true, std::memory_order_relaxed);
            }
        };
        _forTasks(mRebucketTaskCount, records);
        mRadiusChanged = changed.load();
    }
    // Particles added since the step began (by the behaviours' callbacks) are not
    // packed: they are stepped in their records (looked for only when there are any).
    if (_additions() == mAdditionsAtPack) {
        if (mRadiusChanged) {
            _refreshConstraintRadii();
        }
        return;
    }
    for (int k = 0; k < kKinds; ++k) {
        FluidParticleSet& set = mFluids[static_cast<size_t>(k)].mParticleSet;
        if (set.mLiveCount == 0) {
            continue;
        }
        for (int i = 0; i <= set.mHighestIndex; ++i) {
            FluidParticle& p = set.mParticles[static_cast<size_t>(i)];
            if (p.mAlive && _packedIndex(p) < 0) {
                _integrateRecord(p, dt);
            }
        }
    }
    if (mRadiusChanged) {
        _refreshConstraintRadii();
    }
}

void FluidSimulation::_integratePacked(int begin, int end, float dt) {
    // The pool's damped Verlet step (force to acceleration), as
    // FluidParticleSet::updateParticles does it, on the packed arrays.
    float const dt2 = dt * dt;
    float* __restrict xs = mPackX.data();
    float* __restrict ys = mPackY.data();
    float* __restrict prevXs = mPackPrevX.data();
    float* __restrict prevYs = mPackPrevY.data();
    Vector2* __restrict forces = mPackForce.data();
    for (int k = begin; k < end; ++k) {
        size_t const i = static_cast<size_t>(k);
        if (!mPackLive[i] || mPackHeld[i]) {
            continue;
        }
        KindConstants const& kc = mKinds[mPackKey[i] >> kKeyShift];
        float const invMass = mPackInvMass[i];
        float const ax = forces[i].x * invMass;
        float const ay = forces[i].y * invMass;
        float const x = xs[i];
        float const y = ys[i];
        float const keep = 1.0f - kc.damping;
        Vector2 const next =
            Vector2(x, y) + (Vector2(x, y) - Vector2(prevXs[i], prevYs[i])) * keep + Vector2(ax, ay) * dt2;
        prevXs[i] = x;
        prevYs[i] = y;
        xs[i] = next.x;
        ys[i] = next.y;
        if (dt > 0.0f) {
            mPackVelX[i] = (next.x - x) / dt;
            mPackVelY[i] = (next.y - y) / dt;
        }
        forces[i] = Vector2::Zero;
    }
}

bool FluidSimulation::_integrateRecords(int task, float dt) {
    // Slot order: in packed order, threads taking stretches in turn would write records
    // side by side (the row passes write them in packed order by each thread's share of
    // the rows instead).
    int const stretch = mRebucketTasks[static_cast<size_t>(task)];
    int const kind = stretch / mStretchesPerKind;
    FluidParticleSet& set = mFluids[static_cast<size_t>(kind)].mParticleSet;
    int const begin = (stretch % mStretchesPerKind) * kStretch;
    int const end = std::min(set.mHighestIndex + 1, begin + kStretch);
    int const base = kind * mParticlesPerFluid;
    bool radiusChanged = false;
    for (int slot = begin; slot < end; ++slot) {
        size_t const id = static_cast<size_t>(base + slot);
        int const packed = mSlotToPacked[id];
        // Packed this step and not removed since (an added particle is stepped apart).
        if (mPackedStamp[id] != mStepStamp || packed < 0 || !mPackLive[static_cast<size_t>(packed)]) {
            continue;
        }
        _integratePacked(packed, packed + 1, dt);
        radiusChanged =
            _writeRecord(set.mParticles[static_cast<size_t>(slot)], static_cast<size_t>(packed), kind, dt) ||
            radiusChanged;
    }
    return radiusChanged;
}

bool FluidSimulation::_writeRecords(int begin, int end, float dt) {
    bool radiusChanged = false;
    FluidParticle* const* records = mPackedParticles.data();
    for (int k = begin; k < std::min(end, begin + kRecordLead); ++k) {
        prefetchRecord<1>(records[k]);
    }
    for (int k = begin; k < end; ++k) {
        size_t const i = static_cast<size_t>(k);
        if (k + kRecordLead < end) {
            prefetchRecord<1>(records[i + kRecordLead]);
        }
        if (mPackLive[i]) {
            radiusChanged =
                _writeRecord(*mPackedParticles[i], i, mPackKey[i] >> kKeyShift, dt) || radiusChanged;
        }
    }
    return radiusChanged;
}

bool FluidSimulation::_writeRecord(FluidParticle& p, size_t i, int kind, float dt) {
    // The radius and size easing and the sizing by density (clouds are sized by the world
    // and the cloud tracker), then the step's results back to the record, once.
    bool radiusChanged = false;
    // The size is eased and sized in a local and stored once: read back from the record
    // after its halves were stored, it would wait for those stores to reach the cache,
    // and the record's line is mostly still held by another core's cache (the slot-order
    // passes read it), so every record would wait for a transfer in turn.
    Vector2 size = p.mSize;
    if (!p.mMarkedForDeletion && dt > 0.0f) {
        float const r = approach(p.mInteractionRadius, p.mTargetInteractionRadius,
                                 FluidParticle::INTERACTION_RADIUS_LERP_SPEED * dt);
        radiusChanged = r != p.mInteractionRadius && kind != TumbelConstants::FLUID_CLOUD;
        p.mInteractionRadius = r;
        mPackRadius[i] = r;
        float const sizeStep = FluidParticle::SIZE_LERP_SPEED * dt;
        size.x = approach(size.x, p.mTargetSize.x, sizeStep);
        size.y = approach(size.y, p.mTargetSize.y, sizeStep);
    }
    if (kind != TumbelConstants::FLUID_CLOUD) {
        size = _sizedByDensity(mPackDensities[i].density, mKinds[kind].sizeLow, mKinds[kind].sizeHigh, size);
    }
    p.mSize = size;
    p.mPosition = Vector2(mPackX[i], mPackY[i]);
    p.mPrevPosition = Vector2(mPackPrevX[i], mPackPrevY[i]);
    p.mVelocity = Vector2(mPackVelX[i], mPackVelY[i]);
    p.mForce = mPackForce[i];
    p.mDensity = mPackDensities[i].density;
    p.mNearDensity = mPackDensities[i].nearDensity;
    return radiusChanged;
}

void FluidSimulation::_writeBack() {
    // The records hold the step's results now: the pools' update callbacks may read them.
    for (int k = 0; k < kKinds; ++k) {
        FluidParticleSet& set = mFluids[static_cast<size_t>(k)].mParticleSet;
        if (set.mLiveCount > 0 && set.mUpdateCallback) {
            Vostrel::SharedPtr<Vostrel::Callback> callback = set.mUpdateCallback;
            callback->invoke(&set);
        }
    }
}

void FluidSimulation::_refreshConstraintRadii() {
    float const* radius = mPackRadius.data();
    _forEachRow([&](SearchRow& row) {
        if (row.uniformKeep) {
            // Each pair its own distance again, from the row's one.
            std::fill(row.keep.begin(), row.keep.begin() + row.count, row.keepAll);
            std::fill(row.share.begin(), row.share.begin() + row.count, row.shareAll);
            row.uniformKeep = false;
        }
        for (size_t i = 0; i < static_cast<size_t>(row.count); ++i) {
            if (row.keep[i] > 0.0f) {
                row.keep[i] =
                    (radius[row.a[i]] + radius[row.b[i]]) * 0.5f * TumbelConstants::CONSTRAINT_DISTANCE_FACTOR;
            }
        }
    });
}

void FluidSimulation::_applyCustomDamping() {
    size_t kept = 0;
    for (size_t i = 0; i < mCustomDamping.size(); ++i) {
        CustomParticleDamping entry = mCustomDamping[i];
        FluidParticle& p = *entry.particle;
        p.mPrevPosition = p.mPosition - (p.mPosition - p.mPrevPosition) * entry.factor;
        if (--entry.steps > 0) {
            mCustomDamping[kept++] = entry;
        }
    }
    mCustomDamping.resize(kept);
}

void FluidSimulation::applyParticleConstraints() {
    _applyConstraints(nullptr);
}

void FluidSimulation::applyParticleConstraints(ParticleTest const& test) {
    _applyConstraints(&test);
}

void FluidSimulation::_applyConstraints(ParticleTest const* test) {
    mMarkStep = -1;
    if (mConstraintCount == 0) {
        return;
    }
    // On one thread the caller's own walk over the records costs about what the test
    // does, and the busy particles would be looked at twice: no marks.
    if (!mStepWorkers) {
        test = nullptr;
    }
    // The positions are taken from the records (the world's passes move them between
    // the constraint passes), corrected in place pair by pair, and the moved ones
    // written back. They are kept x and y side by side: a pair reads and writes two
    // places instead of four.
    Vector2* __restrict xy = mConstraintPositions.data();
    uint8_t* __restrict moved = mPackMoved.data();
    FluidParticle* const* __restrict records = mPackedParticles.data();
    auto gather = [&](int begin, int end) {
        Vector2* __restrict to = xy;
        uint8_t* __restrict m = moved;
        FluidParticle* const* __restrict from = records;
        for (int i = begin; i < end; ++i) {
            to[i] = from[i]->mPosition;
        }
        std::fill(m + begin, m + end, uint8_t(0));
    };
    // Each row's pass marks the particles it moves with a number of its own (a number
    // wrapping round only marks a particle as moved too soon, which costs time, not bits).
    uint32_t* __restrict movedInRow = mConstraintStamps.data();
    uint32_t const firstStamp = mConstraintStamp;
    mConstraintStamp += static_cast<uint32_t>(mSearchRows) + 1u;
    auto row = [&](SearchRow& r) {
        uint32_t const stamp = firstStamp + static_cast<uint32_t>(r.index) + 1u;
        if (r.uniformKeep) {
            RowKeeps const keeps{r.keepAll, r.shareAll};
            constrainRow(xy, moved, movedInRow, stamp, r.a.data(), r.b.data(), keeps, r.count,
                         r.close.data());
        } else {
            PairKeeps const keeps{r.keep.data(), r.share.data()};
            constrainRow(xy, moved, movedInRow, stamp, r.a.data(), r.b.data(), keeps, r.count,
                         r.close.data());
        }
    };
    uint8_t const* __restrict live = mPackLive.data();
    auto store = [&](int begin, int end) {
        Vector2 const* __restrict from = xy;
        uint8_t const* __restrict m = moved;
        uint8_t const* __restrict l = live;
        FluidParticle* const* __restrict to = records;
        for (int i = begin; i < end; ++i) {
            if (m[i] && l[i]) {
                to[i]->mPosition = from[i];
            }
        }
        if (test) {
            _markBusy(*test, begin, end);
        }
    };
    // A row's particles are gathered before its pairs, and stored once the rows around
    // them are done.
    _rowPasses(gather, row, store);
    if (test) {
        mMarkStep = mStepStamp;
    }
}

void FluidSimulation::_markBusy(ParticleTest const& test, int begin, int end) {
    // Only busy particles are written (few, and scattered by slot): quiet ones leave
    // their mark as it is, cleared when it was last taken.
    Vector2 const* __restrict at = mConstraintPositions.data();
    uint8_t const* __restrict live = mPackLive.data();
    int32_t const* __restrict keys = mPackKey.data();
    uint8_t* __restrict marks = mSlotMarks.data();
    for (int i = begin; i < end; ++i) {
        int const kind = keys[i] >> kKeyShift;
        if (live[i] && test.busy(test.context, at[i], kind)) {
            marks[kind * mParticlesPerFluid + (keys[i] & kSlotMask)] = 1;
        }
    }
}

void FluidSimulation::dropMarks(int from) {
    size_t const first = static_cast<size_t>(std::max(from, 0));
    if (first < mSlotMarks.size()) {
        std::fill(mSlotMarks.begin() + static_cast<std::ptrdiff_t>(first), mSlotMarks.end(), uint8_t(0));
    }
}

unsigned FluidSimulation::particleChanges() const {
    unsigned sum = 0;
    for (Fluid const& fluid : mFluids) {
        sum += fluid.mParticleSet.mAdditions + fluid.mParticleSet.mRemovals;
    }
    return sum;
}

bool FluidSimulation::useMarks() {
    bool const cover = mMarkStep == mStepStamp && _additions() == mAdditionsAtPack;
    mMarkStep = -1;
    return cover;
}

int FluidSimulation::takeMarked(int from) {
    // Eight marks a look: the marks are few.
    int const slots = static_cast<int>(mSlotMarks.size());
    uint8_t* marks = mSlotMarks.data();
    int id = std::max(from, 0);
    while (id < slots) {
        int const kind = id / mParticlesPerFluid;
        FluidParticleSet const& set = mFluids[static_cast<size_t>(kind)].mParticleSet;
        int const end = kind * mParticlesPerFluid + (set.mLiveCount > 0 ? set.mHighestIndex + 1 : 0);
        for (; id < end && id % 8 != 0; ++id) {
            if (marks[id]) {
                marks[id] = 0;
                return id;
            }
        }
        for (; id + 8 <= end; id += 8) {
            uint64_t word;
            std::memcpy(&word, marks + id, sizeof word);
            if (word != 0) {
                break;
            }
        }
        for (; id < end; ++id) {
            if (marks[id]) {
                marks[id] = 0;
                return id;
            }
        }
        id = (kind + 1) * mParticlesPerFluid;
    }
    return -1;
}

// ---- Particles -----------------------------------------------------------------------------

FluidParticle* FluidSimulation::addParticle(FluidType kind, float mass, Vector2 const& position, float temperature) {
    return addParticle(kind, mass, position, position, temperature);
}

FluidParticle* FluidSimulation::addParticle(FluidType kind, float mass, Vector2 const& position,
                                            Vector2 const& previousPosition, float temperature) {
    if (!validKind(kind)) {
        Vostrel::Logger::printf(kTag, 4, "FluidSimulation::addParticle - no fluid kind %d\n", static_cast<int>(kind));
        return nullptr;
    }
    Fluid& fluid = mFluids[static_cast<size_t>(kind)];
    FluidParticle* p = fluid.mParticleSet.addParticle(kind, mass, position, previousPosition, Vector2(1.0f, 1.0f),
                                                      Vector2::Zero, Vector2::Zero);
    if (!p) {
        return nullptr;
    }
    TumbelConstants::FluidDescription const& d = fluid.mDescription;
    p->mInteractionRadius = d.interactionRadius;
    p->mTargetInteractionRadius = d.interactionRadius;
    p->mInteractionRadiusSq = d.interactionRadiusSq;
    p->mSize = Vector2(d.sizeAtLowDensity, d.sizeAtLowDensity);
    p->mTemperature = temperature;
    p->mLifetime = 0.0f;
    _addAttachedEffect(*p);
    return p;
}

void FluidSimulation::_appendToCellList(int id, int cell) {
    size_t const i = static_cast<size_t>(id);
    size_t const c = static_cast<size_t>(cell);
    mCellPrev[i] = mCellTail[c];
    mCellNext[i] = -1;
    if (mCellTail[c] >= 0) {
        mCellNext[static_cast<size_t>(mCellTail[c])] = id;
    } else {
        mCellHead[c] = id;
    }
    mCellTail[c] = id;
    ++mCellCount[c];
    mSlotCell[i] = cell;
}

void FluidSimulation::_linkAround(size_t cell, int prev, int next, int afterPrev, int beforeNext) {
    if (prev >= 0) {
        mCellNext[static_cast<size_t>(prev)] = afterPrev;
    } else {
        mCellHead[cell] = afterPrev;
    }
    if (next >= 0) {
        mCellPrev[static_cast<size_t>(next)] = beforeNext;
    } else {
        mCellTail[cell] = beforeNext;
    }
}

bool FluidSimulation::_eraseFromCellList(FluidParticle& p) {
    if (!validKind(p.mFluidType) || p.mPoolIndex < 0 || p.mPoolIndex >= mParticlesPerFluid) {
        return false;
    }
    int const id = _slotId(p);
    size_t const i = static_cast<size_t>(id);
    int const cell = mSlotCell[i];
    if (cell < 0 || cell >= static_cast<int>(mCellHead.size())) {
        return false;
    }
    size_t const c = static_cast<size_t>(cell);
    int const prev = mCellPrev[i];
    int const next = mCellNext[i];
    _linkAround(c, prev, next, next, prev);
    --mCellCount[c];
    mSlotCell[i] = FluidParticle::NO_CELL;
    return true;
}

void FluidSimulation::removeParticle(FluidParticle& p) {
    if (!validKind(p.mFluidType)) {
        return;
    }
    int const packed = _packedIndex(p);
    _removeAttachedEffect(p);
    if (!mFluids[static_cast<size_t>(p.mFluidType)].mParticleSet.removeParticle(p)) {
        return;
    }
    if (mWorld) {
        mWorld->forgetParticle(&p);
    }
    _eraseFromCellList(p);
    p.mCellIndex = FluidParticle::NO_CELL;
    size_t const id = static_cast<size_t>(_slotId(p));
    mSlotCell[id] = FluidParticle::NO_CELL;
    if (mSlotSearchCell[id] >= 0) {
        mOrderStale = true; // it leaves the search order
    }
    mSlotSearchCell[id] = -1;
    if (packed >= 0) {
        mPackLive[static_cast<size_t>(packed)] = 0;
    }
}

void FluidSimulation::killFluidPool(FluidPool* pool) {
    if (!pool) {
        return;
    }
    for (FluidParticle* p : pool->mParticles) {
        if (p) {
            removeParticle(*p);
        }
    }
}

void FluidSimulation::changeParticleToFluidType(FluidParticle& p, int kind) {
    if (!validKind(kind) || !p.mAlive) {
        Vostrel::Logger::printf(kTag, 4, "FluidSimulation::changeParticleToFluidType - kind %d for a %s particle refused\n",
                                kind, p.mAlive ? "live" : "removed");
        return;
    }
    Fluid& target = mFluids[static_cast<size_t>(kind)];
    FluidParticle* n = target.mParticleSet.addParticle(static_cast<FluidType>(kind), target.mDescription.particleMass,
                                                       p.mPosition, p.mPrevPosition, p.mSize, p.mVelocity, p.mForce);
    if (n) {
        n->mInteractionRadius = p.mInteractionRadius;
        n->mTargetInteractionRadius = p.mInteractionRadius;
        n->mInteractionRadiusSq = p.mInteractionRadiusSq;
        n->mTemperature = p.mTemperature;
        n->mDensity = p.mDensity;
        n->mNearDensity = p.mNearDensity;
        n->mLifetime = p.mLifetime;
        // The new particle takes p's place in its cell list.
        size_t const old = static_cast<size_t>(_slotId(p));
        int const cell = mSlotCell[old];
        if (cell >= 0) {
            size_t const c = static_cast<size_t>(cell);
            int const id = _slotId(*n);
            size_t const i = static_cast<size_t>(id);
            int const prev = mCellPrev[old];
            int const next = mCellNext[old];
            mCellPrev[i] = prev;
            mCellNext[i] = next;
            _linkAround(c, prev, next, id, id);
            mSlotCell[i] = cell;
            mSlotCell[old] = FluidParticle::NO_CELL;
            n->mCellIndex = cell;
        }
        _addAttachedEffect(*n);
    }
    removeParticle(p);
}

bool FluidSimulation::absorbWaterIntoCloud(FluidParticle& water) {
    if (!water.mAlive || water.mFluidType != TumbelConstants::FLUID_WATER) {
        return false;
    }
    FluidParticleSet& target = mFluids[static_cast<size_t>(TumbelConstants::FLUID_CLOUDWATER)].mParticleSet;
    if (target.getNumLiveParticles() >= target.getCapacity()) {
        return false;
    }
    Vector2 at = water.mPosition;
    changeParticleToFluidType(water, TumbelConstants::FLUID_CLOUDWATER);
    if (mCloudAbsorbCallback) {
        mCloudAbsorbCallback->invoke(&at);
    }
    return true;
}

bool FluidSimulation::positionInFluid(Vector2 const& position) const {
    ParticleList list = getParticleListForFluidCellIndex(static_cast<unsigned>(_cellIndexForPosition(position)));
    for (FluidParticle const* q : list) {
        if (q->mFluidType == TumbelConstants::FLUID_CLOUD) {
            return true;
        }
    }
    return false;
}

FluidParticleSet* FluidSimulation::getParticlesForFluid(int kind) {
    if (!validKind(kind)) {
        return nullptr;
    }
    return &mFluids[static_cast<size_t>(kind)].mParticleSet;
}

FluidSimulation::ParticleList FluidSimulation::getParticleListForFluidCell(GridCell const& cell) const {
    if (!mFluidGrid.isInBounds(cell)) {
        return ParticleList();
    }
    return getParticleListForFluidCellIndex(static_cast<unsigned>(cell.x + cell.y * mFluidGrid.columns));
}

FluidSimulation::ParticleList FluidSimulation::getParticleListForFluidCellIndex(unsigned index) const {
    if (index >= mCellHead.size()) {
        return ParticleList();
    }
    return ParticleList(this, mCellHead[index], mCellCount[index]);
}

FluidSimulation::NeighborList& FluidSimulation::getNeighborListForFluidCellIndex(unsigned index) {
    if (index >= static_cast<unsigned>(mNeighborLists->count)) {
        mNoNeighbors.count = 0;
        return mNoNeighbors;
    }
    return mNeighborLists->cells[index];
}

void FluidSimulation::getBoundaryFluidCellsForAABB(Vostrel::AABB const& box, GridCell& low, GridCell& high) const {
    GridCell a = mFluidGrid.getCellForPos(box.mMin);
    GridCell b = mFluidGrid.getCellForPos(box.mMax);
    low = GridCell(std::min(a.x, b.x), std::min(a.y, b.y));
    high = GridCell(std::max(a.x, b.x), std::max(a.y, b.y));
}

void FluidSimulation::addParticleToCustomDampingList(FluidParticle* p, float factor, int steps) {
    if (!p || steps <= 0) {
        return;
    }
    mCustomDamping.push_back(CustomParticleDamping{p, factor, steps});
}

// ---- Behaviours ----------------------------------------------------------------------------

void FluidSimulation::addCollisionBehavior(int kindA, int kindB, CollisionBehavior* behavior) {
    if (!behavior) {
        return;
    }
    // Owned once, however often it is registered.
    if (std::find(mBehaviors.begin(), mBehaviors.end(), behavior) == mBehaviors.end()) {
        mBehaviors.push_back(behavior);
        behavior->mRecords.reserve(TumbelConstants::DEFAULT_COLLISION_RECORD_AMOUNT);
    }
    if (!validKind(kindA) || !validKind(kindB)) {
        Vostrel::Logger::printf(kTag, 4, "FluidSimulation::addCollisionBehavior - no fluid kinds %d, %d\n", kindA,
                                kindB);
        return;
    }
    mBehaviorTable[kindA * kKinds + kindB] = behavior;
    mBehaviorTable[kindB * kKinds + kindA] = behavior;
}

FluidSimulation::CollisionBehavior* FluidSimulation::_getCollisionBehavior(int kindA, int kindB) const {
    if (!validKind(kindA) || !validKind(kindB)) {
        return nullptr;
    }
    return mBehaviorTable[kindA * kKinds + kindB];
}

} // namespace Tumbel
