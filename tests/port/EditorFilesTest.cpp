// The port's services for the level editor: the copy into the user folder's content overlay
// stays inside it whatever the request says, a failed copy keeps the old file, the overlay
// answers before the content folder, and the "--editor" option.
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/MessageReceiver.h"
#include "game/screens/ScreenSettings.h"
#include "game/settings/GameSettings.h"
#include "port/EditorFiles.h"
#include "port/KPZMessageForwarder.h"
#include "tests/support/FailingWrites.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// A missing or unreadable file gives an empty string, because the stream iterator of a failed
// stream equals the end iterator. Comparing with a non-empty text therefore also proves that the
// file exists.
std::string readAll(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class EditorFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        mFolder.reset(new TestSupport::ScratchFolder("editor_files"));
        TestSupport::writeFile("user/Tumbel/Levels/level.xml", "edited");
        TestSupport::writeFile("user/Tumbel/Levels/level.editordata", "groups");
        TestSupport::writeFile("outside.xml", "not the user's");
        // The copy message below carries only src and dest, so the user folder it is judged
        // against has to come from this shared setting.
        Tumbel::GameSettings::UserStoreBasePath = "user";
    }
    void TearDown() override {
        // The setting is static and outlives the fixture, so it is cleared before the folder it
        // names is given up.
        Tumbel::GameSettings::UserStoreBasePath.clear();
        mFolder.reset();
    }
    std::unique_ptr<TestSupport::ScratchFolder> mFolder;
};

} // namespace

TEST_F(EditorFilesTest, CopiesOnlyUserFilesIntoTheContentOverlay) {
    // The target is made absolute because a relative link target is resolved from the folder of
    // the link, here user/Tumbel/Levels, and not from the current folder.
    std::filesystem::create_symlink(std::filesystem::absolute("outside.xml"), "user/Tumbel/Levels/link.xml");
    std::filesystem::create_directories("elsewhere");
    std::filesystem::create_directories("user/Content/Tumbel");
    // create_directory_symlink does not make parent folders, so user/Content/Tumbel has to exist
    // first. From here on Content/Tumbel/Objects looks like an overlay folder but leads to
    // elsewhere.
    std::filesystem::create_directory_symlink(std::filesystem::absolute("elsewhere"), "user/Content/Tumbel/Objects");
    struct Case {
        std::string src;
        std::string dest;
        bool copied;
    };
    // The length is given because the plain constructor would stop at the NUL and leave a valid
    // path. The path takes 28 characters, the NUL one and ".png" four, 33 in all.
    std::string const nul("user/Tumbel/Levels/level.xml\0.png", 33);
    // The cases run in order on the same tree. A refusal can depend on the spelling alone:
    // "./level.xml" names a permitted file once resolved and is still refused. The destination
    // with a NUL has an explicit length for the same reason as the source above: 23 characters up
    // to "a", the NUL, then ".xml" make 28.
    Case const cases[] = {
        {"user/Tumbel/Levels/level.xml", "Content/Tumbel/Levels/level.xml", true},
        {"user/Tumbel/Levels/level.editordata", "Content/Tumbel/Levels/pack/wip/level.editordata", true},
        {std::filesystem::absolute("user/Tumbel/Levels/level.xml").string(), "Content/Tumbel/Levels/abs.xml", true},
        {"user/Tumbel/Levels/level.xml", "Content/Tumbel/Levels/../../../escape.xml", false},
        {"user/Tumbel/Levels/level.xml", "Content/Tumbel/Levels/./level.xml", false},
        {"user/Tumbel/Levels/level.xml", "/tmp/level.xml", false},
        {"user/Tumbel/Levels/level.xml", "Content/Tumbel/Data/tobbs.db", false},
        {"user/Tumbel/Levels/level.xml", "Content/Tumbel/Levels/level.png", false},
        {"user/Tumbel/Levels/level.xml", "Content/Tumbel/Levels/", false},
        {"user/Tumbel/Levels/level.xml", "Content/Tumbel/Levels/a\\b.xml", false},
        {"user/Tumbel/Levels/level.xml", std::string("Content/Tumbel/Levels/a\0.xml", 28), false},
        {"user/Tumbel/Levels/level.xml", "Content/Tumbel/Objects/escape.hs", false}, // the folder links out
        {"outside.xml", "Content/Tumbel/Levels/out.xml", false},
        {"user/../outside.xml", "Content/Tumbel/Levels/out.xml", false},
        {"user/Tumbel/Levels/link.xml", "Content/Tumbel/Levels/out.xml", false}, // a link out
        {nul, "Content/Tumbel/Levels/nul.xml", false},
        {"user/Tumbel/Levels", "Content/Tumbel/Levels/folder.xml", false},
        {"user/Tumbel/Levels/missing.xml", "Content/Tumbel/Levels/missing.xml", false},
    };
    for (Case const& c : cases) {
        // Many cases share a source or a destination, so a failure prints the pair to tell which
        // case it was.
        EXPECT_EQ(c.copied, Port::copyEditedFile(c.src, c.dest, "user")) << c.src << " -> " << c.dest;
    }
    EXPECT_EQ("edited", readAll("user/Content/Tumbel/Levels/level.xml"));
    // The test makes no Levels/pack/wip folder under the overlay, so this also shows that a
    // permitted copy creates the folders it needs.
    EXPECT_EQ("groups", readAll("user/Content/Tumbel/Levels/pack/wip/level.editordata"));
    EXPECT_EQ("edited", readAll("user/Content/Tumbel/Levels/abs.xml"));
    EXPECT_FALSE(std::filesystem::exists("escape.xml"));
    EXPECT_FALSE(std::filesystem::exists("elsewhere/escape.hs"));
    // Three refused cases share this destination: the plain outside file, the path through "..",
    // and the link. One check covers them all.
    EXPECT_FALSE(std::filesystem::exists("user/Content/Tumbel/Levels/out.xml"));
    EXPECT_FALSE(TestSupport::leftoverTemporaries("."));

    // Through the port's message handler, consumed.
    Vostrel::PropertyList payload;
    payload.setValueForKey("src", Vostrel::Property("user/Tumbel/Levels/level.editordata"));
    payload.setValueForKey("dest", Vostrel::Property("Content/Tumbel/Levels/sent.editordata"));
    // A true result means the handler consumed the message. It does not tell whether the copy
    // worked, which is why the file is read back next.
    EXPECT_TRUE(messageRx_game(Vostrel::Message(Vostrel::MC_Game, Vostrel::MID_CopyFile, payload)));
    EXPECT_EQ("groups", readAll("user/Content/Tumbel/Levels/sent.editordata"));
}

