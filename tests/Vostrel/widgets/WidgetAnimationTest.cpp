// The animation widget with the rig of the skeleton tests, driven through a widget
// manager's finger dispatch: idling, taps, plays with callbacks, queues, scale and copies.
#include "WidgetTestSupport.h"

#include "Vostrel/animation/Skeleton.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_Animation.h"
#include "tests/Vostrel/animation/SkeletonTestSupport.h"

#include <gtest/gtest.h>

using namespace Vostrel;
using namespace WidgetTest;

namespace {

// Idle: Breathe (walk, 1 s), following itself. Tapped: Wave (wave, 0.5 s). Jump (jump,
// 0.5 s) plays only by name; "Both" is a group and an animation.
char const* const kDescription = R"(<AnimationList aniFiles="/Tumbel/Animations/rig.ani">
  <Scenes><Scene name="Menu"/></Scenes>
  <Groups>
    <Group name="Idle"><NextAnimationGroup name="Idle" crossFade="0"/></Group>
    <Group name="Tapped"/>
    <Group name="Both"/>
  </Groups>
  <Animations>
    <Animation name="Breathe" armatureName="walk"><Groups><Group name="Idle"/></Groups></Animation>
    <Animation name="Wave" armatureName="wave"><Groups><Group name="Tapped"/></Groups></Animation>
    <Animation name="Jump" armatureName="jump"/>
    <Animation name="Both" armatureName="jump"><Groups><Group name="Both"/></Groups></Animation>
  </Animations>
</AnimationList>)";

using Calls = SkeletonTestSupport::ActorRecorder;
using SkeletonTestSupport::ActorEvent;

// Each test starts with widget 7 already loaded, idling and added to a manager, and drives it by
// moving time forward with run() and sending finger scripts. The current animation's name, the
// queue length and recorded callbacks then show what the widget did. Clip lengths of 1 s for
// Breathe and 0.5 s for Wave and Jump decide how long the tests run between checks. The screen
// settings are static, so they are saved first and put back at the end.
class WidgetAnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        mScreen = ScreenCoord::sScreenSize;
        mDesign = ScreenCoord::sDesignRes;
        mConvert = ScreenCoord::sResConvert;
        ScreenCoord::sScreenSize = Vector2(1280, 720);
        // With a screen 720 high and a design height of 480, the skeleton scale is 720 / 480 =
        // 1.5, the number the scale checks expect.
        ScreenCoord::setDesignResolution(Vector2(720, 480));
        TestSupport::writeFile("Tumbel/Animations/widget.xml", kDescription);
        widget = new Widget_Animation(7, Vector2(640, 360), Vector2(200, 200));
        // The idle and tapped names are given before the actor is loaded, and the first test finds
        // Breathe playing without a single update in between.
        widget->setIdleAnimationOrGroup("Idle");
        widget->setTappedAnimationOrGroup("Tapped");
        widget->loadSkeletonActor("/Tumbel/Skeletons/rig.skeleton", "/Tumbel/Animations/widget.xml", "Menu", "", "");
        manager.addWidget(widget, 0);
    }
    void TearDown() override {
        ScreenCoord::sScreenSize = mScreen;
        ScreenCoord::sDesignRes = mDesign;
        ScreenCoord::sResConvert = mConvert;
    }

    std::string current() { return widget->getActor().getCurrentAnimationName(); }
    // Time moves in steps of 0.05 s, so run(0.6f) makes about 12 updates. Rounding in the float
    // sum can add one more, so test times should stay clear of the moment a clip ends.
    void run(float seconds) {
        for (float t = 0.0f; t < seconds; t += 0.05f) {
            manager.update(0.05f);
        }
    }
    // Presses and lifts finger 1 on the widget's own position, (640, 360).
    void tap() {
        runScript(manager, "D1@640,360 u U1 u");
    }

    SkeletonTestSupport::RigFolder folder;
    // The order of these three matters: the handler takes the log's address and the manager the
    // handler's. Members are destroyed in reverse, so the manager goes before what it points to.
    Log log;
    LoggingHandler handler{&log};
    WidgetManager manager{&handler, Vector2(1280, 720)};
    Widget_Animation* widget = nullptr;
    Vector2 mScreen, mDesign, mConvert;
};

} // namespace

