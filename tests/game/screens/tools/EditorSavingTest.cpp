// The level editor's writers and flows (save, play-test, reload, back) and its object
// creation (palette picks, paste, tracks, paths), on the real screen stack with the built
// content; and the group file's reader and writer alone.
#include "Vostrel/core/XML.h"
#include "game/objects/Generator.h"
#include "game/objects/Pipe.h"
#include "game/objects/Portal.h"
#include "game/objects/Spout.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/tools/EditorGroupFile.h"
#include "port/EditorFiles.h"
#include "tests/game/screens/tools/EditorTestSupport.h"
#include "tests/support/FailingWrites.h"
#include "tests/support/LogCapture.h"

#include <algorithm>
#include <cmath>

using namespace EditorTest;
using Tumbel::InteractiveObject;
using Tumbel::Screen_Editor;
using Vostrel::PropertyList;
using Vostrel::Vector2;

namespace {

// The "Object" elements of a written level file by name, each with its properties.
std::map<std::string, std::map<std::string, std::string>> objectsOf(std::string const& path) {
    // Stays empty when the file has no readable "Objects" root. Two elements of one name would
    // share an entry, the later values winning.
    std::map<std::string, std::map<std::string, std::string>> out;
    xmlDocPtr doc = nullptr;
    xmlNodePtr root = Vostrel::XML::loadDoc(path, "Objects", doc);
    for (xmlNodePtr object = root ? root->children : nullptr; object; object = object->next) {
        // Skips the text nodes that indentation leaves between elements, and elements of other
        // kinds.
        if (object->type != XML_ELEMENT_NODE || std::string(reinterpret_cast<char const*>(object->name)) != "Object") {
            continue;
        }
        // Makes the entry even for an object without properties, so count(name) tells whether the
        // object was written at all.
        auto& properties = out[Vostrel::XML::parseString(object, "name")];
        PropertyList list;
        Vostrel::XML::parsePropertyList(Vostrel::XML::getNode(object, "Properties"), list);
        for (auto const& entry : list) {
            properties[entry.first] = entry.second.asString();
        }
    }
    // Frees the whole tree, so it comes after every name and value has been copied into the map.
    Vostrel::XML::cleanupDoc(doc);
    return out;
}

// Bottom screen first, so one comparison checks both which screens are open and their order.
std::vector<unsigned int> stackNames() {
    std::vector<unsigned int> out;
    for (int i = 0; i < Vostrel::ScreenManager::getScreenCount(); ++i) {
        out.push_back(Vostrel::ScreenManager::getScreenAt(i)->getName());
    }
    return out;
}

// Screens whose ids are in mLoader.recorded come up as recording screens that keep the properties
// they were opened with. Null when the top is a real screen or the stack has none.
TestScreens::RecordingTQScreen* recordedTop() {
    return dynamic_cast<TestScreens::RecordingTQScreen*>(Vostrel::ScreenManager::peekTop());
}

class EditorSavingTest : public EditorGLTest {};

} // namespace

