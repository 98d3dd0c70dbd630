/*
 * Checks how asset names are turned into file contents, from the request through the registered
 * handlers to the callback, together with the platform tags and file helpers underneath. A request
 * goes through `read()`, whose `Recorder` copies the answer and frees the buffer, so a test
 * compares plain values. The fixture builds one archive for the whole suite, then enters the
 * fixtures folder and registers a zip handler behind the folder handler for each test. The file
 * manager, platform manager and logger sink outlive a test, as does the working folder, so
 * whatever a test changes there has to be put back before the next one runs.
 */
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/FileHelper.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PlatformManager.h"
#include "Vostrel/core/ZipArchiveCreator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Vostrel;

namespace {

std::string fixturesDir() {
    // The fallback is a relative path, so it resolves against the working folder of the moment. A
    // test that changed folder and did not return would make the next `SetUp` look in the wrong
    // place.
    char const* dir = std::getenv("TUMBEL_FIXTURES");
    return dir ? dir : "tests/fixtures";
}

std::string makeTempDir() {
    std::string pattern = "/tmp/vostrel-files-XXXXXX";
    // `mkdtemp` rewrites the X characters in place and needs a terminated, writable buffer. The
    // iterator range leaves out the string's terminator, hence the extra `push_back`. A failure
    // becomes an empty string, which callers check for.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    char* dir = ::mkdtemp(buffer.data());
    return dir ? dir : "";
}

// Yields an empty string both for an empty file and for one that cannot be opened, so a test that
// expects "" should know by other means that the file exists.
std::string readText(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeText(std::string const& path, std::string const& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Everything a read callback was told, with the buffer copied and freed.
struct ReadAnswer {
    int result = 0;
    std::string path, actualPath, handler, data;
    bool hadBuffer = false;
    PropertyList const* userData = nullptr;
};

struct ExistAnswer {
    bool exists = false;
    std::string path, actualPath, handler;
};

class Recorder {
public:
    void onRead(void* data) {
        // The callback interface passes an untyped pointer, so the cast must match the request:
        // this method may be bound to `readFile` and `onExists` to `fileExists`.
        auto* p = static_cast<FileManager::ReadFileCallbackParameters*>(data);
        ReadAnswer a;
        a.result = p->mResult;
        a.path = p->mPath;
        a.actualPath = p->mActualPath;
        a.handler = p->mHandlerName;
        // Kept apart from `data` because an empty file arrives with a buffer of length 0, while a
        // failed read has no buffer. Both would leave `data` empty.
        a.hadBuffer = p->mBuffer != nullptr;
        if (p->mBuffer)
            a.data.assign(p->mBuffer, p->mLength);
        // Only the address is kept, for comparing identity. It stays meaningful as long as the
        // caller's property list lives, which here is the fixture member.
        a.userData = p->mUserData;
        // The receiver owns the buffer, so it is released here, after the copy above. Nothing may
        // use `mBuffer` once this callback returns.
        delete[] p->mBuffer;
        reads.push_back(a);
    }
    void onExists(void* data) {
        auto* p = static_cast<FileManager::FileExistsCallbackParameters*>(data);
        exists.push_back(ExistAnswer{p->mExists, p->mPath, p->mActualPath, p->mHandlerName});
    }
    SharedPtr<Callback> readCallback() { return CreateMemberCallbackPtr(*this, &Recorder::onRead); }
    SharedPtr<Callback> existCallback() { return CreateMemberCallbackPtr(*this, &Recorder::onExists); }

    std::vector<ReadAnswer> reads;
    std::vector<ExistAnswer> exists;
};

// A handler that never finds anything and remembers what it was asked.
class AskLog : public FileManager::FileHandler {
public:
    explicit AskLog(std::string tag) : mTag(std::move(tag)) {}
    void fileExists(std::string const& name, SharedPtr<Callback> cb, PropertyList const& ud) override {
        // Noted before the failure is reported, so that the list keeps the order of asking even if
        // that report leads straight on to the next handler.
        asked.push_back(mTag + ":" + name);
        FileManager::getInstancePtr()->_existFail(name, this, cb, ud);
    }
    void readFile(std::string const& name, SharedPtr<Callback> cb, PropertyList const& ud) override {
        asked.push_back(mTag + ":" + name);
        FileManager::getInstancePtr()->_readFail(name, this, cb, ud);
    }
    std::string getName() const override { return "ASKLOG"; }
    // Shared by all instances, which is what lets a test see the order across two handlers in one
    // list. It has to be cleared before each measured request.
    static std::vector<std::string> asked;

private:
    std::string mTag;
};
std::vector<std::string> AskLog::asked;

class FileManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sTempDir = makeTempDir();
        ASSERT_FALSE(sTempDir.empty());
        sArchive = sTempDir + "/vostex.bin";
        ZipArchiveCreator zip(sArchive);
        std::string atlas = "atlas from archive";
        std::string pref = "found through the prefix";
        std::string shared = "shared from archive";
        std::string broken = "this entry gets a wrong checksum";
        ASSERT_TRUE(zip.addBufferToZip(atlas.data(), atlas.size(), "Tumbel/Textures/atlas.png"));
        // Stored with a leading slash, unlike its neighbours. A request for "/pref.png" can thus
        // match only once the handler's prefix is put in front, giving
        // "/Tumbel/Textures/pref.png".
        ASSERT_TRUE(zip.addBufferToZip(pref.data(), pref.size(), "/Tumbel/Textures/pref.png"));
        ASSERT_TRUE(zip.addBufferToZip(shared.data(), shared.size(), "Tumbel/Textures/shared.png"));
        ASSERT_TRUE(zip.addBufferToZip(broken.data(), broken.size(), "Tumbel/Textures/broken.png"));
        ASSERT_TRUE(zip.close());
        // The damage is done to the bytes on disk, so the archive has to be closed first.
        corruptCentralCrc(sArchive, "Tumbel/Textures/broken.png");
    }
    static void TearDownTestSuite() { std::system(("rm -rf '" + sTempDir + "'").c_str()); }

    // Flips the CRC that both the local header and the central directory
    // record for one entry: the entry opens and inflates, but fails its check.
    static void corruptCentralCrc(std::string const& path, std::string const& entry) {
        std::string bytes = readText(path);
        int flipped = 0;
        struct {
            char const* signature;
            // Byte offsets from the start of each header. A local header has the entry name at 30
            // and the CRC at 14, a central directory record has them at 46 and 16.
            size_t nameAt, crcAt;
        } headers[] = {{"PK\x03\x04", 30, 14}, {"PK\x01\x02", 46, 16}};
        for (auto const& h : headers) {
            // Signatures of other entries are passed over by resuming 4 bytes further on. The name
            // comparison picks out the wanted entry and also rejects a signature that merely turns
            // up inside compressed data.
            for (size_t at = bytes.find(h.signature); at != std::string::npos;
                 at = bytes.find(h.signature, at + 4)) {
                if (bytes.compare(at + h.nameAt, entry.size(), entry) == 0) {
                    // XOR with 0xFF changes every bit of the byte, so the result differs whatever
                    // the checksum was: 0x3A becomes 0xC5.
                    bytes[at + h.crcAt] = static_cast<char>(bytes[at + h.crcAt] ^ 0xFF);
                    ++flipped;
                    break;
                }
            }
        }
        // One hit per kind of header. Any other count means the archive layout was not as
        // expected, and the damaged entry test would prove nothing.
        ASSERT_EQ(flipped, 2);
        writeText(path, bytes);
    }

    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        mOldCwd = cwd;
        // The folder handler opens names relative to the working folder: "/Tumbel/Data/plain.xml"
        // is read as "Tumbel/Data/plain.xml". The old folder is saved first so that `TearDown` can
        // return to it.
        ASSERT_EQ(::chdir((fixturesDir() + "/files").c_str()), 0);
        fm = FileManager::getInstancePtr();
        setFlags(0);
        mZip = new FileManager::FH_ZipFileSystem(sArchive, "/Tumbel/Textures/");
        // Lower numbers are asked first, so one above the default puts the archive behind the
        // folders.
        fm->addFileHandler(FileManager::DEFAULT_HANDLER_PRIORITY + 1, mZip);
        AskLog::asked.clear();
    }
    void TearDown() override {
        // The manager outlives the fixture, so the handler has to be unregistered before it is
        // deleted, or a dangling pointer would stay in the list.
        fm->removeFileHandler(mZip);
        delete mZip;
        setFlags(0);
        ASSERT_EQ(::chdir(mOldCwd.c_str()), 0);
    }
    // The order matters: the flags are set first, then the file manager refreshes its tags from
    // them. Changing the flags alone would leave the two managers out of step.
    void setFlags(int flags) {
        PlatformManager::getInstancePtr()->mPlatformFlags = flags;
        FileManager::getInstancePtr()->updatePlatformTags();
    }
    ReadAnswer read(std::string const& name,
                    FileManager::PlatformPolicy policy = FileManager::PP_TryPlatformTags) {
        Recorder r;
        fm->readFile(name, r.readCallback(), mUserData, policy);
        // The recorder is a local, so the answer has to arrive before `readFile` returns, and
        // exactly once. `EXPECT` is used because `ASSERT` cannot be used in a function that
        // returns a value; the line below covers the missing answer.
        EXPECT_EQ(r.reads.size(), 1u) << name;
        return r.reads.empty() ? ReadAnswer() : r.reads[0];
    }

