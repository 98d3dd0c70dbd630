// spritepack <collection file> <folder>: packs the sprite files below a folder into
// one binary sprite collection. The folder is the collection's first directory, so
// a sprite "arm/hand.xml" below folder "Bones" gets the path "Bones/arm/hand".
#include "tools/common/ToolFiles.h"
#include "tools/spritepack/SpriteCollectionWriter.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: spritepack <collection file> <folder of sprite files>\n");
        return 2;
    }
    SpritePack::Directory root;
    if (!SpritePack::readFolder(argv[2], root)) {
        std::fprintf(stderr, "spritepack: %s is not a folder\n", argv[2]);
        return 1;
    }
    std::vector<char> bytes = SpritePack::collectionBytes(root);
    if (!ToolFiles::writeFileAtomically(argv[1], bytes.data(), bytes.size())) {
        std::fprintf(stderr, "spritepack: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