TEST_F(EditorSavingTest, TheWriterLeavesOutWorldMadeObjectsAndKeysEqualToTheirDefaults) {
    OpenEditor* editor = openEditor();
    ASSERT_NE(nullptr, editor);
    // Objects the level world makes itself, or of other content, by name or file.
    struct Skipped {
        // The object's name in the opened level, before the loop renames it.
        char const* object;
        char const* name; // "" keeps the name and sets the file instead
    };
    // Six of the level's ten objects are disguised, each to match a different rule; the switch,
    // gate, drain and pipe are left to be written.
    Skipped const skipped[] = {{"spoutA", "PORTAL_DOOR_3"},       {"spoutB", "x_autotrack7"},
                               {"fan", "SNORLE_FOOD"},            {"vacuum", "ZELK_EVIL_OBJ"},
                               {"door", "PORTAL_BOTTOM_1"},       {"gen", ""}};
    for (Skipped const& s : skipped) {
        if (*s.name) {
            editor->named(s.object)->setName(s.name);
        } else {
            // The generator keeps its ordinary name, so only its file can be the reason it is left
            // out.
            editor->record(s.object)->file = "/Tumbel/Objects/grubel_shower_head.hs";
        }
    }
    // Keys against the drain's defaults ("SpoutType" "Drain"): the listed ones always go out.
    Screen_Editor::ObjectData* drain = editor->record("drain");
    // One property put on the drain, and whether it should reach the saved file.
    struct Key {
        char const* key;
        char const* value;
        bool written;
    };
    // The first four equal their defaults and are written all the same. SpoutType and Other equal
    // theirs and are dropped, and Different is written because "mine" is not the default "d".
    Key const keys[] = {{"Type", "spout", true},           {"StarType", "d", true},
                        {"MyFluidTypeX", "d", true},       {"NumberParticles", "d", true},
                        {"SpoutType", "Drain", false},     {"Other", "d", false},
                        {"Different", "mine", true}};
    for (Key const& k : keys) {
        drain->properties.setValueForKey(k.key, Vostrel::Property(k.value));
        // Type and SpoutType keep the defaults that came with the description; the other keys need
        // one made up, or there would be nothing to be equal to.
        if (std::string(k.key) != "Type" && std::string(k.key) != "SpoutType") {
            drain->defaults.setValueForKey(k.key, Vostrel::Property("d"));
        }
    }
    // Emptied so that the root has no properties to write, which the search for RandomSeed below
    // relies on.
    editor->mWorld->mLevelProperties.clear();
    // No groups: one copy request.
    CopyRequests copies;
    // The recorder above has to exist before the press, as it collects the requests while saving
    // runs.
    editor->press(Screen_Editor::kSaveButton);
    std::string const saved = "user/Tumbel/Levels/editor_links.xml";
    auto const objects = objectsOf(saved);
    EXPECT_EQ(4u, objects.size()); // switch, gate, drain, pipe
    // A renamed object would appear under its new name, the generator under its old one, so each
    // is looked up by the name it now has.
    for (Skipped const& s : skipped) {
        EXPECT_FALSE(objects.count(*s.name ? s.name : s.object)) << s.object;
    }
    ASSERT_TRUE(objects.count("drain"));
    for (Key const& k : keys) {
        EXPECT_EQ(k.written, objects.at("drain").count(k.key) == 1) << k.key;
    }
    // "Angle" against a description without one is always written; the drain's two
    // connections with their shares.
    EXPECT_EQ("0", objects.at("drain").at("Angle"));
    // The link still carries the name spoutA, although that object is called PORTAL_DOOR_3 by now
    // and is itself left out.
    EXPECT_EQ("spoutA", objects.at("drain").at("ConnectedSpout0"));
    // Two connections share evenly, 0.5 each; the second is enough to show the split.
    EXPECT_EQ("0.5", objects.at("drain").at("ConnectedSpoutProbability1"));
    // The two kinds store a path differently: the gate has one PathPos key for each point, the
    // pipe a single PathPoints value with commas between points and a space between x and y.
    EXPECT_EQ("1", objects.at("gate").at("PathEditorDefault"));
    EXPECT_EQ("6 0", objects.at("gate").at("PathPos1"));
    EXPECT_EQ("0 0,6 0,6 4", objects.at("pipe").at("PathPoints"));
    // No level properties: no root "Properties"; a region without properties still has one.
    std::string const xml = readAll(saved);
    EXPECT_EQ(std::string::npos, xml.find("<Property name=\"RandomSeed\""));
    // Matches the exact line break and indentation, so a change to the writer's layout fails here
    // too.
    EXPECT_NE(std::string::npos, xml.find("brCell=\"66,46\">\n    <Properties/>"));
    ASSERT_EQ(1u, copies.sent.size());
    // Each request pairs the file just written with the place in the content tree it should be
    // copied to.
    EXPECT_EQ(saved, copies.sent[0].first);
    EXPECT_EQ("Content/Tumbel/Levels/editor_links.xml", copies.sent[0].second);

    // Paths without points write no path keys.
    editor->record("gate")->pathPoints.clear();
    editor->record("pipe")->pathPoints.clear();
    // Filled in by saveLevel: whether a group file was written beside the level.
    bool groups = false;
    ASSERT_TRUE(editor->saveLevel("empty_paths.xml", groups));
    auto const empty = objectsOf("empty_paths.xml");
    EXPECT_FALSE(empty.at("gate").count("PathPos0"));
    EXPECT_FALSE(empty.at("pipe").count("PathPoints"));
}

