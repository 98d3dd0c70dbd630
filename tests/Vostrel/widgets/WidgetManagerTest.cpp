// The manager's tree, drawing selection, customize mode and the protection of its walks
// against handlers that destroy widgets or drop fingers.
#include "WidgetTestSupport.h"

#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_PushButton.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Vostrel;
using namespace WidgetTest;

namespace {

// Counts its draws and updates.
class Counter : public Probe {
public:
    // Probe's constructor gets no layer here, so it is set afterwards. Boxes are centred on pos:
    // with the default size, a widget at (100, 100) covers 80 to 120 on both axes.
    Counter(int id, Vector2 pos, int layer = 1, Vector2 size = Vector2(40, 40)) : Probe(id, pos, size) {
        setLayer(layer);
    }
    using Widget::draw;
    // Overriding one overload hides the base class's other draw functions, which the
    // using-declaration above brings back. The body renders nothing, so the tests can pass a plain
    // SpriteBatch.
    void draw(SpriteBatch*) override { ++draws; }
    int draws = 0;
};

// Runs a test's reaction inside the handler's calls.
class ReactingHandler : public WidgetManagerEventHandler {
public:
    // The entry is logged before the reaction runs, since the reaction may destroy the widget or
    // the manager's other widgets. Nothing touches the widget once onEvent has returned.
    void handleEvent(int id, Widget::WidgetActionRet const&, Widget* widget) override {
        log.push_back("E" + std::to_string(id));
        if (onEvent) {
            onEvent(widget);
        }
    }
    void handleFocus(Widget* widget, FocusEvent event) override {
        // The id is read while the widget surely still exists; after onFocus it may be gone.
        log.push_back("F" + idOf(widget) + ":" + focusName(event));
        if (onFocus) {
            onFocus(widget, event);
        }
    }
    // Both reactions start out empty and are tested before the call, because calling an empty
    // std::function throws.
    std::function<void(Widget*)> onEvent;
    std::function<void(Widget*, FocusEvent)> onFocus;
    Log log;
};

// Reports an event in every update.
class Ticker : public Probe {
public:
    using Probe::Probe;
    // Returning true makes the manager pass the record to the handler, so each updated Ticker
    // leaves one "E<id>" in the handler's log. That turns the log into a trace of the update walk.
    bool update(float, WidgetActionRet& record) override {
        ++updates;
        record.valInt1 = 1;
        return true;
    }
};

} // namespace

TEST(WidgetManagerTree, WalkOrderIdsLayersAndBounds) {
    WidgetManager manager(nullptr, Vector2(1280, 720));
    // An empty manager answers -1 for the highest id and an invalid area, so callers have to check
    // the area before using it.
    EXPECT_EQ(-1, manager.getHighestWidgetId());
    EXPECT_FALSE(manager.getBoundingArea().isValid());
    Counter* a = new Counter(3, Vector2(100, 100));
    Counter* b = new Counter(7, Vector2(200, 100), 4);
    Counter* c = new Counter(5, Vector2(300, 100));
    manager.addWidget(a, 0);
    manager.addWidget(b, 0);
    manager.addWidget(c, 0);
    EXPECT_EQ(7, manager.getHighestWidgetId());
    // The count is the highest layer in use plus one, not the number of distinct layers: layers 1,
    // 4 and 1 give 5. Moving c to layer 9 later gives 10, so a change made on the widget itself is
    // seen as well.
    EXPECT_EQ(5, manager.getLayerCount());
    c->setLayer(9);
    EXPECT_EQ(10, manager.getLayerCount());
    EXPECT_EQ(b, manager.getWidget(7));
    EXPECT_EQ(nullptr, manager.getWidget(8));
    // The union of three 40 by 40 boxes centred at x 100, 200 and 300: 100 - 20 = 80 up to 300 +
    // 20 = 320 across, 80 to 120 down.
    EXPECT_EQ(AABB(Vector2(80, 80), Vector2(320, 120)), manager.getBoundingArea());

    // The first of a depth-first search: a later widget bearing an id hides an earlier
    // one; children and negative ids are found too.
    Counter* again = new Counter(3, Vector2(400, 100));
    Counter* child = new Counter(-12, Vector2(0, 0));
    manager.addWidget(again, 0);
    c->addChild(child);
    EXPECT_EQ(again, manager.getWidget(3));
    EXPECT_EQ(child, manager.getWidget(-12));
    EXPECT_EQ(nullptr, manager.getWidget(12));
    manager.removeAndDestroyWidget(again);
    EXPECT_EQ(a, manager.getWidget(3));

    // Removing only detaches the widget, so the test has to delete b itself. The highest id stays
    // 7 although its bearer has left: it is a high-water mark, not a search of the present tree.
    manager.removeWidget(b);
    EXPECT_EQ(nullptr, manager.getWidget(7));
    EXPECT_EQ(7, manager.getHighestWidgetId());
    delete b;
    manager.removeAndDestroyWidget(a);
    EXPECT_EQ(nullptr, manager.getWidget(3));
    // This takes c together with its child. The root itself survives, which is why it can still be
    // asked for its first child.
    manager.clearAndDestroyAllWidgets();
    EXPECT_EQ(nullptr, manager.getRoot()->getFirstChild());
}

