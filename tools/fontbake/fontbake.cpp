// fontbake: bakes a bitmap font from a TrueType face.
//
//   fontbake [--font-dir DIR]... [--depfile FILE] <description.font> <out.fnt>
//
// The face is looked for in each --font-dir in the order given (the first that has it
// wins). With --depfile it also writes a make-style dependency file naming the TrueType
// face and the text tables the characters came from, so that the build bakes the font
// again when either changes.
// Writes the XML font description <out.fnt> (root "font": info, common, pages, chars,
// kernings) and its page images <out>_0.png, <out>_1.png, ... next to it. Glyphs are
// white on transparent; an outlined font draws a black outline around the white fill,
// so that a tint colours the fill and leaves the outline dark. Pages are stored with
// premultiplied alpha, as the game draws text with premultiplied blending.
//
// The description is a text file of "key value" lines ('#' starts a comment):
//   face     Headline                 the face name written into the font
//   source   DejaVuSans-Bold.ttf      TrueType file, relative to --font-dir
//   size     36                       pixel size of the em square
//   outline  0                        outline width in pixels (0: plain)
//   spacing  2                        empty pixels between glyphs on a page
//   chars    0x20-0x7E 0xA0-0xFF 63   code points: single values and ranges
//   text     ../Tumbel/Script/TQ.txt japanese
//                                     every character of one column of a text table
//                                     (tab-separated, a heading line first; the file is
//                                     found next to the description)
// "chars" and "text" may repeat; the glyph '?' is always included, since text falls back
// on it. A table without the column adds nothing and says so: the font then follows the
// column once it is added.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>

#include "tools/common/ToolFiles.h"
#include "tools/common/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct Description {
    std::string face;
    std::string source;
    int size = 0;
    int outline = 0;
    int spacing = 2;
    std::set<uint32_t> chars;
    std::vector<std::string> tables; // text tables read for "text" lines
};

struct Glyph {
    uint32_t code = 0;
    int width = 0, height = 0; // bitmap size in pixels
    int left = 0, top = 0;     // bitmap origin relative to the pen (top is up)
    int advance = 0;
    std::vector<uint8_t> rgba;  // width * height * 4
    int page = 0, x = 0, y = 0; // place on its page
};

bool fail(const std::string& message) {
    std::fprintf(stderr, "fontbake: %s\n", message.c_str());
    return false;
}

bool parseCode(const std::string& text, uint32_t& out) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    unsigned long value = std::strtoul(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || value > 0x10FFFF) {
        return false;
    }
    out = static_cast<uint32_t>(value);
    return true;
}

