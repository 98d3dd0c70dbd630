// The dialogue pushed through ScreenSettings::goDialogue on the real screen stack, with the
// built layouts, curve, textures, fonts and texts on the shared GL fixture: what each type
// shows, the answer broadcast after the pop with the asker's id, the back key, a press
// while opening, the locked picture, the layout choice, word wrapping, a missing curve and
// a missing layout, its drawing, and the main menu's quit asked through it.
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/graphics/BitmapFont.h"
#include "Vostrel/graphics/FontManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/story/Screen_Dialogue.h"
#include "game/settings/s3eDevice.h"
#include "tests/game/screens/MenuTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MessageCounter.h"

#include <cmath>
#include <map>
#include <string>

using namespace Vostrel;
using Tumbel::Screen_Dialogue;
using Tumbel::GameSettings;
using Tumbel::ScreenSettings;

namespace {

// A power of two has an exact float value, so repeated subtraction leaves no rounding error and
// the tests can compare the animation timer with 0.0f by plain equality.
float const kDt = 1.0f / 64.0f;
// 32 steps make the half second of each animation exactly.
int const kAnimationFrames = 32;
// The screen under the dialogue in these tests (a recorded screen).
unsigned int const kAsker = Tumbel::SCREEN_WORLD_SELECT_V2;

// A dialogue whose curve or layout is missing.
class DialogueWithoutCurve : public Screen_Dialogue {
public:
    // The constructor body runs after the base class has set its own path, so this value replaces
    // it before the screen is opened.
    DialogueWithoutCurve() { mCurvePath = "/Tumbel/Curves/no_such_curve.xml"; }
};
class DialogueWithoutLayout : public Screen_Dialogue {
public:
    // Replaces the normal layout load with a path that has no file, yet still hands over the usual
    // completion callback. The dialogue therefore goes through its own handling of a failed load,
    // and tests see isLaidOut() as false and no widgets.
    void _buildUI() override {
        WidgetHelper::loadWidgetsXML("/Tumbel/Data/SN_NoSuchDialogue.xml", mWidgetManager,
                                     CreateMemberCallbackPtr(*this, &DialogueWithoutLayout::_finishedLoadingWidgets));
    }
};

// Makes one of the broken dialogues for the dialogue id while its kind is set.
struct BrokenDialogues {
    enum Kind { None, NoCurve, NoLayout } kind = None;
    // Screen loader callback: data is a ScreenLoaderRequest, answered by storing a new screen in
    // it. Returning early leaves the request untouched, so with kind None the normal dialogue is
    // made elsewhere. The kind must be set before the dialogue is asked for, because it is read at
    // the moment of the request.
    void screenFromName(void* data) {
        auto* request = static_cast<ScreenLoaderRequest*>(data);
        if (request->name != Tumbel::SCREEN_DIALOGUE || kind == None) {
            return;
        }
        // The two classes are siblings, so the conditional operator finds no common pointer type
        // by itself; both arms are cast to GameScreen* for that reason.
        request->screen = kind == NoCurve ? static_cast<GameScreen*>(new DialogueWithoutCurve())
                                          : static_cast<GameScreen*>(new DialogueWithoutLayout());
    }
};

// Notes, for every answer, whether the dialogue was still on the stack when it came.
class AnswerWatcher : public MessageReceiver {
public:
    AnswerWatcher() : MessageReceiver(MC_Game) {}
    bool messageRx(Message const& message) override {
        if (message.mID == MID_DialogueAccepted || message.mID == MID_DialogueDeclined ||
            message.mID == MID_DialogueAlternate || message.mID == MID_PostToTwitter) {
            // The flag is sticky: once one answer has arrived while the dialogue could still be
            // found by name, later answers cannot clear it. A test needs to read it just once, at
            // the end.
            dialogueOnStack = dialogueOnStack || ScreenManager::getScreenWithName(Tumbel::SCREEN_DIALOGUE);
        }
        return false;
    }
    bool dialogueOnStack = false;
};

// Fixture that puts a recorded screen at the bottom of the stack and lets the real dialogue open
// above it. Tests follow one pattern: ask() opens the dialogue, frames() runs its animation, then
// a press, an event or the back key closes it. A close takes 32 animation steps and one more
// update for the queued pop, hence the many waits of kAnimationFrames + 1.
class DialogueTest : public MenuTest::MenuGLTest {
protected:
    void SetUp() override {
        MenuGLTest::SetUp();
        // Takes the dialogue off the recorder's list, so that it is built as the real screen while
        // the other listed screens stay recorded.
        mRecorder.recorded.erase(Tumbel::SCREEN_DIALOGUE);
        ScreenManager::addScreenLoader(mBrokenLoader, 5);
        Tumbel::GameSettings::reloadGameFonts();
        ScreenManager::pushScreen(kAsker);
        // Screen changes are queued; the commit and the zero-length update settle the asker on the
        // stack before a test begins.
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
    }
    void TearDown() override {
        // The loader calls into mBroken, a member of this fixture, so it has to be unregistered
        // before the fixture is destroyed.
        ScreenManager::removeScreenLoader(mBrokenLoader);
        MenuGLTest::TearDown();
    }

