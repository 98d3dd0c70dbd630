// Curve evaluation: the per-frame load of a busy screen is about 10,000 curve samples
// (node tracks, widget actions, clouds and star seeds), over every curve kind and with
// times inside and outside the key ranges.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "Vostrel/animation/BezierCurve.h"
#include "Vostrel/animation/HermiteCurve.h"
#include "Vostrel/animation/LinearCurve.h"
#include "Vostrel/animation/TweenedLinearCurve.h"
#include "Vostrel/core/SharedPtr.h"

using namespace Vostrel;

namespace {

// Each timed iteration takes this many samples: 50 for each of the 200 curves.
const int kSamplesPerFrame = 10000;
const int kKeysPerCurve = 8;
const CurveLoopType kLoops[] = {CLT_CONSTANT, CLT_CYCLE, CLT_CYCLE_OFFSET, CLT_OSCILLATE, CLT_LINEAR};

float nextRandom(unsigned& state) {
    // The unsigned product wraps modulo 2^32. The top 24 bits fit a float exactly, so the result
    // is at least 0 and stays below 1.
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
}

SharedPtr<Curve> makeCurve(int kind, unsigned& seed) {
    Curve* curve = nullptr;
    // Typed aliases of curve, null for the other kinds; they select the kind-specific steps below.
    HermiteCurve* hermite = nullptr;
    TweenedLinearCurve* tweened = nullptr;
    switch (kind) {
    case 0:
        curve = hermite = new HermiteCurve();
        break;
    case 1:
        curve = new LinearCurve();
        break;
    case 2:
        curve = tweened = new TweenedLinearCurve();
        break;
    default:
        curve = new BezierCurve();
        break;
    }
    float t = 0.0f;
    for (int k = 0; k < kKeysPerCurve; ++k) {
        // Value and span are drawn in separate statements, which fixes their order, so a seed
        // reproduces the same curve.
        const float v = nextRandom(seed) * 2.0f - 1.0f;
        const float span = 0.1f + nextRandom(seed) * 0.4f;
        // Bezier handles sit 0.3 of the span to either side: a key at 1.0 with span 0.4 has them
        // at 0.88 and 1.12.
        CurveKey key = kind == 3
                           ? CurveKey::bezierKey(t, v, t - span * 0.3f, v - 0.2f, t + span * 0.3f, v + 0.2f)
                           : CurveKey(t, v);
        if (tweened)
            tweened->addCurveKeyWithEasing(
                key, Tweens::getEasingFunctionForTweenType(
                         static_cast<Tweens::Type>(static_cast<int>(nextRandom(seed) * 17))));
        else
            curve->addCurveKey(key);
        // Seven spans of 0.1 to 0.5 put the last key between 0.7 and 3.5, so sample times fall on
        // both sides of the key range.
        t += span;
    }
    if (hermite)
        hermite->ComputeTangents(HermiteCurve::HCT_SMOOTH);
    if (tweened)
        tweened->_computeDurations();
    curve->computeTangents();
    // A draw of 0.5 gives index 2, CLT_CYCLE_OFFSET. The two ends draw separately and may loop
    // differently.
    curve->mPreLoop = kLoops[static_cast<int>(nextRandom(seed) * 5) % 5];
    curve->mPostLoop = kLoops[static_cast<int>(nextRandom(seed) * 5) % 5];
    return SharedPtr<Curve>(curve);
}

// Sample i pairs times[i] with curves[i % curves.size()].
struct Frame {
    std::vector<SharedPtr<Curve>> curves;
    std::vector<float> times;
};

// 200 curves of the chosen kinds; each sample picks one curve and one time in [-1, 5].
Frame makeFrame(int firstKind, int lastKind) {
    Frame frame;
    unsigned seed = 12345u;
    // Kinds take turns: for 0 to 3, curve 5 is kind 1 and each kind gets 50 curves. The seed runs
    // on through both loops, so reordering draws changes the workload.
    for (int i = 0; i < 200; ++i)
        frame.curves.push_back(makeCurve(firstKind + i % (lastKind - firstKind + 1), seed));
    for (int i = 0; i < kSamplesPerFrame; ++i)
        frame.times.push_back(nextRandom(seed) * 6.0f - 1.0f);
    return frame;
}

void evaluateFrame(benchmark::State& state, int firstKind, int lastKind) {
    // Built before the timed loop, so only evaluation is measured.
    const Frame frame = makeFrame(firstKind, lastKind);
    const size_t curves = frame.curves.size();
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < kSamplesPerFrame; ++i)
            sum += frame.curves[static_cast<size_t>(i) % curves]->evaluate(frame.times[i]);
        // Uses the sum, so the compiler cannot drop the evaluations.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSamplesPerFrame);
}

void BM_CurveFrameMixed(benchmark::State& state) {
    evaluateFrame(state, 0, 3);
}
void BM_CurveFrameHermite(benchmark::State& state) {
    evaluateFrame(state, 0, 0);
}
void BM_CurveFrameLinear(benchmark::State& state) {
    evaluateFrame(state, 1, 1);
}
void BM_CurveFrameTweened(benchmark::State& state) {
    evaluateFrame(state, 2, 2);
}
void BM_CurveFrameBezier(benchmark::State& state) {
    evaluateFrame(state, 3, 3);
}

} // namespace

// The reported time covers all 10,000 samples: 250 microseconds means 25 ns per sample.
BENCHMARK(BM_CurveFrameMixed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurveFrameHermite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurveFrameLinear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurveFrameTweened)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurveFrameBezier)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
