/*
 * Checks how the shared curve manager loads, shares, replaces and drops curves by path. The
 * fixture puts an in-memory file handler ahead of the folders, so a test stores XML under a path,
 * requests it through getCurve and then looks at the filled holder, the recorded callback answers
 * and the read count of that path. The checks follow directly on the requests, so they rely on
 * answers arriving before getCurve returns. Tests work on one common manager, so the fixture tests
 * keep to paths of their own. The last test reads real curve files from a folder instead.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/animation/HermiteCurve.h"
#include "Vostrel/animation/TweenedLinearCurve.h"
#include "Vostrel/core/BasicBinaryWriter.h"
#include "tests/Vostrel/animation/CurveTestSupport.h"
#include "tools/curvepack/CurveCollectionWriter.h"

using namespace Vostrel;
using namespace CurveTestSupport;

namespace {

// Rises by 5 per unit of time, so time 1 gives 5 and time 2 gives 10. Tests use the 5 and the key
// count of 2 to tell this curve from the empty one.
const char* const kLinearXml = R"(<Curve type="linear"><Keys>
  <Key position="0" value="0"/><Key position="2" value="10"/></Keys></Curve>)";

// Packs a single constant curve into the bytes of a collection file. A failed write is reported
// with EXPECT because ASSERT cannot be used in a function that returns a value. The size is passed
// to the string explicitly, since binary data may contain zero bytes.
std::string collectionWith(const std::string& name, float value) {
    CurvePack::CurveCollectionWriter writer(2, CCF_RAW);
    writer.addCurve(name, SharedPtr<Curve>(new LinearCurve(value)));
    BasicBinaryWriter out;
    std::string error;
    EXPECT_TRUE(writer.write(out, error)) << error;
    return std::string(out.getBuffer(), out.getSize());
}

class CurveManagerTest : public MemoryFilesTest {
protected:
    CurveManager* mManager = CurveManager::getManager();
};

} // namespace

TEST_F(CurveManagerTest, SamePathTwiceReadsTheFileOnceAndSharesTheCurve) {
    mFiles.put("/mgr/shared.xml", kLinearXml);
    Answers answers;
    SharedPtr<Curve> first, second;
    mManager->getCurve(&first, "/mgr/shared.xml", answers.curveCallback());
    // The holder goes in by reference here and by pointer above, so both forms of the request are
    // covered and must end at the same curve object.
    mManager->getCurve(second, "/mgr/shared.xml", answers.curveCallback());

    EXPECT_EQ(1, mFiles.reads["/mgr/shared.xml"]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_NE(CurveManager::getEmptyCurve().get(), first.get());
    EXPECT_FLOAT_EQ(5.0f, first->evaluate(1.0f));
    ASSERT_EQ(2u, answers.curves.size());
    for (const auto& a : answers.curves) {
        EXPECT_EQ("/mgr/shared.xml", a.mPath);
        EXPECT_EQ(1, a.mResult);
        EXPECT_EQ(first.get(), a.mCurve.get());
    }
}

TEST_F(CurveManagerTest, RequestWithoutCallbackStillFillsTheHolder) {
    mFiles.put("/mgr/quiet.xml", kLinearXml);
    SharedPtr<Curve> holder;
    mManager->getCurve(&holder, "/mgr/quiet.xml");
    ASSERT_TRUE(holder);
    EXPECT_EQ(2u, holder->getKeyCount());
}

TEST_F(CurveManagerTest, MissingOrBrokenFilesAnswerTheEmptyCurveAndAreLoggedOnce) {
    // The capture lives outside the loop, so its count adds up over the three paths.
    LogCapture log;
    mFiles.put("/mgr/broken.xml", "<Curve type=\"linear\"><Keys>");
    mFiles.put("/mgr/other.xml", "<Animations/>");
    struct Case {
        const char* path;
        // A file that cannot be found answers 3 on the first request, while one that is found but
        // gives no curve answers 1.
        int firstResult;
    };
    int failures = 0;
    for (const Case& c :
         {Case{"/mgr/missing.xml", 3}, Case{"/mgr/broken.xml", 1}, Case{"/mgr/other.xml", 1}}) {
        SCOPED_TRACE(c.path);
        Answers answers;
        SharedPtr<Curve> holder;
        mManager->getCurve(&holder, c.path, answers.curveCallback());
        ASSERT_TRUE(holder); // never a null curve
        EXPECT_EQ(CurveManager::getEmptyCurve().get(), holder.get());
        EXPECT_EQ(0.0f, holder->evaluate(0.5f));
        mManager->getCurve(&holder, c.path, answers.curveCallback());
        ASSERT_EQ(2u, answers.curves.size());
        EXPECT_EQ(c.firstResult, answers.curves[0].mResult);
        EXPECT_EQ(1, answers.curves[1].mResult); // answered from the table
        EXPECT_TRUE(answers.curves[1].mCurve);
        // Each path makes two requests but may raise the count by one only: 1, 2, then 3. A second
        // failure message for the same path would break the sequence.
        EXPECT_EQ(++failures, log.count("holders get the empty curve"));
    }
    // A failed parse is remembered as well, so the second request did not read the file again.
    EXPECT_EQ(1, mFiles.reads["/mgr/broken.xml"]);
}

TEST_F(CurveManagerTest, CallbackMayRequestFurtherCurves) {
    mFiles.put("/mgr/chain_a.xml", kLinearXml);
    mFiles.put("/mgr/chain_b.xml", kLinearXml);
    Answers answers;
    SharedPtr<Curve> a, b, again;
    answers.onCurve = [&]() {
        // Only the first answer starts more requests. Answer 1 asks for chain_b and for chain_a
        // again, which arrive as answers 2 and 3 and find the size past 1. Without this check the
        // hook would keep calling itself.
        if (answers.curves.size() == 1) {
            mManager->getCurve(&b, "/mgr/chain_b.xml", answers.curveCallback());
            mManager->getCurve(&again, "/mgr/chain_a.xml", answers.curveCallback());
        }
    };
    mManager->getCurve(&a, "/mgr/chain_a.xml", answers.curveCallback());
    EXPECT_EQ(3u, answers.curves.size());
    EXPECT_EQ(a.get(), again.get());
    EXPECT_EQ(2u, b->getKeyCount());
    EXPECT_EQ(1, mFiles.reads["/mgr/chain_a.xml"]);
}

TEST_F(CurveManagerTest, CollectionCurveReplacesAFileCurveWhileEarlierHoldersKeepTheOld) {
    mFiles.put("/mgr/replaced.xml", kLinearXml);
    // The collection names its curve exactly like the path of the XML file, which is what makes
    // the two compete for one entry.
    mFiles.put("/mgr/replacing.bin", collectionWith("/mgr/replaced.xml", 4.0f));
    SharedPtr<Curve> early, late;
    mManager->getCurve(&early, "/mgr/replaced.xml");
    Answers answers;
    mManager->loadCurveCollection("/mgr/replacing.bin", answers.collectionCallback());
    ASSERT_EQ(1u, answers.collections.size());
    EXPECT_TRUE(answers.collections[0].mLoaded);
    mManager->getCurve(&late, "/mgr/replaced.xml");
    EXPECT_FLOAT_EQ(5.0f, early->evaluate(1.0f));
    EXPECT_FLOAT_EQ(4.0f, late->evaluate(1.0f));
    // Still one read: the late request was served by the collection's curve and did not go back to
    // the file.
    EXPECT_EQ(1, mFiles.reads["/mgr/replaced.xml"]);
    mManager->unloadCurveCollection("/mgr/replacing.bin");
    // Unloading removes the entry altogether; the earlier file curve does not come back under that
    // path.
    EXPECT_FALSE(mManager->hasCurve("/mgr/replaced.xml"));
}

TEST_F(CurveManagerTest, OptimizeDropsCurvesNobodyHoldsAndFailedEntries) {
    mFiles.put("/mgr/opt_held.xml", kLinearXml);
    mFiles.put("/mgr/opt_released.xml", kLinearXml);
    SharedPtr<Curve> held, released, failed;
    mManager->getCurve(&held, "/mgr/opt_held.xml");
    mManager->getCurve(&released, "/mgr/opt_released.xml");
    mManager->getCurve(&failed, "/mgr/opt_missing.xml");
    // Giving up the holder leaves nobody outside the manager with this curve, which is the
    // condition for optimize to drop it.
    released.reset();
    mManager->optimize();
    EXPECT_TRUE(mManager->hasCurve("/mgr/opt_held.xml"));
    EXPECT_FALSE(mManager->hasCurve("/mgr/opt_released.xml"));
    // This entry goes although its holder is still set, because that holder has the empty curve
    // and not a curve of its own.
    EXPECT_FALSE(mManager->hasCurve("/mgr/opt_missing.xml"));
    EXPECT_EQ(2u, held->getKeyCount());
}

TEST_F(CurveManagerTest, CurveFileByPathIsReadThroughTheFileManager) {
    mFiles.put("/mgr/direct.xml", kLinearXml);
    // The caller owns the returned curve, hence the unique_ptr. This load bypasses the manager's
    // getCurve.
    std::unique_ptr<Curve> direct(Curve::loadFromXml(std::string("/mgr/direct.xml")));
    ASSERT_TRUE(direct);
    EXPECT_FLOAT_EQ(10.0f, direct->evaluate(2.0f));
    EXPECT_EQ(1, mFiles.reads["/mgr/direct.xml"]);
    EXPECT_FALSE(Curve::loadFromXml(std::string("/mgr/no_such_file.xml")));
    // A path that climbs above the root gives null, just like a missing file.
    EXPECT_FALSE(Curve::loadFromXml(std::string("/../outside.xml")));
}

TEST_F(CurveManagerTest, SharedEmptyAndOneCurves) {
    EXPECT_EQ(0.0f, CurveManager::getEmptyCurve()->evaluate(3.0f));
    EXPECT_EQ(1.0f, CurveManager::getOneCurve()->evaluate(-3.0f));
    EXPECT_EQ(1.0f, CurveManager::getOneCurve()->evaluate(30.0f));
    EXPECT_EQ(CurveManager::getManager(), mManager);
}

TEST(CurveManagerFilesTest, CurveFilesLoadFromTheContentFolders) {
    const char* fixtures = std::getenv("TUMBEL_FIXTURES");
    // Building a std::string from a null pointer is undefined, so the test must stop here when the
    // variable is not set.
    ASSERT_TRUE(fixtures);
    FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(std::string(fixtures) + "/curves", 1);
    CurveManager* manager = CurveManager::getManager();
    Answers answers;
    SharedPtr<Curve> ease, bounce, rock;
    manager->getCurve(&ease, "/Tumbel/Curves/ease_in_out.xml", answers.curveCallback());
    manager->getCurve(&bounce, "/Tumbel/Curves/zero_to_one_with_bounce.xml", answers.curveCallback());
    manager->getCurve(&rock, "/Tumbel/Curves/rocking_curve.xml", answers.curveCallback());
    ASSERT_EQ(3u, answers.curves.size());
    for (const auto& a : answers.curves)
        EXPECT_EQ(1, a.mResult) << a.mPath;

    ASSERT_TRUE(dynamic_cast<TweenedLinearCurve*>(ease.get()));
    EXPECT_FLOAT_EQ(0.5f, ease->evaluate(0.5f));
    // An eased start lags behind a straight line, which would give 0.25 here.
    EXPECT_LT(ease->evaluate(0.25f), 0.25f);
    ASSERT_TRUE(dynamic_cast<HermiteCurve*>(bounce.get()));
    EXPECT_FLOAT_EQ(1.15f, bounce->evaluate(0.6f));
    EXPECT_FLOAT_EQ(1.0f, bounce->evaluate(5.0f));
    EXPECT_NEAR(rock->evaluate(0.5f), rock->evaluate(2.5f), 1e-4f); // cycles after its range
}
