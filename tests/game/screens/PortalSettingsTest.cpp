// The portal settings read from a fixture file with every rule of the format in it (merged
// packs, a pack of levels only, per-level overrides, skipped elements, unsafe and broken
// values), from a broken file and from none; and the shipped file against the content:
// every pack of the database with every transition property and animation id, each
// animation a member of the character's "Portal" scene.
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/XML.h"
#include "game/screens/PortalSettings.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryFileHandler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

using Tumbel::PortalSettings;

namespace {

std::string readText(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string sourceDir() {
    char const* dir = std::getenv("TUMBEL_SOURCE_DIR");
    return dir ? dir : ".";
}

std::string builtContent() {
    char const* dir = std::getenv("TUMBEL_BINARY_DIR");
    return std::string(dir ? dir : "build") + "/content";
}

// Serves the settings file from memory ahead of every other handler.
class PortalSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { Vostrel::FileManager::getInstancePtr()->addFileHandler(0, &mFiles); }
    void TearDown() override { Vostrel::FileManager::getInstancePtr()->removeFileHandler(&mFiles); }

    void serve(std::string const& fixture) {
        mFiles.put("/Tumbel/Data/Portal.xml", readText(sourceDir() + "/tests/fixtures/portal/" + fixture));
    }

    TestSupport::MemoryFileHandler mFiles;
};

} // namespace