    // Opens the dialogue and returns it, or null when the top screen is of another type, so
    // callers assert on the result. The zero-length update brings the screen up without using any
    // animation time: exactly 32 frames remain until it is fully open. The pointer is borrowed and
    // must not be used once the dialogue has been popped.
    Screen_Dialogue* ask(PropertyList const& properties) {
        ScreenSettings::goDialogue(properties);
        ScreenManager::update(0.0f);
        return dynamic_cast<Screen_Dialogue*>(ScreenManager::peekTop());
    }
    // The smallest set of properties the tests use; a test adds its optional keys to the returned
    // list before calling ask().
    static PropertyList typed(int type) {
        PropertyList p;
        p["DialogueType"] = type;
        p["Header"] = "A question";
        p["Body"] = "Do you want this to happen now?";
        return p;
    }
    static void frames(int count) {
        for (int i = 0; i < count; ++i) {
            ScreenManager::update(kDt);
        }
    }
    // Searches the whole stack by name, so it stays true while the dialogue is closing and its pop
    // is still waiting.
    static bool dialogueUp() { return ScreenManager::getScreenWithName(Tumbel::SCREEN_DIALOGUE) != nullptr; }
    static Widget* widget(Screen_Dialogue* d, int id) { return d->getWidgetManager()->getWidget(id); }
    // A widget that the layout lacks counts as not shown, the same as a hidden one.
    static bool shown(Screen_Dialogue* d, int id) {
        Widget* w = widget(d, id);
        return w && w->isVisible();
    }
    // Null when the id is missing or belongs to a widget that is no push button; the tests
    // dereference the result directly, so use it for ids known to be buttons.
    static Widget_PushButton* button(Screen_Dialogue* d, int id) {
        return dynamic_cast<Widget_PushButton*>(widget(d, id));
    }
    static Widget_Label* label(Screen_Dialogue* d, int id) { return dynamic_cast<Widget_Label*>(widget(d, id)); }
    // Touches are given as fractions of the 1280 by 720 screen: pixel (640, 495) becomes (0.5,
    // 0.6875). Down and up follow each other with no update between them, so the button cannot
    // move away in the middle of a press.
    static void press(Vector2 pixel) {
        Vector2 const at(pixel.x / 1280.0f, pixel.y / 720.0f);
        ScreenManager::touchDown(0, at);
        ScreenManager::touchUp(0, at);
    }
    // Adds up all four answer messages, so a test that expects 1 also catches a second answer of a
    // different kind. The counter is const here, hence the check with count() before at(), which
    // would throw for an id not yet seen.
    static int answers(TestSupport::MessageCounter const& m) {
        int n = 0;
        for (int id : {MID_DialogueAccepted, MID_DialogueDeclined, MID_DialogueAlternate, MID_PostToTwitter}) {
            n += m.seen.count(id) ? m.seen.at(id) : 0;
        }
        return n;
    }

    BrokenDialogues mBroken;
    // Must stay declared after mBroken: members are initialised in declaration order, and this
    // initialiser binds to that object.
    SharedPtr<Callback> mBrokenLoader = CreateMemberCallbackPtr(mBroken, &BrokenDialogues::screenFromName);
};

// Compares each axis on its own, not the distance. Half a pixel absorbs float rounding in the
// layout arithmetic but still catches a shift of one pixel.
bool near(Vector2 a, Vector2 b, float tolerance = 0.5f) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

} // namespace