TEST_F(EditorFilesTest, AFailingCopyKeepsTheOldFileAndLeavesNoTemporaryFile) {
    TestSupport::writeFile("user/Content/Tumbel/Levels/level.xml", "old");
    // The source is enlarged before the limit is set, since the limit would make this write fail
    // too. With 4096 bytes against a limit of 100, the copy must break off part way.
    TestSupport::writeFile("user/Tumbel/Levels/level.xml", std::string(4096, 'x'));
    // Starts as true so that the false expected below can only come from the call. The inner block
    // ends the limit before the results are checked.
    bool copied = true;
    {
        TestSupport::FileSizeLimit limit(100);
        copied = Port::copyEditedFile("user/Tumbel/Levels/level.xml", "Content/Tumbel/Levels/level.xml", "user");
    }
    EXPECT_FALSE(copied);
    EXPECT_EQ("old", readAll("user/Content/Tumbel/Levels/level.xml"));
    EXPECT_FALSE(TestSupport::leftoverTemporaries("user"));
}

TEST_F(EditorFilesTest, TheOverlayAnswersLevelAndObjectFilesBeforeTheContentFolder) {
    TestSupport::writeFile("Tumbel/Levels/level.xml", "shipped");
    TestSupport::writeFile("Tumbel/Levels/only_shipped.xml", "shipped only");
    TestSupport::writeFile("Tumbel/Data/data.xml", "shipped data");
    TestSupport::writeFile("user/Content/Tumbel/Levels/level.xml", "edited");
    TestSupport::writeFile("user/Content/Tumbel/Data/data.xml", "not overlaid");
    Port::EditorContentHandler overlay("user/Content");
    Vostrel::FileManager* files = Vostrel::FileManager::getInstancePtr();
    // One below the default priority puts the overlay ahead of the file system handler. The
    // manager is given the address of a local object, so the handler has to be removed before this
    // test returns.
    files->addFileHandler(Vostrel::FileManager::DEFAULT_HANDLER_PRIORITY - 1, &overlay);
    struct Read {
        std::string text;
        std::string handler;
        void onRead(void* data) {
            auto* read = static_cast<Vostrel::FileManager::ReadFileCallbackParameters*>(data);
            text = read->mBuffer ? std::string(read->mBuffer, read->mLength) : "<none>";
            handler = read->mHandlerName;
            delete[] read->mBuffer;
            read->mBuffer = nullptr;
        }
    };
    struct Case {
        char const* name;
        char const* text;
        char const* handler;
    };
    // The Data file exists in both trees and still comes from the shipped one, so the overlay
    // answers for some folders only. The path with ".." is found by neither handler, although
    // resolving it would lead to the existing Data file.
    Case const cases[] = {{"/Tumbel/Levels/level.xml", "edited", "EDITOR_CONTENT"},
                          {"./Tumbel/Levels/level.xml", "edited", "EDITOR_CONTENT"},
                          {"/Tumbel/Levels/only_shipped.xml", "shipped only", "FILE_SYSTEM"},
                          {"/Tumbel/Data/data.xml", "shipped data", "FILE_SYSTEM"},
                          {"/Tumbel/Levels/../Data/data.xml", "<none>", "NOT_FOUND"}};
    for (Case const& c : cases) {
        Read read;
        // The result is checked right after the call, so the callback has to run before readFile
        // returns. Otherwise it would also write into a Read that has gone out of scope.
        files->readFile(c.name, Vostrel::CreateMemberCallbackPtr(read, &Read::onRead), Vostrel::PropertyList(),
                        Vostrel::FileManager::PP_ExactName);
        EXPECT_EQ(c.text, read.text) << c.name;
        EXPECT_EQ(c.handler, read.handler) << c.name;
    }
    // Deleting the overlay brings the shipped file back.
    std::filesystem::remove_all("user/Content");
    // The handler is still registered and has already served this file, so getting the shipped
    // text shows that it looks at the disk on each read and keeps no earlier answer.
    Read read;
    files->readFile("/Tumbel/Levels/level.xml", Vostrel::CreateMemberCallbackPtr(read, &Read::onRead),
                    Vostrel::PropertyList(), Vostrel::FileManager::PP_ExactName);
    EXPECT_EQ("shipped", read.text);
    files->removeFileHandler(&overlay);
}

