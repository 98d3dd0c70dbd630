// Reading the level file pair (the image map: cropping, palette, bounds; the level XML:
// locations, kinds, numbered keys, limits, broken files) and the world answers that need
// no loaded level (bonus stars, level sounds by group).
#include "game/world/LevelFile.h"
#include "game/world/World.h"

#include "Vostrel/sound/SoundManager.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Tumbel;
using Vostrel::Color;
using Vostrel::Vector2;

namespace {

// Checks how raw pixels and level XML become level data, and which malformed or oversized input is
// refused with a reason. The image tests hand pixel arrays to readImageMap, while most XML tests
// go through this helper, which expects either success or refusal and returns whatever was read.
// Everything is built in memory, so no level files are needed. The last tests ask World for
// answers that work before a level is loaded.
LevelFile::Contents parse(std::string const& xml, bool expectRead = true) {
    LevelFile::Contents contents;
    std::string reason;
    EXPECT_EQ(expectRead, LevelFile::readContents(xml.data(), xml.size(), contents, reason)) << reason;
    return contents;
}

} // namespace

// The crop is centred: (1000 - 320) / 2 = 340 columns are dropped on the left, and the last one
// kept is 340 + 319 = 659.
TEST(LevelFile, WideImageTakesTheMiddleColumns) {
    // 1000 columns in a world whose view is 80 cells: at most 320 cells, columns 340..659.
    std::vector<Color> pixels(1000, Color(255, 255, 255, 255));
    // Columns 339 and 660 lie just outside the crop and carry another colour, so a shift by one in
    // either direction would put the wrong material at an edge.
    pixels[339] = Color(71, 71, 71, 255);
    pixels[340] = Color(112, 91, 49, 255);
    pixels[659] = Color(64, 208, 255, 255);
    pixels[660] = Color(71, 71, 71, 255);
    World world(0.8f, 80);
    LevelFile::ImageMap map;
    std::string reason;
    // The stride of 1024 is longer than the 1000 pixels supplied. That is accepted because a
    // single row needs its width and no padding after it.
    ASSERT_TRUE(LevelFile::readImageMap(pixels.data(), pixels.size(), 1000, 1, 1024, world.mMaxGridWidth, map, reason))
        << reason;
    EXPECT_EQ(320, map.columns);
    EXPECT_EQ(340, map.columnOffset);
    EXPECT_EQ(TumbelConstants::MATERIAL_DIRT, map.at(0, 0));
    EXPECT_EQ(TumbelConstants::MATERIAL_ICE, map.at(319, 0));
    // The neighbour of the left edge is white and reads as 0.
    EXPECT_EQ(0, map.at(1, 0));
}

// Colours need not match exactly: (110, 90, 50) is off by 2, 1 and 1 from the dirt pixel used
// above and still gives 1. An alpha of 0 does not keep the grey from matching.
TEST(LevelFile, PixelsTakeTheNearestPaletteColour) {
    struct Case {
        Color colour;
        int material;
    } const cases[] = {{Color(254, 254, 254, 255), 0},  {Color(110, 90, 50, 255), 1},  {Color(71, 71, 71, 0), 2},
                       {Color(100, 100, 215, 255), 10}, {Color(184, 222, 68, 255), 11}, {Color(0, 0, 0, 255), 8}};
    for (Case const& c : cases) {
        EXPECT_EQ(c.material, LevelFile::paletteIndexOf(c.colour)) << int(c.colour.r);
    }
}

