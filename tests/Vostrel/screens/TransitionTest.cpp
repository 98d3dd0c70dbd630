/*
 * Checks how a transition reads its caption settings from a PropertyList, when it draws the
 * caption, and how registered factories turn ids into transitions. CaptionTransition makes the
 * protected drawing step reachable and counts setups. The fixture gives each test a 1280 by 720
 * screen and clears the static hooks afterwards. Tests install hooks in place of real font lookup
 * and drawing, run setup with parameters, then read the results back through getters.
 */
#include "Vostrel/screens/Transition.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/screens/TransitionLoader.h"

#include <gtest/gtest.h>

#include <string>

using namespace Vostrel;

namespace {

// Overriding setup(float) hides the other setup overloads by name, so the using-declaration is
// what lets a test call setup(duration, parameters) on this type.
class CaptionTransition : public Transition {
public:
    using Transition::setup;
    void setup(float duration) override {
        ++setups;
        mDuration = duration;
    }
    void draw() override { _drawFont(); }

    int setups = 0;
};

class TransitionTest : public ::testing::Test {
protected:
    void SetUp() override { ScreenCoord::sScreenSize = Vector2(1280.0f, 720.0f); }
    // The hooks are static and the tests' lambdas capture locals by reference. Clearing them here
    // keeps a later test from calling into a finished one.
    void TearDown() override { Transition::hooks() = TransitionHooks(); }
};

// The bytes hold no real BitmapFont, so the pointer may be compared and passed on but not
// dereferenced. Static storage gives the same address on each call, which the getFont comparison
// relies on.
BitmapFont* fakeFont() {
    alignas(8) static char storage[8];
    return reinterpret_cast<BitmapFont*>(storage);
}

} // namespace

TEST_F(TransitionTest, BaseFinishesAtOnceAndUnknownIdsMakeNothing) {
    Transition base;
    EXPECT_EQ(4u, base.update(0.016f));
    EXPECT_EQ(nullptr, TransitionLoader::createTransition(7));
    EXPECT_EQ(nullptr, TransitionLoader::createTransition(123456));
}

TEST_F(TransitionTest, LaterFactoriesAnswerTheIdsTheEarlierOnesLeave) {
    TransitionLoader::addTransitionLoader(CreateCallbackPtr([](void* data) {
        TransitionLoaderRequest* request = static_cast<TransitionLoaderRequest*>(data);
        // A factory answers by filling in request->transition and leaves the request untouched for
        // other ids. This test does not unregister it, so it must react to its own id alone.
        if (request->id == 4242) {
            request->transition = new CaptionTransition();
        }
    }));
    Transition* made = TransitionLoader::createTransition(4242);
    ASSERT_NE(nullptr, made);
    EXPECT_NE(nullptr, dynamic_cast<CaptionTransition*>(made));
    delete made;
}

TEST_F(TransitionTest, CaptionDefaultsToTheCentreInWhiteAtScaleOne) {
    std::string askedFor;
    Transition::hooks().getFont = [&](std::string const& name) {
        askedFor = name;
        return fakeFont();
    };
    PropertyList parameters;
    parameters.setValueForKey(Transition::tk_fontName, Property("normal"));
    parameters.setValueForKey(Transition::tk_fontText, Property("LOADING"));
    parameters.setValueForKey(Transition::tk_pauseLength, Property(0.25f));

    CaptionTransition transition;
    transition.setup(0.5f, parameters);
    // One call to the two-argument setup must reach the virtual setup(float) exactly once.
    EXPECT_EQ(1, transition.setups);
    EXPECT_FLOAT_EQ(0.5f, transition.getDuration());
    EXPECT_FLOAT_EQ(0.25f, transition.getPauseLength());
    EXPECT_EQ("normal", askedFor);
    EXPECT_EQ(fakeFont(), transition.getFont());
    EXPECT_EQ("LOADING", transition.getCaptionText());
    EXPECT_EQ(Vector2(640.0f, 360.0f), transition.getCaptionPosition());
    EXPECT_FLOAT_EQ(1.0f, transition.getCaptionScale());
    EXPECT_EQ(Transition::Justify_Centre, transition.getCaptionJustification());
    EXPECT_EQ(Color(0, 0, 0, 0), transition.getCaptionColorStart());
    EXPECT_EQ(Color(255, 255, 255, 255), transition.getCaptionColorEnd());
    // No update has run yet, so the current caption colour still equals the transparent start
    // colour, not the white end colour.
    EXPECT_EQ(Color(0, 0, 0, 0), transition.getCaptionColor());
    EXPECT_EQ(Color(0, 0, 0, 255), transition.getColor());

    int drawn = 0;
    Transition::hooks().drawCaption = [&](Transition const& t) {
        EXPECT_EQ(&transition, &t);
        ++drawn;
    };
    transition.draw();
    EXPECT_EQ(1, drawn);
}

TEST_F(TransitionTest, CaptionParametersAreRead) {
    struct Case {
        char const* justification;
        int expected;
    };
    // The words are accepted in differing letter case, and "middle" gives the same centre value as
    // leaving the parameter out.
    Case const cases[] = {{"LEFT", Transition::Justify_Left},
                          {"Right", Transition::Justify_Right},
                          {"middle", Transition::Justify_Centre}};
    for (Case const& c : cases) {
        PropertyList parameters;
        parameters.setValueForKey(Transition::tk_fontName, Property("outlined"));
        // The position is a fraction of the screen: 0.25 * 1280 = 320 and 0.5 * 720 = 360. No font
        // hook is set here, so the caption values must be read even when no font is found.
        parameters.setValueForKey(Transition::tk_fontPos, Property(Vector2(0.25f, 0.5f)));
        parameters.setValueForKey(Transition::tk_fontScale, Property(2.0f));
        parameters.setValueForKey(Transition::tk_fontColor, Property(Color(255, 128, 0, 255)));
        parameters.setValueForKey(Transition::tk_color, Property(Color(10, 20, 30, 255)));
        parameters.setValueForKey(Transition::tk_fontJustification, Property(c.justification));
        CaptionTransition transition;
        transition.setup(1.0f, parameters);
        EXPECT_EQ(c.expected, transition.getCaptionJustification()) << c.justification;
        EXPECT_EQ(Vector2(320.0f, 360.0f), transition.getCaptionPosition());
        EXPECT_FLOAT_EQ(2.0f, transition.getCaptionScale());
        EXPECT_EQ(Color(255, 128, 0, 255), transition.getCaptionColorEnd());
        EXPECT_EQ(Color(10, 20, 30, 255), transition.getColor());
    }
}

TEST_F(TransitionTest, MissingCaptionTextOrFontDrawsNothing) {
    PropertyList parameters;
    parameters.setValueForKey(Transition::tk_fontName, Property("normal"));
    int drawn = 0;
    Transition::hooks().drawCaption = [&](Transition const&) { ++drawn; };

    // No font hook: the caption is kept without a font and not drawn.
    CaptionTransition transition;
    // Only a font name is given, so the text stays empty as well, and the drawCaption hook must
    // not be reached.
    transition.setup(1.0f, parameters);
    EXPECT_EQ("", transition.getCaptionText());
    EXPECT_EQ(nullptr, transition.getFont());
    transition.draw();
    EXPECT_EQ(0, drawn);
}
