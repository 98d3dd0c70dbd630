// What the gallery and the shelves share: the focus sounds of a page whose back button
// sounds apart (through the fake platform), and the squash of a pressed picture.
#include "Vostrel/animation/Curve.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "Vostrel/widgets/Widget_Toggle.h"
#include "game/screens/menus/ButtonJiggle.h"
#include "game/settings/TumbelConstants.h"
#include "tests/Vostrel/sound/SoundTestSupport.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <cstring>
#include <memory>

using namespace Vostrel;
using Tumbel::ButtonJiggle;

namespace {

// The group ids run from 140 without a gap, in the order of kWavs and of the file names a to d.
// played() relies on this when it turns an index into a group.
char const* const kSoundList = R"(<?xml version="1.0"?>
<SoundList>
  <Group id="140"><Sound filename="/Tumbel/Audio/a.wav"/></Group>
  <Group id="141"><Sound filename="/Tumbel/Audio/b.wav"/></Group>
  <Group id="142"><Sound filename="/Tumbel/Audio/c.wav"/></Group>
  <Group id="143"><Sound filename="/Tumbel/Audio/d.wav"/></Group>
</SoundList>
)";

// Each group's sound has its own length, so a play names its group.
std::string const kWavs[4] = {SoundTest::makeWav(16000, 100), SoundTest::makeWav(16000, 200),
                              SoundTest::makeWav(16000, 300), SoundTest::makeWav(16000, 400)};

class ButtonJiggleTest : public SoundTest::FakeSoundTest {
protected:
    void SetUp() override {
        FakeSoundTest::SetUp();
        ScreenCoord::sScreenSize = Vector2(1280, 720);
        // The list and the four sounds must lie on disk before init() is given the list's path.
        SoundTest::writeFile("Tumbel/Audio/sounds.xml", kSoundList);
        char const* names[4] = {"a", "b", "c", "d"};
        for (int i = 0; i < 4; ++i) {
            SoundTest::writeFile(std::string("Tumbel/Audio/") + names[i] + ".wav", kWavs[i]);
        }
        ASSERT_TRUE(sm()->init("/Tumbel/Audio/sounds.xml", 16000));
    }
    // The group whose sound played, -1 for none, -2 for more than one.
    int played() {
        int group = -1;
        for (std::string const& call : calls()) {
            for (int i = 0; i < 4; ++i) {
                // The fake platform writes down each call as text. The four sounds differ in
                // length and so in byte count, which makes the size in the text enough to tell
                // which group was played.
                if (call == "TVKIT_MEDIA_PlayBuffer(1, " + std::to_string(kWavs[i].size()) + " bytes)") {
                    // The first match sets the group, for example 142 for index 2. A second match
                    // turns it into -2, and further ones leave it there.
                    group = group == -1 ? 140 + i : -2;
                }
            }
        }
        return group;
    }
};

} // namespace

// The widget with id 0 is the back button and gets 142 on press and 143 on release or leaving;
// other push buttons get 140 and 141. A disabled button, one that reacts on the press and a toggle
// stay silent.
TEST_F(ButtonJiggleTest, TheBackButtonSoundsApartOnlyEnabledTouchUpButtonsSound) {
    Widget_PushButton back(0, Vector2(10, 10), Vector2(20, 20));
    Widget_PushButton other(400, Vector2(10, 10), Vector2(20, 20));
    Widget_PushButton disabled(401, Vector2(10, 10), Vector2(20, 20));
    disabled.setEnabled(false);
    Widget_PushButton onDown(402, Vector2(10, 10), Vector2(20, 20));
    onDown.mReactOnDown = true;
    Widget_Toggle toggle(403, Vector2(10, 10), Vector2(20, 20));
    struct Case {
        Widget* widget;
        FocusEvent event;
        int group;
    } const cases[] = {
        {&back, FE_FINGER_DOWN, 142},  {&back, FE_FINGER_LEFT, 143},    {&back, FE_FINGER_UP, 143},
        {&other, FE_FINGER_DOWN, 140}, {&other, FE_FINGER_LEFT, 141},   {&other, FE_FINGER_UP, 141},
        {&other, FE_FINGER_LOST, -1},  {&back, FE_FINGER_ENTERED, -1},  {&disabled, FE_FINGER_DOWN, -1},
        {&onDown, FE_FINGER_UP, -1},   {&toggle, FE_FINGER_DOWN, -1},
    };
    for (Case const& c : cases) {
        // Clears what the case before left behind, both the recorded calls and the busy sound
        // channels. Without it played() would count the earlier sound too and report -2.
        mFake.clearCalls();
        sm()->stopAllSoundChannels();
        ButtonJiggle::focusSound(c.widget, c.event, 0);
        EXPECT_EQ(c.group, played()) << c.widget->getName() << " event " << c.event;
    }
}

TEST_F(ButtonJiggleTest, TheSquashFollowsTheCurveAndEndsAtRest) {
    // A curve from 2 at the start to 1 at the end: the squash is largest when pressed.
    char const* const xml = R"(<Curve type="linear"><Keys><Key position="0" value="2"/>)"
                            R"(<Key position="1" value="1"/></Keys></Curve>)";
    xmlDocPtr doc = xmlReadMemory(xml, int(std::strlen(xml)), "curve.xml", nullptr, 0);
    ASSERT_TRUE(doc);
    std::unique_ptr<Curve> loaded(Curve::loadFromXml(xmlDocGetRootElement(doc), 0.0f));
    xmlFreeDoc(doc);
    ASSERT_TRUE(loaded);
    Curve& curve = *loaded;
    Widget_PushButton picture(400, Vector2(10, 10), Vector2(20, 20));
    float time = TumbelConstants::JIGGLE_DURATION;
    ButtonJiggle::step(&picture, &curve, time, 0.0f);
    // The part of the curve above 1 counts a quarter, added to x and taken from y: a value of 2
    // gives 1 + 0.25 = 1.25 and 1 - 0.25 = 0.75.
    EXPECT_NEAR(1.25f, picture.getLocalScale2D().x, 1e-4f);
    EXPECT_NEAR(0.75f, picture.getLocalScale2D().y, 1e-4f);
    // step() takes the time by reference and counts it down. Half of the 0.25 s is now gone, the
    // curve stands at 1.5 and x at 1 + 0.5 / 4 = 1.125.
    ButtonJiggle::step(&picture, &curve, time, 0.125f);
    EXPECT_NEAR(0.125f, time, 1e-6f);
    EXPECT_NEAR(1.125f, picture.getLocalScale2D().x, 1e-4f);
    // Far longer than the 0.125 s left: the time stops at exactly 0 and does not go below, and the
    // curve is read at its end, where the scale is 1.
    ButtonJiggle::step(&picture, &curve, time, 1.0f);
    EXPECT_EQ(0.0f, time);
    EXPECT_NEAR(1.0f, picture.getLocalScale2D().x, 1e-4f);
    EXPECT_NEAR(1.0f, picture.getLocalScale2D().y, 1e-4f);
    // Without a widget or a curve only the time runs down.
    time = 0.2f;
    ButtonJiggle::step(nullptr, &curve, time, 0.05f);
    ButtonJiggle::step(&picture, nullptr, time, 0.05f);
    EXPECT_NEAR(0.1f, time, 1e-6f);
}