TEST(LevelFile, ImageSizesOutsideTheBoundsAreRefused) {
    // 256 pixels, enough for four rows of 64 and no more.
    std::vector<Color> pixels(64 * 4);
    struct Case {
        size_t count;
        int width, height, stride;
    } const cases[] = {
        {0, 4, 4, 64},         // no pixels
        {pixels.size(), 0, 4, 64},   // no width
        {pixels.size(), 4, 0, 64},   // no rows
        {pixels.size(), 4, 1025, 64}, // too many rows
        {pixels.size(), 65, 4, 64},  // rows shorter than the width
        {pixels.size(), 64, 5, 64},  // more rows than pixels
    };
    for (Case const& c : cases) {
        // Fresh for each case, so empty cells after a refusal show that nothing was stored before
        // the check failed.
        LevelFile::ImageMap map;
        std::string reason;
        EXPECT_FALSE(LevelFile::readImageMap(pixels.data(), c.count, c.width, c.height, c.stride, 320, map, reason))
            << c.width << "x" << c.height;
        EXPECT_FALSE(reason.empty());
        EXPECT_TRUE(map.cells.empty());
    }
    LevelFile::ImageMap map;
    std::string reason;
    // The largest size that fits: 3 full strides plus a last row of 64 make exactly 256 pixels.
    EXPECT_TRUE(LevelFile::readImageMap(pixels.data(), pixels.size(), 64, 4, 64, 320, map, reason));
}

TEST(LevelFile, ObjectsReadLocationsKindsAndAngles) {
    LevelFile::Contents const contents = parse(R"(<Objects>
  <Object name="a"><GridLocation value="3,4"/><AbsoluteLocation value="1.5 2.5"/>
    <Properties><Property name="Type" value="Spout"/><Property name="Angle" value="90"/>
      <Property name="Filename" value="/Tumbel/Objects/spout.hs"/></Properties></Object>
  <Object><AbsoluteLocation value="1.5 2.5"/><GridLocation value="3,4"/>
    <Properties><Property name="Type" value="spouts"/></Properties></Object>
  <Object name="c"><AbsoluteLocation value="nan 2"/><GridLocation value="3;4"/>
    <Properties><Property name="Type" value="WindDecayZone"/><Property name="Angle" value="inf"/></Properties></Object>
  <Unknown/>
</Objects>)");
    // The Unknown element adds no object, and it is missing from the order list checked at the end
    // too.
    ASSERT_EQ(3u, contents.objects.size());
    LevelFile::ObjectElement const& a = contents.objects[0];
    EXPECT_TRUE(a.named);
    // Both kinds of location are given here and the later one wins; the second object has them the
    // other way round and ends up at its cell.
    EXPECT_EQ(LevelFile::ObjectElement::AT_POSITION, a.location);
    EXPECT_FLOAT_EQ(1.5f, a.position.x);
    EXPECT_FLOAT_EQ(2.5f, a.position.y);
    EXPECT_EQ(LevelFile::KIND_SPOUT, a.kind);
    // The file gives degrees and the element holds radians: 90 becomes pi / 2.
    EXPECT_NEAR(1.5707963f, a.angle, 1e-5f);
    EXPECT_EQ("/Tumbel/Objects/spout.hs", a.descriptionPath);

    LevelFile::ObjectElement const& b = contents.objects[1];
    EXPECT_FALSE(b.named);
    EXPECT_EQ(LevelFile::ObjectElement::AT_CELL, b.location);
    EXPECT_EQ(3, b.cellX);
    EXPECT_EQ(4, b.cellY);
    // The type must match in full, so "spouts" is not a spout and falls back to the base kind.
    EXPECT_EQ(LevelFile::KIND_BASE, b.kind);

    // Unreadable locations and a non-finite angle are ignored.
    LevelFile::ObjectElement const& c = contents.objects[2];
    EXPECT_EQ(LevelFile::ObjectElement::AT_ORIGIN, c.location);
    EXPECT_EQ(0.0f, c.angle);
    EXPECT_EQ(LevelFile::KIND_WIND_DECAY_ZONE, c.kind);
    EXPECT_EQ(3u, contents.order.size());
}

