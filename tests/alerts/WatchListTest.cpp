/*
 * Exercises the watch-list edits of MainFrameModel: adding, deleting, removing, looking up
 * entries, and persisting the list. Each request is answered through the fixture's `server`, which
 * can accept, refuse or hold its answer until `server.answer` is called. The `log` records every
 * port call in order as text, such as "write <list>", "reload <list>", "delete <code>" or "message
 * <text>", so a test can check what was sent and in what sequence. `stored()` reads back what
 * reached the self-stock ini, which holds only changes the server accepted.
 */
#include "tests/support/RecordingPorts.h"

#include "base/ini/IniFile.h"
#include "client/core/model/WatchList.h"

#include <gtest/gtest.h>

namespace {

// Takes `model`, `paths`, `log` and `server` from ModelFixture.
struct WatchListTest : ModelFixture, ::testing::Test
{
    std::string stored() const
    {
        return Ini::ReadString(paths.selfStockIni, "SelfStock", "num", "<none>",
                               WatchList::kCapacity);
    }
};

} // namespace

TEST_F(WatchListTest, AddingStoresSendsReloadsAndConfirms)
{
    // The space is dropped: "600 000" is kept and stored as "600000". The result 1 means the
    // server took the change.
    EXPECT_EQ(model.AddStarToSelfStock("600 000"), 1);
    EXPECT_EQ(model.SelfStocks(), "600000");
    EXPECT_EQ(stored(), "600000");
    // The server write comes first, and only then the reload and the confirmation.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"write 600000", "reload 600000",
                                                   "message 自选股添加成功！"}));
}

TEST_F(WatchListTest, EntriesOfTheSpecialCodes)
{
    struct Case
    {
        std::string before, text, after, message;
    };
    // A code followed by a name, such as "000001上证指数", becomes an index entry "i000001", and
    // "399300" becomes one even without a name. The stock 000001 and the index i000001 are
    // separate entries. Text shorter than six characters, or a name with no code, is ignored with
    // no message.
    const Case cases[] = {
        {"", "000001", "000001", "自选股添加成功！"},
        {"000001", "000001上证指数", "000001|i000001", "自选股添加成功！"},
        {"000001|i000001", "000001", "000001|i000001", "请不要重复添加！"},
        // The index entry moves to the end while the stock is tested for.
        {"i000001|600000", "000001", "600000|i000001|000001", "自选股添加成功！"},
        {"600000", "399001深证成指", "600000|i399001", "自选股添加成功！"},
        {"i399001", "399001", "i399001", "请不要重复添加！"},
        {"600000", "399300", "600000|i399300", "自选股添加成功！"},
        {"600000|000002", "6000", "600000|000002", ""}, // too short: nothing at all
        {"600000", "上证指数", "600000", ""},           // four characters
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before + " + " + c.text);
        model.SetSelfStocks(c.before);
        log.clear();
        model.AddStarToSelfStock(c.text);
        EXPECT_EQ(model.SelfStocks(), c.after);
        // An empty expected message means nothing may reach any port, not even a message.
        if (c.message.empty()) {
            EXPECT_TRUE(log.calls.empty());
        } else {
            EXPECT_TRUE(log.has("message " + c.message));
        }
    }
}

// A refused write still keeps the entry in memory, so the next accepted change writes the whole
// list, "600000|000002".
TEST_F(WatchListTest, RefusedWriteKeepsTheEntryForTheNextChange)
{
    server.accept = false;
    EXPECT_EQ(model.AddStarToSelfStock("600000"), 0);
    EXPECT_TRUE(log.has("message 自选股添加失败"));
    EXPECT_EQ(model.SelfStocks(), "600000");
    EXPECT_EQ(stored(), "<none>");
    EXPECT_FALSE(log.has("reload 600000"));

    server.accept = true;
    log.clear();
    EXPECT_EQ(model.AddStarToSelfStock("000002"), 1);
    EXPECT_TRUE(log.has("write 600000|000002"));
    EXPECT_EQ(stored(), "600000|000002");
}

// Each index entry has 7 bytes, so 299 entries with 298 separators make 2 391 bytes; adding
// "|i399001" gives 300 entries in 2 399 bytes.
TEST_F(WatchListTest, AFullListRefusesMoreEntriesAndReadsBackWhole)
{
    // 299 indexes: one more makes the longest list there is, 300 entries in 2 399 bytes.
    std::string list = "i600000";
    for (int i = 1; i < 299; ++i)
        list += "|i" + std::to_string(600000 + i);
    model.SetSelfStocks(list);
    EXPECT_EQ(model.AddStarToSelfStock("399001深证成指"), 1);
    ASSERT_EQ(stored().size(), 2399u);
    // Reloading from the ini proves that the full 2 399 bytes were stored and read back whole.
    model.LoadSelfStocks();
    EXPECT_EQ(model.SelfStocks(), list + "|i399001");

    log.clear();
    // A full list is refused before any write, with only the capacity message.
    EXPECT_EQ(model.AddStarToSelfStock("000002"), 0);
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"message 自选股数量已达上限，请先删除部分股票"}));
    EXPECT_EQ(stored(), list + "|i399001");

    // Entries count, not only bytes: no more than 300 short entries either.
    std::string shortList = "600000";
    for (int i = 1; i < 301; ++i)
        shortList += "|" + std::to_string(600000 + i);
    EXPECT_FALSE(WatchList::FitsCapacity(shortList));
    EXPECT_TRUE(WatchList::FitsCapacity(shortList.substr(0, shortList.rfind('|'))));
}

