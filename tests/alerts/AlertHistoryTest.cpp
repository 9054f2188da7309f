/*
 * Tests AlertHistory, which writes fired alerts to an SQLite file in the background and answers
 * day queries through a callback. The cases cover field round-trips and newest-first order, and
 * the pruning of days before the kept date at open. They also cover setting a damaged file aside,
 * holding records while another connection locks the database, and a folder that cannot hold the
 * file. Further tests check that the model's alert listeners receive the announcement mode, and
 * cover the CSV export. The helpers turn the asynchronous QueryDay into a blocking call and poll
 * for background progress.
 */
#include "tests/support/RecordingPorts.h"

#include "client/core/alerts/AlertHistory.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

namespace {

AlertRecord record(const std::string& time, const std::string& code, const std::string& text)
{
    // Only time, code and text vary. The name is "名称" plus the code, so a test can tell records
    // apart by name.
    return {time, code, "名称" + code, text, "10.00", "5.00%", "弹窗"};
}

// The day's records as the worker answers them.
std::vector<AlertRecord> day(AlertHistory& history, const std::string& d, bool* ok = nullptr)
{
    // The promise blocks the test until QueryDay's callback runs, whatever thread that is. A
    // callback that never runs would wait forever.
    std::promise<std::pair<std::vector<AlertRecord>, bool>> answer;
    history.QueryDay(d, [&answer](std::vector<AlertRecord> records, bool good) {
        answer.set_value({std::move(records), good});
    });
    auto result = answer.get_future().get();
    if (ok)
        *ok = result.second;
    return result.first;
}

std::vector<std::string> texts(const std::vector<AlertRecord>& records)
{
    std::vector<std::string> out;
    for (const AlertRecord& r : records)
        out.push_back(r.text);
    return out;
}

// Polls, without asserting how long it takes.
bool eventually(const std::function<bool()>& done)
{
    // Polls up to 3000 times at 10 ms, about 30 s in all, and returns one final check.
    for (int i = 0; i < 3000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(AlertHistoryTest, KeepsEveryFieldAndListsADayNewestFirst)
{
    TempFolder dir;
    // The second argument is the first day kept. Every record here falls after 2026-02-07, so none
    // are pruned.
    AlertHistory history(dir.file("AlertHistory.db"), "2026-02-07");
    history.Record(record("2026-03-09 09:35:10", "600000", "涨幅达到：5%"));
    history.Record(record("2026-03-09 10:01:00", "600000", "涨停"));
    history.Record(record("2026-03-10 09:31:00", "000001", "跌停"));
    bool ok = false;
    const auto monday = day(history, "2026-03-09", &ok);
    EXPECT_TRUE(ok);
    // Within 2026-03-09 the 10:01 record comes before the 09:35 one; the 2026-03-10 record is
    // excluded.
    EXPECT_EQ(texts(monday), (std::vector<std::string>{"涨停", "涨幅达到：5%"}));
    const AlertRecord& r = monday.back();
    EXPECT_EQ(r.time, "2026-03-09 09:35:10");
    EXPECT_EQ(r.code, "600000");
    EXPECT_EQ(r.name, "名称600000");
    EXPECT_EQ(r.price, "10.00");
    EXPECT_EQ(r.change, "5.00%");
    EXPECT_EQ(r.how, "弹窗");
    EXPECT_TRUE(day(history, "2026-03-11").empty());
}

TEST(AlertHistoryTest, DaysBeforeTheKeptPeriodGoWhenTheDatabaseOpens)
{
    TempFolder dir;
    const std::string path = dir.file("AlertHistory.db");
    {
        // Opening with 2000-01-01 prunes nothing, and Flush writes both records before the scope
        // ends.
        AlertHistory history(path, "2000-01-01");
        history.Record(record("2026-02-06 10:00:00", "600000", "old"));
        history.Record(record("2026-02-07 10:00:00", "600000", "kept"));
        history.Flush();
    }
    const LocalTime now{2026, 3, 9, 9, 35, 0};
    // March 9 minus 9 days is February 28, and 21 more days back gives February 7, so 30 days
    // lands on 2026-02-07.
    EXPECT_EQ(DayBefore(now, 30), "2026-02-07");
    AlertHistory history(path, DayBefore(now, 30));
    // February 6 lies before the kept day and is removed when this second history opens.
    EXPECT_TRUE(day(history, "2026-02-06").empty());
    EXPECT_EQ(texts(day(history, "2026-02-07")), std::vector<std::string>{"kept"});
}

TEST(AlertHistoryTest, ADamagedDatabaseIsKeptAsideAndANewOneBegins)
{
    TempFolder dir;
    const std::string path = dir.file("AlertHistory.db");
    // 4096 'x' bytes are not a valid SQLite file, so opening treats it as damaged.
    const std::string garbage(4096, 'x');
    std::ofstream(path, std::ios::binary) << garbage;
    AlertHistory history(path, "2000-01-01");
    history.Record(record("2026-03-09 09:35:00", "600000", "涨停"));
    EXPECT_EQ(texts(day(history, "2026-03-09")), std::vector<std::string>{"涨停"});
    // The original bytes survive unchanged under ".damaged", while a new database takes the path.
    EXPECT_EQ(readFile(path + ".damaged"), garbage);
}

TEST(AlertHistoryTest, ALockedDatabaseHoldsNothingUpAndIsWrittenOnceFree)
{
    TempFolder dir;
    const std::string path = dir.file("AlertHistory.db");
    {
        AlertHistory history(path, "2000-01-01");
        history.Flush();
        // "first" is not flushed, yet it appears at the end of the test, so closing the history
        // writes it.
        history.Record(record("2026-03-09 09:30:00", "600000", "first"));
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // An exclusive transaction on another connection keeps AlertHistory from writing.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    AlertHistory history(path, "2000-01-01");
    history.Record(record("2026-03-09 09:35:00", "600000", "while locked"));
    history.Flush();
    // Flush returns while the record is still pending instead of blocking on the lock.
    EXPECT_EQ(history.Pending(), 1u);

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // After the commit the worker retries on its own; no further Record or Flush call is needed.
    EXPECT_TRUE(eventually([&] { return history.Pending() == 0; }));
    EXPECT_EQ(texts(day(history, "2026-03-09")),
              (std::vector<std::string>{"while locked", "first"}));
}

TEST(AlertHistoryTest, AFolderThatCannotHoldTheDatabaseLosesNoAlertFlow)
{
    TempFolder dir;
    // The "missing" subfolder is never created, so the database cannot open. Record still returns,
    // the query reports ok false, and the record stays pending.
    AlertHistory history(dir.file("missing/AlertHistory.db"), "2000-01-01");
    history.Record(record("2026-03-09 09:35:00", "600000", "涨停"));
    bool ok = true;
    EXPECT_TRUE(day(history, "2026-03-09", &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(history.Pending(), 1u);
}

TEST(AlertHistoryTest, EveryFiredAlertReachesTheListenersWithHowItWasAnnounced)
{
    ModelFixture f;
    std::vector<std::string> heard;
    f.model.AddAlertListener([&heard](const WarningMsgInfo& msg, const std::string& how) {
        heard.push_back(msg.strCode + " " + msg.strName + " " + msg.strText + " " + msg.strPrice +
                        " " + msg.strChange + " " + (msg.bLimitMove ? "limit " : "") + how);
    });
    f.model.SetSelfStocks("600000|000001");
    // Icon check 1 announces in the tray ("托盘") and 0 as a popup ("弹窗"). 600000 moving from 10 to
    // 11 at 10.00% is a limit-up and sets bLimitMove. 000001 at 5.00% meets the 5% rise condition.
    f.model.Warnings().SetIconCheck(1);
    f.model.RefreshSelfStockInfo("600000|浦发银行|10|0|1|1");
    f.model.RefreshSelfStockInfo("600000|浦发银行|11|10.00|1|1");
    f.model.Warnings().SetIconCheck(0);
    f.model.RefreshSelfStockInfo("000001|平安银行|10|0|1|1");
    f.model.RefreshSelfStockInfo("000001|平安银行|10.5|5.00|1|1");
    EXPECT_EQ(heard, (std::vector<std::string>{"600000 浦发银行 涨停 11 10.00% limit 托盘",
                                               "000001 平安银行 涨幅达到：5% 10.5 5.00% 弹窗"}));
    // The front of the message queue is 600000's tray alert, and the record takes its time from
    // the given LocalTime to the second.
    const AlertRecord r = RecordOfAlert(f.model.Warnings().lstWarningMsg().front(), "托盘",
                                        LocalTime{2026, 3, 9, 9, 35, 7});
    EXPECT_EQ(r.time, "2026-03-09 09:35:07");
    EXPECT_EQ(r.code, "600000");
}

TEST(AlertHistoryTest, CsvOpensInASpreadsheetAsWritten)
{
    // The comma in a name and the quotes in a text force quoting, with inner quotes doubled. The
    // output starts with a UTF-8 BOM and each row ends in CRLF. In the second row, cells starting
    // with =, @, + or - get a leading apostrophe, except the change column, which keeps "+5%" and
    // "-5.00%" as written.
    const std::vector<AlertRecord> records = {
        {"2026-03-09 09:35:00", "600000", "浦发,银行", "价格达到：\"10\"", "10.00", "-5.00%",
         "弹窗"},
        {"2026-03-09 09:36:00", "=cmd", "@x", "+A1", "-1+1", "+5%", "托盘"},
    };
    EXPECT_EQ(
        AlertHistoryCsv(records),
        "\xEF\xBB\xBF时间,代码,名称,预警内容,价格,涨跌幅,提醒方式\r\n"
        "2026-03-09 09:35:00,600000,\"浦发,银行\",\"价格达到：\"\"10\"\"\",10.00,-5.00%,弹窗\r\n"
        "2026-03-09 09:36:00,'=cmd,'@x,'+A1,'-1+1,+5%,托盘\r\n");
}
