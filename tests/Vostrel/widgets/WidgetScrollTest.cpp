// Motion of the scrolling kinds with a fixed time step: the scroll group, the camera pager,
// the paged set and its slider.
#include "WidgetTestSupport.h"

#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_ScrollableCamera.h"
#include "Vostrel/widgets/Widget_ScrollableGroup.h"
#include "Vostrel/widgets/Widget_ScrollableSet.h"
#include "Vostrel/widgets/Widget_Slider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Vostrel;

namespace {

// Shared output for the direct update calls. Its contents carry over from one call to the next, so
// it may be read only right after an update that returned true, as the linked slider's test does.
Widget::WidgetActionRet record;

// Moves the finger by dx, dy from where it is now, as the manager would between updates.
void moveFinger(FingerInfo& f, float dx, float dy) {
    // The old position must be saved before curPos changes, or the step between the two would be
    // zero.
    f.lastPos = f.curPos;
    f.curPos = f.curPos + Vector2(dx, dy);
}

// A 300 by 100 group behind a 100 by 100 view. The group is declared first and so destroyed last,
// which keeps the view's pointer to it valid for the view's whole life.
struct GroupView {
    Widget_Group group{900, Vector2(0, 0), Vector2(300, 100)};
    Widget_ScrollableGroup view{901, Vector2(0, 0), Vector2(100, 100)};
    FingerInfo finger;
    GroupView() { view.setGroup(&group); }
    // Presses at the origin, then moves, notifies and updates once per frame. The finger is left
    // down: a caller that wants the glide has to call releaseFingerUp itself.
    void drag(float dx, float dy, int frames, float dt) {
        finger.curPos = finger.lastPos = Vector2(0, 0);
        view.acceptNewFingerEntered(1, &finger);
        for (int i = 0; i < frames; ++i) {
            moveFinger(finger, dx, dy);
            view.releaseFingerMoved(1, &finger);
            view.update(dt, record);
        }
    }
};

} // namespace

TEST(ScrollableGroup, LimitsFromTheGroupAndTheView) {
    GroupView g;
    // Half the difference in size on each axis: (300 - 100) / 2 = 100 across, (100 - 100) / 2 = 0
    // down.
    EXPECT_EQ(g.view.mMaxOffset, Vector2(100, 0));
    EXPECT_EQ(g.view.mMinOffset, Vector2(-100, 0));
}

TEST(ScrollableGroup, ReleasedAfterAFastDragGlidesThenSpringsBackOntoItsLimit) {
    GroupView g;
    g.drag(-20, 0, 2, 0.1f);
    EXPECT_FLOAT_EQ(g.view.mOffset.x, -40.0f);
    // The last frame's step over its time: -20 / 0.1 = -200 units per second.
    EXPECT_FLOAT_EQ(g.view.mVelocity.x, -200.0f);
    g.view.releaseFingerUp(1, &g.finger);
    float expected = -40.0f;
    float velocity = -200.0f;
    // The velocity is damped before it is applied: -180, -162 and -145.8 take the offset to -58,
    // -74.2 and -88.78. A fourth step would reach about -101.9 and pass the limit, so the plain
    // formula is followed for three updates.
    for (int i = 0; i < 3; ++i) {
        g.view.update(0.1f, record);
        velocity *= 0.9f;
        expected += velocity * 0.1f;
        EXPECT_NEAR(g.view.mVelocity.x, velocity, 1e-3f) << "update " << i;
        EXPECT_NEAR(g.view.mOffset.x, expected, 1e-3f) << "update " << i;
    }
    // Twenty simulated seconds, ample for the overshoot, the way back and coming to rest.
    for (int i = 0; i < 200; ++i) {
        g.view.update(0.1f, record);
    }
    EXPECT_EQ(g.view.mOffset.x, -100.0f); // exactly on the limit
    EXPECT_FALSE(g.view.update(0.1f, record));
}

TEST(ScrollableGroup, PullBackHalvesThenLandsExactly) {
    GroupView g;
    g.view.mOffset = Vector2(110, 0);
    // The excess over the limit of 100 halves from 10 to 5 to 2.5, and is then closed in one step
    // instead of creeping on by ever smaller halves. The repeated 100 shows that it stays there.
    float const steps[] = {105.0f, 102.5f, 100.0f, 100.0f};
    for (float expected : steps) {
        g.view.update(1.0f / 60.0f, record);
        EXPECT_FLOAT_EQ(g.view.mOffset.x, expected);
    }
}