// Opens one dialogue per row, lets it open fully and compares visibility, texts and geometry. By
// the ids, 300 is yes, 310 no, 320 OK, 400 close and 410 share.
TEST_F(DialogueTest, EachTypeShowsItsButtonsWithTheirTextsAtTheirPlaces) {
    struct Row {
        int type;
        // Null leaves YesText and NoText out of the properties, so the row expects the dialogue's
        // own default texts.
        char const* yes;
        char const* no;
        std::map<int, std::string> buttons; // shown buttons and their texts
    };
    Row const rows[] = {
        {0, nullptr, nullptr, {{320, "OK"}}},
        {1, nullptr, nullptr, {{320, ""}}},
        {2, nullptr, nullptr, {{300, "Yes"}, {310, "No"}}},
        {2, "Try it", "Not now", {{300, "Try it"}, {310, "Not now"}}},
        {3, nullptr, nullptr, {{300, "Yes"}, {310, "No"}, {320, "Later"}}},
        {4, nullptr, nullptr, {{320, "OK"}, {400, ""}, {410, ""}}},
        {5, nullptr, nullptr, {{300, "OK"}, {310, "Settings"}}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(testing::Message() << "type " << row.type << (row.yes ? " with texts" : ""));
        PropertyList p = typed(row.type);
        if (row.yes) {
            p["YesText"] = row.yes;
            p["NoText"] = row.no;
        }
        Screen_Dialogue* d = ask(p);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(d->isLaidOut());
        frames(kAnimationFrames);
        EXPECT_EQ(d->getAnimationTimer(), 0.0f);
        // Goes through all five ids rather than the row's own, so a button that should be hidden
        // but shows fails as well. Texts are compared just for ids below 400; the strings listed
        // for share and close are placeholders.
        for (int id : {300, 310, 320, 400, 410}) {
            auto it = row.buttons.find(id);
            EXPECT_EQ(shown(d, id), it != row.buttons.end()) << id;
            if (it != row.buttons.end() && id < 400) {
                EXPECT_EQ(button(d, id)->getDisplayText(), it->second) << id;
            }
        }
        EXPECT_EQ(label(d, 100)->getText(), "A question");
        EXPECT_TRUE(shown(d, 100) && shown(d, 110) && shown(d, 20) && shown(d, 10) && shown(d, 11));
        // Fully open: the panel at its size, the texts in their colours.
        EXPECT_TRUE(near(widget(d, 20)->getBaseSize(), Vector2(800, 420)));
        // Both texts fade to the header's colour.
        EXPECT_EQ(label(d, 100)->mTextColor, Color(70, 40, 15, 255));
        EXPECT_EQ(label(d, 110)->mTextColor, Color(70, 40, 15, 255));
        // The two-button types leave the pair where the layout has it, 175 pixels to either side
        // of the middle at 640.
        if (row.type == 2 || row.type == 5) {
            EXPECT_TRUE(near(widget(d, 300)->getLocalPosition2D(), Vector2(465, 495)));
            EXPECT_TRUE(near(widget(d, 310)->getLocalPosition2D(), Vector2(815, 495)));
        }
        if (row.type == 3) {
            // Yes and no move up one button and a bit, all buttons down by 0.015 of the
            // screen; the body moves up and loses that much height.
            float const h = 84.0f;
            float const down = 0.015f * 720.0f;
            // In numbers: 1.05 * 84 = 88.2 and down = 10.8, so yes and no stand at y = 417.6 and
            // the third button at 505.8, which is 88.2 below them.
            EXPECT_TRUE(near(widget(d, 300)->getLocalPosition2D(), Vector2(465, 495 - 1.05f * h + down)));
            EXPECT_TRUE(near(widget(d, 310)->getLocalPosition2D(), Vector2(815, 495 - 1.05f * h + down)));
            EXPECT_TRUE(near(widget(d, 320)->getLocalPosition2D(), Vector2(640, 495 + down)));
            // The body goes from y = 320 to 297.95, and its height from 170 to 81.8.
            EXPECT_TRUE(near(widget(d, 110)->getLocalPosition2D(), Vector2(640, 320 - 0.2625f * h)));
            EXPECT_TRUE(near(widget(d, 110)->getBaseSize(), Vector2(700, 170 - 1.05f * h)));
        }
        if (row.type == 4) {
            // OK, share and close centred on where OK stood: OK's left edge (520) and
            // close's right edge (1038) around 640 shift the row by -139.
            EXPECT_TRUE(near(widget(d, 320)->getLocalPosition2D(), Vector2(501, 495)));
            // The shift is 640 - (520 + 1038) / 2 = -139. It is applied to the whole row, so share
            // goes from 815 to 676 and close from 990 to 851, and the spacing of 175 is kept.
            EXPECT_TRUE(near(widget(d, 410)->getLocalPosition2D(), Vector2(676, 495)));
            EXPECT_TRUE(near(widget(d, 400)->getLocalPosition2D(), Vector2(851, 495)));
        }
        d->backKeyPressed();
        // Types 4 and 5 ignore the back key and the others would first play their closing
        // animation, so the screen is popped directly. The next row then starts with no dialogue
        // on the stack.
        ScreenManager::popScreen(false);
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        ASSERT_FALSE(dialogueUp());
    }

    // Without sharing, close takes the share button's place before the row is centred.
    PropertyList p = typed(4);
    p["NoTwitter"] = 1;
    Screen_Dialogue* d = ask(p);
    ASSERT_NE(d, nullptr);
    frames(kAnimationFrames);
    EXPECT_FALSE(shown(d, 410));
    // Close now stands at 815 with its right edge at 863. The middle of the row is (520 + 863) / 2
    // = 691.5, so close moves by -51.5 to 763.5.
    EXPECT_TRUE(near(widget(d, 400)->getLocalPosition2D(), Vector2(815 - 0.5f * (520 + 863) + 640, 495)));
}

// Follows the closing frame by frame. After the press, 31 steps leave the timer just above zero,
// the 32nd brings it to zero and queues the pop, and the 33rd update removes the screen and sends
// the answer.
TEST_F(DialogueTest, TheAnswerGoesOutAfterThePopHalfASecondAfterThePressWithTheAskersId) {
    struct Row {
        int type;
        int button;
        int id;      // -1: the asker gives none
        int message; // 0: nothing goes out
    };
    Row const rows[] = {
        {2, 300, 5, MID_DialogueAccepted},  {2, 310, 5, MID_DialogueDeclined},
        {0, 320, -1, MID_DialogueAlternate}, {4, 410, 9, MID_PostToTwitter},
        {4, 400, 9, 0},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(testing::Message() << "type " << row.type << " button " << row.button);
        TestSupport::MessageCounter messages;
        // Made anew for each row, as is the counter, so nothing noted in one row can affect the
        // next.
        AnswerWatcher watcher;
        PropertyList p = typed(row.type);
        // Without the key the answer is expected to carry -1, the same value the row uses for a
        // missing id.
        if (row.id >= 0) {
            p["ID"] = row.id;
        }
        Screen_Dialogue* d = ask(p);
        ASSERT_NE(d, nullptr);
        frames(kAnimationFrames);
        if (row.button == 300) {
            // Through the finger, as a player presses it.
            press(widget(d, 300)->getLocalPosition2D());
            frames(1);
            ASSERT_TRUE(d->isClosing());
            // One frame has already run since the touch, so 30 more make 31, the same point that
            // the direct event in the other branch reaches.
            frames(kAnimationFrames - 2);
        } else {
            d->handleEvent(row.button, Widget::WidgetActionRet(), nullptr);
            frames(kAnimationFrames - 1);
        }
        // The closing animation's last step: the pop is only queued.
        EXPECT_EQ(answers(messages), 0);
        frames(1);
        EXPECT_EQ(d->getAnimationTimer(), 0.0f);
        EXPECT_TRUE(dialogueUp());
        EXPECT_EQ(answers(messages), 0);
        // The update that carries out the pop is also the one in which the answer arrives, and the
        // watcher confirms that the dialogue was already gone by then. Receivers can thus open
        // another dialogue from their handler without meeting the old one.
        frames(1);
        EXPECT_FALSE(dialogueUp());
        EXPECT_FALSE(watcher.dialogueOnStack);
        // Close on type 4 takes the dialogue away without any of the four messages.
        EXPECT_EQ(answers(messages), row.message ? 1 : 0);
        if (row.message) {
            EXPECT_EQ(messages.seen[row.message], 1);
            PropertyList const payload = messages.last(row.message);
            EXPECT_EQ(payload["ID"].asInt(), row.id);
            if (row.message == MID_PostToTwitter) {
                // The post is put together as header, dash, body, space and tag.
                EXPECT_EQ(payload["message"].asString(), "A question-Do you want this to happen now? #KPX");
            }
        }
        // A few further updates show that the answer is not repeated.
        frames(4);
        EXPECT_EQ(answers(messages), row.message ? 1 : 0);
    }
}

TEST_F(DialogueTest, TheBackKeyAnswersOnceByTypeAndTypesFourAndFiveKeepIt) {
    struct Row {
        int type;
        int message; // 0: the dialogue stays
    };
    Row const rows[] = {{0, MID_DialogueAlternate}, {1, MID_DialogueAlternate}, {2, MID_DialogueDeclined},
                        {3, MID_DialogueAlternate}, {4, 0},                     {5, 0}};
    for (Row const& row : rows) {
        SCOPED_TRACE(testing::Message() << "type " << row.type);
        TestSupport::MessageCounter messages;
        PropertyList p = typed(row.type);
        p["ID"] = 3;
        Screen_Dialogue* d = ask(p);
        ASSERT_NE(d, nullptr);
        frames(kAnimationFrames);
        ScreenManager::backButtonOnRemotePressed();
        frames(10);
        // Ten of the 32 closing steps have run, so for the types that close this second key press
        // arrives in the middle of the animation and must not add an answer.
        ScreenManager::backButtonOnRemotePressed();
        frames(2 * kAnimationFrames);
        if (row.message) {
            EXPECT_FALSE(dialogueUp());
            EXPECT_EQ(answers(messages), 1);
            EXPECT_EQ(messages.seen[row.message], 1);
            EXPECT_EQ(messages.last(row.message)["ID"].asInt(), 3);
        } else {
            EXPECT_TRUE(dialogueUp());
            EXPECT_FALSE(d->isClosing());
            EXPECT_EQ(answers(messages), 0);
            // The key left the dialogue open, so it is removed by hand before the next row.
            ScreenManager::popScreen(false);
            ScreenManager::commitScreenChanges();
            ScreenManager::update(0.0f);
        }
    }
}

// Each row gives two conflicting answers two frames apart; just the first one's message may go
// out.
TEST_F(DialogueTest, TheFirstAnswerHoldsWhileTheDialogueCloses) {
    struct Row {
        char const* first;
        char const* second;
        int message;
    };
    Row const rows[] = {{"back", "yes", MID_DialogueDeclined},
                        {"yes", "back", MID_DialogueAccepted},
                        {"no", "yes", MID_DialogueDeclined}};
    for (Row const& row : rows) {
        SCOPED_TRACE(std::string(row.first) + " then " + row.second);
        TestSupport::MessageCounter messages;
        Screen_Dialogue* d = ask(typed(2));
        ASSERT_NE(d, nullptr);
        frames(kAnimationFrames);
        // The places are read while the dialogue is fully open, because the buttons slide away
        // once it closes. The second press reuses them.
        Vector2 const yes = widget(d, 300)->getLocalPosition2D();
        Vector2 const no = widget(d, 310)->getLocalPosition2D();
        auto act = [&](std::string const& what) {
            if (what == "back") {
                ScreenManager::backButtonOnRemotePressed();
            } else {
                press(what == "yes" ? yes : no);
            }
        };
        act(row.first);
        // Two steps of 32 are enough to see the closing state, while the second touch still falls
        // on the button it aims at.
        frames(2); // the buttons have hardly moved yet
        ASSERT_TRUE(d->isClosing());
        act(row.second);
        frames(3 * kAnimationFrames);
        EXPECT_FALSE(dialogueUp());
        EXPECT_EQ(answers(messages), 1);
        EXPECT_EQ(messages.seen[row.message], 1);
    }
}

// Closing does not run back from the half-open pose: the timer is set to the full half second and
// the closing animation starts from the open positions.
TEST_F(DialogueTest, APressWhileOpeningClosesFromTheFullyOpenPose) {
    TestSupport::MessageCounter messages;
    Screen_Dialogue* d = ask(typed(2));
    ASSERT_NE(d, nullptr);
    frames(8);
    EXPECT_FALSE(d->isClosing());
    // Still sliding in from the left.
    EXPECT_LT(widget(d, 300)->getLocalPosition2D().x, 400.0f);
    // Calling handleEvent() directly needs no touch position, so it does not matter that the
    // button is still moving.
    d->handleEvent(300, Widget::WidgetActionRet(), nullptr);
    EXPECT_FLOAT_EQ(d->getAnimationTimer(), 0.5f);
    frames(1);
    // The first closing step stands at the open pose less one step.
    EXPECT_GT(widget(d, 300)->getLocalPosition2D().x, 455.0f);
    EXPECT_GT(widget(d, 20)->getBaseSize().x, 790.0f);
    // With the frame above this makes 33: 32 closing steps and the update that pops the screen and
    // sends the answer.
    frames(kAnimationFrames);
    EXPECT_FALSE(dialogueUp());
    EXPECT_EQ(messages.seen[MID_DialogueAccepted], 1);
}

TEST_F(DialogueTest, ALockedPictureStaysDarkWhileTheRestFadesInAndTheFrameFollowsImageFrame) {
    PropertyList p = typed(0);
    p["Image"] = "/Tumbel/Textures/btn_ok.png";
    p["LockedImage"] = 1;
    p["ImageFrame"] = true;
    Screen_Dialogue* d = ask(p);
    ASSERT_NE(d, nullptr);
    Widget_Label* picture = label(d, 120);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isVisible());
    EXPECT_TRUE(picture->_hasTexture(0));
    EXPECT_TRUE(shown(d, 121));
    frames(kAnimationFrames / 2);
    Widget_Label* panel = label(d, 20);
    EXPECT_GT(panel->mBackgroundColor.a, 0);
    EXPECT_LT(panel->mBackgroundColor.a, 255);
    // Half way through, the panel is still partly transparent, but the locked picture already has
    // its final opaque dark grey, the same value as at the end.
    EXPECT_EQ(picture->mBackgroundColor, Color(25, 25, 25, 255));
    frames(kAnimationFrames / 2);
    EXPECT_EQ(panel->mBackgroundColor, Color::White);
    EXPECT_EQ(picture->mBackgroundColor, Color(25, 25, 25, 255));
    // Closing: black fading out.
    d->handleEvent(320, Widget::WidgetActionRet(), nullptr);
    frames(kAnimationFrames / 2);
    EXPECT_EQ(picture->mBackgroundColor.r, 0);
    EXPECT_GT(picture->mBackgroundColor.a, 0);
    EXPECT_LT(picture->mBackgroundColor.a, 255);
    // Runs well past the end of the closing, so the first dialogue is gone before the loop below
    // opens the next.
    frames(kAnimationFrames);

    // An unlocked picture fades in with the rest; "ImageFrame" given as an int, or 0.
    for (int frame : {1, 0}) {
        PropertyList q = typed(0);
        q["Image"] = "/Tumbel/Textures/btn_ok.png";
        q["ImageFrame"] = frame;
        Screen_Dialogue* open = ask(q);
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(shown(open, 121), frame == 1);
        frames(kAnimationFrames);
        EXPECT_EQ(label(open, 120)->mBackgroundColor, Color::White);
        open->handleEvent(320, Widget::WidgetActionRet(), nullptr);
        frames(kAnimationFrames + 1);
    }
    EXPECT_FALSE(dialogueUp());
}