TEST_F(WidgetAnimationTest, LoadsIdlesAndReturnsToIdleAfterATap) {
    ASSERT_TRUE(widget->getActor().isLoaded());
    EXPECT_EQ(WT_ANIMATION, widget->getType());
    EXPECT_EQ("Breathe", current());
    // The actor stands at the widget, in screen space.
    EXPECT_FLOAT_EQ(640.0f, widget->getActor().getSkeleton()->getLocalPosition().x);
    // The size is the 1.5 of the screen scale. The sign shows that y is flipped by default;
    // setting a scale of (1, 1) in a later test gives +1.5.
    EXPECT_FLOAT_EQ(-1.5f, widget->getActor().getSkeleton()->getLocalScale().y);
    // Breathe lasts 1 s, so this runs past its end and into the repeat that its group's
    // NextAnimationGroup asks for.
    run(1.5f); // idle follows itself
    EXPECT_EQ("Breathe", current());

    tap();
    EXPECT_EQ("Wave", current());
    // The one waiting entry is the way back to idle: the "Tapped" group names no next group, so
    // nothing else would follow Wave. Once Wave's 0.5 s are over, the entry plays and leaves the
    // queue.
    EXPECT_EQ(1u, widget->getQueueLength());
    run(0.6f);
    EXPECT_EQ("Breathe", current());
    EXPECT_EQ(0u, widget->getQueueLength());
}

TEST_F(WidgetAnimationTest, ATapDuringAScreenAnimationIsTakenAndIgnored) {
    ASSERT_TRUE(widget->playAnimation("Jump", APM_ONCE, 0, SharedPtr<Callback>()));
    // The script has no lift, so finger 1 is still down and its focus can be looked at. The widget
    // holds the finger, yet Jump plays on.
    runScript(manager, "D1@640,360 u");
    ASSERT_NE(nullptr, manager.getFinger(1));
    EXPECT_EQ(widget, manager.getFinger(1)->focus);
    EXPECT_EQ("Jump", current());
}

TEST_F(WidgetAnimationTest, ADisabledWidgetRefusesTheFinger) {
    widget->setEnabled(false);
    runScript(manager, "D1@640,360 u");
    ASSERT_NE(nullptr, manager.getFinger(1));
    // The finger itself is known to the manager but has no focus, so the press went to no widget
    // and idling isn't disturbed.
    EXPECT_EQ(nullptr, manager.getFinger(1)->focus);
    EXPECT_EQ("Breathe", current());
}

TEST_F(WidgetAnimationTest, QueuedRequestsPlayInTurnWithTheirCallbacks) {
    Calls jump, wave, last;
    ASSERT_TRUE(widget->playAnimation("Jump", APM_ONCE, 0, jump.callback()));
    widget->enqueueAnimation("Wave", APM_ONCE, 0, wave.callback());
    widget->enqueueAnimation("Jump", APM_ONCE, 0, last.callback());
    // Jump ends at 0.5 s and Wave takes over. The second run reaches about 1.1 s, past Wave's end
    // near 1.0 s but short of the last Jump's end near 1.5 s, so that one has reported nothing
    // yet.
    run(0.55f);
    EXPECT_EQ((std::vector<ActorEvent>{{"Jump", AET_FINISHED}}), jump.events);
    EXPECT_EQ("Wave", current());
    run(0.55f);
    EXPECT_EQ((std::vector<ActorEvent>{{"Wave", AET_FINISHED}}), wave.events);
    EXPECT_EQ("Jump", current());
    EXPECT_TRUE(last.events.empty());
    // A new play empties the queue.
    widget->enqueueAnimation("Wave", APM_ONCE, 0, SharedPtr<Callback>());
    // A direct play replaces what is running and also drops the requests still waiting, so the
    // Wave queued just above never gets its turn.
    ASSERT_TRUE(widget->playAnimation("Jump", APM_ONCE, 0, SharedPtr<Callback>()));
    EXPECT_EQ(0u, widget->getQueueLength());
}