TEST(ScrollableGroup, DragPastALimitFollowsAtHalfSpeedUpToTheOverDrag) {
    GroupView g;
    // Three frames of 20 give 60 of finger travel and thus 30 of offset. The limit is 0 here, yet
    // nothing pulls the offset back while the finger holds it.
    g.drag(0, 20, 3, 0.1f); // y has no room: half speed
    EXPECT_FLOAT_EQ(g.view.mOffset.y, 30.0f);
    // A move that goes too far is refused whole: the offset is not brought up to the over-drag's
    // edge.
    g.drag(0, 300, 1, 0.1f); // beyond 200 past the limit: stays
    EXPECT_FLOAT_EQ(g.view.mOffset.y, 30.0f);
}

TEST(ScrollableGroup, MaskKeepsXAtZeroThroughDragGlideAndDolly) {
    GroupView g;
    // The drag below has an x part and the dolly aims along x alone, so each of the three ways of
    // moving would leave zero without the mask.
    g.view.setDirectionMask(Vector2(0, 1));
    g.drag(-20, 10, 3, 0.1f);
    g.view.releaseFingerUp(1, &g.finger);
    for (int i = 0; i < 5; ++i) {
        g.view.update(0.1f, record);
        EXPECT_EQ(g.view.mOffset.x, 0.0f);
    }
    g.view.dollyTo(Vector2(1, 0), 1.0f);
    // Twelve steps of 0.1 run past the dolly's duration of 1, so its end position is checked too.
    for (int i = 0; i < 12; ++i) {
        g.view.update(0.1f, record);
        EXPECT_EQ(g.view.mOffset.x, 0.0f);
    }
}

TEST(ScrollableGroup, DollyIsHalfWayAtHalfItsDurationAndEndsInsideTheLimits) {
    GroupView g;
    // The target is a fraction of the range with the sign turned: 1 means offset -100 and -1 means
    // 100. Half of the duration therefore gives -50.
    g.view.dollyTo(Vector2(3, 0), 1.0f); // beyond the range: clamped to -100
    g.view.update(0.5f, record);
    EXPECT_NEAR(g.view.mOffset.x, -50.0f, 1e-3f);
    // The drag helper also updates by 0.1, which brings the dolly's clock to 0.6; the next 0.5
    // carries it past the duration of 1. An mDollyTime of -1 means that no dolly runs.
    g.drag(50, 0, 1, 0.1f); // ignored while the dolly runs
    g.view.update(0.5f, record);
    EXPECT_FLOAT_EQ(g.view.mOffset.x, -100.0f);
    EXPECT_EQ(g.view.mDollyTime, -1.0f);
}

TEST(ScrollableGroup, DollyOfNoDurationGoesToItsEnd) {
    GroupView g;
    g.view.dollyTo(Vector2(-1, 0), 0.0f);
    // Both the step and the duration are zero, so elapsed time over duration would be 0 / 0. The
    // end has to be reached in this first update all the same.
    g.view.update(0.0f, record);
    EXPECT_FLOAT_EQ(g.view.mOffset.x, 100.0f);
    EXPECT_EQ(g.view.mDollyTime, -1.0f);
}

TEST(ScrollableGroup, SnapToAMemberCentresItAndAnUnknownIdLeavesTheOffset) {
    GroupView g;
    Widget member(42, WT_LABEL, Vector2(60, 0), Vector2(10, 10), PortraitUp, 1);
    g.group.addWidget(&member);
    g.view.snapTo(42);
    // A member at x 60 comes to the view's centre when the content is shifted by -60, which is
    // within the limits of 100 either way.
    EXPECT_FLOAT_EQ(g.view.mOffset.x, -60.0f);
    g.view.snapTo(43);
    EXPECT_FLOAT_EQ(g.view.mOffset.x, -60.0f);
    g.view.dollyTo(43, 1.0f);
    // An unknown id must not start a dolly either; the clock keeps its resting value.
    EXPECT_EQ(g.view.mDollyTime, -1.0f);
}