// The characters of one column of a text table: a line of TAB-separated headings, then
// cells that each end with a TAB, a record being one cell per heading. Answers false on
// a table that cannot be read; a missing column is a warning and adds nothing.
bool addTableColumn(const std::string& path, const std::string& heading, std::set<uint32_t>& chars) {
    std::string text;
    if (!ToolFiles::readFile(path, text)) {
        return fail("cannot read the text table " + path);
    }
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text.erase(0, 3);
    }
    const size_t headerEnd = text.find_first_of("\r\n");
    std::vector<std::string> headings;
    std::istringstream header(text.substr(0, headerEnd));
    for (std::string h; std::getline(header, h, '\t');) {
        headings.push_back(h);
    }
    size_t column = 0;
    while (column < headings.size() && headings[column] != heading) {
        ++column;
    }
    if (column == 0 || column >= headings.size()) {
        std::fprintf(stderr, "fontbake: note: %s has no column '%s' yet; the font holds its other characters\n",
                     path.c_str(), heading.c_str());
        return true;
    }
    size_t cell = 0;
    size_t start = headerEnd == std::string::npos ? text.size() : headerEnd + 1;
    for (size_t tab = text.find('\t', start); tab != std::string::npos; tab = text.find('\t', start)) {
        std::vector<uint32_t> codes;
        if (cell % headings.size() == column) {
            if (!ToolFiles::decodeUTF8(text.substr(start, tab - start), codes)) {
                return fail(path + ": a cell of column '" + heading + "' is not UTF-8");
            }
            for (uint32_t code : codes) {
                if (code >= 0x20) { // line breaks inside a cell are not glyphs
                    chars.insert(code);
                }
            }
        }
        ++cell;
        start = tab + 1;
    }
    return true;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool readDescription(const std::string& path, Description& d) {
    std::string text;
    if (!ToolFiles::readFile(path, text)) {
        return fail("cannot read " + path);
    }
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        const std::string where = path + ":" + std::to_string(lineNumber) + ": ";
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string key;
        if (!(words >> key)) {
            continue;
        }
        if (key == "face") {
            words >> d.face;
        } else if (key == "source") {
            words >> d.source;
        } else if (key == "size") {
            words >> d.size;
        } else if (key == "outline") {
            words >> d.outline;
        } else if (key == "spacing") {
            words >> d.spacing;
        } else if (key == "text") {
            std::string table, heading;
            if (!(words >> table >> heading)) {
                return fail(where + "'text' needs a table file and a column heading");
            }
            if (table[0] != '/') {
                table = folderOf(path) + table;
            }
            if (!addTableColumn(table, heading, d.chars)) {
                return false;
            }
            d.tables.push_back(table);
        } else if (key == "chars") {
            std::string item;
            while (words >> item) {
                const size_t dash = item.find('-');
                uint32_t first = 0, last = 0;
                bool ok = dash == std::string::npos
                              ? parseCode(item, first) && (last = first, true)
                              : parseCode(item.substr(0, dash), first) &&
                                    parseCode(item.substr(dash + 1), last) && first <= last;
                if (!ok) {
                    return fail(where + "bad code point or range '" + item + "'");
                }
                for (uint32_t c = first; c <= last; ++c) {
                    d.chars.insert(c);
                }
            }
        } else {
            return fail(where + "unknown key '" + key + "'");
        }
        if (words.fail() && !words.eof()) {
            return fail(where + "bad value for '" + key + "'");
        }
    }
    if (d.face.empty() || d.source.empty() || d.size <= 0 || d.outline < 0 || d.spacing < 0) {
        return fail(path + ": face, source and a positive size are required");
    }
    d.chars.insert('?');
    return true;
}

// Renders a glyph image (outline glyph or plain) into an 8-bit coverage bitmap.
bool renderCoverage(FT_Glyph glyph, std::vector<uint8_t>& cover, int& w, int& h, int& left, int& top) {
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
        return false;
    }
    const FT_BitmapGlyph bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
    const FT_Bitmap& bitmap = bitmapGlyph->bitmap;
    w = static_cast<int>(bitmap.width);
    h = static_cast<int>(bitmap.rows);
    left = bitmapGlyph->left;
    top = bitmapGlyph->top;
    cover.assign(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        std::copy(row, row + w, cover.begin() + static_cast<ptrdiff_t>(y) * w);
    }
    FT_Done_Glyph(glyph);
    return true;
}

