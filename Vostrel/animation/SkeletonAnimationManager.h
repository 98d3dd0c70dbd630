// The animation manager every skeleton owns: it loads the skeleton's animation list files
// (".ani" XML or binary, see AnimationBinary.h) through the file manager, optionally keeping
// only named animations, loads the curve collection a list names, and plays or pauses the
// skeleton's sprite animations with the current animation.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "Vostrel/animation/AnimationManager.h"
#include "Vostrel/core/FileManager.h"

namespace Vostrel {

class BasicBinaryReader;
class Skeleton;

class SkeletonAnimationManager : public AnimationManager {
public:
    // The user-data key under which an XML load carries (a pointer to) its filter set.
    static char const* const ANIMATION_LIST_POINTER_KEY;
    // The filter of the binary load in progress (empty: none); cleared when it ends.
    static std::set<std::string> tempAnimationsToLoad;

    SkeletonAnimationManager();
    explicit SkeletonAnimationManager(Skeleton* skeleton);
    ~SkeletonAnimationManager() override;

    void setSkeleton(Skeleton* skeleton) { mSkeleton = skeleton; }
    Skeleton* getSkeleton() const { return mSkeleton; }

    // Each first applies the behaviour (ALB_REPLACE clears the manager) and then reads the
    // file; the animations are stored when the call returns. With a set, only animations
    // named in it are read (an empty set reads none from XML and every one from binary).
    void loadAnimationsFromXml(std::string const& path, AnimationLoadBehavior behavior);
    void loadAnimationsFromXml(std::string const& path, AnimationLoadBehavior behavior,
                               std::set<std::string> const& names);
    void loadAnimationsFromBin(std::string const& path, AnimationLoadBehavior behavior);
    void loadAnimationsFromBin(std::string const& path, AnimationLoadBehavior behavior,
                               std::set<std::string> const& names);
    // ".ani" lists are XML, any other ending binary.
    static bool isXmlList(std::string const& path);

    // The base operations, then the skeleton's sprite animations.
    void playCurrentAnimation() override;
    void pauseCurrentAnimation() override;

    // The read callbacks.
    void _animationsHaveLoaded(void* data);
    void _animationBinHasLoaded(void* data);

    // Readers of a whole list in memory, used by the read callbacks (and by tests and
    // fuzzing). The XML form takes the filter (null: none); the binary form uses
    // tempAnimationsToLoad. A binary list whose counts, strings or entry sizes do not fit
    // its bytes is refused whole: nothing of it is added. False when nothing was read.
    bool _readAnimationListXml(char const* buffer, unsigned length, std::set<std::string> const* filter,
                               std::string const& path);
    bool _readAnimationListBin(char const* buffer, unsigned length, std::string const& path);
    bool _loadV1AnimationBin(BasicBinaryReader& reader, std::string const& path);

private:
    void _handleLoadBehavior(AnimationLoadBehavior behavior);
    // Reads a binary list with the filter (empty: none) in tempAnimationsToLoad for the call.
    void _readBinaryList(std::string const& path, std::set<std::string> const& names,
                         FileManager::PlatformPolicy policy);
    void _useCurveCollection(std::string const& name, std::set<std::string> const* groups);
    // Reads the entries of a binary list once to check that each lies inside the file and
    // is exactly as long as its size says; `build` then keeps the animations it reads.
    bool _readEntries(BasicBinaryReader& reader, uint32_t count, std::string const& path,
                      std::vector<Animation*>* built);

    Skeleton* mSkeleton;
};

} // namespace Vostrel