TEST_F(EditorSavingTest, SaveWritesTheGroupFileAndAsksForTwoCopiesIntoTheFolderChain) {
    // The folder chain travels as a count and numbered keys; these two give pack/wip.
    PropertyList properties;
    properties.setValueForKey("FolderSize", Vostrel::Property(2));
    properties.setValueForKey("Folder0", Vostrel::Property("pack"));
    properties.setValueForKey("Folder1", Vostrel::Property("wip"));
    OpenEditor* editor = openEditor(properties);
    ASSERT_NE(nullptr, editor);
    // The generator is selected before the switch, the reverse of their order in the level, so the
    // file check below shows that record order decides, not selection order.
    editor->selectObject(editor->named("gen"), true);
    editor->selectObject(editor->named("switch"), true);
    editor->press(Screen_Editor::kGroupButton);
    CopyRequests copies;
    editor->press(Screen_Editor::kSaveButton);
    // The level's request comes first and the group file's second; the lines below index them in
    // that order.
    ASSERT_EQ(2u, copies.sent.size());
    EXPECT_EQ("Content/Tumbel/Levels/pack/wip/editor_links.xml", copies.sent[0].second);
    EXPECT_EQ("user/Tumbel/Levels/editor_links.editordata", copies.sent[1].first);
    EXPECT_EQ("Content/Tumbel/Levels/pack/wip/editor_links.editordata", copies.sent[1].second);
    // Members in record order (the switch comes first in the level file).
    EXPECT_NE(std::string::npos, readAll(copies.sent[1].first)
                                     .find("<Group>\n      <Object name=\"switch\"/>\n      <Object name=\"gen\"/>"));

    // The group file beside the level is read when the level opens; names of no object drop out.
    std::filesystem::copy_file(copies.sent[1].first, "Tumbel/Levels/editor_links.editordata");
    std::string text = readAll("Tumbel/Levels/editor_links.editordata");
    // The 9 is the length of "</Groups>". The replacement ends with the same tag, so the new group
    // lands last and the file stays well formed.
    text.replace(text.find("</Groups>"), 9, "<Group><Object name=\"nobody\"/></Group></Groups>");
    TestSupport::writeFile("Tumbel/Levels/editor_links.editordata", text);
    OpenEditor* reopened = openEditor();
    ASSERT_NE(nullptr, reopened);
    // The unknown name is dropped but its group is kept, empty, so the groups after it would not
    // change their numbers.
    ASSERT_EQ(2u, reopened->mGroups.size());
    EXPECT_EQ((std::set<InteractiveObject*>{reopened->named("gen"), reopened->named("switch")}), reopened->mGroups[0]);
    EXPECT_TRUE(reopened->mGroups[1].empty());

    // A folder chain with a name that is not a plain folder is dropped whole.
    properties.setValueForKey("Folder1", Vostrel::Property(".."));
    // Has to be listening before the editor opens, as the message is logged while the properties
    // are read.
    TestSupport::LogCapture log;
    OpenEditor* refused = openEditor(properties);
    ASSERT_NE(nullptr, refused);
    // Even "pack", a good name, goes: half a chain would send the copy to a folder nobody asked
    // for. The editor itself still opens.
    EXPECT_TRUE(refused->mFolders.empty());
    EXPECT_TRUE(log.has("no plain folder name"));
}

TEST_F(EditorSavingTest, TheEditorOptionOpensALevelOfASubfolderAndSavesItThere) {
    // The same built level, one folder further down, so only the path differs from the other
    // tests.
    std::filesystem::create_directories("Tumbel/Levels/pack");
    for (char const* file : {"editor_links.png", "editor_links.xml"}) {
        std::filesystem::copy_file(std::string("Tumbel/Levels/") + file, std::string("Tumbel/Levels/pack/") + file);
    }
    // A reference to the shared hook, so what each installEditorStart call puts there is seen
    // through it.
    auto& open = Tumbel::ScreenSettings::hooks().openEditorAtStart;
    // Only level images below the levels folder, by their content path.
    for (char const* refused : {"Tumbel/Levels/editor_links.png", "/Tumbel/Objects/editor_links.png",
                                "/Tumbel/Levels//editor_links.png"}) {
        // The three paths fail for different reasons: no leading slash, another folder, and an
        // empty folder name between two slashes. The hook is installed each time and refuses only
        // when called.
        Port::installEditorStart({true, refused});
        ASSERT_TRUE(open);
        EXPECT_FALSE(open()) << refused;
    }
    Port::installEditorStart({true, "/Tumbel/Levels/pack/editor_links.png"});
    // Calling the hook asks for the editor screen; the flush below is what puts it on the stack.
    ASSERT_TRUE(open && open());
    // The hook outlives the test, so it is cleared here, or later tests would find an editor start
    // still installed.
    open = nullptr;
    TestScreens::flushScreenChanges();
    auto* editor = dynamic_cast<OpenEditor*>(Vostrel::ScreenManager::peekTop());
    ASSERT_TRUE(editor && editor->mLevelLoaded);
    CopyRequests copies;
    editor->press(Screen_Editor::kSaveButton);
    ASSERT_EQ(1u, copies.sent.size());
    // No folder properties were given, so "pack" can only have come from the level's own path.
    EXPECT_EQ("Content/Tumbel/Levels/pack/editor_links.xml", copies.sent[0].second);
}

