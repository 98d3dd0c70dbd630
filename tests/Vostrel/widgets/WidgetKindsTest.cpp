// Fitting, placing, grouping and copying of the widget kinds (no GL needed).
#include "WidgetTestSupport.h"

#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_Canvas.h"
#include "Vostrel/widgets/Widget_ClassicControls.h"
#include "Vostrel/widgets/Widget_FingerCatcher.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "Vostrel/widgets/Widget_Toggle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace Vostrel;
using WidgetTest::measuringFont;

namespace {

// 'a' measures 10 by 20.
std::string as(int count) {
    return std::string(size_t(count), 'a');
}

} // namespace

// The expected scale is the room left by the paddings over the text size, held between 0 and 1.
// With paddings 10 and 10, 36 letters get (200 - 20) / 360 = 0.5.
TEST(LabelFitting, ScaleStaysWithinTheBox) {
    struct Row {
        Vector2 size;
        float left, right, top, bottom;
        int letters;
        // Paddings of 15 and 15 leave 10 of the 40 for a text 20 high, hence 0.5 with this flag
        // set.
        bool alwaysFitHeight;
        float expected;
    } const rows[] = {
        {{200, 40}, 10, 10, 0, 0, 36, false, 0.5f},      // 360 wide into 180
        {{200, 40}, 10, 10, 0, 0, 10, false, 1.0f},      // 100 wide fits
        {{200, 10}, 0, 0, 0, 0, 5, false, 0.5f},         // 20 high into 10
        {{200, 40}, 0, 0, 10, 10, 5, true, 1.0f},        // fits the height exactly
        {{200, 40}, 0, 0, 15, 15, 5, true, 0.5f},        // the height step on request
        {{200, 40}, 150, 150, 0, 0, 5, false, 0.0f},     // paddings wider than the box
        {{0, 0}, 0, 0, 0, 0, 5, false, 0.0f},            // no box at all
    };
    for (Row const& row : rows) {
        Widget_Label label(1, Vector2(100, 100), row.size);
        // The font and the paddings come first because setText measures the text and works out the
        // scale at once.
        label.mFont = &measuringFont();
        label.mPaddingLeft = row.left;
        label.mPaddingRight = row.right;
        label.mPaddingTop = row.top;
        label.mPaddingBottom = row.bottom;
        label.mAlwaysFitHeight = row.alwaysFitHeight;
        label.setText(as(row.letters));
        EXPECT_FLOAT_EQ(row.expected, label.mTextScale) << row.letters << " letters into " << row.size.x;
        // Rows without room give a scale of 0, which must not end in a division that leaves an
        // infinite or undefined offset.
        EXPECT_TRUE(std::isfinite(label.mTextOffset.x) && std::isfinite(label.mTextOffset.y));
    }
    // An empty text is stored without measuring.
    Widget_Label label(1, Vector2(100, 100), Vector2(200, 40));
    label.mFont = &measuringFont();
    label.setText(as(36));
    label.setText("");
    EXPECT_EQ("", label.getText());
    // Clearing the text leaves the scale of the 36 letters before it, 200 / 360, as nothing was
    // measured again.
    EXPECT_FLOAT_EQ(200.0f / 360.0f, label.mTextScale);
}