TEST(ScrollableGroup, APressTakenByAButtonEndsWithItsFinger) {
    WidgetTest::Log log;
    WidgetManager manager(nullptr, Vector2(1280, 720));
    auto* group = new Widget_Group(900, Vector2(640, 360), Vector2(300, 100));
    auto* view = new Widget_ScrollableGroup(901, Vector2(640, 360), Vector2(100, 100));
    auto* button = new WidgetTest::Probe(902, Vector2(640, 360), Vector2(20, 20));
    manager.addWidget(group, 5);
    manager.addWidget(view, 1);
    manager.addWidget(button, 3);
    view->setGroup(group);
    // All three widgets are centred on the pressed point, so the view notes the finger although
    // the button takes the press. The note must go when the finger is lifted, even though the
    // release belongs to the button; -1 stands for no finger.
    WidgetTest::runScript(manager, "D1@640,360 u U1 u u");
    EXPECT_EQ(view->mFingerID, -1);
    WidgetTest::runScript(manager, "D2@640,360 u");
    EXPECT_EQ(view->mFingerID, 2); // a later press is noted again
}

// ---- Camera pager: pages 1280 apart, the screen 1280 wide.

namespace {

struct Pager {
    // Owns the groups that the pager knows by raw pointer. Being declared before the pager, they
    // are destroyed after it.
    std::vector<std::unique_ptr<Widget_Group>> pages;
    Widget_ScrollableCamera pager{800, Vector2(640, 360), Vector2(1280, 720)};
    FingerInfo finger;
    explicit Pager(int count) {
        // A static that keeps its value between tests, so it is set before any page is added
        // instead of relying on what an earlier test left.
        ScreenCoord::sScreenSize = Vector2(1280, 720);
        for (int i = 0; i < count; ++i) {
            // Page i lies at x 1280 * i, and the pager shows it at position -1280 * i; the tests
            // below set mPosition by that rule.
            pages.emplace_back(new Widget_Group(810 + i, Vector2(1280.0f * float(i), 0), Vector2(1280, 720)));
            pager.addGroup(pages.back().get(), false);
        }
    }
    // Returns how far the pager moved, with the finger still down. Setting curPos is enough,
    // because moveFinger copies it to lastPos before each step.
    float dragThreeFrames(float each) {
        float const start = pager.mPosition;
        finger.curPos = Vector2(500, 300);
        pager.acceptNewFingerEntered(1, &finger);
        for (int i = 0; i < 3; ++i) {
            moveFinger(finger, each, 0);
            pager.releaseFingerMoved(1, &finger);
            pager.update(1.0f / 60.0f, record);
        }
        return pager.mPosition - start;
    }
};

} // namespace

TEST(ScrollableCamera, WithoutPagesNothingHappens) {
    Pager p(0);
    // With no page to divide by or to look up, the update reports nothing and the index stays 0.
    EXPECT_FALSE(p.pager.update(0.1f, record));
    EXPECT_EQ(p.pager.getCurrentIndex(), 0);
}

TEST(ScrollableCamera, ThirtyUnitsOverThreeFrames) {
    struct Row {
        // The ends are pages 0 and 2. At page 0 a finger moving right, and at page 2 one moving
        // left, pulls beyond the last content; the 30 units of travel then give 15 with the rubber
        // band and 0 without it.
        float startPage;
        float each;
        bool rubberBand;
        float moved;
    } const rows[] = {
        {1, -10, true, -30}, {1, 10, true, 30}, // inside: one to one
        {0, 10, true, 15},   {2, -10, true, -15}, // past an end: half
        {0, 10, false, 0},   {2, -10, false, 0},  // past an end without rubber band: held
    };
    for (Row const& row : rows) {
        Pager p(3);
        p.pager.mRubberBand = row.rubberBand;
        p.pager.mPosition = -1280.0f * row.startPage;
        EXPECT_FLOAT_EQ(p.dragThreeFrames(row.each), row.moved) << row.startPage << " " << row.each;
        EXPECT_FLOAT_EQ(p.pager.mDamping, 0.6f); // never overwritten
    }
}

