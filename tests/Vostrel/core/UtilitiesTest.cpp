/*
 * Covers small support classes: ring buffer, GUID generation, map building, a copy guard, date
 * formatting, logging and section timing. The logger's settings belong to the process, so the
 * logger tests that change them save the old values and put them back. The GUID test makes a
 * random result predictable by seeding std::rand with the same value before drawing the expected
 * numbers and before the call.
 */
#include "Vostrel/core/Utilities.h"
#include "Vostrel/core/DateTime.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ProfileTimer.h"
#include "Vostrel/core/RingBuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <type_traits>

using namespace Vostrel;

namespace {

TEST(RingBufferTest, GoBackCountsPushes) {
    RingBuffer<int> r;
    r.push(1);
    r.push(2);
    r.push(3);
    // goBack counts from the newest entry at 0 and returns a pointer, so that null can stand for a
    // slot never filled.
    EXPECT_EQ(3, *r.goBack(0));
    EXPECT_EQ(1, *r.goBack(2));
    EXPECT_EQ(3, r.getCount());
    EXPECT_EQ(nullptr, r.goBack(3)); // never pushed

    RingBuffer<int> w;
    for (int i = 1; i <= 7; ++i) {
        w.push(i);
    }
    EXPECT_EQ(7, *w.goBack(0));
    // The default capacity is 5: seven pushes overwrite 1 and 2, which leaves 3 as the oldest.
    EXPECT_EQ(3, *w.goBack(4));
    EXPECT_EQ(5, w.getCount());

    w.setCapacity(3);
    // Changing the capacity discards the stored entries.
    EXPECT_EQ(0, w.getCount());
    EXPECT_EQ(3, w.getCapacity());
    w.push(9);
    EXPECT_EQ(9, *w.goBack(0));
}

TEST(RingBufferTest, PointerEntries) {
    RingBuffer<int*> r;
    int a = 1, b = 2;
    r.push(&a);
    r.push(&b);
    // The entries are pointers themselves, so one dereference gives the stored address and not the
    // int.
    EXPECT_EQ(&a, *r.goBack(1));
}

TEST(UtilitiesTest, GuidFromTimeAndSeed) {
    // 2026-03-05 14:07:09 UTC
    std::time_t when = 1772719629;
    std::srand(1);
    // These two draws must match the order in which generateGUID draws; the second srand replays
    // them.
    int r1 = std::rand();
    int r2 = std::rand();
    std::srand(1);
    std::string guid = Utilities::generateGUID(when);
    ASSERT_EQ(36u, guid.size());
    unsigned first = std::strtoul(guid.substr(0, 8).c_str(), nullptr, 16);
    // From the lowest bit up, the field packs six random bits, second 9 and minute 7 in six bits
    // each, hour 14 and day 5 in five bits each, then the month from zero, 2 for March.
    EXPECT_EQ(0x22B87240u + unsigned(r1 % 64), first);
    // The year less 1900: 2026 gives 126, which is 0x7E.
    EXPECT_EQ("-007E-", guid.substr(8, 6));
    char field[8];
    std::snprintf(field, sizeof field, "%04X", unsigned(r2 % 65536));
    EXPECT_EQ(field, guid.substr(14, 4));
    for (char c : guid) {
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == '-') << guid;
    }
}

TEST(UtilitiesTest, CreateMapAndNoncopyable) {
    // Each pair of parentheses adds an entry and a repeated key overwrites, so "WT_A" ends as 3
    // and the size is 2.
    std::map<std::string, int> m = Utilities::create_map<std::string, int>("WT_A", 1)("WT_B", 2)("WT_A", 3);
    EXPECT_EQ(2u, m.size());
    EXPECT_EQ(3, m["WT_A"]);

    // Private inheritance is enough: a base that cannot be copied makes the derived class
    // uncopyable.
    class Texture : private Utilities::noncopyable_::noncopyable {};
    EXPECT_FALSE(std::is_copy_constructible<Texture>::value);
    EXPECT_FALSE(std::is_copy_assignable<Texture>::value);
}

