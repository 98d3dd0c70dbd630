// The baked fonts and the texture archive as built: well-formed, complete for the
// texts of their language, and readable with the libraries the engine reads them with.
#include "ContentTestHelpers.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/graphics/ImageDecoders.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unzip.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using ContentTest::contentPath;
using ContentTest::readFile;

// What loadFont gathers from one font file. It appends to pageFiles and chars, so each load needs
// a fresh object. The sizes start at 0, so a file without a "common" element fails the checks for
// a positive line height and base.
struct BakedFont {
    std::string face;
    int lineHeight = 0, base = 0, scaleW = 0, scaleH = 0, pages = 0;
    std::vector<std::string> pageFiles;
    std::set<uint32_t> chars;
};

// A missing attribute gives -1, which lets the callers' range checks (x >= 0, page >= 0) catch it
// without a separate test. Text that is not a number gives 0.
int intProp(xmlNodePtr node, const char* name) {
    xmlChar* value = xmlGetProp(node, BAD_CAST name);
    const int result = value ? std::atoi(reinterpret_cast<const char*>(value)) : -1;
    // xmlGetProp returns a copy that the caller has to free, so the number is taken out first.
    xmlFree(value);
    return result;
}

// A missing attribute and an empty one both give an empty string. The text is copied into the
// result before libxml's buffer is freed.
std::string textProp(xmlNodePtr node, const char* name) {
    xmlChar* value = xmlGetProp(node, BAD_CAST name);
    const std::string result = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return result;
}

// The node type is tested first because the children of an element also include the whitespace
// between tags and any comments, as nodes of their own.
bool named(xmlNodePtr node, const char* name) {
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0;
}

// Reads a font file and checks every glyph lies on its page.
void loadFont(const std::string& file, BakedFont& font) {
    // A failed ASSERT returns from this function only; the calling test goes on with a partly
    // filled font. ASSERT also needs a void function, hence the font as an output parameter.
    std::string bytes;
    ASSERT_TRUE(readFile(contentPath("/Tumbel/Fonts/" + file), bytes)) << file;
    // XML_PARSE_NONET keeps the parser from fetching anything over the network. The file name only
    // labels the document, as the data comes from memory.
    xmlDocPtr doc = xmlReadMemory(bytes.data(), int(bytes.size()), file.c_str(), nullptr, XML_PARSE_NONET);
    ASSERT_NE(nullptr, doc) << file;
    xmlNodePtr root = xmlDocGetRootElement(doc);
    ASSERT_TRUE(root && named(root, "font")) << file;
    // One pass in document order, so "common" has to come before "chars": the glyph checks use its
    // page size and page count. With the order swapped, pages would still be 0 and even a glyph on
    // page 0 would fail.
    for (xmlNodePtr n = root->children; n; n = n->next) {
        if (named(n, "info")) {
            font.face = textProp(n, "face");
        } else if (named(n, "common")) {
            font.lineHeight = intProp(n, "lineHeight");
            font.base = intProp(n, "base");
            font.scaleW = intProp(n, "scaleW");
            font.scaleH = intProp(n, "scaleH");
            font.pages = intProp(n, "pages");
        } else if (named(n, "pages")) {
            for (xmlNodePtr p = n->children; p; p = p->next) {
                if (named(p, "page")) {
                    font.pageFiles.push_back(textProp(p, "file"));
                }
            }
        } else if (named(n, "chars")) {
            for (xmlNodePtr c = n->children; c; c = c->next) {
                if (!named(c, "char")) {
                    continue;
                }
                const int id = intProp(c, "id"), x = intProp(c, "x"), y = intProp(c, "y");
                const int w = intProp(c, "width"), h = intProp(c, "height"), page = intProp(c, "page");
                // A glyph may touch the edge but not cross it: on a page 512 wide, x 500 with
                // width 12 ends at 512 and passes, width 13 fails. Zero width or height is
                // allowed, for glyphs with nothing to draw.
                EXPECT_TRUE(x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= font.scaleW &&
                            y + h <= font.scaleH)
                    << file << " glyph " << id << " leaves its page";
                // Pages count from 0, so a font with 2 pages accepts 0 and 1.
                EXPECT_TRUE(page >= 0 && page < font.pages) << file << " glyph " << id;
                EXPECT_GE(intProp(c, "xadvance"), 0) << file << " glyph " << id;
                font.chars.insert(uint32_t(id));
            }
        }
    }
    // Everything needed has been copied into font by now, so the tree can go.
    xmlFreeDoc(doc);

    EXPECT_GT(font.lineHeight, 0) << file;
    EXPECT_GT(font.base, 0) << file;
    // A missing page count is -1, which becomes a huge size_t here and cannot match the list.
    ASSERT_EQ(size_t(font.pages), font.pageFiles.size()) << file;
    for (const std::string& page : font.pageFiles) {
        std::string png;
        int width = 0, height = 0;
        ASSERT_TRUE(readFile(contentPath("/Tumbel/Fonts/" + page), png)) << page;
        ASSERT_TRUE(ContentTest::pngSize(png, width, height)) << page;
        // The glyphs were checked against the declared page size; this ties that size to the real
        // image, so together they show that each glyph lies inside its picture.
        EXPECT_EQ(font.scaleW, width) << page;
        EXPECT_EQ(font.scaleH, height) << page;
    }
}

