// texdraw: draws a texture from a small text description and writes it as PNG or WebP.
//
//   texdraw <description.tex> <out.png|out.webp|out.pvr>   (.pvr: PNG data)
//
// The description is a list of lines ('#' starts a comment). Coordinates are pixels
// with the origin at the top left; colours are r g b a from 0 to 255. Shapes are
// drawn in order, each over the ones before, with 4x4 supersampling for smooth edges.
// The image is written with premultiplied alpha, as the game draws with premultiplied
// blending, unless the description says "alpha straight" (for images that other
// programs show, such as the pointer).
//
//   size W H                                  image size (first, required)
//   alpha premultiplied|straight              how the written pixels carry alpha
//   clear r g b a                             fill the whole image
//   rect X Y W H RADIUS r g b a               rectangle, corners rounded by RADIUS
//   vgradient X Y W H r g b a r g b a         rectangle, top colour to bottom colour
//   circle CX CY R r g b a                    disc
//   ring CX CY R WIDTH r g b a                circle line of WIDTH centred on R
//   blob CX CY R r g b a                      soft disc fading out towards R
//   star CX CY OUTER INNER POINTS r g b a     star with POINTS tips
//   polygon r g b a X Y X Y X Y ...           filled polygon (even-odd rule)
//   text CX CY SIZE FACE r g b a TEXT...      UTF-8 text at pixel size SIZE, its inked box
//                                             centred on (CX, CY); FACE is a TrueType file
//                                             of the DejaVu folder (DejaVuSans-Bold.ttf)
#include "tools/common/ToolFiles.h"
#include "tools/common/Utf8.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;

// A pixel coordinate as an index, clamped to [lo, hi] before the conversion, so that a
// shape reaching far outside the image (or a coordinate that is not a number) never
// overflows an int.
int pixelIndex(float v, int lo, int hi) {
    if (!(v > static_cast<float>(lo))) {
        return lo;
    }
    if (!(v < static_cast<float>(hi))) {
        return hi;
    }
    return static_cast<int>(v);
}

struct Color {
    float r = 0, g = 0, b = 0, a = 0; // 0..1
};

struct Image {
    int width = 0, height = 0;
    bool premultiplied = true;
    std::vector<Color> pixels;

    void blend(int x, int y, Color c, float coverage) {
        const float a = c.a * coverage;
        if (a <= 0.0f) {
            return;
        }
        Color& d = pixels[static_cast<size_t>(y) * width + x];
        const float outA = a + d.a * (1.0f - a);
        if (outA <= 0.0f) {
            return;
        }
        d.r = (c.r * a + d.r * d.a * (1.0f - a)) / outA;
        d.g = (c.g * a + d.g * d.a * (1.0f - a)) / outA;
        d.b = (c.b * a + d.b * d.a * (1.0f - a)) / outA;
        d.a = outA;
    }

    // Draws a shape given by an inside test with 4x4 samples per pixel, over the
    // pixels of the bounding box only.
    void fill(float x0, float y0, float x1, float y1, Color c,
              const std::function<bool(float, float)>& inside) {
        const int ix0 = pixelIndex(std::floor(x0), 0, width);
        const int iy0 = pixelIndex(std::floor(y0), 0, height);
        const int ix1 = pixelIndex(std::ceil(x1), -1, width - 1);
        const int iy1 = pixelIndex(std::ceil(y1), -1, height - 1);
        for (int y = iy0; y <= iy1; ++y) {
            for (int x = ix0; x <= ix1; ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy) {
                    for (int sx = 0; sx < 4; ++sx) {
                        if (inside(x + (sx + 0.5f) / 4.0f, y + (sy + 0.5f) / 4.0f)) {
                            ++hits;
                        }
                    }
                }
                blend(x, y, c, hits / 16.0f);
            }
        }
    }
};

bool fail(const std::string& message) {
    std::fprintf(stderr, "texdraw: %s\n", message.c_str());
    return false;
}

