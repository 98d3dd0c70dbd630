// The test aids' argument options and input script.
#include "platform/tvkit/Options.h"

#include <gtest/gtest.h>

using tvkit::ScriptAction;

TEST(TvkitOptions, ReadsItsOwnOptionsAndSkipsMalformedOnes) {
    // Mixes both spellings, a value as the next argument and a value after an equals sign, with
    // the game's own arguments, which must be passed over. The last option has no value, so the
    // parser must not read beyond the end of the list.
    std::vector<std::string> args = {"game",
                                     "--level",
                                     "3",
                                     "--tvkit-input-script",
                                     "play.txt",
                                     "--tvkit-exit-after=2.5",
                                     "--tvkit-screenshot",
                                     "1500:late.png",
                                     "--tvkit-screenshot=200:early.png",
                                     "--tvkit-screenshot",
                                     "soon:bad.png",
                                     "--tvkit-screenshot-frame",
                                     "90:ninety.png",
                                     "--tvkit-screenshot-frame=12:twelve.png",
                                     "--tvkit-screenshot-frame=0:none.png",
                                     "--tvkit-screenshot-frame=f3:none.png",
                                     "--tvkit-model",
                                     "oska804n",
                                     "--tvkit-video-seconds",
                                     "-1",
                                     "--tvkit-unknown=1",
                                     "--tvkit-exit-after"};
    // Holds pointers into the strings of args, so args must not change while argv is in use. There
    // is no closing null pointer; the count alone marks the end.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    tvkit::Options options = tvkit::parseOptions(int(argv.size()), argv.data());
    EXPECT_EQ(options.inputScript, "play.txt");
    // The option without a value at the end of the list must not disturb the 2.5 read earlier.
    EXPECT_DOUBLE_EQ(options.exitAfterSeconds, 2.5);
    // Three were given, and the one whose time is a word is dropped.
    ASSERT_EQ(options.screenshots.size(), 2u);
    // Sorted by time, not by position: 200 was given after 1500.
    EXPECT_EQ(options.screenshots[0].ms, 200);
    EXPECT_EQ(options.screenshots[0].text, "early.png");
    EXPECT_EQ(options.screenshots[1].text, "late.png");
    // Frame shots count from frame 1, in frame order.
    ASSERT_EQ(options.frameShots.size(), 2u);
    // Four were given. Frame 0 and the frame written as f3 are dropped, and the other two come out
    // sorted although 90 was given first.
    EXPECT_EQ(options.frameShots[0].frame, 12);
    EXPECT_EQ(options.frameShots[0].text, "twelve.png");
    EXPECT_EQ(options.frameShots[1].frame, 90);
    EXPECT_EQ(options.frameShots[1].text, "ninety.png");
    EXPECT_TRUE(options.haveModel);
    EXPECT_EQ(options.model, "oska804n");
    EXPECT_LT(options.videoSeconds, 0); // "-1" is refused
}

TEST(TvkitOptions, InputScriptKeepsGoodLinesInFileOrder) {
    // Twelve good lines come first, among comments and a blank line. The bad ones have frame 0, a
    // frame that is no number, a missing coordinate, an unknown direction or command, a word or a
    // negative number as time, or a coordinate that is too large.
    std::string const script = "# a comment\n"
                               "\n"
                               "100 move 10 20\n"
                               "150 press 640 360   # touch\n"
                               "200 release 660 360\n"
                               "250 click 1 2\n"
                               "300 key Escape\n"
                               "310 keydown Return\n"
                               "320 keyup Return\n"
                               "330 wheel up\n"
                               "340 wheel down\n"
                               "350 screenshot shot.png\n"
                               "90 quit\n"
                               "f120 click 910 470\n"
                               "f0 click 1 2\n"
                               "fx click 1 2\n"
                               "400 move 10\n"
                               "400 wheel sideways\n"
                               "later click 1 2\n"
                               "400 jump\n"
                               "-5 quit\n"
                               "400 move 1 200000\n";
    auto actions = tvkit::parseInputScript(script, "script");
    // In file order, not time order: the quit at 90 ms stays behind the screenshot at 350 ms. The
    // two wheel directions are separate kinds.
    std::vector<ScriptAction::Kind> const kinds = {
        ScriptAction::Move,    ScriptAction::Press, ScriptAction::Release, ScriptAction::Click,
        ScriptAction::Key,     ScriptAction::KeyDown, ScriptAction::KeyUp, ScriptAction::WheelUp,
        ScriptAction::WheelDown, ScriptAction::Screenshot, ScriptAction::Quit, ScriptAction::Click,
    };
    // Must stop the test on a mismatch, since the checks below index up to 11.
    ASSERT_EQ(actions.size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(actions[i].kind, kinds[i]) << i;
    EXPECT_EQ(actions[1].ms, 150);
    EXPECT_EQ(actions[1].x, 640);
    // Also shows that the comment after the coordinates is cut off.
    EXPECT_EQ(actions[1].y, 360);
    EXPECT_EQ(actions[4].text, "Escape");
    EXPECT_EQ(actions[9].text, "shot.png");
    EXPECT_EQ(actions[10].ms, 90);
    // A frame of -1 marks an action timed in milliseconds.
    EXPECT_EQ(actions[10].frame, -1);
    // A time may be a frame number instead.
    EXPECT_EQ(actions[11].frame, 120);
    // The line's other fields are read as usual after a frame number.
    EXPECT_EQ(actions[11].x, 910);
}
