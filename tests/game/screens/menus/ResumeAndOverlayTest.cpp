// The resume view and the loading overlay, both screens kept apart from the stack, with
// the built content on the GL fixture. Resume: goResume builds the pair (the sandbox level
// "<sandbox>_resume" under the overlay), the logo by language, the restart, a level that
// never ends, the HUD hidden, and taps that pass through the overlay. Overlay: nothing
// while the loader flag is down, the character on pass 1 only, none without its place.
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/animation/Skeleton.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/widgets/Widget_Animation.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/Screen_LoadingOverlay.h"
#include "game/screens/menus/Screen_Resume.h"
#include "game/screens/menus/Screen_Resume_Sandbox.h"
#include "tests/game/screens/GameplayTestSupport.h"
#include "tests/support/MessageCounter.h"

#include <string>

using namespace Vostrel;
using Tumbel::GameSettings;
using Tumbel::Screen_Resume;

namespace {

// The resume sandbox with its loads, ends and play-area events counted.
class CountingResumeSandbox : public Tumbel::Screen_Resume_Sandbox {
public:
    using Screen_Game::mReloadTransition;
    int loads = 0;
    int finalSteps = 0;
    int ends = 0;
    int plays = 0;

    void handleEvent(int widgetId, Widget::WidgetActionRet const& record, Widget* widget) override {
        plays += widgetId == W_PLAY_AREA;
        Screen_Resume_Sandbox::handleEvent(widgetId, record, widget);
    }

protected:
    void _loadLevelPart2() override {
        ++loads;
        Screen_Resume_Sandbox::_loadLevelPart2();
    }
    void _finalLoadStep() override {
        ++finalSteps;
        Screen_Resume_Sandbox::_finalLoadStep();
    }
    void _gameWon() override {
        ++ends;
        Screen_Resume_Sandbox::_gameWon();
    }
    void _gameLost() override {
        ++ends;
        Screen_Resume_Sandbox::_gameLost();
    }
};

struct SandboxMaker {
    void screenFromName(void* data) {
        auto* request = static_cast<ScreenLoaderRequest*>(data);
        if (request->name == Tumbel::SCREEN_GAME_SANDBOX) {
            request->screen = new CountingResumeSandbox();
        }
    }
};

class ResumeTest : public GameplayTest::GameplayGLTest {
protected:
    void SetUp() override {
        GameplayGLTest::SetUp();
        ScreenManager::addScreenLoader(mSandboxLoader, 5);
        GameSettings::currentLevelPackName = "LP_LEMONS";
    }
    void TearDown() override {
        ScreenManager::popResumeScreen();
        ScreenManager::removeScreenLoader(mSandboxLoader);
        TextManager::mCurrentLanguage = ENGLISH_NTSC;
        GameplayGLTest::TearDown();
    }
    static CountingResumeSandbox* level() {
        return dynamic_cast<CountingResumeSandbox*>(ScreenManager::getScreenWithName(Tumbel::SCREEN_GAME));
    }
    static Screen_Resume* overlay() {
        return dynamic_cast<Screen_Resume*>(ScreenManager::getScreenWithName(Tumbel::SCREEN_RESUME));
    }
    // The stack leaves the pair alone: the test runs both.
    static void run(int count) {
        for (int i = 0; i < count; ++i) {
            level()->update(GameplayTest::kFrame, false);
            overlay()->update(GameplayTest::kFrame, true);
        }
    }

    SandboxMaker mSandboxMaker;
    SharedPtr<Callback> mSandboxLoader = CreateMemberCallbackPtr(mSandboxMaker, &SandboxMaker::screenFromName);
};

} // namespace