bool readColor(std::istream& in, Color& c) {
    float r, g, b, a;
    if (!(in >> r >> g >> b >> a)) {
        return false;
    }
    auto unit = [](float v) { return std::min(1.0f, std::max(0.0f, v / 255.0f)); };
    c = {unit(r), unit(g), unit(b), unit(a)};
    return true;
}

bool insidePolygon(const std::vector<float>& pts, float x, float y) {
    bool inside = false;
    const size_t n = pts.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const float xi = pts[2 * i], yi = pts[2 * i + 1], xj = pts[2 * j], yj = pts[2 * j + 1];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) {
            inside = !inside;
        }
    }
    return inside;
}

// One rendered glyph: coverage rows and where they lie relative to the pen on the baseline.
struct InkedGlyph {
    int width = 0, height = 0, left = 0, top = 0;
    std::vector<uint8_t> cover;
};

// Draws a line of text with FreeType: every glyph's coverage is blended in the colour, the
// whole line's inked box centred on (cx, cy).
bool drawText(Image& img, float cx, float cy, int size, const std::string& face, Color c,
              const std::string& text) {
    std::vector<uint32_t> codes;
    if (size <= 0 || size > 1024 || text.empty() || !ToolFiles::decodeUTF8(text, codes)) {
        return false;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        return fail("cannot start FreeType");
    }
    const std::string path = face.find('/') == std::string::npos ? std::string(TEXDRAW_FONT_DIR "/") + face : face;
    FT_Face ftFace = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &ftFace) != 0) {
        FT_Done_FreeType(library);
        return fail("cannot open the face " + path);
    }
    FT_Set_Pixel_Sizes(ftFace, 0, static_cast<FT_UInt>(size));
    std::vector<std::pair<int, InkedGlyph>> line; // pen x, glyph
    int pen = 0;
    bool ok = true;
    for (uint32_t code : codes) {
        const FT_UInt index = FT_Get_Char_Index(ftFace, code);
        if (index == 0 || FT_Load_Glyph(ftFace, index, FT_LOAD_RENDER) != 0) {
            ok = fail("the face " + face + " has no glyph for U+" + std::to_string(code));
            break;
        }
        const FT_GlyphSlot slot = ftFace->glyph;
        InkedGlyph g;
        g.width = static_cast<int>(slot->bitmap.width);
        g.height = static_cast<int>(slot->bitmap.rows);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        for (int y = 0; y < g.height; ++y) {
            const uint8_t* row = slot->bitmap.buffer + static_cast<ptrdiff_t>(y) * slot->bitmap.pitch;
            g.cover.insert(g.cover.end(), row, row + g.width);
        }
        line.emplace_back(pen, std::move(g));
        pen += static_cast<int>((slot->advance.x + 32) >> 6);
    }
    FT_Done_Face(ftFace);
    FT_Done_FreeType(library);
    if (!ok) {
        return false;
    }
    // The inked box of the line, in pen coordinates (y down from the baseline).
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    for (const auto& [x, g] : line) {
        if (g.width == 0 || g.height == 0) {
            continue;
        }
        const int gx0 = x + g.left, gy0 = -g.top;
        x0 = any ? std::min(x0, gx0) : gx0;
        y0 = any ? std::min(y0, gy0) : gy0;
        x1 = any ? std::max(x1, gx0 + g.width) : gx0 + g.width;
        y1 = any ? std::max(y1, gy0 + g.height) : gy0 + g.height;
        any = true;
    }
    if (!any) {
        return true;
    }
    // Whole-pixel placement keeps the glyphs as sharp as FreeType drew them.
    const int ox = static_cast<int>(std::lround(cx - (x1 - x0) * 0.5f)) - x0;
    const int oy = static_cast<int>(std::lround(cy - (y1 - y0) * 0.5f)) - y0;
    for (const auto& [x, g] : line) {
        for (int gy = 0; gy < g.height; ++gy) {
            for (int gx = 0; gx < g.width; ++gx) {
                const int px = ox + x + g.left + gx, py = oy - g.top + gy;
                const uint8_t cover = g.cover[static_cast<size_t>(gy) * g.width + gx];
                if (cover != 0 && px >= 0 && py >= 0 && px < img.width && py < img.height) {
                    img.blend(px, py, c, cover / 255.0f);
                }
            }
        }
    }
    return true;
}

