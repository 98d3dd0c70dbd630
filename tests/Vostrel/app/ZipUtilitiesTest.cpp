/*
 * Feeds ZipUtilities archive descriptions and checks what gets refreshed, run and deleted. The
 * fixture swaps the refresh hooks for lambdas that append a line to mCalls, and opens a small
 * database for the SQL scripts to work on. Files are placed both inside and outside the store
 * folder, so the tests can tell an accepted path from a refused one. Hooks and connection are
 * static and are put back after each test of the fixture.
 */
#include "tests/Vostrel/core/DatabaseTestSupport.h"

#include "Vostrel/app/ZipUtilities.h"
#include "Vostrel/core/DatabaseManager.h"

#include <gtest/gtest.h>

#include <set>

using namespace Vostrel;

namespace {

class ZipUtilitiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        DbTest::makeDatabase("game.db", "CREATE TABLE Items (Name TEXT);");
        ASSERT_TRUE(DatabaseManager::openDatabase("game.db"));
        // The lambda holds a pointer to this fixture, while the hooks are static and live on;
        // TearDown therefore has to replace them.
        ZipUtilities::mRefreshHooks.refreshSound = [this](std::string const& p, bool reload, int group) {
            // Gives lines such as "sound /Tumbel/Audio/a.wav reload -1", with the group at the
            // end.
            mCalls.push_back("sound " + p + (reload ? " reload " : " ") + std::to_string(group));
        };
        ZipUtilities::mRefreshHooks.refreshStreamedTrack = [this](std::string const& p, int group) {
            mCalls.push_back("track " + p + " " + std::to_string(group));
        };
        ZipUtilities::mRefreshHooks.reloadTextureFromDisk = [this](std::string const& p) {
            mCalls.push_back("texture " + p);
        };
        ZipUtilities::mRefreshHooks.reloadTextureAtlas = [this](std::string const& p) {
            mCalls.push_back("atlas " + p);
        };
    }
    void TearDown() override {
        DatabaseManager::closeDatabase();
        // Empty hooks take the place of the lambdas, which would otherwise point at a destroyed
        // fixture.
        ZipUtilities::mRefreshHooks = ZipUtilities::ContentRefreshHooks();
    }

    int items() { return DatabaseManager::numResults("*", "Items", ""); }

    DbTest::ScratchFolder mFolder;
    std::vector<std::string> mCalls;
};

std::string const kStore = "./TELD/Content";

} // namespace

TEST_F(ZipUtilitiesTest, InstallsWhatTheDescriptionListsInsideTheStoreFolder) {
    DbTest::LogCapture log;
    DbTest::writeFile(kStore + "/update.sql", "INSERT INTO Items VALUES ('new');");
    // The first insert works and the second names a missing table, so the 'half' row has to be
    // rolled back.
    DbTest::writeFile(kStore + "/bad.sql",
                      "INSERT INTO Items VALUES ('half');\nINSERT INTO Nope VALUES (1);");
    // Lies two levels above the store folder. The description names it once through "../../" and
    // once by its absolute path, and both have to be refused.
    DbTest::writeFile("escape.sql", "INSERT INTO Items VALUES ('escaped');");
    // The last two names differ in what is missing: nover.dat has no .ver file, while nonum.dat
    // has one without a number.
    for (char const* name : {"old.txt", "rel.txt", "v5.dat", "v4.dat", "nover.dat", "nonum.dat"}) {
        DbTest::writeFile(kStore + "/" + name, "x");
    }
    DbTest::writeFile(kStore + "/v5.ver", "<Version number=\"5\"/>");
    DbTest::writeFile(kStore + "/v4.ver", "<Version number=\"4\"/>");
    DbTest::writeFile(kStore + "/nonum.ver", "<Version/>");
    DbTest::writeFile("outside.txt", "keep");
    std::string absolute = mFolder.path() + "/absolute.txt";
    DbTest::writeFile(absolute, "keep");

    DbTest::writeFile("desc.xml", R"(<ArchiveDescription><Wrapper><Files>
  <Sounds><Sound path="/Tumbel/Audio/a.wav" reload="1"/><Sound path="/Tumbel/../../x.wav"/><Sound/></Sounds>
  <Textures><Texture path="/t1.png"/><Texture path="/t2.png" reload="1"/></Textures>
  <Atlases><Atlas path="/a1.imagelist"/><Atlas path="/a2.imagelist" reload="0"/></Atlases>
  <StreamedTracks><Track path="/music.ogg"/><Track path="/../../x.ogg"/></StreamedTracks>
  <SQLScripts><Script path="update.sql"/><Script path="bad.sql"/><Script path="../../escape.sql"/>
    <Script path=")" + mFolder.path() +
                                      R"(/escape.sql"/></SQLScripts>
  <Unknown><Sound path="/ignored.wav"/></Unknown>
</Files></Wrapper>
<Files><Sounds><Sound path="/second.wav"/></Sounds></Files>
<DeleteFiles>
  <DeleteFile path="old.txt"/>
  <DeleteFile path="/rel.txt" relative="0"/>
  <DeleteFile path="../../outside.txt" relative="1"/>
  <DeleteFile path=")" + absolute + R"("/>
  <DeleteFile path="v5.dat" version="5"/>
  <DeleteFile path="v4.dat" version="5"/>
  <DeleteFile path="nover.dat" version="5"/>
  <DeleteFile path="nonum.dat" version="5"/>
</DeleteFiles></ArchiveDescription>)");

    // The leading slash is taken from the working folder, so this reads desc.xml there. The last
    // argument decides whether the description is deleted afterwards; false keeps it.
    ZipUtilities::LoadArchiveDescription("/desc.xml", kStore, false);

    // A texture is refreshed when reload="1" asks for it, an atlas unless reload="0" forbids it.
    // Sounds keep their path as written, while tracks get the store folder in front. Entries with
    // no path or one that climbs out are dropped, and so are the Unknown group and the second
    // Files block.
    EXPECT_EQ(mCalls, (std::vector<std::string>{"sound /Tumbel/Audio/a.wav reload -1", "texture /t2.png",
                                                "atlas /a1.imagelist", "track ./TELD/Content/music.ogg -1"}));
    // The good script ran and was removed; the failing one left nothing and stays.
    EXPECT_EQ(DatabaseManager::numResults("*", "Items", "Name = ?", SqlValues{"new"}), 1);
    // The single row is 'new'; a count above one would mean that 'half' or 'escaped' got in.
    EXPECT_EQ(items(), 1);
    EXPECT_FALSE(DbTest::exists(kStore + "/update.sql"));
    EXPECT_TRUE(DbTest::exists(kStore + "/bad.sql"));
    EXPECT_TRUE(DbTest::exists("escape.sql"));

    EXPECT_FALSE(DbTest::exists(kStore + "/old.txt"));
    // With the relative attribute present, the leading slash of "/rel.txt" is counted from the
    // store folder, even though its value is "0".
    EXPECT_FALSE(DbTest::exists(kStore + "/rel.txt"));
    EXPECT_TRUE(DbTest::exists("outside.txt"));
    EXPECT_TRUE(DbTest::exists(absolute));
    // Only a file whose version is known to be older goes.
    EXPECT_TRUE(DbTest::exists(kStore + "/v5.dat"));
    // Version 4 is below the 5 in the description, so the file goes. An equal version stays, and
    // so does one that can't be read.
    EXPECT_FALSE(DbTest::exists(kStore + "/v4.dat"));
    EXPECT_TRUE(DbTest::exists(kStore + "/nover.dat"));
    EXPECT_TRUE(DbTest::exists(kStore + "/nonum.dat"));
    // Deleting a file leaves its .ver file in place.
    EXPECT_TRUE(DbTest::exists(kStore + "/v4.ver"));
    EXPECT_TRUE(DbTest::exists("desc.xml"));
    EXPECT_TRUE(log.contains("refused"));
}

