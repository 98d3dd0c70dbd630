// Languages, the game fonts with their picture glyphs, the fluid textures and the sound
// list read again, over the built content and a copy of the template database.
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/FontManager.h"
#include "Vostrel/graphics/GLExtensions.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstants.h"
#include "platform/tvkit/TvkitTesting.h"
#include "tests/content/ContentGLTest.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/MessageCounter.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

using namespace Vostrel;
using Tumbel::GameSettings;

namespace {

using TestSupport::MessageCounter;

// Answers reads of the sound list with bytes that are no sound list.
class GarbledSoundList : public FileManager::FileHandler {
public:
    // Hands its own address to the file manager, so the destructor has to take it out again. The
    // handler is in force just as long as the object lives.
    GarbledSoundList() { FileManager::getInstancePtr()->addFileHandler(0, this); }
    ~GarbledSoundList() override { FileManager::getInstancePtr()->removeFileHandler(this); }
    void readFile(std::string const& name, SharedPtr<Callback> callback, PropertyList const& userData) override {
        // Reads of other files are reported as failed, with callback and user data passed along,
        // so only the sound list is garbled.
        if (name.find("Audio/sounds") == std::string::npos) {
            FileManager::getInstancePtr()->_readFail(name, this, callback, userData);
            return;
        }
        FileManager::getInstancePtr()->_readSuccess(name, this);
        static char const kBytes[] = "\x01\x02 no list";
        FileManager::ReadFileCallbackParameters answer;
        answer.mResult = FileManager::kResultRead;
        answer.mPath = name;
        // Leaves out the zero that ends the string literal.
        answer.mLength = sizeof kBytes - 1;
        // The buffer goes to the callback with the answer. Without a callback nobody would take
        // it, so it is freed below, with delete[] to match this new[].
        answer.mBuffer = new char[answer.mLength];
        std::copy(kBytes, kBytes + answer.mLength, answer.mBuffer);
        answer.mHandlerName = "TEST";
        // Points at the caller's own list, so it holds good only while the callback runs.
        answer.mUserData = &userData;
        if (callback) {
            callback->invoke(&answer);
        } else {
            delete[] answer.mBuffer;
        }
    }
    // Reports each name as not found, the sound list included; only reads of it are answered.
    void fileExists(std::string const& name, SharedPtr<Callback> callback, PropertyList const& userData) override {
        FileManager::getInstancePtr()->_existFail(name, this, callback, userData);
    }
};

// Gives each test the built content, its own copy of the database and an empty font manager, and
// afterwards clears the static state that the tests change.
class FontsAndFluidsTest : public ContentTest::ContentGLTest {
protected:
    void SetUp() override {
        // Returning here ends only the set-up and not the test, which is why each test looks at gl
        // before it does anything else.
        if (!setUpContent()) {
            return;
        }
        mountTextureArchive();
        ScreenCoord::sScreenSize = Vector2(1280, 720);
        GameSettings::ContentBasePath = ContentTest::contentDir();
        std::string const copy = mFolder.path() + "/tobbs.db";
        // The tests write settings and user data, so they work on a copy and the built database
        // stays as it is. Overwriting copes with a copy left by an earlier run.
        std::filesystem::copy_file(ContentTest::contentPath("/Tumbel/Data/tobbs.db"), copy,
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(DatabaseManager::openDatabase(copy));
        TextManager::mCurrentLanguage = ENGLISH_NTSC;
        // With no fonts left over, the first reloadGameFonts() of a test has to build them,
        // whatever language ran before.
        FontManager::getInstancePtr()->removeAllFonts();
    }
    void TearDown() override {
        // Closed while the scratch folder still exists: mFolder is destroyed with the fixture,
        // after this method.
        DatabaseManager::closeDatabase();
        SoundManager::teardown();
        TextManager::mCurrentLanguage = ENGLISH_NTSC;
        // The fluid descriptions start without textures in every other test.
        for (TumbelConstants::FluidDescription& fluid : TumbelConstants::FluidDescriptions) {
            fluid.texture1 = fluid.texture2 = fluid.texture3 = SharedPtr<Texture>();
        }
        // The hooks set by the tests capture a local counter by reference. That counter is gone by
        // now, so a later call through the hook would write to dead memory.
        GameSettings::hooks().reloadFont = nullptr;
        ContentGLTest::TearDown();
    }

    static BitmapFont* font(char const* name) { return FontManager::getInstancePtr()->getFont(name); }

    TestSupport::ScratchFolder mFolder{"fonts_and_fluids"};
};

} // namespace

TEST_F(FontsAndFluidsTest, NextLanguageCyclesTheSupportedListAndStoresTheChoice) {
    if (!gl) {
        return;
    }
    // Portuguese goes back to English, which closes the circle, and AMERICAN, which is not in the
    // supported list, also leads to English.
    struct Case {
        Language from;
        Language to;
    } const cases[] = {
        {PORTUGUESE_BRAZILIAN, ENGLISH_NTSC}, {RUSSIAN, KOREAN},       {AMERICAN, ENGLISH_NTSC},
        {GERMAN, SPANISH_NTSC},               {ENGLISH_NTSC, FRENCH_NTSC}, {KOREAN, PORTUGUESE_BRAZILIAN},
    };
    for (Case const& c : cases) {
        // A new counter for each case, so exactly one message per switch can be expected.
        MessageCounter messages;
        TextManager::mCurrentLanguage = c.from;
        GameSettings::nextLanguage();
        EXPECT_EQ(TextManager::mCurrentLanguage, c.to) << c.from;
        EXPECT_EQ(messages.seen[MID_ReloadLocalization], 1) << c.from;
        // The choice is stored as the language's name in the string column, while the number
        // column stays 0.
        DatabaseIterator it("SELECT EventValue, EventStringValue FROM UserData WHERE EventName = ?",
                            SqlValues{"PreferredLanguage"});
        ASSERT_TRUE(it.next());
        EXPECT_EQ(it.getIntAtIndex(0), 0);
        EXPECT_EQ(it.getStringAtIndex(1), TextManager::languageToString(c.to)) << c.from;
    }
    for (int value = 0; value < 14; ++value) {
        Language language = static_cast<Language>(value);
        // Only these three values are turned down. A language added within this range has to be
        // supported or named here.
        bool const expected = value != ENGLISH_PAL && value != FRENCH_PAL && value != AMERICAN;
        EXPECT_EQ(GameSettings::languageIsSupported(language), expected) << value;
    }
}

TEST_F(FontsAndFluidsTest, EachLanguageGetsItsFamilyWrapModeAndPictureGlyphSet) {
    if (!gl) {
        return;
    }
    struct Case {
        Language language;
        char const* face;
        bool wrapsAtCharacters;
        float starW, starH, starX, starY;
        bool copyright;
    } const cases[] = {
        {ENGLISH_NTSC, "Headline", false, 29, 42, 0, 0, false},
        {JAPANESE, "GothicJP", true, 23, 34, 0, -5, true},
        {KOREAN, "KoreanFont", true, 29, 42, 0, 0, true},
        {CHINESE_SIMPLIFIED, "RoundSC", true, 23, 34, 0, -5, true},
        {CHINESE_TRADITIONAL, "RoundTC", true, 23, 34, 0, -5, true},
        {RUSSIAN, "BlockRU", false, 29, 42, 0, 0, false},
    };
    int fontReloads = 0;
    GameSettings::hooks().reloadFont = [&fontReloads] { ++fontReloads; };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.face);
        TextManager::mCurrentLanguage = c.language;
        int const reloadsBefore = fontReloads;
        GameSettings::reloadGameFonts();
        // Each case has another face than the one before, so each one must reload the fonts, and
        // the hook must run once for it and not once per font.
        EXPECT_EQ(fontReloads, reloadsBefore + 1);
        for (char const* name : {"normal", "outlined", "outlined-huge-numbers"}) {
            ASSERT_NE(font(name), nullptr) << name;
            EXPECT_TRUE(font(name)->isLoaded()) << name;
            EXPECT_EQ(font(name)->getWrapMode() != BitmapFont::WRAP_WORDS, c.wrapsAtCharacters) << name;
        }
        // Fonts are looked up by their role, such as "normal", but getName() gives the face behind
        // it.
        EXPECT_EQ(font("normal")->getName(), c.face);
        BitmapFont::GlyphInfo const* star = font("normal")->findGlyph(9734);
        ASSERT_NE(star, nullptr);
        EXPECT_FLOAT_EQ(star->width, c.starW);
        EXPECT_FLOAT_EQ(star->height, c.starH);
        EXPECT_FLOAT_EQ(star->xOffset, c.starX);
        EXPECT_FLOAT_EQ(star->yOffset, c.starY);
        EXPECT_EQ(font("normal")->findGlyph(169) != nullptr && font("normal")->findGlyph(169)->width == 29.0f,
                  c.copyright);
        // The social marks take the size of the outlined 'O'.
        BitmapFont::GlyphInfo const* letter = font("outlined")->findGlyph('O');
        BitmapFont::GlyphInfo const* mark = font("outlined")->findGlyph(10030);
        ASSERT_NE(letter, nullptr);
        ASSERT_NE(mark, nullptr);
        EXPECT_FLOAT_EQ(mark->height, letter->height);
        // The mark advances by the letter's height and not by its width.
        EXPECT_FLOAT_EQ(mark->xAdvance, letter->height);
        EXPECT_NE(font("normal")->findGlyph(8364), nullptr);
        EXPECT_NE(font("outlined")->findGlyph(10047), nullptr);
    }
}