TEST(ScrollableCamera, ReleaseChoosesThePageByVelocity) {
    struct Row {
        float fingerDelta;
        // From 2.3 pages along, a leftward finger goes on to page 3 and a rightward one back to
        // page 2. Without speed the nearest page wins, which is 2 again.
        int target;
    } const rows[] = {{-10, 3}, {10, 2}, {0, 2}};
    for (Row const& row : rows) {
        Pager p(5);
        p.pager.mPosition = -1280.0f * 2.3f;
        // State and finger step are set by hand in place of a real drag. The update has to come
        // before the release, as it works out the page fraction checked below.
        p.pager.mState = 1;
        p.pager.mFingerDelta = row.fingerDelta;
        p.pager.update(0.1f, record);
        EXPECT_NEAR(p.pager.getCurrentIndexPercentage(), 2.3f, 1e-4f);
        p.pager.releaseFingerUp(1, &p.finger);
        EXPECT_EQ(p.pager.mTargetIndex, row.target) << row.fingerDelta;
        // State 2 is the settling towards mTargetIndex; it returns to 0 once the page is reached.
        EXPECT_EQ(p.pager.mState, 2);
    }
}

TEST(ScrollableCamera, SettlingStepsAndExactLanding) {
    struct Row {
        int target;
        // Each start lies 100 from its target. The middle page closes a quarter, 25, and with soft
        // snap 25 * 0.6 = 15; the first and the last page close a half, 50.
        float start;
        bool softSnap;
        float next;
    } const rows[] = {
        {1, -1180, false, -1205}, // middle page: a quarter
        {1, -1180, true, -1195},  // a quarter times the damping
        {0, -100, false, -50},    // first page: a half
        {2, -2460, false, -2510}, // last page: a half
    };
    for (Row const& row : rows) {
        Pager p(3);
        p.pager.mSoftSnap = row.softSnap;
        p.pager.mPosition = row.start;
        p.pager.mTargetIndex = row.target;
        p.pager.mState = 2;
        p.pager.update(0.1f, record);
        EXPECT_FLOAT_EQ(p.pager.mPosition, row.next) << row.target << " " << row.softSnap;
        // The bound turns a pager that fails to settle into a failed check instead of an endless
        // loop.
        for (int i = 0; i < 200 && p.pager.mState == 2; ++i) {
            p.pager.update(0.1f, record);
        }
        EXPECT_EQ(p.pager.mState, 0);
        // Compared exactly: approaching by fractions alone would stop near the page, so the last
        // step has to set the position itself.
        EXPECT_EQ(p.pager.mPosition, -1280.0f * float(row.target));
        EXPECT_EQ(p.pager.getCurrentIndex(), row.target);
    }
}

TEST(ScrollableCamera, FractionalPositionAndIndexLimits) {
    Pager p(3);
    p.pager.mPosition = 640.0f; // half a screen left of page 0
    p.pager.update(0.1f, record);
    EXPECT_FLOAT_EQ(p.pager.getCurrentIndexPercentage(), -1.0f);
    EXPECT_EQ(p.pager.getCurrentIndex(), 0);
    // Position -3840 is where a page 3 would lie. The fraction may leave the range of pages, but
    // the index is held between 0 and 2, so it can be used to look up a page.
    p.pager.mPosition = -1280.0f * 2 - 1280.0f;
    p.pager.update(0.1f, record);
    EXPECT_EQ(p.pager.getCurrentIndex(), 2);
}

TEST(ScrollableCamera, SetIndexJumpsOrMovesAndAJumpWaitsForIdle) {
    Pager p(3);
    // A duration of zero takes effect in the next update, not inside setIndex.
    p.pager.setIndex(2, 0.0f);
    p.pager.update(0.1f, record);
    EXPECT_EQ(p.pager.mPosition, -2560.0f);
    p.pager.mState = 2;
    // A jump asked for while the pager settles must not break off the settling, so the state stays
    // 2.
    p.pager.setIndex(0, 0.0f);
    EXPECT_EQ(p.pager.mState, 2);
    p.pager.mState = 0;
    p.pager.setIndex(1, 1.0f);
    // New fingers are refused while a timed move runs; otherwise a drag and the move would both
    // set the position.
    EXPECT_FALSE(p.pager.acceptNewFingerEntered(1, &p.finger));
    // Eleven steps of 0.1 pass the duration of 1 even when rounding leaves ten of them just short.
    // The pager ends at page 1, so this later request replaced the jump to page 0.
    for (int i = 0; i < 11; ++i) {
        p.pager.update(0.1f, record);
    }
    EXPECT_EQ(p.pager.mPosition, -1280.0f);
    EXPECT_EQ(p.pager.mState, 0);
}