TEST(LevelFile, NumberedKeysStopAtTheFirstGapAndTheLimit) {
    Vostrel::PropertyList list;
    list.setValueForKey("ConnectedSpout0", Vostrel::Property("a"));
    list.setValueForKey("ConnectedSpout2", Vostrel::Property("c"));
    // Key 1 is missing, so reading ends after key 0 and the value under key 2 is not reached.
    EXPECT_EQ(std::vector<std::string>{"a"}, LevelFile::numberedValues(list, "ConnectedSpout", 10));
    list.setValueForKey("ConnectedSpout1", Vostrel::Property("b"));
    EXPECT_EQ(3u, LevelFile::numberedValues(list, "ConnectedSpout", 10).size());
    // All three keys exist now, but the limit of 2 cuts the list.
    EXPECT_EQ(2u, LevelFile::numberedValues(list, "ConnectedSpout", 2).size());

    World::LevelConnections connections;
    LevelFile::ObjectElement generator;
    generator.properties.setValueForKey("ConnectedDoor0", Vostrel::Property("door"));
    generator.properties.setValueForKey("ConnectedSpout0", Vostrel::Property("s"));
    // Belongs to ConnectedSpout0 through the shared number at the end of the key.
    generator.properties.setValueForKey("ConnectedSpoutProbability0", Vostrel::Property("0.25"));
    World::_gatherConnections(generator, "gen", connections);
    ASSERT_EQ(1u, connections.doors.size());
    // The link runs from the object named in the property to the object that carries it.
    EXPECT_EQ("door", connections.doors[0].from);
    EXPECT_EQ("gen", connections.doors[0].to);
    ASSERT_EQ(1u, connections.spouts.size());
    EXPECT_FLOAT_EQ(0.25f, connections.spouts[0].probability);
}

TEST(LevelFile, CheckedNumberForms) {
    // Start values that differ from the expected 3 and 4, so a parse that stored nothing would be
    // noticed.
    int x = 7, y = 7;
    EXPECT_TRUE(LevelFile::parseCell(" 3, 4 ", x, y));
    EXPECT_EQ(3, x);
    EXPECT_EQ(4, y);
    // Covers missing, extra and non-numeric parts, and a number too large for an int.
    for (char const* bad : {"3", "3,", ",4", "3,4,5", "a,b", "99999999999,1", ""}) {
        EXPECT_FALSE(LevelFile::parseCell(bad, x, y)) << bad;
    }
    float f = 1.0f;
    for (char const* bad : {"nan", "inf", "-inf", "1e40", "2x", ""}) {
        EXPECT_FALSE(LevelFile::parseFloat(bad, f)) << bad;
    }
    // Still the value from before the loop: a refused text leaves the output alone. 1e40 is among
    // them because it exceeds the range of a float.
    EXPECT_EQ(1.0f, f);
    int n = 0;
    // A fraction is accepted and cut off, not rounded, while 1e12 below does not fit an int.
    EXPECT_TRUE(LevelFile::parseInt("9.7", n));
    EXPECT_EQ(9, n);
    EXPECT_FALSE(LevelFile::parseInt("1e12", n));
}

TEST(LevelFile, BrokenAndOversizedFilesAreRefused) {
    parse("<Objects><Object name=\"a\">", false);
    parse("<Level/>", false);
    parse("", false);
    // Well-formed XML whose padding alone fills the limit; the two tags put it 19 bytes over, so
    // size is the one ground for refusing it.
    std::string big = "<Objects>" + std::string(LevelFile::kMaxFileBytes, ' ') + "</Objects>";
    parse(big, false);
}

