/*
 * Checks that curves survive being written to bytes and read back, first one record at a time and
 * then as whole collections. The record tests write a curve with writeToBuffer and rebuild it with
 * createCurveForTypeFromBuffer, so size, reader position and keys can be compared directly. The
 * collection tests pack curves with CurveCollectionWriter, store the bytes as an in-memory file
 * and load that through the CurveManager, then look at the names in its curve table. The manager
 * outlives the single load, so tests give their curves a name prefix of their own and unload a
 * collection once they have looked at it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

#include "Vostrel/animation/BezierCurve.h"
#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/animation/HermiteCurve.h"
#include "Vostrel/animation/LinearCurve.h"
#include "Vostrel/animation/TweenedLinearCurve.h"
#include "Vostrel/core/BasicBinaryReader.h"
#include "Vostrel/core/BasicBinaryWriter.h"
#include "tests/Vostrel/animation/CurveTestSupport.h"
#include "tools/curvepack/CurveCollectionWriter.h"

using namespace Vostrel;
using namespace CurveTestSupport;
using CurvePack::CurveCollectionWriter;

namespace {

// The two loop types differ from each other and from CLT_CONSTANT, so a record that swaps or loses
// them is noticed. The middle key is a step and the key times are unevenly spaced.
SharedPtr<Curve> hermite() {
    HermiteCurve* c = new HermiteCurve();
    c->addCurveKey(CurveKey(0.0f, 0.0f, 0.0f, 1.5f));
    c->addCurveKey(CurveKey(0.5f, 2.0f, 1.0f, -0.5f, CC_STEP));
    c->addCurveKey(CurveKey(1.25f, -1.0f, 0.25f, 0.0f));
    c->mPreLoop = CLT_CYCLE;
    c->mPostLoop = CLT_OSCILLATE;
    return SharedPtr<Curve>(c);
}

// The collection tests rely on these values: 3 at time 1, and halfway through the first segment (1
// + 3) / 2 = 2.
SharedPtr<Curve> linearCurve() {
    LinearCurve* c = new LinearCurve();
    c->addCurveKey(CurveKey(0.0f, 1.0f));
    c->addCurveKey(CurveKey(1.0f, 3.0f));
    c->addCurveKey(CurveKey(2.0f, 0.0f));
    c->computeTangents();
    c->mPostLoop = CLT_LINEAR;
    return SharedPtr<Curve>(c);
}

// Each key has a different easing function, so an easing byte read for the wrong key shows up.
// Durations and tangents are computed only after the last key is in, because they depend on
// neighbouring keys. At time 0.5 the first segment gives 4 * 0.5^3 = 0.5, which the collection
// test checks.
SharedPtr<Curve> tweened() {
    TweenedLinearCurve* c = new TweenedLinearCurve();
    c->addCurveKeyWithEasing(CurveKey(0.0f, 0.0f), &Tweens::cubicEaseIn);
    c->addCurveKeyWithEasing(CurveKey(1.0f, 4.0f), &Tweens::quadraticEaseOutIn);
    c->addCurveKeyWithEasing(CurveKey(2.0f, 1.0f), &Tweens::quinticEaseOut);
    c->_computeDurations();
    c->computeTangents();
    return SharedPtr<Curve>(c);
}

// Each key carries two handle points besides its time and value. The position-value form has no
// room for them, so getWriteSize returns 0 there and the tests leave this kind out.
SharedPtr<Curve> bezier() {
    BezierCurve* c = new BezierCurve();
    c->addCurveKey(CurveKey::bezierKey(0.0f, 0.0f, -0.5f, 0.0f, 0.5f, 1.0f));
    c->addCurveKey(CurveKey::bezierKey(2.0f, 3.0f, 1.5f, 3.5f, 2.5f, 2.5f));
    return SharedPtr<Curve>(c);
}

struct Kind {
    const char* name;
    CurveType type;
    SharedPtr<Curve> (*make)();
};
// The order matters to the test of every version: it hands out groups G1, G2, G3, G1 in this order
// and later looks up G2/linear and G3/tweened. Bezier comes last, so leaving it out does not shift
// the others.
const Kind kKinds[] = {{"hermite", CT_HERMITE, &hermite},
                       {"linear", CT_LINEAR, &linearCurve},
                       {"tweened", CT_TWEENED_LINEAR, &tweened},
                       {"bezier", CT_BEZIER, &bezier}};

// Gives the distance between two neighbouring codes, from which the round-trip test derives its
// tolerance. With neither compressed width set the values are stored as floats, and the step is 0.
float codeStep(const CompressionRecord& r, unsigned flags) {
    if (flags & CCF_ONE_BYTE)
        return r.oneByteStep();
    if (flags & CCF_TWO_BYTE)
        return r.twoByteStep();
    return 0.0f;
}

// Uses EXPECT because ASSERT cannot return from a function with a result. A failed write is
// therefore reported, and the caller still gets whatever bytes were produced. The explicit size
// keeps zero bytes in the string.
std::string bytesOf(const CurveCollectionWriter& writer) {
    BasicBinaryWriter out;
    std::string error;
    EXPECT_TRUE(writer.write(out, error)) << error;
    return std::string(out.getBuffer(), out.getSize());
}

class CurveCollectionTest : public MemoryFilesTest {
protected:
    CurveManager* mManager = CurveManager::getManager();

    // Returns true only if the answer says loaded and names the same path. A refused collection
    // must also answer exactly once, and before loadCurveCollection returns, since answers is
    // local and is read straight afterwards. The temporary load list must be empty again after
    // success and failure alike. An empty group set means no filtering.
    bool load(const std::string& path, const std::string& bytes,
              const std::set<std::string>& groups = std::set<std::string>()) {
        mFiles.put(path, bytes);
        Answers answers;
        mManager->loadCurveCollection(path, answers.collectionCallback(), groups);
        EXPECT_EQ(1u, answers.collections.size());
        EXPECT_TRUE(CurveManager::tempAnimationsToLoad.empty());
        return !answers.collections.empty() && answers.collections[0].mLoaded &&
               answers.collections[0].mPath == path;
    }

    // A plain text prefix, not a folder: "Un/" matches only names below Un, while "Flat1" also
    // matches "Flat1walk". Names shorter than the prefix never match.
    std::set<std::string> namesUnder(const std::string& prefix) const {
        std::set<std::string> names;
        for (const auto& e : mManager->getCurveTable())
            if (e.first.compare(0, prefix.size(), prefix) == 0)
                names.insert(e.first);
        return names;
    }
};

} // namespace

// Code 0 is reserved for values near zero, so the range is spread over the remaining codes: 1 is
// the minimum and the highest code the maximum. One byte thus has 254 steps and two bytes have
// 65534.
TEST(CurveRecordTest, QuantisationCodesAndDecodes) {
    auto decodeByte = [](unsigned char code, float min, float step) {
        BasicBinaryReader in(reinterpret_cast<const char*>(&code), 1);
        return decompressValueFromBuffer<unsigned char>(in, min, step);
    };
    // The step is 2.54 / 254 = 0.01, so 1.0 lies 100 steps above the minimum and gets code 1 + 100
    // = 101.
    const CompressionRecord time(0.0f, 2.54f);
    EXPECT_EQ(101, crunchFloat<unsigned char>(1.0f, time.minimum, time.oneByteStep()));
    EXPECT_EQ(1.0f, decodeByte(101, time.minimum, time.oneByteStep()));

    // The range spans zero, but zero does not fall on a step of 4 / 254, which is why it needs its
    // own code to come back exactly.
    const CompressionRecord value(-1.0f, 3.0f);
    const float step = value.oneByteStep();
    EXPECT_EQ(0, crunchFloat<unsigned char>(0.000005f, value.minimum, step));
    EXPECT_EQ(0.0f, decodeByte(0, value.minimum, step)); // near-zero values survive exactly
    EXPECT_EQ(255, crunchFloat<unsigned char>(3.0f, value.minimum, step));
    EXPECT_FLOAT_EQ(3.0f, decodeByte(255, value.minimum, step));
    EXPECT_EQ(1, crunchFloat<unsigned char>(-1.0f, value.minimum, step));
    EXPECT_EQ(-1.0f, decodeByte(1, value.minimum, step));
    EXPECT_EQ(1, crunchFloat<unsigned char>(-50.0f, value.minimum, step)); // clamped to the range
    EXPECT_EQ(255, crunchFloat<unsigned char>(1e30f, value.minimum, step));
    // NaN compares false with both limits, so clamping alone would not catch it. It has to end up
    // at the minimum's code.
    EXPECT_EQ(1, crunchFloat<unsigned char>(NAN, value.minimum, step));
    EXPECT_EQ(65535, crunchFloat<unsigned short>(3.0f, value.minimum, value.twoByteStep()));

    // A range of no width leaves nothing to divide by. Whatever is put in must decode to the
    // single value 2, so the code must not be 0, which would decode to zero.
    const CompressionRecord flat(2.0f, 2.0f);
    EXPECT_EQ(2.0f, decodeByte(crunchFloat<unsigned char>(7.0f, flat.minimum, flat.oneByteStep()),
                               flat.minimum, flat.oneByteStep()));
}

// Runs each kind through raw, one-byte and two-byte storage, with full keys and with
// position-value keys. Both compressed widths at once is not a form, so 3 and 7 are left out.
TEST(CurveRecordTest, RecordsRoundTripInEveryForm) {
    for (const Kind& kind : kKinds) {
        for (unsigned flags : {0u, 1u, 2u, 4u, 5u, 6u}) {
            SCOPED_TRACE(std::string(kind.name) + " flags " + std::to_string(flags));
            SharedPtr<Curve> curve = kind.make();
            const int size = curve->getWriteSize(flags);
            if (kind.type == CT_BEZIER && (flags & CCF_POSITION_VALUE)) {
                EXPECT_EQ(0, size); // Bezier keys need their handles
                continue;
            }
            ASSERT_GT(size, 0);
            // The ranges come from the curve itself, so no key is clamped and rounding is the only
            // loss left to measure.
            const CompressionRecord time(curve->getMinMaxKeyPosition().first,
                                         curve->getMinMaxKeyPosition().second);
            const CompressionRecord value(curve->getMinMaxNonTimeValue().first,
                                          curve->getMinMaxNonTimeValue().second);
            std::vector<char> bytes(size);
            ASSERT_EQ(size, curve->writeToBuffer(bytes.data(), flags, time, value));

            BasicBinaryReader in(bytes.data(), bytes.size());
            std::unique_ptr<Curve> back(
                Curve::createCurveForTypeFromBuffer(kind.type, flags, in, time, value));
            ASSERT_TRUE(back);
            EXPECT_EQ(uint64_t(size), in.mPosition); // tweened records: exactly n type bytes
            // No thinning tolerance is passed, so every key must come back.
            ASSERT_EQ(curve->getKeyCount(), back->getKeyCount());
            // Only the raw form stores the loop types; the others come back with CLT_CONSTANT
            // whatever the curve had.
            EXPECT_EQ(flags == 0 ? curve->mPreLoop : CLT_CONSTANT, back->mPreLoop);
            EXPECT_EQ(flags == 0 ? curve->mPostLoop : CLT_CONSTANT, back->mPostLoop);
            // Rounding to the nearest code is off by at most half a step. For the linear curve's
            // times, 0 to 2 in one byte, the step is 2 / 254, about 0.0079, so 0.0039 is allowed.
            // The extra 1e-6 covers float arithmetic and is the whole tolerance for uncompressed
            // forms.
            const float ts = codeStep(time, flags), vs = codeStep(value, flags);
            for (unsigned i = 0; i < curve->getKeyCount(); ++i) {
                EXPECT_NEAR(curve->getKey(i).position, back->getKey(i).position, ts * 0.5f + 1e-6f);
                EXPECT_NEAR(curve->getKey(i).internalValue, back->getKey(i).internalValue, vs * 0.5f + 1e-6f);
            }
            if (flags == 0) {
                // Raw records must evaluate identically, so this compares exactly. The span
                // reaches past both ends of the curves to exercise the loop types, and 0.25 is
                // exact in binary, so t does not drift.
                for (float t = -3.0f; t <= 5.0f; t += 0.25f)
                    EXPECT_EQ(curve->evaluate(t), back->evaluate(t)) << t;
            }
            if (kind.type == CT_TWEENED_LINEAR) {
                auto* a = dynamic_cast<TweenedLinearCurve*>(curve.get());
                auto* b = dynamic_cast<TweenedLinearCurve*>(back.get());
                ASSERT_TRUE(b);
                for (unsigned i = 0; i < 3; ++i)
                    EXPECT_EQ(a->getEasingFunction(i), b->getEasingFunction(i));
                EXPECT_EQ(3u, b->getDurationCount());
            }
        }
    }
}

TEST(CurveRecordTest, TruncatedRecordsAreRefusedWithoutReadingPastTheirEnd) {
    for (const Kind& kind : kKinds) {
        for (unsigned flags : {0u, 1u, 2u, 4u}) {
            SharedPtr<Curve> curve = kind.make();
            const int size = curve->getWriteSize(flags);
            if (size == 0)
                continue;
            // The decoded values are not looked at here; the range only has to be valid and the
            // same for writing and reading.
            const CompressionRecord range(-5.0f, 5.0f);
            std::vector<char> bytes(size);
            curve->writeToBuffer(bytes.data(), flags, range, range);
            for (int length = 0; length < size; ++length) {
                // The prefix is copied into a block of its own length, so a memory checker sees a
                // read beyond it. Reading from the full buffer would hide that.
                std::unique_ptr<char[]> exact(new char[length > 0 ? length : 1]);
                std::copy(bytes.begin(), bytes.begin() + length, exact.get());
                BasicBinaryReader in(exact.get(), length);
                std::unique_ptr<Curve> back(
                    Curve::createCurveForTypeFromBuffer(kind.type, flags, in, range, range));
                EXPECT_FALSE(back) << kind.name << " flags " << flags << " length " << length;
            }
        }
    }
    // With no data and an unknown type number, the result must be null and the null buffer must
    // not be touched.
    BasicBinaryReader none(nullptr, 0);
    EXPECT_FALSE(Curve::createCurveForTypeFromBuffer(static_cast<CurveType>(9), none));
}

TEST(CurveRecordTest, ARawRecordWithKeysOutOfOrderIsReadWholeAndDropped) {
    // The record is followed by a good one: dropping the first must leave the reader at the
    // second (a tweened record's durations and easing bytes count its stored keys).
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        SharedPtr<Curve> curve = kind.make();
        const int size = curve->getWriteSize(0);
        const CompressionRecord range(-5.0f, 5.0f);
        // Two copies back to back; only the first is damaged below.
        std::vector<char> bytes(size_t(size) * 2);
        curve->writeToBuffer(bytes.data(), 0, range, range);
        curve->writeToBuffer(bytes.data() + size, 0, range, range);
        const float early = -1.0f; // the second key's time, before the first's
        // A raw record starts with a four-byte key count, followed by whole CurveKey images that
        // begin with their time. Skipping the count and one key lands on the second key's time.
        // The times then run 0, -1, and so on.
        std::memcpy(bytes.data() + sizeof(uint32_t) + sizeof(CurveKey), &early, sizeof(float));

        BasicBinaryReader in(bytes.data(), bytes.size());
        std::unique_ptr<Curve> dropped(Curve::createCurveForTypeFromBuffer(kind.type, in));
        // Unlike a truncated record, this one yields a curve, but one without keys. Null would
        // mean that the reader could not get to the record's end.
        ASSERT_TRUE(dropped);
        EXPECT_EQ(0u, dropped->getKeyCount());
        EXPECT_EQ(uint64_t(size), in.mPosition);
        if (auto* tweened = dynamic_cast<TweenedLinearCurve*>(dropped.get())) {
            EXPECT_EQ(0u, tweened->getDurationCount());
        }
        std::unique_ptr<Curve> next(Curve::createCurveForTypeFromBuffer(kind.type, in));
        ASSERT_TRUE(next);
        EXPECT_EQ(curve->getKeyCount(), next->getKeyCount());
    }
}

// Easing functions are stored per key, so when thinning removes keys their functions must go too.
// Otherwise the second kept key would get quadraticEaseOut, which belonged to a dropped one.
TEST(CurveRecordTest, ThinnedTweenedRecordKeepsTheEasingOfItsKeptKeys) {
    TweenedLinearCurve curve;
    curve.addCurveKeyWithEasing(CurveKey(0.0f, 0.0f), &Tweens::cubicEaseIn);
    curve.addCurveKeyWithEasing(CurveKey(1.0f, 0.1f), &Tweens::quadraticEaseOut);
    curve.addCurveKeyWithEasing(CurveKey(2.0f, 0.2f), &Tweens::quarticEaseIn);
    curve.addCurveKeyWithEasing(CurveKey(3.0f, 5.0f), &Tweens::quinticEaseInOut);
    curve._computeDurations();
    const unsigned flags = CCF_TWO_BYTE | CCF_POSITION_VALUE;
    const CompressionRecord time(0.0f, 3.0f), value(0.0f, 5.0f);
    std::vector<char> bytes(curve.getWriteSize(flags));
    curve.writeToBuffer(bytes.data(), flags, time, value);

    BasicBinaryReader in(bytes.data(), bytes.size());
    // The last argument is the thinning tolerance: values 0.1 and 0.2 lie within 1 of the first
    // key, and 5 does not.
    std::unique_ptr<Curve> back(
        Curve::createCurveForTypeFromBuffer(CT_TWEENED_LINEAR, flags, in, time, value, 1.0f));
    auto* t = dynamic_cast<TweenedLinearCurve*>(back.get());
    ASSERT_TRUE(t);
    // The reader must pass the bytes of all four stored keys, including the dropped ones, or a
    // following record would be misread.
    EXPECT_EQ(bytes.size(), in.mPosition);
    // Keys 1 and 2 stay within the band; the one still pending when the last key arrives is dropped.
    ASSERT_EQ(2u, t->getKeyCount());
    EXPECT_EQ(&Tweens::cubicEaseIn, t->getEasingFunction(0));
    EXPECT_EQ(&Tweens::quinticEaseInOut, t->getEasingFunction(1));
    // The two-byte step is 5 / 65534, about 0.00008, well inside the tolerance.
    EXPECT_NEAR(5.0f, t->evaluate(3.0f), 1e-3f);
}

TEST_F(CurveCollectionTest, CollectionsOfEveryVersionLoadWithTheirNames) {
    struct Form {
        unsigned version, flags;
    };
    // Version 1 appears only raw; the compressed and position-value forms start with version 2.
    const Form forms[] = {{1, 0}, {2, 0}, {2, 1}, {2, 2}, {2, 4}, {2, 5},
                          {2, 6}, {3, 0}, {3, 1}, {3, 2}, {3, 6}};
    for (const Form& f : forms) {
        const std::string tag = "v" + std::to_string(f.version) + "f" + std::to_string(f.flags);
        SCOPED_TRACE(tag);
        const std::string root = "Every_" + tag;
        CurveCollectionWriter writer(f.version, f.flags);
        unsigned record = 1;
        for (const Kind& kind : kKinds) {
            if (kind.type == CT_BEZIER && (f.flags & CCF_POSITION_VALUE))
                continue;
            writer.addCurve(root + "/G" + std::to_string(record) + "/" + kind.name, kind.make(), record);
            // Cycles 1, 2, 3, 1, so one collection uses several compression records and the group
            // name tells which.
            record = record % 3 + 1;
        }
        const std::string path = "/coll/" + tag + ".bin";
        ASSERT_TRUE(load(path, bytesOf(writer)));
        const std::set<std::string> names = namesUnder(root + "/");
        EXPECT_EQ((f.flags & CCF_POSITION_VALUE) ? 3u : 4u, names.size());

        SharedPtr<Curve> lin;
        mManager->getCurve(&lin, root + "/G2/linear");
        ASSERT_TRUE(dynamic_cast<LinearCurve*>(lin.get()));
        EXPECT_NEAR(3.0f, lin->evaluate(1.0f), 0.05f);
        EXPECT_NEAR(2.0f, lin->evaluate(0.5f), 0.05f);
        SharedPtr<Curve> tw;
        mManager->getCurve(&tw, root + "/G3/tweened");
        ASSERT_TRUE(dynamic_cast<TweenedLinearCurve*>(tw.get()));
        EXPECT_NEAR(0.5f, tw->evaluate(0.5f), 0.05f); // 4 * 0.5^3

        mManager->unloadCurveCollection(path);
        EXPECT_TRUE(namesUnder(root + "/").empty());
    }
}

TEST_F(CurveCollectionTest, Version3NamesFollowTheGroupTree) {
    // R holds no curves; P holds none either; A is filtered out below.
    CurveCollectionWriter writer(3, CCF_ONE_BYTE);
    // The names make the reader climb back out of the tree: after R/A/B/C it must return three
    // levels before D, and after P's two children it must return to R for Q. A wrong child count
    // would give later curves the wrong prefix.
    for (const char* name : {"R/x", "R/A/B/C/deep", "R/D/after_deep", "R/P/A/a", "R/P/B/b", "R/Q/q"})
        writer.addCurve(name, linearCurve());
    const std::string bytes = bytesOf(writer);

    ASSERT_TRUE(load("/coll/tree.bin", bytes));
    EXPECT_EQ((std::set<std::string>{"R/x", "R/A/B/C/deep", "R/D/after_deep", "R/P/A/a", "R/P/B/b", "R/Q/q"}),
              namesUnder("R/"));
    mManager->unloadCurveCollection("/coll/tree.bin");

    // A group with curves outside the set is skipped with its subtree, and still counts as
    // one of its parent's children: Q keeps the prefix R/.
    CurveCollectionWriter filtered(3, CCF_RAW);
    for (const char* name : {"S/P/A/a", "S/P/A/C/c", "S/P/B/b", "S/Q/q"})
        filtered.addCurve(name, linearCurve());
    // C is in the set but lies below A, which is not, so S/P/A/C/c stays out. S and P are not in
    // the set either, yet they hold no curves themselves and are still entered.
    ASSERT_TRUE(load("/coll/tree_filtered.bin", bytesOf(filtered), {"B", "Q", "C"}));
    EXPECT_EQ((std::set<std::string>{"S/P/B/b", "S/Q/q"}), namesUnder("S/"));
    mManager->unloadCurveCollection("/coll/tree_filtered.bin");

    // A set naming none of the groups with curves loads nothing, successfully.
    ASSERT_TRUE(load("/coll/tree_none.bin", bytesOf(filtered), {"S", "P", "nothing"}));
    EXPECT_TRUE(namesUnder("S/").empty());
    // A collection that contributed no curves still counts as loaded and has to be unloaded.
    mManager->unloadCurveCollection("/coll/tree_none.bin");
}

// Only the folder directly around the curve counts. With the filter "walk", walk/hip.xml stays;
// walk/deep/knee.xml goes because its folder is deep, and the last name has no folder at all.
TEST_F(CurveCollectionTest, Version1And2FiltersKeepCurvesByTheirEnclosingFolder) {
    for (unsigned version : {1u, 2u}) {
        SCOPED_TRACE(version);
        const std::string root = "Flat" + std::to_string(version);
        CurveCollectionWriter writer(version, CCF_RAW);
        for (const std::string& name :
             {root + "/walk/hip.xml", root + "/run/hip.xml", root + "/walk/deep/knee.xml", root + "walk"})
            writer.addCurve(name, hermite());
        const std::string path = "/coll/flat" + std::to_string(version) + ".bin";
        ASSERT_TRUE(load(path, bytesOf(writer), {"walk"}));
        // The prefix has no slash here, so the folderless name would be seen if it had been
        // loaded.
        EXPECT_EQ((std::set<std::string>{root + "/walk/hip.xml"}), namesUnder(root));
        mManager->unloadCurveCollection(path);
    }
}

TEST_F(CurveCollectionTest, BrokenCollectionsAreRefusedWhole) {
    LogCapture log;
    // Compared at the end, so that collections already loaded elsewhere do not matter.
    const size_t collectionsBefore = mManager->getCollections().size();

    // Version 2, position-value keys, a curve whose value-record selector is 0.
    CurveCollectionWriter pv(2, CCF_ONE_BYTE | CCF_POSITION_VALUE);
    pv.addCurve("Bad/first", linearCurve(), 1);
    pv.addCurve("Bad/second", linearCurve(), 1);
    std::string bytes = bytesOf(pv);
    // That is 38 bytes: 16 of header, 4 of count and two records of nine bytes, each starting with
    // its id.
    const size_t table = 16 + 4 + 2 * 9; // count, value record 0, time record
    // An entry is its name, a type byte, a selector byte and the curve's record. The 5 is the
    // writer's flag combination, one-byte codes with position-value keys. The first entry stays
    // good, so refusing the second must also discard a curve already read.
    const size_t secondEntry =
        table + CurvePack::stringFieldSize("Bad/first") + 2 + linearCurve()->getWriteSize(5);
    bytes[secondEntry + CurvePack::stringFieldSize("Bad/second") + 1] = 0;
    EXPECT_FALSE(load("/coll/bad_selector.bin", bytes));
    EXPECT_EQ(
        1, log.count(
               "Curve type [2] for curve [Bad/second] cannot be used in a Skeletal Animation Collection!!"));

    // Two compression records with one id.
    bytes = bytesOf(pv);
    // Copies the first record's id over the second's. The bytes were written afresh above, so the
    // selector damage is gone.
    bytes[16 + 4 + 9] = bytes[16 + 4];
    EXPECT_FALSE(load("/coll/bad_ids.bin", bytes));
    EXPECT_EQ(1, log.count("ERROR: Two compression records have the same id: [0]"));

    // An entry of unknown kind cannot be skipped in version 1.
    CurveCollectionWriter v1(1, CCF_RAW);
    v1.addCurve("Bad/first", hermite());
    v1.addCurve("Bad/second", hermite());
    bytes = bytesOf(v1);
    // Version 1 has an 8-byte header and a four-byte type after each name. Overwriting the lowest
    // byte of the second curve's type makes it 7.
    bytes[8 + CurvePack::stringFieldSize("Bad/first") + 4 + hermite()->getWriteSize(0) +
          CurvePack::stringFieldSize("Bad/second")] = 7;
    EXPECT_FALSE(load("/coll/bad_type.bin", bytes));
    EXPECT_EQ(1, log.count("ERROR!  curve [Bad/second] of unknown type [7]"));

    // Unknown magic, unknown version, and too short to say.
    EXPECT_FALSE(load("/coll/bad_magic.bin", std::string("\x55\xEC\x81\xC1\x03\0\0\0", 8)));
    // The length is given because the literal contains zero bytes, at which a string built from
    // the pointer alone would end.
    EXPECT_FALSE(load("/coll/bad_version.bin", std::string("\x55\xEC\x81\xC0\x04\0\0\0", 8)));
    EXPECT_FALSE(load("/coll/short.bin", std::string("\x55\xEC\x81", 3)));
    Answers answers;
    // Calls the manager directly because load would create the file first. A missing file must
    // still be answered, once and as not loaded.
    mManager->loadCurveCollection("/coll/not_there.bin", answers.collectionCallback());
    ASSERT_EQ(1u, answers.collections.size());
    EXPECT_FALSE(answers.collections[0].mLoaded);

    EXPECT_TRUE(namesUnder("Bad/").empty());
    EXPECT_EQ(collectionsBefore, mManager->getCollections().size());
}

// Cuts each collection at every possible length, so the cut falls inside each header field, name
// and record in turn. No curve read before the cut may stay in the table.
TEST_F(CurveCollectionTest, TruncatedCollectionsOfEveryVersionAreRefused) {
    struct Form {
        unsigned version, flags;
    };
    for (const Form& f : {Form{1, 0}, Form{2, 0}, Form{2, 5}, Form{3, 0}, Form{3, 2}, Form{3, 6}}) {
        SCOPED_TRACE("v" + std::to_string(f.version) + " flags " + std::to_string(f.flags));
        CurveCollectionWriter writer(f.version, f.flags);
        writer.addCurve("Cut/A/one", tweened(), 2);
        writer.addCurve("Cut/A/B/two", linearCurve(), 1);
        writer.addCurve("Cut/C/three", hermite(), 3);
        const std::string bytes = bytesOf(writer);
        // The uncut bytes must load first; otherwise the refusals below would prove nothing.
        ASSERT_TRUE(load("/coll/cut_whole.bin", bytes));
        EXPECT_EQ(3u, namesUnder("Cut/").size());
        mManager->unloadCurveCollection("/coll/cut_whole.bin");
        for (size_t length = 0; length < bytes.size(); ++length) {
            EXPECT_FALSE(load("/coll/cut.bin", bytes.substr(0, length))) << length;
            EXPECT_TRUE(namesUnder("Cut/").empty()) << length;
        }
    }
}

// First and second both contain Un/b. The later load takes over the name, so unloading the first
// must leave it alone.
TEST_F(CurveCollectionTest, UnloadRemovesExactlyTheCurvesOfThatCollection) {
    CurveCollectionWriter first(2, CCF_RAW), second(2, CCF_RAW), third(2, CCF_RAW);
    first.addCurve("Un/a", linearCurve());
    first.addCurve("Un/b", linearCurve());
    second.addCurve("Un/b", hermite());
    second.addCurve("Un/c", hermite());
    third.addCurve("Un/d", bezier());
    ASSERT_TRUE(load("/coll/un1.bin", bytesOf(first)));
    ASSERT_TRUE(load("/coll/un2.bin", bytesOf(second)));
    SharedPtr<Curve> held;
    mManager->getCurve(&held, "Un/a");

    mManager->unloadCurveCollection("/coll/un1.bin");
    EXPECT_EQ((std::set<std::string>{"Un/b", "Un/c"}), namesUnder("Un/")); // b now belongs to the second
    EXPECT_EQ(3u, held->getKeyCount());                                    // holders keep their share
    // Loaded after the first is gone, so unloading the second must still find its own curves and
    // leave Un/d.
    ASSERT_TRUE(load("/coll/un3.bin", bytesOf(third)));
    mManager->unloadCurveCollection("/coll/un2.bin");
    EXPECT_EQ((std::set<std::string>{"Un/d"}), namesUnder("Un/"));
    mManager->unloadCurveCollection("/coll/un2.bin"); // not loaded any more: nothing happens
    mManager->unloadCurveCollection("/coll/un3.bin");
    EXPECT_TRUE(namesUnder("Un/").empty());
}

// Runs the real tool as a separate process, so the build and fixture directories must be given in
// the environment.
TEST_F(CurveCollectionTest, CurvepackCommandLineWritesALoadableCollection) {
    const char* binary = std::getenv("TUMBEL_BINARY_DIR");
    const char* fixtures = std::getenv("TUMBEL_FIXTURES");
    ASSERT_TRUE(binary && fixtures);
    const std::string out = std::string(binary) + "/tests/curvepack_test_output.bin";
    const std::string command = std::string(binary) + "/tools/curvepack/curvepack -v 3 -c byte -o " + out +
                                " -m " + fixtures + "/curves/Tumbel/Curves/pack.manifest";
    ASSERT_EQ(0, std::system(command.c_str())) << command;
    std::ifstream in(out.c_str(), std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Removed before the checks, so a failed load leaves no output behind.
    std::remove(out.c_str());
    ASSERT_TRUE(load("/coll/cli.bin", bytes));
    // The prefix "Tumbel/W" covers both Widgets and World.
    EXPECT_EQ((std::set<std::string>{"Tumbel/Widgets/bounce", "Tumbel/Widgets/ease", "Tumbel/World/rock"}),
              namesUnder("Tumbel/W"));
    SharedPtr<Curve> ease;
    mManager->getCurve(&ease, "Tumbel/Widgets/ease");
    // The tolerance leaves room for one-byte rounding.
    EXPECT_NEAR(0.5f, ease->evaluate(0.5f), 0.02f);
    mManager->unloadCurveCollection("/coll/cli.bin");
    // Without a manifest or any other input the tool must exit with an error; its message is
    // discarded to keep the test output readable.
    EXPECT_NE(
        0,
        std::system((std::string(binary) + "/tools/curvepack/curvepack -o " + out + " 2>/dev/null").c_str()));
}
