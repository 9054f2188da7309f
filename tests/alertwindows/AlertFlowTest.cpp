#include "AlertWindowsFixture.h"

#include "client/windows/WarnSetDlg.h"
#include "client/windows/WarningDlg.h"
#include "tests/support/ServiceProcess.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>

#include <json/json.h>

#include <array>

namespace {

// Sets a price-above condition of `name` through the alert settings dialog, as a user would.
void SetHighThroughDialog(FrameFixture& f, const std::string& name, const std::string& high)
{
    f.frame->ShowWarningSetDlg(name + "|10.00");
    auto& dlg = *static_cast<CWarnSetDlg*>(f.windows.warnSet->Widget());
    dlg.Check(CWarnSetDlg::High)->click();
    dlg.Edit(CWarnSetDlg::High)->setText(QString::fromStdString(high));
    dlg.OnSave();
    Settle(); // the frame takes the command and updates the record
}

// Three watched stocks, each with a price-above condition set through the dialog; then each
// crosses it, in the order given by `firing` (indexes into the three).
void FireThreeAlerts(FrameFixture& f, const std::array<int, 3>& firing)
{
    struct Stock
    {
        const char* code;
        const char* name;
        const char* high;
        const char* before;
        const char* after;
    };
    const Stock stocks[] = {{"600000", "浦发银行", "10.20", "10.00|0.10", "10.25|2.50"},
                            {"000001", "平安银行", "12.20", "12.00|0.10", "12.30|2.50"},
                            {"600519", "贵州茅台", "1510", "1500.00|0.10", "1520.00|1.30"}};
    f.model().SetSelfStocks("600000|000001|600519");
    for (const Stock& s : stocks) {
        f.model().RefreshSelfStockInfo(std::string(s.code) + "|" + s.name + "|" + s.before +
                                       "|1.0|0.5");
        SetHighThroughDialog(f, s.name, s.high);
    }
    for (int i : firing) {
        const Stock& s = stocks[i];
        f.model().RefreshSelfStockInfo(std::string(s.code) + "|" + s.name + "|" + s.after +
                                       "|1.0|0.5");
    }
    Settle();
}

WorkArea area()
{
    const QRect r = QGuiApplication::primaryScreen()->availableGeometry();
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

} // namespace

TEST(AlertFlow, PopupModeOpensEachAlertAtOnceAndClosesExactlyTheOneClosed)
{
    FrameFixture f(
        "WarnSet.bIconCheck=0;WarnSet.bSoundCheck=1;WarnSet.nSound=0;SoundPath.0=/sound/a.wav");
    FireThreeAlerts(f, {0, 1, 2});

    auto popups = OpenPopups(*f.frame);
    ASSERT_EQ(popups.size(), 3u);
    const WorkArea a = area();
    for (CWarningDlg* dlg : popups)
        EXPECT_EQ(dlg->geometry(), QRect(a.right - 200, a.bottom - 150, 175, 120));
    EXPECT_EQ(popups[0]->Name(), "浦发银行");
    EXPECT_EQ(popups[0]->Text(), "价格达到：10.25");
    EXPECT_EQ(popups[0]->Time(), "2026-12-11   10:31");
    EXPECT_EQ(f.sound->played, std::vector<std::string>(3, f.folder.path() + "/sound/a.wav"));

    // Closing the middle one destroys that window and its record only.
    QPointer<CWarningDlg> middle = popups[1];
    middle->CloseButton().click();
    EXPECT_FALSE(middle->isVisible()) << "off the screen at once";
    EXPECT_TRUE(WaitFor([&] { return middle.isNull(); }));
    ASSERT_EQ(f.model().Warnings().lstWarningDlg().size(), 2u);
    EXPECT_EQ(f.model().Warnings().lstWarningDlg()[0].nId, popups[0]->Id());
    EXPECT_EQ(f.model().Warnings().lstWarningDlg()[1].nId, popups[2]->Id());
    EXPECT_TRUE(popups[0]->isVisible());
    EXPECT_TRUE(popups[2]->isVisible());

    // A second close request of a closing pop-up asks nothing more.
    QPointer<CWarningDlg> last = popups[2];
    last->close();
    last->close();
    EXPECT_TRUE(WaitFor([&] { return last.isNull(); }));
    EXPECT_EQ(f.model().Warnings().lstWarningDlg().size(), 1u);
    // The frame goes with a pop-up still open (its window is destroyed once).
}

TEST(AlertFlow, TrayModeQueuesAlertsAndOpensOnePerPressInFiringOrder)
{
    FrameFixture f("WarnSet.bIconCheck=1;WarnSet.bSoundCheck=0");
    FireThreeAlerts(f, {2, 0, 1});
    EXPECT_TRUE(OpenPopups(*f.frame).empty());
    EXPECT_EQ(f.model().Warnings().lstWarningMsg().size(), 3u);
    EXPECT_TRUE(f.frame->Timer2Active()) << "the tray icon flashes";
    EXPECT_TRUE(f.sound->played.empty());

    // Each press on the tray icon opens the oldest waiting alert.
    const char* order[] = {"贵州茅台", "浦发银行", "平安银行"};
    const WorkArea a = area();
    for (int press = 0; press < 3; ++press) {
        f.model().Warnings().OpenNextQueuedAlert();
        Settle();
        auto popups = OpenPopups(*f.frame);
        ASSERT_EQ(popups.size(), static_cast<std::size_t>(press + 1));
        EXPECT_EQ(popups.back()->Name(), order[press]);
        EXPECT_EQ(popups.back()->geometry(), QRect(a.right - 200, a.bottom - 150, 201, 117));
        EXPECT_EQ(f.frame->Timer2Active(), press < 2);
    }
}

// The frame's own setup makes the windows, places the ticker and drives the tray icon while
// alerts wait.
TEST(AlertFlow, FrameSetupPlacesTheTickerAndFlashesTheTrayWhileAlertsWait)
{
    FrameFixture f("WarnSet.bIconCheck=1;WarnSet.bSoundCheck=0", true);
    ASSERT_NE(f.windows.ticker, nullptr);
    ASSERT_NE(f.windows.warnSet, nullptr);
    const WorkArea a = area();
    EXPECT_EQ(dynamic_cast<QWidget*>(f.windows.ticker)->pos(),
              QPoint(a.right - 250, a.bottom - 100));
    EXPECT_EQ(f.tray.added, 1);
    FireThreeAlerts(f, {1, 0, 2});
    ASSERT_TRUE(f.frame->Timer2Active());
    EXPECT_TRUE(WaitFor([&] { return f.tray.steps >= 3; }));
    EXPECT_EQ(f.tray.stops, 0);
    for (int press = 0; press < 3; ++press)
        f.model().Warnings().OpenNextQueuedAlert();
    Settle();
    EXPECT_FALSE(f.frame->Timer2Active());
    EXPECT_GE(f.tray.stops, 1) << "the static icon again";
    const auto popups = OpenPopups(*f.frame);
    ASSERT_EQ(popups.size(), 3u);
    EXPECT_EQ(popups[0]->Name(), "平安银行");
    EXPECT_EQ(popups[2]->Name(), "贵州茅台");
}

TEST(AlertFlow, PopupDrawsItsTextsAndIsCutAtTheCorners)
{
    FrameFixture f("WarnSet.bIconCheck=0");
    f.model().SetSelfStocks("600000");
    f.model().RefreshSelfStockInfo("600000|浦发银行|10.00|0.10|1.0|0.5");
    SetHighThroughDialog(f, "浦发银行", "10.20");
    f.model().RefreshSelfStockInfo("600000|浦发银行|10.25|2.50|1.0|0.5");
    Settle();
    auto popups = OpenPopups(*f.frame);
    ASSERT_EQ(popups.size(), 1u);
    CWarningDlg& dlg = *popups[0];
    const QRegion mask = dlg.mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(174, 119)));
    EXPECT_TRUE(mask.contains(QPoint(2, 0)));
    EXPECT_TRUE(mask.contains(QPoint(174, 60)));

    // The name is drawn bold in black, the time in white on the banner.
    const QImage shot = dlg.grab().toImage();
    EXPECT_GT(CountPixels(shot, QRect(18, 42, 40, 13), qRgb(0, 0, 0)), 10);
    EXPECT_GT(CountPixels(shot, QRect(18, 8, 100, 16), qRgb(255, 255, 255)), 10);
    EXPECT_EQ(dlg.ReachedTextLeft(),
              QFontMetrics(CNewBitComboBox::BoxFont()).horizontalAdvance("浦发银行") + 25);
}

