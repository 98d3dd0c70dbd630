// The toggle's wait for the sound of its group, through the sound manager over the
// platform stand-in's fake media.
#include "WidgetTestSupport.h"

#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_Toggle.h"
#include "tests/Vostrel/sound/SoundTestSupport.h"

#include <gtest/gtest.h>

using namespace Vostrel;
using namespace WidgetTest;

namespace {

// Ties a toggle to sound group 30 and drives it with taps and updates. While the sound plays, the
// toggle stays on and refuses presses; the ended message on the channel lets it flip back. With
// the sound volume at zero nothing plays, and it flips back without that message.
char const* const kSoundList = R"(<?xml version="1.0"?>
<SoundList>
  <Group id="30"><Sound filename="/Tumbel/Audio/click.wav"/></Group>
</SoundList>
)";

class ToggleSoundTest : public SoundTest::FakeSoundTest {
protected:
    void SetUp() override {
        FakeSoundTest::SetUp();
        // The list and the clip it names must exist before init is given the list's path.
        SoundTest::writeFile("Tumbel/Audio/sounds.xml", kSoundList);
        SoundTest::writeFile("Tumbel/Audio/click.wav", SoundTest::makeWav(16000, 100));
        ASSERT_TRUE(sm()->init("/Tumbel/Audio/sounds.xml", 16000));
        toggle = new Widget_Toggle(1, Vector2(100, 100), Vector2(80, 40));
        toggle->setSoundGroup(30);
        manager.addWidget(toggle, 0);
    }
    void tap() {
        manager.touchDown(0, Vector2(100, 100));
        manager.touchUp(0, Vector2(100, 100));
    }

    // Declaration order matters: the handler takes the log's address and the manager the
    // handler's, so each is built after what it points to.
    Log log;
    LoggingHandler handler{&log};
    WidgetManager manager{&handler, Vector2(1280, 720)};
    Widget_Toggle* toggle = nullptr;
};

} // namespace

TEST_F(ToggleSoundTest, FlipsBackWhenItsSoundHasPlayedAndRefusesPressesMeanwhile) {
    tap();
    manager.update(0.016f);
    EXPECT_EQ(1, countCalls("TVKIT_MEDIA_PlayBuffer"));
    tap();
    // These updates add up to 0.16 s without an ended message, so time alone does not flip it. The
    // refused second tap leaves no F1 entries in the log.
    for (int i = 0; i < 10; ++i) {
        manager.update(0.016f);
    }
    EXPECT_EQ("F1:DOWN F1:UP E1:1,0,0,0,0", joined(log));
    EXPECT_TRUE(toggle->isBusy());

    // The sound ends on its channel: the toggle flips back.
    MediaChannelTable::onMediaEvent(1, TVKIT_CB_MSG_ENDED);
    manager.update(0.016f);
    manager.update(0.016f);
    EXPECT_EQ("F1:DOWN F1:UP E1:1,0,0,0,0 E1:0,0,0,0,0", joined(log));
    EXPECT_FALSE(toggle->isBusy());
    tap();
    manager.update(0.016f);
    EXPECT_TRUE(toggle->mState);
    EXPECT_EQ(2, countCalls("TVKIT_MEDIA_PlayBuffer"));
}

TEST_F(ToggleSoundTest, EffectsSwitchedOffDoNotLockIt) {
    sm()->setSoundVolume(0.0f);
    tap();
    manager.update(0.016f);
    manager.update(0.016f);
    EXPECT_EQ("F1:DOWN F1:UP E1:1,0,0,0,0 E1:0,0,0,0,0", joined(log));
    EXPECT_FALSE(toggle->isBusy());
    EXPECT_EQ(0, countCalls("TVKIT_MEDIA_PlayBuffer"));
}