TEST(LabelFitting, PlacingByAlignment) {
    // 200 by 40, paddings 10 left, 30 right, 4 top, 6 bottom; text 100 by 20 at scale 1.
    struct Row {
        Widget_Label::VAlign v;
        Widget_Label::HAlign h;
        // Across, the offset runs from the box centre and is positive towards the left: left gives
        // 100 - 10 = 90, right gives -(100 - 30) = -70, and the centre lies midway at 10. Top
        // gives 20 - 4 = 16.
        Vector2 offset;
    } const rows[] = {
        {Widget_Label::VALIGN_TOP, Widget_Label::HALIGN_LEFT, {90, 16}},
        {Widget_Label::VALIGN_CENTER, Widget_Label::HALIGN_CENTER, {10, 10}},
        {Widget_Label::VALIGN_BOTTOM, Widget_Label::HALIGN_RIGHT, {-70, 6}},
    };
    for (Row const& row : rows) {
        Widget_Label label(1, Vector2(100, 100), Vector2(200, 40));
        label.mFont = &measuringFont();
        label.mPaddingLeft = 10;
        label.mPaddingRight = 30;
        label.mPaddingTop = 4;
        label.mPaddingBottom = 6;
        label.mVAlign = row.v;
        label.mHAlign = row.h;
        label.setText(as(10));
        EXPECT_EQ(row.offset, label.mTextOffset) << Widget_Label::VAlignToString(row.v) << "/"
                                                 << Widget_Label::HAlignToString(row.h);
    }
    EXPECT_EQ(Widget_Label::HALIGN_RIGHT, Widget_Label::stringToHAlign("RIGHT"));
    EXPECT_EQ(Widget_Label::HALIGN_CENTER, Widget_Label::stringToHAlign("middle"));
    EXPECT_EQ(Widget_Label::VALIGN_BOTTOM, Widget_Label::stringToVAlign("Bottom"));
}

TEST(LabelTiles, TilesAnimationAndProperties) {
    Widget_Label label(1, Vector2(0, 0), Vector2(300, 100));
    label.setTile(Vector2(3, 1), 1.0f);
    EXPECT_EQ(Vector2(3, 1), label.getTextureTile());
    label.setTileAnimation(Vector2(0.01f, 0));
    Widget::WidgetActionRet record;
    EXPECT_FALSE(label.update(5.0f, record));
    EXPECT_FALSE(label.update(0.001f, record));
    // Each update moves the tile by one fixed step, whatever time it is given: updates of 5 and
    // 0.001 make 2 * 0.01 = 0.02.
    EXPECT_FLOAT_EQ(0.02f, label.mTextureRect.mPosition.x);

    PropertyList p;
    // The general percentage is taken of the label's own width and height, 0.1 * 300 = 30 and 0.1
    // * 100 = 10. The key for one side wins over it, so the right side gets 0.2 * 300 = 60.
    p.setValueForKey("TextPaddingPercent", Property(0.1f));
    p.setValueForKey("TextPaddingPercentR", Property(0.2f));
    p.setValueForKey("TextAlignH", Property("left"));
    p.setValueForKey("Text", Property("unmeasured"));
    p.setValueForKey("TextScale", Property(0.75f));
    label.setProperties(p);
    EXPECT_FLOAT_EQ(30.0f, label.mPaddingLeft);
    EXPECT_FLOAT_EQ(60.0f, label.mPaddingRight);
    EXPECT_FLOAT_EQ(10.0f, label.mPaddingTop);
    EXPECT_EQ(Widget_Label::HALIGN_LEFT, label.mHAlign);
    EXPECT_EQ("unmeasured", label.getText());
    // A text set through the properties is stored but not measured, so its size stays zero.
    EXPECT_EQ(Vector2(0, 0), label.mTextSize);
    EXPECT_FLOAT_EQ(0.75f, label.mMaxTextScale);

    // init() puts the defaults back.
    label.init();
    EXPECT_EQ("", label.getText());
    EXPECT_FLOAT_EQ(0.0f, label.mPaddingLeft);
    EXPECT_EQ(Color::Black, label.mTextColor);
    EXPECT_EQ(Vector2(1, 1), label.getTextureTile());
}

