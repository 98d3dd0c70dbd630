// Text fitted to labels and buttons, one text scale over a range of widgets, and template
// widgets copied into rows; wrapping uses the content's "normal" font on the shared GL
// context.
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/FontManager.h"
#include "Vostrel/graphics/GLExtensions.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "game/screens/ScreenSettings.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstants.h"
#include "tests/game/screens/ScreenContent.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Vostrel;
using Tumbel::GameSettings;
using Tumbel::ScreenSettings;

namespace {

// Finds the text anywhere within a captured line, so the tests need not know the rest of the
// message.
bool logged(TestSupport::LogCapture const& log, std::string const& text) {
    return std::any_of(log.lines.begin(), log.lines.end(),
                       [&](std::string const& line) { return line.find(text) != std::string::npos; });
}

// A manager holding buttons 1 and 2 and labels 3 and 4 with the given texts and scales.
struct ScaleRange {
    // The widgets below are added to this manager and also kept as plain pointers, so that the
    // tests can change and read them directly.
    WidgetManager manager{nullptr, Vector2(1280.0f, 720.0f)};
    Widget_PushButton* buttons[2];
    Widget_Label* labels[2];

    // Ids follow the loop: i = 0 makes button 1 and label 3, i = 1 makes button 2 and label 4. Ids
    // 1 to 4 are therefore the text widgets the range calls address.
    ScaleRange(char const* text, float b1, float b2, float l1, float l2) {
        float const buttonScales[] = {b1, b2};
        float const labelScales[] = {l1, l2};
        for (int i = 0; i < 2; ++i) {
            buttons[i] =
                new Widget_PushButton(1 + i, Vector2(100.0f, 100.0f + 100.0f * i), Vector2(200.0f, 60.0f));
            buttons[i]->setDisplayText(text);
            // Written after the text, so the given scale is what stands when the range is treated.
            buttons[i]->mTextScale = buttonScales[i];
            manager.addWidget(buttons[i], 0);
            labels[i] = new Widget_Label(3 + i, Vector2(400.0f, 100.0f + 100.0f * i), Vector2(200.0f, 60.0f));
            labels[i]->setText(text);
            labels[i]->mTextScale = labelScales[i];
            manager.addWidget(labels[i], 0);
        }
        // A widget of another kind in range, and a gap (id 6) in the range.
        manager.addWidget(new Widget_Group(5, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f)), 0);
    }
    // Buttons first, then labels, the order in which the expected lists are written.
    std::vector<float> scales() const {
        return {buttons[0]->mTextScale, buttons[1]->mTextScale, labels[0]->mTextScale, labels[1]->mTextScale};
    }
};

} // namespace

// The kind picks who offers a scale and who receives one: -1 means buttons and labels, 1 buttons,
// 10 labels. In the labels case the smaller 0.3 of button 2 is ignored and both labels take 0.5.
TEST(TextScaleTest, TheSmallestScaleOfTheKindsInScope) {
    struct Case {
        char const* text;
        int kind;
        float b1, b2, l1, l2;
        std::vector<float> expected;
    };
    Case const cases[] = {
        // Both kinds: all four take the smallest.
        {"Go", -1, 0.8f, 0.6f, 0.7f, 0.7f, {0.6f, 0.6f, 0.6f, 0.6f}},
        // Buttons only: the labels keep theirs, though smaller.
        {"Go", 1, 0.8f, 0.6f, 0.5f, 0.7f, {0.6f, 0.6f, 0.5f, 0.7f}},
        // Labels only: the buttons keep theirs.
        {"Go", 10, 0.8f, 0.3f, 0.5f, 0.7f, {0.8f, 0.3f, 0.5f, 0.5f}},
        // Any other kind treats nothing.
        {"Go", 16, 0.8f, 0.6f, 0.5f, 0.7f, {0.8f, 0.6f, 0.5f, 0.7f}},
        // Only empty texts: nothing is offered and nothing changes.
        {"", -1, 0.8f, 0.6f, 0.5f, 0.7f, {0.8f, 0.6f, 0.5f, 0.7f}},
    };
    for (Case const& c : cases) {
        ScaleRange range(c.text, c.b1, c.b2, c.l1, c.l2);
        // The range 0 to 6 is wider than the widgets: 0 and 6 have none and 5 is a group. These
        // must be passed over without stopping the treatment of the others.
        ScreenSettings::setTextToSmallestScale(&range.manager, 0, 6, c.kind);
        std::vector<float> const got = range.scales();
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_FLOAT_EQ(got[i], c.expected[i])
                << "kind " << c.kind << " text '" << c.text << "' widget " << i;
        }
    }
}

