// Packs images into one atlas page and describes them in an image list (".imagelist",
// root "ImageList"), the form the texture manager reads: the page's pixel size in
// "imgSize", its logical file name in "file", the prefix of every image name in
// "textureBasePath", and one "Image" per image with its rectangle on the page.
#pragma once

#include <string>
#include <vector>

namespace AtlasPack {

struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
};

// Places rectangles of the given sizes (width, height) on the smallest power-of-two page
// (square or twice as wide as high) of at most maxSide pixels a side, with `padding`
// clear pixels between neighbours. Rows of the tallest first; ties keep the given order,
// so the same sizes always give the same page. False when they do not fit.
bool pack(const std::vector<Placement>& sizes, int padding, int maxSide, int& pageWidth, int& pageHeight,
          std::vector<Placement>& placed);

struct ImageEntry {
    std::string name;
    Placement rect;
};

// The image list document of one page.
std::string imageListXml(int pageWidth, int pageHeight, const std::string& pageFile, const std::string& basePath,
                         const std::vector<ImageEntry>& images);

} // namespace AtlasPack
