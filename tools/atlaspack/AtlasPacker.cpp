/*
 * Lays out rectangles on one atlas page and writes the result as image-list XML. The packing step
 * sorts the rectangles by height, then tries that same order on one page size after another until
 * a page takes them all. Placements go back under the input index, not the sorted one, so a caller
 * can match placed[i] to its i-th image. The XML step is separate and writes whatever rectangles
 * it is given.
 */
#include "tools/atlaspack/AtlasPacker.h"

#include <algorithm>
#include <numeric>

namespace AtlasPack {

namespace {

// Shelf packing onto a page of the given size; false when a rectangle does not fit.
bool packOnPage(const std::vector<Placement>& sizes, const std::vector<size_t>& order, int padding, int width,
                int height, std::vector<Placement>& placed) {
    placed.assign(sizes.size(), Placement());
    int x = 0, y = 0, rowHeight = 0;
    for (size_t index : order) {
        const Placement& s = sizes[index];
        // The x > 0 test stops a rectangle wider than the page from opening a pointless new row;
        // the check below rejects it. On a page 128 wide with padding 2, two rectangles of width
        // 63 share a row: the second starts at 65 and ends at exactly 128.
        if (x > 0 && x + s.width > width) {
            y += rowHeight + padding;
            x = 0;
            rowHeight = 0;
        }
        if (x + s.width > width || y + s.height > height) {
            return false;
        }
        placed[index] = {x, y, s.width, s.height};
        x += s.width + padding;
        rowHeight = std::max(rowHeight, s.height);
    }
    return true;
}

// Quotes are replaced too, because the results go inside double-quoted attributes.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

bool pack(const std::vector<Placement>& sizes, int padding, int maxSide, int& pageWidth, int& pageHeight,
          std::vector<Placement>& placed) {
    std::vector<size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return sizes[a].height > sizes[b].height; });
    // One zero or negative side fails the whole call, while an empty list passes and gets a 1x1
    // page.
    for (const Placement& s : sizes) {
        if (s.width <= 0 || s.height <= 0) {
            return false;
        }
    }
    // Pages in growing area: 1x1, 2x1, 2x2, 4x2, ... (times the smallest side).
    for (int height = 1; height <= maxSide; height *= 2) {
        for (int width : {height, height * 2}) {
            if (width <= maxSide && packOnPage(sizes, order, padding, width, height, placed)) {
                pageWidth = width;
                pageHeight = height;
                return true;
            }
        }
    }
    // A failed try leaves the rectangles it had already placed.
    placed.clear();
    return false;
}

std::string imageListXml(int pageWidth, int pageHeight, const std::string& pageFile, const std::string& basePath,
                         const std::vector<ImageEntry>& images) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += "<ImageList imgSize=\"" + std::to_string(pageWidth) + " " + std::to_string(pageHeight) + "\" file=\"" +
           escaped(pageFile) + "\" textureBasePath=\"" + escaped(basePath) + "\">\n";
    for (const ImageEntry& image : images) {
        const Placement& r = image.rect;
        xml += "  <Image name=\"" + escaped(image.name) + "\" rect=\"" + std::to_string(r.x) + " " +
               std::to_string(r.y) + " " + std::to_string(r.width) + " " + std::to_string(r.height) +
               "\" offset=\"0 0\"/>\n";
    }
    xml += "</ImageList>\n";
    return xml;
}

} // namespace AtlasPack