bool drawCommand(Image& img, const std::string& command, std::istringstream& args) {
    Color c, c2;
    if (command == "clear") {
        if (!readColor(args, c)) {
            return false;
        }
        std::fill(img.pixels.begin(), img.pixels.end(), c);
    } else if (command == "rect") {
        float x, y, w, h, radius;
        if (!(args >> x >> y >> w >> h >> radius) || !readColor(args, c)) {
            return false;
        }
        radius = std::min(radius, std::min(w, h) * 0.5f);
        img.fill(x, y, x + w, y + h, c, [=](float px, float py) {
            if (px < x || py < y || px > x + w || py > y + h) {
                return false;
            }
            const float dx = std::max(0.0f, std::max(x + radius - px, px - (x + w - radius)));
            const float dy = std::max(0.0f, std::max(y + radius - py, py - (y + h - radius)));
            return dx * dx + dy * dy <= radius * radius;
        });
    } else if (command == "vgradient") {
        float x, y, w, h;
        if (!(args >> x >> y >> w >> h) || !readColor(args, c) || !readColor(args, c2) || h <= 0) {
            return false;
        }
        const int px0 = pixelIndex(x, 0, img.width), px1 = pixelIndex(x + w, 0, img.width);
        const int py0 = pixelIndex(y, 0, img.height), py1 = pixelIndex(y + h, 0, img.height);
        for (int py = py0; py < py1; ++py) {
            const float t = (py + 0.5f - y) / h;
            const Color row{c.r + (c2.r - c.r) * t, c.g + (c2.g - c.g) * t, c.b + (c2.b - c.b) * t,
                            c.a + (c2.a - c.a) * t};
            for (int px = px0; px < px1; ++px) {
                img.blend(px, py, row, 1.0f);
            }
        }
    } else if (command == "circle" || command == "ring" || command == "blob") {
        float cx, cy, r, width = 0;
        if (!(args >> cx >> cy >> r) || (command == "ring" && !(args >> width)) || !readColor(args, c)) {
            return false;
        }
        if (command == "blob") {
            // A soft particle: full in the middle, easing to nothing at the radius.
            for (int py = 0; py < img.height; ++py) {
                for (int px = 0; px < img.width; ++px) {
                    const float d = std::hypot(px + 0.5f - cx, py + 0.5f - cy) / r;
                    if (d < 1.0f) {
                        const float k = 1.0f - d * d;
                        img.blend(px, py, c, k * k);
                    }
                }
            }
        } else {
            const float outer = command == "ring" ? r + width * 0.5f : r;
            const float inner = command == "ring" ? r - width * 0.5f : -1.0f;
            img.fill(cx - outer, cy - outer, cx + outer, cy + outer, c, [=](float px, float py) {
                const float d = std::hypot(px - cx, py - cy);
                return d <= outer && d >= inner;
            });
        }
    } else if (command == "star") {
        float cx, cy, outer, inner;
        int points;
        if (!(args >> cx >> cy >> outer >> inner >> points) || points < 2 || !readColor(args, c)) {
            return false;
        }
        std::vector<float> pts;
        for (int i = 0; i < points * 2; ++i) {
            const float angle = kPi * i / points - kPi * 0.5f;
            const float radius = (i % 2 == 0) ? outer : inner;
            pts.push_back(cx + radius * std::cos(angle));
            pts.push_back(cy + radius * std::sin(angle));
        }
        img.fill(cx - outer, cy - outer, cx + outer, cy + outer, c,
                 [&](float px, float py) { return insidePolygon(pts, px, py); });
    } else if (command == "polygon") {
        if (!readColor(args, c)) {
            return false;
        }
        std::vector<float> pts;
        float v;
        while (args >> v) {
            pts.push_back(v);
        }
        if (pts.size() < 6 || pts.size() % 2 != 0) {
            return false;
        }
        float x0 = pts[0], x1 = pts[0], y0 = pts[1], y1 = pts[1];
        for (size_t i = 0; i < pts.size(); i += 2) {
            x0 = std::min(x0, pts[i]);
            x1 = std::max(x1, pts[i]);
            y0 = std::min(y0, pts[i + 1]);
            y1 = std::max(y1, pts[i + 1]);
        }
        img.fill(x0, y0, x1, y1, c, [&](float px, float py) { return insidePolygon(pts, px, py); });
        return true;
    } else if (command == "text") {
        float cx, cy;
        int size;
        std::string face, text;
        if (!(args >> cx >> cy >> size >> face) || !readColor(args, c) || !(args >> std::ws) ||
            !std::getline(args, text)) {
            return false;
        }
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
            text.pop_back();
        }
        return drawText(img, cx, cy, size, face, c, text);
    } else {
        return false;
    }
    std::string extra;
    return !(args >> extra);
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool write(const Image& img, const std::string& path) {
    std::vector<uint8_t> rgba(img.pixels.size() * 4);
    for (size_t i = 0; i < img.pixels.size(); ++i) {
        const Color& p = img.pixels[i];
        const float k = img.premultiplied ? p.a : 1.0f;
        rgba[i * 4 + 0] = static_cast<uint8_t>(std::lround(p.r * k * 255.0f));
        rgba[i * 4 + 1] = static_cast<uint8_t>(std::lround(p.g * k * 255.0f));
        rgba[i * 4 + 2] = static_cast<uint8_t>(std::lround(p.b * k * 255.0f));
        rgba[i * 4 + 3] = static_cast<uint8_t>(std::lround(p.a * 255.0f));
    }
    bool ok = false;
    if (endsWith(path, ".png") || endsWith(path, ".pvr")) {
        // ".pvr": PNG data under the compressed-texture name a game screen asks for.
        ok = ToolFiles::writePNG(path, img.width, img.height, rgba.data());
    } else if (endsWith(path, ".webp")) {
        uint8_t* out = nullptr;
        const size_t size = WebPEncodeLosslessRGBA(rgba.data(), img.width, img.height, img.width * 4, &out);
        ok = size > 0 && ToolFiles::writeFileAtomically(path, out, size);
        WebPFree(out);
    } else {
        return fail("unknown image type of " + path + " (.png or .webp)");
    }
    if (!ok) {
        return fail("cannot write " + path);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: texdraw <description.tex> <out.png|out.webp>\n");
        return 2;
    }
    std::string text;
    if (!ToolFiles::readFile(argv[1], text)) {
        fail(std::string("cannot read ") + argv[1]);
        return 1;
    }
    std::istringstream in(text);
    Image img;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        line = line.substr(0, line.find('#'));
        std::istringstream args(line);
        std::string command;
        if (!(args >> command)) {
            continue;
        }
        const std::string where = std::string(argv[1]) + ":" + std::to_string(lineNumber) + ": ";
        if (command == "size") {
            if (!(args >> img.width >> img.height) || img.width <= 0 || img.height <= 0 || img.width > 4096 ||
                img.height > 4096) {
                fail(where + "bad size");
                return 1;
            }
            img.pixels.assign(static_cast<size_t>(img.width) * img.height, Color{});
        } else if (command == "alpha") {
            std::string mode;
            args >> mode;
            if (mode != "premultiplied" && mode != "straight") {
                fail(where + "alpha is 'premultiplied' or 'straight'");
                return 1;
            }
            img.premultiplied = mode == "premultiplied";
        } else if (img.pixels.empty()) {
            fail(where + "'size' must come first");
            return 1;
        } else if (!drawCommand(img, command, args)) {
            fail(where + "bad command: " + line);
            return 1;
        }
    }
    if (img.pixels.empty()) {
        fail(std::string(argv[1]) + ": no 'size'");
        return 1;
    }
    return write(img, argv[2]) ? 0 : 1;
}
