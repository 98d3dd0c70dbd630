// Languages and the game's fonts: stepping to the next supported language, the three
// font families registered for the current language with the picture glyphs that texts
// embed as characters, and wrapping a label's text to its box.
#include "game/settings/GameSettings.h"

#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/Rect.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/FontManager.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/widgets/Widget_Label.h"

#include <algorithm>
#include <iterator>

namespace Tumbel {

using Vostrel::BitmapFont;
using Vostrel::FontManager;
using Vostrel::Language;
using Vostrel::TextManager;
using Vostrel::Vector2;

namespace {

char const* const kTag = "GameSettings";
char const* const kFontFolder = "/Tumbel/Fonts/";
// Fonts are registered and fetched under these three names. Each language's files go in under the
// same names, so code that asks for "normal" or "outlined" does not depend on the language.
char const* const kNormal = "normal";
char const* const kOutlined = "outlined";
char const* const kHugeNumbers = "outlined-huge-numbers";

// The files of one family, given relative to kFontFolder.
struct FontFamily {
    char const* normal;
    char const* outlined;
    char const* hugeNumbers;
    // reloadGameFonts() compares this with the name the registered "normal" font reports, to tell
    // whether the family is already in place. If the two differed for a loaded family, each call
    // would register its fonts again.
    char const* face; // the face name of the "normal" file
};

FontFamily const kHeadline = {"Headline.fnt", "Headline-outline.fnt", "Headline-outline-huge.fnt", "Headline"};

// Languages without a case of their own share kHeadline. The result refers to static data, so
// callers may keep the reference.
FontFamily const& familyOf(int language) {
    static FontFamily const kJapanese = {"japanese.fnt", "japanese-outline.fnt", "japanese-outline-huge.fnt",
                                         "GothicJP"};
    static FontFamily const kKorean = {"KoreanFont.fnt", "KoreanFont-outline.fnt", "KoreanFont-outline-huge.fnt",
                                       "KoreanFont"};
    static FontFamily const kChineseSimple = {"ChineseSimple-26.fnt", "ChineseSimple-26-outline.fnt",
                                              "ChineseSimple-50-outline.fnt", "RoundSC"};
    static FontFamily const kChineseTrad = {"ChineseTrad-26.fnt", "ChineseTrad-26-outline.fnt",
                                            "ChineseTrad-50-outline.fnt", "RoundTC"};
    static FontFamily const kRussian = {"russian.fnt", "russian-outline.fnt", "russian-outline-huge.fnt", "BlockRU"};
    switch (language) {
    case Vostrel::JAPANESE:
        return kJapanese;
    case Vostrel::KOREAN:
        return kKorean;
    case Vostrel::CHINESE_SIMPLIFIED:
        return kChineseSimple;
    case Vostrel::CHINESE_TRADITIONAL:
        return kChineseTrad;
    case Vostrel::RUSSIAN:
        return kRussian;
    default:
        return kHeadline;
    }
}

// Japanese, Korean and the two Chinese: texts break between any two characters.
bool wrapsAtCharacters(int language) {
    // This is a range test and rests on the order of the Language enumerators: a value placed
    // between JAPANESE and CHINESE_TRADITIONAL is treated as wrapping at characters too.
    return language >= Vostrel::JAPANESE && language <= Vostrel::CHINESE_TRADITIONAL;
}

// One picture glyph. A size of kLetterO takes the height of the "outlined" font's 'O'
// for the size (both axes) and the advance, and that glyph's offset for the offset.
float const kLetterO = -1.0f;

// A row names its target font, the character code to claim there, the image and its metrics. The
// same code can stand in both fonts, as 10031 does, with a separate row for each.
struct PictureGlyph {
    bool outlined;
    unsigned code;
    char const* image;
    // The part of the image to show, measured from its corner at 0, 0.
    float sourceW, sourceH;
    // The size handed to the font, which may differ from the source: set A's star takes 29 by 42
    // from its image but is registered as 23 by 34, while set B keeps 29 by 42.
    float width, height;
    float offsetX, offsetY;
    float advance;
};

// Kept out of both sets because it follows wrapsAtCharacters() instead: Korean gets it although
// its other picture glyphs come from set B.
PictureGlyph const kCopyright = {false, 169, "circle-c.png", 29, 28, 29, 28, 0, 0, 30};

// Set A: Japanese and the two Chinese.
PictureGlyph const kSetA[] = {
    {false, 9734, "star_char.png", 29, 42, 23, 34, 0, -5, 29},
    {false, 9760, "evil_gnome_char.png", 29, 40, 29, 40, 0, 0, 29},
    {false, 9856, "file_char.png", 38, 40, 31, 32, 0, -5, 38},
    {false, 9832, "minion_char.png", 29, 40, 29, 40, 0, 0, 29},
    {false, 10031, "twitter_char_white-22.png", 40, 29, 40, 29, -8, -4, 40},
    {true, 10031, "twitter_char_white_outlined-22.png", 40, 29, 40, 29, -8, -4, 40},
    {false, 10030, "facebook_char.png", 32, 32, kLetterO, kLetterO, 0, 0, 0},
    {true, 10030, "facebook_char.png", 32, 32, kLetterO, kLetterO, 0, 0, 0},
    {false, 36, "currency_dollar-22.png", 14, 20, 14, 20, 0, 5, 14},
    {false, 8364, "currency_euro-22.png", 19, 22, 19, 22, -1, 4, 17},
    {false, 165, "currency_yen-22.png", 16, 20, 16, 20, -1, 4, 17},
    {false, 163, "currency_pound-22.png", 14, 20, 14, 20, 0, 5, 15},
    {true, 9992, "language.png", 32, 32, kLetterO, kLetterO, 0, 0, 0},
    {true, 10047, "fizzle.png", 32, 32, kLetterO, kLetterO, 0, 0, 0},
};

// Set B: every other language.
PictureGlyph const kSetB[] = {
    {false, 9734, "star_char.png", 29, 42, 29, 42, 0, 0, 29},
    {false, 9760, "evil_gnome_char.png", 29, 40, 29, 40, 0, 0, 29},
    {false, 9856, "file_char.png", 38, 40, 38, 40, 0, 0, 38},
    {false, 9832, "minion_char.png", 29, 40, 29, 40, 0, 0, 29},
    {false, 10031, "twitter_char_white.png", 50, 36, 50, 36, -8, 1, 50},
    {true, 10031, "twitter_char_white_outlined.png", 50, 36, 50, 36, -8, 1, 50},
    {true, 10030, "facebook_char.png", 32, 32, kLetterO, kLetterO, 0, 0, 0},
    {false, 10030, "facebook_char.png", 32, 32, kLetterO, kLetterO, 0, 0, 0},
    {true, 9992, "language.png", 32, 32, kLetterO, kLetterO, 0, 0, 0},
    {true, 10047, "fizzle.png", 32, 32, kLetterO, kLetterO, 0, 0, 0},
    {false, 36, "currency_dollar-34.png", 18, 26, 18, 26, 0, 7, 17},
    {false, 8364, "currency_euro-34.png", 22, 27, 22, 27, -2, 6, 19},
    {false, 165, "currency_yen-34.png", 22, 27, 22, 27, -2, 6, 19},
    {false, 163, "currency_pound-34.png", 19, 27, 19, 27, -1, 7, 17},
};

// Adds the glyph to the font object now registered under the row's font name, so the fonts have to
// be registered first, and a newly registered font needs its glyphs added again. A row that can't
// be placed is logged and skipped, and the rows after it still go in.
void addPictureGlyph(PictureGlyph const& row) {
    FontManager* fonts = FontManager::getInstancePtr();
    BitmapFont* font = fonts->getFont(row.outlined ? kOutlined : kNormal);
    if (!font) {
        Vostrel::Logger::printf(kTag, 4, "GameSettings - no font [%s] for the picture glyph %u\n",
                                row.outlined ? kOutlined : kNormal, row.code);
        return;
    }
    Vector2 size(row.width, row.height);
    Vector2 offset(row.offsetX, row.offsetY);
    float advance = row.advance;
    // Only the width is tested for the marker; the row's height, offset and advance are then
    // ignored. The exact comparison holds because the constant is copied unchanged. With an 'O' 30
    // high at offset (1, 4), the glyph becomes 30 by 30 at (1, 4) with an advance of 30.
    if (row.width == kLetterO) {
        // The glyph as tall as the outlined 'O', where that letter sits.
        BitmapFont* outlined = fonts->getFont(kOutlined);
        // The letter comes from the outlined font even when the glyph goes into "normal", so a
        // picture present in both fonts has the same size in each.
        BitmapFont::GlyphInfo const* letter = outlined ? outlined->findGlyph('O') : nullptr;
        if (!letter) {
            Vostrel::Logger::printf(kTag, 4, "GameSettings - no outlined 'O' to size the picture glyph %u\n",
                                    row.code);
            return;
        }
        size = Vector2(letter->height, letter->height);
        offset = Vector2(letter->xOffset, letter->yOffset);
        advance = letter->height;
    }
    Vostrel::SharedPtr<Vostrel::Texture> texture = Vostrel::TextureManager::getManager()->getTexture(
        std::string(kFontFolder) + row.image, Vostrel::SharedPtr<Vostrel::Callback>(),
        Vostrel::FileManager::PP_TryPlatformTags, false);
    font->addGlyphKey(row.code, Vostrel::Rect(0.0f, 0.0f, row.sourceW, row.sourceH), size, offset, advance,
                      texture);
}

} // namespace

// Searches the whole of mLanguageList; the argument is only read.
bool GameSettings::languageIsSupported(Language& language) {
    return std::find(std::begin(mLanguageList), std::end(mLanguageList), int(language)) != std::end(mLanguageList);
}

void GameSettings::nextLanguage() {
    int const* current = std::find(std::begin(mLanguageList), std::end(mLanguageList),
                                   int(TextManager::mCurrentLanguage));
    // Takes the entry after the current one. A current language that is not in the list starts at
    // entry 0, and reaching mLanguageCount wraps round: with a count of 10, index 9 gives 10 and
    // so 0.
    size_t next = current == std::end(mLanguageList) ? 0 : size_t(current - std::begin(mLanguageList)) + 1;
    if (next >= size_t(mLanguageCount)) {
        next = 0;
    }
    Language language = static_cast<Language>(mLanguageList[next]);
    // Any entry whose ISO code is "es" is stored as SPANISH_NTSC. The next step searches for that
    // value, so it has to be in the list for the round to continue from there; otherwise it starts
    // over at the first entry.
    if (TextManager::getISOCodeForLanguage(language) == "es") {
        language = Vostrel::SPANISH_NTSC;
    }
    // Set before the broadcast, so that whoever handles the reload message and reads
    // mCurrentLanguage finds the new language.
    TextManager::mCurrentLanguage = language;
    Vostrel::Message const message(16, Vostrel::MID_ReloadLocalization);
    Vostrel::BroadcastManager::getInstancePtr()->messageTx(message);
    setLanguageInDB();
}

// Brings the registered fonts in line with the current language. The order matters: the fonts are
// registered, then given their wrap mode and picture glyphs, and the hook runs last, when they are
// complete.
void GameSettings::reloadGameFonts() {
    FontManager* fonts = FontManager::getInstancePtr();
    fonts->setImageBasePath(kFontFolder);
    int const language = TextManager::mCurrentLanguage;
    FontFamily const& family = familyOf(language);
    BitmapFont const* normal = fonts->getFont(kNormal);
    // With the right family in place nothing is done, and the hook is not run either. Comparing
    // the face is enough for the glyphs too, because languages that share a family also share a
    // glyph set. On a first call there is no "normal" font yet and the work goes ahead.
    if (normal && normal->getName() == family.face) {
        return;
    }

    // Registering under the same names keeps the fonts they replace alive: labels built
    // before the switch still point at them.
    std::string const folder = kFontFolder;
    std::pair<char const*, char const*> const files[] = {
        {kNormal, family.normal}, {kOutlined, family.outlined}, {kHugeNumbers, family.hugeNumbers}};
    for (auto const& file : files) {
        fonts->addFont(file.first, folder + file.second);
        BitmapFont* font = fonts->getFont(file.first);
        // The mode belongs to the font object, so it is set on each newly registered font. Other
        // languages leave the font's own mode as it is.
        if (font && wrapsAtCharacters(language)) {
            font->setWrapMode(0);
        }
    }

    if (wrapsAtCharacters(language)) {
        addPictureGlyph(kCopyright);
    }
    bool const setA = language == Vostrel::JAPANESE || language == Vostrel::CHINESE_SIMPLIFIED ||
                      language == Vostrel::CHINESE_TRADITIONAL;
    if (setA) {
        for (PictureGlyph const& row : kSetA) {
            addPictureGlyph(row);
        }
    } else {
        for (PictureGlyph const& row : kSetB) {
            addPictureGlyph(row);
        }
    }

    if (hooks().reloadFont) {
        hooks().reloadFont();
    }
}

// Wraps the label's text with the "normal" font and stores both the wrapped text and the scale
// that goes with it.
void GameSettings::wrapTextInLabel(Vostrel::Widget_Label* label) {
    BitmapFont* font = FontManager::getInstancePtr()->getFont(kNormal);
    // The line height is a divisor below, so a font reporting zero or less leaves the label
    // untouched, as does a missing label or font.
    if (!label || !font || font->getLineHeight() <= 0.0f) {
        return;
    }
    Vector2 const size = label->getSize();
    // The text has to fit inside the padding, not the label's full size.
    Vector2 const box(size.x - label->mPaddingLeft - label->mPaddingRight,
                      size.y - label->mPaddingTop - label->mPaddingBottom);
    float const width = Vostrel::ScreenCoord::getScreenResolution().x;
    // Grows from 1 at a screen width of 320 to 2 at 720 and is held at those ends: a width of 520
    // gives 1 + 200 / 400 = 1.5, and 1000 still gives 2.
    float const factor = 1.0f + std::min(1.0f, std::max(0.0f, (width - 320.0f) / 400.0f));
    // At this scale one line is DESIRED_TEXT_LINE_HEIGHT times the factor high, whatever the
    // font's own line height.
    float const startScale = TumbelConstants::DESIRED_TEXT_LINE_HEIGHT / font->getLineHeight() * factor;
    // A separate variable, since the label takes whatever value it holds after the wrapping call,
    // while startScale keeps the computed one.
    float scale = startScale;
    std::string const wrapped = font->wrapStringInSize(scale, label->getText(), startScale, box);
    label->setText(wrapped);
    label->mMaxTextScale = scale;
    label->mTextScale = scale;
    // Comes last, once the text and its scale are both in place.
    label->_setTextTopLeft();
}

} // namespace Tumbel
