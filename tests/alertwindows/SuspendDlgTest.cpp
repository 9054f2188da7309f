/*
 * Tests the floating ticker window, which rotates through stocks, colours them by trend, fades
 * under a settings dialog and carries a separate text layer window that moves with it. TickerTest
 * builds a frame fixture from an ini string and binds to the fixture's ticker, placed at (100,
 * 100). The rotation tests call OnTimer and repaint directly instead of waiting on the ticker's
 * timer. One test builds its own ticker with a message recorder as its frame, so that the commands
 * it sends can be read back.
 */
#include "AlertWindowsFixture.h"

#include "client/windows/SuspendDlg.h"
#include "client/windows/SuspendSetDlg.h"
#include "client/windows/TextDlg.h"

#include <QMenu>
#include <QScreen>
#include <QSlider>
#include <QTest>

namespace {

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 153, 51);
const QRgb kBlack = qRgb(0, 0, 0);

struct TickerTest : ::testing::Test
{
    // The initializer reads f.windows, so f must be declared before ticker, as it is below.
    explicit TickerTest(const std::string& setIni = "SuspendSet.nTranslate=50")
        : f(setIni), ticker(*dynamic_cast<CSuspendDlg*>(f.windows.ticker))
    {
        ticker.PlaceAt(100, 100);
    }
    void addThree()
    {
        ticker.AddTickerStock("600000", "浦发银行", 2, "10.25", "2.50%");
        ticker.AddTickerStock("000001", "平安银行", 0, "12.01", "-1.20%");
        ticker.AddTickerStock("600519", "贵州茅台", 1, "1500.00", "0.00%");
    }
    void show()
    {
        ticker.ShowTicker();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ticker));
    }
    // The name the text layer shows once the ticker has repainted.
    QString shown()
    {
        ticker.repaint();
        return ticker.TextLayer().Name();
    }

    FrameFixture f;
    CSuspendDlg& ticker;
};

// Pixel areas in the text layer's picture that the colour checks count by colour.
const QRect kNameRect(QPoint(7, 7), QPoint(74, 18));
const QRect kPriceRect(QPoint(85, 7), QPoint(149, 18));
const QRect kArrowRect(152, 0, 14, 24);

} // namespace

TEST_F(TickerTest, RotatesThroughStocksInFirstQuoteOrder)
{
    show();
    ticker.AddTickerStock("600000", "浦发银行", 2, "10.25", "2.50%");
    EXPECT_EQ(shown(), "浦发银行");
    ticker.OnTimer();
    EXPECT_EQ(shown(), "浦发银行") << "one stock stays on show";
    ticker.AddTickerStock("000001", "平安银行", 0, "12.01", "-1.20%");
    ticker.AddTickerStock("600519", "贵州茅台", 1, "1500.00", "0.00%");
    // Rotation follows the order the stocks were added in and wraps: 浦发银行 is on show, so the next
    // four ticks give the second, third, first and second again.
    const char* order[] = {"平安银行", "贵州茅台", "浦发银行", "平安银行"};
    for (const char* name : order) {
        ticker.OnTimer();
        EXPECT_EQ(shown(), name);
    }
    EXPECT_EQ(ticker.TimerInterval(), 2000) << "the speed of Set.ini, 2 s by default";

    // The ticker's own timer goes round too.
    ticker.OnSetSpeed(1);
    std::vector<QString> seen;
    // Records each change of the shown name until four runs have been seen, allowing 15 s.
    ASSERT_TRUE(WaitFor(
        [&] {
            const QString now = ticker.TextLayer().Name();
            if (seen.empty() || seen.back() != now)
                seen.push_back(now);
            return seen.size() >= 4;
        },
        15000));
    for (std::size_t i = 1; i < seen.size(); ++i) {
        // find gives the first match, 0 to 2, and the expected next name is order[(before % 3) +
        // 1]; for example, 浦发银行 at 2 expects order[3], 平安银行.
        const int before =
            static_cast<int>(std::find(std::begin(order), std::end(order), seen[i - 1]) - order);
        EXPECT_EQ(seen[i], order[(before % 3) + 1]) << "after " << seen[i - 1].toStdString();
    }
}