    static std::string sTempDir;
    static std::string sArchive;
    FileManager* fm = nullptr;
    FileManager::FH_ZipFileSystem* mZip = nullptr;
    PropertyList mUserData;
    std::string mOldCwd;
};
std::string FileManagerTest::sTempDir;
std::string FileManagerTest::sArchive;

TEST_F(FileManagerTest, ReadsFromTheFolderHandlerWithTheCallersUserData) {
    mUserData.setValueForKey("who", Property("caller"));
    ReadAnswer a = read("/Tumbel/Data/plain.xml");
    EXPECT_EQ(a.result, FileManager::kResultRead);
    EXPECT_EQ(a.handler, "FILE_SYSTEM");
    EXPECT_EQ(a.path, "/Tumbel/Data/plain.xml");
    EXPECT_EQ(a.actualPath, "Tumbel/Data/plain.xml");
    EXPECT_EQ(a.data, "<Root kind=\"plain\"/>\n");
    // Compares addresses: the callback is given the caller's own list, not a copy of it.
    EXPECT_EQ(a.userData, &mUserData);

    ReadAnswer empty = read("/Tumbel/Data/empty.txt");
    EXPECT_EQ(empty.result, FileManager::kResultRead);
    EXPECT_TRUE(empty.hadBuffer);
    EXPECT_EQ(empty.data, "");
}

