// anipack: writes the binary form of a skeleton's animation list from its XML form.
//
//   anipack <list.ani> <list.anibin>
//
// Every node track's curves must lie in one folder (the track's base path).
#include <cstdio>
#include <string>

#include "tools/anipack/AnimationListWriter.h"
#include "tools/common/ToolFiles.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: anipack <list.ani> <list.anibin>\n");
        return 2;
    }
    std::string text;
    if (!ToolFiles::readFile(argv[1], text)) {
        std::fprintf(stderr, "anipack: cannot read %s\n", argv[1]);
        return 1;
    }
    AniPack::AnimationList list;
    std::string error;
    if (!AniPack::readAnimationListXml(text, list, error)) {
        std::fprintf(stderr, "anipack: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::vector<char> bytes = AniPack::animationListBytes(list);
    if (!ToolFiles::writeFileAtomically(argv[2], bytes.data(), bytes.size())) {
        std::fprintf(stderr, "anipack: could not write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