// Every character of one language column of the string table.
std::set<uint32_t> charactersOf(const std::string& language) {
    std::string bytes;
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(readFile(contentPath("/Tumbel/Script/TQ.txt"), bytes));
    const ContentTest::TextTable table = ContentTest::parseTextTable(bytes);
    const int column = table.column(language);
    std::set<uint32_t> chars;
    for (const auto& row : table.rows) {
        // A new list for each row. Rows too short to reach the column, or whose text does not
        // decode, add nothing. The set keeps each character once: "Loading..." adds eight, as the
        // dot counts a single time.
        std::vector<uint32_t> codes;
        if (column > 0 && int(row.size()) > column && ContentTest::decodeUTF8(row[column], codes)) {
            chars.insert(codes.begin(), codes.end());
        }
    }
    return chars;
}

TEST(BakedFonts, EveryFontIsCompleteForTheTextsOfItsLanguages) {
    struct Expected {
        const char* file;
        const char* face;
        const char* language; // whose every text the font must draw; null for the number fonts
    };
    // The Latin fonts draw every Latin-script language.
    const std::vector<std::string> latin = {"english", "french", "italian", "german", "spanish",
                                            "brazilianportuguese"};
    const Expected fonts[] = {
        {"Headline.fnt", "Headline", "english"},
        {"Headline-outline.fnt", "Headline", "english"},
        {"Headline-outline-huge.fnt", "Headline", nullptr},
        {"russian.fnt", "BlockRU", "russian"},
        {"russian-outline.fnt", "BlockRU", "russian"},
        {"russian-outline-huge.fnt", "BlockRU", nullptr},
        {"japanese.fnt", "GothicJP", "japanese"},
        {"japanese-outline.fnt", "GothicJP", "japanese"},
        {"japanese-outline-huge.fnt", "GothicJP", nullptr},
        {"KoreanFont.fnt", "KoreanFont", "korean"},
        {"KoreanFont-outline.fnt", "KoreanFont", "korean"},
        {"KoreanFont-outline-huge.fnt", "KoreanFont", nullptr},
        {"ChineseSimple-26.fnt", "RoundSC", "chinesesimple"},
        {"ChineseSimple-26-outline.fnt", "RoundSC", "chinesesimple"},
        {"ChineseSimple-50-outline.fnt", "RoundSC", nullptr},
        {"ChineseTrad-26.fnt", "RoundTC", "chinesetraditional"},
        {"ChineseTrad-26-outline.fnt", "RoundTC", "chinesetraditional"},
        {"ChineseTrad-50-outline.fnt", "RoundTC", nullptr},
    };
    for (const Expected& e : fonts) {
        // Adds the font's file name to every failure in this pass, those inside loadFont included.
        SCOPED_TRACE(e.file);
        BakedFont font;
        loadFont(e.file, font);
        EXPECT_EQ(e.face, font.face);
        // Text falls back on '?' for a character the font lacks.
        EXPECT_TRUE(font.chars.count('?'));
        for (uint32_t c = '0'; c <= '9'; ++c) {
            EXPECT_TRUE(font.chars.count(c)) << c;
        }
        // Fonts without a language stop at the '?' and digit checks above. The "english" entries
        // stand for all six Latin-script columns, so a French accent missing from Headline.fnt
        // fails here too.
        if (e.language) {
            std::vector<std::string> languages{e.language};
            if (std::string(e.language) == "english") {
                languages = latin;
            }
            for (const std::string& language : languages) {
                // Each missing character is reported separately with its code in hex, which gives
                // the full list to add to the font in one run.
                for (uint32_t c : charactersOf(language)) {
                    EXPECT_TRUE(font.chars.count(c)) << language << " U+" << std::hex << c;
                }
            }
        }
    }
    // The Latin fonts cover Latin-1, as do the text fonts of Chinese, Japanese and Korean
    // (names and numbers); the Russian ones the Russian alphabet.
    BakedFont russian;
    for (const char* file : {"Headline.fnt", "japanese.fnt", "KoreanFont.fnt", "ChineseSimple-26.fnt",
                             "ChineseTrad-26-outline.fnt"}) {
        // Hides the list of language names of the same name above. The range below has 96 codes
        // and includes the no-break space (0xA0) and the soft hyphen (0xAD), so even these need an
        // entry in the font.
        BakedFont latin;
        loadFont(file, latin);
        for (uint32_t c = 0xA0; c <= 0xFF; ++c) {
            EXPECT_TRUE(latin.chars.count(c)) << file << " " << c;
        }
    }
    loadFont("russian.fnt", russian);
    // The 64 letters from capital А to small я. Ё (0x401) and ё (0x451) lie outside this range and
    // are covered only through the texts of the Russian column.
    for (uint32_t c = 0x410; c <= 0x44F; ++c) {
        EXPECT_TRUE(russian.chars.count(c)) << c;
    }
}

