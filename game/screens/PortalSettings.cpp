/*
 * Reads the portal's XML into maps, one keyed by pack name and three by pack name and level id,
 * and answers lookups that fall back to wider settings. The constructor fills in the defaults and
 * then asks the file manager for the file; the answer arrives in _settingsFileLoaded, which parses
 * it and passes the root to _loadFromXmlNode, which hands each section to its own loader. Loading
 * adds to the maps and never clears them, so a second file would be merged over the first. Until
 * an answer has been read the maps are empty and the getters give their fallbacks. The getters
 * hand out references and pointers into these maps, so the settings object must outlive their use.
 */
#include "game/screens/PortalSettings.h"

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/FileReadAnswer.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/XML.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Tumbel {

namespace {

char const* const kTag = "Tumbel-Portal";
char const* const PORTAL_SETTINGS_FILE = "/Tumbel/Data/Portal.xml";

// libxml2 lists the blanks and comments between elements as siblings too, so the node type is
// tested before the name. The comparison is case-sensitive.
bool named(xmlNodePtr node, char const* name) {
    return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<char const*>(node->name), name) == 0;
}

bool attribute(xmlNodePtr node, char const* name, std::string& out) {
    return Vostrel::XML::getAttribute(node, name, out);
}

// Whole text as one finite number (surrounding blanks allowed).
bool finiteNumber(char const* text, char const** end, float& out) {
    // strtod sets errno on a range error but never clears it, so a stale ERANGE from an earlier
    // call would otherwise reject a good number.
    errno = 0;
    char* stop = nullptr;
    double const value = std::strtod(text, &stop);
    // No digits leaves stop at the start of the text. The isfinite test is needed because strtod
    // accepts "inf" and "nan", and the 3.0e38 limit keeps the narrowing to float finite: "1e39" is
    // a valid double but is refused here.
    if (stop == text || errno == ERANGE || !std::isfinite(value) || std::fabs(value) > 3.0e38) {
        return false;
    }
    out = float(value);
    *end = stop;
    return true;
}

bool onlyBlanks(char const* text) {
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') {
        ++text;
    }
    return *text == '\0';
}

// Each number starts where the one before ended, and strtod skips the blanks between them. With
// count 2, "0.5 1.25" passes, "0.5" fails for want of a second number, "0.5,1.25" fails at the
// comma and "0.5 1.25 3" fails the final blanks test. After a failure the array may be partly
// written, so the caller must drop it.
bool parseFloats(std::string const& text, float* values, int count) {
    char const* at = text.c_str();
    for (int i = 0; i < count; ++i) {
        char const* end = nullptr;
        if (!finiteNumber(at, &end, values[i])) {
            return false;
        }
        at = end;
    }
    return onlyBlanks(at);
}

bool parseLevelId(std::string const& text, int& out) {
    errno = 0;
    char* stop = nullptr;
    long const value = std::strtol(text.c_str(), &stop, 10);
    // Where long has 64 bits a value can exceed int without ERANGE, hence the explicit bounds. The
    // lower one is written as a subtraction because 2147483648 does not fit a 32-bit long. "12"
    // and "-1" pass; "12abc" and an empty text do not.
    if (stop == text.c_str() || !onlyBlanks(stop) || errno == ERANGE || value < -2147483647L - 1 ||
        value > 2147483647L) {
        return false;
    }
    out = int(value);
    return true;
}

// The getter returns a reference, so its zero answer needs an object that outlives the call; this
// one is made on first use and shared by every miss.
Vostrel::Property const& zeroProperty() {
    static Vostrel::Property const zero(0.0f);
    return zero;
}

} // namespace

PortalSettings* PortalSettings::mInstance = nullptr;

// mInstance is null until the constructor has returned, and the constructor already starts the
// read. The read's callback therefore works on its own object and does not go through mInstance.
void PortalSettings::createInstance() {
    if (!mInstance) {
        mInstance = new PortalSettings();
    }
}

PortalSettings::PortalSettings()
    : mFileManager(Vostrel::FileManager::getInstancePtr()), mDefaultMissingAnimation("Tmb00HomeTapped01") {
    // These must be set before the load begins. They serve packs that have no entry in the maps;
    // groupsToLoad and scenesToLoad stay empty.
    mDefaultActorData.skeleton = "/Tumbel/Skeletons/tb_model.skeleton";
    mDefaultActorData.animation = "/Tumbel/Animations/Tumbel.xml";
    mDefaultActorData.scene = "Plants";
    loadFromXml(PORTAL_SETTINGS_FILE);
}

