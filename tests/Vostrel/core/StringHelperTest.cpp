/*
 * Fixes the exact results of the text helpers: taking paths apart and joining them, splitting,
 * number conversion, placeholder substitution and UTF-8 decoding. The cases are input and output
 * pairs, put in tables where many share one check. A good part of them sit on edges, such as a
 * missing separator, a trailing separator or a length out of range, so a change in a helper shows
 * up as a changed edge result. PropertyList supplies the values for the placeholders.
 */
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/UTF8Helper.h"

#include <gtest/gtest.h>

using namespace Vostrel;
typedef StringHelper SH;

namespace {

TEST(StringHelperTest, PathParts) {
    // The extension starts at the last dot even if a slash follows it, and a name without a dot
    // comes back whole.
    EXPECT_EQ(".b/file", SH::getExtension("textures/a.b/file"));
    EXPECT_EQ("README", SH::getExtension("README"));
    EXPECT_EQ(".png", SH::getExtension("/Tumbel/Textures/x.png"));
    EXPECT_EQ("a/x", SH::removeExtension("a/x.png"));
    EXPECT_TRUE(SH::hasExtension("a.b"));
    EXPECT_FALSE(SH::hasExtension("ab"));
    EXPECT_EQ("lvl.png", SH::changeExtension("lvl.xml", ".png"));
    EXPECT_EQ("", SH::getPath("file.txt"));
    // getPath keeps the final slash and removePath returns what follows it, so "a/b/" and "c" join
    // to the input again.
    EXPECT_EQ("a/b/", SH::getPath("a/b/c"));
    EXPECT_EQ("", SH::removePath("dir/"));
    EXPECT_EQ("c", SH::removePath("a/b/c"));
    // Unlike getPath, dirname drops the slash and returns a name without one unchanged.
    EXPECT_EQ("file.txt", SH::dirname("file.txt"));
    EXPECT_EQ("a/b", SH::dirname("a/b/c"));
    EXPECT_EQ("c", SH::basename("a/b/c"));
    // A trailing slash counts with the component before it, so "a/b/" and "a/b" both give "a/".
    EXPECT_EQ("a/", SH::removeLastPathComponent("a/b/"));
    EXPECT_EQ("a/", SH::removeLastPathComponent("a/b"));
    EXPECT_EQ("b", SH::removeLastPathComponent("b/"));
    EXPECT_EQ("ab", SH::removeLastPathComponent("ab"));
    EXPECT_EQ("a/b", SH::appendPath("a/", "/b"));
    // Only the joint is adjusted; a double slash already in the left part is not collapsed.
    EXPECT_EQ("a//b", SH::appendPath("a//", "b"));
    EXPECT_EQ("./Tumbel/x", SH::addPathComponent(".", "/Tumbel/x"));
    EXPECT_EQ("a/b", SH::addPathComponent("a/", "/b"));
    EXPECT_EQ("a/b", SH::addPathComponent("a", "b"));
    // With an empty left part the leading slash goes too, which leaves a relative path.
    EXPECT_EQ("b", SH::addPathComponent("", "/b"));
}

TEST(StringHelperTest, ClimbsOut) {
    struct Case {
        std::string path;
        // A set of characters, each of which ends a component; a backslash separates only if it is
        // listed.
        char const* separators;
        bool climbs;
    };
    // A component that is exactly ".." counts, even in "a/../b", which would end up inside again.
    // A zero byte counts as well; that case needs an explicit length because a C string would end
    // at "a".
    Case const cases[] = {
        {"..", "/", true},
        {"a/../b", "/", true},
        {"/a/..", "/", true},
        {"../", "/", true},
        {std::string("a\0/b", 4), "/", true},
        {"a/..b/c..", "/", false},
        {"...", "/", false},
        {"./a/.", "/", false},
        {"", "/", false},
        {"a\\..\\b", "/", false},
        {"a\\..\\b", "/\\", true},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.climbs, SH::climbsOut(c.path, c.separators)) << c.path;
    }
}

TEST(StringHelperTest, TextHelpers) {
    EXPECT_TRUE(SH::stringContains("abcdef", "cd"));
    EXPECT_FALSE(SH::stringContains("abc", "x"));
    // Only ASCII letters change; the two bytes of a UTF-8 character pass through untouched.
    EXPECT_EQ("abc\xC3\x84z1", SH::toLower("AbC\xC3\x84Z1"));
    EXPECT_EQ("line", SH::cleanLineEnding("line\r"));
    // The CR ending "line\r" is cut, but text with an earlier CR comes back unchanged, last CR
    // included.
    EXPECT_EQ("a\rb\r", SH::cleanLineEnding("a\rb\r"));
}

TEST(StringHelperTest, Split) {
    // A separator ends a field: the empty one between the commas is kept, and nothing is added
    // after the last comma.
    EXPECT_EQ((std::vector<std::string>{"a", "", "b"}), SH::split("a,,b,", ','));
    EXPECT_TRUE(SH::split("", ',').empty());
    EXPECT_EQ((std::vector<std::string>{"", "x"}), SH::split(",x", ','));
    std::vector<std::string> acc{"keep"};
    // This overload appends and does not clear the vector.
    SH::split("p q", ' ', acc);
    EXPECT_EQ((std::vector<std::string>{"keep", "p", "q"}), acc);
}