TEST_F(TickerTest, RemovingTheStockOnShowMovesOnToTheNext)
{
    show();
    addThree();
    ticker.OnTimer();
    ASSERT_EQ(shown(), "平安银行");
    // Removing the stock on show moves to the one after it; removing or updating an unknown code
    // changes nothing, so two stocks remain.
    ticker.RemoveTickerStock("000001");
    EXPECT_EQ(shown(), "贵州茅台");
    ticker.RemoveTickerStock("999999");
    ticker.UpdateTickerStock("999999", 2, "1", "1%");
    EXPECT_EQ(ticker.Stocks().size(), 2u);
    ticker.RemoveTickerStock("600519");
    EXPECT_EQ(shown(), "浦发银行") << "the last one removed: back to the first";
    ticker.RemoveTickerStock("600000");
    EXPECT_EQ(shown(), "");
    EXPECT_FALSE(ticker.TextLayer().isVisible()) << "nothing to draw";
}

TEST_F(TickerTest, TrendColoursPriceAndArrowNameAlwaysBlack)
{
    // Trend 2 is red with an arrow, 0 is green with an arrow, and 1 is black with no arrow.
    struct Case
    {
        int trend;
        QRgb colour;
        bool arrow;
    } cases[] = {{2, kRed, true}, {0, kGreen, true}, {1, kBlack, false}};
    show();
    ticker.AddTickerStock("600000", "浦发银行", 1, "10.00", "0.00%");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trend);
        ticker.UpdateTickerStock("600000", c.trend, "10.25", "2.50%");
        ticker.repaint();
        const QImage& layer = ticker.TextLayer().Picture();
        EXPECT_GT(CountPixels(layer, kPriceRect, c.colour), 20);
        EXPECT_GT(CountPixels(layer, kNameRect, kBlack), 20);
        EXPECT_EQ(CountPixels(layer, kNameRect, kRed) + CountPixels(layer, kNameRect, kGreen), 0);
        // The arrow area holds 14 × 24 = 336 pixels; fewer white pixels than that means something
        // is drawn there.
        EXPECT_EQ(CountPixels(layer, kArrowRect, qRgb(255, 255, 255)) < 14 * 24, c.arrow);
    }
}

// While the market trades, a stock whose lines stopped coming is drawn grey, not as live.
TEST_F(TickerTest, AStockWithoutRecentLinesTurnsGreyWhileTheMarketTrades)
{
    qint64 now = 1000000;
    // A fake clock lets the test age the stock's last line by exact amounts.
    ticker.SetClock([&now] { return now; });
    show();
    ticker.AddTickerStock("600000", "浦发银行", 2, "10.25", "2.50%");
    const auto grey = [&] {
        ticker.repaint();
        const QImage& layer = ticker.TextLayer().Picture();
        return CountPixels(layer, kPriceRect, qRgb(150, 150, 150)) > 20 &&
               CountPixels(layer, kPriceRect, kRed) == 0 &&
               CountPixels(layer, kArrowRect, qRgb(255, 255, 255)) == 14 * 24;
    };
    // Greying needs both an age beyond kLiveMs and a market known to be open; grey means grey
    // price pixels, no red and a blank arrow area.
    now += CSuspendDlg::kLiveMs + 1;
    EXPECT_FALSE(grey()) << "the market's state is not known: nothing is due";
    ticker.SetMarketOpen(true);
    EXPECT_TRUE(grey());
    EXPECT_FALSE(ticker.TextLayer().Live());
    ticker.UpdateTickerStock("600000", 2, "10.30", "2.99%");
    EXPECT_FALSE(grey()) << "a fresh line";
    now += CSuspendDlg::kLiveMs;
    EXPECT_FALSE(grey()) << "exactly a minute old is still live";
    now += 1;
    EXPECT_TRUE(grey());
    ticker.SetMarketOpen(false);
    EXPECT_FALSE(grey()) << "after the close the last price is the price";
}

