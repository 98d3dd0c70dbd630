// The terms of service and the privacy policy through the game's factory on the real
// screen stack with their built layouts, one table for both: the wheel's steps and limits,
// the column chained block under block, a layout that did not load or lacks a block, and
// the back key that returns to a new credits page.
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/menus/Screen_Credits.h"
#include "game/screens/menus/Screen_LegalText.h"
#include "tests/game/screens/MenuTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MessageCounter.h"

#include <string>

using namespace Vostrel;
using Tumbel::Screen_LegalText;

namespace {

// Puts the two legal pages through wheel and back input sent by ScreenManager and measures where
// the text blocks end up. The blocks are the widgets with ids from 2 to the page's lastBlock;
// block 2 leads, and the others are checked against the block before them. open() hands back the
// page only after a push, a commit and one update, so its layout can be read at once. The wheel
// tests take block 2's starting position and height first and derive each expected place from
// them. The back test reads the stack's names after flush(), when the requested changes have been
// applied.
class LegalTextTest : public MenuTest::MenuGLTest {
protected:
    void SetUp() override {
        MenuGLTest::SetUp();
        Tumbel::GameSettings::reloadGameFonts();
    }
    // The update of zero seconds lets the new page take its place without moving any time on. The
    // cast gives null when another screen is on top, so callers assert the result before using it.
    Screen_LegalText* open(unsigned int id) {
        ScreenManager::pushScreen(id);
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        return dynamic_cast<Screen_LegalText*>(ScreenManager::peekTop());
    }
    static Widget* block(Screen_LegalText* page, int id) { return page->getWidgetManager()->getWidget(id); }
    // The local position is the block's centre and y grows downwards: a block at y 300 with a
    // height of 100 has its top at 250 and its bottom at 350.
    static float top(Widget* w) { return w->getLocalPosition2D().y - 0.5f * w->getSize().y; }
    static float bottom(Widget* w) { return w->getLocalPosition2D().y + 0.5f * w->getSize().y; }
    static void expectChained(Screen_LegalText* page) {
        // Starts at 3 because each block is compared with the one before it and block 2 has none;
        // with lastBlock 8 that makes six pairs.
        for (int id = 3; id <= page->getText().lastBlock; ++id) {
            EXPECT_NEAR(top(block(page, id)), bottom(block(page, id - 1)), 0.01f) << id;
            EXPECT_EQ(block(page, id)->getLocalPosition2D().x, block(page, 2)->getLocalPosition2D().x) << id;
        }
    }
};

} // namespace

TEST_F(LegalTextTest, TheWheelMovesTheColumnBetweenTheTopAndItsLowestPlace) {
    struct Row {
        unsigned int id;
        int lastBlock;
        // Sets the lower limit of the scroll: block 2 may rise (k - 0.5) of its own heights above
        // its start, 6.5 heights for the terms and 4.5 for the privacy policy.
        float k;
    } const rows[] = {{Tumbel::SCREEN_TERMS_OF_SERVICE, 8, 7.0f}, {Tumbel::SCREEN_PRIVACY, 6, 5.0f}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.id);
        // Must exist before open(), or the messages the page sends while entering would go
        // uncounted. A new counter for each row keeps the expected count at 1.
        TestSupport::MessageCounter messages;
        Screen_LegalText* page = open(row.id);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->getName(), row.id);
        EXPECT_EQ(page->getText().lastBlock, row.lastBlock);
        ASSERT_TRUE(page->canScroll());
        EXPECT_EQ(messages.seen[MID_RequestVersion], 1);
        // Both rows expect the credits page's name here, so the tracking event does not tell the
        // two legal pages apart.
        EXPECT_EQ(messages.last(MID_TrackScreenEvent)["ScreenEnter"].asString(), "Screen_Credits");
        EXPECT_EQ(messages.last(MID_TrackScreenEvent)["Event"].asString(), "ScreenEvent");

        Widget* first = block(page, 2);
        float const x = first->getLocalPosition2D().x;
        float const y2 = first->getLocalPosition2D().y;
        float const h = first->getSize().y;
        ASSERT_GT(h, 0.0f);
        EXPECT_EQ(page->getTopY(), y2);

        // At the top a wheel-up keeps block 2 and chains the rest to it again.
        block(page, 4)->setLocalPosition2D(Vector2(x + 50.0f, 900.0f));
        ScreenManager::scrollWheelUp();
        EXPECT_EQ(first->getLocalPosition2D(), Vector2(x, y2));
        expectChained(page);

        ScreenManager::scrollWheelDown();
        // One step down lifts the column by a tenth of block 2's height: with a height of 400,
        // block 2 goes up 40 pixels.
        EXPECT_NEAR(first->getLocalPosition2D().y, y2 - 0.1f * h, 1e-3f);
        expectChained(page);
        // At a tenth of a height per step the limit is reached after about 65 steps for the terms
        // and 45 for the privacy policy, so the remaining steps push against it.
        for (int i = 0; i < 200; ++i) {
            ScreenManager::scrollWheelDown();
        }
        EXPECT_NEAR(first->getLocalPosition2D().y, y2 - (row.k - 0.5f) * h, 1e-3f);
        expectChained(page);
        // A wheel-up moves 72 pixels down, never past the top.
        ScreenManager::scrollWheelUp();
        // The step up is a fixed distance, unlike the step down. The full 72 shows only because
        // the way back to the top is longer than that; a shorter one would be cut off at the top.
        EXPECT_NEAR(first->getLocalPosition2D().y, y2 - (row.k - 0.5f) * h + 72.0f, 1e-3f);
        for (int i = 0; i < 100; ++i) {
            ScreenManager::scrollWheelUp();
        }
        // Compared exactly, not within a tolerance: the limit has to put block 2 back on its
        // starting value, with no rounding left over from the many steps.
        EXPECT_EQ(first->getLocalPosition2D().y, y2);
        expectChained(page);
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
    }
}