TEST(TextScaleTest, WidgetsWithEmptyTextInScopeTakeTheScaleToo) {
    ScaleRange range("Go", 0.8f, 0.6f, 0.7f, 0.9f);
    // Button 1 and label 4 lose their texts while holding the larger scales 0.8 and 0.9. The
    // smallest, 0.6, comes from button 2, and the two empty widgets must still receive it. Both
    // ends of the range 1 to 4 are included.
    range.buttons[0]->setDisplayText("");
    range.labels[1]->setText("");
    ScreenSettings::setTextToSmallestScale(&range.manager, 1, 4, -1);
    EXPECT_EQ(range.scales(), (std::vector<float>{0.6f, 0.6f, 0.6f, 0.6f}));
    // Only the range is treated.
    ScaleRange outside("Go", 0.8f, 0.6f, 0.7f, 0.9f);
    // A range of one widget: label 3 is its own smallest and keeps 0.7. The 0.6 of button 2 lies
    // outside and must not reach it.
    ScreenSettings::setTextToSmallestScale(&outside.manager, 3, 3, -1);
    EXPECT_EQ(outside.scales(), (std::vector<float>{0.8f, 0.6f, 0.7f, 0.9f}));
    // A null manager has to be accepted; returning at all is the check.
    ScreenSettings::setTextToSmallestScale(nullptr, 1, 4, -1);
}

TEST(WidgetCopyTest, LabelAndButtonCopiesAreNamedMovedAndKeepWhatTheyAreNotGiven) {
    Widget_Label templ(40, Vector2(300.0f, 500.0f), Vector2(200.0f, 50.0f));
    templ.setText("template");
    templ.mTextColor = Color(10, 20, 30, 255);
    // This form moves the copy by index times offset: 500 + 3 * -40 = 380. Empty strings for text
    // and texture mean that nothing was given, so the template's text stays. The caller owns the
    // returned copy, hence the unique_ptr.
    std::unique_ptr<Widget_Label> label(ScreenSettings::copyAndFormatLabel(
        &templ, 43, 3, Vector2(0.0f, -40.0f), "", "", false, false, false));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getWidgetNameAsInt(), 43);
    EXPECT_EQ(label->getLocalPosition2D(), Vector2(300.0f, 380.0f));
    EXPECT_EQ(label->getText(), "template");
    EXPECT_EQ(label->mTextColor, templ.mTextColor);
    // One template serves many rows, so copying must leave its name and place untouched; otherwise
    // the next copy would start from the wrong spot.
    EXPECT_EQ(templ.getWidgetNameAsInt(), 40);
    EXPECT_EQ(templ.getLocalPosition2D(), Vector2(300.0f, 500.0f));

    // Index 0 keeps the place; a text replaces the template's, shown as given.
    label.reset(ScreenSettings::copyAndFormatLabel(&templ, 44, 0, Vector2(0.0f, 40.0f), "100%s", "", true,
                                                   false, false));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getLocalPosition2D(), Vector2(300.0f, 500.0f));
    // The percent sign has to come through literally. Read as a printf format, it would ask for an
    // argument nobody passed.
    EXPECT_EQ(label->getText(), "100%s");
    // The first form moves by the offset itself.
    label.reset(ScreenSettings::copyAndFormatLabel(&templ, 45, Vector2(12.0f, 7.0f), "", ""));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getLocalPosition2D(), Vector2(312.0f, 507.0f));

    Widget_PushButton button(60, Vector2(640.0f, 200.0f), Vector2(300.0f, 80.0f));
    button.setDisplayText("play");
    // Buttons use the same rule: 640 + 2 * -10 = 620 and 200 + 2 * 90 = 380.
    std::unique_ptr<Widget_PushButton> copy(ScreenSettings::copyAndFormatButton(
        &button, 61, 2, Vector2(-10.0f, 90.0f), "", "", "", false, false));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getWidgetNameAsInt(), 61);
    EXPECT_EQ(copy->getLocalPosition2D(), Vector2(620.0f, 380.0f));
    EXPECT_EQ(copy->getDisplayText(), "play");
    copy.reset(ScreenSettings::copyAndFormatButton(&button, 62, Vector2(0.0f, 100.0f), "", ""));
    ASSERT_NE(copy, nullptr);
    // Without an index the offset counts once, 200 + 100 = 300.
    EXPECT_EQ(copy->getLocalPosition2D(), Vector2(640.0f, 300.0f));
    EXPECT_EQ(copy->getDisplayText(), "play");
    copy.reset(ScreenSettings::copyAndFormatButton(&button, 63, 1, Vector2(0.0f, 0.0f), "%n%n", "", "", true,
                                                   false));
    ASSERT_NE(copy, nullptr);
    // As with the label, the text is shown and not used as a format, in which %n would write
    // through an argument instead of printing.
    EXPECT_EQ(copy->getDisplayText(), "%n%n");
}