TEST_F(WidgetAnimationTest, ALoopingPlayCallsBackAtEachLoop) {
    Calls loops;
    ASSERT_TRUE(widget->playAnimation("Wave", APM_LOOP, 3, loops.callback()));
    // Wave takes 0.5 s, so 1.7 s holds the loop ends at 0.5, 1.0 and 1.5 s; the next would come at
    // 2.0 s.
    run(1.7f);
    EXPECT_EQ((std::vector<ActorEvent>{{"Wave", AET_LOOPED}, {"Wave", AET_LOOPED}, {"Wave", AET_LOOPED}}),
              loops.events);
    EXPECT_EQ("Wave", current());
}

TEST_F(WidgetAnimationTest, UnknownOrAmbiguousNamesPlayNothing) {
    Calls calls;
    EXPECT_FALSE(widget->playAnimation("Nope", APM_ONCE, 0, calls.callback()));
    // "Both" is the name of a group and of an animation, so the request is refused. "Tapped" below
    // is a group only and resolves to its member Wave.
    EXPECT_FALSE(widget->playAnimation("Both", APM_ONCE, 0, SharedPtr<Callback>()));
    EXPECT_EQ("Breathe", current());
    EXPECT_TRUE(widget->playAnimation("Tapped", APM_ONCE, 0, SharedPtr<Callback>()));
    EXPECT_EQ("Wave", current());
}

TEST_F(WidgetAnimationTest, SkeletonScaleFollowsTheScreenHeight) {
    widget->setSkeletonScale(Vector2(1, 1));
    EXPECT_FLOAT_EQ(1.5f, widget->getActor().getSkeleton()->getLocalScale().x);
    EXPECT_FLOAT_EQ(1.5f, widget->getActor().getSkeleton()->getLocalScale().y);
    // A design resolution of zero gives no ratio to work with, and the scale falls back to 1.
    ScreenCoord::setDesignResolution(Vector2(0, 0));
    EXPECT_FLOAT_EQ(1.0f, Widget_Animation::_screenScale());
}

TEST_F(WidgetAnimationTest, ACopyOwnsItsActor) {
    Widget_Animation* copy = new Widget_Animation(*widget);
    // The copy needs an id of its own, 8 beside the original's 7, before it joins the same
    // manager. Its new place at (200, 200) is well away from the original, so a tap there reaches
    // the copy alone.
    copy->setName(Widget::_generateWidgetName(8));
    copy->setLocalPosition2D(Vector2(200, 200));
    manager.addWidget(copy, 0);
    ASSERT_NE(nullptr, copy->getActor().getSkeleton());
    EXPECT_NE(widget->getActor().getSkeleton(), copy->getActor().getSkeleton());
    EXPECT_EQ("Breathe", copy->getActor().getCurrentAnimationName());
    EXPECT_EQ("Tapped", copy->getTappedAnimationGroup());
    // Tapping the copy leaves the original idling.
    runScript(manager, "D2@200,200 u U2 u");
    EXPECT_EQ("Wave", copy->getActor().getCurrentAnimationName());
    EXPECT_EQ("Breathe", current());
    run(0.6f);
    EXPECT_EQ("Breathe", copy->getActor().getCurrentAnimationName());
}