TEST_F(PortalSettingsTest, TheFixtureAnswersByLevelThenPackThenDefaultsAndSkipsWhatIsBroken) {
    serve("edge_cases.xml");
    TestSupport::LogCapture log;
    PortalSettings settings;

    struct AnimationCase {
        char const* pack;
        int level;
        char const* id;
        char const* expected;
    } const animations[] = {
        {"PACK_B", 2, "success", "B2_Success"},        // the level's own name
        {"PACK_B", 2, "idle", "B_Idle_Later"},         // the pack's, the later element winning
        {"PACK_B", 0, "success", "B_Success"},
        {"PACK_B", 0, "tapped", "Tmb00HomeTapped01"},  // an Animation without a name is skipped
        {"PACK_B", 4, "idle", "B_Idle_Later"},         // "4.5" is no level id: skipped
        {"ONLY_LEVELS", 0, "intro", "OL_Intro"},       // a pack of levels only: its levels answer
        {"ONLY_LEVELS", 0, "idle", "Tmb00HomeTapped01"},
        {"NOWHERE", -1, "idle", "Tmb00HomeTapped01"},
    };
    for (AnimationCase const& c : animations) {
        EXPECT_EQ(settings.getAnimation(c.pack, c.level, c.id), c.expected) << c.pack << " " << c.level << " " << c.id;
    }

    struct ActorCase {
        char const* pack;
        int level;
        char const* skeleton;
        char const* scene;
    } const actors[] = {
        {"PACK_B", 2, "/Tumbel/Skeletons/b2.skeleton", ""},      // the level's fields only
        {"PACK_B", -1, "/Tumbel/Skeletons/b.skeleton", "SceneB"}, // -1 never reads a level
        {"PACK_B", 3, "/Tumbel/Skeletons/b.skeleton", "SceneB"},  // a path that climbs out: skipped
        {"ONLY_LEVELS", 0, "/Tumbel/Skeletons/tb_model.skeleton", "Plants"},
        {"NOWHERE", 0, "/Tumbel/Skeletons/tb_model.skeleton", "Plants"},
    };
    for (ActorCase const& c : actors) {
        PortalSettings::SkeletonActorData const& actor = settings.getAnimationSkeletonActorData(c.pack, c.level);
        EXPECT_EQ(actor.skeleton, c.skeleton) << c.pack << " " << c.level;
        EXPECT_EQ(actor.scene, c.scene) << c.pack << " " << c.level;
    }
    EXPECT_EQ(settings.getAnimationSkeletonActorData("PACK_B", 0).groupsToLoad, "G1|G2");
    EXPECT_EQ(settings.getAnimationSkeletonActorData("PACK_B", 2).animation, "");

    // Props: three scenes in order, then the second element's scene appended and its
    // animation taking over; a Prop without animation is skipped; a level's own props.
    PortalSettings::PropMap const* props = settings.getInitialSceneProps("PACK_B", 0);
    ASSERT_TRUE(props);
    ASSERT_EQ(props->size(), 1u);
    EXPECT_EQ(props->at("hat").scenes, (std::vector<std::string>{"One", "Two", "Three", "Four"}));
    EXPECT_EQ(props->at("hat").animation, "nod");
    ASSERT_TRUE(settings.getInitialSceneProps("PACK_B", 5));
    EXPECT_EQ(settings.getInitialSceneProps("PACK_B", 5)->count("bow"), 1u);
    EXPECT_FALSE(settings.getInitialSceneProps("NOWHERE", 0));
    EXPECT_FALSE(settings.getInitialSceneProps("ONLY_LEVELS", 1));

    // Transitions: values of both kinds; an unknown pack reads the first pack by name
    // (PACK_A); non-finite or short values were skipped and answer zero, as does anything
    // defined nowhere, without adding it.
    EXPECT_EQ(settings.getTransitionPosition("PACK_B", "world", "uv_pos"), Vostrel::Vector2(0.1f, -0.2f));
    EXPECT_FLOAT_EQ(settings.getTransitionScale("PACK_B", "world", "uv_scale"), 0.4f);
    EXPECT_FLOAT_EQ(settings.getTransitionTime("PACK_B", "world", "to_pos"), 0.8f);
    EXPECT_FLOAT_EQ(settings.getTransitionScale("NOWHERE", "world", "uv_scale"), 2.0f);
    for (char const* skipped : {"widget_scale", "widget_pos", "to_scale", "missing"}) {
        EXPECT_EQ(settings.getTransitionScale("PACK_B", "world", skipped), 0.0f) << skipped;
    }
    EXPECT_EQ(settings.getTransitionPosition("PACK_B", "fullscreen", "screen_pos"), Vostrel::Vector2(0.0f, 0.0f));
    EXPECT_EQ(settings.episodes().at("PACK_B").transitions.size(), 1u);
    EXPECT_EQ(settings.episodes().at("PACK_B").transitions.at("world").size(), 3u);
    EXPECT_EQ(settings.episodes().count("ONLY_LEVELS"), 0u);
    EXPECT_EQ(settings.episodes().size(), 2u);
    // A miss is logged once per id, however often it is asked.
    settings.getTransitionScale("PACK_B", "world", "missing");
    int misses = 0;
    for (std::string const& line : log.lines) {
        misses += line.find("[world] [missing]") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(misses, 1);
}

TEST_F(PortalSettingsTest, ABrokenOrMissingFileLeavesTheDefaults) {
    serve("broken.xml");
    PortalSettings settings;
    settings.loadFromXml("/Tumbel/Data/no_such_portal_file.xml");
    EXPECT_TRUE(settings.episodes().empty());
    for (char const* id : {"intro", "replayIntro", "success"}) {
        EXPECT_EQ(settings.getAnimation("LP_LEMONS", 0, id), "Tmb00HomeTapped01");
    }
    EXPECT_EQ(settings.getAnimationSkeletonActorData("LP_LEMONS", 0).animation, "/Tumbel/Animations/Tumbel.xml");
    EXPECT_FALSE(settings.getInitialSceneProps("LP_LEMONS", 0));
    EXPECT_EQ(settings.getTransitionScale("LP_LEMONS", "world", "uv_scale"), 0.0f);
}

TEST(PortalSettingsContent, TheShippedFileCoversEveryPackAndIdWithPortalSceneAnimations) {
    std::string const content = builtContent();
    TestSupport::MemoryFileHandler files;
    files.put("/Tumbel/Data/Portal.xml", readText(content + "/Tumbel/Data/Portal.xml"));
    Vostrel::FileManager::getInstancePtr()->addFileHandler(0, &files);
    PortalSettings settings;
    Vostrel::FileManager::getInstancePtr()->removeFileHandler(&files);

    // The animations of the character's "Portal" scene.
    xmlDocPtr doc = nullptr;
    std::string const actorText = readText(content + "/Tumbel/Animations/TMBHome00_TMBHome00.xml");
    xmlNodePtr root = Vostrel::XML::loadDocMemory(actorText.data(), unsigned(actorText.size()), doc);
    ASSERT_TRUE(root);
    std::set<std::string> portalScene;
    for (xmlNodePtr animation = Vostrel::XML::getNode(root, "Animation"); animation; animation = animation->next) {
        std::string name;
        if (animation->type != XML_ELEMENT_NODE || !Vostrel::XML::getAttribute(animation, "name", name)) {
            continue;
        }
        for (xmlNodePtr scene = Vostrel::XML::getNode(animation, "Scene"); scene; scene = scene->next) {
            std::string sceneName;
            if (scene->type == XML_ELEMENT_NODE && Vostrel::XML::getAttribute(scene, "name", sceneName) &&
                sceneName == "Portal") {
                portalScene.insert(name);
            }
        }
    }
    Vostrel::XML::cleanupDoc(doc);
    ASSERT_FALSE(portalScene.empty());

    // Every pack of the file is a pack of the database, and there are as many.
    std::string const database = content + "/Tumbel/Data/tobbs.db";
    int packCount = -1;
    ASSERT_TRUE(Vostrel::DatabaseManager::queryIntFromFile(database, "SELECT COUNT(*) FROM LevelPackInfo",
                                                           Vostrel::SqlValues{}, packCount));
    ASSERT_GT(packCount, 0);
    EXPECT_EQ(int(settings.episodes().size()), packCount);
    for (auto const& episode : settings.episodes()) {
        std::string const& pack = episode.first;
        int rows = 0;
        EXPECT_TRUE(Vostrel::DatabaseManager::queryIntFromFile(
            database, "SELECT COUNT(*) FROM LevelPackInfo WHERE PackName = ?", Vostrel::SqlValues{pack}, rows));
        EXPECT_EQ(rows, 1) << pack;
        auto const& transitions = settings.episodes().at(pack).transitions;
        for (char const* transition : {"world", "intro", "fullscreen", "payoff"}) {
            ASSERT_EQ(transitions.count(transition), 1u) << pack << " " << transition;
            for (char const* property : {"uv_pos", "widget_pos", "screen_pos", "uv_scale", "widget_scale",
                                         "screen_scale", "to_pos", "to_scale", "to_uv_pos", "to_uv_scale",
                                         "to_widget_pos", "to_widget_scale", "to_delay", "minimum_to_wait"}) {
                EXPECT_EQ(transitions.at(transition).count(property), 1u) << pack << " " << transition << " " << property;
            }
        }
        for (char const* id : {"idle", "tapped", "intro", "replayIntro", "resultsGag", "resultsIdle", "resultsTapped",
                               "success", "failNoLiquid", "failWrongLiquid"}) {
            std::string const name = settings.getAnimation(pack, 0, id);
            EXPECT_EQ(portalScene.count(name), 1u) << pack << " " << id << " -> " << name;
        }
        PortalSettings::SkeletonActorData const& actor = settings.getAnimationSkeletonActorData(pack, 0);
        EXPECT_EQ(actor.scene, "Portal") << pack;
        EXPECT_TRUE(std::ifstream(content + actor.skeleton).good()) << actor.skeleton;
        EXPECT_TRUE(std::ifstream(content + actor.animation).good()) << actor.animation;
    }
}