TEST_F(TickerTest, SlidersActAtOnceCancelRestoresOkKeeps)
{
    CSuspendSetDlg& set = ticker.Settings();
    EXPECT_EQ(ticker.Alpha(), 255) << "starts fully opaque whatever nTranslate says";
    EXPECT_EQ(set.TransparencySlider().value(), 50);
    EXPECT_EQ(set.SpeedSlider().value(), 2);
    ticker.OnShowSettings();
    EXPECT_TRUE(set.isVisible());

    set.TransparencySlider().setValue(40);
    // The expected pairs fit opacity = 101 − slider and alpha = opacity × 255 / 100 truncated: 40
    // gives 61 and 155, 100 gives 1 and 2, and 50 gives 51.
    EXPECT_TRUE(WaitFor([&] { return ticker.Opacity() == 61; }));
    EXPECT_EQ(ticker.Alpha(), 155);
    EXPECT_NEAR(ticker.windowOpacity(), 155 / 255.0, 0.01);
    if (OnX11()) {
        // The window manager's opacity property scales 0 to 1 onto 0 to 0xffffffff; only the first
        // four digits of 155/255 of that are compared, which allows for rounding.
        const std::string prop =
            RunTool("xprop", {"-id", QString::number(ticker.winId()), "_NET_WM_WINDOW_OPACITY"});
        EXPECT_NE(prop.find(std::to_string(static_cast<unsigned long long>(
                                               std::llround(155 / 255.0 * 0xffffffffull)))
                                .substr(0, 4)),
                  std::string::npos)
            << prop;
    }
    set.TransparencySlider().setValue(100);
    EXPECT_TRUE(WaitFor([&] { return ticker.Alpha() == 2; })) << "almost invisible";
    set.SpeedSlider().setValue(4);
    EXPECT_TRUE(WaitFor([&] { return ticker.TimerInterval() == 4000; }));

    // Cancel brings back the opacity, the speed and the slider positions the dialog opened with.
    set.OnCancel();
    EXPECT_TRUE(WaitFor([&] { return ticker.Opacity() == 51 && ticker.Speed() == 2; }));
    EXPECT_EQ(set.TransparencySlider().value(), 50);
    EXPECT_EQ(set.SpeedSlider().value(), 2);
    EXPECT_FALSE(set.isVisible());

    // OK keeps the positions; the close button keeps the changes but not the positions.
    set.TransparencySlider().setValue(30);
    set.OnOK();
    EXPECT_EQ(set.AcceptedTransparency(), 30);
    set.TransparencySlider().setValue(20);
    // Close leaves the applied opacity, 81 for slider 20, while the accepted transparency stays at
    // OK's 30.
    set.OnClose();
    EXPECT_TRUE(WaitFor([&] { return ticker.Opacity() == 81; }));
    EXPECT_EQ(set.AcceptedTransparency(), 30);
    EXPECT_EQ(ticker.Opacity(), 81);

    // Enter is OK; Esc does nothing.
    ticker.OnShowSettings();
    QTest::keyClick(&set, Qt::Key_Escape);
    EXPECT_TRUE(set.isVisible());
    // The slider still stands at 20 from before the close, so Return accepts 20.
    QTest::keyClick(&set, Qt::Key_Return);
    EXPECT_FALSE(set.isVisible());
    EXPECT_EQ(set.AcceptedTransparency(), 20);
    // Nothing is saved.
    EXPECT_EQ(Ini::ReadString(f.setIni(), "SuspendSet", "nTranslate", "", 255), "50");
}