TEST(WidgetCopyTest, RefusedCopiesAreNull) {
    Widget_Label templ(40, Vector2(300.0f, 500.0f), Vector2(200.0f, 50.0f));
    Widget_PushButton button(60, Vector2(640.0f, 200.0f), Vector2(300.0f, 80.0f));
    Vector2 const step(0.0f, 40.0f);
    // The first flag demands a text and the second a texture. This call sets the second with no
    // texture name, the next sets the first with no text; in both cases the other string is given
    // and does not help.
    EXPECT_EQ(ScreenSettings::copyAndFormatLabel(&templ, 41, 1, step, "text", "", false, true, false),
              nullptr);
    EXPECT_EQ(ScreenSettings::copyAndFormatLabel(&templ, 41, 1, step, "", "x.png", true, false, false),
              nullptr);
    // The button has the same first flag: set, but with an empty text, so no copy is made.
    EXPECT_EQ(ScreenSettings::copyAndFormatButton(&button, 61, 1, step, "", "", "", true, false), nullptr);
    // The capture starts after the refusals above, so the messages looked for below can only come
    // from the null template, group and manager calls.
    TestSupport::LogCapture log;
    EXPECT_EQ(GameSettings::copyAndFormatLabel(nullptr, 41, 1, step, "a", "", false, false, false), nullptr);
    EXPECT_EQ(GameSettings::copyAndFormatButton(nullptr, 61, 1, step, "a", "", "", false, false), nullptr);
    EXPECT_EQ(ScreenSettings::copyAndFormatGroup(nullptr, nullptr), nullptr);
    WidgetManager manager(nullptr, Vector2(1280.0f, 720.0f));
    Widget_Group group(7, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
    // A group without a manager is refused too, because the copied members have to be added to
    // one.
    EXPECT_EQ(ScreenSettings::copyAndFormatGroup(&group, nullptr), nullptr);
    EXPECT_TRUE(logged(log, "no template label for widget [41]"));
    EXPECT_TRUE(logged(log, "no template button for widget [61]"));
    EXPECT_TRUE(logged(log, "no template group or no widget manager"));
}

TEST(WidgetCopyTest, AGroupCopyAddsCopiesOfTheMembersAndMovesThem) {
    WidgetManager manager(nullptr, Vector2(1280.0f, 720.0f));
    // The members sit at offsets (10, 20) and (30, 60) from the group's place (100, 100). Those
    // offsets are what a copy has to keep.
    Widget_Label* a = new Widget_Label(21, Vector2(110.0f, 120.0f), Vector2(50.0f, 20.0f));
    Widget_Label* b = new Widget_Label(22, Vector2(130.0f, 160.0f), Vector2(50.0f, 20.0f));
    manager.addWidget(a, 0);
    manager.addWidget(b, 0);
    Widget_Group* templ = new Widget_Group(20, Vector2(100.0f, 100.0f), Vector2(1.0f, 1.0f));
    templ->addWidget(a);
    templ->addWidget(b);
    manager.addWidget(templ, 0);

    // The copy goes to (500, 300), so member 21 must land at (510, 320) and member 22 at (530,
    // 360). The copied group is held here while its members report the manager as theirs. As the
    // later local, the copy is destroyed before the manager.
    std::unique_ptr<Widget_Group> copy(
        ScreenSettings::copyAndFormatGroup(templ, Vector2(500.0f, 300.0f), &manager));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->getMembers().size(), 2u);
    for (Widget_Group::WidgetInfo const& member : copy->getMembers()) {
        // The members must be new widgets. Sharing the template's would move the originals along
        // with the copy.
        EXPECT_NE(member.widget, a);
        EXPECT_NE(member.widget, b);
        EXPECT_EQ(member.widget->getWidgetMgr(), &manager);
        EXPECT_EQ(member.widget->getTouchPriority(), 2);
        // The copies keep the names 21 and 22, which lets the loop choose the expected place
        // without relying on the order of the members.
        Vector2 const expected =
            member.widget->getWidgetNameAsInt() == 21 ? Vector2(510.0f, 320.0f) : Vector2(530.0f, 360.0f);
        EXPECT_EQ(member.widget->getLocalPosition2D(), expected) << member.widget->getWidgetNameAsInt();
    }
    // The template's members stay where they were.
    EXPECT_EQ(a->getLocalPosition2D(), Vector2(110.0f, 120.0f));
    EXPECT_EQ(templ->getMembers().size(), 2u);
    EXPECT_EQ(templ->getMembers().begin()->widget == a || templ->getMembers().begin()->widget == b, true);
}

