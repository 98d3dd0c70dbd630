/*
 * Writes a small zip archive into a scratch folder before each test, then reads it back whole,
 * patched or cut short. The writer is local to SetUp, so it is destroyed before a test opens the
 * same path with a ZipArchiveReader. Reading goes through one current entry: openFile selects it,
 * and getCurrentFileSize and readCurrentFile then act on it. The tests that alter raw bytes expect
 * the damage to be refused or logged.
 */
#include "Vostrel/core/FileHelper.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ZipArchiveCreator.h"
#include "Vostrel/core/ZipArchiveReader.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace Vostrel;

namespace {

class ZipArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        mDir = mScratch.path();
        mPath = mDir + "/a.zip";
        // 5 + 300 + 4 = 309 bytes, more than a 255-byte name buffer could hold.
        mLongName = "deep/" + std::string(300, 'n') + ".png";
        ZipArchiveCreator zip(mPath);
        ASSERT_TRUE(zip.isOpen());
        add(zip, "b.png", "bee");
        add(zip, "a.png", std::string(5000, 'a'));
        add(zip, "dir/c.png", "");
        add(zip, mLongName, "long");
        // Also from a file on disk.
        std::ofstream(mDir + "/src.txt") << "from disk";
        // The stream above is a temporary that closes at the end of its statement, so the text is
        // on disk before it is added.
        EXPECT_TRUE(zip.addFileToZip(mDir + "/src.txt", "disk.txt"));
        EXPECT_FALSE(zip.addFileToZip(mDir + "/missing.txt", "missing.txt"));
    }
    // A failing ASSERT leaves only the function it stands in, so SetUp carries on after a failed
    // add.
    static void add(ZipArchiveCreator& zip, std::string const& name, std::string const& data) {
        ASSERT_TRUE(zip.addBufferToZip(data.data(), data.size(), name));
    }
    // Failures come back as marker texts that none of the entries contains, so a failed comparison
    // shows which step went wrong.
    std::string readEntry(ZipArchiveReader& reader, std::string const& name) {
        if (!reader.openFile(name))
            return "<not opened>";
        // The size belongs to the current entry, so it is asked for after openFile. For an empty
        // entry &data[0] is the string's terminator, still a valid address to pass.
        std::string data(reader.getCurrentFileSize(), '\0');
        if (!reader.readCurrentFile(&data[0]))
            return "<not read>";
        return data;
    }
    TestSupport::ScratchFolder mScratch{"vostrel-zip"};
    std::string mDir, mPath, mLongName;
};

TEST_F(ZipArchiveTest, ListsSortedNamesAndReadsEntriesByExactName) {
    ZipArchiveReader reader(mPath);
    ASSERT_TRUE(reader.isOpen());
    // Byte order, not the order of adding: "deep/" sorts before "dir/" because 'e' < 'i', and
    // "dir/" before "disk" because 'r' < 's'. The file that failed to be added has left no name
    // behind.
    EXPECT_EQ(reader.getFilenames(),
              (std::vector<std::string>{"a.png", "b.png", mLongName, "dir/c.png", "disk.txt"}));

    EXPECT_EQ(readEntry(reader, "b.png"), "bee");
    // The size is that of the entry opened last, whatever was open before.
    ASSERT_TRUE(reader.openFile("a.png"));
    EXPECT_EQ(reader.getCurrentFileSize(), 5000u);
    EXPECT_EQ(readEntry(reader, "dir/c.png"), "");
    EXPECT_EQ(reader.getCurrentFileSize(), 0u);
    EXPECT_EQ(readEntry(reader, mLongName), "long"); // names longer than 255 bytes are kept whole
    EXPECT_EQ(readEntry(reader, "disk.txt"), "from disk");

    EXPECT_FALSE(reader.openFile("B.png"));
    EXPECT_FALSE(reader.openFile("missing"));
}