TEST_F(FileManagerTest, PlatformVariantsAreTriedInTagOrder) {
    // Tags of this port: the plain name, then "-HD".
    ReadAnswer onlyHd = read("/Tumbel/Textures/menu.png");
    // No plain menu.png is found, so the second tag supplies the answer, and `path` reports the
    // tagged name that matched rather than the one asked for.
    EXPECT_EQ(onlyHd.result, FileManager::kResultRead);
    EXPECT_EQ(onlyHd.path, "/Tumbel/Textures/menu-HD.png");
    EXPECT_EQ(onlyHd.data, "menu in high definition");
    EXPECT_EQ(read("/Tumbel/Data/both.txt").data, "both plain");

    // High definition: "-HD" comes first.
    setFlags(PlatformManager::kHighDefinitionFlag);
    // The same request as before with the other result. Both variants exist, so the first tag in
    // the list decides.
    EXPECT_EQ(read("/Tumbel/Data/both.txt").data, "both hd");

    // Exact names are never tagged.
    setFlags(0);
    EXPECT_EQ(read("/Tumbel/Textures/menu.png", FileManager::PP_ExactName).result,
              FileManager::kResultNotFound);
}

TEST_F(FileManagerTest, ArchiveEntriesAreFoundByNameAndThroughThePrefix) {
    ReadAnswer atlas = read("/Tumbel/Textures/atlas.png");
    EXPECT_EQ(atlas.result, FileManager::kResultRead);
    EXPECT_EQ(atlas.handler, "ZIP");
    // The entry is stored without a leading slash, so the match comes from the requested name with
    // its slash dropped, not from the prefix.
    EXPECT_EQ(atlas.actualPath, "Tumbel/Textures/atlas.png");
    EXPECT_EQ(atlas.data, "atlas from archive");

    ReadAnswer pref = read("/pref.png");
    EXPECT_EQ(pref.handler, "ZIP");
    EXPECT_EQ(pref.actualPath, "/Tumbel/Textures/pref.png");
    EXPECT_EQ(pref.data, "found through the prefix");

    // Present in both: folders (50) are asked before the archive (51).
    ReadAnswer shared = read("/Tumbel/Textures/shared.png");
    EXPECT_EQ(shared.handler, "FILE_SYSTEM");
    EXPECT_EQ(shared.data, "shared from folder");
}

