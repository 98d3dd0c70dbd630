/*
 * Turns an animation list, XML or binary, into Animation objects bound to this manager's skeleton
 * and hands them to the base manager. A load applies its replace-or-add behaviour, requests the
 * file, and does the parsing in a callback that runs inside that request. The name filter travels
 * to the callback as a pointer in the request's user data for XML, and in a static set for binary.
 * XML nodes are added one by one as they parse, while a binary list is walked twice and added only
 * when all its wanted entries were built.
 */
#include "Vostrel/animation/SkeletonAnimationManager.h"

#include "Vostrel/animation/AnimationBinary.h"
#include "Vostrel/animation/AnimationFiles.h"
#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/animation/Skeleton.h"
#include "Vostrel/core/BasicBinaryReader.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/XML.h"

namespace Vostrel {

namespace {
const char* const kTag = "VostrelAnimation";
} // namespace

char const* const SkeletonAnimationManager::ANIMATION_LIST_POINTER_KEY = "anilist_pointer";
std::set<std::string> SkeletonAnimationManager::tempAnimationsToLoad;

// With no skeleton, play and pause reach only the base manager, and lists loaded now create their
// animations with a null skeleton. setSkeleton changes just the pointer, so call it before
// loading.
SkeletonAnimationManager::SkeletonAnimationManager() : mSkeleton(nullptr) {}

SkeletonAnimationManager::SkeletonAnimationManager(Skeleton* skeleton) : mSkeleton(skeleton) {}

// The skeleton is not deleted here; the manager only points to it.
SkeletonAnimationManager::~SkeletonAnimationManager() {}

bool SkeletonAnimationManager::isXmlList(std::string const& path) {
    return StringHelper::hasExtension(path) && StringHelper::getExtension(path) == ".ani";
}

void SkeletonAnimationManager::_handleLoadBehavior(AnimationLoadBehavior behavior) {
    if (behavior == ALB_REPLACE) {
        // Runs before the file is requested, so a replacing load that then fails leaves the
        // manager without its former animations.
        clear();
    }
}

// The filter of animation names doubles as the set of curve groups to load. A null pointer is
// turned into an empty set, because loadCurveCollection takes the groups by reference.
void SkeletonAnimationManager::_useCurveCollection(std::string const& name, std::set<std::string> const* groups) {
    setCurveCollectionName(name);
    CurveManager* curves = CurveManager::getManager();
    if (groups) {
        curves->loadCurveCollection(name, SharedPtr<Callback>(), *groups);
    } else {
        curves->loadCurveCollection(name, SharedPtr<Callback>(), std::set<std::string>());
    }
}

// ---- XML lists ------------------------------------------------------------------------

void SkeletonAnimationManager::loadAnimationsFromXml(std::string const& path, AnimationLoadBehavior behavior) {
    _handleLoadBehavior(behavior);
    AnimationFiles::requestFile(path, CreateMemberCallbackPtr(*this, &SkeletonAnimationManager::_animationsHaveLoaded),
                                PropertyList());
}

void SkeletonAnimationManager::loadAnimationsFromXml(std::string const& path, AnimationLoadBehavior behavior,
                                                     std::set<std::string> const& names) {
    _handleLoadBehavior(behavior);
    // The file manager answers inside the request, so the filter is only lent to the reader
    // for the call; nothing is left on the heap when a request is never answered.
    std::set<std::string> filter = names;
    PropertyList userData;
    // The pointer is stored untyped, so the callback must read it back as exactly this set type.
    userData.setValueForKey(ANIMATION_LIST_POINTER_KEY, Property(static_cast<void const*>(&filter)));
    AnimationFiles::requestFile(path, CreateMemberCallbackPtr(*this, &SkeletonAnimationManager::_animationsHaveLoaded),
                                userData);
}

void SkeletonAnimationManager::_animationsHaveLoaded(void* data) {
    FileReadAnswer read(data, "SkeletonAnimationManager");
    // Null and empty differ from here on: null keeps every animation, while an empty set matches
    // no name and so drops them all.
    std::set<std::string> const* filter = nullptr;
    if (read.userData().keyExists(ANIMATION_LIST_POINTER_KEY)) {
        filter = read.userData()[ANIMATION_LIST_POINTER_KEY].asPointer<std::set<std::string> const>();
    }
    if (AnimationFiles::readBuffer(read, "Animation list")) {
        _readAnimationListXml(read.data(), read.length(), filter, AnimationFiles::requestedPath(read));
    }
}

bool SkeletonAnimationManager::_readAnimationListXml(char const* buffer, unsigned length,
                                                     std::set<std::string> const* filter,
                                                     std::string const& path) {
    xmlDocPtr doc = nullptr;
    xmlNodePtr root = AnimationFiles::loadDocument(buffer, length, "Animations", doc, path);
    if (!root) {
        return false;
    }
    std::string collection;
    // The curves are requested before any animation node is read, and even if the filter then
    // rejects every node.
    if (AnimationFiles::text(root, "curveCollection", collection)) {
        _useCurveCollection(collection, filter);
    }
    for (xmlNodePtr child = root->children; child; child = child->next) {
        if (!AnimationFiles::isElement(child, "Animation")) {
            continue;
        }
        // A node without a name is looked up as the empty string, so any filter lacking that
        // string drops it.
        if (filter && filter->count(AnimationFiles::textOr(child, "name", std::string())) == 0) {
            continue;
        }
        // A node that yields no animation is passed over and the rest still load, unlike the
        // binary form, where one bad entry refuses the list.
        if (Animation* animation = Animation::createAnimationFromXmlNode(child, mSkeleton)) {
            addAnimation(animation);
        }
    }
    XML::cleanupDoc(doc);
    return true;
}

// ---- binary lists ---------------------------------------------------------------------

void SkeletonAnimationManager::loadAnimationsFromBin(std::string const& path, AnimationLoadBehavior behavior) {
    _handleLoadBehavior(behavior);
    // The platform policy here differs from the one in the overload with names, so passing that
    // one an empty set is not quite the same call as this.
    _readBinaryList(path, std::set<std::string>(), FileManager::PP_TryPlatformTags);
}

void SkeletonAnimationManager::loadAnimationsFromBin(std::string const& path, AnimationLoadBehavior behavior,
                                                     std::set<std::string> const& names) {
    _handleLoadBehavior(behavior);
    _readBinaryList(path, names, FileManager::PP_ExactName);
}

void SkeletonAnimationManager::_readBinaryList(std::string const& path, std::set<std::string> const& names,
                                               FileManager::PlatformPolicy policy) {
    // Set before the request because the callback finds the filter only here. The set is shared by
    // all managers, so two binary loads must not overlap.
    tempAnimationsToLoad = names;
    AnimationFiles::requestFile(path, CreateMemberCallbackPtr(*this, &SkeletonAnimationManager::_animationBinHasLoaded),
                                PropertyList(), policy);
    // Also when no handler answered: the filter never outlives its load.
    tempAnimationsToLoad.clear();
}

void SkeletonAnimationManager::_animationBinHasLoaded(void* data) {
    FileReadAnswer read(data, "SkeletonAnimationManager");
    if (AnimationFiles::readBuffer(read, "Animation list")) {
        _readAnimationListBin(read.data(), read.length(), AnimationFiles::requestedPath(read));
    }
    tempAnimationsToLoad.clear();
}

bool SkeletonAnimationManager::_readAnimationListBin(char const* buffer, unsigned length,
                                                     std::string const& path) {
    bool read = false;
    if (AnimationFiles::sizeAllowed(length, path)) {
        BasicBinaryReader reader(buffer, length);
        const uint32_t magic = reader.readUInt32();
        const uint16_t version = reader.readUInt16();
        // A list of another kind or version is passed over without a word.
        if (!reader.hasError() && magic == AnimationBinary::kMagic && version == AnimationBinary::kVersion) {
            // The header reader starts from the first byte and reads magic and version again, so
            // the peek above has to be undone.
            reader.mPosition = 0;
            read = _loadV1AnimationBin(reader, path);
        }
    }
    // Clears the filter for direct callers too, who must therefore fill it again before each call.
    tempAnimationsToLoad.clear();
    return read;
}

// One walk serves both passes: with a null `built` the bodies are only stepped over, otherwise
// they become animations. The caller owns what is in `built`, also when this returns false
// partway.
bool SkeletonAnimationManager::_readEntries(BasicBinaryReader& reader, uint32_t count, std::string const& path,
                                            std::vector<Animation*>* built) {
    std::string name;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t start = reader.mPosition;
        name.clear();
        reader.read(name);
        const uint32_t size = reader.readUInt32();
        // The size counts from the first byte of the name and includes its own field. For an entry
        // starting at 100 in a file of 150 bytes, with name and size ending at 112, it must lie
        // between 12 and 50. The lower bound keeps the end from falling behind what was already
        // read.
        if (reader.hasError() || size < reader.mPosition - start || size > reader.mSize - start) {
            Logger::printf(kTag, 4, "Animation list [%s]: entry %u does not fit the file; the list is ignored\n",
                           path.c_str(), i);
            return false;
        }
        const uint64_t end = start + size;
        // An unwanted entry is jumped over by its size, so its body is parsed in neither pass. The
        // filter must stay unchanged between the passes, or the second would build entries the
        // first did not check.
        if (!tempAnimationsToLoad.empty() && tempAnimationsToLoad.count(name) == 0) {
            reader.mPosition = end;
            continue;
        }
        Animation* animation = nullptr;
        bool fits = false;
        if (built) {
            animation = Animation::createAnimationFromBinary(reader, name, mSkeleton);
            fits = animation != nullptr;
        } else {
            fits = Animation::_skipBinaryEntryBody(reader);
        }
        // The body must stop exactly at the end. With an end of 150, stopping at 148 or 153 both
        // refuse the list, since the next entry would otherwise be read from the wrong place.
        if (!fits || reader.mPosition != end) {
            Logger::printf(kTag, 4,
                           "Animation list [%s]: entry [%s] is not as long as its size says; the list is ignored\n",
                           path.c_str(), name.c_str());
            // Null during the checking pass or when creation failed, which delete accepts;
            // animations from earlier entries stay in `built` for the caller.
            delete animation;
            return false;
        }
        if (animation) {
            built->push_back(animation);
        }
    }
    return true;
}