PortalSettings::~PortalSettings() {}

void PortalSettings::loadFromXml(std::string const& path) {
    // Kept for the log lines of the answer, which refer to the file by this path. The answer is
    // delivered to this object, so it has to be alive when the read ends.
    mRequestedPath = path;
    mFileManager->readFile(path, Vostrel::CreateMemberCallbackPtr(*this, &PortalSettings::_settingsFileLoaded),
                           Vostrel::PropertyList(), Vostrel::FileManager::PP_ExactName);
}

void PortalSettings::_settingsFileLoaded(void* parameters) {
    Vostrel::FileReadAnswer read(parameters, "PortalSettings");
    if (!read.hasRecord()) {
        return;
    }
    // A failed read leaves the maps untouched, so the lookups go on answering from what they
    // already hold or from the defaults.
    if (!read.isRead()) {
        Vostrel::Logger::printf(kTag, 4, "PortalSettings - [%s] unreadable (%d); the defaults stand\n",
                                mRequestedPath.c_str(), read.result());
        return;
    }
    xmlDocPtr doc = nullptr;
    xmlNodePtr root = Vostrel::XML::loadDocMemory(read.data(), read.length(), doc);
    if (!root) {
        Vostrel::Logger::printf(kTag, 4, "PortalSettings - [%s] is not XML; the defaults stand\n",
                                mRequestedPath.c_str());
        return;
    }
    Vostrel::Logger::printf(kTag, 1, "PortalSettings::_settingsFileLoaded - filename:%s\n", mRequestedPath.c_str());
    // The nodes belong to doc, so the walk has to finish before the document is released. The
    // loaders copy what they keep into strings and numbers, and nothing points into the tree
    // afterwards.
    _loadFromXmlNode(root);
    Vostrel::XML::cleanupDoc(doc);
}

bool PortalSettings::_readActor(xmlNodePtr node, SkeletonActorData& actor) {
    // Works on a copy that starts from the caller's values: an attribute the element lacks keeps
    // its earlier value, and one bad path drops the whole element, its scene and groups included.
    SkeletonActorData read = actor;
    std::string value;
    if (attribute(node, "skeleton", value)) {
        read.skeleton = value;
    }
    if (attribute(node, "animation", value)) {
        read.animation = value;
    }
    if (Vostrel::StringHelper::climbsOut(read.skeleton) || Vostrel::StringHelper::climbsOut(read.animation)) {
        Vostrel::Logger::printf(kTag, 4, "PortalSettings - actor paths [%s] [%s] climb out; skipped\n",
                                read.skeleton.c_str(), read.animation.c_str());
        return false;
    }
    if (attribute(node, "scene", value)) {
        read.scene = value;
    }
    if (attribute(node, "groupsToLoad", value)) {
        read.groupsToLoad = value;
    }
    if (attribute(node, "scenesToLoad", value)) {
        read.scenesToLoad = value;
    }
    actor = read;
    return true;
}

