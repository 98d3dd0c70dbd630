// The object-description file: completion counting, the bounded reader, the sprite
// attributes, default properties in document order, and the writer's round trip.
#include "Vostrel/core/XML.h"
#include "Vostrel/graphics/Sprite.h"
#include "tests/game/objects/ObjectTestSupport.h"

#include <libxml/tree.h>

using namespace ObjectTest;
using Tumbel::InteractiveObject;
using Vostrel::Vector2;

namespace {

// Each test feeds description text to a fresh object through in-memory files and then inspects
// what the object holds. The result has arrived by the time load returns, so the tests check it at
// once without waiting. The reverse direction goes through written, whose text can be given to
// load again for a round trip.
class ObjectDescriptionTest : public MemoryFilesTest {
protected:
    // Loads the text as "/Tumbel/Objects/t.hs" into a fresh recording object.
    std::unique_ptr<RecordingObject> load(std::string const& text, Completions& done,
                                          Vostrel::PropertyList const& level = Vostrel::PropertyList()) {
        // Every load uses the same path, so a second load in a test replaces the text of the
        // first. Objects loaded earlier keep what they have already read.
        files.put("/Tumbel/Objects/t.hs", text);
        // The object gets the address of the completion record and init gets a callback into it,
        // so the tests declare that record before the object and it outlives the object.
        auto object = std::make_unique<RecordingObject>(&done);
        object->init("/Tumbel/Objects/t.hs", level, done.callback());
        return object;
    }