bool SkeletonAnimationManager::_loadV1AnimationBin(BasicBinaryReader& reader, std::string const& path) {
    AnimationBinary::AnimationBinaryFileHeader header;
    reader.read(header.mMagic);
    reader.read(header.mVersion);
    reader.read(header.mReserved);
    reader.read(header.mAnimationCount);
    std::string collection;
    reader.read(collection);
    // Bounds the count by the bytes left before looping on it. The product needs 64 bits: were the
    // minimum 8 bytes, a count of 536870913 would wrap to 8 in 32 bits and pass.
    if (reader.hasError() ||
        static_cast<uint64_t>(header.mAnimationCount) * AnimationBinary::kMinEntryBytes > reader.bytesLeft()) {
        Logger::printf(kTag, 4, "Animation list [%s] is cut short; ignored\n", path.c_str());
        return false;
    }
    // The whole list is checked before anything changes, so a broken list adds nothing
    // and loads no curves.
    const uint64_t entriesStart = reader.mPosition;
    if (!_readEntries(reader, header.mAnimationCount, path, nullptr)) {
        return false;
    }
    if (!collection.empty()) {
        _useCurveCollection(collection, tempAnimationsToLoad.empty() ? nullptr : &tempAnimationsToLoad);
    }
    // Back to the first entry, since the checking pass left the reader behind the last one.
    reader.mPosition = entriesStart;
    std::vector<Animation*> built;
    if (!_readEntries(reader, header.mAnimationCount, path, &built)) {
        // Until addAnimation takes them, the animations belong to this function, so a failed
        // second pass must delete those already built.
        for (Animation* animation : built) {
            delete animation;
        }
        return false;
    }
    for (Animation* animation : built) {
        addAnimation(animation);
    }
    return true;
}

// ---- play and pause -------------------------------------------------------------------

void SkeletonAnimationManager::playCurrentAnimation() {
    AnimationManager::playCurrentAnimation();
    // A manager may exist without a skeleton, and then only the base state changes.
    if (mSkeleton) {
        mSkeleton->playSpriteAnimations();
    }
}

void SkeletonAnimationManager::pauseCurrentAnimation() {
    AnimationManager::pauseCurrentAnimation();
    if (mSkeleton) {
        mSkeleton->pauseSpriteAnimations();
    }
}

} // namespace Vostrel