void PortalSettings::_loadFromXmlNode(xmlNodePtr root) {
    // A null root simply gives an empty loop. The root's own name is not checked, only its
    // LevelPack children with a name attribute.
    for (xmlNodePtr pack = root ? root->children : nullptr; pack; pack = pack->next) {
        std::string name;
        if (!named(pack, "LevelPack") || !attribute(pack, "name", name)) {
            continue;
        }
        // The pack's entry comes with its first element of its own (not a Level's).
        auto episode = [&]() -> EpisodeContainerType& { return mEpisodes[name]; };
        for (xmlNodePtr child = pack->children; child; child = child->next) {
            if (named(child, "SkeletonActor")) {
                // Looked up with find so that a rejected actor does not create a pack entry. A
                // second SkeletonActor in the same pack starts from the first one's fields and
                // overrides just those it gives.
                auto const known = mEpisodes.find(name);
                SkeletonActorData actor = known != mEpisodes.end() ? known->second.actorData : SkeletonActorData();
                if (child->properties && _readActor(child, actor)) {
                    episode().actorData = actor;
                }
            } else if (named(child, "InitialSceneProps")) {
                // The call to episode() makes the pack's entry even when the element is empty, and
                // getInitialSceneProps then answers an empty map for the pack instead of null.
                _loadScenePropsFromXMLNode(child, episode().initialSceneProps);
            } else if (named(child, "Animations")) {
                _loadAnimationsFromXMLNode(child, episode().animations);
            } else if (named(child, "Portal")) {
                for (xmlNodePtr transitions = child->children; transitions; transitions = transitions->next) {
                    if (named(transitions, "Transitions")) {
                        _loadTransitionsFromXMLNode(transitions, episode().transitions);
                    }
                }
            } else if (named(child, "Level")) {
                std::string idText;
                int id = 0;
                if (!attribute(child, "id", idText) || !parseLevelId(idText, id)) {
                    Vostrel::Logger::printf(kTag, 4, "PortalSettings - pack [%s]: a Level without an integer id; skipped\n",
                                            name.c_str());
                    continue;
                }
                // The pack name is part of the key because level ids may repeat between packs:
                // level 3 of one pack and level 3 of another are separate entries.
                LevelKey const key(name, id);
                for (xmlNodePtr part = child->children; part; part = part->next) {
                    if (named(part, "InitialSceneProps")) {
                        // Indexing creates the level's entry even for an element without props.
                        // Since getInitialSceneProps stops at the level's map when there is one,
                        // an empty element here switches off the pack's props for that level.
                        _loadScenePropsFromXMLNode(part, mLevelSceneProps[key]);
                    } else if (named(part, "Animations")) {
                        _loadAnimationsFromXMLNode(part, mLevelAnimations[key]);
                    } else if (named(part, "SkeletonActor") && part->properties) {
                        auto const known = mLevelSkeletonActors.find(key);
                        // A level's actor starts blank, not from the pack's actor, so attributes
                        // left out stay empty and are not inherited.
                        SkeletonActorData actor =
                            known != mLevelSkeletonActors.end() ? known->second : SkeletonActorData();
                        if (_readActor(part, actor)) {
                            mLevelSkeletonActors[key] = actor;
                        }
                    }
                }
            }
        }
    }
}

void PortalSettings::_loadTransitionsFromXMLNode(xmlNodePtr node, Transitions& transitions) {
    for (xmlNodePtr transition = node->children; transition; transition = transition->next) {
        std::string id;
        if (!named(transition, "Transition") || !attribute(transition, "id", id)) {
            continue;
        }
        for (xmlNodePtr entry = transition->children; entry; entry = entry->next) {
            bool const position = named(entry, "Position");
            if (!position && !named(entry, "Scale") && !named(entry, "Time")) {
                continue;
            }
            std::string property;
            std::string text;
            if (!attribute(entry, "id", property) || !attribute(entry, "value", text)) {
                continue;
            }
            float values[2] = {0.0f, 0.0f};
            // A Position needs two numbers, a Scale or a Time one. All three kinds share one map
            // per transition, so a later entry with the same id replaces an earlier one whatever
            // its kind, while a refused value leaves the earlier one standing.
            if (!parseFloats(text, values, position ? 2 : 1)) {
                Vostrel::Logger::printf(kTag, 4, "PortalSettings - [%s] [%s] = [%s] is not a finite value; skipped\n",
                                        id.c_str(), property.c_str(), text.c_str());
                continue;
            }
            // Indexed only after the value has parsed, so a transition without a single usable
            // value gets no entry and is later reported as a missing transition.
            TransitionProperties& properties = transitions[id];
            if (position) {
                properties[property] = Vostrel::Property(Vostrel::Vector2(values[0], values[1]));
            } else {
                properties[property] = Vostrel::Property(values[0]);
            }
        }
    }
}

void PortalSettings::_loadAnimationsFromXMLNode(xmlNodePtr node, AnimationMap& animations) {
    for (xmlNodePtr animation = node->children; animation; animation = animation->next) {
        std::string id;
        std::string name;
        if (!named(animation, "Animation") || !attribute(animation, "id", id) || !attribute(animation, "name", name)) {
            continue;
        }
        animations[id] = name;
        Vostrel::Logger::printf(kTag, 0, "PortalSettings::animation[%s] = %s\n", id.c_str(), name.c_str());
    }
}

