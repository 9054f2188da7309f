/*
 * Drives the alert history dialog of a real frame. Two quote refreshes each fire an alert: the
 * first while pop-ups are on, the second after the model is switched to tray mode, so the two rows
 * differ in how they were announced. The test checks the listing order, that changing the day
 * reloads the table, that a double click hands the stock to the diagnosis panel, and the CSV
 * export through an injected file chooser, including a cancelled choice and a folder that cannot
 * be written.
 */
#include "AlertWindowsFixture.h"

#include "client/windows/AlertHistoryDlg.h"
#include "client/windows/BriefDlg.h"

#include <QDateEdit>
#include <QTableWidget>
#include <QTest>

#include <fstream>
#include <sstream>

namespace {

// A missing item reads as "" so that a row compares cell by cell without a null dereference.
std::vector<std::string> row(QTableWidget* table, int r)
{
    std::vector<std::string> cells;
    for (int c = 0; c < table->columnCount(); ++c)
        cells.push_back(table->item(r, c) ? table->item(r, c)->text().toStdString() : "");
    return cells;
}

} // namespace

TEST(AlertHistoryDlg, ListsTodaysAlertsNewestFirstShowsAStockAndExports)
{
    FrameFixture f("WarnSet.bIconCheck=0;WarnSet.bSoundCheck=0");
    f.model().SetSelfStocks("600000|000001");
    f.model().RefreshSelfStockInfo("600000|浦发银行|10.00|0.10|1.0|0.5");
    f.model().RefreshSelfStockInfo("000001|平安银行|12.00|0.10|1.0|0.5");
    f.model().RefreshSelfStockInfo("600000|浦发银行|10.55|5.50|1.0|0.5");
    // Turning on the icon check makes the next alert a tray alert, which shows in the last column
    // of its row.
    f.model().Warnings().SetIconCheck(1);
    f.model().RefreshSelfStockInfo("000001|平安银行|13.20|10.00|1.0|0.5");

    ASSERT_NE(f.windows.history, nullptr);
    f.windows.history->ShowAgain();
    auto& dlg = *static_cast<CAlertHistoryDlg*>(f.windows.history->Widget());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.DayPicker()->date(), QDate(2026, 12, 11)); // the frame's clock
    // Rows arrive after the dialog has loaded them, so the test waits until Waiting() reports zero
    // and both rows are in the table.
    ASSERT_TRUE(WaitFor([&] { return dlg.Waiting() == 0 && dlg.Table()->rowCount() == 2; }));
    // Both fired in the same second: the later one is listed first.
    EXPECT_EQ(row(dlg.Table(), 0), (std::vector<std::string>{"10:31:00", "000001", "平安银行",
                                                             "涨停", "13.20", "10.00%", "托盘"}));
    EXPECT_EQ(row(dlg.Table(), 1),
              (std::vector<std::string>{"10:31:00", "600000", "浦发银行", "涨幅达到：5%", "10.55",
                                        "5.50%", "弹窗"}));
    EXPECT_EQ(dlg.Status(), QStringLiteral("共 2 条预警"));

    // Another day has none.
    dlg.DayPicker()->setDate(QDate(2026, 12, 10));
    ASSERT_TRUE(WaitFor([&] { return dlg.Waiting() == 0; }));
    EXPECT_EQ(dlg.Table()->rowCount(), 0);
    // Switching back to the fixed clock's day reloads the same two rows.
    dlg.DayPicker()->setDate(QDate(2026, 12, 11));
    ASSERT_TRUE(WaitFor([&] { return dlg.Waiting() == 0 && dlg.Table()->rowCount() == 2; }));

    // A double click shows the stock in the diagnosis panel.
    auto& brief = *static_cast<CBriefDlg*>(f.windows.mainPanel->Widget());
    QWidget* cell = dlg.Table()->viewport();
    const QRect second = dlg.Table()->visualItemRect(dlg.Table()->item(1, 2));
    // The name cell of the second row is clicked first and then double-clicked.
    QTest::mouseClick(cell, Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(cell, Qt::LeftButton, {}, second.center());
    EXPECT_EQ(brief.CurrentTab(), CBriefDlg::kDiagnStockTab);

    // Export: UTF-8 with its mark, the rows as listed; a cancelled choice writes nothing.
    const std::string csv = f.folder.path() + "/day.csv";
    // The suggested file name ends with the day in yyyymmdd form; the chooser returns the path in
    // the test's folder.
    dlg.SetFileChooser([&](const QString& suggested) {
        EXPECT_TRUE(suggested.endsWith(QStringLiteral("预警记录-20261211.csv")));
        return QString::fromStdString(csv);
    });
    ASSERT_TRUE(dlg.ExportCsv());
    std::ifstream in(csv, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The UTF-8 byte-order mark comes before the header. Each row begins with the full date and
    // time and ends with CRLF.
    EXPECT_EQ(text.str().rfind("\xEF\xBB\xBF时间,代码,名称", 0), 0u);
    EXPECT_NE(text.str().find("2026-12-11 10:31:00,000001,平安银行,涨停,13.20,10.00%,托盘\r\n"),
              std::string::npos);
    // An empty path counts as a cancelled choice: ExportCsv returns false.
    dlg.SetFileChooser([](const QString&) { return QString(); });
    EXPECT_FALSE(dlg.ExportCsv());

    // A folder that cannot take the file: a message, no crash.
    BoxRecorder boxes;
    // A path inside a folder that does not exist makes export fail with exactly one message box,
    // which BoxRecorder answers and keeps.
    dlg.SetFileChooser([&](const QString&) {
        return QString::fromStdString(f.folder.path() + "/missing/day.csv");
    });
    EXPECT_FALSE(dlg.ExportCsv());
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0].rfind("导出失败：", 0), 0u);
    dlg.hide();
}