TEST_F(FileManagerTest, MissingFileAnswersNotFoundWithTheLastNameTried) {
    ReadAnswer a = read("/Tumbel/Data/a.xml");
    EXPECT_EQ(a.result, FileManager::kResultNotFound);
    // With no flags the tags are "" and "-HD", so a.xml is tried before a-HD.xml and the failure
    // carries the latter.
    EXPECT_EQ(a.path, "/Tumbel/Data/a-HD.xml");
    EXPECT_EQ(a.actualPath, "/Tumbel/Data/a-HD.xml");
    EXPECT_EQ(a.handler, "NOT_FOUND");
    EXPECT_FALSE(a.hadBuffer);

    // A folder is not a file.
    EXPECT_EQ(read("/Tumbel/Data").result, FileManager::kResultNotFound);
    // An empty callback is simply not called.
    fm->readFile("/Tumbel/Data/a.xml", SharedPtr<Callback>());
    fm->readFile("/Tumbel/Data/plain.xml", SharedPtr<Callback>());
}

TEST_F(FileManagerTest, AttemptOrderAcrossHandlersAndPolicies) {
    // Both regular handlers are taken out so that the two logs are the only ones asked. They must
    // be restored at the end, as the manager is shared.
    fm->removeFileHandler(mZip);
    fm->removeFileHandler(fm->getDefaultHandler());
    AskLog first("first"), second("second");
    // Registered in reverse on purpose: `first` must still be asked first, because 50 sorts before
    // 51 whatever the order of adding.
    fm->addFileHandler(51, &second);
    fm->addFileHandler(50, &first);

    // The expected lists show that one handler goes through every tag before the next handler is
    // asked. A .raw name gets no tags even under `PP_TryPlatformTags`, and "//d/./a.xml" reaches
    // the handlers already reduced to "/d/a.xml".
    struct Case {
        std::string name;
        FileManager::PlatformPolicy policy;
        std::vector<std::string> asked;
    } cases[] = {
        {"/d/a.xml",
         FileManager::PP_TryPlatformTags,
         {"first:/d/a.xml", "first:/d/a-HD.xml", "second:/d/a.xml", "second:/d/a-HD.xml"}},
        {"/d/a.xml", FileManager::PP_ExactName, {"first:/d/a.xml", "second:/d/a.xml"}},
        {"/d/a.raw", FileManager::PP_TryPlatformTags, {"first:/d/a.raw", "second:/d/a.raw"}},
        {"//d/./a.xml", FileManager::PP_ExactName, {"first:/d/a.xml", "second:/d/a.xml"}},
    };
    for (Case const& c : cases) {
        AskLog::asked.clear();
        Recorder r;
        fm->readFile(c.name, r.readCallback(), mUserData, c.policy);
        EXPECT_EQ(AskLog::asked, c.asked) << c.name;
        ASSERT_EQ(r.reads.size(), 1u);
        EXPECT_EQ(r.reads[0].result, FileManager::kResultNotFound);

        AskLog::asked.clear();
        // Existence checks have to follow the same order as reads, otherwise a file reported as
        // present could differ from the one that is then read.
        fm->fileExists(c.name, r.existCallback(), mUserData, c.policy);
        EXPECT_EQ(AskLog::asked, c.asked) << c.name;
        ASSERT_EQ(r.exists.size(), 1u);
        EXPECT_FALSE(r.exists[0].exists);
    }

    // A handler registered twice is asked once per entry, and removing it
    // takes away only its first entry.
    fm->addFileHandler(52, &first);
    AskLog::asked.clear();
    read("/x", FileManager::PP_ExactName);
    EXPECT_EQ(AskLog::asked, (std::vector<std::string>{"first:/x", "second:/x", "first:/x"}));
    fm->removeFileHandler(&first);
    AskLog::asked.clear();
    read("/x", FileManager::PP_ExactName);
    EXPECT_EQ(AskLog::asked, (std::vector<std::string>{"second:/x", "first:/x"}));

    // The logs live on this stack frame, so their remaining entries must go before the function
    // ends. The regular handlers then return to their former priorities.
    fm->removeFileHandler(&first);
    fm->removeFileHandler(&second);
    fm->addFileHandler(FileManager::DEFAULT_HANDLER_PRIORITY, fm->getDefaultHandler());
    fm->addFileHandler(FileManager::DEFAULT_HANDLER_PRIORITY + 1, mZip);
}