namespace {

// The shared GL context and the built content's fonts and textures.
class ContentTextTest : public TestSupport::GLTest {
protected:
    // Without a GL context no content is loaded and font stays null. With one, the line height has
    // to be above zero because the tests divide by it.
    void SetUp() override {
        GLTest::SetUp();
        if (!gl) {
            return;
        }
        TestScreens::useScreenContent();
        font = FontManager::getInstancePtr()->getFont("normal");
        ASSERT_NE(font, nullptr);
        ASSERT_GT(font->getLineHeight(), 0.0f);
    }
    // The font manager is shared between tests, and one of them registers a font whose file does
    // not exist. Emptying it here keeps that entry from reaching the next test.
    void TearDown() override {
        if (gl) {
            FontManager::getInstancePtr()->removeAllFonts();
        }
    }
    // Looked up afresh in SetUp. The test that empties the font manager does not use this pointer
    // afterwards.
    BitmapFont* font = nullptr;
};

// Long enough that both the label and the button have to break it; the checks for a newline depend
// on that.
std::string const kLongText =
    "The gate of this day opens at dawn on the fourth of the month; come back then and the water will be "
    "waiting for you behind it.";

// The font's fitting search stops once the wrapped lines are within its scaling epsilon
// of the box height, on either side.
float const kHeightTolerance = BitmapFont::SCALING_EPSILON + 1.0f;

// Splits at any white space, so a space turned into a line break makes no difference, while a
// lost, doubled or cut word does.
std::vector<std::string> words(std::string const& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;) {
        out.push_back(word);
    }
    return out;
}

} // namespace

TEST_F(ContentTextTest, ALongTextWrappedIntoALabelFitsItsInnerBox) {
    Widget_Label label(100, Vector2(640.0f, 360.0f), Vector2(600.0f, 200.0f));
    // Label padding is a share of the size: twice 0.05 of the width and twice 0.1 of the height,
    // which leaves 540 by 160 of the 600 by 200.
    label.setPadding(0.05f, 0.05f, 0.1f, 0.1f);
    label.setText(kLongText);
    ScreenSettings::wrapTextInLabel(&label, 1.5f);

    Vector2 const box(600.0f * 0.9f, 200.0f * 0.8f);
    // The second argument of wrapTextInLabel multiplies the desired line height. The resulting
    // scale is an upper limit: fitting may go below it to make the text fit, but not above.
    float const wanted = TumbelConstants::DESIRED_TEXT_LINE_HEIGHT * 1.5f / font->getLineHeight() * 2.0f;
    EXPECT_NE(label.getText().find('\n'), std::string::npos);
    EXPECT_GT(label.mTextScale, 0.0f);
    EXPECT_LE(label.mTextScale, wanted);
    Vector2 const used = font->measureString(label.getText(), label.mTextScale);
    // Half a unit is allowed for rounding in the width. The height gets the larger tolerance
    // because the search may stop slightly over the box.
    EXPECT_LE(used.x, box.x + 0.5f);
    EXPECT_LE(used.y, box.y + kHeightTolerance);
    // Only the line breaks were added.
    EXPECT_EQ(words(label.getText()), words(kLongText));

    // A short text keeps its line at the wanted scale.
    label.setText("Soon");
    // The label still carries the scale of the long text. The wanted scale must come back in full,
    // so fitting starts from the font and the argument, not from the label's previous scale.
    ScreenSettings::wrapTextInLabel(&label, 1.0f);
    EXPECT_EQ(label.getText(), "Soon");
    EXPECT_FLOAT_EQ(label.mTextScale,
                    TumbelConstants::DESIRED_TEXT_LINE_HEIGHT / font->getLineHeight() * 2.0f);
}

TEST_F(ContentTextTest, AButtonTakesTheWrappedTextAndItsScale) {
    Widget_PushButton button(5, Vector2(640.0f, 360.0f), Vector2(400.0f, 120.0f));
    button.setDisplayText(kLongText);
    ScreenSettings::wrapTextInButton(&button, 1.0f);
    EXPECT_NE(button.getDisplayText().find('\n'), std::string::npos);
    Vector2 const used = font->measureString(button.getDisplayText(), button.mTextScale);
    // Button padding is an amount subtracted once from each side length, unlike the label's
    // shares.
    EXPECT_LE(used.x, 400.0f - button.mHorizontalTextPadding + 0.5f);
    EXPECT_LE(used.y, 120.0f - button.mVerticalTextPadding + kHeightTolerance);
    EXPECT_EQ(words(button.getDisplayText()), words(kLongText));
}