TEST(StringHelperTest, Numbers) {
    EXPECT_EQ("-42", SH::intToStr(-42));
    EXPECT_EQ("4294967295", SH::uIntToStr(4294967295u));
    EXPECT_EQ("-9", SH::longToStr(-9L));
    EXPECT_EQ("0.1", SH::floatToStr(0.1f, 8));
    // The second argument counts significant digits, not decimals.
    EXPECT_EQ("0.33333334", SH::floatToStr(1.0f / 3.0f, 8));
    EXPECT_EQ("1 2.5", SH::vector2ToStr(Vector2(1, 2.5f)));
    EXPECT_EQ(31, SH::strToInt("0x1F"));
    // A leading zero means octal, 1 * 8 + 2 = 10, just as 0x means hexadecimal.
    EXPECT_EQ(10, SH::strToInt("012"));
    EXPECT_EQ(0, SH::strToInt("abc"));
    EXPECT_EQ(-5, SH::strToInt(" -5"));
    EXPECT_EQ(2.5f, SH::strToFloat("2.5x"));
    EXPECT_EQ(0.0f, SH::strToFloat("x"));
    EXPECT_EQ(Vector2(3, 0), SH::strToVector2("3"));
    EXPECT_EQ(Vector2(3, -1), SH::strToVector2("3 -1"));
}

TEST(StringHelperTest, FormatString) {
    PropertyList props;
    props.setValueForKey("n", Property(3));
    props.setValueForKey("t", Property(12));
    PropertyList empty;
    // A '%' and the first character of a key are replaced by that key's value, so "%n" gives 3.
    // Without a match the '%' is dropped and the letter stays, as in "%xyz"; before a space it
    // survives unless the list is empty.
    struct Case {
        char const* format;
        PropertyList const* list;
        char const* expected;
    } cases[] = {
        {"Level %n of %t", &props, "Level 3 of 12"},
        {"100% done", &props, "100% done"},
        {"100% done", &empty, "100 done"},
        {"50%%", &props, "50"},
        {"%xyz", &props, "xyz"},
        {"%nth%", &props, "3th"},
        {"no keys", &props, "no keys"},
        {"", &props, ""},
        // Printf directives in the text stay text.
        {"%s%d%n", &props, "sd3"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.expected, SH::formatString(c.format, *c.list)) << c.format;
    }
    // The first key in key order wins for a shared first character.
    PropertyList two;
    two.setValueForKey("time", Property("late"));
    two.setValueForKey("tally", Property(7));
    // "tally" sorts before "time", although it was set later.
    EXPECT_EQ("7!", SH::formatString("%t!", two));
}

TEST(UTF8HelperTest, LengthAndDecode) {
    struct Case {
        unsigned lead;
        unsigned length;
    } leads[] = {{0x41, 1}, {0x7F, 1}, {0xC3, 2}, {0xE2, 3}, {0xF0, 4},
                 {0x80, 0}, {0xBF, 0}, {0xF8, 0}, {0xFF, 0}};
    // Length 0 marks a byte that cannot start a sequence: continuation bytes 0x80 to 0xBF, and
    // 0xF8 and above.
    for (auto const& c : leads) {
        EXPECT_EQ(c.length, UTF8Helper::getNumCodeBytes(c.lead)) << std::hex << c.lead;
    }
    unsigned char euro[] = {0xE2, 0x82, 0xAC};
    // The payload bits are 2, 2 and 0x2C: 2 * 4096 + 2 * 64 + 44 = 8364.
    EXPECT_EQ(8364u, UTF8Helper::decimalForUTF8Bytes(euro, 3));
    unsigned char a[] = {'A'};
    EXPECT_EQ(65u, UTF8Helper::decimalForUTF8Bytes(a, 1));
    unsigned char ae[] = {0xC3, 0x84};
    EXPECT_EQ(0xC4u, UTF8Helper::decimalForUTF8Bytes(ae, 2));
    unsigned char emoji[] = {0xF0, 0x9F, 0x98, 0x80};
    EXPECT_EQ(0x1F600u, UTF8Helper::decimalForUTF8Bytes(emoji, 4));
    // The array has four bytes, so a length of 5 must be refused before a fifth is read.
    EXPECT_EQ(0u, UTF8Helper::decimalForUTF8Bytes(emoji, 5));
    EXPECT_EQ(0u, UTF8Helper::decimalForUTF8Bytes(emoji, 0));
}

TEST(UTF8HelperTest, Shifts) {
    EXPECT_EQ(0x100u, UTF8Helper::shiftBits(1, 8, UTF8Helper::Shift_Left));
    EXPECT_EQ(0x1u, UTF8Helper::shiftBits(0x100, 8, UTF8Helper::Shift_Right));
    // 7 is neither direction, so the value comes back unshifted.
    EXPECT_EQ(0x1234u, UTF8Helper::shiftBits(0x1234, 8, 7));
    EXPECT_EQ(0x120000u, UTF8Helper::shiftBytes(0x12, 2, UTF8Helper::Shift_Left));
    // C++ leaves a shift by the full width of a 32-bit value undefined; the helper has to give 0,
    // and likewise for 4 bytes.
    EXPECT_EQ(0u, UTF8Helper::shiftBits(1, 32, UTF8Helper::Shift_Left));
    EXPECT_EQ(0u, UTF8Helper::shiftBytes(0xFFFFFFFFu, 4, UTF8Helper::Shift_Right));
}

} // namespace