// The Layout key counts just when there is an image too. With ZelkUI set, the expected path
// depends on whether an image is given, and a Layout given alongside does not change it.
TEST_F(DialogueTest, TheLayoutFollowsImageLayoutAndTheBonusStoryline) {
    struct Row {
        bool image;
        // Null leaves the Layout key out.
        char const* layout;
        bool zelk;
        char const* expected;
    };
    char const* const custom = "/Tumbel/Data/SN_Dialogue_Image_zelk.xml";
    Row const rows[] = {
        {false, nullptr, false, Screen_Dialogue::kLayout},
        {false, custom, false, Screen_Dialogue::kLayout},
        {true, nullptr, false, Screen_Dialogue::kLayout},
        {true, custom, false, custom},
        {false, custom, true, Screen_Dialogue::kLayoutZelk},
        {true, custom, true, Screen_Dialogue::kLayoutImageZelk},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.expected);
        PropertyList p = typed(0);
        if (row.image) {
            p["Image"] = "/Tumbel/Textures/btn_ok.png";
        }
        if (row.layout) {
            p["Layout"] = row.layout;
        }
        if (row.zelk) {
            p["ZelkUI"] = 1;
        }
        Screen_Dialogue* d = ask(p);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->getLayoutPath(), row.expected);
        EXPECT_TRUE(d->isLaidOut());
        d->handleEvent(320, Widget::WidgetActionRet(), nullptr);
        frames(kAnimationFrames + 1);
        ASSERT_FALSE(dialogueUp());
    }
}