TEST(WidgetManagerDrawing, LayerRangesAndTheScreenCull) {
    WidgetManager manager(nullptr, Vector2(1280, 720));
    Counter* layer1 = new Counter(1, Vector2(100, 100), 1);
    Counter* layer2 = new Counter(2, Vector2(100, 100), 2);
    Counter* layer3 = new Counter(3, Vector2(100, 100), 3);
    Counter* hidden = new Counter(4, Vector2(100, 100), 2);
    // With a half width of 20 this one spans -120 to -80, wholly outside the screen. The
    // straddling one spans 1270 to 1310, so its left 10 units still show and it must be drawn.
    Counter* offScreen = new Counter(5, Vector2(-100, 100), 2);
    Counter* straddling = new Counter(6, Vector2(1290, 100), 2);
    for (Counter* w : {layer1, layer2, layer3, hidden, offScreen, straddling}) {
        manager.addWidget(w, 0);
    }
    hidden->setVisible(false);
    SpriteBatch batch;
    struct Row {
        // Both ends are inclusive and -1 leaves an end open: {2, -1} draws layers 2 and up, {-1,
        // 2} draws layers up to 2. The hidden widget has a layer inside every range, so its zeros
        // come from visibility alone.
        int from, to;
        bool camera;
        std::vector<int> draws; // layer1, layer2, layer3, hidden, offScreen, straddling
    } const rows[] = {
        {2, -1, false, {0, 1, 1, 0, 0, 1}},
        {-1, -1, false, {1, 1, 1, 0, 0, 1}},
        {-1, 2, false, {1, 1, 0, 0, 0, 1}},
        {2, 2, true, {0, 1, 0, 0, 1, 1}}, // the camera form does not cull
    };
    for (Row const& row : rows) {
        for (Counter* w : {layer1, layer2, layer3, hidden, offScreen, straddling}) {
            // The counters add up over draws, so they are cleared to let each row see just its own
            // pass.
            w->draws = 0;
        }
        if (row.camera) {
            manager.drawLayerRange(batch, nullptr, row.from, row.to);
        } else {
            manager.drawLayerRange(batch, row.from, row.to);
        }
        std::vector<int> draws;
        for (Counter* w : {layer1, layer2, layer3, hidden, offScreen, straddling}) {
            draws.push_back(w->draws);
        }
        EXPECT_EQ(row.draws, draws) << row.from << ".." << row.to;
    }
    // The off-screen widget is still updated and found.
    manager.update(0.016f);
    // Culling concerns drawing alone, while invisibility also stops updates.
    EXPECT_EQ(1, offScreen->updates);
    EXPECT_EQ(0, hidden->updates);
    EXPECT_EQ(offScreen, manager.getWidget(5));
}