TEST_F(FontsAndFluidsTest, SwitchingBetweenLanguagesOfOneFamilyTouchesNoFont) {
    if (!gl) {
        return;
    }
    // Builds the fonts for English first. The hook is set only after this, so the counter sees
    // nothing but the switch to German.
    GameSettings::reloadGameFonts();
    BitmapFont* normal = font("normal");
    BitmapFont* outlined = font("outlined");
    ASSERT_NE(normal, nullptr);
    size_t const glyphs = normal->getNumGlyphs();
    int fontReloads = 0;
    GameSettings::hooks().reloadFont = [&fontReloads] { ++fontReloads; };
    TextManager::mCurrentLanguage = GERMAN;
    GameSettings::reloadGameFonts();
    EXPECT_EQ(font("normal"), normal);
    EXPECT_EQ(font("outlined"), outlined);
    // The same pointer could still hide picture glyphs added a second time; an unchanged count
    // rules that out.
    EXPECT_EQ(normal->getNumGlyphs(), glyphs);
    EXPECT_EQ(fontReloads, 0);
}

TEST_F(FontsAndFluidsTest, ALabelBuiltBeforeASwitchStillDrawsAfterIt) {
    if (!gl) {
        return;
    }
    GameSettings::reloadGameFonts();
    Widget_Label label(1, Vector2(640, 360), Vector2(600, 100), SharedPtr<Texture>(), "Tumbel", "normal", 0.0f,
                       Widget_Label::VALIGN_CENTER, Widget_Label::HALIGN_CENTER);
    label.mTextColor = Color::White;
    // The label keeps this pointer over the switch of language, so the old font has to stay usable
    // although "normal" then names another one.
    BitmapFont* before = label.getFont();
    ASSERT_NE(before, nullptr);
    TextManager::mCurrentLanguage = JAPANESE;
    GameSettings::reloadGameFonts();
    ASSERT_NE(font("normal"), before);

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel with y running downwards, so the label centred on (640, 360) lands in
    // the middle of the screen.
    glOrthof(0, 1280, 720, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
    label.draw(&batch);
    batch.flush();
    std::vector<uint8_t> pixels(1280 * 720 * 4);
    glReadPixels(0, 0, 1280, 720, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    size_t lit = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        // White text on black makes the red channel enough, and the threshold of 64 leaves out
        // faint edges.
        lit += pixels[i] > 64 ? 1 : 0;
    }
    EXPECT_GT(lit, 200u) << "the label draws with the font it was built with";
    // A label built now takes the new font.
    label.reloadFont();
    EXPECT_EQ(label.getFont(), font("normal"));
}

TEST_F(FontsAndFluidsTest, FluidDescriptionsShareTheWaterCloudAndTheWaterAlphaTextures) {
    if (!gl) {
        return;
    }
    using namespace TumbelConstants;
    GameSettings::loadFluidTextures();
    // Holding both textures here keeps them alive through the reload below, so the pointer
    // comparison after it can't be fooled by a reused address.
    SharedPtr<Texture> const cloud = FluidDescriptions[FLUID_WATER].texture1;
    SharedPtr<Texture> const alpha = FluidDescriptions[FLUID_WATER].texture3;
    ASSERT_TRUE(cloud);
    ASSERT_TRUE(alpha);
    EXPECT_NE(cloud.get(), alpha.get());
    EXPECT_EQ(cloud.get(), TextureManager::getManager()->getTexture("/Tumbel/Textures/water_cloud.webp").get());
    EXPECT_EQ(alpha.get(), TextureManager::getManager()->getTexture("/Tumbel/Textures/water_alpha.webp").get());
    // If loading failed, the fluids and the manager could both hand out the error texture and the
    // equal pointers above would prove nothing.
    EXPECT_NE(cloud.get(), TextureManager::getManager()->getErrorTexture().get());
    for (int type = 0; type < NUM_FLUID_TYPES; ++type) {
        EXPECT_EQ(FluidDescriptions[type].texture1.get(), cloud.get()) << type;
        EXPECT_EQ(FluidDescriptions[type].texture2.get(), cloud.get()) << type;
        EXPECT_EQ(FluidDescriptions[type].texture3.get(), alpha.get()) << type;
    }
    GameSettings::reloadFluidTextures();
    // The reload must refresh the same texture object, since other holders keep pointing to it;
    // the width shows that it has content.
    EXPECT_EQ(FluidDescriptions[FLUID_CLOUD].texture3.get(), alpha.get());
    EXPECT_GT(alpha->getWidth(), 0u);
}

TEST_F(FontsAndFluidsTest, ReinitialisingTheSoundsAppliesTheStoredSwitches) {
    if (!gl) {
        return;
    }
    tvkit::testing::FakePlatform fake;
    SoundManager* sound = SoundManager::getInstancePtr();
    // The start values differ from the expected results wherever a change is expected. Music is
    // stored as off and the voice row is missing, which has to count as on.
    ASSERT_TRUE(DatabaseManager::updateEntry("Settings", "Value = 0", "Name = ?", SqlValues{"MusicOn"}));
    ASSERT_TRUE(DatabaseManager::deleteEntry("Settings", "Name = ?", SqlValues{"VoiceOn"}));
    sound->setVoiceVolume(0.25f);
    sound->setSoundVolume(0.5f);
    sound->mRequestedMusicGroup = -1;
    GameSettings::voiceOn = false;
    {
        MessageCounter messages;
        GameSettings::reinitializeSoundManager();
        EXPECT_EQ(messages.seen[MID_SoundsLoaded], 1);
    }
    EXPECT_TRUE(GameSettings::soundOn);
    EXPECT_FLOAT_EQ(sound->getSoundVolume(), 1.0f);
    EXPECT_FALSE(GameSettings::musicOn);
    EXPECT_FLOAT_EQ(sound->getMusicVolume(), 0.0f);
    // With music off no group is asked for, so the -1 set above stays.
    EXPECT_EQ(sound->mRequestedMusicGroup, -1);
    EXPECT_TRUE(GameSettings::voiceOn);
    // The voice is switched on but keeps its volume of 0.25, while the sound volume goes from 0.5
    // to 1.
    EXPECT_FLOAT_EQ(sound->getVoiceVolume(), 0.25f);
    EXPECT_EQ(sound->getSoundGroups().count(141), 1u);

    // Music on: the menu music is asked for.
    ASSERT_TRUE(DatabaseManager::updateEntry("Settings", "Value = 1", "Name = ?", SqlValues{"MusicOn"}));
    GameSettings::reinitializeSoundManager();
    EXPECT_TRUE(GameSettings::musicOn);
    EXPECT_EQ(sound->mRequestedMusicGroup, TumbelConstants::MUSIC_MENU);

    // An unreadable list changes nothing and says nothing.
    SoundManager::teardown();
    // The teardown made the old pointer useless, so the instance is fetched again. It starts
    // without sound groups, which the last check relies on.
    sound = SoundManager::getInstancePtr();
    sound->setMusicVolume(0.3f);
    // The database still says that music is on, so this would turn true if the switches were
    // applied in spite of the unreadable list.
    GameSettings::musicOn = false;
    GarbledSoundList garbled;
    MessageCounter messages;
    GameSettings::reinitializeSoundManager();
    EXPECT_EQ(messages.seen[MID_SoundsLoaded], 0);
    EXPECT_FALSE(GameSettings::musicOn);
    EXPECT_FLOAT_EQ(sound->getMusicVolume(), 0.3f);
    EXPECT_TRUE(sound->getSoundGroups().empty());
    // Done here while the fake platform, a local of this test, still exists; the teardown in the
    // fixture comes only after it is gone.
    SoundManager::teardown();
}
