/*
 * Checks BasicBinaryWriter and BasicBinaryReader against each other and against byte layouts
 * written out by hand. Values go into one growing buffer and have to be read back in the order
 * they were written, since the stream carries no type marks. Text is stored as a 4-byte count
 * followed by the characters and zero padding. A read that does not fit yields an empty or zero
 * value and sets an error that later reads also see.
 */
#include "Vostrel/core/BasicBinaryReader.h"
#include "Vostrel/core/BasicBinaryWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Vostrel;

namespace {

std::vector<unsigned char> bytesOf(BasicBinaryWriter const& w) {
    return std::vector<unsigned char>(w.getBuffer(), w.getBuffer() + w.getSize());
}

TEST(BinaryStreamTest, EveryKindRoundTrips) {
    BasicBinaryWriter w(1); // grows by doubling from one byte
    w.write(uint32_t(0xDEADBEEF));
    w.write(uint16_t(0xBEEF));
    w.write(-1.25f);
    w.write(Vector2(3.5f, -0.125f));
    w.write(Color(255, 0, 128, 64));
    w.write(std::string("hello, world"));
    w.write(std::string(""));
    w.write(std::string(100, 'x')); // longer than the capacity at that moment
    EXPECT_GE(w.getCapacity(), w.getSize());

    BasicBinaryReader r(w.getBuffer(), w.getSize());
    EXPECT_EQ(r.readUInt32(), 0xDEADBEEFu);
    EXPECT_EQ(r.readUInt16(), 0xBEEF);
    EXPECT_EQ(r.readFloat(), -1.25f);
    Vector2 v;
    ASSERT_TRUE(r.read(v));
    EXPECT_EQ(v, Vector2(3.5f, -0.125f));
    Color c;
    ASSERT_TRUE(r.read(c));
    EXPECT_EQ(c, Color(255, 0, 128, 64));
    std::string s;
    ASSERT_TRUE(r.read(s));
    EXPECT_EQ(s, "hello, world");
    std::string keep = "previous";
    ASSERT_TRUE(r.read(keep));
    EXPECT_EQ(keep, "previous"); // empty text leaves the destination as it was
    ASSERT_TRUE(r.read(s));
    EXPECT_EQ(s, std::string(100, 'x'));
    EXPECT_EQ(r.bytesLeft(), 0u);
    EXPECT_FALSE(r.hasError());
}

TEST(BinaryStreamTest, LayoutIsLittleEndianUnalignedAndPadded) {
    BasicBinaryWriter w;
    w.write(uint16_t(0x0102));
    w.write(uint32_t(0x03040506));
    w.write(Color(255, 0, 128, 64));
    // 0x0102 becomes 2, 1, and the 32-bit value follows at offset 2 with no alignment gap: 2 + 4 +
    // 4 makes 10 bytes.
    EXPECT_EQ(bytesOf(w), (std::vector<unsigned char>{2, 1, 6, 5, 4, 3, 255, 0, 128, 64}));

    // The count is the padded length, the next multiple of 4 above the text length, so at least
    // one zero byte follows the text: 3 characters give 4, but 4 characters give 8. The total adds
    // the 4 bytes of the count itself.
    struct {
        std::string text;
        uint32_t count;
        uint64_t total;
    } cases[] = {{"", 4, 8}, {"abc", 4, 8}, {"abcd", 8, 12}};
    for (auto const& c : cases) {
        BasicBinaryWriter sw;
        sw.write(c.text);
        std::vector<unsigned char> b = bytesOf(sw);
        ASSERT_EQ(b.size(), c.total) << c.text;
        BasicBinaryReader r(sw.getBuffer(), sw.getSize());
        EXPECT_EQ(r.readUInt32(), c.count);
        for (size_t i = 4 + c.text.size(); i < b.size(); ++i)
            EXPECT_EQ(b[i], 0) << "padding of '" << c.text << "' at " << i;
    }

    // A count of 4 over empty text advances by 8.
    unsigned char empty[] = {4, 0, 0, 0, 0, 0, 0, 0, 9};
    BasicBinaryReader r(reinterpret_cast<char const*>(empty), sizeof empty);
    std::string s = "unchanged";
    EXPECT_TRUE(r.read(s));
    EXPECT_EQ(s, "unchanged");
    EXPECT_EQ(r.mPosition, 8u);
}

TEST(BinaryStreamTest, TruncatedDataIsRejectedWithoutReadingPastTheEnd) {
    BasicBinaryWriter w;
    w.write(std::string("a text of some length"));
    // An exactly sized copy, cut short, so a sanitizer sees any overread.
    for (uint64_t cut = 0; cut < w.getSize(); ++cut) {
        std::unique_ptr<char[]> copy(new char[cut ? cut : 1]);
        std::copy(w.getBuffer(), w.getBuffer() + cut, copy.get());
        BasicBinaryReader r(copy.get(), cut);
        std::string s = "old";
        // The whole record is 4 + 24 = 28 bytes for 21 characters. Cuts 0 to 3 fail at the count,
        // 4 to 27 at the text; either way the old text is cleared and the position stays before
        // the count.
        EXPECT_FALSE(r.read(s)) << cut;
        EXPECT_TRUE(r.hasError());
        EXPECT_EQ(s, "");
        EXPECT_EQ(r.mPosition, 0u);
    }

    unsigned char three[] = {1, 2, 3};
    BasicBinaryReader r(reinterpret_cast<char const*>(three), sizeof three);
    EXPECT_EQ(r.readUInt32(), 0u);
    EXPECT_TRUE(r.hasError());
    // The error is sticky: even a read that would fit now yields zero.
    EXPECT_EQ(r.readUInt16(), 0);
    Vector2 v(1, 1);
    EXPECT_FALSE(r.read(v));
    EXPECT_EQ(v, Vector2(0, 0));

    // A count far beyond the data, and a position set past the end.
    unsigned char huge[] = {0xFF, 0xFF, 0xFF, 0xFF, 'a', 0};
    // In 32 bits, 4 + 0xFFFFFFFF wraps to 3, which would seem to fit in these 6 bytes, so the
    // bounds check has to hold without that wrap.
    BasicBinaryReader h(reinterpret_cast<char const*>(huge), sizeof huge);
    std::string s;
    EXPECT_FALSE(h.read(s));
    BasicBinaryReader past(reinterpret_cast<char const*>(huge), sizeof huge, 100);
    EXPECT_EQ(past.readFloat(), 0.0f);
    EXPECT_TRUE(past.hasError());
}

TEST(BinaryStreamTest, PlainRecordsAreCopiedWhole) {
    // Three 32-bit fields leave no padding, so the struct has the same 12 bytes as three separate
    // writes.
    struct Header {
        uint32_t magic;
        uint32_t version;
        uint32_t count;
    };
    BasicBinaryWriter w;
    w.write(uint32_t(0x54534F56));
    w.write(uint32_t(2));
    w.write(uint32_t(7));
    BasicBinaryReader r(w.getBuffer(), w.getSize());
    Header h{};
    ASSERT_TRUE(r.readRecord(h));
    EXPECT_EQ(h.magic, 0x54534F56u);
    EXPECT_EQ(h.count, 7u);
    // Nothing is left after the first 12 bytes, and the failed read zeroes the record instead of
    // keeping the old magic.
    EXPECT_FALSE(r.readRecord(h));
    EXPECT_EQ(h.magic, 0u);
}

} // namespace
