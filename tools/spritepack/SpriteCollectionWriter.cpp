/*
 * Turns a folder of XML sprite files into one binary collection, in two independent halves joined
 * by the Directory tree. The reading half walks the folder recursively and fills the tree with
 * plain records. The writing half sends a fixed header and then the tree through a single writer,
 * so the order of the write calls is the file layout.
 */
#include "tools/spritepack/SpriteCollectionWriter.h"

#include "Vostrel/core/XML.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace SpritePack {

namespace {

// Goes through the engine's own SpriteAnimation, so the layout of an animation is defined by its
// write() and not repeated here.
void writeAnimation(Vostrel::BasicBinaryWriter& writer, AnimationRecord const& record) {
    Vostrel::SpriteAnimation animation;
    animation.mName = record.name;
    animation.mTextureName = record.atlas;
    animation.mFPS = record.fps;
    animation.mLoopCount = record.loopCount;
    animation.mPlaybackMode = record.mode;
    animation.mFrameImports = record.frames;
    animation.write(writer);
}

// Both counts precede the records they count, and sprites come before children. A directory with
// one sprite and two children writes its name, 0, 1, 2, the sprite, then each child's whole
// subtree in turn.
void writeDirectory(Vostrel::BasicBinaryWriter& writer, Directory const& dir) {
    writer.write(dir.name);
    writer.write(uint32_t(0)); // reserved
    // The casts fix the field width at 32 bits, whatever the size of size_t on the build platform.
    writer.write(static_cast<uint32_t>(dir.sprites.size()));
    writer.write(static_cast<uint32_t>(dir.children.size()));
    for (SpriteRecord const& sprite : dir.sprites) {
        writer.write(sprite.name);
        writer.write(static_cast<uint32_t>(sprite.animations.size()));
        for (AnimationRecord const& animation : sprite.animations) {
            writeAnimation(writer, animation);
        }
    }
    for (Directory const& child : dir.children) {
        writeDirectory(writer, child);
    }
}

} // namespace

void writeCollection(Vostrel::BasicBinaryWriter& writer, Directory const& root, uint16_t version,
                     uint32_t magic) {
    writer.write(magic);
    writer.write(version);
    for (int i = 0; i < 5; ++i) {
        writer.write(uint16_t(0)); // ten reserved bytes
    }
    writeDirectory(writer, root);
}

std::vector<char> collectionBytes(Directory const& root, uint16_t version, uint32_t magic) {
    Vostrel::BasicBinaryWriter writer;
    writeCollection(writer, root, version, magic);
    // The bytes are copied out because the writer is local and ends with this call.
    return std::vector<char>(writer.getBuffer(), writer.getBuffer() + writer.getSize());
}

bool readSpriteFile(std::string const& path, std::string const& name, SpriteRecord& out) {
    xmlDocPtr doc = nullptr;
    xmlNodePtr root = Vostrel::XML::loadDoc(path, "Sprite", doc);
    if (!root) {
        return false;
    }
    out.name = name;
    // Drops animations left from an earlier use of the record; a file that fails to load leaves
    // out untouched.
    out.animations.clear();
    for (xmlNodePtr e = root->children; e; e = e->next) {
        // libxml2 also lists whitespace and comments as child nodes, so the type is checked before
        // the name.
        if (e->type != XML_ELEMENT_NODE ||
            std::strcmp(reinterpret_cast<char const*>(e->name), "Animation") != 0) {
            continue;
        }
        Vostrel::SpriteAnimation animation;
        animation.parseXML(e);
        AnimationRecord record;
        record.name = animation.mName;
        record.atlas = animation.mIsAtlas ? animation.mTextureName : std::string();
        record.fps = animation.mFPS;
        record.loopCount = animation.mLoopCount;
        record.mode = animation.mPlaybackMode;
        record.frames = animation.mFrameImports;
        out.animations.push_back(record);
    }
    // Must follow the loop, since the nodes it walks belong to doc.
    Vostrel::XML::cleanupDoc(doc);
    return true;
}

bool readFolder(std::string const& folder, Directory& out) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path path(folder);
    if (!fs::is_directory(path, ec)) {
        return false;
    }
    out.name = path.filename().string();
    // A path with a trailing slash has an empty last part: "Bones/" gives "", and its parent path
    // then gives "Bones".
    if (out.name.empty()) {
        out.name = path.parent_path().filename().string();
    }
    std::vector<fs::path> entries;
    for (auto const& entry : fs::directory_iterator(path, ec)) {
        entries.push_back(entry.path());
    }
    // Directory iteration has no specified order; sorting keeps the output the same from run to
    // run.
    std::sort(entries.begin(), entries.end());
    for (fs::path const& entry : entries) {
        // Tested before the extension, so a folder named "arm.xml" is still entered as a folder.
        if (fs::is_directory(entry, ec)) {
            Directory child;
            if (readFolder(entry.string(), child)) {
                out.children.push_back(child);
            }
        } else if (entry.extension() == ".xml") {
            SpriteRecord sprite;
            if (readSpriteFile(entry.string(), entry.stem().string(), sprite)) {
                out.sprites.push_back(sprite);
            } else {
                std::fprintf(stderr, "spritepack: %s is not a sprite file, skipped\n",
                             entry.string().c_str());
            }
        }
    }
    return true;
}

} // namespace SpritePack
