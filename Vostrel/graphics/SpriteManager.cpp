/*
 * Keeps a map from path to sprite and fills it in two ways: one sprite at a time from XML, or many
 * at once from a binary collection. Callers that must wait are queued in mPending under the path
 * they asked for. When a load ends, the map is brought up to date first and the queued callbacks
 * are invoked after that. A collection is parsed completely into a temporary list, so a refused
 * one leaves the map as it was. Entries from a collection carry its path, by which unloading finds
 * them.
 */
#include "Vostrel/graphics/SpriteManager.h"

#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/FileReadAnswer.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/StringHelper.h"

#include <algorithm>

namespace Vostrel {

namespace {
char const* const kPathKey = "path";

// Smallest records, to refuse counts the bytes left cannot hold before any work.
constexpr uint64_t kMinSpriteRecord = 4 + 4;                    // empty name, animation count
constexpr uint64_t kMinAnimationRecord = 4 + 4 + 4 + 2 + 2 + 4; // two empty strings, fps, loops, mode, count
// Frames a whole collection may expand to (each animation is also limited).
constexpr uint64_t kMaxCollectionFrames = 1u << 20;

// Takes the callbacks queued under path out of the list, in queue order.
std::vector<SharedPtr<Callback>> takePending(std::multimap<std::string, SharedPtr<Callback>>& pending,
                                             std::string const& path) {
    // The callbacks leave the queue before one of them runs. A callback that queues itself again
    // under the same path therefore waits for the next answer and cannot disturb the loop that is
    // calling it.
    std::vector<SharedPtr<Callback>> out;
    auto range = pending.equal_range(path);
    for (auto it = range.first; it != range.second; ++it) {
        out.push_back(it->second);
    }
    pending.erase(range.first, range.second);
    return out;
}

std::string requestedPath(FileReadAnswer const& read) {
    // mPending is keyed by the path as the caller wrote it. That string travels with the read as
    // user data, and the path in the answer is only the fallback.
    if (read.userData().keyExists(kPathKey)) {
        return read.userData()[kPathKey].asString();
    }
    return read.path();
}
} // namespace

SpriteManager* SpriteManager::getInstancePtr() {
    // Kept to the very end: its sprites hold textures, which must not be released
    // after the texture manager and the GL context are gone.
    static SpriteManager* instance = new SpriteManager();
    return instance;
}

// The record is lent for the length of each call. It can be a local variable of the caller, so a
// callback must not keep the pointer.
void SpriteManager::_answerPending(std::string const& path, void* record) {
    for (SharedPtr<Callback> const& callback : takePending(mPending, path)) {
        callback->invoke(record);
    }
}

// --- single sprites -----------------------------------------------------------

SharedPtr<Sprite> SpriteManager::getSprite(std::string const& path, SharedPtr<Callback> callback) {
    // There are three outcomes. An unknown path starts a load and returns the new sprite, perhaps
    // before it is filled. A finished one is returned at once, after its callback has run. For a
    // path still loading, the callback is queued and the result is a null pointer.
    auto it = mSprites.find(path);
    if (it == mSprites.end()) {
        // Held here while it loads: a failed load erases the entry from inside the call.
        SharedPtr<Sprite> sprite(new Sprite("Sprite", Vector2(0, 0), 0.0f, Vector2(1, 1), 0));
        // The entry and the callback must both be in place before loadFromXML, because the load
        // can finish inside that call and _spriteLoaded looks for them.
        mSprites[path] = SpriteMapEntry(sprite);
        if (callback) {
            mPending.insert(std::make_pair(path, callback));
        }
        sprite->loadFromXML(path, CreateMemberCallbackPtr(*this, &SpriteManager::_spriteLoaded));
        return sprite;
    }
    if (it->second.mLoaded) {
        // A copy is held because the callback may remove the entry from the map.
        SharedPtr<Sprite> sprite = it->second.mSprite;
        if (callback) {
            Sprite::SpriteLoadedCallbackParameters params{path, Sprite::kResultLoaded, sprite.get()};
            callback->invoke(&params);
        }
        return sprite;
    }
    if (callback) {
        mPending.insert(std::make_pair(path, callback));
    }
    return SharedPtr<Sprite>();
}

void SpriteManager::_spriteLoaded(void* data) {
    auto* params = static_cast<Sprite::SpriteLoadedCallbackParameters*>(data);
    std::string path = params->mPath;
    // The entry is settled before the callbacks run, so one that asks for the same
    // path again gets the finished sprite.
    auto it = mSprites.find(path);
    // The entry may have been dropped or replaced while the load ran. Comparing the sprite
    // pointers keeps a late result from settling an entry that belongs to another sprite.
    if (it != mSprites.end() && it->second.mSprite.get() == params->mSprite) {
        if (params->mResult != Sprite::kResultLoaded) {
            // Removing the failed entry lets the next getSprite for this path try again.
            mSprites.erase(it);
        } else {
            it->second.mLoaded = params->mResult;
        }
    }
    _answerPending(path, params);
}

// --- collections --------------------------------------------------------------

bool SpriteManager::isCollectionLoaded(std::string const& path) const {
    for (SpriteCollection const& c : mCollections) {
        if (c.mPath == path && c.mLoaded) {
            return true;
        }
    }
    return false;
}

void SpriteManager::loadSpriteCollection(std::string const& path, SharedPtr<Callback> callback) {
    // A collection already listed is answered at once and not read again.
    for (SpriteCollection const& c : mCollections) {
        if (c.mPath == path) {
            if (callback) {
                CollectionLoadedCallbackParameters params{path, kResultLoaded};
                callback->invoke(&params);
            }
            return;
        }
    }
    // Queued callbacks show that a read is under way. This has to be tested before the insert
    // below, which would make the count nonzero by itself.
    bool reading = mPending.count(path) > 0;
    if (callback) {
        mPending.insert(std::make_pair(path, callback));
    }
    if (!reading) {
        PropertyList userData;
        userData.setValueForKey(kPathKey, Property(path));
        FileManager::getInstancePtr()->readFile(
            path, CreateMemberCallbackPtr(*this, &SpriteManager::_collectionRead), userData,
            FileManager::PP_ExactName);
    }
}

void SpriteManager::_collectionRead(void* data) {
    FileReadAnswer read(data, "SpriteManager");
    std::string path = requestedPath(read);
    int result = read.result();
    if (read.isRead()) {
        std::vector<ParsedSprite> sprites;
        // A request without a callback leaves nothing in mPending, so two reads of one path can
        // both end here. The second keeps the sprites already in the map and still reports
        // success.
        bool already = isCollectionLoaded(path);
        if (already) {
            result = kResultLoaded;
        } else if (!parseCollection(read.data(), read.length(), sprites)) {
            Logger::printf("Vostrel", 3, "Sprite collection [%s] refused: not a readable collection\n",
                           path.c_str());
            result = kResultRejected;
        } else {
            // Listed as not loaded until all its sprites are in the map.
            mCollections.push_back(SpriteCollection{path, false});
            for (ParsedSprite const& parsed : sprites) {
                SpriteMapEntry entry(parsed.mSprite, path);
                entry.mLoaded = 1;
                // A sprite already stored under the same path is replaced, and from then on it
                // belongs to this collection.
                mSprites[parsed.mPath] = entry;
            }
            mCollections.back().mLoaded = true;
            result = kResultLoaded;
        }
    } else {
        Logger::printf("Vostrel", 3, "Sprite collection [%s] could not be read (%d)\n", path.c_str(), result);
    }
    CollectionLoadedCallbackParameters answer{path, result};
    _answerPending(path, &answer);
}

// Checks the header and then reads the directory tree. On false, out may hold the sprites read
// before the bad spot, so the caller must discard it.
bool SpriteManager::parseCollection(char const* buffer, uint64_t length, std::vector<ParsedSprite>& out) {
    if (!buffer || length < kHeaderSize) {
        return false;
    }
    BasicBinaryReader reader(buffer, length);
    uint32_t magic = 0;
    uint16_t version = 0;
    if (!reader.read(magic) || !reader.read(version) || magic != kCollectionMagic ||
        version != kCollectionVersion) {
        return false;
    }
    // Jumps to the fixed end of the header, whatever follows the version in it.
    reader.mPosition = kHeaderSize;
    return _readDirectories(reader, out);
}

// Reads a tree stored flat, each directory directly before its children. names holds the open
// directories from the root down, and childrenLeft holds how many children each of them still
// expects.
bool SpriteManager::_readDirectories(BasicBinaryReader& reader, std::vector<ParsedSprite>& out) {
    std::vector<std::string> names;
    std::vector<uint32_t> childrenLeft;
    uint64_t frames = 0;
    // Counts the directories still to be read. A root with two empty children takes it from 1 to
    // 2, 1 and 0. A false child count runs the reader out of bytes and ends in the error return.
    int64_t remaining = 1;
    while (remaining > 0) {
        std::string name;
        uint32_t reserved = 0, spriteCount = 0, childCount = 0;
        reader.read(name);
        reader.read(reserved);
        reader.read(spriteCount);
        reader.read(childCount);
        // Dividing the bytes left avoids the overflow that a multiplication could bring. With 80
        // bytes left and 8 for the smallest sprite, a count of 10 passes and 11 is refused.
        if (reader.hasError() || spriteCount > reader.bytesLeft() / kMinSpriteRecord) {
            return false;
        }
        // Directories whose children are all read are complete.
        while (!childrenLeft.empty() && childrenLeft.back() == 0) {
            childrenLeft.pop_back();
            names.pop_back();
        }
        if (!childrenLeft.empty()) {
            --childrenLeft.back();
        }
        names.push_back(name);
        // The full path is built from the open directories: sprite "c" in "b" under "a" becomes
        // "a/b/c".
        std::string prefix;
        for (std::string const& n : names) {
            prefix += n;
            prefix += "/";
        }

        for (uint32_t s = 0; s < spriteCount; ++s) {
            std::string spriteName;
            uint32_t animationCount = 0;
            reader.read(spriteName);
            reader.read(animationCount);
            if (reader.hasError() || animationCount > reader.bytesLeft() / kMinAnimationRecord) {
                return false;
            }
            SharedPtr<Sprite> sprite(new Sprite("", Vector2(0, 0), 0.0f, Vector2(1, 1), 0));
            sprite->setPath(prefix + spriteName);
            for (uint32_t a = 0; a < animationCount; ++a) {
                SharedPtr<SpriteAnimation> animation(new SpriteAnimation());
                if (!animation->read(reader)) {
                    return false;
                }
                frames += animation->mFrames.size();
                // The sum runs over the whole collection, so many animations within their own
                // limit still cannot exceed this one together.
                if (frames > kMaxCollectionFrames) {
                    Logger::printf("Vostrel", 3, "Sprite collection holds more than %u frames\n",
                                   static_cast<unsigned>(kMaxCollectionFrames));
                    return false;
                }
                sprite->addAnimation(animation);
            }
            out.push_back(ParsedSprite{prefix + spriteName, sprite});
        }
        childrenLeft.push_back(childCount);
        remaining += static_cast<int64_t>(childCount) - 1;
    }
    return true;
}

// Does nothing unless the collection is listed as loaded. Its sprites are found by the path stored
// in their entries.
void SpriteManager::unloadSpriteCollection(std::string const& path) {
    for (auto c = mCollections.begin(); c != mCollections.end(); ++c) {
        if (c->mPath == path && c->mLoaded) {
            for (auto it = mSprites.begin(); it != mSprites.end();) {
                if (it->second.mCollection == path) {
                    it = mSprites.erase(it);
                } else {
                    ++it;
                }
            }
            mCollections.erase(c);
            // Must return here, since the erase has made c invalid for the loop.
            return;
        }
    }
}

// Drops sprites by a part of their path, whichever way they were loaded. mCollections is left
// alone, so a collection that loses sprites here still counts as loaded and is not read again.
void SpriteManager::optimize(std::string text) {
    for (auto it = mSprites.begin(); it != mSprites.end();) {
        if (StringHelper::stringContains(it->first, text)) {
            it = mSprites.erase(it);
        } else {
            ++it;
        }
    }
}

void SpriteManager::unLoadEpisodeSpriteCollection(std::string const& text) {
    // The paths are copied out first, because the second loop removes elements from mCollections.
    std::vector<std::string> matching;
    for (SpriteCollection const& c : mCollections) {
        if (StringHelper::stringContains(c.mPath, text)) {
            matching.push_back(c.mPath);
        }
    }
    for (std::string const& path : matching) {
        // Callbacks still waiting under this path are dropped without being invoked.
        mPending.erase(path);
        for (auto it = mSprites.begin(); it != mSprites.end();) {
            if (it->second.mCollection == path) {
                it = mSprites.erase(it);
            } else {
                ++it;
            }
        }
        mCollections.erase(std::remove_if(mCollections.begin(), mCollections.end(),
                                          [&](SpriteCollection const& c) { return c.mPath == path; }),
                           mCollections.end());
    }
}

} // namespace Vostrel