TEST_F(EditorSavingTest, GeneratorsKeepTheirPortalsDoorsWhenPortalsMoveOrGo) {
    // The portal whose door a generator feeds, by name; "" for none.
    auto fedPortal = [](OpenEditor* editor, char const* generator) -> std::string {
        // Null when no generator has that name, which gives the same answer as a generator without
        // doors.
        auto* feeding = dynamic_cast<Tumbel::Generator*>(editor->named(generator));
        if (!feeding || feeding->mDoors.empty()) {
            return "";
        }
        // A door does not name its portal here, so the portal is found by looking for the
        // generator's first door among the doors of each portal in the records.
        for (Screen_Editor::ObjectData const& record : editor->mObjectData) {
            auto* portal = dynamic_cast<Tumbel::Portal*>(record.object);
            if (portal && std::count(portal->mDoors.begin(), portal->mDoors.end(), feeding->mDoors[0])) {
                return portal->getName();
            }
        }
        // A door that belongs to no portal. Kept apart from "" so that it cannot pass for the
        // deleted portal's expected result.
        return "?";
    };
    // One change to the portals and which portal each generator should feed afterwards.
    struct Case {
        char const* portal;
        int button;
        char const* g1; // the portal g1 feeds after the save and a reload
        char const* g2;
    };
    // The two moves change the order of the portals and the deletion takes one away, so a link
    // kept by the portal's place in the list would lead to the wrong door. With p1 gone, g1 must
    // feed nothing rather than slip over to p2.
    Case const cases[] = {{"p2", Screen_Editor::kToBackButton, "p1", "p2"},
                          {"p1", Screen_Editor::kToFrontButton, "p1", "p2"},
                          {"p1", Screen_Editor::kDeleteButton, "", "p2"}};
    PropertyList properties;
    properties.setValueForKey("Level", Vostrel::Property("/Tumbel/Levels/two_portals.png"));
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.portal) + " " + std::to_string(c.button));
        // Built anew for each case, because the case before it saved its changed level over the
        // same XML.
        makeLevel(fixture("levels/editor_two_portals.level"), "two_portals");
        OpenEditor* editor = openEditor(properties);
        ASSERT_NE(nullptr, editor);
        // Both links must be right before the change, or the checks after it would prove nothing.
        ASSERT_EQ("p1", fedPortal(editor, "g1"));
        ASSERT_EQ("p2", fedPortal(editor, "g2"));
        editor->selectObject(editor->named(c.portal), true);
        editor->press(c.button);
        bool groups = false;
        // Saved over the level's own XML, so opening the level again reads what was just written.
        ASSERT_TRUE(editor->saveLevel("Tumbel/Levels/two_portals.xml", groups));
        OpenEditor* reopened = openEditor(properties);
        ASSERT_NE(nullptr, reopened);
        EXPECT_EQ(c.g1, fedPortal(reopened, "g1"));
        EXPECT_EQ(c.g2, fedPortal(reopened, "g2"));
    }
}

TEST_F(EditorSavingTest, AFailedWriteKeepsTheOldFileAndSendsNoCopyAndStartsNoPlayTest) {
    // Recorded so that a play-test started by mistake would show up on the stack as a screen of
    // its own.
    mLoader.recorded.insert(Tumbel::SCREEN_GAME);
    OpenEditor* editor = openEditor();
    ASSERT_NE(nullptr, editor);
    // Old contents for both targets, so that a lost or half-written file can be told from one left
    // alone.
    TestSupport::writeFile("user/Tumbel/Levels/editor_links.xml", "old level");
    TestSupport::writeFile("user/metaTemp.xml", "old play-test");
    CopyRequests copies;
    {
        // 64 bytes is less than any level file needs, so both writes fail part way. The limit ends
        // with the block, before the test writes or reads anything else.
        TestSupport::FileSizeLimit limit(64);
        editor->press(Screen_Editor::kSaveButton);
        editor->press(Screen_Editor::kPlayTestButton);
    }
    TestScreens::flushScreenChanges();
    EXPECT_EQ("old level", readAll("user/Tumbel/Levels/editor_links.xml"));
    EXPECT_EQ("old play-test", readAll("user/metaTemp.xml"));
    EXPECT_TRUE(copies.sent.empty());
    EXPECT_EQ(std::vector<unsigned int>{Tumbel::SCREEN_EDITOR}, stackNames());
    // A failed write must also clear away the temporary file it had begun.
    EXPECT_FALSE(TestSupport::leftoverTemporaries("user"));

    // Nothing is written from a level that did not load.
    PropertyList properties;
    properties.setValueForKey("Level", Vostrel::Property("/Tumbel/Levels/missing.png"));
    // The working editor is taken off first, so the one on top afterwards is the one whose level
    // is missing.
    Vostrel::ScreenManager::popAllScreens();
    Vostrel::ScreenManager::pushScreen(Tumbel::SCREEN_EDITOR, properties);
    Vostrel::ScreenManager::commitScreenChanges();
    TestScreens::flushScreenChanges();
    auto* broken = dynamic_cast<OpenEditor*>(Vostrel::ScreenManager::peekTop());
    ASSERT_NE(nullptr, broken);
    EXPECT_TRUE(broken->mLevelLoadFailed);
    // Files can be written again by now, so only the failed load can hold this save back.
    broken->press(Screen_Editor::kSaveButton);
    EXPECT_EQ("old level", readAll("user/Tumbel/Levels/editor_links.xml"));
    EXPECT_TRUE(copies.sent.empty());
}