TEST(ScrollableCamera, AnUntakenPressEndsWithItsFinger) {
    ScreenCoord::sScreenSize = Vector2(1280, 720);
    WidgetManager manager(nullptr, Vector2(1280, 720));
    auto* pager = new Widget_ScrollableCamera(800, Vector2(640, 360), Vector2(1280, 720));
    manager.addWidget(pager, 1);
    std::vector<std::unique_ptr<Widget_Group>> pages;
    for (int i = 0; i < 3; ++i) {
        pages.emplace_back(new Widget_Group(810 + i, Vector2(1280.0f * float(i), 0), Vector2(1280, 720)));
        pager->addGroup(pages.back().get(), false);
    }
    // About 0.78 pages along. A press lifted without moving must still let the pager settle, here
    // on page 1 at -1280, instead of leaving it between pages as if held.
    pager->mPosition = -1000.0f; // between pages 0 and 1
    WidgetTest::runScript(manager, "D1@640,360 u U1 u");
    for (int i = 0; i < 100; ++i) {
        manager.update(0.1f);
    }
    EXPECT_EQ(pager->mFingerID, -1);
    EXPECT_EQ(pager->mState, 0);
    EXPECT_EQ(pager->mPosition, -1280.0f);
    WidgetTest::runScript(manager, "D2@640,360 u");
    EXPECT_EQ(pager->mFingerID, 2);
}

TEST(ScrollableCamera, DotsNeedAManagerAndSwitchTexture) {
    ScreenCoord::sScreenSize = Vector2(1280, 720);
    Pager alone(0);
    Widget_Group page(820, Vector2(0, 0), Vector2(10, 10));
    // The flag asks for a dot, but a pager outside any manager has nowhere to add one, so the list
    // stays empty.
    alone.pager.addGroup(&page, true);
    EXPECT_TRUE(alone.pager.mSliderIndices.empty());

    WidgetManager manager(nullptr, Vector2(1280, 720));
    auto* pager = new Widget_ScrollableCamera(800, Vector2(640, 360), Vector2(1280, 720));
    manager.addWidget(pager, 1);
    // Both textures are set before the pages are added, because addGroup makes the dots and the
    // first one shows the "on" texture right away.
    pager->mSliderOnTexture = SharedPtr<Texture>(new Texture("dot"));
    pager->mSliderOffTexture = SharedPtr<Texture>(new Texture("dot"));
    std::vector<std::unique_ptr<Widget_Group>> pages;
    for (int i = 0; i < 3; ++i) {
        pages.emplace_back(new Widget_Group(810 + i, Vector2(1280.0f * float(i), 0), Vector2(1280, 720)));
        pager->addGroup(pages.back().get(), true);
    }
    ASSERT_EQ(pager->mSliderIndices.size(), 3u);
    // The dots are ordinary widgets of the manager and can be found by id; the third one bears
    // 5002.
    EXPECT_EQ(manager.getWidget(5002), static_cast<Widget*>(pager->mSliderIndices.back()));
    EXPECT_EQ(pager->mSliderIndices.front()->getTexture(0), pager->mSliderOnTexture);
    pager->setIndex(1, 0.0f);
    // The dots change with the update that carries out the jump: the first goes off and the second
    // on.
    manager.update(0.1f);
    auto it = pager->mSliderIndices.begin();
    EXPECT_EQ((*it++)->getTexture(0), pager->mSliderOffTexture);
    EXPECT_EQ((*it)->getTexture(0), pager->mSliderOnTexture);
}

// ---- Paged set and slider.