TEST(WidgetManagerCustomize, SnapAndClamp) {
    WidgetManager manager(nullptr, Vector2(1280, 720));
    // The widget stays outside the manager's tree; _snapWidget takes its size and the wanted
    // position and returns the corrected one. The half size of 50 by 20 plus the margin of 4 gives
    // the snapping positions 54 and 1226 across, 24 and 696 down.
    Widget w(1, WT_LABEL, Vector2(0, 0), Vector2(100, 40), PortraitUp, 1);
    AABB const bounds(Vector2(0, 0), Vector2(1280, 720));
    // Margins: 4 + 50 across, 4 + 20 down.
    struct Row {
        // The clamp holds the centre inside the bounds, not the whole box: -500 becomes 0, leaving
        // half the widget outside. That 0 lies 54 from the left snapping position, too far to
        // snap.
        Vector2 pos;
        Vector2 expected;
    } const rows[] = {
        {{64, 300}, {54, 300}},     // 10 from the left margin: snaps
        {{66.9f, 300}, {54, 300}},  // 12.9 away: the whole part 12 still snaps
        {{67, 300}, {67, 300}},     // 13 away: stays
        {{80, 300}, {80, 300}},     // 26 away: stays
        {{1220, 300}, {1226, 300}}, // 6 from the right margin
        {{400, 30}, {400, 24}},     // top
        {{400, 690}, {400, 696}},   // bottom
        {{-500, 300}, {0, 300}},    // beyond the left bound: clamped
        {{400, 5000}, {400, 720}},  // beyond the bottom: clamped
    };
    for (Row const& row : rows) {
        EXPECT_EQ(row.expected, manager._snapWidget(&w, row.pos, bounds)) << row.pos.x << "," << row.pos.y;
    }
}

TEST(WidgetManagerCustomize, FingersDragCustomizableWidgets) {
    ReactingHandler handler;
    WidgetManager manager(&handler, Vector2(1280, 720));
    Counter* fixed = new Counter(1, Vector2(300, 300));
    Counter* movable = new Counter(2, Vector2(600, 300));
    // Customizing is refused per widget, which gives the test one widget that may be dragged and
    // one that must stay.
    fixed->setCustomizable(false);
    manager.addWidget(fixed, 0);
    manager.addWidget(movable, 0);
    manager.setCustomizeMode(true);
    SpriteBatch batch;
    manager.drawAll(batch);
    EXPECT_EQ(1, movable->draws);

    // Nothing customizable there: the finger stays new and is tried again at the next
    // update; lifted, it is offered as a press like any finger no update has taken.
    manager.touchDown(0, Vector2(300, 300));
    manager.update(0.016f);
    EXPECT_FALSE(manager.isMovingWidget());
    manager.touchUp(0, Vector2(300, 300));

    // The press lands 10 to the right of the widget's centre. That grab distance is kept: moving
    // the finger by (200, 100) takes the centre from (600, 300) to (800, 400), far from any
    // snapping position, rather than under the finger.
    manager.touchDown(1, Vector2(610, 300));
    manager.update(0.016f);
    EXPECT_TRUE(manager.isMovingWidget());
    manager.touchMoved(1, Vector2(810, 400), Vector2());
    manager.update(0.016f);
    EXPECT_EQ(Vector2(800, 400), movable->getLocalPosition2D());
    manager.touchUp(1, Vector2(810, 400));
    // Widgets are drawn but not updated in customize mode. Updates resume once the mode is off, as
    // the last check shows.
    EXPECT_EQ(0, movable->updates);
    // The drag leaves no "F2:DOWN", just the UP at its end. The pair for widget 1 comes from the
    // first finger, which was offered as an ordinary press when it was lifted.
    EXPECT_EQ((Log{"F1:DOWN", "F1:UP", "F2:UP"}), handler.log);
    manager.setCustomizeMode(false);
    manager.update(0.016f);
    EXPECT_EQ(1, movable->updates);
}

TEST(WidgetManagerWalks, HandlerDestroyingWidgetsDuringUpdates) {
    ReactingHandler handler;
    WidgetManager manager(&handler, Vector2(1280, 720));
    Ticker* first = new Ticker(1, Vector2(100, 100), Vector2(40, 40));
    Ticker* second = new Ticker(2, Vector2(100, 100), Vector2(40, 40));
    Ticker* third = new Ticker(3, Vector2(100, 100), Vector2(40, 40));
    // Later additions are walked first, so adding in reverse gives the walk first, second, third.
    manager.addWidget(third, 0);
    manager.addWidget(second, 0);
    manager.addWidget(first, 0);
    // The first event destroys the widget that reported it and the next one in the walk.
    handler.onEvent = [&](Widget* widget) {
        if (widget == first) {
            manager.removeAndDestroyWidget(first);
            manager.removeAndDestroyWidget(second);
        }
    };
    manager.update(0.016f);
    // The missing "E2" shows that a widget destroyed ahead of the walk is not visited, and "E3"
    // that the walk still goes on to the survivors.
    EXPECT_EQ((Log{"E1", "E3"}), handler.log);
    EXPECT_EQ(nullptr, manager.getWidget(1));
    EXPECT_EQ(nullptr, manager.getWidget(2));
    handler.onEvent = nullptr;
    manager.update(0.016f);
    EXPECT_EQ((Log{"E1", "E3", "E3"}), handler.log);
}