TEST_F(ResumeTest, GoResumeBuildsThePairOverTheSandboxsResumeLevelWhichNeverEnds) {
    Tumbel::ScreenSettings::goResume(PropertyList());
    EXPECT_TRUE(ScreenManager::isResumeScreenPresent());
    EXPECT_EQ(ScreenManager::getScreenCount(), 0);
    ASSERT_NE(level(), nullptr);
    ASSERT_NE(overlay(), nullptr);
    EXPECT_TRUE(level()->isResumeScreen());
    ASSERT_NE(level()->getWorld(), nullptr);
    run(3);
    EXPECT_TRUE(level()->finishedLoading());
    EXPECT_EQ(level()->finalSteps, 1);
    EXPECT_EQ(ScreenManager::getScreenCount(), 0) << "no calendar, no results screen";
    // Both drawn, in both passes (the level in the last one); nothing ends it.
    GraphicsGL::bindFramebuffer(0);
    GraphicsGL::setViewport(0, 0, TestSupport::GLTestContext::kWidth, TestSupport::GLTestContext::kHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    for (int layer : {0, 1}) {
        level()->draw(layer);
        overlay()->draw(layer);
    }
    glFinish();
    TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/resume-view.png");
    // The logo's blue sign over the level.
    Color const sign = pixelAt(420, 200);
    EXPECT_GT(sign.b, 180) << int(sign.r) << " " << int(sign.g);
    EXPECT_LT(sign.r, 90);
    // The HUD and the camera slider are hidden after the final step (the title, which its
    // own animation shows, before every pass).
    for (int id : {100, 101, 102, 105, 106, 110, 120, 200, 210, 211, 212, 230}) {
        Widget* w = level()->getWidgetManager()->getWidget(id);
        EXPECT_TRUE(!w || !w->isVisible()) << id;
    }
    run(300);
    EXPECT_EQ(level()->ends, 0);
    EXPECT_FALSE(level()->isLevelEnded());
    EXPECT_EQ(ScreenManager::getScreenWithName(Tumbel::SCREEN_RESULTS_PORTAL), nullptr);

    // The resume button asks the platform; nobody answers here.
    TestSupport::MessageCounter messages;
    overlay()->handleEvent(1016, Widget::WidgetActionRet(), nullptr);
    EXPECT_EQ(messages.seen[MID_ResumeScreenButtonAction], 1);
    // 230 reloads the level below, found at the press.
    int const loads = level()->loads;
    overlay()->handleEvent(230, Widget::WidgetActionRet(), nullptr);
    EXPECT_NE(level()->mReloadTransition, nullptr);
    run(60);
    EXPECT_EQ(level()->loads, loads + 1);
    EXPECT_EQ(level()->ends, 0);
    // Without a gameplay screen the press does nothing.
    ScreenManager::popResumeScreen();
    Screen_Resume alone;
    alone.enter();
    alone.handleEvent(230, Widget::WidgetActionRet(), nullptr);
}

TEST_F(ResumeTest, TheLogoFollowsTheLanguage) {
    struct Row {
        Language language;
        char const* path;
    } const rows[] = {
        {ENGLISH_NTSC, "/Tumbel/Textures/KPZ_Logo_en.webp"},
        {SPANISH_NTSC, "/Tumbel/Textures/KPZ_Logo_en.webp"},
        {JAPANESE, "/Tumbel/Textures/KPZ_Logo_en.webp"},
        {PORTUGUESE_BRAZILIAN, "/Tumbel/Textures/KPZ_Logo_en.webp"},
        {RUSSIAN, "/Tumbel/Textures/KPZ_Logo_ru.webp"},
        {CHINESE_SIMPLIFIED, "/Tumbel/Textures/KPZ_Logo_zh.webp"},
        {CHINESE_TRADITIONAL, "/Tumbel/Textures/KPZ_Logo_zh.webp"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.path);
        TextManager::mCurrentLanguage = row.language;
        EXPECT_EQ(Screen_Resume::_logoPathForLanguage(TextManager::getISOCodeForCurrentLanguage()), row.path);
        Screen_Resume screen;
        screen.enter();
        Widget* logo = screen.getWidgetManager()->getWidget(101);
        ASSERT_NE(logo, nullptr);
        ASSERT_TRUE(logo->getTexture(0));
        EXPECT_EQ(logo->getTexture(0)->getFileName(), row.path);
    }
}

TEST_F(ResumeTest, ATapPassesThroughTheOverlayToTheLevel) {
    // On the stack the overlay stands over the level and takes no touch for itself.
    PropertyList properties;
    properties["Level"] = "lemons_sandbox_resume.png";
    properties["ResumeScreen"] = true;
    ScreenManager::pushScreen(Tumbel::SCREEN_GAME_SANDBOX, properties);
    ScreenManager::pushScreen(Tumbel::SCREEN_RESUME);
    ScreenManager::commitScreenChanges();
    frames(3);
    EXPECT_EQ(stackNames(), (std::vector<unsigned int>{Tumbel::SCREEN_GAME, Tumbel::SCREEN_RESUME}));
    EXPECT_FALSE(overlay()->consumesInput());
    ASSERT_NE(level(), nullptr);
    int const before = level()->plays;
    ScreenManager::touchDown(0, Vector2(0.3f, 0.7f));
    frames(2);
    ScreenManager::touchUp(0, Vector2(0.3f, 0.7f));
    frames(2);
    EXPECT_GT(level()->plays, before);
}

TEST_F(ResumeTest, TheLoadingOverlayShowsItsCharacterOnlyWhileTheLoaderRuns) {
    ScreenManager::mLoadingThreadIsRunning = false;
    ScreenManager::initLoadingOverlay(Tumbel::SCREEN_LOADING_OVERLAY);
    ScreenManager::initLoadingOverlay(Tumbel::SCREEN_LOADING_OVERLAY);
    // Flag down: the frame loop's calls change nothing and draw nothing.
    auto blank = [this](char const* name) {
        GraphicsGL::bindFramebuffer(0);
        GraphicsGL::setViewport(0, 0, TestSupport::GLTestContext::kWidth, TestSupport::GLTestContext::kHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ScreenManager::loadingOverlayDraw();
        glFinish();
        TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/" + name);
        int lit = 0;
        for (int y = 540; y < 720; y += 4) {
            for (int x = 1000; x < 1280; x += 4) {
                Color const c = pixelAt(x, y);
                lit += c.r + c.g + c.b > 60;
            }
        }
        return lit;
    };
    ScreenManager::loadingOverlayUpdate(0.5f);
    EXPECT_EQ(blank("overlay-flag-down.png"), 0);

    ScreenManager::mLoadingThreadIsRunning = true;
    for (int i = 0; i < 30; ++i) {
        ScreenManager::loadingOverlayUpdate(GameplayTest::kFrame);
    }
    int const shown = blank("overlay-flag-up.png");
    ScreenManager::mLoadingThreadIsRunning = false;
    EXPECT_GT(shown, 40);
    ScreenManager::requestDestroyLoadingOverlay();
    ScreenManager::update(0.0f);

    // Direct: pass 0 draws nothing; the character stands on its place at the kept scale.
    Tumbel::Screen_LoadingOverlay screen;
    screen.enter();
    auto* character = dynamic_cast<Widget_Animation*>(screen.getWidgetManager()->getWidget(101));
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(character->getIdleAnimationOrGroup(), "Group_Loading");
    EXPECT_EQ(character->getLocalPosition2D(), screen.getWidgetManager()->getWidget(100)->getLocalPosition2D());
    EXPECT_EQ(character->getLayer(), 5);
    ASSERT_NE(character->getActor().getSkeleton(), nullptr);
    EXPECT_NEAR(character->getActor().getSkeleton()->getLocalScale2D().x, 0.75f, 1e-5f);
    EXPECT_NEAR(character->getActor().getSkeleton()->getLocalScale2D().y, -0.75f, 1e-5f);
    ScreenManager::mLoadingThreadIsRunning = true;
    GraphicsGL::bindFramebuffer(0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    screen.draw(0);
    glFinish();
    ScreenManager::mLoadingThreadIsRunning = false;
    int lit = 0;
    for (int y = 540; y < 720; y += 4) {
        for (int x = 1000; x < 1280; x += 4) {
            lit += pixelAt(x, y).r > 20;
        }
    }
    EXPECT_EQ(lit, 0);
    EXPECT_FALSE(screen.messageRx(Message(MC_Game, MID_RequestVersion)));

    // A layout without the place: no character.
    Widget* place = screen.getWidgetManager()->getWidget(100);
    Widget* made = screen.getWidgetManager()->getWidget(101);
    screen.getWidgetManager()->removeWidget(made);
    delete made;
    screen.getWidgetManager()->removeWidget(place);
    delete place;
    screen._finishedLoadingWidgets(nullptr);
    EXPECT_EQ(screen.getWidgetManager()->getWidget(101), nullptr);
}
