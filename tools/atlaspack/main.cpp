// atlaspack: packs images into one atlas page (PNG) and writes its image list.
//
//   atlaspack <page.png> <list.imagelist> <page file name> <texture base path> <image>...
//
// The page file name is the logical name the list gives the page (for example
// "/Tumbel/Textures/particles.png"); each image is named in the list by its file name
// ("Bubble_0.png"), which the game reads as the base path followed by that name. Images
// keep their pixels as they are (the drawings are already premultiplied), 2 pixels apart.
// On any fault neither output is left behind.
#include "Vostrel/graphics/ImageDecoders.h"
#include "tools/atlaspack/AtlasPacker.h"
#include "tools/common/ToolFiles.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kPadding = 2;
constexpr int kMaxPageSide = 2048;

int fail(const std::string& message) {
    std::fprintf(stderr, "atlaspack: %s\n", message.c_str());
    return 1;
}

struct Image {
    std::string name;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

bool readImage(const std::string& path, Image& image, std::string& error) {
    std::string bytes, reason;
    if (!ToolFiles::readFile(path, bytes)) {
        error = "cannot read " + path;
        return false;
    }
    unsigned char* pixels =
        Vostrel::ImageDecoders::decodeImage(reinterpret_cast<const unsigned char*>(bytes.data()),
                                            unsigned(bytes.size()), image.width, image.height, reason);
    if (!pixels) {
        error = path + " is not a readable image: " + reason;
        return false;
    }
    image.rgba.assign(pixels, pixels + size_t(image.width) * size_t(image.height) * 4);
    Vostrel::ImageDecoders::freeImage(pixels);
    const size_t slash = path.rfind('/');
    image.name = slash == std::string::npos ? path : path.substr(slash + 1);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: atlaspack <page.png> <list.imagelist> <page file name> <texture base path> "
                             "<image>...\n");
        return 2;
    }
    const std::string pagePath = argv[1], listPath = argv[2], pageFile = argv[3], basePath = argv[4];
    std::vector<Image> images;
    std::vector<AtlasPack::Placement> sizes;
    std::set<std::string> names;
    for (int i = 5; i < argc; ++i) {
        Image image;
        std::string error;
        if (!readImage(argv[i], image, error)) {
            return fail(error);
        }
        if (!names.insert(image.name).second) {
            return fail("two images named " + image.name);
        }
        sizes.push_back({0, 0, image.width, image.height});
        images.push_back(std::move(image));
    }
    int width = 0, height = 0;
    std::vector<AtlasPack::Placement> placed;
    if (!AtlasPack::pack(sizes, kPadding, kMaxPageSide, width, height, placed)) {
        return fail("the images do not fit on one page of " + std::to_string(kMaxPageSide) + " pixels a side");
    }
    std::vector<uint8_t> page(size_t(width) * size_t(height) * 4, 0);
    std::vector<AtlasPack::ImageEntry> entries;
    for (size_t i = 0; i < images.size(); ++i) {
        const Image& image = images[i];
        const AtlasPack::Placement& at = placed[i];
        for (int row = 0; row < image.height; ++row) {
            std::memcpy(&page[(size_t(at.y + row) * size_t(width) + size_t(at.x)) * 4],
                        &image.rgba[size_t(row) * size_t(image.width) * 4], size_t(image.width) * 4);
        }
        entries.push_back({image.name, at});
    }
    const std::string list = AtlasPack::imageListXml(width, height, pageFile, basePath, entries);
    if (!ToolFiles::writePNG(pagePath, width, height, page.data())) {
        return fail("cannot write " + pagePath);
    }
    if (!ToolFiles::writeFileAtomically(listPath, list.data(), list.size())) {
        std::remove(pagePath.c_str());
        return fail("cannot write " + listPath);
    }
    return 0;
}