TEST(LevelFile, ObjectAndRegionCountsAreLimited) {
    std::string xml = "<Objects>";
    for (int i = 0; i < LevelFile::kMaxObjects + 5; ++i) {
        xml += "<Object/><Region tlCell=\"0,0\" brCell=\"1,1\"/>";
    }
    // One more region with a corner that is not a pair of numbers, to be skipped as malformed.
    xml += "<Region tlCell=\"0\" brCell=\"1,1\"/></Objects>";
    LevelFile::Contents contents;
    std::string reason;
    std::vector<std::string> skipped;
    // Too many elements do not fail the read; the surplus is dropped and reported through the
    // optional last argument.
    ASSERT_TRUE(LevelFile::readContents(xml.data(), xml.size(), contents, reason, &skipped));
    EXPECT_EQ(size_t(LevelFile::kMaxObjects), contents.objects.size());
    EXPECT_EQ(size_t(LevelFile::kMaxRegions), contents.regions.size());
    // 5 objects and 5 regions past the limits, plus the malformed region, which adds up to 11 with
    // both limits equal.
    EXPECT_EQ(11u, skipped.size());
}

TEST(LevelFile, BonusStarsFollowTheTimeUsed) {
    struct Case {
        // The steps for 45 required seconds lie at 45, at one and a half times that (67.5, so 67
        // still earns two stars and 68 one) and at double, 90.
        int used, required, stars;
    } const cases[] = {{45, 45, 3}, {67, 45, 2}, {68, 45, 1}, {90, 45, 1}, {91, 45, 0}, {0, 0, 3}};
    for (Case const& c : cases) {
        EXPECT_EQ(c.stars, World::getBonusNumStarSuccesses(c.used, c.required)) << c.used << "/" << c.required;
    }
}

TEST(LevelFile, LevelSoundsArriveByGroup) {
    using Vostrel::SoundEffectInstance;
    using Vostrel::SoundManager;
    World world(0.8f, 80);
    // Makes a new instance on each call, so equal pointers below prove that the handler stored
    // this very sound.
    auto sound = [] {
        return Vostrel::SharedPtr<SoundEffectInstance>(new SoundEffectInstance(
            Vostrel::SharedPtr<Vostrel::SoundResource>(), SoundEffectInstance::CGT_Sound, 1.0f, "", false));
    };
    using Sound = Vostrel::SharedPtr<SoundEffectInstance>;
    struct Case {
        int group;
        void (World::*handler)(void*);
        // Names the member that should receive the sound. The lambdas capture nothing, which lets
        // them convert to plain function pointers.
        Sound& (*member)(World&);
    } const cases[] = {
        {1, &World::_gotOtherSE, [](World& w) -> Sound& { return w.mDigSound; }},
        {113, &World::_gotOtherSE, [](World& w) -> Sound& { return w.mSounds.mSwitchSound; }},
        {605, &World::_gotOtherSE, [](World& w) -> Sound& { return w.mSounds.mRainSound; }},
        {52, &World::_gotOtherSE, [](World& w) -> Sound& { return w.mSounds.mAcidLoopSound; }},
        {121, &World::_gotPlantSound, [](World& w) -> Sound& { return w.mSounds.mPlantGrowSound; }},
        {122, &World::_gotPlantSound, [](World& w) -> Sound& { return w.mSounds.mPlantShrinkSound; }},
        {110, &World::_gotIOSE, [](World& w) -> Sound& { return w.mSounds.mObjectMoveSound; }}};
    for (Case const& c : cases) {
        SoundManager::SoundEffectInstanceLoadedParameters loaded{c.group, 0, sound(), Vostrel::PropertyList()};
        (world.*c.handler)(&loaded);
        EXPECT_EQ(loaded.mInstance.get(), c.member(world).get()) << c.group;
    }
    // Group 7 is not in the table above, and the general handler must not let it replace the dig
    // sound stored by the first case.
    SoundManager::SoundEffectInstanceLoadedParameters stray{7, 0, sound(), Vostrel::PropertyList()};
    world._gotOtherSE(&stray);
    EXPECT_NE(stray.mInstance.get(), world.mDigSound.get());
    // The spout handler does keep the same sound, and the list had been empty until now.
    world._gotSpoutSE(&stray);
    ASSERT_EQ(1u, world.mSounds.mSpoutSounds.size());
}