namespace {

struct PagedSet {
    std::vector<std::unique_ptr<Widget_Group>> pages;
    Widget_ScrollableSet set{700, Vector2(0, 0), Vector2(100, 100)};
    FingerInfo finger;
    explicit PagedSet(int count) {
        // The distance is set before the pages are added. They are all built at (0, 0), and
        // addGroup places page i at x 100 * i.
        set.setDistanceBetween(100.0f);
        for (int i = 0; i < count; ++i) {
            pages.emplace_back(new Widget_Group(710 + i, Vector2(0, 0), Vector2(50, 50)));
            set.addGroup(pages.back().get());
        }
    }
    // Ten simulated seconds, enough for the set to come to rest on a page after a release.
    void settle() {
        for (int i = 0; i < 100; ++i) {
            set.update(0.1f, record);
        }
    }
};

} // namespace

TEST(ScrollableSet, PagesLieADistanceApartAndSetIndexIsLimited) {
    PagedSet s(3);
    EXPECT_EQ(s.pages[2]->getLocalPosition2D().x, 200.0f);
    // Indices beyond either end are brought to the nearest page, and the offset follows at once
    // without an update: page 2 gives -2 * 100 = -200.
    s.set.setIndex(7);
    EXPECT_EQ(s.set.getCurrentIndex(), 2);
    EXPECT_EQ(s.set.mOffSet, -200.0f);
    s.set.setIndex(-1);
    EXPECT_EQ(s.set.getCurrentIndex(), 0);
}

TEST(ScrollableSet, AFlickFlipsToTheNeighbouringPage) {
    struct Row {
        // From page 1 at offset -100, a step of -20 leaves page 1 the nearest, yet the flick still
        // turns to page 2. The step of -70 has already crossed the midpoint and ends on the same
        // page.
        float delta;
        int ends;
    } const rows[] = {{-20, 2}, {-70, 2}, {20, 0}};
    for (Row const& row : rows) {
        PagedSet s(3);
        s.set.setIndex(1);
        s.set.acceptNewFingerEntered(1, &s.finger);
        moveFinger(s.finger, row.delta, 0);
        s.set.releaseFingerMoved(1, &s.finger);
        s.set.update(0.1f, record);
        s.set.releaseFingerUp(1, &s.finger);
        s.settle();
        EXPECT_EQ(s.set.getCurrentIndex(), row.ends) << row.delta;
        EXPECT_EQ(s.set.mOffSet, -100.0f * float(row.ends));
    }
}

TEST(ScrollableSet, DollyWaitsGlidesAndRests) {
    PagedSet s(3);
    // The way runs from 0 to -200, so half of it is -100. The waiting time is not part of the
    // duration: 1.25 seconds have been fed in by the time the glide of 1 second is half done.
    s.set.dollyTo(2, 1.0f);
    s.set.update(0.25f, record); // the quarter wait
    EXPECT_EQ(s.set.mOffSet, 0.0f);
    s.set.update(0.5f, record); // clock at 0
    s.set.update(0.5f, record); // clock at 0.5: half way
    EXPECT_NEAR(s.set.mOffSet, -100.0f, 1e-3f);
    s.set.dollyTo(0, 0.0f); // no duration: at its end at once
    s.set.update(0.1f, record);
    EXPECT_EQ(s.set.mOffSet, 0.0f);
    // No target is left, so later updates do not start the dolly again.
    EXPECT_EQ(s.set.mDollyTarget, -1);
}

TEST(ScrollableSet, LinkedSliderAtTheMiddleOfFivePages) {
    PagedSet s(5);
    Widget_Slider slider(701, Vector2(500, 500), Vector2(200, 20));
    s.set.linkSlider(&slider);
    // Five pages have four gaps, so the slider gets four steps and each of its stops matches a
    // page.
    EXPECT_EQ(slider.mStepCount, 4);
    FingerInfo f;
    f.curPos = f.lastPos = Vector2(500, 500);
    ASSERT_TRUE(slider.acceptNewFingerDown(3, &f));
    // A press at the slider's centre gives 0.5, and 0.5 * 4 = 2 selects page 2 at offset -200. The
    // slider's own update moves the set; the set is not updated here.
    EXPECT_TRUE(slider.update(0.1f, record));
    EXPECT_NEAR(record.valFloat1, 0.5f, 1e-4f);
    EXPECT_NEAR(s.set.mOffSet, -200.0f, 0.1f);
    EXPECT_EQ(s.set.getCurrentIndex(), 2);
    // A change is reported once. Without a new one the next update returns false, though the
    // finger is still down.
    EXPECT_FALSE(slider.update(0.1f, record));
}