// Deleting a stock removes its quote record, the alert conditions kept under its name in the
// warn-set ini, and its ticker item. The remaining list is then sent, and the index i000001 is
// kept.
TEST_F(WatchListTest, DeletingDropsRecordConditionsTickerAndEntry)
{
    model.SetSelfStocks("i000001|000001|600000");
    ASSERT_TRUE(Ini::WriteString(paths.warnSetIni, "平安银行", "High", "12"));
    model.RefreshSelfStockInfo("000001|平安银行|11.2|0.5|1.0|0.3");
    ASSERT_NE(model.FindByCode("000001"), nullptr);
    log.clear();

    model.DeleteSelfStock("000001");
    EXPECT_EQ(model.FindByCode("000001"), nullptr);
    EXPECT_EQ(Ini::ReadString(paths.warnSetIni, "平安银行", "High", "gone"), "gone");
    EXPECT_EQ(model.SelfStocks(), "i000001|600000");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"ticker remove 000001", "delete 000001",
                                                   "reload i000001|600000"}));
    EXPECT_EQ(stored(), "i000001|600000");
}

// Without a quote record from RefreshSelfStockInfo, DeleteSelfStock does nothing to the list and
// makes no call.
TEST_F(WatchListTest, DeletingAStockWithoutQuotesDoesNothing)
{
    model.SetSelfStocks("600000|000002");
    model.DeleteSelfStock("600000");
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(model.SelfStocks(), "600000|000002");
}

// Only a whole entry matches. "000001" is not the same as "i000001", and "60000" is not a prefix
// match. Removing the only entry leaves an empty string.
TEST_F(WatchListTest, RemovingAnEntry)
{
    struct Case
    {
        std::string before, text;
        int result;
        std::string after;
    };
    const Case cases[] = {
        {"600000|000002|300750", "000002", 1, "600000|300750"},
        {"600000|000002|300750", "300750", 1, "600000|000002"},
        {"600000", "600000", 1, ""},
        {"i000001|000001", "i000001", 1, "000001"},
        {"i000001|600000", "000001", 0, "i000001|600000"}, // only whole entries count
        {"600000", "60000", 0, "600000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before + " - " + c.text);
        model.SetSelfStocks(c.before);
        EXPECT_EQ(model.RemoveFromWatchList(c.text), c.result);
        EXPECT_EQ(model.SelfStocks(), c.after);
    }
}

// After a refused delete, memory and the ini disagree: memory drops "000002" while the stored list
// keeps it.
TEST_F(WatchListTest, RefusedDeleteKeepsTheRemovalInMemoryOnly)
{
    ASSERT_TRUE(Ini::WriteString(paths.selfStockIni, "SelfStock", "num", "600000|000002"));
    model.LoadSelfStocks();
    server.accept = false;
    EXPECT_EQ(model.RemoveFromWatchList("000002"), 0);
    EXPECT_TRUE(log.has("message 删除失败"));
    EXPECT_EQ(model.SelfStocks(), "600000");
    EXPECT_EQ(stored(), "600000|000002");
}

TEST_F(WatchListTest, LookupsByCodeAndName)
{
    model.SetSelfStocks("600000|000002");
    model.RefreshSelfStockInfo("600000|浦发银行|8.1|0|1|0.2");
    model.RefreshSelfStockInfo("000002|万科A|7.5|0|1|0.2");
    // Names must match exactly, case included; codes must match in full.
    ASSERT_NE(model.FindByName("万科A"), nullptr);
    EXPECT_EQ(model.FindByName("万科A")->strCode, "000002");
    EXPECT_EQ(model.FindByName("万科a"), nullptr);
    EXPECT_EQ(model.FindByCode("600000")->strName, "浦发银行");
    EXPECT_EQ(model.FindByCode("60000"), nullptr);
}

// While one change waits for its answer, later requests are queued and return 1 without being
// sent. A queued add is checked for duplicates only when its turn comes.
TEST_F(WatchListTest, ChangesWaitForTheServersAnswerAndRunInOrder)
{
    server.defer = true;
    EXPECT_EQ(model.AddStarToSelfStock("600000"), 1);
    // Asked while the first waits: neither sent nor checked for duplicates yet.
    EXPECT_EQ(model.AddStarToSelfStock("600000"), 1);
    EXPECT_EQ(model.RemoveFromWatchList("600000"), 1);
    EXPECT_TRUE(model.WatchListChangePending());
    EXPECT_EQ(log.calls, (std::vector<std::string>{"write 600000"}));
    EXPECT_EQ(stored(), "<none>");

    // This answer completes the first add. The queued add is then refused as a duplicate at once,
    // and the delete is sent and waits for its own answer.
    server.answer(true);
    // The duplicate is found at once; the delete then goes to the server and waits.
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"write 600000", "reload 600000", "message 自选股添加成功！",
                                        "message 请不要重复添加！", "delete 600000"}));
    EXPECT_EQ(stored(), "600000");
    // The refused delete ends the queue, and the stored list keeps "600000".
    server.answer(false);
    EXPECT_EQ(log.calls.back(), "message 删除失败");
    EXPECT_FALSE(model.WatchListChangePending());
    EXPECT_EQ(stored(), "600000");
}

// If the model is destroyed before the server answers, the late answer stores and logs nothing.
TEST_F(WatchListTest, AnAnswerAfterTheModelIsGoneChangesNothing)
{
    server.defer = true;
    {
        MainFrameModel gone(paths, Ports(server));
        gone.AddStarToSelfStock("600000");
    }
    server.answer(true);
    EXPECT_EQ(stored(), "<none>");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"write 600000"}));
}