TEST_F(DialogueTest, WrapWordSwitchesTheNormalFontToWordsOnlyWhileUpAndOnlyWhenItWasOff) {
    BitmapFont* font = FontManager::getInstancePtr()->getFont("normal");
    ASSERT_NE(font, nullptr);
    // The font belongs to the shared manager and outlives the dialogue, so its mode is kept here
    // and put back at the end for later tests.
    int const before = font->getWrapMode();
    struct Row {
        int modeBefore;
        int modeWhileUp;
    };
    Row const rows[] = {{0, BitmapFont::WRAP_WORDS},
                        {BitmapFont::WRAP_CHARACTERS, BitmapFont::WRAP_WORDS},
                        {BitmapFont::WRAP_WORDS, BitmapFont::WRAP_WORDS}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.modeBefore);
        // Each row starts from a different mode. A font already in word mode has to stay in it
        // after the close, so the dialogue may not simply switch wrapping off when it goes.
        font->setWrapMode(row.modeBefore);
        PropertyList p = typed(0);
        p["WrapWord"] = 1;
        Screen_Dialogue* d = ask(p);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(font->getWrapMode(), row.modeWhileUp);
        d->handleEvent(320, Widget::WidgetActionRet(), nullptr);
        frames(kAnimationFrames + 1);
        ASSERT_FALSE(dialogueUp());
        // Read after the pop, when the earlier mode must be back.
        EXPECT_EQ(font->getWrapMode(), row.modeBefore);
    }
    // Without the key the font is left as it is.
    font->setWrapMode(BitmapFont::WRAP_CHARACTERS);
    Screen_Dialogue* d = ask(typed(0));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(font->getWrapMode(), int(BitmapFont::WRAP_CHARACTERS));
    font->setWrapMode(before);
}