// Unpacks the whole archive into memory first, then checks names and decodes images from the
// copies, so the zip handle is closed before any decoding starts.
TEST(TextureArchive, HoldsTheFluidAndLoadingTexturesAsImages) {
    const std::string path = contentPath("/Tumbel/vostex.bin");
    unzFile zip = unzOpen(path.c_str());
    ASSERT_NE(nullptr, zip) << path;
    std::map<std::string, std::string> entries;
    // Stepping past the last entry returns a code other than UNZ_OK, which ends the loop.
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info info;
        ASSERT_EQ(UNZ_OK, unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0));
        // Sized from the archive's directory so that one read takes the whole entry. The read
        // returns the byte count, or a negative error, and the CRC is checked on closing only if
        // the entry was read to its end.
        std::string data(info.uncompressed_size, '\0');
        ASSERT_EQ(UNZ_OK, unzOpenCurrentFile(zip));
        EXPECT_EQ(int(data.size()), unzReadCurrentFile(zip, data.data(), unsigned(data.size()))) << name;
        EXPECT_EQ(UNZ_OK, unzCloseCurrentFile(zip)) << name; // also checks the CRC
        entries[name] = data;
    }
    unzClose(zip);

    for (const char* required : {"water_cloud.webp", "water_alpha.webp", "watercolor_android.webp",
                                 "ui_loadingBar_bg.webp", "ui_loadingBar_fg.webp", "loading_logo.png"}) {
        EXPECT_TRUE(entries.count(std::string("Tumbel/Textures/") + required)) << required;
    }
    // Every entry lies under "Tumbel/Textures/" and decodes with the engine's decoders.
    for (const auto& [name, data] : entries) {
        // A result of 0 means the name starts with the folder; finding it further in would not do.
        EXPECT_EQ(0u, name.find("Tumbel/Textures/")) << name;
        EXPECT_EQ(std::string::npos, name.find("..")) << name;
        const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
        int width = 0, height = 0;
        unsigned char* pixels = nullptr;
        // The length test keeps size() - 5 from wrapping below zero on short names.
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".webp") == 0) {
            pixels = Vostrel::ImageDecoders::decodeWebP(bytes, unsigned(data.size()), 0.0f, width, height);
            ASSERT_NE(nullptr, pixels) << name;
            // The underscore leaves out "watercolor_android.webp", which is no disc. Pixels are
            // four bytes each with alpha last: in a 4 by 4 image the middle is pixel 2 * 4 + 2 =
            // 10, so its alpha is byte 43.
            if (name.find("Tumbel/Textures/water_") == 0) {
                // The fluid sprites are soft discs: opaque in the middle, clear at the corner.
                EXPECT_GT(pixels[(height / 2 * width + width / 2) * 4 + 3], 200) << name;
                // Byte 3 is the alpha of the first pixel, the corner.
                EXPECT_EQ(0, pixels[3]) << name;
            }
            // Each decoder has its own release function, so the buffer goes back to the one that
            // made it.
            Vostrel::ImageDecoders::freeWebP(pixels);
        } else {
            std::string reason;
            pixels = Vostrel::ImageDecoders::decodeImage(bytes, unsigned(data.size()), width, height, reason);
            EXPECT_NE(nullptr, pixels) << name << ": " << reason;
            Vostrel::ImageDecoders::freeImage(pixels);
        }
        EXPECT_GT(width, 0) << name;
        EXPECT_GT(height, 0) << name;
    }
}

