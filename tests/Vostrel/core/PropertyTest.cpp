/*
 * Pins down how a typed Property converts to text, bool, numbers and composite values, and how a
 * PropertyList stores such values by key. The C++ value passed to the constructor fixes the stored
 * type; the tests then read it through a reader of the same or another type and compare the
 * result, which may be a default. The logger comes in because a numeric read of the wrong type is
 * reported once per process, which is why that report is counted in a child process.
 */
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PropertyList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace Vostrel;

namespace {

TEST(PropertyTest, TextForms) {
    struct Case {
        Property p;
        PropertyType type;
        char const* text;
    };
    // Literals must pick the right constructor: "abc" has to become text although a char pointer
    // also converts to bool, and the double 2.5 is stored as PT_Float. Floats print without noise
    // digits, so 0.1f gives "0.1".
    Case cases[] = {
        {Property(), PT_String, ""},
        {Property("abc"), PT_String, "abc"},
        {Property(true), PT_Bool, "1"},
        {Property(false), PT_Bool, "0"},
        {Property(-12), PT_Int, "-12"},
        {Property(0.5f), PT_Float, "0.5"},
        {Property(1.0f), PT_Float, "1"},
        {Property(0.1f), PT_Float, "0.1"},
        {Property(1e8f), PT_Float, "1e+08"},
        {Property(2.5), PT_Float, "2.5"},
        {Property(Vector2(1.5f, -2.0f)), PT_Vector2, "1.5 -2"},
        {Property(Rect(1, 2, 3, 4.5f)), PT_Rect, "1 2 3 4.5"},
        {Property(Color(255, 128, 0, 255)), PT_Color, "255 128 0 255"},
        {Property(AABB(Vector2(-1, 0), Vector2(2, 3))), PT_AABB, "-1 0 2 3"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.type, c.p.getType()) << c.text;
        EXPECT_EQ(c.text, c.p.asString());
    }
}

TEST(PropertyTest, BoolReading) {
    EXPECT_TRUE(Property(true).asBool());
    EXPECT_FALSE(Property(false).asBool());
    EXPECT_TRUE(Property("True").asBool());
    EXPECT_TRUE(Property("true").asBool());
    EXPECT_TRUE(Property(1).asBool());
    // Text is matched, not parsed as a number: other capitals, a leading space or "2" all read as
    // false.
    for (char const* t : {"TRUE", "0", "false", "yes", "2", " 1", ""}) {
        EXPECT_FALSE(Property(t).asBool()) << t;
    }
    // The stored type decides here: a float is false even at 1.0, although its text form is "1".
    EXPECT_FALSE(Property(1.0f).asBool());
}

TEST(PropertyTest, NumberReadersFollowTheStoredType) {
    // Numbers are not converted between int and float: the int 3 reads as 0.0f, while the text "3"
    // is parsed.
    EXPECT_EQ(0.0f, Property(3).asFloat());
    EXPECT_EQ(0.0f, Property(true).asFloat());
    EXPECT_EQ(3.0f, Property("3").asFloat());
    EXPECT_EQ(1e-3f, Property("1e-3").asFloat());
    EXPECT_EQ(0, Property(2.5f).asInt());
    // Parsing text stops at the first character that does not fit, so "2.5" gives 2 and "  -7abc"
    // gives -7.
    EXPECT_EQ(2, Property("2.5").asInt());
    EXPECT_EQ(1, Property(true).asInt());
    EXPECT_EQ(-7, Property("  -7abc").asInt());
    EXPECT_EQ(0, Property("abc").asInt());
    EXPECT_EQ(0, Property(Vector2(4, 5)).asInt());
    // Out-of-range text is limited rather than overflowing.
    EXPECT_EQ(2147483647, Property("99999999999999").asInt());
    EXPECT_EQ(2.5f, Property(2.5f).asFloat());
}

// The once-only report is process state, so count it in a fresh process.
int countMismatchReports() {
    std::vector<std::string> lines;
    Logger::mMinimalSeverityToLog = 0;
    // The sink holds a reference to the local vector, so it has to be removed before this function
    // returns.
    Logger::setSink([&](char const*, Logger::Severity, std::string const& m) { lines.push_back(m); });
    Property f(2.5f);
    Property i(3);
    Property b(true);
    int wrong = 0;
    // Nine mismatched reads in all. An int and a bool both go through asFloat, yet one asFloat
    // line is expected, so the report is once per reader and not per value.
    for (int k = 0; k < 3; ++k) {
        wrong += f.asInt() != 0;
        wrong += i.asFloat() != 0.0f;
        wrong += b.asFloat() != 0.0f;
    }
    Logger::setSink(nullptr);
    if (wrong) {
        return -1;
    }
    int asInt = 0, asFloat = 0;
    for (auto const& l : lines) {
        asInt += l.find("asInt") != std::string::npos;
        asFloat += l.find("asFloat") != std::string::npos;
    }
    // Packs both counts into one exit code: one line of each gives 11, a second asFloat line would
    // give 12.
    return asInt * 10 + asFloat;
}

TEST(PropertyTest, WrongNumericTypeIsLoggedOnceInDebugBuilds) {
    // This style runs the test binary again for the child instead of only forking, so reports
    // already made by earlier tests do not count as done there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
#ifdef NDEBUG
    const int expected = 0;
#else
    const int expected = 11; // one asInt line, one asFloat line
#endif
    EXPECT_EXIT(std::exit(countMismatchReports()), testing::ExitedWithCode(expected), "");
}

TEST(PropertyTest, CompositeReaders) {
    EXPECT_EQ(Vector2(7, 0), Property("7").asVector2());
    EXPECT_EQ(Vector2(1.5f, -2), Property(Vector2(1.5f, -2)).asVector2());
    EXPECT_EQ(Vector2::Zero, Property(3).asVector2());

    EXPECT_EQ(Color(255, 128, 0, 255), Property(Color(255, 128, 0, 255)).asColor());
    // Channels are limited to 0..255: 300 becomes 255 and -5 becomes 0.
    EXPECT_EQ(Color(255, 0, 10, 20), Property("300 -5 10 20").asColor());
    EXPECT_EQ(Color::White, Property(5).asColor());
    // Missing channels keep white's values.
    EXPECT_EQ(Color(10, 20, 30, 255), Property("10 20 30").asColor());

    EXPECT_EQ(Rect(0, 0, 1, 1), Property(2).asRect());
    // Numbers missing from the text keep the values of the default (0, 0, 1, 1), here width and
    // height.
    EXPECT_EQ(Rect(1, 2, 1, 1), Property("1 2").asRect());
    EXPECT_EQ(Rect(1, 2, 3, 4), Property(Rect(1, 2, 3, 4)).asRect());

    // The numbers fill min x, min y, max x, max y in turn; the absent fourth leaves max y at 1.
    AABB box = Property("1 2 3").asAABB();
    EXPECT_EQ(Vector2(1, 2), box.mMin);
    EXPECT_EQ(Vector2(3, 1), box.mMax);
    EXPECT_EQ(Vector2::One, Property(true).asAABB().mMax);
}

TEST(PropertyTest, PointerComesOnlyFromAPointer) {
    int object = 0;
    Property p(&object);
    EXPECT_EQ(PT_Pointer, p.getType());
    EXPECT_EQ(&object, p.asPointer<int>());
    EXPECT_EQ("0x", p.asString().substr(0, 2));
    Property copy = p;
    EXPECT_EQ(&object, copy.asPointer<int>());

    // The same text from outside never becomes an address.
    Property fromText(p.asString());
    EXPECT_EQ(PT_String, fromText.getType());
    EXPECT_EQ(nullptr, fromText.asPointer<int>());

    // Storing another value drops the pointer.
    copy.setValue("0x1234");
    EXPECT_EQ(nullptr, copy.asPointer<int>());
    EXPECT_EQ(nullptr, Property(nullptr).asPointer<int>());
}

TEST(PropertyListTest, KeysAndOrder) {
    PropertyList list;
    EXPECT_EQ(nullptr, list.getValueForKey("missing"));
    EXPECT_FALSE(list.keyExists("missing"));

    list.setValueForKey("b", Property(1));
    // Setting a key again replaces the type as well as the value, and the size stays 1.
    list.setValueForKey("b", Property("two"));
    ASSERT_NE(nullptr, list.getValueForKey("b"));
    EXPECT_EQ(PT_String, list.getValueForKey("b")->getType());
    EXPECT_EQ("two", list["b"].asString());
    EXPECT_EQ(1u, list.size());

    // On a non-const list operator[] inserts an empty text property for a new key.
    Property& added = list["a"];
    EXPECT_EQ(PT_String, added.getType());
    EXPECT_EQ("", added.asString());
    EXPECT_TRUE(list.keyExists("a"));

    list.setValueForKey("B", Property(true));
    std::vector<std::string> keys;
    for (auto const& e : list) {
        keys.push_back(e.first);
    }
    EXPECT_EQ((std::vector<std::string>{"B", "a", "b"}), keys); // byte-wise order

    list.removeValueForKey("a");
    list.removeValueForKey("nothing");
    EXPECT_FALSE(list.keyExists("a"));

    // A copied list has its own values: "b" becomes 9 in the source while the copy still says
    // "two".
    PropertyList copy(list);
    list.setValueForKey("b", Property(9));
    EXPECT_EQ("two", copy["b"].asString());
    copy = list;
    EXPECT_EQ(9, copy["b"].asInt());

    const PropertyList& constList = list;
    // The const operator[] cannot insert, so it yields an empty property and the key stays absent.
    EXPECT_EQ("", constList["absent"].asString());
    EXPECT_FALSE(constList.keyExists("absent"));
}

} // namespace