TEST_F(DialogueTest, AMissingCurveAnimatesLinearlyAndAMissingLayoutStillClosesOnBack) {
    mBroken.kind = BrokenDialogues::NoCurve;
    {
        TestSupport::LogCapture log;
        Screen_Dialogue* d = ask(typed(2));
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(d->usesCurve());
        ASSERT_TRUE(d->isLaidOut());
        frames(kAnimationFrames / 2);
        // Half way: the panel at 0.75 of its size (half, then half the growth).
        EXPECT_TRUE(near(widget(d, 20)->getBaseSize(), Vector2(600, 315)));
        // The button travels from x = -640 to 465, so half way it stands at -87.5, still outside
        // the screen.
        EXPECT_TRUE(near(widget(d, 300)->getLocalPosition2D(), Vector2(0.5f * (-640 + 465), 495)));
        d->handleEvent(310, Widget::WidgetActionRet(), nullptr);
        frames(kAnimationFrames + 1);
        EXPECT_FALSE(dialogueUp());
    }

    // Without a layout nothing shows, and the back key closes every type: 4 and 5 answer as
    // their OK button would.
    mBroken.kind = BrokenDialogues::NoLayout;
    struct Row {
        int type;
        int message;
    };
    Row const rows[] = {{0, MID_DialogueAlternate}, {2, MID_DialogueDeclined},
                        {4, MID_DialogueAlternate}, {5, MID_DialogueAccepted}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.type);
        TestSupport::MessageCounter messages;
        PropertyList p = typed(row.type);
        p["ID"] = 4;
        Screen_Dialogue* d = ask(p);
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(d->isLaidOut());
        // No widget exists here, so the tests below can neither press a button nor read a
        // position; the back key is the one way out they use.
        EXPECT_EQ(widget(d, 20), nullptr);
        // Waiting out a whole opening shows that the dialogue does not close by itself when its
        // layout fails.
        frames(kAnimationFrames);
        EXPECT_TRUE(dialogueUp());
        ScreenManager::backButtonOnRemotePressed();
        frames(kAnimationFrames + 1);
        EXPECT_FALSE(dialogueUp());
        EXPECT_EQ(messages.seen[row.message], 1);
        EXPECT_EQ(messages.last(row.message)["ID"].asInt(), 4);
    }
}