TEST_F(FileManagerTest, NamesThatLeaveTheContentRootAreRefused) {
    AskLog spy("spy");
    // Priority 0 places the spy ahead of the regular handlers, so a name that got past the check
    // would show up in its list.
    fm->addFileHandler(0, &spy);
    std::vector<std::string> lines;
    // The sink holds a reference to the local `lines`, so it has to be reset before this test
    // returns.
    Logger::setSink([&](char const*, Logger::Severity, std::string const& m) { lines.push_back(m); });
    // Besides climbing above the root, the list has names that denote no file and one with an
    // embedded NUL. The explicit length of 4 keeps the bytes after the NUL, which a plain literal
    // would cut off at "/a".
    for (std::string name : std::vector<std::string>{"/../etc/passwd", "/Tumbel/../../etc/passwd", "..", "/",
                                                     "", std::string("/a\0b", 4)}) {
        lines.clear();
        ReadAnswer a = read(name);
        EXPECT_EQ(a.result, FileManager::kResultNotFound) << name;
        EXPECT_EQ(a.handler, "NOT_FOUND");
        EXPECT_FALSE(lines.empty()) << "refusal is logged";
    }
    Logger::setSink(nullptr);
    EXPECT_TRUE(AskLog::asked.empty());
    fm->removeFileHandler(&spy);

    std::string out;
    EXPECT_TRUE(FileManager::normalizeName("//Tumbel/./Data//plain.xml", out));
    EXPECT_EQ(out, "/Tumbel/Data/plain.xml");
    EXPECT_EQ(read("//Tumbel/./Data//plain.xml").path, "/Tumbel/Data/plain.xml");
}

TEST_F(FileManagerTest, DamagedArchiveEntryIsNotASuccess) {
    ReadAnswer a = read("/Tumbel/Textures/broken.png");
    // The entry is present and inflates, but its checksum does not match. That counts as not
    // found, and the unpacked bytes are not handed out.
    EXPECT_EQ(a.result, FileManager::kResultNotFound);
    EXPECT_FALSE(a.hadBuffer);
}

TEST_F(FileManagerTest, RawNamesGetOneLowerCaseRetry) {
    ReadAnswer a = read("/Tumbel/Data/LEVEL.raw");
    EXPECT_EQ(a.result, FileManager::kResultRead);
    // The retry shows in `actualPath` only; `path` keeps the spelling of the request.
    EXPECT_EQ(a.actualPath, "Tumbel/Data/level.raw");
    EXPECT_EQ(a.path, "/Tumbel/Data/LEVEL.raw");
}

TEST_F(FileManagerTest, ExistenceChecks) {
    Recorder r;
    fm->fileExists("/Tumbel/Textures/menu.png", r.existCallback());
    fm->fileExists("/Tumbel/Textures/atlas.png", r.existCallback());
    fm->fileExists("/Tumbel/Data/nothing.xml", r.existCallback());
    ASSERT_EQ(r.exists.size(), 3u);
    EXPECT_TRUE(r.exists[0].exists);
    EXPECT_EQ(r.exists[0].path, "/Tumbel/Textures/menu-HD.png");
    EXPECT_EQ(r.exists[0].handler, "FILE_SYSTEM");
    EXPECT_TRUE(r.exists[1].exists);
    EXPECT_EQ(r.exists[1].handler, "ZIP");
    EXPECT_EQ(r.exists[1].actualPath, "Tumbel/Textures/atlas.png");
    EXPECT_FALSE(r.exists[2].exists);
    EXPECT_EQ(r.exists[2].handler, "NOT_FOUND");
}

// A callback may start another request from inside its own answer.
class ChainedReader {
public:
    void first(void* data) {
        auto* p = static_cast<FileManager::ReadFileCallbackParameters*>(data);
        // The first buffer is released before the next request starts. That request runs while the
        // outer `readFile` is still on the stack, so the manager must cope with being entered
        // again from its own callback.
        delete[] p->mBuffer;
        FileManager::getInstancePtr()->readFile("/Tumbel/Data/both.txt",
                                                CreateMemberCallbackPtr(*this, &ChainedReader::second));
    }
    void second(void* data) {
        auto* p = static_cast<FileManager::ReadFileCallbackParameters*>(data);
        // A failed read has no buffer, so an empty literal takes the place of the null pointer,
        // which `assign` does not accept.
        text.assign(p->mBuffer ? p->mBuffer : "", p->mLength);
        delete[] p->mBuffer;
    }
    std::string text;
};