// The paddings take 20 of the width and 5 of the height: a caption 400 wide in a button of 200
// gets 180 / 400 = 0.45. Room below zero gives 0, and a caption with room to spare stays at 1.
TEST(ButtonFitting, CaptionScale) {
    struct Row {
        Vector2 size;
        int letters;
        float expected;
    } const rows[] = {
        {{200, 60}, 40, 0.45f}, // 400 by 20: (200 - 20) / 400
        {{200, 60}, 10, 1.0f},  // 100 by 20 keeps 1
        {{200, 15}, 5, 0.5f},   // (15 - 5) / 20
        {{10, 3}, 5, 0.0f},     // paddings wider than the button
    };
    for (Row const& row : rows) {
        Widget_PushButton button(1, Vector2(0, 0), row.size);
        button.mFont = &measuringFont();
        button.setDisplayText(as(row.letters));
        EXPECT_FLOAT_EQ(row.expected, button.mTextScale) << row.letters;
    }
    Widget_PushButton button(1, Vector2(0, 0), Vector2(200, 60));
    button.mFont = &measuringFont();
    button.setDisplayText(as(40));
    button.setLocalScale2D(Vector2(2, 2));
    // Scaling the button refits the caption without setting it again. The button is now 400 wide
    // while the padding stays 20, hence 380 / 400.
    EXPECT_FLOAT_EQ(380.0f / 400.0f, button.mTextScale);
    button.setDisplayText("");
    // Unlike a label, a button goes back to scale 1 when its caption is cleared.
    EXPECT_FLOAT_EQ(1.0f, button.mTextScale);
}

TEST(ButtonLabels, LabelsMoveWithTheButtonAndCopiesHaveNone) {
    WidgetManager manager(nullptr, Vector2(1280, 720));
    Widget_PushButton* button = new Widget_PushButton(1, Vector2(100, 100), Vector2(80, 40));
    Widget_Label* label = new Widget_Label(2, Vector2(130, 90), Vector2(40, 20));
    manager.addWidget(button, 0);
    manager.addWidget(label, 0);
    // The label's offset from the button, (30, -10), is taken here, so both must already stand in
    // their places. Moving the button to (200, 50) then takes the label to (230, 40).
    button->addLabel(label);
    button->setLocalPosition2D(Vector2(200, 50));
    EXPECT_EQ(Vector2(230, 40), label->getWorldPosition2D());
    button->applyPositionOffset2D(Vector2(-10, 10));
    EXPECT_EQ(Vector2(220, 50), label->getWorldPosition2D());

    // A copy that kept the attached labels would drag the original's label along. Moving the copy
    // to (0, 0) below checks that it does not.
    Widget_PushButton copy(*button);
    EXPECT_TRUE(copy.getAttachedLabels().empty());
    EXPECT_EQ(nullptr, copy.getLabelGroup());
    copy.setLocalPosition2D(Vector2(0, 0));
    EXPECT_EQ(Vector2(220, 50), label->getWorldPosition2D());

    Widget_PushButton assigned(9, Vector2(0, 0), Vector2(1, 1));
    assigned = *button;
    EXPECT_EQ(nullptr, assigned.getLabelGroup());
    EXPECT_STREQ("9", assigned.getName());
}

TEST(ButtonTextures, FlippingMirrorsTheNormalRectangleOnly) {
    Widget_PushButton button(1, Vector2(0, 0), Vector2(10, 10));
    button.mNormalRect = Rect(0.0f, 0.0f, 0.5f, 0.25f);
    button.mHilightRect = Rect(0.0f, 0.0f, 0.5f, 0.25f);
    button.setTextureFlipped(true, true);
    // Flipping starts the rectangle at its far edge and negates its size: x 0 becomes 0.5 with
    // width -0.5. A second flip undoes the first, so the call toggles rather than sets a state.
    EXPECT_EQ(Rect(0.5f, 0.25f, -0.5f, -0.25f), button.mNormalRect);
    EXPECT_EQ(Rect(0.0f, 0.0f, 0.5f, 0.25f), button.mHilightRect);
    button.setTextureFlipped(true, true);
    EXPECT_EQ(Rect(0.0f, 0.0f, 0.5f, 0.25f), button.mNormalRect);
}