// A real quote from the local service, set through its scenario interface, fires the alert
// that the dialog set.
TEST(AlertFlow, ScenarioQuoteOfTheServiceFiresThePopup)
{
    ServiceProcess service;
    ASSERT_TRUE(service.running());
    auto http = service.client();
    FrameFixture f("WarnSet.bIconCheck=0");
    f.model().SetSelfStocks("600000");
    // The line the watch-list page builds from the same reply.
    auto quote = [&] {
        Json::Value json;
        auto reply = http->Get("/soft/quotes?codes=600000");
        if (reply)
            Json::Reader().parse(reply->body, json);
        return json["quotes"][0];
    };
    auto feed = [&] {
        const Json::Value q = quote();
        std::string line;
        for (const char* field : {"code", "name", "price", "change", "volumeratio", "turnover"})
            line += (line.empty() ? "" : "|") + q[field].asString();
        f.model().RefreshSelfStockInfo(line);
        Settle();
    };
    // Prices a little above the previous close, far from the limit rule's 5 %.
    const double close = std::stod(quote()["prevclose"].asString());
    auto price = [&](double factor) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", close * factor);
        return std::string(text);
    };
    ASSERT_TRUE(http->Post("/admin/quotes?code=600000&price=" + price(1.01)));
    feed();
    ASSERT_EQ(f.model().lstSelfStocks().size(), 1u);
    const std::string name = f.model().lstSelfStocks()[0]->strName;
    SetHighThroughDialog(f, name, price(1.02));
    feed();
    EXPECT_TRUE(OpenPopups(*f.frame).empty());
    ASSERT_TRUE(http->Post("/admin/quotes?code=600000&price=" + price(1.03)));
    feed();
    auto popups = OpenPopups(*f.frame);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0]->Name().toStdString(), name);
    EXPECT_EQ(popups[0]->Text().toStdString(), "价格达到：" + price(1.03));
}