TEST_F(FileManagerTest, NestedRequestFromACallback) {
    ChainedReader chain;
    fm->readFile("/Tumbel/Data/plain.xml", CreateMemberCallbackPtr(chain, &ChainedReader::first));
    EXPECT_EQ(chain.text, "both plain");
}

TEST(PlatformManagerTest, TagListsAndFileNames) {
    PlatformManager* pm = PlatformManager::getInstancePtr();
    int const hd = PlatformManager::kHighDefinitionFlag, tab = PlatformManager::kTabletFlag;
    // Flag-specific tags are put before the basic pair "" and "-HD", which is why "-HD" can appear
    // twice. The first tag gives the specific file name: for tablet plus high definition that is
    // "-TabHD", hence a-TabHD.png.
    struct {
        int flags;
        std::vector<std::string> tags;
        std::string specific;
    } cases[] = {
        {0, {"", "-HD"}, "a.png"},
        {hd, {"-HD", "", "-HD"}, "a-HD.png"},
        {tab, {"-Tab", "-HD", "", "-HD"}, "a-Tab.png"},
        {tab | hd, {"-TabHD", "-Tab", "-HD", "", "-HD"}, "a-TabHD.png"},
    };
    for (auto const& c : cases) {
        pm->mPlatformFlags = c.flags;
        EXPECT_EQ(pm->getPrioritizedPlatformTags(), c.tags) << c.flags;
        EXPECT_EQ(pm->getPlatformSpecificFilename("a.png"), c.specific);
    }
    // The platform manager is shared and this test has no fixture to reset it.
    pm->mPlatformFlags = 0;

    // A tag is stripped only where it stands directly before an extension, so "noext-HD" stays as
    // it is.
    struct {
        std::string in, out;
    } strips[] = {
        {"/Tumbel/Textures/menu-HD.png", "/Tumbel/Textures/menu.png"},
        {"a-HD.png", "a.png"},
        {"/x/b-TabHD.png", "/x/b.png"},
        {"/x/c-Tab.webp", "/x/c.webp"},
        {"noext-HD", "noext-HD"},
        {"/x/plain.png", "/x/plain.png"},
    };
    for (auto const& s : strips)
        EXPECT_EQ(pm->stripPlatformSpecificFilename(s.in), s.out) << s.in;

    // The tag goes before the last dot of the file name. A dot in a folder name does not count, so
    // "/a.d/README" has no extension and gets its tag at the end.
    EXPECT_EQ(pm->appendSpecificPlatformTagToFilename("/a/b.c.png", PlatformManager::PSN_HD),
              "/a/b.c-HD.png");
    EXPECT_EQ(PlatformManager::insertTag("/a.d/README", "-HD"), "/a.d/README-HD");
    EXPECT_TRUE(pm->extensionShouldBeIgnored("/x/y.raw"));
    EXPECT_FALSE(pm->extensionShouldBeIgnored("/x/y.png"));
}

class FileHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        mDir = makeTempDir();
        ASSERT_FALSE(mDir.empty());
    }
    void TearDown() override { std::system(("rm -rf '" + mDir + "'").c_str()); }
    std::vector<std::string> listDir() {
        std::vector<std::string> names;
        // `-A` lists hidden names too, so a leftover temporary file would be seen even if its name
        // began with a dot. If the pipe cannot be opened the list is empty.
        FILE* p = ::popen(("ls -A '" + mDir + "'").c_str(), "r");
        char line[512];
        while (p && std::fgets(line, sizeof line, p)) {
            std::string s(line);
            if (!s.empty() && s.back() == '\n')
                s.pop_back();
            names.push_back(s);
        }
        if (p)
            ::pclose(p);
        return names;
    }
    std::string mDir;
};

