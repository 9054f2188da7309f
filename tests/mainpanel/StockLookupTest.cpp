/*
 * Tests StockLookup against real SQLite files. ByPrefix lists stocks whose code, spell or name
 * starts with the typed text, and Exact matches one whole column value. The StockDb fixture builds
 * a small stockname table in a temporary file before each test. Other tests point the lookups at
 * missing, garbage or table-less files and check that databaseSound turns false and no file gets
 * created. Each result item is a codename with a leading space and a trailing line feed.
 */
#include "client/core/model/StockLookup.h"
#include "base/files/AtomicFile.h"

#include "tests/support/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using Items = std::vector<std::string>;

// A small stock table laid out as the page server builds it.
class StockDb : public ::testing::Test
{
protected:
    // NOCASE columns make the matches case-insensitive. The rows holding %, _ and quotes check
    // that typed text is never taken as SQL pattern or syntax. Six codes starting with 600 are one
    // more than kMaxItems.
    void SetUp() override
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(m_path.c_str(), &db), SQLITE_OK);
        const char* sql =
            "CREATE TABLE stockname(codename TEXT COLLATE NOCASE, spell TEXT COLLATE NOCASE,"
            " code TEXT COLLATE NOCASE, name TEXT COLLATE NOCASE);"
            "INSERT INTO stockname VALUES"
            "('600000 浦发银行','pfyh','600000','浦发银行'),"
            "('600004 白云机场','byjc','600004','白云机场'),"
            "('600006 东风汽车','dfqc','600006','东风汽车'),"
            "('600007 中国国贸','zggm','600007','中国国贸'),"
            "('600008 首创股份','scgf','600008','首创股份'),"
            "('600009 上海机场','shjc','600009','上海机场'),"
            "('000001 平安银行','payh','000001','平安银行'),"
            "('900001 A%B','a%b','900001','A%B'),"
            "('900002 AxB','axb','900002','AxB'),"
            "('900003 A_B','a_b','900003','A_B'),"
            "('900004 O''K','o''k','900004','O''K'),"
            "('900005 Q\"T','q\"t','900005','Q\"T'),"
            "('900006 浦发二号','pfeh','900006','浦发二号');"
            "CREATE INDEX s1 ON stockname(spell); CREATE INDEX s2 ON stockname(code);"
            "CREATE INDEX s3 ON stockname(name);";
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    TempFolder m_dir;
    // m_dir is declared first, so it already exists when m_path is initialised from it.
    std::string m_path = m_dir.file("meridex.db");
};

} // namespace

TEST_F(StockDb, PrefixListsAtMostFiveItemsOfCodename)
{
    struct Case
    {
        std::string text;
        Items items;
    };
    // Spaces anywhere in the typed text are dropped, so " p f " searches like "PF".
    const Case cases[] = {
        {"PF", {" 600000 浦发银行\n", " 900006 浦发二号\n"}},
        {" p f ", {" 600000 浦发银行\n", " 900006 浦发二号\n"}},
        {"浦发银", {" 600000 浦发银行\n"}},
        {"zz", {}},
        // Wildcards and quotes of the typed text match only themselves.
        {"a%", {" 900001 A%B\n"}},
        {"a_", {" 900003 A_B\n"}},
        {"%", {}},
        {"o'", {" 900004 O'K\n"}},
        {"q\"", {" 900005 Q\"T\n"}},
        {"'", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const StockLookup::Result r = StockLookup::ByPrefix(m_path, c.text);
        EXPECT_TRUE(r.databaseSound);
        // The database's own order decides which rows come first; it is not fixed.
        EXPECT_THAT(r.items, ::testing::UnorderedElementsAreArray(c.items));
    }
    // Six codes start with 600, so the list is cut at kMaxItems.
    const StockLookup::Result six = StockLookup::ByPrefix(m_path, "600");
    ASSERT_EQ(six.items.size(), StockLookup::kMaxItems);
    for (const std::string& item : six.items)
        EXPECT_THAT(item, ::testing::MatchesRegex(" 6000[0-9][0-9] .*\n"));
}

TEST_F(StockDb, ExactMatchesOneColumnWhole)
{
    // Exact takes the code or the spell, whatever its case; spaces in the text are dropped before
    // matching.
    EXPECT_EQ(StockLookup::Exact(m_path, "600000").items, Items{" 600000 浦发银行\n"});
    EXPECT_EQ(StockLookup::Exact(m_path, "PFYH").items, Items{" 600000 浦发银行\n"});
    EXPECT_EQ(StockLookup::Exact(m_path, "上海 机场").items, Items{" 600009 上海机场\n"});
    // A prefix of a code is no exact match.
    EXPECT_TRUE(StockLookup::Exact(m_path, "6000").items.empty());
    // '%' matches only itself, so A%B is found and AxB is not.
    EXPECT_TRUE(StockLookup::Exact(m_path, "a%b").items.size() == 1);
}

TEST(StockLookup, OnlySpacesTouchNoDatabase)
{
    TempFolder dir;
    // Text of spaces only returns before any file is opened: the database does not even exist
    // here, yet the result counts as sound.
    const StockLookup::Result r = StockLookup::ByPrefix(dir.file("meridex.db"), "   ");
    EXPECT_TRUE(r.databaseSound);
    EXPECT_TRUE(r.items.empty());
}

TEST(StockLookup, MissingOrDamagedDatabaseIsReportedAndNotCreated)
{
    TempFolder dir;
    const std::string missing = dir.file("meridex.db");
    EXPECT_FALSE(StockLookup::ByPrefix(missing, "600").databaseSound);
    EXPECT_FALSE(StockLookup::Exact(missing, "600000").databaseSound);
    struct stat st
    {
    };
    // Looking up a missing file leaves it missing.
    EXPECT_NE(::stat(missing.c_str(), &st), 0);

    const std::string garbage = dir.file("garbage.db");
    // A file that is not SQLite is reported as damaged, not treated as an empty result.
    ASSERT_TRUE(AtomicWriteFile(garbage, std::string(4096, 'x')));
    EXPECT_FALSE(StockLookup::ByPrefix(garbage, "600").databaseSound);

    const std::string noTable = dir.file("empty.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(noTable.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE other(x)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // A valid database without the stockname table counts as damaged too.
    const StockLookup::Result r = StockLookup::ByPrefix(noTable, "600");
    EXPECT_FALSE(r.databaseSound);
    EXPECT_TRUE(r.items.empty());
}