TEST_F(TickerTest, MenuAndDoubleClickReachTheFrame)
{
    MessageRecorder frame;
    // A ticker of its own, with the message recorder as its frame, so that the commands it posts
    // are captured.
    CSuspendDlg own(&frame, f.setIni(), nullptr);
    own.PlaceAt(100, 200);
    own.ShowTicker();
    own.AddTickerStock("600000", "浦发银行", 2, "10.25", "2.50%");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&own));

    QTest::mousePress(&own, Qt::RightButton, {}, QPoint(30, 10));
    ASSERT_TRUE(WaitFor([&] { return own.Menu().isVisible(); }));
    const QList<QAction*> items = own.Menu().actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "设置");
    EXPECT_EQ(items[1]->text(), "隐藏悬浮窗");
    // The menu opens 10 pixels below the press point, in global coordinates.
    EXPECT_EQ(own.Menu().pos().y(), own.mapToGlobal(QPoint(30, 10)).y() + 10);
    own.Menu().hide();

    // Each double click must add exactly one message; the text layer's comes first, so the ini
    // still lacks bBriefShow when it is read.
    QTest::mouseDClick(&own.TextLayer(), Qt::LeftButton, {}, QPoint(20, 12));
    Settle();
    ASSERT_EQ(frame.messages.size(), 1u);
    EXPECT_EQ(frame.messages[0].code, Command::ShowMainPanel);
    EXPECT_EQ(Ini::ReadString(f.setIni(), "Set", "bBriefShow", "", 255), "")
        << "only the ticker's own double click writes it";
    QTest::mouseDClick(&own, Qt::LeftButton, {}, QPoint(120, 2));
    Settle();
    ASSERT_EQ(frame.messages.size(), 2u);
    EXPECT_EQ(frame.messages[1].code, Command::ShowMainPanel);
    EXPECT_EQ(Ini::ReadString(f.setIni(), "Set", "bBriefShow", "", 255), "1");

    // Hiding through the menu hides both windows, stores bSuspendShow=0 and tells the frame with
    // TickerHidden.
    items[1]->trigger();
    Settle();
    EXPECT_FALSE(own.isVisible());
    EXPECT_FALSE(own.TextLayer().isVisible());
    EXPECT_EQ(Ini::ReadString(f.setIni(), "Set", "bSuspendShow", "", 255), "0");
    ASSERT_EQ(frame.messages.size(), 3u);
    EXPECT_EQ(frame.messages[2].code, Command::TickerHidden);
}

TEST_F(TickerTest, TextLayerFollowsTheDragAndIsCutToItsTexts)
{
    show();
    ticker.AddTickerStock("600000", "浦发银行", 2, "10.25", "2.50%");
    ticker.repaint();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ticker.TextLayer()));
    // A press on the text layer drags the ticker.
    QTest::mousePress(&ticker.TextLayer(), Qt::LeftButton, {}, QPoint(20, 12));
    // The move is built by hand so that it carries the held left button; it shifts the pointer by
    // (50, 40), taking the ticker from (100, 100) to (150, 140).
    QMouseEvent move(QEvent::MouseMove, QPointF(70, 52),
                     ticker.TextLayer().mapToGlobal(QPointF(70, 52)), Qt::NoButton, Qt::LeftButton,
                     {});
    QCoreApplication::sendEvent(&ticker.TextLayer(), &move);
    QTest::mouseRelease(&ticker.TextLayer(), Qt::LeftButton, {}, QPoint(70, 52));
    EXPECT_EQ(ticker.pos(), QPoint(150, 140));
    EXPECT_EQ(ticker.TextLayer().geometry(), QRect(150, 140, 225, 24));
    ticker.PlaceAt(300, 300);
    EXPECT_EQ(ticker.TextLayer().geometry(), ticker.geometry());

    // The text layer's mask leaves out white pixels, so only its texts remain; the ticker's own
    // mask excludes (0, 0) and includes (112, 12).
    const QRegion layer = ticker.TextLayer().mask();
    EXPECT_FALSE(layer.contains(QPoint(2, 2))) << "white is cut away";
    EXPECT_FALSE(layer.isEmpty());
    EXPECT_FALSE(ticker.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(ticker.mask().contains(QPoint(112, 12)));
}