// Mounted as the game mounts it, the archive answers for "/Tumbel/Textures/...".
TEST(TextureArchive, ReadsThroughTheFileManagerAsTexturesFolder) {
    using Vostrel::FileManager;
    // The test owns this handler: it is created here, registered, and has to be unregistered and
    // deleted at the end.
    auto* zip = new FileManager::FH_ZipFileSystem(contentPath("/Tumbel/vostex.bin"), "/Tumbel/Textures/");
    ASSERT_FALSE(zip->getEntryNames().empty());
    FileManager::getInstancePtr()->addFileHandler(FileManager::DEFAULT_HANDLER_PRIORITY + 1, zip);

    struct Answer {
        int result = 0;
        std::string handler, data;
    };
    // Static so that the callback can reach it without capturing anything.
    static Answer answer;
    // Copies the result out and then frees the buffer, which the callback has to do with delete[].
    // A null buffer is read as an empty string, which needs a length of 0.
    auto onRead = [](void* p) {
        auto* params = static_cast<FileManager::ReadFileCallbackParameters*>(p);
        answer.result = params->mResult;
        answer.handler = params->mHandlerName;
        answer.data.assign(params->mBuffer ? params->mBuffer : "", params->mLength);
        delete[] params->mBuffer;
    };
    FileManager::getInstancePtr()->readFile("/Tumbel/Textures/water_cloud.webp",
                                            Vostrel::CreateCallbackPtr(onRead), Vostrel::PropertyList(),
                                            FileManager::PP_ExactName);
    // Checked straight after the call, so the test relies on the callback having run before
    // readFile returns.
    EXPECT_EQ(FileManager::kResultRead, answer.result);
    // Shows that the archive answered, not another handler that could serve the same path.
    EXPECT_EQ("ZIP", answer.handler);
    // A WebP file begins with "RIFF", so the data arrived unpacked and from its first byte.
    EXPECT_EQ(0u, answer.data.find("RIFF"));

    // Cleared so that the first answer cannot be taken for the second.
    answer = Answer();
    FileManager::getInstancePtr()->readFile("/Tumbel/Textures/no_such_texture.png",
                                            Vostrel::CreateCallbackPtr(onRead), Vostrel::PropertyList(),
                                            FileManager::PP_ExactName);
    EXPECT_EQ(FileManager::kResultNotFound, answer.result);

    // Unregister before deleting, or the file manager would keep a pointer to a dead handler and
    // use it in later reads.
    FileManager::getInstancePtr()->removeFileHandler(zip);
    delete zip;
}

} // namespace