TEST_F(FileHelperTest, ExistenceSizeAndDeletion) {
    EXPECT_TRUE(FileHelper::fileExists(mDir));
    EXPECT_FALSE(FileHelper::regularFileExists(mDir));
    EXPECT_FALSE(FileHelper::fileExists(""));
    // A missing file reports size 0, just like an empty one, so the size alone does not tell
    // whether a file exists.
    EXPECT_EQ(FileHelper::fileSize(mDir + "/missing"), 0u);
    writeText(mDir + "/f", "12345");
    EXPECT_EQ(FileHelper::fileSize(mDir + "/f"), 5u);
    EXPECT_TRUE(FileHelper::deleteFile(mDir + "/f"));
    EXPECT_FALSE(FileHelper::deleteFile(mDir + "/f"));
}

TEST_F(FileHelperTest, CopyReplacesWholeAndNeverLeavesPartialFiles) {
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    // A source name such as "/src.db" is looked up below the working folder, so the test has to
    // stand inside its own folder.
    ASSERT_EQ(::chdir(mDir.c_str()), 0);
    writeText("src.db", "new");
    // Longer than the new contents on purpose: overwriting without truncating would leave the old
    // tail behind "new".
    writeText("dst.db", "old and much longer contents");
    // An asset-style source name is read below the working folder.
    EXPECT_TRUE(FileHelper::copyFile("/src.db", "dst.db"));
    EXPECT_EQ(readText("dst.db"), "new");

    writeText("empty", "");
    EXPECT_TRUE(FileHelper::copyFile("empty", "dst.db"));
    EXPECT_EQ(readText("dst.db"), "");

    writeText("dst.db", "kept");
    EXPECT_FALSE(FileHelper::copyFile("missing", "dst.db"));
    EXPECT_FALSE(FileHelper::copyFile("src.db", "no/such/folder/dst.db"));
    EXPECT_FALSE(FileHelper::copyFile(".", "dst.db")); // a folder is not copied
    // One check after three failures with different causes: none of them may have emptied or
    // replaced the destination.
    EXPECT_EQ(readText("dst.db"), "kept");
    ASSERT_EQ(::chdir(cwd), 0);

    // The exact listing shows that neither the successful nor the failed copies left a temporary
    // file behind.
    EXPECT_EQ(listDir(), (std::vector<std::string>{"dst.db", "empty", "src.db"}));
}

TEST(FileHelperReadStreamTest, LimitHoldsForShortFilesAndTheLastChunk) {
    struct Case {
        size_t size;
        size_t limit;
        bool ok;
    };
    // 64 KiB is the read chunk: a file may end inside the first chunk or a later one.
    Case const cases[] = {
        {20, 10, false}, {10, 10, true}, {0, 0, true}, {70000, 66000, false}, {70000, 70000, true},
    };
    // The limit is inclusive, as 10 bytes with limit 10 pass. With 70000 bytes and limit 66000 the
    // first chunk of 65536 still fits, and the remaining 4464 take the total over, so the short
    // last chunk has to be counted too.
    for (Case const& c : cases) {
        FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        std::string bytes(c.size, 'x');
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        // Returns to the start of the file, and is also required by the C library between writing
        // and reading the same stream.
        std::rewind(file);
        std::vector<char> out;
        EXPECT_EQ(FileHelper::readStream(file, out, c.limit), c.ok) << c.size << " / " << c.limit;
        if (c.ok) {
            EXPECT_EQ(out.size(), c.size);
        }
        std::fclose(file);
    }
}

TEST_F(FileHelperTest, CopyIntoAReadOnlyFolderFailsWithoutTouchingTheDestination) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    writeText(mDir + "/src", "new");
    writeText(mDir + "/dst", "kept");
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(mDir.c_str()), 0);
    // Mode 0500 forbids creating or renaming entries in the folder, while the existing dst stays
    // writable itself. A copy that wrote straight into dst would therefore succeed, so the
    // expected failure shows that a new file is needed beside it.
    ASSERT_EQ(::chmod(".", 0500), 0);
    bool copied = FileHelper::copyFile("src", "dst");
    // Write permission comes back before the result is checked, because `TearDown` could not
    // remove the files otherwise.
    ASSERT_EQ(::chmod(".", 0700), 0);
    ASSERT_EQ(::chdir(cwd), 0);
    EXPECT_FALSE(copied);
    EXPECT_EQ(readText(mDir + "/dst"), "kept");
    EXPECT_EQ(listDir(), (std::vector<std::string>{"dst", "src"}));
}

} // namespace