TEST(DateTimeTest, FormatUnixTime) {
    char buffer[32];
    EXPECT_EQ(10u, DateTime::formatUnixTimeString(buffer, sizeof buffer, "%Y-%m-%d", 0));
    EXPECT_STREQ("1970-01-01", buffer);
    char tiny[4];
    // Ten characters and the terminator do not fit in 4 bytes. The result is then 0, and the
    // buffer content is not checked.
    EXPECT_EQ(0u, DateTime::formatUnixTimeString(tiny, sizeof tiny, "%Y-%m-%d", 0));
    // Under TZ=UTC the local wall-clock time is the UTC time.
    long before = static_cast<long>(std::time(nullptr));
    long local = DateTime::getCurrentUnixLocalTime();
    EXPECT_LE(before, local);
    // Two seconds of slack allow for the clock moving on between the calls.
    EXPECT_LE(local, before + 2);
    int h = -1, m = -1, s = -1;
    DateTime::getLocalTimeHourMinutesSeconds(h, m, s);
    // Second 60 is allowed because a leap second can produce it.
    EXPECT_TRUE(h >= 0 && h < 24 && m >= 0 && m < 60 && s >= 0 && s < 61);
}

TEST(LoggerTest, SeverityFilterAndSink) {
    std::vector<std::string> lines;
    int oldMin = Logger::mMinimalSeverityToLog;
    Logger::mMinimalSeverityToLog = 4;
    Logger::setSink([&](char const* tag, Logger::Severity sev, std::string const& m) {
        lines.push_back(std::string(tag) + "|" + std::to_string(sev) + "|" + m);
    });
    Logger::printf("Vostrel", 2, "dropped %d\n", 1);
    Logger::printf("Vostrel", 5, "kept %s %d\n", "x", 2);
    // Must happen before the test ends, since the sink refers to the local vector. The message
    // after it must add no line.
    Logger::setSink(nullptr);
    Logger::printf("Vostrel", 5, "no sink\n");
    Logger::mMinimalSeverityToLog = oldMin;
    EXPECT_EQ(std::vector<std::string>{"Vostrel|5|kept x 2\n"}, lines);
}

TEST(LoggerTest, OutputGoesToStandardErrorWhenOn) {
    bool wasOn = Logger::isOutputEnabled();
    int oldMin = Logger::mMinimalSeverityToLog;
    Logger::mMinimalSeverityToLog = 0;
    testing::internal::CaptureStderr();
    Logger::setOutputEnabled(false);
    Logger::printf("Vostrel", 5, "silent\n");
    Logger::setOutputEnabled(true);
    Logger::printf("KPX", 1, "value %d", 3);
    std::string err = testing::internal::GetCapturedStderr();
    Logger::setOutputEnabled(wasOn);
    Logger::mMinimalSeverityToLog = oldMin;
    // Tag and severity come first, and a missing line break is added.
    EXPECT_EQ("[KPX:1] value 3\n", err);
}

TEST(LoggerTest, ErrorsReachStandardOutputWhenTheLogIsOff) {
    bool wasOn = Logger::isOutputEnabled();
    int oldMin = Logger::mMinimalSeverityToLog;
    Logger::mMinimalSeverityToLog = 0;
    Logger::setOutputEnabled(false);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Logger::printf("Database", 2, "information\n");
    Logger::printf("Database", Logger::kErrorSeverity, "write failed: %s\n", "disk full");
    Logger::printf("KPX", 5, "hard error");
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    Logger::setOutputEnabled(wasOn);
    Logger::mMinimalSeverityToLog = oldMin;
    // The error severity is 3: from there up, messages go to standard output while the log is off,
    // and the severity 2 line is lost.
    EXPECT_EQ("[Database:3] write failed: disk full\n[KPX:5] hard error\n", out);
    EXPECT_EQ("", err);
}

TEST(LoggerTest, VerboseWritesOnlyWhenEnabled) {
    testing::internal::CaptureStdout();
    Logger::printfVerbose(false, "hidden %d", 1);
    Logger::printfVerbose(true, "shown %d", 2);
    // The text arrives bare, with no tag and no added line break. Reading it ends the capture, so
    // the timer's output below cannot affect the comparison.
    EXPECT_EQ("shown 2", testing::internal::GetCapturedStdout());
    ProfileTimer::reserve(25);
    ProfileTimer::startSection(1);
    ProfileTimer::stopSection(1);
    ProfileTimer::printLog();
    ProfileTimer::reset();
}

} // namespace
