/*
 * Checks the static ValueTweaker table from both ends: values parsed from semicolon-separated text
 * and values set in code, read back through mapped variables or typed getters. A mapping ties a
 * name to the address of an owner's variable; it fills that variable at once and writes to it
 * again when the value changes. Since mTweakables is static and shared by the tests, the fixture
 * empties it before and after each one. Mapped variables are locals of the test bodies, so nothing
 * may update the table once a body has returned.
 */
#include "DatabaseTestSupport.h"

#include "Vostrel/core/ValueTweaker.h"

#include <gtest/gtest.h>

using namespace Vostrel;

namespace {

class ValueTweakerTest : public ::testing::Test {
protected:
    void SetUp() override { ValueTweaker::mTweakables.clear(); }
    void TearDown() override { ValueTweaker::mTweakables.clear(); }
};

struct Fluid {
    Vector2 gravity = Vector2(1.0f, 1.0f);
    float distance = 0.5f;
    int iterations = 3;
    Color tint = Color::Black;
    Rect area;
    std::string label = "none";
};

} // namespace

TEST_F(ValueTweakerTest, FileValuesBindIntoTheirOwners) {
    DbTest::ScratchFolder folder;
    DbTest::LogCapture log;
    DbTest::writeFile("tweakables.csv", "name;type;value\r\n"
                                        "GRAVITY;Vector2;0 -9.8\r\n"
                                        "COLLISION_DISTANCE;FLOAT;0.25\n"
                                        "CURTAIN_ACCELERATIONS;int;7\n"
                                        "BROKEN;int;1;2\n"
                                        "TINT;color;300 -5 10\n"
                                        "AREA;rect;1 2 3\n"
                                        "LABEL;words;hello world\n");
    ValueTweaker::loadFromFile("tweakables.csv");
    EXPECT_TRUE(log.contains("line 5"));
    EXPECT_EQ(ValueTweaker::mTweakables.count("BROKEN"), 0u);

    Fluid a;
    Fluid b;
    // One name can feed several owners. The owner argument is the key by which
    // removeMappingsForOwner later drops a whole group of bindings.
    ValueTweaker::mapTweakableValue("GRAVITY", &a.gravity, &a);
    ValueTweaker::mapTweakableValue("GRAVITY", &b.gravity, &b);
    ValueTweaker::mapTweakableValue("COLLISION_DISTANCE", &a.distance, &a);
    ValueTweaker::mapTweakableValue("CURTAIN_ACCELERATIONS", &a.iterations, &a);
    ValueTweaker::mapTweakableValue("TINT", &a.tint, &a);
    ValueTweaker::mapTweakableValue("AREA", &a.area, &a);
    ValueTweaker::mapTweakableValue("LABEL", &a.label, &a);
    EXPECT_EQ(a.gravity, Vector2(0.0f, -9.8f));
    EXPECT_EQ(b.gravity, Vector2(0.0f, -9.8f));
    EXPECT_FLOAT_EQ(a.distance, 0.25f);
    EXPECT_EQ(a.iterations, 7);
    // Colour parts are limited to 0..255, so 300 becomes 255 and -5 becomes 0; the absent alpha is
    // 255.
    EXPECT_EQ(a.tint, Color(255, 0, 10, 255));
    // Three numbers fill the first three parts of the rectangle, and the absent fourth reads as 1.
    EXPECT_EQ(a.area, Rect(1.0f, 2.0f, 3.0f, 1.0f));
    EXPECT_EQ(a.label, "hello world");

    // Wrong type or unknown name: the owner's default stays.
    float notAnInt = 4.5f;
    ValueTweaker::mapTweakableValue("CURTAIN_ACCELERATIONS", &notAnInt, &a);
    ValueTweaker::mapTweakableValue("NO_SUCH_VALUE", &a.distance, &a);
    EXPECT_FLOAT_EQ(notAnInt, 4.5f);
    EXPECT_FLOAT_EQ(a.distance, 0.25f);

    // Loading again updates every binding; a line that changes a known type is ignored.
    ValueTweaker::removeMappingsForOwner(&b);
    DbTest::writeFile("tweakables.csv",
                      "name;type;value\nGRAVITY;vector2;0 -4\nCURTAIN_ACCELERATIONS;float;2.5\n");
    ValueTweaker::loadFromFile("tweakables.csv");
    EXPECT_EQ(a.gravity, Vector2(0.0f, -4.0f));
    // b was unmapped before the reload, so it keeps -9.8 from the first file while a follows to
    // -4. Unmapping stops updates but does not restore the old default.
    EXPECT_EQ(b.gravity, Vector2(0.0f, -9.8f));
    EXPECT_EQ(a.iterations, 7);
    EXPECT_EQ(ValueTweaker::getTweakableValueInt("CURTAIN_ACCELERATIONS"), 7);
}

TEST_F(ValueTweakerTest, TypedSettersAndReaders) {
    ValueTweaker::setTweakableValue("ONLY_LINE", 3);
    // A file whose only line is a value line registers nothing (the header is skipped).
    ValueTweaker::loadFromText("A;int;5");
    EXPECT_EQ(ValueTweaker::mTweakables.count("A"), 0u);

    int bound = 0;
    // The fixture object serves only as the owner key here; the variable written to is the local
    // one.
    ValueTweaker::mapTweakableValue("ONLY_LINE", &bound, this);
    ValueTweaker::setTweakableValue("ONLY_LINE", 9);
    EXPECT_EQ(bound, 9);
    ValueTweaker::setTweakableValue("ONLY_LINE", 1.5f); // another type: unchanged
    EXPECT_EQ(bound, 9);
    ValueTweaker::setTweakableValue("HALF", 0.5f);
    ValueTweaker::setTweakableValue("SPOT", Vector2(1.5f, -2.0f));
    ValueTweaker::setTweakableValue("BOX", Rect(0.0f, 1.0f, 2.0f, 3.0f));
    ValueTweaker::setTweakableValue("TINT", Color(1, 2, 3, 4));
    // The text form drops trailing zeros, giving "-2" rather than "-2.0".
    EXPECT_EQ(ValueTweaker::getTweakableValueString("SPOT"), "1.5 -2");
    EXPECT_FLOAT_EQ(ValueTweaker::getTweakableValueFloat("HALF"), 0.5f);
    EXPECT_EQ(ValueTweaker::getTweakableValueVector2("SPOT"), Vector2(1.5f, -2.0f));
    EXPECT_EQ(ValueTweaker::getTweakableValueRect("BOX"), Rect(0.0f, 1.0f, 2.0f, 3.0f));
    EXPECT_EQ(ValueTweaker::getTweakableValueColor("TINT"), Color(1, 2, 3, 4));

    // Defaults for unknown names and other types.
    EXPECT_EQ(ValueTweaker::getTweakableValueInt("HALF"), 0);
    EXPECT_EQ(ValueTweaker::getTweakableValueVector2("NOPE"), Vector2::Zero);
    EXPECT_EQ(ValueTweaker::getTweakableValueRect("NOPE"), Rect(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(ValueTweaker::getTweakableValueColor("NOPE"), Color::White);
    EXPECT_EQ(ValueTweaker::getTweakableValueString("NOPE"), "ERR");
    EXPECT_EQ(ValueTweaker::_ValueTypeToString(9), "UNSUPORTED");
    // Drops the binding to the local variable before it goes out of scope.
    ValueTweaker::removeMappingsForOwner(this);
}