// The listing the level browser and the object palette ask for: read-only, confined to the
// content folder, overlay copies listed once.
class ListingReceiver : public Vostrel::MessageReceiver {
public:
    ListingReceiver() : Vostrel::MessageReceiver(Vostrel::MC_Game) {}
    bool messageRx(Vostrel::Message const& message) override {
        if (message.mID == Vostrel::MID_NotifyDirectoryListing) {
            answers.push_back(message.mProperties);
        }
        // Returning false leaves the message unconsumed for other receivers of the category.
        return false;
    }
    std::vector<Vostrel::PropertyList> answers;
};

TEST_F(EditorFilesTest, ListingsNameFoldersThenFilesOfTheExtensionInsideTheContentFolderOnly) {
    namespace fs = std::filesystem;
    for (char const* file : {"content/Tumbel/Levels/b.png", "content/Tumbel/Levels/a.b.png", "content/Tumbel/Levels/B.png",
                             "content/Tumbel/Levels/notes.txt", "content/Tumbel/Levels/.hidden.png",
                             "content/Tumbel/Levels/Zed/x.png", "content/Tumbel/Levels/alpha/y.png",
                             "content/Tumbel/Levels/.git/z.png", "content/Tumbel/Levels/v1.2/w.png",
                             "user/Content/Tumbel/Levels/b.png", "user/Content/Tumbel/Levels/c.png",
                             "outside/secret.png"}) {
        TestSupport::writeFile(file, "x");
    }
    // The link must be left out of the listing of its parent and, asked for by name, must give an
    // empty answer, not secret.png.
    fs::create_directory_symlink(fs::absolute("outside"), "content/Tumbel/Levels/out");
    struct Case {
        std::string dir;
        std::string extension;
        // False means that no answer is sent at all. A missing folder is different: it is answered
        // with a count of 0.
        bool answered;
        std::vector<std::string> entries;
    };
    // In the first case the folders come before the files, each group in byte order, so "Zed"
    // precedes "alpha" and "B.png" precedes "a.b.png". Names that begin with a dot and the folder
    // v1.2 are left out. b.png exists in both trees and appears once, while c.png comes from the
    // overlay alone. "/Contents/Tumbel" shows that sharing the leading letters of "/Content" is
    // not enough.
    Case const cases[] = {
        {"/Content/Tumbel/Levels", "png", true, {"Zed", "alpha", "B.png", "a.b.png", "b.png", "c.png"}},
        {"/Content/Tumbel/Levels/alpha", "png", true, {"y.png"}},
        {"/Content/Tumbel/Levels", "txt", true, {"Zed", "alpha", "notes.txt"}},
        {"/Content/Tumbel/Levels/missing", "png", true, {}},
        {"/Content/Tumbel/Levels/out", "png", true, {}},
        {"/Content/Tumbel/Levels/..", "png", false, {}},
        {"/Content/../etc", "png", false, {}},
        {"/Contents/Tumbel", "png", false, {}},
        {"/etc", "png", false, {}},
        {"/Content/Tumbel/Levels", "p/ng", false, {}},
        {"/Content/Tumbel/Levels", "", false, {}},
    };
    Tumbel::GameSettings::ContentBasePath = "content";
    ListingReceiver receiver;
    for (Case const& c : cases) {
        receiver.answers.clear();
        Vostrel::PropertyList request;
        request.setValueForKey("dir", Vostrel::Property(c.dir));
        request.setValueForKey("extension", Vostrel::Property(c.extension));
        Vostrel::Message const message(Vostrel::MC_Game, Vostrel::MID_RequestDirectoryListing, request);
        // Refused requests are consumed as well; only the lack of an answer tells them apart.
        EXPECT_TRUE(messageRx_game(message)) << c.dir;
        ASSERT_EQ(c.answered ? 1u : 0u, receiver.answers.size()) << c.dir;
        if (!c.answered) {
            continue;
        }
        Vostrel::PropertyList const& answer = receiver.answers[0];
        // The answer is a flat property list: "count" and then the entries under the keys "0", "1"
        // and so on. The first case has count 6, with "Zed" under "0" and "c.png" under "5".
        ASSERT_EQ(static_cast<int>(c.entries.size()), answer["count"].asInt()) << c.dir;
        for (size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(c.entries[i], answer[std::to_string(i)].asString()) << c.dir << " " << i;
        }
    }
    // At most 1001 entries.
    for (int i = 0; i < 1010; ++i) {
        // Starting at 1000 gives every name four digits, so byte order equals number order. The
        // names run from o1000 to o2009.
        TestSupport::writeFile("content/Tumbel/Objects/o" + std::to_string(1000 + i) + ".hs", "x");
    }
    std::vector<std::string> entries;
    ASSERT_TRUE(Port::listEditorFolder("/Content/Tumbel/Objects", "hs", "content", "user", entries));
    ASSERT_EQ(Port::kMaxListingEntries, entries.size());
    EXPECT_EQ("o1000.hs", entries.front());
    // The first 1001 names in order end at 1000 + 1000. A folder is read in no fixed order, so
    // this holds only if the names are sorted before the list is cut.
    EXPECT_EQ("o2000.hs", entries.back());
    // TearDown resets the user folder only, so this test sets the content path itself.
    Tumbel::GameSettings::ContentBasePath = ".";
}