// An entry whose directory record claims more than its data can hold (two gigabytes from a
// few bytes) is damaged: it is never opened, so nothing makes room for it.
TEST_F(ZipArchiveTest, AnEntryClaimingMoreThanItsDataCanHoldIsDamaged) {
    std::string bytes;
    {
        std::ifstream in(mPath, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Both records of "b.png" (the local one and the directory's) say so.
    struct Record {
        char const* signature;
        // Offsets from the signature: where the entry's name begins and where its uncompressed
        // size is stored.
        size_t name, size;
    };
    for (Record const r : {Record{"PK\x03\x04", 30, 22}, Record{"PK\x01\x02", 46, 24}}) {
        size_t at = bytes.find(r.signature);
        // The name decides which record is meant, since each entry has a record with the same
        // signature. The search resumes 4 bytes on, past the signature just tried.
        while (at != std::string::npos && bytes.compare(at + r.name, 5, "b.png") != 0) {
            at = bytes.find(r.signature, at + 4);
        }
        ASSERT_NE(at, std::string::npos) << r.signature;
        // Little-endian 0x7FFFFFF0, 16 short of two gigabytes. Four bytes replace four, so the
        // offsets stored in the archive stay right.
        bytes.replace(at + r.size, 4, std::string("\xF0\xFF\xFF\x7F", 4));
    }
    std::ofstream(mPath, std::ios::binary | std::ios::trunc) << bytes;

    ZipArchiveReader reader(mPath);
    ASSERT_TRUE(reader.isOpen());
    EXPECT_FALSE(reader.openFile("b.png"));
    // One bad entry does not spoil its neighbours.
    EXPECT_EQ(readEntry(reader, "a.png"), std::string(5000, 'a'));
}

TEST_F(ZipArchiveTest, ExtractWritesTheEntryOrNothing) {
    ZipArchiveReader reader(mPath);
    EXPECT_TRUE(reader.extractFile("b.png", mDir + "/out.png"));
    std::ifstream in(mDir + "/out.png");
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "bee");

    EXPECT_FALSE(reader.extractFile("nope.png", mDir + "/nope.png"));
    // The target must not be created before the entry is known to exist, or an empty file would
    // remain.
    EXPECT_FALSE(FileHelper::fileExists(mDir + "/nope.png"));
    EXPECT_FALSE(reader.extractFile("b.png", mDir + "/no/folder/out.png"));
}

TEST_F(ZipArchiveTest, NotAnArchiveOrMissingGivesAnEmptyReader) {
    std::ofstream(mDir + "/text.zip") << "this is not a zip archive at all";
    // The last path is the scratch folder itself, which exists but is not a file.
    for (std::string path : {mDir + "/text.zip", mDir + "/missing.zip", mDir}) {
        ZipArchiveReader reader(path);
        EXPECT_FALSE(reader.isOpen()) << path;
        EXPECT_TRUE(reader.getFilenames().empty());
        EXPECT_FALSE(reader.openFile("a.png"));
        // With no entry open the call has to fail before it touches the buffer, which is null
        // here.
        EXPECT_FALSE(reader.readCurrentFile(nullptr));
    }
}

TEST_F(ZipArchiveTest, AnArchiveThatCannotBeReadIsReportedOnceWithItsName) {
    struct Answer {
        static void read(void* data) {
            auto* params = static_cast<FileManager::ReadFileCallbackParameters*>(data);
            // The callback disposes of the buffer it is handed; delete[] does nothing if the
            // pointer is null.
            delete[] params->mBuffer;
            params->mBuffer = nullptr;
        }
    };
    // Cut short: the directory at its end is gone.
    std::ifstream in(mPath, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string const whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(mDir + "/cut.zip", std::ios::binary) << whole.substr(0, whole.size() / 2);
    std::vector<std::string> errors;
    Logger::setSink([&](char const*, Logger::Severity severity, std::string const& text) {
        if (severity >= Logger::kErrorSeverity) {
            errors.push_back(text);
        }
    });
    {
        // Three reads fail on one archive, yet a single error is expected. The archive is
        // destroyed before the count, so messages from its destructor would be included.
        FileManager::FH_ZipFileSystem archive(mDir + "/cut.zip", "/Tumbel/Textures/");
        for (char const* name : {"/a.png", "/b.png", "/dir/c.png"}) {
            archive.readFile(name, CreateCallbackPtr(&Answer::read), PropertyList());
        }
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "archive " + mDir + "/cut.zip cannot be read: nothing under /Tumbel/Textures/ will be found in it\n");

    // Entries overwritten, the directory whole (it follows them): the first entry that fails
    // is reported. The directory overwritten too: that is reported, and nothing after it.
    size_t const directory = whole.find("PK\x01\x02");
    ASSERT_NE(directory, std::string::npos);
    // Overwriting starts at byte 30, which keeps the fixed part of the first local record. The
    // second round runs 60 bytes into the directory and so wipes the 46 fixed bytes of its first
    // record too.
    for (size_t end : {directory, directory + 60}) {
        std::string damaged = whole;
        for (size_t i = 30; i < end; ++i) {
            damaged[i] = 'x';
        }
        std::ofstream(mDir + "/damaged.zip", std::ios::binary | std::ios::trunc) << damaged;
        errors.clear();
        {
            FileManager::FH_ZipFileSystem archive(mDir + "/damaged.zip", "/Tumbel/Textures/");
            for (std::string const& name : archive.getEntryNames()) {
                archive.readFile("/" + name, CreateCallbackPtr(&Answer::read), PropertyList());
            }
        }
        ASSERT_EQ(errors.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves the rest of the message open.
        EXPECT_EQ(errors[0].rfind("archive " + mDir + "/damaged.zip is damaged: ", 0), 0u) << errors[0];
    }
    Logger::setSink(nullptr);
}

} // namespace