TEST_F(DialogueTest, TheOpenDialogueDrawsItsPanelAndButtonsOverADimmedScreen) {
    Screen_Dialogue* d = ask(typed(2));
    ASSERT_NE(d, nullptr);
    frames(kAnimationFrames);
    // The green background makes the dimming measurable: 255 falls to about 65, so roughly a
    // quarter of the light comes through.
    drawStack("dialogue-yes-no.png", Color(0, 255, 0));
    struct Probe {
        int x, y;
        Color expected;
        char const* what;
    };
    Probe const probes[] = {
        {40, 40, Color(0, 65, 0), "the green window under the dim"},
        {300, 400, Color(250, 236, 200), "the panel's paper"},
        {380, 520, Color(70, 175, 75), "the yes button"},
        {900, 520, Color(210, 75, 60), "the no button"},
        {640, 700, Color(0, 65, 0), "below the panel"},
    };
    for (Probe const& probe : probes) {
        Color const c = pixelAt(probe.x, probe.y);
        // Each channel may differ by 12, which leaves room for blending and rounding differences
        // between drivers.
        EXPECT_NEAR(c.r, probe.expected.r, 12) << probe.what;
        EXPECT_NEAR(c.g, probe.expected.g, 12) << probe.what;
        EXPECT_NEAR(c.b, probe.expected.b, 12) << probe.what;
    }
    // The header's dark text on the orange ribbon.
    int dark = 0;
    for (int y = 160; y < 190; ++y) {
        for (int x = 450; x < 830; x += 2) {
            Color const c = pixelAt(x, y);
            // Adds 1 for a pixel that is dark in both red and green; the header's colour (70, 40,
            // 15) qualifies. The loops take 30 rows of 190 samples, 5700 in all, and more than 30
            // hits are required.
            dark += c.r < 120 && c.g < 90;
        }
    }
    EXPECT_GT(dark, 30);
}

