#include "Vostrel/core/FileReadAnswer.h"
#include "Vostrel/core/Logger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Vostrel;

namespace {

std::string fixturesDir() {
    char const* dir = std::getenv("TUMBEL_FIXTURES");
    return dir ? dir : "tests/fixtures";
}

// What a callback built on FileReadAnswer saw, and whether the record still held a buffer
// after the answer was made.
struct Seen {
    bool read = false;
    std::string bytes;
    bool dataPresent = false;
    unsigned length = 0;
    int result = 0;
    std::string path, actualPath, who;
    bool recordKeptBuffer = false;

    void onRead(void* data) {
        FileReadAnswer answer(data, "FileReadAnswerTest");
        read = answer.isRead();
        dataPresent = answer.data() != nullptr;
        if (answer.data()) {
            bytes.assign(answer.data(), answer.length());
        }
        length = answer.length();
        result = answer.result();
        path = answer.path();
        actualPath = answer.actualPath();
        who = answer.userData().getString("who");
        recordKeptBuffer = answer.record() && answer.record()->mBuffer;
    }
};

char* copyOf(std::string const& text) {
    char* buffer = new char[text.empty() ? 1 : text.size()];
    std::memcpy(buffer, text.data(), text.size());
    return buffer;
}

} // namespace

// Through the file manager: a file with bytes, an empty file and a missing one. The buffer
// leaves the record as the answer is made; the sanitizer build checks that it is freed once.
TEST(FileReadAnswerTest, TakesTheBufferOutOfARealRead) {
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir((fixturesDir() + "/files").c_str()), 0);
    FileManager* files = FileManager::getInstancePtr();
    PropertyList userData;
    userData.setValueForKey("who", Property("caller"));

    struct Case {
        char const* name;
        bool read;
        std::string bytes;
        int result;
    } const cases[] = {
        {"/Tumbel/Data/plain.xml", true, "<Root kind=\"plain\"/>\n", FileManager::kResultRead},
        {"/Tumbel/Data/empty.txt", true, "", FileManager::kResultRead},
        {"/Tumbel/Data/nothing.xml", false, "", FileManager::kResultNotFound},
    };
    for (Case const& c : cases) {
        Seen seen;
        files->readFile(c.name, CreateMemberCallbackPtr(seen, &Seen::onRead), userData,
                        FileManager::PP_ExactName);
        EXPECT_EQ(seen.read, c.read) << c.name;
        EXPECT_EQ(seen.dataPresent, c.read) << c.name;
        EXPECT_EQ(seen.bytes, c.bytes) << c.name;
        EXPECT_EQ(seen.length, c.bytes.size()) << c.name;
        EXPECT_EQ(seen.result, c.result) << c.name;
        EXPECT_EQ(seen.path, c.name);
        EXPECT_EQ(seen.who, "caller") << c.name;
        EXPECT_FALSE(seen.recordKeptBuffer) << c.name;
    }
    ASSERT_EQ(::chdir(cwd), 0);
}

// release() hands the bytes on; what was read is still told, and nothing is freed twice.
TEST(FileReadAnswerTest, ReleaseHandsTheBufferOn) {
    FileManager::ReadFileCallbackParameters record;
    record.mResult = FileManager::kResultRead;
    record.mBuffer = copyOf("abc");
    record.mLength = 3;
    char* const original = record.mBuffer;
    char* taken = nullptr;
    {
        FileReadAnswer answer(&record);
        EXPECT_EQ(record.mBuffer, nullptr);
        EXPECT_TRUE(answer.userData().empty());
        taken = answer.release();
        EXPECT_EQ(answer.release(), nullptr);
        EXPECT_EQ(answer.data(), nullptr);
        EXPECT_TRUE(answer.isRead());
        EXPECT_EQ(answer.length(), 3u);
    }
    EXPECT_EQ(taken, original);
    EXPECT_EQ(std::string(taken, 3), "abc");
    delete[] taken;
}

// Payloads no handler sends: a buffer with a not-found result is freed unread, and a
// missing record is logged and answers as a failed read with empty fields.
TEST(FileReadAnswerTest, OddPayloadsAreSafe) {
    FileManager::ReadFileCallbackParameters record;
    record.mResult = FileManager::kResultNotFound;
    record.mPath = "/Tumbel/Data/odd.xml";
    record.mBuffer = copyOf("stray");
    record.mLength = 5;
    {
        FileReadAnswer answer(&record);
        EXPECT_EQ(record.mBuffer, nullptr);
        EXPECT_FALSE(answer.isRead());
        EXPECT_EQ(answer.data(), nullptr);
        EXPECT_EQ(answer.length(), 0u);
        EXPECT_EQ(answer.path(), "/Tumbel/Data/odd.xml");
    }

    std::vector<std::string> lines;
    Logger::setSink([&](char const*, Logger::Severity, std::string const& m) { lines.push_back(m); });
    {
        FileReadAnswer answer(nullptr, "Receiver");
        EXPECT_FALSE(answer.hasRecord());
        EXPECT_FALSE(answer.isRead());
        EXPECT_EQ(answer.data(), nullptr);
        EXPECT_EQ(answer.release(), nullptr);
        EXPECT_EQ(answer.length(), 0u);
        EXPECT_EQ(answer.result(), FileManager::kResultNotFound);
        EXPECT_EQ(answer.path(), "");
        EXPECT_EQ(answer.actualPath(), "");
        EXPECT_TRUE(answer.userData().empty());
        EXPECT_EQ(answer.record(), nullptr);
    }
    Logger::setSink(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Receiver"), std::string::npos) << lines[0];
}