TEST(Group, MoveScaleHideAndColour) {
    WidgetManager manager(nullptr, Vector2(1280, 720));
    Widget_Group* group = new Widget_Group(1, Vector2(100, 100), Vector2(10, 10));
    Widget_Label* label = new Widget_Label(2, Vector2(130, 90), Vector2(20, 20));
    Widget_PushButton* button = new Widget_PushButton(3, Vector2(100, 120), Vector2(20, 20));
    Widget_Group* inner = new Widget_Group(4, Vector2(50, 50), Vector2(10, 10));
    Widget_Label* innerLabel = new Widget_Label(5, Vector2(60, 50), Vector2(20, 20));
    for (Widget* w : std::initializer_list<Widget*>{group, label, button, inner, innerLabel}) {
        manager.addWidget(w, 0);
    }
    // Each member's offset from the group is taken when it is added, so the positions are set up
    // first. The label's is (30, -10).
    group->addWidget(label);
    group->addWidget(button);
    group->addWidget(inner);
    group->addWidget(label); // keeps its first offset
    inner->addWidget(innerLabel);
    EXPECT_EQ(3u, group->getMembers().size());

    // The steps build on each other. The move gives 200 + 30 and 50 - 10, the offset brings the
    // group back to (100, 100), and the scale of 2 doubles the label's offset to (60, -20), hence
    // (160, 80).
    struct Step {
        char const* what;
        std::function<void()> act;
        Vector2 labelAt;
        Vector2 labelScale;
    } const steps[] = {
        {"move", [&] { group->setLocalPosition2D(Vector2(200, 50)); }, {230, 40}, {1, 1}},
        {"offset", [&] { group->applyPositionOffset2D(Vector2(-100, 50)); }, {130, 90}, {1, 1}},
        {"scale", [&] { group->setLocalScale2D(Vector2(2, 2)); }, {160, 80}, {2, 2}},
        {"scale offset", [&] { group->applyScaleOffset2D(Vector2(-1, -1)); }, {130, 90}, {1, 1}},
    };
    for (Step const& step : steps) {
        step.act();
        EXPECT_EQ(step.labelAt, label->getWorldPosition2D()) << step.what;
        EXPECT_EQ(step.labelScale, label->getLocalScale2D()) << step.what;
    }
    // The nested group carried its own member.
    EXPECT_EQ(innerLabel->getWorldPosition2D() - inner->getWorldPosition2D(), Vector2(10, 0));

    // Hidden by itself first, because showing the group must show its members again, nested ones
    // included, without remembering that this one was hidden before.
    innerLabel->setVisible(false);
    group->setVisible(false);
    for (Widget* w : std::initializer_list<Widget*>{group, label, button, inner, innerLabel}) {
        EXPECT_FALSE(w->isVisible()) << w->getName();
    }
    group->setVisible(true);
    for (Widget* w : std::initializer_list<Widget*>{group, label, button, inner, innerLabel}) {
        EXPECT_TRUE(w->isVisible()) << w->getName();
    }

    Color const teal(0, 128, 128, 255);
    group->setColor(teal);
    EXPECT_EQ(teal, label->mTextColor);
    EXPECT_EQ(Color::White, label->mBackgroundColor); // no background texture
    EXPECT_EQ(teal, button->mNormalTint);
    EXPECT_EQ(teal, button->mTextColor);
    EXPECT_EQ(teal, innerLabel->mTextColor);

    EXPECT_EQ(label, group->getWidget(2));
    EXPECT_EQ(nullptr, group->getWidget(77));
}