TEST_F(DialogueTest, TheMainMenusQuitAsksThroughTheDialogueAndYesRequestsTheQuit) {
    // Removes the asker pushed by SetUp(), so the menu opens on an empty stack.
    ScreenManager::popAllScreens();
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    MenuTest::OpenMenu* menu = openMenu(false);
    ASSERT_NE(menu, nullptr);
    // Both values are global and are given a known state first; otherwise the checks at the end
    // could pass without the quit having been requested.
    _gIsRunning = 1;
    GameSettings::mTerminatingApp = false;
    ScreenManager::backButtonOnRemotePressed();
    ScreenManager::update(kDt);
    // The menu handles the key in the update above; this zero-length one settles the new screen
    // without starting its animation.
    ScreenManager::update(0.0f);
    Screen_Dialogue* d = dynamic_cast<Screen_Dialogue*>(ScreenManager::peekTop());
    ASSERT_NE(d, nullptr);
    // The question carries id 7, which comes back in the answer and tells the menu which of its
    // questions was answered.
    EXPECT_EQ(d->getID(), 7);
    EXPECT_EQ(d->getDialogueType(), 2);
    frames(kAnimationFrames);
    press(widget(d, 300)->getLocalPosition2D());
    // The 33 frames of a normal close plus one to spare for the menu to act on the answer.
    frames(kAnimationFrames + 2);
    EXPECT_FALSE(dialogueUp());
    EXPECT_TRUE(GameSettings::mTerminatingApp);
    EXPECT_EQ(_gIsRunning.load(), 0);
    // Restores the globals, so that later tests do not find the application already ending.
    _gIsRunning = 1;
    GameSettings::mTerminatingApp = false;
}