TEST_F(ContentTextTest, WithoutAUsableNormalFontTheTextStaysAsItIs) {
    Widget_Label label(100, Vector2(640.0f, 360.0f), Vector2(300.0f, 100.0f));
    label.setText(kLongText);
    // 0.25 marks the scale as untouched: if the wrapping wrote one in spite of the unusable font,
    // the checks below would see another value.
    label.mTextScale = 0.25f;
    Widget_PushButton button(5, Vector2(640.0f, 360.0f), Vector2(300.0f, 100.0f));
    button.setDisplayText(kLongText);
    button.mTextScale = 0.25f;

    // No font registered as "normal", then one whose file gives no line height.
    FontManager::getInstancePtr()->removeAllFonts();
    for (int round = 0; round < 2; ++round) {
        // A new capture for each round, so the message of the first cannot satisfy the check of
        // the second.
        TestSupport::LogCapture log;
        ScreenSettings::wrapTextInLabel(&label, 1.0f);
        ScreenSettings::wrapTextInButton(&button, 1.0f);
        EXPECT_EQ(label.getText(), kLongText);
        EXPECT_EQ(button.getDisplayText(), kLongText);
        EXPECT_FLOAT_EQ(label.mTextScale, 0.25f);
        EXPECT_FLOAT_EQ(button.mTextScale, 0.25f);
        EXPECT_TRUE(logged(log, round == 0 ? "no font registered as \"normal\"" : "line height")) << round;
        // Prepares round 1, where "normal" is registered but has no usable line height. It runs
        // once more after round 1, and TearDown clears that entry.
        FontManager::getInstancePtr()->addFont("normal", "/Tumbel/Fonts/no-such-font.fnt");
    }
    // Null widgets must be accepted; there is no result to check beyond the calls returning.
    ScreenSettings::wrapTextInLabel(nullptr, 1.0f);
    ScreenSettings::wrapTextInButton(nullptr, 1.0f);
}

TEST_F(ContentTextTest, CopiesLoadTheirTexturesFromTheTextureFolderOnly) {
    TextureManager* textures = TextureManager::getManager();
    Widget_Label templ(40, Vector2(300.0f, 500.0f), Vector2(200.0f, 50.0f));
    std::unique_ptr<Widget_Label> label(ScreenSettings::copyAndFormatLabel(
        &templ, 41, 1, Vector2(0.0f, 0.0f), "", "Cutscene-2.png", false, true, false));
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(label->getTexture(0));
    EXPECT_EQ(label->getTexture(0)->getFileName(), "/Tumbel/Textures/Cutscene-2.png");
    // A picture that fails to load is replaced by the error texture, so a texture being present
    // does not prove that the file was found.
    EXPECT_NE(label->getTexture(0), textures->getErrorTexture());

    Widget_PushButton button(60, Vector2(640.0f, 200.0f), Vector2(300.0f, 80.0f));
    // In this form the two strings are the normal and the highlight texture. Both get the texture
    // folder put in front.
    std::unique_ptr<Widget_PushButton> copy(ScreenSettings::copyAndFormatButton(
        &button, 61, Vector2(0.0f, 0.0f), "ui_alert_close.png", "Cutscene-3.png"));
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->getTexture());
    ASSERT_TRUE(copy->getHilightTexture());
    EXPECT_EQ(copy->getTexture()->getFileName(), "/Tumbel/Textures/ui_alert_close.png");
    EXPECT_EQ(copy->getHilightTexture()->getFileName(), "/Tumbel/Textures/Cutscene-3.png");

    // A name that climbs out of the folder reaches no file: the error texture stands in.
    label.reset(ScreenSettings::copyAndFormatLabel(&templ, 42, 1, Vector2(0.0f, 0.0f), "", "../Data/tobbs.db",
                                                   false, true, false));
    // The texture is demanded here and does not load, yet a copy is made: the demand concerns the
    // name being given, not the loading.
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(label->getTexture(0));
    // Compares the texture names of the two, which shows that the picture drawn is the error
    // texture.
    EXPECT_EQ(label->getTexture(0)->getTextureName(), textures->getErrorTexture()->getTextureName());
}
