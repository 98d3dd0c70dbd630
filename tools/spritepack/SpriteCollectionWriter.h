// Writes sprite collections: a tree of directories holding sprites, each with its
// frame animations, in the little-endian layout the sprite manager reads (magic
// 0xC081DA00, version, ten reserved bytes, then the directory records depth first).
#pragma once

#include "Vostrel/core/BasicBinaryWriter.h"
#include "Vostrel/graphics/SpriteAnimation.h"

#include <cstdint>
#include <string>
#include <vector>

namespace SpritePack {

struct AnimationRecord {
    std::string name;
    // Loaded before the frames are built; may be empty (frames name textures).
    std::string atlas;
    float fps = 10.0f;
    uint16_t loopCount = 0;
    Vostrel::AnimationPlaybackMode mode = Vostrel::APM_LOOP;
    std::vector<Vostrel::SpriteAnimation::FrameImport> frames;
};

struct SpriteRecord {
    std::string name;
    std::vector<AnimationRecord> animations;
};

struct Directory {
    std::string name;
    std::vector<SpriteRecord> sprites;
    std::vector<Directory> children;
};

// The whole collection file for a tree whose first directory is root.
void writeCollection(Vostrel::BasicBinaryWriter& writer, Directory const& root, uint16_t version = 1,
                     uint32_t magic = 0xC081DA00u);
std::vector<char> collectionBytes(Directory const& root, uint16_t version = 1, uint32_t magic = 0xC081DA00u);

// Reads a sprite file (root "Sprite") into a sprite record named name, without
// loading textures: "Animation" elements with an atlas keep it, animations of a
// single texture keep only their frames. False when the file does not parse.
bool readSpriteFile(std::string const& path, std::string const& name, SpriteRecord& out);

// A directory tree from a folder: the folder is the first directory, its
// subfolders its children (in name order), its ".xml" sprite files its sprites
// (named by the file name without extension). Files that do not parse are
// reported on stderr and skipped.
bool readFolder(std::string const& folder, Directory& out);

} // namespace SpritePack
