/*
 * Tests the curve classes directly, without the curve manager. The first group builds curves key
 * by key and checks evaluation inside and outside the key range, tangents, thinning and min/max
 * queries. The second group feeds XML text through parse and checks which curve kind, keys, loops
 * and easing come out. Key order matters throughout, since a key that does not lie after the last
 * one is refused, and values derived from the keys, such as tangents and durations, are computed
 * after the keys are in.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Vostrel/animation/BezierCurve.h"
#include "Vostrel/animation/HermiteCurve.h"
#include "Vostrel/animation/LinearCurve.h"
#include "Vostrel/animation/TweenedLinearCurve.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/XML.h"

using namespace Vostrel;

namespace {

// Tangents depend on neighbouring keys, so they are computed once the list is complete. The result
// of addCurveKey is ignored here, so callers must give the keys in increasing order.
std::unique_ptr<LinearCurve> linear(std::initializer_list<std::pair<float, float>> keys) {
    std::unique_ptr<LinearCurve> c(new LinearCurve());
    for (const auto& k : keys)
        c->addCurveKey(CurveKey(k.first, k.second));
    c->computeTangents();
    return c;
}

// Parses a curve document from memory the way the curve manager does.
std::unique_ptr<Curve> parse(const std::string& xml, float threshold = 0.0f) {
    // Starts as null so that the check below can tell whether there is a document to clean up.
    xmlDocPtr doc = nullptr;
    xmlNode* root = XML::loadDocMemory(xml.data(), static_cast<unsigned>(xml.size()), doc);
    // The root node belongs to the document, so the curve has to be read before cleanupDoc runs. A
    // null root gives a null curve.
    std::unique_ptr<Curve> curve(Curve::loadFromXml(root, threshold));
    if (doc)
        XML::cleanupDoc(doc);
    return curve;
}

// Collects log lines for the life of the object.
struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        // The sink keeps a pointer to this object, so a capture must not be copied or moved while
        // it is in use.
        Logger::setSink([this](const char*, Logger::Severity, const std::string& m) { lines.push_back(m); });
    }
    // Replacing the sink keeps the logger from calling into a destroyed object.
    ~LogCapture() { Logger::setSink(Logger::Sink()); }
    int count(const std::string& part) const {
        // Counts lines, not occurrences: a line that contains the text twice still adds 1.
        int n = 0;
        for (const std::string& l : lines)
            n += l.find(part) != std::string::npos;
        return n;
    }
};

} // namespace

TEST(CurveTest, EmptyAndOneKeyCurvesAreConstant) {
    LinearCurve empty;
    EXPECT_EQ(0.0f, empty.evaluate(-5.0f));
    EXPECT_EQ(0.0f, empty.evaluate(0.0f));
    EXPECT_EQ(0.0f, empty.evaluate(7.0f));
    EXPECT_EQ(0.0f, empty.getLastTime());

    for (CurveLoopType loop : {CLT_CONSTANT, CLT_CYCLE, CLT_CYCLE_OFFSET, CLT_OSCILLATE, CLT_LINEAR}) {
        HermiteCurve one;
        // The tangents are deliberately not zero. With CLT_LINEAR, extending a slope of 1 from 3.5
        // at time 2 would give 101.5 at time 100, so the test shows that a single key ignores
        // them.
        one.addCurveKey(CurveKey(2.0f, 3.5f, 1.0f, 1.0f));
        one.mPreLoop = loop;
        one.mPostLoop = loop;
        for (float t : {-10.0f, 2.0f, 2.5f, 100.0f})
            EXPECT_EQ(3.5f, one.evaluate(t)) << "loop " << loop << " t " << t;
    }

    LinearCurve constant(1.0f);
    EXPECT_EQ(1.0f, constant.evaluate(-3.0f));
    EXPECT_EQ(1.0f, constant.evaluate(42.0f));
}

TEST(CurveTest, KeysMustIncreaseAndAStoredEmptyArrayStillGrows) {
    LogCapture log;
    LinearCurve c;
    EXPECT_TRUE(c.addCurveKey(CurveKey(1.0f, 0.0f)));
    EXPECT_TRUE(c.addCurveKey(CurveKey(3.0f, 10.0f)));
    // An equal time is refused like an earlier one, so two keys cannot share a position.
    EXPECT_FALSE(c.addCurveKey(CurveKey(3.0f, 99.0f)));
    EXPECT_FALSE(c.addCurveKey(CurveKey(2.0f, 99.0f)));
    // A time that is no finite number (a curve that would never end) is dropped too.
    EXPECT_FALSE(c.addCurveKey(CurveKey(NAN, 99.0f)));
    // Infinity lies after 3 and would pass a check of the order alone, and NaN compares false with
    // everything, so finiteness needs a check of its own.
    EXPECT_FALSE(c.addCurveKey(CurveKey(INFINITY, 99.0f)));
    EXPECT_EQ(2u, c.getKeyCount());
    // The range is 3 - 1 = 2 and its inverse 0.5, so the refused keys left the derived values
    // untouched.
    EXPECT_EQ(2.0f, c.getTimeRange());
    EXPECT_EQ(0.5f, c.getInvTimeRange());
    EXPECT_EQ(2, log.count("keys must be added in order"));
    EXPECT_EQ(2, log.count("no finite time"));

    DynamicArray<CurveKey> stored;
    // Assigning no elements leaves a capacity of 0. Growth that only multiplied the capacity would
    // stay at 0, so the first push_back is the critical one.
    stored.assign(nullptr, 0);
    EXPECT_EQ(0u, stored.capacity());
    for (int i = 0; i < 9; ++i)
        stored.push_back(CurveKey(float(i), float(i)));
    EXPECT_EQ(9u, stored.size());
    EXPECT_GE(stored.capacity(), 9u);
    EXPECT_EQ(8.0f, stored[8].position);
}

TEST(CurveTest, LinearLoopsExtrapolateAlongTheEndTangents) {
    auto c = linear({{0.0f, 0.0f}, {1.0f, 10.0f}});
    // Without a loop type set, times outside the keys give the value of the nearest end key.
    EXPECT_EQ(0.0f, c->evaluate(-1.0f));
    EXPECT_EQ(10.0f, c->evaluate(2.0f));
    c->mPreLoop = CLT_LINEAR;
    c->mPostLoop = CLT_LINEAR;
    // The slope is 10. Before the first key the value grows with the distance, giving 10 at time
    // -1, where a straight extension would give -10. After the last key it is 10 + 1 * 10 = 20.
    EXPECT_FLOAT_EQ(10.0f, c->evaluate(-1.0f)); // the first segment mirrored
    EXPECT_FLOAT_EQ(20.0f, c->evaluate(2.0f));
    EXPECT_FLOAT_EQ(5.0f, c->evaluate(0.5f));
}

TEST(CurveTest, RepeatingLoopsMapTimesIntoTheKeyRange) {
    auto c = linear({{1.0f, 0.0f}, {2.0f, 4.0f}, {3.0f, 10.0f}});
    EXPECT_FLOAT_EQ(-2.0f, c->calcCycle(-1.0f)); // exactly one range before the first key
    // The keys span 1 to 3, so the range is 2 and (5.5 - 1) / 2 = 2.25 falls in cycle 2. Cycle 0
    // is the key range itself.
    EXPECT_FLOAT_EQ(2.0f, c->calcCycle(5.5f));

    c->mPostLoop = CLT_CYCLE;
    c->mPreLoop = CLT_CYCLE;
    // Whole ranges are taken off or added: 5.5 - 2 * 2 = 1.5, and 0.5 + 2 = 2.5 for a time before
    // the first key.
    EXPECT_FLOAT_EQ(c->evaluate(1.5f), c->evaluate(5.5f));
    EXPECT_FLOAT_EQ(c->evaluate(2.5f), c->evaluate(0.5f));

    c->mPostLoop = CLT_OSCILLATE;
    c->mPreLoop = CLT_OSCILLATE;
    // 3.5 lies 0.5 past the last key and is mirrored to 0.5 before it, which is 2.5. In the same
    // way 0.5 is mirrored at the first key to 1.5.
    EXPECT_FLOAT_EQ(c->evaluate(2.5f), c->evaluate(3.5f)); // cycle 1 plays backwards
    EXPECT_FLOAT_EQ(c->evaluate(1.5f), c->evaluate(5.5f)); // cycle 2 forwards again
    EXPECT_FLOAT_EQ(c->evaluate(1.5f), c->evaluate(0.5f)); // cycle -1 backwards

    // Far-away times neither overflow nor leave the key range.
    const float far = c->evaluate(1e30f);
    EXPECT_TRUE(far >= 0.0f && far <= 10.0f);
}

TEST(CurveTest, CycleOffsetAddsTheRangeChangePerRepetitionExceptOnTweenedCurves) {
    LinearCurve lin;
    HermiteCurve herm;
    BezierCurve bez;
    TweenedLinearCurve tween;
    // All four kinds get the same keys, so the tangents or handles a kind does not use must do no
    // harm. The values go from 0 to 10 over a range of 2, which makes 10 the offset for each
    // repetition.
    for (Curve* c : std::vector<Curve*>{&lin, &herm, &bez, &tween}) {
        c->addCurveKey(CurveKey::bezierKey(0.0f, 0.0f, -0.3f, 0.0f, 0.3f, 2.0f));
        c->addCurveKey(CurveKey::bezierKey(1.0f, 7.0f, 0.7f, 6.0f, 1.3f, 7.0f));
        c->addCurveKey(CurveKey::bezierKey(2.0f, 10.0f, 1.7f, 10.0f, 2.3f, 10.0f));
        c->mPostLoop = CLT_CYCLE_OFFSET;
        c->mPreLoop = CLT_CYCLE_OFFSET;
    }
    // The tweened curve evaluates from stored durations, so they are computed after the last key
    // was added.
    tween._computeDurations();
    for (float t : {0.0f, 0.25f, 0.9f, 1.0f, 1.6f, 1.99f}) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(lin.evaluate(t) + 10.0f, lin.evaluate(t + 2.0f), 1e-4f);
        EXPECT_NEAR(herm.evaluate(t) + 10.0f, herm.evaluate(t + 2.0f), 1e-4f);
        EXPECT_NEAR(bez.evaluate(t) + 10.0f, bez.evaluate(t + 2.0f), 1e-4f);
        // Before the first key the change is subtracted: time -2 gives 0 - 10 = -10.
        EXPECT_NEAR(bez.evaluate(t) - 10.0f, bez.evaluate(t - 2.0f), 1e-4f);
        if (t > 0.0f) { // t + range = 2 is the last key itself, not a repetition
            // A tweened curve repeats without the offset. Time 0 is left out because time 2 gives
            // the last value, 10, while time 0 gives 0.
            EXPECT_NEAR(tween.evaluate(t), tween.evaluate(t + 2.0f), 1e-4f);
        }
    }
}

TEST(CurveTest, HermiteSegmentsFollowTangentsAndStepKeysHold) {
    HermiteCurve c;
    c.addCurveKey(CurveKey(0.0f, 0.0f, 0.0f, 8.0f));
    // Step continuity acts on the segment that starts at this key. The segment that ends here
    // still follows its tangents.
    c.addCurveKey(CurveKey(1.0f, 10.0f, 0.0f, 0.0f, CC_STEP));
    c.addCurveKey(CurveKey(3.0f, 20.0f));
    // Halfway through a Hermite segment the outgoing tangent has a weight of 0.125, so 8 adds 1 to
    // the mean of 0 and 10.
    EXPECT_FLOAT_EQ(6.0f, c.evaluate(0.5f)); // 5 from the values, +1 from tangentOut
    EXPECT_FLOAT_EQ(10.0f, c.evaluate(1.0f));
    EXPECT_FLOAT_EQ(10.0f, c.evaluate(2.999f)); // the step key holds within its segment
    EXPECT_FLOAT_EQ(20.0f, c.evaluate(3.0f));   // and takes the next value at fraction 1

    HermiteCurve smooth;
    smooth.addCurveKey(CurveKey(0.0f, 0.0f));
    smooth.addCurveKey(CurveKey(1.0f, 2.0f));
    smooth.addCurveKey(CurveKey(3.0f, 2.0f));
    // A smooth tangent takes the value change between both neighbours and scales it by the share
    // of time on its own side. For the middle key that is 2 * 1 / 3 coming in and 2 * 2 / 3 going
    // out. An end key stands in for its missing neighbour.
    smooth.ComputeTangents(HermiteCurve::HCT_SMOOTH);
    EXPECT_FLOAT_EQ(0.0f, smooth.getKey(0).tangentIn);        // own key as previous
    EXPECT_FLOAT_EQ(2.0f, smooth.getKey(0).tangentOut);       // (2 - 0) * 1 / 1
    EXPECT_FLOAT_EQ(2.0f / 3.0f, smooth.getKey(1).tangentIn); // (2 - 0) * 1 / 3
    EXPECT_FLOAT_EQ(4.0f / 3.0f, smooth.getKey(1).tangentOut);
    EXPECT_FLOAT_EQ(0.0f, smooth.getKey(2).tangentIn); // flat neighbours: zero rule
    // The two sides can follow different rules: linear uses the change from the previous key, 2 -
    // 0 = 2, and flat gives 0.
    smooth.ComputeTangent(1, HermiteCurve::HCT_LINEAR, HermiteCurve::HCT_FLAT);
    EXPECT_FLOAT_EQ(2.0f, smooth.getKey(1).tangentIn);
    EXPECT_FLOAT_EQ(0.0f, smooth.getKey(1).tangentOut);
    smooth.ComputeTangent(7, HermiteCurve::HCT_LINEAR); // outside: nothing happens
}

TEST(CurveTest, BezierSegmentsAreSolvedForTimeByBisection) {
    BezierCurve c;
    // Time runs linearly in the Bezier parameter (controls at 0, 1, 2, 3), so the value
    // at time t is y(u = t / 3) = 9 (3u^2 - 2u^3).
    c.addCurveKey(CurveKey::bezierKey(0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f));
    c.addCurveKey(CurveKey::bezierKey(3.0f, 9.0f, 2.0f, 9.0f, 4.0f, 9.0f));
    for (float t : {0.0f, 0.4f, 1.0f, 1.5f, 2.2f, 3.0f}) {
        const float u = t / 3.0f;
        // At time 1.5 the parameter is 0.5 and the value 9 * (0.75 - 0.25) = 4.5. The tolerance is
        // needed because bisection only approaches the parameter.
        EXPECT_NEAR(9.0f * (3.0f * u * u - 2.0f * u * u * u), c.evaluate(t), 1e-4f) << t;
    }

    // Handles that fold time back still give the value of the last bisection point.
    BezierCurve folded;
    folded.addCurveKey(CurveKey::bezierKey(0.0f, 0.0f, 0.0f, 0.0f, 5.0f, 4.0f));
    // The time controls are 0, 5, -4 and 1. Time climbs to 1.5625 at parameter 0.25 and falls to
    // -0.5625 at 0.75, so one time can belong to several parameters. The test therefore asks only
    // for a finite value.
    folded.addCurveKey(CurveKey::bezierKey(1.0f, 1.0f, -4.0f, -3.0f, 1.0f, 1.0f));
    for (float t = 0.0f; t <= 1.0f; t += 0.125f)
        EXPECT_TRUE(std::isfinite(folded.evaluate(t)));
}

TEST(CurveTest, ThinningKeepsTheLastKeyOfARunAndThresholdZeroKeepsAll) {
    struct Run {
        float threshold;
        std::vector<float> expectedValues;
        std::vector<int> expectedDropped;
    };
    // With threshold 1, 0.2 and 0.4 form a run after 0, and only its last key, 0.4, is kept before
    // the jump to 5. The second 5 is also the end of a run and stays. Only index 1 is dropped.
    const std::vector<float> values = {0.0f, 0.2f, 0.4f, 5.0f, 5.0f, 9.0f};
    const Run runs[] = {
        {0.0f, {0.0f, 0.2f, 0.4f, 5.0f, 5.0f, 9.0f}, {}},
        {1.0f, {0.0f, 0.4f, 5.0f, 5.0f, 9.0f}, {1}},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.threshold);
        LinearCurve c;
        // The pending key, the last value and the flag carry the thinning from one call to the
        // next, so each curve needs a fresh set. The final jump from 5 to 9 leaves no key pending
        // after the loop.
        CurveKey pending;
        float last = 0.0f;
        bool pendingFlag = false;
        std::vector<int> dropped;
        for (size_t i = 0; i < values.size(); ++i) {
            if (!c.addCurveKeyOptional(CurveKey(float(i), values[i]), run.threshold, pending, last,
                                       pendingFlag, dropped))
                dropped.push_back(int(i));
        }
        std::vector<float> kept;
        for (unsigned i = 0; i < c.getKeyCount(); ++i)
            kept.push_back(c.getKey(i).internalValue);
        EXPECT_EQ(run.expectedValues, kept);
        EXPECT_EQ(run.expectedDropped, dropped);
    }
}

TEST(CurveTest, MinMaxQueries) {
    LinearCurve empty;
    EXPECT_EQ(Curve::MinMax(0.0f, 0.0f), empty.getMinMaxKeyValue());

    HermiteCurve h;
    h.addCurveKey(CurveKey(0.0f, 1.0f, -50.0f, -50.0f)); // first key's tangents do not count
    h.addCurveKey(CurveKey(2.0f, 3.0f, -2.0f, 7.0f));
    EXPECT_EQ(Curve::MinMax(1.0f, 3.0f), h.getMinMaxKeyValue());
    EXPECT_EQ(Curve::MinMax(0.0f, 2.0f), h.getMinMaxKeyPosition());
    // Here the tangents of later keys widen the range: -2 and 7 come from the second key, while
    // its value is only 3.
    EXPECT_EQ(Curve::MinMax(-2.0f, 7.0f), h.getMinMaxNonTimeValue());

    BezierCurve b;
    b.addCurveKey(CurveKey::bezierKey(0.0f, 1.0f, -9.0f, -9.0f, 0.5f, 1.0f));
    b.addCurveKey(CurveKey::bezierKey(2.0f, 3.0f, 1.5f, 4.0f, 2.5f, -1.0f));
    // The left handle of the first key, with value -9, is left out, but the right handle of the
    // last key counts and supplies the -1.
    EXPECT_EQ(Curve::MinMax(-1.0f, 4.0f), b.getMinMaxNonTimeValue());
}

// ---- curve files --------------------------------------------------------------------

TEST(CurveFileTest, HermiteAssetReadsOnlyTheFirstAsset) {
    // Each key is five words separated by any white space: position, value, tangent in, tangent
    // out and continuity. The second key breaks off at a line end to show that line breaks do not
    // matter. The value 99 of the second asset must not turn up.
    auto c = parse(R"(<?xml version="1.0"?>
<XnaContent>
  <Asset Type="Framework:Curve">
    <PreLoop>Cycle</PreLoop>
    <PostLoop>Oscillate</PostLoop>
    <Keys>0 0 0 0 Smooth 1 10 2 3 Step
      2 4 0 0 Smooth</Keys>
  </Asset>
  <Asset Type="Framework:Curve"><Keys>0 99 0 0 Smooth</Keys></Asset>
</XnaContent>)");
    ASSERT_TRUE(dynamic_cast<HermiteCurve*>(c.get()));
    EXPECT_EQ(CLT_CYCLE, c->mPreLoop);
    EXPECT_EQ(CLT_OSCILLATE, c->mPostLoop);
    ASSERT_EQ(3u, c->getKeyCount());
    EXPECT_EQ(2.0f, c->getKey(1).tangentIn);
    EXPECT_EQ(3.0f, c->getKey(1).tangentOut);
    EXPECT_EQ(CC_STEP, c->getKey(1).continuity);
    EXPECT_EQ(CC_SMOOTH, c->getKey(2).continuity);
    EXPECT_EQ(2.0f, c->getLastTime());
    EXPECT_EQ(4.0f, c->evaluate(2.0f));
}

TEST(CurveFileTest, HermiteAssetWithWrongTypeOrIncompleteKeysIsStillRead) {
    LogCapture log;
    auto c =
        parse(R"(<XnaContent><Asset Type="Other"><Keys>0 1 0 0 Smooth 1 2 0</Keys></Asset></XnaContent>)");
    ASSERT_TRUE(c);
    // The second key has only three of its five words and is left out, while the complete key
    // before it stays. A wrong asset type only leads to a log line.
    EXPECT_EQ(1u, c->getKeyCount());
    EXPECT_EQ(1, log.count("XML is not Curve asset type!  It is Other."));

    EXPECT_FALSE(parse("<XnaContent><NotAnAsset/></XnaContent>"));
}

TEST(CurveFileTest, CurveFormChoosesTheKindByTypeInAnyCase) {
    struct Case {
        const char* type;
        const char* expected;
    };
    // An unknown type, such as hermite in this form, and an empty type both fall back to linear.
    const Case cases[] = {{"linear", "linear"},         {"Bezier", "bezier"},  {"BEZIER", "bezier"},
                          {"TweenedLinear", "tweened"}, {"hermite", "linear"}, {"", "linear"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        auto c = parse(std::string("<Curve type=\"") + k.type +
                       "\"><Keys><Key position=\"0\" value=\"1\" handle_left=\"-1 1\" handle_right=\"1 1\"/>"
                       "</Keys></Curve>");
        ASSERT_TRUE(c);
        // A cast to a base class succeeds too, so the tweened kind is asked about before the
        // linear one.
        const std::string kind = dynamic_cast<TweenedLinearCurve*>(c.get()) ? "tweened"
                                 : dynamic_cast<BezierCurve*>(c.get())      ? "bezier"
                                 : dynamic_cast<LinearCurve*>(c.get())      ? "linear"
                                                                            : "other";
        EXPECT_EQ(k.expected, kind);
        EXPECT_EQ(CLT_CONSTANT, c->mPreLoop);
    }
    EXPECT_FALSE(parse("<Animations/>"));
    // The cast selects the overload that takes a node. A null node gives a null curve, which parse
    // relies on when the XML cannot be read.
    EXPECT_FALSE(Curve::loadFromXml(static_cast<xmlNode*>(nullptr), 0.0f));
}

TEST(CurveFileTest, LinearFormReadsLoopsKeysAndComputesTangents) {
    LogCapture log;
    // Both Keys blocks feed one curve and the unknown element between them is skipped. What
    // remains is 0, 1 and 2 with values 0, 10 and 12.
    auto c = parse(R"(<Curve type="linear">
  <PostLoop value="Linear"/>
  <Keys><Key position="0" value="0"/><Key position="1" value="10"/></Keys>
  <Ignored/>
  <Keys><Key position="0.5" value="3"/><Key value="3"/><Key position="2" value="12"/></Keys>
</Curve>)");
    ASSERT_TRUE(c);
    EXPECT_EQ(CLT_CONSTANT, c->mPreLoop);
    EXPECT_EQ(CLT_LINEAR, c->mPostLoop);
    ASSERT_EQ(3u, c->getKeyCount()); // the out-of-order key and the key without position are left out
    EXPECT_EQ(1, log.count("keys must be added in order"));
    // The last tangent is 12 - 10 = 2, so the linear loop gives 12 + 1 * 2 = 14 at time 3.
    EXPECT_FLOAT_EQ(2.0f, c->getKey(2).tangentOut);
    EXPECT_FLOAT_EQ(14.0f, c->evaluate(3.0f));
}

TEST(CurveFileTest, TweenedFormTakesEasingFromNameAndTruncatedDirection) {
    // The easing of a key shapes the segment that starts there. The direction is cut to a whole
    // number: 0.9 becomes 0 and gives linear despite the name cubic, -1 gives ease in, and 1.7
    // becomes 1, which with the dual name gives ease out-in. A key without a tween is linear.
    auto c = parse(R"(<Curve type="tweenedlinear"><Keys>
  <Key position="0" value="0" tween="cubic" tweenValue="0.9"/>
  <Key position="1" value="10" tween="cubic" tweenValue="-1"/>
  <Key position="2" value="20" tween="dual quartic" tweenValue="1.7"/>
  <Key position="3" value="30"/>
</Keys></Curve>)");
    auto* t = dynamic_cast<TweenedLinearCurve*>(c.get());
    ASSERT_TRUE(t);
    EXPECT_EQ(&Tweens::linearTween, t->getEasingFunction(0));
    EXPECT_EQ(&Tweens::cubicEaseIn, t->getEasingFunction(1));
    EXPECT_EQ(&Tweens::quarticEaseOutIn, t->getEasingFunction(2));
    EXPECT_EQ(&Tweens::linearTween, t->getEasingFunction(3));
    EXPECT_FLOAT_EQ(5.0f, t->evaluate(0.5f));
    EXPECT_FLOAT_EQ(11.25f, t->evaluate(1.5f)); // 10 + 10 * 0.5^3
    ASSERT_EQ(4u, t->getDurationCount());
    // No segment follows the last key, so it gets a duration of 1 and a change of 0.
    EXPECT_FLOAT_EQ(1.0f, t->getDuration(3).time);
    EXPECT_FLOAT_EQ(0.0f, t->getDuration(3).change);
}

TEST(CurveFileTest, BezierFormReadsHandles) {
    auto c = parse(R"(<Curve type="bezier"><PreLoop value="Cycle"/><Keys>
  <Key position="0" value="0" handle_left="-1 0" handle_right="1 0"/>
  <Key position="3" value="9" handle_left="2 9" handle_right="4 9"/>
  <Key position="4" value="1"/>
</Keys></Curve>)");
    ASSERT_TRUE(c);
    EXPECT_EQ(CLT_CYCLE, c->mPreLoop);
    ASSERT_EQ(2u, c->getKeyCount()); // a Bezier key needs both handles
    EXPECT_EQ(2.0f, c->getKey(1).handleLeftPosition);
    EXPECT_EQ(9.0f, c->getKey(1).handleLeftValue);
    // The time controls are 0, 1, 2 and 3, so time 1.5 is parameter 0.5, halfway between 0 and 9.
    EXPECT_NEAR(4.5f, c->evaluate(1.5f), 1e-4f);
}

TEST(CurveFileTest, ThresholdThinsKeysOfTheCurveForm) {
    const std::string xml = R"(<Curve type="linear"><Keys>
  <Key position="0" value="0"/><Key position="1" value="0.1"/><Key position="2" value="0.2"/>
  <Key position="3" value="5"/><Key position="4" value="5.1"/>
</Keys></Curve>)";
    EXPECT_EQ(5u, parse(xml, 0.0f)->getKeyCount());
    // The loader adds a key still pending when the list ends, so 5.1 survives although no jump
    // follows it.
    auto thin = parse(xml, 1.0f);
    ASSERT_EQ(4u, thin->getKeyCount()); // 0, 0.2 (end of the run), 5, 5.1 (pending at the end)
    EXPECT_FLOAT_EQ(0.2f, thin->getKey(1).internalValue);
    EXPECT_FLOAT_EQ(5.1f, thin->getKey(3).internalValue);
}