TEST(Group, CopiesShareMembersUntilDuplicated) {
    WidgetManager manager(nullptr, Vector2(1280, 720));
    Widget_Group* group = new Widget_Group(1, Vector2(0, 0), Vector2(10, 10));
    Widget_Label* label = new Widget_Label(2, Vector2(10, 0), Vector2(20, 20));
    Widget_PushButton* button = new Widget_PushButton(3, Vector2(0, 10), Vector2(20, 20));
    Widget_Toggle* toggle = new Widget_Toggle(4, Vector2(0, 20), Vector2(20, 20));
    manager.addWidget(group, 0);
    manager.addWidget(label, 0);
    manager.addWidget(button, 0);
    manager.addWidget(toggle, 0);
    group->addWidget(label);
    group->addWidget(button);
    group->addWidget(toggle);

    Widget_Group copy(*group);
    EXPECT_EQ(label, copy.getWidget(2));
    // The copied group points at the same members as the original. getWidgets hands out new
    // widgets instead, which belong to the caller and are deleted at the end of the test.
    std::list<Widget*> copies = copy.getWidgets();
    ASSERT_EQ(3u, copies.size());
    for (Widget* w : copies) {
        EXPECT_NE(label, w);
        EXPECT_NE(button, w);
        EXPECT_NE(toggle, w);
        EXPECT_EQ(nullptr, w->getParent());
        // Labels and buttons are copied as such; a toggle keeps only its widget part.
        EXPECT_EQ(nullptr, dynamic_cast<Widget_Toggle*>(w));
        // Comparing the two sides as booleans checks both directions: a widget of the label kind
        // must be a Widget_Label, and one of another kind must not be.
        EXPECT_EQ(w->getType() == WT_LABEL, dynamic_cast<Widget_Label*>(w) != nullptr);
        EXPECT_EQ(w->getType() == WT_PUSH_BUTTON, dynamic_cast<Widget_PushButton*>(w) != nullptr);
    }
    EXPECT_EQ(label, group->getWidget(2));
    for (Widget* w : copies) {
        delete w;
    }
}

TEST(Toggle, CopiesHaveTheirOwnTimelineAndCaptionsDefaultToStacked) {
    Widget_Toggle toggle(1, Vector2(100, 100), Vector2(80, 40));
    EXPECT_EQ(Widget_Toggle::kCaptionsStacked, toggle.mCaptionLayout);
    // With a delay set, a press flips the state and plans the flip back one second later, which is
    // why the toggle is busy after the press.
    toggle.setResetDelay(1.0f);
    FingerInfo finger;
    ASSERT_TRUE(toggle.acceptNewFingerDown(0, &finger));
    EXPECT_TRUE(toggle.isBusy());

    Widget_Toggle copy(toggle);
    EXPECT_FALSE(copy.isBusy());
    EXPECT_NE(&toggle.getTimeline(), &copy.getTimeline());
    EXPECT_TRUE(copy.mState);
    // The copy's timeline is idle: it takes a press, and its delayed flip is its own.
    ASSERT_TRUE(copy.acceptNewFingerDown(0, &finger));
    EXPECT_FALSE(copy.mState);
    Widget::WidgetActionRet record;
    // Four updates of 0.5 make 2 seconds, well past the delay of 1. The original gets no updates,
    // so its own flip back stays pending and it is still busy.
    for (int i = 0; i < 4; ++i) {
        copy.update(0.5f, record);
    }
    EXPECT_TRUE(copy.mState);
    EXPECT_FALSE(copy.isBusy());
    EXPECT_TRUE(toggle.mState);
    EXPECT_TRUE(toggle.isBusy());

    Widget_Toggle built(2, Vector2(0, 0), Vector2(10, 10), SharedPtr<Texture>(), SharedPtr<Texture>(), "On", "Off",
                        "", -3.0f, 7.9f);
    // The reset delay was given as -3 and comes back as -1, and the sound group 7.9 is cut to the
    // whole number 7.
    EXPECT_FLOAT_EQ(-1.0f, built.getResetDelay());
    EXPECT_EQ(7, built.getSoundGroup());
    EXPECT_EQ("On", built.getTextOn());

    // A disabled toggle lets the finger go to widgets below.
    built.setEnabled(false);
    EXPECT_FALSE(built.acceptNewFingerDown(0, &finger));
}