TEST_F(EditorSavingTest, PlayTestReloadAndBackLeaveForTheirScreens) {
    OpenEditor* editor = openEditor();
    ASSERT_NE(nullptr, editor);
    // The game and the level browser are recorded, while the editor is not in the set, so Reload
    // below makes a real one.
    mLoader.recorded = {Tumbel::SCREEN_GAME, Tumbel::SCREEN_EDITOR_LEVEL_SELECT};

    // The play-test writes the level beside the user folder and plays that file.
    editor->selectObject(editor->named("gen"), true);
    // Pressed with an object selected, so that the check further down can show the play-test
    // clears the selection.
    editor->press(Screen_Editor::kPlayTestButton);
    TestScreens::flushScreenChanges();
    ASSERT_EQ((std::vector<unsigned int>{Tumbel::SCREEN_EDITOR, Tumbel::SCREEN_GAME}), stackNames());
    // Belongs to the screen on top, so it is read before that screen is popped.
    PropertyList const& game = recordedTop()->properties;
    EXPECT_EQ("user/metaTemp.xml", game["MetaFile"].asString());
    EXPECT_EQ(kLinksLevel, game["Level"].asString());
    EXPECT_EQ(1, game["CameFromEditor"].asInt());
    EXPECT_EQ("WIP", game["Name"].asString());
    EXPECT_EQ("", game["PackName"].asString());
    // The play-test file is a whole level written by the same writer, not just a marker.
    EXPECT_EQ(1u, objectsOf("user/metaTemp.xml").count("gen"));
    EXPECT_TRUE(editor->mSelection.empty());
    // The game covers the editor, which stays on the stack and has to stop drawing beneath it.
    EXPECT_TRUE(editor->mHideWhenCovered);
    // Puts the same editor back on top, as leaving the game would, so that Reload is pressed on
    // it.
    Vostrel::ScreenManager::popScreen(false);
    Vostrel::ScreenManager::commitScreenChanges();
    TestScreens::flushScreenChanges();

    // Reload: a fresh editor with the view and the folders.
    editor->mCameraPos = Vector2(3.0f, 4.0f);
    // Set by hand: this editor was opened without folders, so finding "pack" in the next one
    // proves that Reload passed it on.
    editor->mFolders = {"pack"};
    editor->press(Screen_Editor::kReloadButton);
    TestScreens::flushScreenChanges();
    auto* fresh = dynamic_cast<OpenEditor*>(Vostrel::ScreenManager::peekTop());
    ASSERT_NE(nullptr, fresh);
    // Reload replaces the editor instead of stacking a second one, so from here on only the fresh
    // pointer is used.
    EXPECT_EQ(1, Vostrel::ScreenManager::getScreenCount());
    EXPECT_EQ(std::vector<std::string>{"pack"}, fresh->mFolders);

    // Back: the level browser with the folders, in edit mode; once only.
    fresh->backKeyPressed();
    // The first press has only asked for the change, so the editor is still there to get a second;
    // it must not add another browser.
    fresh->backKeyPressed();
    TestScreens::flushScreenChanges();
    ASSERT_EQ(std::vector<unsigned int>{Tumbel::SCREEN_EDITOR_LEVEL_SELECT}, stackNames());
    PropertyList const& browser = recordedTop()->properties;
    // The same count and numbered keys that the editor takes when it opens, so the folder goes
    // round whole.
    EXPECT_EQ(1, browser["FolderSize"].asInt());
    EXPECT_EQ("pack", browser["Folder0"].asString());
    EXPECT_TRUE(browser["EditMode"].asBool());
}