    // What the writer gives for the object and properties, as text.
    static std::string written(InteractiveObject const& object, Vostrel::PropertyList const& properties) {
        xmlDocPtr doc = object.writeDescription(properties);
        // An empty string stands for a failed write; the round-trip test checks for it before it
        // reads the text back.
        if (!doc) {
            return std::string();
        }
        xmlChar* text = nullptr;
        int size = 0;
        // libxml allocates the text buffer here. It is copied into a string by length and then
        // released with xmlFree, while the document is released separately.
        xmlDocDumpMemory(doc, &text, &size);
        std::string const result(reinterpret_cast<char*>(text), static_cast<size_t>(size));
        xmlFree(text);
        Vostrel::XML::cleanupDoc(doc);
        return result;
    }
};

// Three sprites in one element must still lead to a single completion. Comparing the whole result
// vector checks the count and the value together: a second call would make it longer than one.
TEST_F(ObjectDescriptionTest, OneSpritesElementOfThreeCompletesOnceAfterInitFinished) {
    Completions done;
    auto object = load(document(sprites({sprite("filename=\"/Tumbel/Sprites/a.xml\" pos=\"0 0\" angle=\"0\" "
                                                "gridSize=\"1 1\""),
                                         sprite("filename=\"/Tumbel/Sprites/b.xml\" pos=\"0 0\" angle=\"0\" "
                                                "gridSize=\"1 1\""),
                                         sprite("filename=\"/Tumbel/Sprites/c.xml\" pos=\"0 0\" angle=\"0\" "
                                                "gridSize=\"1 1\"")})),
                       done);
    ASSERT_EQ(done.results, std::vector<int>{1});
    EXPECT_EQ(done.objects[0], object.get());
    EXPECT_EQ(object->initFinished, 1);
    EXPECT_EQ(object->completionsAtInitFinished, 0) << "_initFinished runs before the completion";
    EXPECT_TRUE(object->rootSeen);
    EXPECT_EQ(object->mMainSprites.size(), 3u);
    // The count of pending loads must be back at zero, otherwise the object would still be waiting
    // for a sprite.
    EXPECT_EQ(object->mPendingLoads, 0);
}

TEST_F(ObjectDescriptionTest, ResultsForEveryShapeOfFile) {
    std::string const one = sprite("filename=\"/x.xml\" pos=\"0 0\" angle=\"0\" gridSize=\"1 1\"");
    // Result 1 means the object is ready, even with no sprites at all, and 4 means the text could
    // not be used. _initFinished runs once for the first and not at all for the second. In the
    // oversize row the padding alone fills the byte limit, so the tags around it push the file
    // over.
    struct Case {
        char const* name;
        std::string text;
        int result;
        int initFinished;
    } const cases[] = {
        {"no Sprites element", document("<Shapes>" + shape(square()) + "</Shapes>"), 1, 1},
        {"two Sprites elements", document(sprites({one}) + sprites({one, one})), 1, 1},
        {"an empty Sprites element", document("<Sprites/>"), 1, 1},
        {"broken XML", "<InteractiveObject><Shapes>", 4, 0},
        {"wrong root", "<Sprite/>", 4, 0},
        {"empty file", "", 4, 0},
        {"oversize", document(std::string(InteractiveObject::kMaxFileBytes, ' ')), 4, 0},
    };
    for (Case const& c : cases) {
        Completions done;
        auto object = load(c.text, done);
        EXPECT_EQ(done.results, std::vector<int>{c.result}) << c.name;
        EXPECT_EQ(object->initFinished, c.initFinished) << c.name;
    }
    // Built without load, which would have put a file in place. A file that does not exist reports
    // 3, so a caller can tell it from one that is there but unusable.
    Completions missing;
    RecordingObject object(&missing);
    object.init("/Tumbel/Objects/missing.hs", Vostrel::PropertyList(), missing.callback());
    EXPECT_EQ(missing.results, std::vector<int>{3});
    EXPECT_EQ(object.initFinished, 0);
}

TEST_F(ObjectDescriptionTest, SpriteAttributesChooseListLayerAndVisibility) {
    Completions done;
    auto object =
        load(document(sprites({
                 sprite("filename=\"/a.xml\" pos=\"1 2\" angle=\"90\" gridSize=\"3 4\" drawLayer=\"Front\""),
                 sprite("filename=\"/b.xml\" pos=\"0 0\" angle=\"0\" gridSize=\"1 1\" drawLayer=\"MID\" "
                        "isBackground=\"YES\""),
                 sprite("filename=\"/c.xml\" pos=\"0 0\" angle=\"0\" gridSize=\"1 1\" drawLayer=\"top\" "
                        "isBackground=\"1\""),
                 sprite("pos=\"5 5\" angle=\"0\" gridSize=\"1 1\" visible=\"no\""),
                 sprite("filename=\"/e.xml\" pos=\"0 0\" angle=\"0\" gridSize=\"1 1\" visible=\"True\""),
             })),
             done);
    ASSERT_EQ(done.results, std::vector<int>{1});
    // Only the sprite with \"YES\" goes to the background. The other four keep their document
    // order in the main list: a at 0, c at 1, the one without a file at 2 and e at 3.
    ASSERT_EQ(object->mMainSprites.size(), 4u);
    ASSERT_EQ(object->mBackgroundSprites.size(), 1u);
    // Layer names are matched without regard to case, as \"Front\" and \"MID\" show. An unknown
    // name such as \"top\" falls back to the back layer.
    EXPECT_EQ(object->mMainSprites[0].mLayer, InteractiveObject::DL_FRONT);
    EXPECT_EQ(object->mBackgroundSprites[0].mLayer, InteractiveObject::DL_MID);
    EXPECT_EQ(object->mMainSprites[1].mLayer, InteractiveObject::DL_BACK) << "\"1\" is not a true word";
    // The sprite without a file keeps its index (2) and is hidden.
    EXPECT_FALSE(object->mMainSprites[2].mSprite->isVisible());
    EXPECT_FLOAT_EQ(object->mMainSprites[2].mSprite->getLocalPosition2D().x, 5.0f);
    EXPECT_TRUE(object->mMainSprites[3].mSprite->isVisible());
    Vostrel::Sprite* first = object->mMainSprites[0].mSprite;
    // The file gives angles in degrees and the sprite holds radians, so 90 becomes half of pi.
    EXPECT_NEAR(first->getLocalAngleZ(), 1.5707964f, 1e-5f);
    EXPECT_FLOAT_EQ(first->getLocalScale2D().x, 3.0f) << "an unloaded frame keeps the grid size as the scale";
    EXPECT_STREQ(first->getName(), "IO_Sprite");
}

TEST_F(ObjectDescriptionTest, DefaultPropertiesApplyInDocumentOrderThenTheLevelsOwn) {
    Completions done;
    Vostrel::PropertyList level;
    // The level says 0 where the file says 1. If the level's list were applied first, the file
    // would win and the object would end up muted.
    level.setValueForKey("Mute", Vostrel::Property("0"));
    auto object = load(document(properties({{"Draggable", "1"}, {"VelDamping", "0.5"}, {"Mute", "1"}}) +
                                properties({{"VelDamping", "0.25"}})),
                       done, level);
    ASSERT_EQ(done.results, std::vector<int>{1});
    EXPECT_TRUE(object->mDraggable);
    EXPECT_FLOAT_EQ(object->mVelDamping, 0.25f);
    EXPECT_FALSE(object->mMute) << "the level's list comes after the file";
    // The kept property list must agree with the applied values, so it also holds the last of the
    // two VelDamping entries.
    EXPECT_EQ(object->mProperties["VelDamping"].asString(), "0.25");
}

TEST_F(ObjectDescriptionTest, BadPointsAreDroppedAndShortShapesKeepTheirIndex) {
    Completions done;
    // Of the nine points in the first shape three survive: (0, 0), (1, 0) and (1, 1). The others
    // are not a number, lack a coordinate or the whole attribute, are infinite, or are finite but
    // too large, as with 2e6.
    std::string const body = "<Shapes><Shape><Point pos=\"0 0\"/><Point pos=\"nan 1\"/><Point pos=\"1\"/>"
                             "<Point/><Point pos=\"1 0\"/><Point pos=\"inf 0\"/><Point pos=\"-3e38 0\"/>"
                             "<Point pos=\"0 2e6\"/><Point pos=\"1 1\"/></Shape>"
                             "<Shape><Point pos=\"0 0\"/><Point pos=\"1 1\"/></Shape></Shapes>" +
                             sprites({}) + "<Shapes>" + shape(square()) + "</Shapes>";
    auto object = load(document(body), done);
    ASSERT_EQ(done.results, std::vector<int>{1});
    ASSERT_EQ(object->mLocalShapes.size(), 3u) << "shapes after Sprites are still read, in order";
    EXPECT_EQ(object->mLocalShapes[0].size(), 3u);
    // Two points make no polygon, so the shape is emptied but keeps its slot. Other code addresses
    // shapes by index, as the vacuum shape index does, and removing the slot would shift every
    // shape behind it.
    EXPECT_TRUE(object->mLocalShapes[1].empty());
    EXPECT_EQ(object->mLocalShapes[2].size(), 4u);
    int index = -1;
    // The first shape has no point left of x = 0, so this probe can only be inside the square.
    EXPECT_TRUE(object->contains(Vector2(-0.5f, 0.5f), index));
    EXPECT_EQ(index, 2) << "the empty shape contains nothing; the square keeps index 2";
}

TEST_F(ObjectDescriptionTest, ReaderLimitsShapesPointsAndSprites) {
    std::string shapes = "<Shapes>";
    // Three shapes more than allowed, followed by one with too many points. The surplus is dropped
    // quietly and the load still succeeds with result 1.
    for (int i = 0; i < InteractiveObject::kMaxShapes + 3; ++i) {
        shapes += shape(square());
    }
    shapes += "<Shape>";
    for (int i = 0; i < InteractiveObject::kMaxShapePoints + 10; ++i) {
        shapes += "<Point pos=\"" + std::to_string(i) + " 0\"/>";
    }
    shapes += "</Shape></Shapes>";
    std::vector<std::string> many(InteractiveObject::kMaxSprites + 5,
                                  sprite("pos=\"0 0\" angle=\"0\" gridSize=\"1 1\""));
    Completions done;
    auto object = load(document(shapes + sprites(many)), done);
    ASSERT_EQ(done.results, std::vector<int>{1});
    EXPECT_EQ(object->mLocalShapes.size(), size_t(InteractiveObject::kMaxShapes));
    EXPECT_EQ(object->mMainSprites.size(), size_t(InteractiveObject::kMaxSprites));

    // The long shape sits past the shape limit; read alone it is cut at the point limit.
    std::string const longOnly = shapes.substr(shapes.rfind("<Shape>"));
    Completions cut;
    auto longShape = load(document("<Shapes>" + longOnly), cut);
    ASSERT_EQ(cut.results, std::vector<int>{1});
    ASSERT_EQ(longShape->mLocalShapes.size(), 1u);
    EXPECT_EQ(longShape->mLocalShapes[0].size(), size_t(InteractiveObject::kMaxShapePoints));
}

TEST_F(ObjectDescriptionTest, WrittenDescriptionReadsBackTheSame) {
    Completions done;
    auto object =
        load(document("<Shapes>" + shape(square(2.0f)) + shape({{0, 0}, {3, 0}, {0, 3}}) + "</Shapes>" +
                      sprites({sprite("filename=\"/a.xml\" pos=\"1.5 -2\" angle=\"30\" gridSize=\"2 2\" "
                                      "drawLayer=\"mid\" isBackground=\"yes\"")})),
             done);
    // These properties go to the writer and were not set on the object. When the copy then reports
    // gear index 1, the value can only have come through the written file.
    Vostrel::PropertyList props;
    props.setValueForKey("GearIndex", Vostrel::Property("1"));
    props.setValueForKey("PathPos0", Vostrel::Property(Vector2(1.0f, 2.0f)));
    std::string const text = written(*object, props);
    ASSERT_FALSE(text.empty());

    Completions again;
    auto copy = load(text, again);
    ASSERT_EQ(again.results, std::vector<int>{1});
    ASSERT_EQ(copy->mLocalShapes.size(), object->mLocalShapes.size());
    for (size_t i = 0; i < copy->mLocalShapes.size(); ++i) {
        ASSERT_EQ(copy->mLocalShapes[i].size(), object->mLocalShapes[i].size());
        for (size_t k = 0; k < copy->mLocalShapes[i].size(); ++k) {
            // Coordinates pass through decimal text, so they are compared with a tolerance. The
            // sprite attributes have to match exactly.
            EXPECT_NEAR(copy->mLocalShapes[i][k].x, object->mLocalShapes[i][k].x, 1e-5f);
            EXPECT_NEAR(copy->mLocalShapes[i][k].y, object->mLocalShapes[i][k].y, 1e-5f);
        }
    }
    EXPECT_EQ(copy->mSpriteAttributes, object->mSpriteAttributes);
    ASSERT_EQ(copy->mBackgroundSprites.size(), 1u);
    EXPECT_EQ(copy->mBackgroundSprites[0].mLayer, InteractiveObject::DL_MID);
    EXPECT_EQ(copy->mGearIndex, 1);
    EXPECT_EQ(copy->mProperties["GearIndex"].asString(), "1");
}

// The vacuum shape is built from the properties on every load; a save that stored it as
// well gave one more cone per save and load.
TEST_F(ObjectDescriptionTest, WritingLeavesOutTheBuiltVacuumShape) {
    // Passes the object's own property list to the writer. The vacuum settings have to be in the
    // file, as the copy can rebuild its vacuum shape only from them.
    auto writeText = [](InteractiveObject const& object) { return written(object, object.mProperties); };
    Completions done;
    auto object = load(document("<Shapes>" + shape(square()) + "</Shapes>" +
                                properties({{"VacuumOn", "1"}, {"VacuumMaxD", "4"}})),
                       done);
    ASSERT_EQ(done.results, std::vector<int>{1});
    // The stored square is at index 0 and the shape built from the vacuum properties is appended
    // at 1.
    ASSERT_EQ(object->mLocalShapes.size(), 2u);
    ASSERT_EQ(object->mVacuumShapeIndex, 1);
    std::string const first = writeText(*object);

    Completions again;
    auto copy = load(first, again);
    ASSERT_EQ(again.results, std::vector<int>{1});
    ASSERT_EQ(copy->mLocalShapes.size(), 2u) << "the stored square and one vacuum shape";
    EXPECT_EQ(copy->mVacuumShapeIndex, 1);
    EXPECT_EQ(copy->mLocalShapes[0], object->mLocalShapes[0]);
    EXPECT_EQ(copy->mLocalShapes[1], object->mLocalShapes[1]);
    // Saving the copy gives the same text as saving the original, so repeated saves and loads do
    // not make the file grow.
    EXPECT_EQ(writeText(*copy), first);
}

// Collects what the default property callback delivers. The argument arrives as an untyped pointer
// and is copied, so the test can look at it after the call has ended.
struct Defaults {
    std::vector<InteractiveObject::GotPropertyListCallbackParameters> got;
    void onGot(void* data) {
        got.push_back(*static_cast<InteractiveObject::GotPropertyListCallbackParameters*>(data));
    }
};

TEST_F(ObjectDescriptionTest, DefaultPropertiesOnlyMergesEveryListAndIsSilentOnBrokenFiles) {
    files.put("/Tumbel/Objects/d.hs", document(properties({{"A", "1"}, {"B", "2"}}) + "<Shapes>" +
                                               shape(square()) + "</Shapes>" + properties({{"B", "3"}})));
    // The root element is not closed, so parsing fails. Where init reports 4 for such a file and 3
    // for a missing one, getDefaultProperties makes no callback for either, and only the first of
    // the three requests leaves an entry.
    files.put("/Tumbel/Objects/broken.hs", "<InteractiveObject>");
    Defaults defaults;
    auto callback = Vostrel::CreateMemberCallbackPtr(defaults, &Defaults::onGot);
    InteractiveObject::getDefaultProperties("/Tumbel/Objects/d.hs", callback);
    InteractiveObject::getDefaultProperties("/Tumbel/Objects/broken.hs", callback);
    InteractiveObject::getDefaultProperties("/Tumbel/Objects/none.hs", callback);
    ASSERT_EQ(defaults.got.size(), 1u);
    EXPECT_EQ(defaults.got[0].mFileName, "/Tumbel/Objects/d.hs");
    EXPECT_EQ(defaults.got[0].mProperties["A"].asString(), "1");
    // B appears in two lists with other elements between them. The later value 3 replaces 2, while
    // A from the first list is kept.
    EXPECT_EQ(defaults.got[0].mProperties["B"].asString(), "3");
}

} // namespace