bool renderGlyph(FT_Face face, FT_Stroker stroker, int outline, uint32_t code, Glyph& out) {
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) {
        return false;
    }
    FT_Glyph fillGlyph = nullptr;
    if (FT_Get_Glyph(face->glyph, &fillGlyph) != 0) {
        return false;
    }
    out.code = code;
    out.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6) + outline;

    FT_Glyph strokeGlyph = nullptr;
    if (outline > 0 && FT_Glyph_Copy(fillGlyph, &strokeGlyph) == 0) {
        FT_Glyph_StrokeBorder(&strokeGlyph, stroker, 0, 1);
    }

    std::vector<uint8_t> fill, stroke;
    int fw = 0, fh = 0, fl = 0, ft = 0, sw = 0, sh = 0, sl = 0, st = 0;
    if (!renderCoverage(fillGlyph, fill, fw, fh, fl, ft)) {
        if (strokeGlyph) {
            FT_Done_Glyph(strokeGlyph);
        }
        return false;
    }
    if (strokeGlyph && !renderCoverage(strokeGlyph, stroke, sw, sh, sl, st)) {
        return false;
    }

    // The glyph's box is the union of the fill and the outline, shifted right by the
    // outline width so that the outline never reaches left of the pen.
    int left = fl, top = ft, right = fl + fw, bottom = ft - fh;
    if (!stroke.empty()) {
        left = std::min(left, sl);
        top = std::max(top, st);
        right = std::max(right, sl + sw);
        bottom = std::min(bottom, st - sh);
    }
    out.width = std::max(0, right - left);
    out.height = std::max(0, top - bottom);
    out.left = left + outline;
    out.top = top;
    out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            auto sample = [&](const std::vector<uint8_t>& cover, int w, int h, int l, int t) -> float {
                const int bx = x + left - l;
                const int by = y + (t - top);
                if (cover.empty() || bx < 0 || by < 0 || bx >= w || by >= h) {
                    return 0.0f;
                }
                return cover[static_cast<size_t>(by) * w + bx] / 255.0f;
            };
            const float f = sample(fill, fw, fh, fl, ft);
            const float s = sample(stroke, sw, sh, sl, st);
            // White fill over a black outline, premultiplied: the colour is the
            // fill's coverage, the alpha that of fill and outline together.
            const float alpha = f + s * (1.0f - f);
            uint8_t* p = &out.rgba[(static_cast<size_t>(y) * out.width + x) * 4];
            const uint8_t c = static_cast<uint8_t>(f * 255.0f + 0.5f);
            p[0] = p[1] = p[2] = c;
            p[3] = static_cast<uint8_t>(alpha * 255.0f + 0.5f);
        }
    }
    return true;
}

// Places the glyphs on as few pages as possible; the page size is the smallest of a
// short list of power-of-two sizes that holds every glyph, else several large pages.
void packGlyphs(std::vector<Glyph>& glyphs, int spacing, int& pageW, int& pageH, int& pages) {
    static const int kSizes[][2] = {{128, 128}, {256, 128},  {256, 256},  {512, 256},
                                    {512, 512}, {1024, 512}, {1024, 1024}};
    auto tryPack = [&](int w, int h, bool allowMore) -> int {
        std::vector<stbrp_rect> rects(glyphs.size());
        for (size_t i = 0; i < glyphs.size(); ++i) {
            rects[i].id = static_cast<int>(i);
            rects[i].w = glyphs[i].width + spacing;
            rects[i].h = glyphs[i].height + spacing;
            rects[i].was_packed = 0;
        }
        int page = 0;
        std::vector<stbrp_rect> left = rects;
        while (!left.empty()) {
            stbrp_context context;
            std::vector<stbrp_node> nodes(static_cast<size_t>(w));
            stbrp_init_target(&context, w, h, nodes.data(), static_cast<int>(nodes.size()));
            stbrp_pack_rects(&context, left.data(), static_cast<int>(left.size()));
            std::vector<stbrp_rect> rest;
            size_t placed = 0;
            for (const stbrp_rect& r : left) {
                if (r.was_packed) {
                    Glyph& g = glyphs[static_cast<size_t>(r.id)];
                    g.page = page;
                    g.x = r.x;
                    g.y = r.y;
                    ++placed;
                } else {
                    rest.push_back(r);
                    rest.back().was_packed = 0;
                }
            }
            if (!rest.empty() && (!allowMore || placed == 0)) {
                return -1;
            }
            left.swap(rest);
            ++page;
        }
        return page;
    };
    for (const auto& size : kSizes) {
        if (tryPack(size[0], size[1], false) == 1) {
            pageW = size[0];
            pageH = size[1];
            pages = 1;
            return;
        }
    }
    pageW = pageH = 1024;
    pages = tryPack(pageW, pageH, true);
}

std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string withoutExtension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return path;
    }
    return path.substr(0, dot);
}