TEST(WidgetManagerWalks, HandlerDestroyingTheFingersHolderOrDroppingFingers) {
    struct Case {
        char const* name;
        // Runs inside the DOWN notification, while the manager is still handing out the press.
        std::function<void(WidgetManager&, Widget*)> react;
        // What is logged after the press itself. Destroying the holder ends the log at once,
        // clearing or switching off tells the holder of the loss without an UP, and lifting gives
        // a normal release with its UP.
        char const* expected;
    } const cases[] = {
        {"destroy the holder at DOWN", [](WidgetManager& m, Widget* w) { m.removeAndDestroyWidget(w); },
         "F1:DOWN"},
        {"clear the fingers at DOWN", [](WidgetManager& m, Widget*) { m._clearFingers(); }, "F1:DOWN 1:lost 1:reset"},
        {"switch off at DOWN", [](WidgetManager& m, Widget*) { m.setEnabled(false); }, "F1:DOWN 1:lost 1:reset"},
        {"lift the finger at DOWN", [](WidgetManager& m, Widget*) { m.touchUp(0, Vector2()); },
         "F1:DOWN 1:releaseUp F1:UP"},
    };
    for (Case const& c : cases) {
        Log log;
        ReactingHandler handler;
        WidgetManager manager(&handler, Vector2(1280, 720));
        // The probe writes to the same log as the focus reaction below, so the order between its
        // own calls and the focus events can be compared.
        Logged<Probe>* probe = new Logged<Probe>(&log, 1, Vector2(100, 100), Vector2(40, 40));
        manager.addWidget(probe, 0);
        bool fired = false;
        handler.onFocus = [&](Widget* widget, FocusEvent event) {
            log.push_back("F" + idOf(widget) + ":" + focusName(event));
            // The guard lets the reaction run once per case, so that a further DOWN could not
            // repeat it.
            if (event == FE_FINGER_DOWN && !fired) {
                fired = true;
                c.react(manager, widget);
            }
        };
        manager.touchDown(0, Vector2(100, 100));
        manager.update(0.016f);
        // The move and the lift after the reaction must add nothing to the log, since the finger
        // has already been dropped or lost its holder.
        manager.touchMoved(0, Vector2(300, 300), Vector2());
        manager.update(0.016f);
        manager.touchUp(0, Vector2(300, 300));
        manager.update(0.016f);
        // The press is logged by the probe before the focus event.
        ASSERT_FALSE(log.empty()) << c.name;
        EXPECT_EQ("1:acceptDown+", log.front()) << c.name;
        log.erase(log.begin());
        EXPECT_EQ(c.expected, joined(log)) << c.name;
        EXPECT_EQ(0u, manager.getFingerCount()) << c.name;
    }
}

TEST(WidgetManagerWalks, DestroyingAWidgetForgetsTheFingersItHeld) {
    ReactingHandler handler;
    WidgetManager manager(&handler, Vector2(1280, 720));
    Widget_PushButton* button = new Widget_PushButton(1, Vector2(100, 100), Vector2(40, 40));
    manager.addWidget(button, 0);
    manager.touchDown(0, Vector2(100, 100));
    manager.update(0.016f);
    // Without this the null check after the destruction would also pass for a press that no widget
    // had taken.
    ASSERT_EQ(button, manager.getFinger(0)->focus);
    manager.removeAndDestroyWidget(button);
    // The finger itself stays known until it is lifted; just its focus is cleared. The lift
    // therefore finds no holder and logs no "F1:UP".
    EXPECT_EQ(nullptr, manager.getFinger(0)->focus);
    manager.touchUp(0, Vector2(100, 100));
    manager.update(0.016f);
    EXPECT_EQ((Log{"F1:DOWN"}), handler.log);
}