TEST_F(EditorSavingTest, NewObjectsTakeTheNextFreeNameAndTheirKindFromTheDescription) {
    OpenEditor* editor = openEditor();
    ASSERT_NE(nullptr, editor);
    // Read from the editor instead of written as a number, since it depends on what the level
    // already holds.
    int const next = editor->mNextObjectNumber;
    // Moved off the origin so that an object placed at the view's centre can be told from one left
    // at 0.
    editor->mCameraPos = Vector2(2.0f, 3.0f);
    editor->addObject("/Tumbel/Objects/spout.hs");
    InteractiveObject* first = editor->named("Spout" + std::to_string(next));
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(Tumbel::IO_TYPE_SPOUT, first->mType);
    EXPECT_NEAR(2.0f, first->getWorldPosition2D().x, 1e-4f);
    // The new object replaces whatever was selected, ready to be moved.
    ASSERT_EQ(1u, editor->mSelection.size());
    EXPECT_EQ(first, editor->mSelection.begin()->first);
    Screen_Editor::ObjectData* record = editor->record(first->getName());
    EXPECT_EQ("/Tumbel/Objects/spout.hs", record->properties["Filename"].asString());
    EXPECT_EQ("spout", record->properties["Type"].asString());
    // Being in the editor's records is not enough; the world keeps its own list of spouts, and the
    // new one has to be in it.
    EXPECT_TRUE(std::find(editor->mWorld->mSpouts.begin(), editor->mWorld->mSpouts.end(),
                          dynamic_cast<Tumbel::Spout*>(first)) !=
                editor->mWorld->mSpouts.end());
    // A taken name is skipped.
    editor->named("spoutB")->setName("Spout" + std::to_string(next + 1));
    editor->addObject("/Tumbel/Objects/spout.hs");
    EXPECT_NE(nullptr, editor->named("Spout" + std::to_string(next + 2)));
    // "Type" is read without regard to case.
    std::string hs = readAll(builtContent() + "/Tumbel/Objects/pipe.hs");
    // The 12 is the length of value="pipe" with its quotes; only the capital letter changes.
    hs.replace(hs.find("value=\"pipe\""), 12, "value=\"Pipe\"");
    TestSupport::writeFile("Tumbel/Objects/capital_pipe.hs", hs);
    editor->addObject("/Tumbel/Objects/capital_pipe.hs");
    InteractiveObject* pipe = editor->mObjectData.back().object;
    EXPECT_EQ(Tumbel::IO_TYPE_PIPE, pipe->mType);
    // A find result of 0 means that the name begins with "Pipe", whatever number follows.
    EXPECT_EQ(0u, std::string(pipe->getName()).find("Pipe"));
    // A description that cannot be read makes nothing, and says so.
    TestSupport::LogCapture log;
    size_t const count = editor->mObjectData.size();
    editor->addObject("/Tumbel/Objects/none.hs");
    // Neither a record nor a half-made object may be left behind; the log line is the only trace.
    EXPECT_EQ(count, editor->mObjectData.size());
    EXPECT_TRUE(log.has("gave no object"));

    // A segmented pipe's edited path comes back as curve points, saved as "PathPoints".
    editor->overridePointListForObject(pipe, {Vector2(0, 0), Vector2(2, 0), Vector2(2, 2)});
    // Tells the writer to save the points as one PathPoints value instead of numbered PathPos
    // keys.
    EXPECT_TRUE(editor->record(pipe->getName())->pathIsCurve);
    EXPECT_FALSE(pipe->mWorldShapes.empty()); // the pipe rebuilt along the points
    bool groups = false;
    ASSERT_TRUE(editor->saveLevel("pipe.xml", groups));
    EXPECT_EQ("0 0,2 0,2 2", objectsOf("pipe.xml").at(pipe->getName()).at("PathPoints"));
}