TEST_F(ZipUtilitiesTest, AWrongRootInstallsNothing) {
    DbTest::writeFile(kStore + "/old.txt", "x");
    DbTest::writeFile("desc.xml", "<Other><DeleteFiles><DeleteFile path=\"old.txt\"/></DeleteFiles></Other>");
    ZipUtilities::LoadArchiveDescription("/desc.xml", kStore, false);
    EXPECT_TRUE(DbTest::exists("desc.xml"));
    // The wrong root stops the installation but not the removal of the description, which the last
    // argument now asks for.
    ZipUtilities::LoadArchiveDescription("/desc.xml", kStore, true);
    EXPECT_FALSE(DbTest::exists("desc.xml"));
    EXPECT_TRUE(DbTest::exists(kStore + "/old.txt"));
    EXPECT_TRUE(mCalls.empty());
    // A missing description is no error.
    ZipUtilities::LoadArchiveDescription("/none.xml", kStore, true);
}

// Needs neither database nor hooks, so it runs without the fixture; the store folder is a static
// that it sets itself.
TEST(ZipUtilitiesPaths, ResolveInsideTheStoreOrRefuse) {
    ZipUtilities::mUserStoreBasePath = "./TELD/Content";
    struct Case {
        std::string path;
        bool storeRelative;
        bool accepted;
        std::string resolved;
    } cases[] = {
        {"a/b.txt", false, true, "./TELD/Content/a/b.txt"},
        {"/a.txt", true, true, "./TELD/Content/a.txt"},
        {"a.txt", true, true, "./TELD/Content/a.txt"},
        {"/etc/x", false, false, ""},
        {"../../x", false, false, ""},
        {"a/../../x", true, false, ""},
        {"", true, false, ""},
    };
    // With storeRelative set, a leading slash counts from the store, so "/a.txt" is accepted;
    // without it "/etc/x" is absolute and refused. "a/../../x" steps back to the store with its
    // first ".." and out of it with the second.
    for (auto const& c : cases) {
        std::string out;
        EXPECT_EQ(ZipUtilities::_resolveInStore(c.path, c.storeRelative, out), c.accepted) << c.path;
        // The output path is compared for accepted cases alone; a refused one promises nothing
        // about it.
        if (c.accepted) {
            EXPECT_EQ(out, c.resolved);
        }
    }
    EXPECT_EQ(ZipUtilities::_versionFilePath("./TELD/Content/file"), "./TELD/Content/file.ver");
    // The last extension alone is replaced, so "a.b.dat" gives "a.b.ver". In the line above, the
    // dot that starts the folder path must not be mistaken for an extension.
    EXPECT_EQ(ZipUtilities::_versionFilePath("./TELD/Content/a.b.dat"), "./TELD/Content/a.b.ver");
}
