// Pages of the panels' own origin that misbehave: boxes they cause and bursts of calls.
#include "WebFixture.h"

#include "base/ini/IniFile.h"
#include "client/app/AppMessageBox.h"
#include "client/shell/FramePorts.h"
#include "tests/support/TestHttpServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

namespace {

QMessageBox* visibleBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

int visibleBoxes()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w) && w->isVisible())
            ++n;
    return n;
}

} // namespace

// Real boxes, nobody answering them: while they are open a quote from the watch-list page
// still reaches the model, and the boxes come one after the other, over their own window.
TEST_F(WebTest, BoxesThatPagesCauseHoldNoQuoteAndQueueInOrder)
{
    MessageBoxPort boxes;
    m_frame = std::make_unique<TestFrame>(m_folder.path(), nullptr, &boxes);
    LoadAllPages();
    boxes.setOwner(m_brief.get());
    SetMessageBoxAnswerer({});

    bool quoteWhileBoxOpen = false;
    bool closedByWatchdog = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const auto* stock = m_frame->Model().FindByCode("600000");
        if (stock && stock->strPrice == "1234.56" && visibleBox())
            quoteWhileBoxOpen = true;
    });
    watch.start(20);
    // A box that holds the event loop of the call that opened it never lets the test go on:
    // close it after a while so that the test ends and fails.
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (QMessageBox* box = visibleBox(); box && !quoteWhileBoxOpen) {
            closedByWatchdog = true;
            box->done(QMessageBox::Ok);
        }
    });
    watchdog.start(8000);

    // The ranking page adds a stock twice that the list holds; the diagnosis page alerts.
    Js(m_brief->StarStocks(), QStringLiteral("external.CB_AddStarToSelfStock('600000');"
                                             "external.CB_AddStarToSelfStock('600000'); 1"));
    ASSERT_TRUE(WaitFor([] { return visibleBox() != nullptr; }));
    Js(m_brief->DiagnStocks(), QStringLiteral("alert('诊断页的提示'); 1"));
    Js(m_brief->SelfStocks(), QStringLiteral("external.CB_RefreshSelfStockInfo("
                                             "'600000|浦发银行|1234.56|1.00|1.20|0.50'); 1"));
    EXPECT_TRUE(WaitFor([&] { return quoteWhileBoxOpen; }, 15000));
    EXPECT_FALSE(closedByWatchdog);
    watchdog.stop();

    const QString expected[] = {QStringLiteral("请不要重复添加！"),
                                QStringLiteral("请不要重复添加！"), QStringLiteral("诊断页的提示")};
    for (const QString& text : expected) {
        ASSERT_TRUE(WaitFor([] { return visibleBox() != nullptr; })) << text.toStdString();
        EXPECT_EQ(visibleBoxes(), 1);
        QMessageBox* box = visibleBox();
        EXPECT_EQ(box->text(), text);
        ASSERT_NE(box->parentWidget(), nullptr);
        EXPECT_EQ(box->parentWidget()->window(), m_brief->window());
        box->done(QMessageBox::Ok);
        WaitFor([&] { return visibleBox() != box; }, 5000);
    }
    EXPECT_FALSE(WaitFor([] { return visibleBox() != nullptr; }, 300));
}

// A page that calls an operation of the server ten thousand times in a burst costs a
// handful of requests, and the model, the boxes and the page go on.
TEST_F(WebTest, BurstsOfPageCallsCoalesce)
{
    TestHttpServer api;
    api.reply("/api/vesko/meikai", R"({"showAd":false})");
    MessageBoxPort boxes;
    m_frame = std::make_unique<TestFrame>(m_folder.path(), nullptr, &boxes);
    LoadAllPages();
    boxes.setOwner(m_brief.get());
    SetMessageBoxAnswerer({});
    Ini::WriteString(m_folder.file("Set/Set.ini"), "url", "home", api.url());
    CStarStocksDlg& star = m_brief->StarStocks();
    // The last call marks the end of the burst: calls arrive in order.
    QElapsedTimer burst;
    burst.start();
    Js(star,
       QStringLiteral("for (var i = 0; i < 10000; ++i) {"
                      "  external.CB_StarTopRefresh(); external.CB_AddStarToSelfStock('600000');"
                      "}"
                      "external.CB_ShowWarningSetDlg('end|0'); 1"));
    ASSERT_TRUE(WaitFor([&] { return !m_frame->warnSet.empty(); }, 60000));
    const qint64 burstMs = burst.elapsed();
    ASSERT_TRUE(WaitFor([&] { return star.PendingAdRequests() == 0; }));
    // However long the calls took to arrive: one request at the start, one per spacing while
    // they came, one for the last of them.
    const std::size_t requests = api.requestsTo("/api/vesko/meikai").size();
    EXPECT_GE(requests, 1u);
    EXPECT_LE(requests, 2u + static_cast<std::size_t>(burstMs / CStarStocksDlg::kReloadSpacingMs));

    // Ten thousand refusals leave the box on screen and one behind it, not ten thousand.
    int closed = 0;
    while (WaitFor([] { return visibleBox() != nullptr; }, closed < 2 ? 20000 : 500)) {
        QMessageBox* box = visibleBox();
        EXPECT_EQ(box->text(), QStringLiteral("请不要重复添加！"));
        box->done(QMessageBox::Ok);
        WaitFor([&] { return visibleBox() != box; }, 5000);
        if (++closed > 5)
            break;
    }
    EXPECT_EQ(closed, 2);
}