std::string xmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The face file: the source in the first font folder that holds it (the source as it
// stands without folders, or when none holds it, so that the failure names it).
std::string findSource(const std::string& source, const std::vector<std::string>& fontDirs) {
    for (const std::string& dir : fontDirs) {
        const std::string path = dir + "/" + source;
        if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
            std::fclose(f);
            return path;
        }
    }
    return fontDirs.empty() ? source : fontDirs.front() + "/" + source;
}

bool bake(const Description& d, const std::string& source, const std::string& outPath) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        return fail("cannot start FreeType");
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, source.c_str(), 0, &face) != 0) {
        FT_Done_FreeType(library);
        return fail("cannot open the face " + source);
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(d.size));
    FT_Stroker stroker = nullptr;
    FT_Stroker_New(library, &stroker);
    FT_Stroker_Set(stroker, static_cast<FT_Fixed>(d.outline) * 64, FT_STROKER_LINECAP_ROUND,
                   FT_STROKER_LINEJOIN_ROUND, 0);

    std::vector<Glyph> glyphs;
    std::vector<uint32_t> missing;
    for (uint32_t code : d.chars) {
        Glyph g;
        if (renderGlyph(face, stroker, d.outline, code, g)) {
            glyphs.push_back(std::move(g));
        } else {
            missing.push_back(code);
        }
    }
    bool ok = true;
    for (uint32_t code : missing) {
        if (code == '?') {
            ok = fail(d.source + " has no glyph for '?'");
        } else {
            std::fprintf(stderr, "fontbake: warning: %s has no glyph for U+%04X\n", d.source.c_str(),
                         static_cast<unsigned>(code));
        }
    }

    const int base = static_cast<int>((face->size->metrics.ascender + 63) >> 6) + d.outline;
    const int lineHeight = static_cast<int>((face->size->metrics.height + 63) >> 6) + 2 * d.outline;

    // Kerning between every pair of baked glyphs that the face kerns.
    std::vector<std::tuple<uint32_t, uint32_t, int>> kernings;
    if (ok && FT_HAS_KERNING(face)) {
        for (const Glyph& a : glyphs) {
            const FT_UInt ia = FT_Get_Char_Index(face, a.code);
            for (const Glyph& b : glyphs) {
                FT_Vector k;
                if (FT_Get_Kerning(face, ia, FT_Get_Char_Index(face, b.code), FT_KERNING_DEFAULT, &k) == 0) {
                    const int amount = static_cast<int>(k.x >= 0 ? (k.x + 32) >> 6 : -((-k.x + 32) >> 6));
                    if (amount != 0) {
                        kernings.emplace_back(a.code, b.code, amount);
                    }
                }
            }
        }
    }
    FT_Stroker_Done(stroker);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!ok) {
        return false;
    }

    int pageW = 0, pageH = 0, pages = 0;
    packGlyphs(glyphs, d.spacing, pageW, pageH, pages);
    if (pages <= 0) {
        return fail("a glyph is larger than a page");
    }

    // Page images.
    const std::string stem = withoutExtension(outPath);
    std::vector<std::string> pageFiles;
    for (int p = 0; p < pages; ++p) {
        std::vector<uint8_t> image(static_cast<size_t>(pageW) * pageH * 4, 0);
        for (const Glyph& g : glyphs) {
            if (g.page != p) {
                continue;
            }
            for (int y = 0; y < g.height; ++y) {
                std::copy(g.rgba.begin() + static_cast<ptrdiff_t>(y) * g.width * 4,
                          g.rgba.begin() + static_cast<ptrdiff_t>(y + 1) * g.width * 4,
                          image.begin() + (static_cast<ptrdiff_t>(g.y + y) * pageW + g.x) * 4);
            }
        }
        const std::string file = stem + "_" + std::to_string(p) + ".png";
        if (!ToolFiles::writePNG(file, pageW, pageH, image.data())) {
            return fail("cannot write " + file);
        }
        pageFiles.push_back(baseName(file));
    }

    // The font description, written under a temporary name and renamed when complete.
    const std::string tmp = outPath + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) {
        return fail("cannot write " + tmp);
    }
    std::fprintf(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<font>\n");
    std::fprintf(
        f,
        "  <info face=\"%s\" size=\"%d\" bold=\"0\" italic=\"0\" charset=\"\" unicode=\"1\" "
        "stretchH=\"100\" smooth=\"1\" aa=\"1\" padding=\"0,0,0,0\" spacing=\"%d,%d\" outline=\"%d\"/>\n",
        xmlEscape(d.face).c_str(), d.size, d.spacing, d.spacing, d.outline);
    std::fprintf(
        f,
        "  <common lineHeight=\"%d\" base=\"%d\" scaleW=\"%d\" scaleH=\"%d\" pages=\"%d\" packed=\"0\"/>\n",
        lineHeight, base, pageW, pageH, pages);
    std::fprintf(f, "  <pages>\n");
    for (size_t p = 0; p < pageFiles.size(); ++p) {
        std::fprintf(f, "    <page id=\"%zu\" file=\"%s\"/>\n", p, xmlEscape(pageFiles[p]).c_str());
    }
    std::fprintf(f, "  </pages>\n  <chars count=\"%zu\">\n", glyphs.size());
    for (const Glyph& g : glyphs) {
        std::fprintf(f,
                     "    <char id=\"%u\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" xoffset=\"%d\" "
                     "yoffset=\"%d\" xadvance=\"%d\" page=\"%d\" chnl=\"15\"/>\n",
                     static_cast<unsigned>(g.code), g.x, g.y, g.width, g.height, g.left, base - g.top,
                     g.advance, g.page);
    }
    std::fprintf(f, "  </chars>\n  <kernings count=\"%zu\">\n", kernings.size());
    for (const auto& k : kernings) {
        std::fprintf(f, "    <kerning first=\"%u\" second=\"%u\" amount=\"%d\"/>\n",
                     static_cast<unsigned>(std::get<0>(k)), static_cast<unsigned>(std::get<1>(k)),
                     std::get<2>(k));
    }
    std::fprintf(f, "  </kernings>\n</font>\n");
    bool written = std::fflush(f) == 0 && !std::ferror(f);
    written = std::fclose(f) == 0 && written;
    if (!written || std::rename(tmp.c_str(), outPath.c_str()) != 0) {
        std::remove(tmp.c_str());
        return fail("cannot write " + outPath);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string depfile;
    std::vector<std::string> fontDirs;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--font-dir" && i + 1 < argc) {
            fontDirs.push_back(argv[++i]);
        } else if (arg == "--depfile" && i + 1 < argc) {
            depfile = argv[++i];
        } else {
            args.push_back(arg);
        }
    }
    if (args.size() != 2) {
        std::fprintf(stderr,
                     "usage: fontbake [--font-dir DIR]... [--depfile FILE] <description.font> <out.fnt>\n");
        return 2;
    }
    Description d;
    if (!readDescription(args[0], d)) {
        return 1;
    }
    const std::string source = findSource(d.source, fontDirs);
    if (!bake(d, source, args[1])) {
        return 1;
    }
    if (!depfile.empty()) {
        std::FILE* f = std::fopen(depfile.c_str(), "w");
        auto escaped = [](const std::string& path) {
            std::string out;
            for (char c : path) {
                out += c == '$'                 ? std::string("$$")
                       : (c == ' ' || c == '#') ? std::string("\\") + c
                                                : std::string(1, c);
            }
            return out;
        };
        std::string inputs = escaped(source);
        for (const std::string& table : d.tables) {
            inputs += " " + escaped(table);
        }
        bool ok = f && std::fprintf(f, "%s: %s\n", escaped(args[1]).c_str(), inputs.c_str()) > 0;
        if (f) {
            ok = std::fclose(f) == 0 && ok;
        }
        if (!ok) {
            fail("cannot write " + depfile);
            return 1;
        }
    }
    return 0;
}