TEST(ScrollableSet, OnePageGivesSliderZeroAndKeepsTheStep) {
    PagedSet s(1);
    Widget_Slider slider(701, Vector2(0, 0), Vector2(200, 20));
    slider.mValue = 0.7f;
    s.set.linkSlider(&slider);
    // A single page has no gap to derive a step from, so the slider keeps the one it had instead
    // of dividing by zero.
    EXPECT_FLOAT_EQ(slider.mStep, 0.001f);
    s.set.setIndex(0);
    // Setting the page writes back to the linked slider and replaces the 0.7 set above.
    EXPECT_EQ(slider.mValue, 0.0f);
}

TEST(Slider, ValueSnapsToSteps) {
    Widget_Slider slider(1, Vector2(100, 0), Vector2(200, 20), SharedPtr<Texture>(), SharedPtr<Texture>(),
                         Vector2(0, 0), 0.0f, 10.0f, 2.5f);
    EXPECT_EQ(slider.mStepCount, 4);
    // mValue is the fraction of the range, getValue the stepped result: 0.6 of 10 is 6, and the
    // nearest multiple of 2.5 is 5.
    slider.mValue = 0.6f;
    EXPECT_FLOAT_EQ(slider.getValue(), 5.0f);
    // Without a range or a positive step it reads its minimum.
    Widget_Slider flat(2, Vector2(0, 0), Vector2(200, 20), SharedPtr<Texture>(), SharedPtr<Texture>(),
                       Vector2(0, 0), 3.0f, 3.0f, 1.0f);
    flat.mValue = 0.5f;
    EXPECT_EQ(flat.getValue(), 3.0f);
    flat.mMaxValue = 6.0f;
    flat.mStep = 0.0f;
    EXPECT_EQ(flat.getValue(), 3.0f);
    // Ranges of more steps than an int counts still read whole steps within the range.
    struct Case {
        // 1e6 / 1e-4 is 1e10 steps and 3e6 / 1e-3 is 3e9, both above the 2147483647 a 32-bit int
        // can hold. The second range also lies below zero, which tests the minimum as an offset.
        float min, max, step, set, expected;
    } const cases[] = {{0.0f, 1e6f, 1e-4f, 750000.0f, 750000.0f}, {-3e6f, 0.0f, 1e-3f, -1e6f, -1e6f}};
    for (Case const& c : cases) {
        Widget_Slider wide(3, Vector2(0, 0), Vector2(200, 20), SharedPtr<Texture>(), SharedPtr<Texture>(),
                           Vector2(0, 0), c.min, c.max, c.step);
        wide.setValue(c.set);
        // The tolerance has a relative part for the precision of a float at this size, plus one
        // step for the snapping.
        EXPECT_NEAR(wide.getValue(), c.expected, std::fabs(c.expected) * 1e-6f + c.step) << c.set;
    }
}

TEST(Slider, APressBesideTheHandleJumpsItAndADragKeepsItsGrab) {
    // The handle's width is taken off the travel: 220 - 20 = 200, so its centre runs from x 0 to x
    // 200. The press at 180 thus reads 180 / 200 = 0.9.
    Widget_Slider slider(1, Vector2(100, 0), Vector2(220, 20), SharedPtr<Texture>(), SharedPtr<Texture>(),
                         Vector2(20, 20), 0.0f, 1.0f, 0.001f);
    FingerInfo f;
    f.curPos = Vector2(180, 0); // far from the handle at the left end
    ASSERT_TRUE(slider.acceptNewFingerDown(1, &f));
    // A press beside the handle centres it under the finger, so there is no grab distance to keep.
    EXPECT_EQ(slider.mGrabOffset, Vector2(0, 0));
    EXPECT_NEAR(slider.getValue(), 0.9f, 1e-3f);
    f.curPos = Vector2(400, 0); // beyond the end, still held
    // Returning false keeps the finger although it has left the slider's box; the value follows it
    // and stops at the maximum.
    EXPECT_FALSE(slider.releaseFingerLeft(1, &f));
    EXPECT_NEAR(slider.getValue(), 1.0f, 1e-3f);
    // A second finger sliding in is turned away while the first one holds the handle.
    EXPECT_FALSE(slider.acceptNewFingerEntered(2, &f));
}
