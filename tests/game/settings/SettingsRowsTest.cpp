// Settings rows and player events: read, written, and never created.
#include "SettingsTestSupport.h"

using Tumbel::GameSettings;
using namespace SettingsTest;

namespace {

// Extends the shared fixture with a row counter, so a test can tell a write that was refused from
// one that quietly inserted a row.
class SettingsRowsTest : public GameDatabaseTest {
protected:
    // Table and column names are joined into the SQL because placeholders can bind only values;
    // the key itself is bound. Pass only fixed identifiers for the first two arguments.
    static int rows(std::string const& table, std::string const& keyColumn, std::string const& key) {
        return readInt("SELECT COUNT(*) FROM " + table + " WHERE " + keyColumn + " = ?",
                       Vostrel::SqlValues{key});
    }
};

TEST_F(SettingsRowsTest, SettingsReadAndWritten) {
    EXPECT_FALSE(GameSettings::getCloudSyncSetting());
    EXPECT_TRUE(GameSettings::setCloudSyncSetting(true));
    EXPECT_TRUE(GameSettings::getCloudSyncSetting());
    EXPECT_TRUE(GameSettings::setCloudSyncSetting(false));
    EXPECT_FALSE(GameSettings::getCloudSyncSetting());
    // Writes past the setter: a stored 7 still reads as true, so any check for exactly 1 in the
    // getter would fail here.
    exec("UPDATE Settings SET Value = 7 WHERE Name = 'CloudSync'");
    EXPECT_TRUE(GameSettings::getCloudSyncSetting());

    EXPECT_EQ(GameSettings::getAllowFacebookPublishing(), 0);
    // Unlike the switch above, this setting keeps its number: 5 must come back as 5, not as 1.
    EXPECT_TRUE(GameSettings::setAllowFacebookPublishing(5));
    EXPECT_EQ(GameSettings::getAllowFacebookPublishing(), 5);

    EXPECT_FALSE(GameSettings::hasPromptedForCloudSync());
    EXPECT_TRUE(GameSettings::setPromptedForCloudSync(true));
    EXPECT_TRUE(GameSettings::hasPromptedForCloudSync());
}

TEST_F(SettingsRowsTest, MissingRowsAreNotCreated) {
    exec("DELETE FROM Settings WHERE Name IN ('AllowFacebookPublishing', 'CloudSync')");
    exec("DELETE FROM UserData");
    // Capturing has to start before the calls, since the last check looks for the missing
    // setting's name in what they logged.
    DbTest::LogCapture log;

    // -1 tells a missing row from a stored 0. The boolean getters below have no such third value
    // and answer false.
    EXPECT_EQ(GameSettings::getAllowFacebookPublishing(), -1);
    EXPECT_FALSE(GameSettings::setAllowFacebookPublishing(1));
    EXPECT_FALSE(GameSettings::getCloudSyncSetting());
    EXPECT_FALSE(GameSettings::setCloudSyncSetting(true));
    EXPECT_FALSE(GameSettings::hasPromptedForCloudSync());
    EXPECT_FALSE(GameSettings::setPromptedForCloudSync(true));
    EXPECT_FALSE(GameSettings::setLanguageInDB());

    EXPECT_EQ(rows("Settings", "Name", "AllowFacebookPublishing"), 0);
    EXPECT_EQ(rows("Settings", "Name", "CloudSync"), 0);
    EXPECT_EQ(readInt("SELECT COUNT(*) FROM UserData"), 0);
    EXPECT_TRUE(log.contains("AllowFacebookPublishing"));
}

TEST_F(SettingsRowsTest, PreferredLanguageStoresTheLanguageName) {
    Vostrel::TextManager::mCurrentLanguage = Vostrel::ITALIAN;
    EXPECT_TRUE(GameSettings::setLanguageInDB());
    // The language is static state, so it is put back before the checks; the row read next must
    // still hold the name stored under Italian.
    Vostrel::TextManager::mCurrentLanguage = Vostrel::ENGLISH_NTSC;
    EXPECT_EQ(readText("SELECT EventStringValue FROM UserData WHERE EventName = 'PreferredLanguage'"),
              "ITALIAN");
    // The name belongs in the string column alone. As readInt gives -1 when no row matches, 0 also
    // shows that the row exists.
    EXPECT_EQ(readInt("SELECT EventValue FROM UserData WHERE EventName = 'PreferredLanguage'"), 0);
}

} // namespace