TEST(TouchAreas, FingerCatcherKeepsLastPositions) {
    Widget_FingerCatcher catcher(1, Vector2(640, 360), Vector2(1280, 720));
    FingerInfo finger;
    finger.curPos = Vector2(10, 20);
    // Fingers are kept under their number. The lift puts the number into mLostFingers, where it
    // stays until lostFingerHandled takes it out.
    EXPECT_TRUE(catcher.acceptNewFingerDown(3, &finger));
    finger.curPos = Vector2(30, 40);
    // The move is recorded even though the call returns false: position and update count both
    // change. The press itself is not counted.
    EXPECT_FALSE(catcher.releaseFingerMoved(3, &finger));
    EXPECT_EQ(1, catcher.mCaughtFingers[3].mUpdateCount);
    catcher.releaseFingerUp(3, &finger);
    EXPECT_EQ(std::list<int>({3}), catcher.mLostFingers);
    catcher.lostFingerHandled(3);
    EXPECT_TRUE(catcher.mLostFingers.empty());
    // Long after it was handled the position is still known.
    EXPECT_EQ(Vector2(30, 40), catcher.getLostFingerPosition(3));
    EXPECT_EQ(Vector2(0, 0), catcher.getLostFingerPosition(4));
    EXPECT_FALSE(catcher.acceptNewFingerEntered(5, &finger));
    PropertyList p;
    p.setValueForKey("AcceptsEntered", Property(true));
    catcher.setProperties(p);
    EXPECT_TRUE(catcher.acceptNewFingerEntered(5, &finger));
}

TEST(TouchAreas, CanvasLiftingTheFirstOfTwoFingers) {
    Widget_Canvas canvas(1, Vector2(640, 360), Vector2(1280, 720));
    // The canvas keeps the pointers it is given, as the comparison with &b shows, so the
    // FingerInfo objects must stay in place while their fingers are held.
    FingerInfo a, b;
    a.curPos = a.lastPos = Vector2(100, 100);
    b.curPos = b.lastPos = Vector2(300, 100);
    ASSERT_TRUE(canvas.acceptNewFingerDown(1, &a));
    ASSERT_TRUE(canvas.acceptNewFingerDown(2, &b));
    FingerInfo c;
    EXPECT_FALSE(canvas.acceptNewFingerDown(3, &c));
    Widget::WidgetActionRet record;
    canvas.update(0.3f, record);
    // Lifted without a tap while a second finger is held: nothing, and the second
    // finger becomes the first.
    a.curPos = Vector2(150, 100);
    canvas.releaseFingerUp(1, &a);
    EXPECT_EQ(&b, canvas.mFirstFinger);
    EXPECT_EQ(2, canvas.mFirstFingerID);
    record.clear();
    EXPECT_FALSE(canvas.update(0.016f, record));
    PropertyList p;
    p.setValueForKey("TapDuration", Property(0.5f));
    p.setValueForKey("AcceptsEntered", Property(0));
    canvas.setProperties(p);
    EXPECT_FLOAT_EQ(0.5f, canvas.mTapDuration);
    EXPECT_FALSE(canvas.acceptNewFingerEntered(4, &c));
}

TEST(TouchAreas, ClassicControlsSides) {
    // PortraitUp compares x with the centre at 100: 110 gives 1, and exactly 100 falls to -1.
    // PortraitDown turns the sign round, and the two landscape orientations do the same with y.
    struct Row {
        WidgetOrientation orientation;
        Vector2 finger;
        float expected;
    } const rows[] = {
        {PortraitUp, {110, 100}, 1.0f},     {PortraitUp, {100, 100}, -1.0f}, {PortraitDown, {110, 100}, -1.0f},
        {LandscapeUp, {100, 110}, 1.0f},    {LandscapeDown, {100, 110}, -1.0f},
    };
    for (Row const& row : rows) {
        Widget_ClassicControls controls(1, Vector2(100, 100), Vector2(50, 50));
        controls.setOrientation(row.orientation);
        EXPECT_FALSE(controls.isCustomizable());
        FingerInfo finger;
        finger.curPos = finger.lastPos = row.finger;
        Widget::WidgetActionRet record;
        // The controls report even at rest, with the value 0 while no finger is down, so the
        // return value is true before the press as well.
        EXPECT_TRUE(controls.update(0.016f, record));
        EXPECT_EQ(0.0f, record.valFloat1);
        ASSERT_TRUE(controls.acceptNewFingerDown(0, &finger));
        EXPECT_TRUE(controls.update(0.016f, record));
        EXPECT_EQ(row.expected, record.valFloat1) << widgetOrientationToString(row.orientation);
    }
}
