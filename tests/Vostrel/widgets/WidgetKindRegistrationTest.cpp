// The kind table: every layout kind name but the manipulator's has an entry that builds,
// copies from a prototype and reads one layout; a kind the table does not know is logged
// and skipped without stopping the load.
#include "Vostrel/widgets/WidgetKindRegistration.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "tests/Vostrel/animation/CurveTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vostrel;

namespace {

// Runs each layout through the real loader under one reused memory path, so a test only supplies
// the elements.
class WidgetKindTable : public CurveTestSupport::MemoryFilesTest {
protected:
    void SetUp() override {
        MemoryFilesTest::SetUp();
        ScreenCoord::sScreenSize = Vector2(1280, 720);
        ScreenCoord::setDesignResolution(Vector2(320, 480));
    }
    // Loads one layout into a fresh manager; false unless the load answered OK.
    bool load(std::string const& body, WidgetManager& manager) {
        // Storing under the same path again replaces the layout of the previous call, which lets
        // one test load many layouts in turn.
        mFiles.put("/Tumbel/Data/SN_Kind.xml", "<Widgets>" + body + "</Widgets>");
        std::vector<int32_t> results;
        struct Answer {
            std::vector<int32_t>* results;
            void done(void* data) { results->push_back(*static_cast<int32_t*>(data)); }
        } answer{&results};
        // The callback points at locals of this function, so the load has to answer before it
        // returns.
        WidgetHelper::loadWidgetsXML("/Tumbel/Data/SN_Kind.xml", &manager,
                                     CreateMemberCallbackPtr(answer, &Answer::done));
        // Comparing the whole list means that no answer, a second answer or another code each give
        // false.
        return results == std::vector<int32_t>{WidgetHelper::kLoadOK};
    }
};

} // namespace

TEST_F(WidgetKindTable, EveryKindNameButTheManipulatorIsRegisteredOnce) {
    std::vector<unsigned int> seen;
    for (auto const& named : Widget::widgetEnumMap) {
        WidgetKindEntry const* const entry = findWidgetKind(named.second);
        // The name is known so that a layout can address an existing manipulator, but without an
        // entry the table cannot build one.
        if (named.second == WT_MANIPULATOR) {
            EXPECT_EQ(nullptr, entry);
            continue;
        }
        ASSERT_NE(nullptr, entry) << named.first;
        EXPECT_EQ(named.second, entry->type);
        seen.push_back(named.second);
    }
    // Each name but one was found above. Equal counts then show that the table holds no duplicate
    // and no entry without a name.
    EXPECT_EQ(seen.size(), widgetKinds().size());
    EXPECT_EQ(nullptr, findWidgetKind(WT_ANIMATION + 1));
}

TEST_F(WidgetKindTable, EachRegisteredKindRoundTripsOneLayout) {
    for (auto const& named : Widget::widgetEnumMap) {
        WidgetKindEntry const* const entry = findWidgetKind(named.second);
        if (!entry)
            continue;
        std::string const type = "type=\"" + named.first + "\"";
        // A fresh manager for each kind keeps the ids 7 and 8 of one pass from meeting those of
        // the next.
        WidgetManager manager(nullptr, Vector2(1280, 720));
        // Widget 7 takes its size and layer from the prototype and adds only its position. Widget
        // 8 names no prototype and shows that the kind reads its own attributes.
        ASSERT_TRUE(load("<WidgetPrototype name=\"p\" " + type +
                             " size=\"0 0 120 60\" layer=\"4\"/>"
                             "<Widget " +
                             type +
                             " id=\"7\" prototype=\"p\" pos=\"0 0 30 40\"/>"
                             "<Widget " +
                             type + " id=\"8\" size=\"0 0 50 20\" visible=\"false\"/>",
                         manager))
            << named.first;
        Widget* const copied = manager.getWidget(7);
        ASSERT_NE(nullptr, copied) << named.first;
        EXPECT_EQ(entry->type, copied->getType()) << named.first;
        EXPECT_EQ("7", copied->getWidgetName()) << named.first;
        // The icon list sizes itself from its icons.
        bool const sized = entry->type != WT_ICON_LIST;
        if (sized) {
            EXPECT_EQ(Vector2(120, 60), copied->getBaseSize()) << named.first;
        }
        EXPECT_EQ(Vector2(30, 40), copied->getLocalPosition2D()) << named.first;
        EXPECT_EQ(4, copied->getLayer()) << named.first;
        Widget* const plain = manager.getWidget(8);
        ASSERT_NE(nullptr, plain) << named.first;
        EXPECT_EQ(entry->type, plain->getType()) << named.first;
        if (sized) {
            EXPECT_EQ(Vector2(50, 20), plain->getBaseSize()) << named.first;
        }
        EXPECT_FALSE(plain->isVisible()) << named.first;
        // The name "p" is used again for the next kind, so a prototype left behind could meet a
        // widget of the wrong kind.
        EXPECT_EQ(0u, WidgetHelper::getPrototypeCount()) << named.first;
    }
}

TEST_F(WidgetKindTable, AKindTheTableDoesNotKnowIsLoggedAndSkipped) {
    WidgetManager manager(nullptr, Vector2(1280, 720));
    CurveTestSupport::LogCapture log;
    ASSERT_TRUE(load("<Widget type=\"WT_SPARKLER\" id=\"1\"/>"
                     "<WidgetPrototype name=\"q\" type=\"WT_SPARKLER\"/>"
                     "<Widget type=\"WT_MANIPULATOR\" id=\"2\"/>"
                     "<Widget type=\"WT_LABEL\" id=\"3\" prototype=\"q\"/>",
                     manager));
    EXPECT_EQ(nullptr, manager.getWidget(1));
    EXPECT_EQ(nullptr, manager.getWidget(2)); // a layout only updates a manipulator a screen made
    ASSERT_NE(nullptr, manager.getWidget(3)); // the load goes on past them
    // One line is for the widget and one for the prototype. Label 3 names that skipped prototype
    // and is built all the same.
    EXPECT_EQ(2, log.count("attribute \"type\" names no widget kind, element skipped: \"WT_SPARKLER\""));
}
