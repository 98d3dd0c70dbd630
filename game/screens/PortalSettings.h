// How the results portal looks and moves, read once from "/Tumbel/Data/Portal.xml": the
// numbers of the portal's transitions (positions, scales and times by transition id), the
// names of the animations its character plays (by animation id) and the skeleton actor to
// load with its props, per level pack and overridden per level. The main menu makes the
// singleton; the floating portal and the results screen read it.
#pragma once

#include "Vostrel/core/Property.h"
#include "Vostrel/core/Vector2.h"

#include <libxml/tree.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vostrel {
class FileManager;
}

namespace Tumbel {

class PortalSettings {
public:
    // The five strings handed, in this order, to the character widget's loadSkeletonActor.
    struct SkeletonActorData {
        std::string skeleton;
        std::string animation;
        std::string scene;
        std::string groupsToLoad;
        std::string scenesToLoad;
    };

    struct PropData {
        std::vector<std::string> scenes;
        std::string animation;
    };

    typedef std::map<std::string, Vostrel::Property> TransitionProperties;
    typedef std::map<std::string, TransitionProperties> Transitions;
    typedef std::map<std::string, std::string> AnimationMap;
    typedef std::map<std::string, PropData> PropMap;

    struct EpisodeContainerType {
        SkeletonActorData actorData;
        AnimationMap animations;
        PropMap initialSceneProps;
        Transitions transitions;
    };

    typedef std::pair<std::string, int> LevelKey;

    static PortalSettings* mInstance;

    // Makes and loads the singleton once; later calls do nothing.
    static void createInstance();

    PortalSettings();
    ~PortalSettings();

    void loadFromXml(std::string const& path);
    void _settingsFileLoaded(void* parameters);

    // The pack's transition property (the first pack by name when the pack is not in the
    // file). A pack, transition or property defined nowhere answers a zero property,
    // logged once per id; nothing is added to the settings by asking.
    Vostrel::Property const& getTransitionProperty(std::string const& pack, std::string const& transition,
                                                   std::string const& property) const;
    float getTransitionTime(std::string const& pack, std::string const& transition,
                            std::string const& property) const;
    float getTransitionScale(std::string const& pack, std::string const& transition,
                             std::string const& property) const;
    Vostrel::Vector2 getTransitionPosition(std::string const& pack, std::string const& transition,
                                           std::string const& property) const;

    // The level's name, else the pack's, else the default missing animation.
    std::string getAnimation(std::string const& pack, int levelId, std::string const& animationId) const;
    // The level's actor (not for level -1), else the pack's, else the default actor.
    SkeletonActorData const& getAnimationSkeletonActorData(std::string const& pack, int levelId) const;
    // The level's props, else the pack's, else null.
    PropMap const* getInitialSceneProps(std::string const& pack, int levelId) const;
    std::string getDefaultMissingAnimation() const { return mDefaultMissingAnimation; }

    // What the file gave (tests and the content check).
    std::map<std::string, EpisodeContainerType> const& episodes() const { return mEpisodes; }

    void _loadFromXmlNode(xmlNodePtr root);
    void _loadTransitionsFromXMLNode(xmlNodePtr node, Transitions& transitions);
    void _loadAnimationsFromXMLNode(xmlNodePtr node, AnimationMap& animations);
    void _loadScenePropsFromXMLNode(xmlNodePtr node, PropMap& props);

private:
    // Sets the fields the element gives; false (nothing set) when a path climbs out.
    bool _readActor(xmlNodePtr node, SkeletonActorData& actor);
    void _logOnce(std::string const& what) const;

    Vostrel::FileManager* mFileManager;
    std::map<std::string, EpisodeContainerType> mEpisodes;
    std::map<LevelKey, SkeletonActorData> mLevelSkeletonActors;
    std::map<LevelKey, AnimationMap> mLevelAnimations;
    std::map<LevelKey, PropMap> mLevelSceneProps;
    SkeletonActorData mDefaultActorData;
    std::string mDefaultMissingAnimation;
    std::string mRequestedPath;
    mutable std::set<std::string> mLoggedMisses;
};

} // namespace Tumbel