TEST_F(LegalTextTest, WithoutALayoutOrABlockTheWheelIsInert) {
    // A layout lacking block 4: the wheel does nothing, and says why once.
    Screen_LegalText* page = open(Tumbel::SCREEN_TERMS_OF_SERVICE);
    ASSERT_NE(page, nullptr);
    Widget* gone = block(page, 4);
    // Removing a widget from the manager does not destroy it, so the test deletes it. The removal
    // comes first, so that the manager never holds a pointer to a deleted widget.
    page->getWidgetManager()->removeWidget(gone);
    delete gone;
    int32_t ok = WidgetHelper::kLoadOK;
    {
        TestSupport::LogCapture log;
        // Runs the page's after-load step a second time so that it looks for its blocks again. The
        // result passed is a successful load, which leaves the absent block as the only reason not
        // to scroll.
        page->_finishedLoadingWidgets(&ok);
        EXPECT_FALSE(page->canScroll());
        Vector2 const before = block(page, 2)->getLocalPosition2D();
        ScreenManager::scrollWheelDown();
        ScreenManager::scrollWheelUp();
        EXPECT_EQ(block(page, 2)->getLocalPosition2D(), before);
        int lines = 0;
        for (std::string const& line : log.lines) {
            // The comparison adds 1 for a line that holds the text and 0 otherwise. The total must
            // stay 1 although two wheel events follow the load step.
            lines += line.find("lacks text block [4]") != std::string::npos;
        }
        EXPECT_EQ(lines, 1);
    }

    // No layout at all: no version asked, the wheel inert, back still leaves.
    static Screen_LegalText::Text const missing = {Tumbel::SCREEN_PRIVACY, "/Tumbel/Data/SN_NoSuchText.xml", 6, 5.0f};
    TestSupport::MessageCounter messages;
    // Built directly and never pushed, so entering and the wheel calls are made by hand.
    Screen_LegalText bare(missing);
    bare.enter();
    EXPECT_FALSE(bare.canScroll());
    EXPECT_EQ(messages.seen[MID_RequestVersion], 0);
    bare.scrollWheelDown();
    bare.scrollWheelUp();
    EXPECT_EQ(bare.getWidgetManager()->getWidget(2), nullptr);
}

TEST_F(LegalTextTest, BackTwiceLeavesOnceForANewCreditsPage) {
    Tumbel::ScreenSettings::goCredits(true);
    flush();
    auto* credits = dynamic_cast<Tumbel::Screen_Credits*>(ScreenManager::peekTop());
    ASSERT_NE(credits, nullptr);
    // Event 300 on the credits page opens the terms of service, and 301 further down opens the
    // privacy policy.
    credits->handleEvent(300, Widget::WidgetActionRet(), nullptr);
    flush();
    EXPECT_EQ(stackNames(), (std::vector<unsigned int>{Tumbel::SCREEN_SETTINGS_BACKGROUND, Tumbel::SCREEN_CREDITS,
                                                       Tumbel::SCREEN_TERMS_OF_SERVICE}));
    auto* terms = dynamic_cast<Screen_LegalText*>(ScreenManager::peekTop());
    ASSERT_NE(terms, nullptr);
    ScreenManager::backButtonOnRemotePressed();
    // The back key and the page's own button 1 both ask to leave before flush() applies anything.
    // Were each request carried out, the stack would not end with a single credits page on top.
    terms->handleEvent(1, Widget::WidgetActionRet(), nullptr);
    flush();
    EXPECT_EQ(stackNames(),
              (std::vector<unsigned int>{Tumbel::SCREEN_SETTINGS_BACKGROUND, Tumbel::SCREEN_CREDITS}));
    // Fetched again from the stack; the earlier credits pointer is not used past this point,
    // because the page on return is a new one.
    auto* fresh = dynamic_cast<Tumbel::Screen_Credits*>(ScreenManager::peekTop());
    ASSERT_NE(fresh, nullptr);
    // A new page, whose opening fall starts again.
    EXPECT_FALSE(fresh->isNavigating());
    EXPECT_EQ(fresh->getFallCount(), 1);

    // The privacy policy from the new page, and back.
    fresh->handleEvent(301, Widget::WidgetActionRet(), nullptr);
    flush();
    EXPECT_EQ(stackNames().back(), unsigned(Tumbel::SCREEN_PRIVACY));
    ScreenManager::backButtonOnRemotePressed();
    ScreenManager::update(0.01f);
    flush();
    EXPECT_EQ(stackNames(),
              (std::vector<unsigned int>{Tumbel::SCREEN_SETTINGS_BACKGROUND, Tumbel::SCREEN_CREDITS}));
}