TEST_F(EditorSavingTest, PasteCopiesTheSelectionFourAcrossAndFourDown) {
    OpenEditor* editor = openEditor();
    ASSERT_NE(nullptr, editor);
    // An angle and a property that differ from what the level gave, so that a copy made afresh
    // from the description would be caught.
    editor->named("spoutA")->setAngle(0.5f);
    editor->record("spoutA")->properties.setValueForKey("ParticlesPerSecond", Vostrel::Property(9));
    editor->selectObject(editor->named("spoutA"), true);
    editor->selectObject(editor->named("gen"), true);
    size_t const before = editor->mObjectData.size();
    editor->press(Screen_Editor::kPasteButton);
    ASSERT_EQ(before + 2, editor->mObjectData.size());
    // The paste has made its objects but holds the editor in this mode until the next frame, so
    // other steps must wait for one.
    EXPECT_EQ(Screen_Editor::SEQUENCE_PASTE, editor->mSequenceMode);
    frame();
    EXPECT_EQ(Screen_Editor::SEQUENCE_NONE, editor->mSequenceMode);
    // The copies are now selected in place of their originals, which is why the loop below looks
    // for them in the selection.
    ASSERT_EQ(2u, editor->mSelection.size());
    for (char const* source : {"spoutA", "gen"}) {
        InteractiveObject* original = editor->named(source);
        bool found = false;
        for (auto const& entry : editor->mSelection) {
            InteractiveObject* copy = entry.first;
            // The copies have new names, so each is matched to its original by place: 4 to the
            // right and 4 down, down being negative.
            if ((copy->getWorldPosition2D() - (original->getWorldPosition2D() + Vector2(4, -4))).length() < 1e-3f) {
                found = true;
                EXPECT_EQ(original->mType, copy->mType);
                EXPECT_NEAR(original->getWorldAngleZ(), copy->getWorldAngleZ(), 1e-5f);
                EXPECT_EQ(editor->record(source)->properties["ParticlesPerSecond"].asString(),
                          editor->_getObjectDataPtr(copy)->properties["ParticlesPerSecond"].asString());
            }
        }
        // Without this, a copy in the wrong place would skip the comparisons above and pass
        // unseen.
        EXPECT_TRUE(found) << source;
    }
}

TEST_F(EditorSavingTest, ATrackRunsInEvenStepsFromTheLeftObject) {
    OpenEditor* editor = openEditor();
    ASSERT_NE(nullptr, editor);
    InteractiveObject* a = editor->named("spoutA");
    InteractiveObject* b = editor->named("spoutB");
    // Level with each other and 10 apart, so only x changes along the track.
    a->setPositionForce(Vector2(-5.0f, 10.0f));
    b->setPositionForce(Vector2(5.0f, 10.0f));
    // The right-hand object is selected first, to show that the track starts from the left one
    // whatever the order of selection.
    editor->selectObject(b, true);
    editor->selectObject(a, true);
    EXPECT_TRUE(editor->enabled(Screen_Editor::kTrackButton));
    size_t const before = editor->mObjectData.size();
    editor->press(Screen_Editor::kTrackButton);
    // 10 apart with pieces 3.1 wide (steps of 3): two pieces at 3 and 6 from A, B moved to 9.
    EXPECT_EQ("locking", editor->mTrackKind);
    // Three whole steps of 3 fit into 10. The third is where B itself goes, which leaves two
    // pieces between.
    ASSERT_EQ(before + 2, editor->mObjectData.size());
    for (size_t i = 0; i < 2; ++i) {
        Screen_Editor::ObjectData const& piece = editor->mObjectData[before + i];
        EXPECT_EQ("/Tumbel/Objects/path_locking_mid.hs", piece.file);
        // Gives -2 for the first piece and 1 for the second.
        EXPECT_NEAR(-5.0f + 3.0f * float(i + 1), piece.object->getWorldPosition2D().x, 1e-3f);
        EXPECT_NEAR(10.0f, piece.object->getWorldPosition2D().y, 1e-3f);
    }
    // B moves from 5 to 4, three steps from A, so that no gap is left at the end of the track.
    EXPECT_NEAR(4.0f, b->getWorldPosition2D().x, 1e-3f);
    // The sequence mode lasts until a frame has passed; the next track is started only after that.
    frame();
    EXPECT_EQ(Screen_Editor::SEQUENCE_NONE, editor->mSequenceMode);

    // A selected file with "smooth" in it lays smooth pieces.
    editor->selectObject(nullptr, true);
    // Only the file name in the record changes and the object stays as it was, so the kind of
    // track must be chosen from that name.
    editor->record("spoutA")->file = "/Tumbel/Objects/spout_smooth_test.hs";
    editor->selectObject(a, true);
    editor->selectObject(b, true);
    editor->press(Screen_Editor::kTrackButton);
    EXPECT_EQ("smooth", editor->mTrackKind);
    EXPECT_EQ("/Tumbel/Objects/path_smooth_mid.hs", editor->mObjectData.back().file);
    frame();

    // Two objects on one point make no track and leave the editor editing.
    TestSupport::LogCapture log;
    editor->selectObject(nullptr, true);
    // With no distance between them there is no direction to lay pieces in.
    b->setPositionForce(a->getWorldPosition2D());
    editor->selectObject(a, true);
    editor->selectObject(b, true);
    size_t const count = editor->mObjectData.size();
    editor->press(Screen_Editor::kTrackButton);
    EXPECT_EQ(count, editor->mObjectData.size());
    // No frame is run here: the refused track must not have entered a sequence at all.
    EXPECT_EQ(Screen_Editor::SEQUENCE_NONE, editor->mSequenceMode);
    EXPECT_TRUE(log.has("no track"));
}