TEST(EditorStartTest, TheEditorOptionNamesALevelOrTheBrowser) {
    struct Case {
        std::vector<char const*> arguments;
        bool requested;
        char const* level;
    };
    // The third case puts another option and its value in front, so the whole command line has to
    // be searched. "--editors" must not pass as "--editor" with something after it.
    Case const cases[] = {{{"tumbel"}, false, ""},
                          {{"tumbel", "--editor"}, true, ""},
                          {{"tumbel", "--tvkit-exit-after", "3", "--editor=/Tumbel/Levels/lemons_01.png"}, true,
                           "/Tumbel/Levels/lemons_01.png"},
                          {{"tumbel", "--editors"}, false, ""}};
    for (Case const& c : cases) {
        // No null pointer closes this array, unlike the argv of main, so the parser has to go by
        // the count.
        std::vector<char*> argv;
        for (char const* a : c.arguments) {
            argv.push_back(const_cast<char*>(a));
        }
        Port::EditorStart const start = Port::parseEditorOption(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(c.requested, start.requested) << c.arguments.back();
        EXPECT_EQ(c.level, start.level) << c.arguments.back();
    }
    // A level outside the content folder is refused: the main menu opens.
    Port::installEditorStart({true, "/etc/passwd"});
    // Asserted because the next line calls the hook, which must not be empty.
    ASSERT_TRUE(Tumbel::ScreenSettings::hooks().openEditorAtStart);
    EXPECT_FALSE(Tumbel::ScreenSettings::hooks().openEditorAtStart());
    // The hooks are shared by the whole process, so the hook is removed for the tests that follow.
    Tumbel::ScreenSettings::hooks().openEditorAtStart = nullptr;
}
