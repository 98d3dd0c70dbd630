// The process-wide registry of template sprites by path: sprites of binary sprite
// collections (magic 0xC081DA00, version 1) and sprites loaded from their own
// sprite files on first request. Owners copy a template (the copy shares its
// animations).
#pragma once

#include "Vostrel/core/BasicBinaryReader.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/graphics/Sprite.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Vostrel {

class SpriteManager {
public:
    static constexpr uint32_t kCollectionMagic = 0xC081DA00u;
    static constexpr uint16_t kCollectionVersion = 1;
    // Magic, version and ten reserved bytes come before the directory records.
    static constexpr uint64_t kHeaderSize = 16;

    static constexpr int kResultLoaded = 1;
    static constexpr int kResultRejected = 0;

    // One registered sprite. Entries of a collection name it by its path, which
    // stays valid whatever is unloaded before it; sprites of their own sprite file
    // have an empty collection path.
    struct SpriteMapEntry {
        SpriteMapEntry() {}
        explicit SpriteMapEntry(SharedPtr<Sprite> sprite) : mSprite(sprite) {}
        SpriteMapEntry(SharedPtr<Sprite> sprite, std::string const& collection)
            : mSprite(sprite), mCollection(collection) {}

        SharedPtr<Sprite> mSprite;
        std::string mCollection;
        // 0 while loading, 1 when ready.
        int mLoaded = 0;
    };

    struct SpriteCollection {
        std::string mPath;
        bool mLoaded = false;
    };

    // What a collection request's callbacks receive.
    struct CollectionLoadedCallbackParameters {
        std::string mPath;
        // 1 loaded, 0 rejected (wrong magic or version, broken records), or the
        // file read's result when the file was not read (3 missing).
        int mResult;
    };

    // A sprite as a collection file describes it, before it is registered.
    struct ParsedSprite {
        std::string mPath;
        SharedPtr<Sprite> mSprite;
    };

    static SpriteManager* getInstancePtr();

    // The registered template sprite for path, or a new one loading from the sprite
    // file at path (registered; the callback gets SpriteLoadedCallbackParameters).
    // While that sprite is still loading, an empty pointer, and the callback waits.
    SharedPtr<Sprite> getSprite(std::string const& path, SharedPtr<Callback> callback);
    // Loads a collection file once and registers its sprites by path; callbacks get
    // CollectionLoadedCallbackParameters.
    void loadSpriteCollection(std::string const& path, SharedPtr<Callback> callback);
    // Forgets a loaded collection and the sprites it registered; sprites that other
    // owners still hold live on.
    void unloadSpriteCollection(std::string const& path);
    // Forgets every registered sprite whose path contains text.
    void optimize(std::string text);
    // Forgets every collection whose path contains text, with its sprites and the
    // callbacks still waiting for it.
    void unLoadEpisodeSpriteCollection(std::string const& text);

    bool isCollectionLoaded(std::string const& path) const;

    // Reads the directory records of a collection buffer (header included) into
    // sprites, registering nothing. False when the header or any record is wrong or
    // cut short; nothing is read past the end of the buffer.
    static bool parseCollection(char const* buffer, uint64_t length, std::vector<ParsedSprite>& out);

    void _spriteLoaded(void* data);
    void _collectionRead(void* data);

    std::map<std::string, SpriteMapEntry> mSprites;
    std::multimap<std::string, SharedPtr<Callback>> mPending;
    std::vector<SpriteCollection> mCollections;

private:
    SpriteManager() {}
    SpriteManager(SpriteManager const&) = delete;
    SpriteManager& operator=(SpriteManager const&) = delete;

    void _answerPending(std::string const& path, void* record);
    static bool _readDirectories(BasicBinaryReader& reader, std::vector<ParsedSprite>& out);
};

} // namespace Vostrel
