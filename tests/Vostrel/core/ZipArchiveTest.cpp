#include "Vostrel/core/FileHelper.h"
#include "Vostrel/core/ZipArchiveCreator.h"
#include "Vostrel/core/ZipArchiveReader.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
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
        mLongName = "deep/" + std::string(300, 'n') + ".png";
        ZipArchiveCreator zip(mPath);
        ASSERT_TRUE(zip.isOpen());
        add(zip, "b.png", "bee");
        add(zip, "a.png", std::string(5000, 'a'));
        add(zip, "dir/c.png", "");
        add(zip, mLongName, "long");
        // Also from a file on disk.
        std::ofstream(mDir + "/src.txt") << "from disk";
        EXPECT_TRUE(zip.addFileToZip(mDir + "/src.txt", "disk.txt"));
        EXPECT_FALSE(zip.addFileToZip(mDir + "/missing.txt", "missing.txt"));
    }
    static void add(ZipArchiveCreator& zip, std::string const& name, std::string const& data) {
        ASSERT_TRUE(zip.addBufferToZip(data.data(), data.size(), name));
    }
    std::string readEntry(ZipArchiveReader& reader, std::string const& name) {
        if (!reader.openFile(name))
            return "<not opened>";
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

TEST_F(ZipArchiveTest, ExtractWritesTheEntryOrNothing) {
    ZipArchiveReader reader(mPath);
    EXPECT_TRUE(reader.extractFile("b.png", mDir + "/out.png"));
    std::ifstream in(mDir + "/out.png");
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "bee");

    EXPECT_FALSE(reader.extractFile("nope.png", mDir + "/nope.png"));
    EXPECT_FALSE(FileHelper::fileExists(mDir + "/nope.png"));
    EXPECT_FALSE(reader.extractFile("b.png", mDir + "/no/folder/out.png"));
}

TEST_F(ZipArchiveTest, NotAnArchiveOrMissingGivesAnEmptyReader) {
    std::ofstream(mDir + "/text.zip") << "this is not a zip archive at all";
    for (std::string path : {mDir + "/text.zip", mDir + "/missing.zip", mDir}) {
        ZipArchiveReader reader(path);
        EXPECT_FALSE(reader.isOpen()) << path;
        EXPECT_TRUE(reader.getFilenames().empty());
        EXPECT_FALSE(reader.openFile("a.png"));
        EXPECT_FALSE(reader.readCurrentFile(nullptr));
    }
}

} // namespace