TEST_F(WidgetAnimationTest, ALayoutBuildsCharactersWithTheirFiltersEachOwningItsActor) {
    TestSupport::writeFile("Tumbel/Data/SN_Characters.xml", R"(<Widgets>
  <WidgetPrototype name="character" type="WT_ANIMATION" skeleton="/Tumbel/Skeletons/rig.skeleton"
      animationFile="/Tumbel/Animations/widget.xml" scene="Menu" idleAnimationGroup="Idle"
      tappedAnimationGroup="Tapped"/>
  <Widget type="WT_ANIMATION" id="20" prototype="character" pos="0 0 300 300" size="0 0 100 100"/>
  <Widget type="WT_ANIMATION" id="21" prototype="character" pos="0 0 600 300" size="0 0 100 100"
      skeleton="/Tumbel/Skeletons/rig.skeleton" animationFile="/Tumbel/Animations/widget.xml"
      groupsToLoad="Tapped" idleAnimationGroup="Tapped"/>
  <Widget type="WT_ANIMATION" id="22" skeleton="/Tumbel/Skeletons/rig.skeleton"/>
  <Widget type="WT_ANIMATION" id="23" skeleton="/Tumbel/Skeletons/rig.skeleton"
      animationFile="/Tumbel/Animations/missing.xml"/>
</Widgets>)");
    std::vector<int32_t> results;
    // A small local receiver for the load callback, writing into the vector outside it.
    struct Done {
        std::vector<int32_t>* results;
        void done(void* data) { results->push_back(*static_cast<int32_t*>(data)); }
    } done{&results};
    WidgetHelper::loadWidgetsXML("/Tumbel/Data/SN_Characters.xml", &manager,
                                 CreateMemberCallbackPtr(done, &Done::done));
    ASSERT_EQ(std::vector<int32_t>{1}, results);
    EXPECT_EQ(0u, WidgetHelper::getPrototypeCount());

    auto* copy = static_cast<Widget_Animation*>(manager.getWidget(20));
    auto* filtered = static_cast<Widget_Animation*>(manager.getWidget(21));
    ASSERT_NE(nullptr, copy);
    ASSERT_NE(nullptr, filtered);
    // The copy of the prototype has an actor of its own, idling after the prototype is gone.
    ASSERT_TRUE(copy->getActor().isLoaded());
    EXPECT_NE(nullptr, copy->getActor().getSkeleton());
    // Widget 7 uses the same skeleton and description files, so this also shows that actors aren't
    // shared by file name.
    EXPECT_NE(widget->getActor().getSkeleton(), copy->getActor().getSkeleton());
    EXPECT_NE(filtered->getActor().getSkeleton(), copy->getActor().getSkeleton());
    EXPECT_EQ("Menu", copy->getSceneName());
    EXPECT_EQ("Breathe", copy->getActor().getCurrentAnimationName());
    // Longer than Breathe's 1 s, so the copy has to start its idle again with the prototype gone
    // before it is tapped.
    run(1.2f);
    runScript(manager, "D3@300,300 u U3 u");
    EXPECT_EQ("Wave", copy->getActor().getCurrentAnimationName());
    run(0.6f);
    EXPECT_EQ("Breathe", copy->getActor().getCurrentAnimationName());

    // groupsToLoad is the group filter: only "Tapped" and its member were read.
    ASSERT_TRUE(filtered->getActor().isLoaded());
    EXPECT_TRUE(filtered->getActor().groupExists("Tapped"));
    EXPECT_FALSE(filtered->getActor().groupExists("Idle"));
    EXPECT_FALSE(filtered->getActor().animationExists("Breathe"));
    // Widget 21 names "Tapped" as its idle group, so it idles in Wave, the one animation its
    // filter let through.
    EXPECT_EQ("Wave", filtered->getActor().getCurrentAnimationName());

    // Without a description nothing is loaded; a missing one gives an actor without animations.
    auto* bare = static_cast<Widget_Animation*>(manager.getWidget(22));
    auto* missing = static_cast<Widget_Animation*>(manager.getWidget(23));
    ASSERT_NE(nullptr, bare);
    ASSERT_NE(nullptr, missing);
    EXPECT_FALSE(bare->getActor().isLoaded());
    // Widget 22 names a skeleton file but no animation file, and that alone leaves it without a
    // skeleton.
    EXPECT_EQ(nullptr, bare->getActor().getSkeleton());
    EXPECT_FALSE(missing->getActor().groupExists("Idle"));
    EXPECT_EQ("", missing->getActor().getCurrentAnimationName());
    // Updates the manager with both of these widgets in it: one has no skeleton and the other has
    // nothing to play, and neither may upset the update.
    run(0.1f);
}