TEST_F(EditorSavingTest, EditPathOpensTheShapeEditorInPathModeOrObjectMode) {
    // Recorded so that the properties handed to the shape editor can be read back.
    mLoader.recorded.insert(Tumbel::SCREEN_EDITOR_OBJECT_EDITOR);
    OpenEditor* editor = openEditor();
    ASSERT_NE(nullptr, editor);
    // One kind of object and how its shape editor should be opened.
    struct Case {
        char const* object;
        bool pathMode;
        char const* extra; // a key only this kind of object gets
    };
    // The gate and the pipe have paths to edit and each gets its own extra key; the switch has
    // none, so its description is opened instead.
    Case const cases[] = {{"gate", true, "PositionOnlyPath"}, {"pipe", true, "RecalculateCenter"},
                          {"switch", false, "Object"}};
    for (Case const& c : cases) {
        // Empties the selection, so that each case has exactly one object to edit.
        editor->selectObject(nullptr, true);
        editor->selectObject(editor->named(c.object), true);
        editor->press(Screen_Editor::kEditPathButton);
        TestScreens::flushScreenChanges();
        auto* shapeEditor = recordedTop();
        ASSERT_NE(nullptr, shapeEditor) << c.object;
        PropertyList const& p = shapeEditor->properties;
        EXPECT_EQ(c.pathMode, p.keyExists("PathMode")) << c.object;
        EXPECT_TRUE(p.keyExists(c.extra)) << c.object;
        // In path mode the level stays visible under the shape editor, as the points are placed in
        // it; in object mode the editor hides.
        EXPECT_EQ(!c.pathMode, editor->mHideWhenCovered) << c.object;
        if (c.pathMode) {
            EXPECT_EQ(c.object, p["ObjectName"].asString());
            // Points are numbered from 0, so this key shows that at least two were passed.
            EXPECT_TRUE(p.keyExists("PathPoint1"));
        } else {
            EXPECT_EQ("/Tumbel/Objects/switch_flip.hs", p["Object"].asString());
        }
        // Back to the editor before the next case, or its button would be pressed under a covering
        // screen.
        Vostrel::ScreenManager::popScreen(false);
        Vostrel::ScreenManager::commitScreenChanges();
        TestScreens::flushScreenChanges();
    }
}

TEST(EditorGroupFileTest, ReaderKeepsGroupsInOrderWithinItsBounds) {
    using Tumbel::EditorGroupFile::Groups;
    // A file's text, whether the reader accepts it, and how many groups it should give.
    struct Case {
        std::string text;
        bool ok;
        size_t groups;
    };
    // Five groups over the limit: the reader keeps the first kMaxGroups and still succeeds, so a
    // long file is cut short and not refused.
    std::string many = "<LevelData><Groups>";
    for (size_t i = 0; i < Tumbel::EditorGroupFile::kMaxGroups + 5; ++i) {
        many += "<Group><Object name=\"a\"/></Group>";
    }
    many += "</Groups></LevelData>";
    // In turn: an empty group still counts, and Groups is found below another element; then no
    // Groups, a wrong root and text that breaks off are refused; last comes the file over the
    // limit.
    Case const cases[] = {
        {"<LevelData><Groups><Group><Object name=\"a\"/>text<Object/><Object name=\"b\"/></Group><Group/></Groups>"
         "</LevelData>",
         true, 2},
        {"<LevelData><Other><Groups><Group/></Groups></Other></LevelData>", true, 1},
        {"<LevelData/>", false, 0},
        {"<Objects><Groups/></Objects>", false, 0},
        {"<LevelData><Groups>", false, 0},
        {many, true, Tumbel::EditorGroupFile::kMaxGroups},
    };
    for (Case const& c : cases) {
        Groups groups;
        // Only the first 60 characters go into the message, as the longest text repeats its group
        // many times.
        EXPECT_EQ(c.ok, Tumbel::EditorGroupFile::read(c.text.data(), c.text.size(), groups)) << c.text.substr(0, 60);
        EXPECT_EQ(c.groups, groups.size()) << c.text.substr(0, 60);
    }
    Groups groups;
    std::string const first = cases[0].text;
    ASSERT_TRUE(Tumbel::EditorGroupFile::read(first.data(), first.size(), groups));
    // The loose text and the Object without a name are passed over, and the two names keep their
    // order.
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), groups[0]);
    // One byte more than the reader takes, so it is refused for its size.
    std::string const huge(Tumbel::EditorGroupFile::kMaxBytes + 1, ' ');
    EXPECT_FALSE(Tumbel::EditorGroupFile::read(huge.data(), huge.size(), groups));
}