void PortalSettings::_loadScenePropsFromXMLNode(xmlNodePtr node, PropMap& props) {
    for (xmlNodePtr prop = node->children; prop; prop = prop->next) {
        std::string name;
        std::string scenes;
        std::string animation;
        if (!named(prop, "Prop") || !attribute(prop, "name", name) || !attribute(prop, "scenes", scenes) ||
            !attribute(prop, "animation", animation)) {
            continue;
        }
        // A repeated prop name replaces the animation but appends its scenes: "A|B" followed by
        // "B|C" leaves A, B, B, C.
        PropData& data = props[name];
        data.animation = animation;
        for (std::string const& scene : Vostrel::StringHelper::split(scenes, '|')) {
            data.scenes.push_back(scene);
        }
    }
}

void PortalSettings::_logOnce(std::string const& what) const {
    // insert reports true only for a text not yet in the set, so a lookup repeated many times logs
    // one line. The set is mutable because the getters are const.
    if (mLoggedMisses.insert(what).second) {
        Vostrel::Logger::printf(kTag, 4, "PortalSettings - no %s; answering zero\n", what.c_str());
    }
}

Vostrel::Property const& PortalSettings::getTransitionProperty(std::string const& pack, std::string const& transition,
                                                               std::string const& property) const {
    auto episode = mEpisodes.find(pack);
    if (episode == mEpisodes.end()) {
        // The fallback applies to an unknown pack only; a known pack that lacks the transition
        // does not borrow it. With no packs at all begin() equals end(), which the next test
        // catches. Later messages name the pack actually searched, so several unknown packs share
        // one logged miss.
        episode = mEpisodes.begin();
    }
    if (episode == mEpisodes.end()) {
        _logOnce("level pack for [" + transition + "] [" + property + "]");
        return zeroProperty();
    }
    auto const found = episode->second.transitions.find(transition);
    if (found == episode->second.transitions.end()) {
        _logOnce("transition [" + episode->first + "] [" + transition + "]");
        return zeroProperty();
    }
    auto const value = found->second.find(property);
    if (value == found->second.end()) {
        _logOnce("property [" + episode->first + "] [" + transition + "] [" + property + "]");
        return zeroProperty();
    }
    return value->second;
}

float PortalSettings::getTransitionTime(std::string const& pack, std::string const& transition,
                                        std::string const& property) const {
    return getTransitionProperty(pack, transition, property).asFloat();
}

float PortalSettings::getTransitionScale(std::string const& pack, std::string const& transition,
                                         std::string const& property) const {
    return getTransitionProperty(pack, transition, property).asFloat();
}

Vostrel::Vector2 PortalSettings::getTransitionPosition(std::string const& pack, std::string const& transition,
                                                       std::string const& property) const {
    return getTransitionProperty(pack, transition, property).asVector2();
}

std::string PortalSettings::getAnimation(std::string const& pack, int levelId, std::string const& animationId) const {
    auto const level = mLevelAnimations.find(LevelKey(pack, levelId));
    if (level != mLevelAnimations.end()) {
        // The fallback works per animation id: a level that names only "idle" still gets the
        // pack's "win".
        auto const name = level->second.find(animationId);
        if (name != level->second.end()) {
            return name->second;
        }
    }
    auto const episode = mEpisodes.find(pack);
    if (episode != mEpisodes.end()) {
        auto const name = episode->second.animations.find(animationId);
        if (name != episode->second.animations.end()) {
            return name->second;
        }
    }
    return mDefaultMissingAnimation;
}

PortalSettings::SkeletonActorData const& PortalSettings::getAnimationSkeletonActorData(std::string const& pack,
                                                                                       int levelId) const {
    // Level -1 asks for the pack's own actor. An actor is chosen whole, without merging fields
    // between level and pack.
    if (levelId != -1) {
        auto const level = mLevelSkeletonActors.find(LevelKey(pack, levelId));
        if (level != mLevelSkeletonActors.end()) {
            return level->second;
        }
    }
    auto const episode = mEpisodes.find(pack);
    // The default actor is for packs without an entry. A pack that has one but gave no
    // SkeletonActor answers its blank actor data.
    return episode != mEpisodes.end() ? episode->second.actorData : mDefaultActorData;
}

PortalSettings::PropMap const* PortalSettings::getInitialSceneProps(std::string const& pack, int levelId) const {
    auto const level = mLevelSceneProps.find(LevelKey(pack, levelId));
    if (level != mLevelSceneProps.end()) {
        // The pointer leads into the settings' own map, so the caller must not delete it.
        return &level->second;
    }
    auto const episode = mEpisodes.find(pack);
    return episode != mEpisodes.end() ? &episode->second.initialSceneProps : nullptr;
}

} // namespace Tumbel
