#include "AlertWindowsFixture.h"
#include "tests/support/OwnDisplay.h"

#include "client/app/BoxPlacement.h"
#include "client/windows/SuspendDlg.h"
#include "client/windows/TextDlg.h"
#include "client/windows/WarningDlg.h"

#include <QLineEdit>
#include <QMoveEvent>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

class DisplayEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_display = std::make_unique<OwnDisplay>();
        s_error = m_display->error();
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    void TearDown() override
    {
        // The application lets go of the server before it goes.
        delete qApp;
        m_display.reset();
    }
    static std::string error() { return s_error; }

private:
    std::unique_ptr<OwnDisplay> m_display;
    static inline std::string s_error;
};

[[maybe_unused]] ::testing::Environment* const g_display =
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

std::string xdotool(const QStringList& args)
{
    return RunTool(QStringLiteral("xdotool"), args);
}

unsigned long activeWindow()
{
    return std::stoul("0" + xdotool({"getactivewindow"}));
}

// The window and the windows it lies in up to the root, as the X server has them now (a
// window manager puts a client into a frame of its own).
std::vector<unsigned long> windowAndFrames(unsigned long id)
{
    std::vector<unsigned long> chain;
    while (id != 0 && chain.size() < 8) {
        chain.push_back(id);
        const std::string tree =
            RunTool(QStringLiteral("xwininfo"),
                    {QStringLiteral("-id"), QString::number(id), QStringLiteral("-tree")});
        const auto parent = tree.find("Parent window id: ");
        if (parent == std::string::npos ||
            tree.find("(the root window)", parent) == tree.find('(', parent))
            break;
        id = std::strtoul(tree.c_str() + parent + 17, nullptr, 16);
    }
    return chain;
}

// What the window manager does can take long on a machine busy with other tests: its waits
// get a generous bound (they end as soon as the awaited state is there).
bool WaitForWm(const std::function<bool()>& done)
{
    return WaitFor(done, 20000);
}

// Moves the pointer to the screen point and waits until the X server has one of `ours` (or
// its frame) under it: a press sent before the window manager has mapped and stacked a window
// that was just shown goes to whatever lay there before.
bool pointAt(const QPoint& at, const std::vector<const QWidget*>& ours)
{
    std::string last;
    const bool ok = WaitForWm([&] {
        xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
        const std::string where = xdotool({"getmouselocation", "--shell"});
        last = where;
        const auto key = where.find("WINDOW=");
        if (key == std::string::npos)
            return false;
        const unsigned long under = std::strtoul(where.c_str() + key + 7, nullptr, 10);
        for (const QWidget* w : ours) {
            const auto chain = windowAndFrames(w->winId());
            if (std::find(chain.begin(), chain.end(), under) != chain.end())
                return true;
        }
        return false;
    });
    if (!ok) {
        // What the X server had there instead, for whoever reads a failed run.
        std::string ids;
        for (const QWidget* w : ours)
            for (unsigned long id : windowAndFrames(w->winId()))
                ids += " " + std::to_string(id);
        std::fprintf(stderr, "pointer at %d,%d: %s; ours and their frames:%s\n", at.x(), at.y(),
                     last.c_str(), ids.c_str());
    }
    return ok;
}

// Our window under the screen point, as the X server stacks them.
QWidget* windowAt(const QPoint& p)
{
    return QApplication::topLevelAt(p);
}

// Another program's window the user types into.
struct UserWindow
{
    UserWindow()
    {
        edit.setWindowTitle(QStringLiteral("user"));
        edit.setGeometry(100, 600, 300, 40);
        edit.show();
        edit.activateWindow();
    }
    bool focused() { return activeWindow() == edit.winId(); }
    QLineEdit edit;
};

} // namespace

struct WindowManagerTest : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_EQ(DisplayEnvironment::error(), "");
        AlertTestApp();
        ASSERT_TRUE(OnX11());
    }
};

TEST_F(WindowManagerTest, TickerNeverTakesTheFocusFromTheUsersWindow)
{
    FrameFixture f;
    UserWindow user;
    ASSERT_TRUE(WaitForWm([&] { return user.focused(); }));
    auto& ticker = *dynamic_cast<CSuspendDlg*>(f.windows.ticker);
    ticker.PlaceAt(900, 800);
    ticker.ShowTicker();
    ticker.AddTickerStock("600000", "浦发银行", 2, "10.25", "2.50%");
    ticker.AddTickerStock("000001", "平安银行", 0, "12.01", "-1.20%");
    ASSERT_TRUE(WaitForWm([&] { return ticker.TextLayer().isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ticker.TextLayer(), 20000));
    for (int i = 0; i < 4; ++i) {
        ticker.OnTimer();
        ticker.UpdateTickerStock("600000", i % 3, "10.2" + std::to_string(i), "1.00%");
        ticker.RaiseTicker();
        ticker.OnSetOpacity(60 + i);
        Settle();
    }
    ticker.HideTicker();
    ticker.ShowTicker();
    Settle();
    EXPECT_TRUE(WaitForWm([&] { return ticker.TextLayer().isVisible(); }));
    EXPECT_TRUE(user.focused());
    // Not even a click on the ticker or its text layer takes the focus.
    for (const QPoint& p : {QPoint(120, 2), QPoint(30, 12)}) {
        ASSERT_TRUE(pointAt(ticker.mapToGlobal(p), {&ticker, &ticker.TextLayer()}));
        xdotool({"click", "1"});
        Settle();
    }
    // A late focus change would come with the next round trip to the server.
    QTest::qWait(200);
    EXPECT_TRUE(user.focused());
    EXPECT_EQ(ticker.pos(), QPoint(900, 800)) << "a click is no drag";
    // The keys still reach the user's window.
    xdotool({"type", "--delay", "20", "abc"});
    EXPECT_TRUE(WaitForWm([&] { return user.edit.text() == "abc"; }));
}

TEST_F(WindowManagerTest, NewestPopupIsOnTopAndActiveClosingItShowsTheOneBelow)
{
    FrameFixture f("WarnSet.bIconCheck=0;WarnSet.bSoundCheck=0");
    f.model().SetSelfStocks("600000|000001");
    f.model().RefreshSelfStockInfo("600000|浦发银行|10.00|0.10|1.0|0.5");
    f.model().RefreshSelfStockInfo("000001|平安银行|12.00|0.10|1.0|0.5");
    Ini::WriteString(f.warnSetIni(), "浦发银行", "High", "10.20");
    Ini::WriteString(f.warnSetIni(), "平安银行", "High", "12.20");
    f.model().UpdateConditions("浦发银行");
    f.model().UpdateConditions("平安银行");
    f.model().RefreshSelfStockInfo("600000|浦发银行|10.25|2.50|1.0|0.5");
    ASSERT_EQ(f.model().Warnings().lstWarningDlg().size(), 1u);
    auto popups = f.frame->findChildren<CWarningDlg*>();
    ASSERT_EQ(popups.size(), 1);
    QPointer<CWarningDlg> first = popups[0];
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first, 20000));
    f.model().RefreshSelfStockInfo("000001|平安银行|12.30|2.50|1.0|0.5");
    QPointer<CWarningDlg> second;
    for (CWarningDlg* dlg : f.frame->findChildren<CWarningDlg*>())
        if (dlg != first)
            second = dlg;
    ASSERT_TRUE(second);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second, 20000));
    EXPECT_EQ(first->geometry(), second->geometry());

    const QPoint middle = second->geometry().center();
    EXPECT_TRUE(WaitForWm([&] { return activeWindow() == second->winId(); }));
    EXPECT_TRUE(WaitForWm([&] { return windowAt(middle) == second.data(); }));

    // A click on the close button at (155, 0) of the top one.
    ASSERT_TRUE(pointAt(second->mapToGlobal(QPoint(165, 10)), {second.data()}));
    xdotool({"click", "1"});
    EXPECT_TRUE(WaitForWm([&] { return second.isNull(); }));
    EXPECT_TRUE(WaitForWm([&] { return windowAt(middle) == first.data(); }));
    EXPECT_EQ(f.model().Warnings().lstWarningDlg().size(), 1u);
}

// Records where the toolkit learnt a window went.
struct MoveLog : QObject
{
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Move)
            positions.push_back(static_cast<QMoveEvent*>(e)->pos());
        return false;
    }
    std::vector<QPoint> positions;
};

// The ticker at (400, 300) with a stock on show, and its layer over it on the server.
void showTickerAt400(CSuspendDlg& ticker)
{
    CTextDlg& layer = ticker.TextLayer();
    ticker.PlaceAt(400, 300);
    ticker.ShowTicker();
    ticker.AddTickerStock("600000", "浦发银行", 2, "10.25", "2.50%");
    ASSERT_TRUE(WaitForWm([&] { return layer.isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&layer, 20000));
    ASSERT_TRUE(WaitForWm([&] { return WindowOnScreen(&layer).topLeft() == QPoint(400, 300); }))
        << WindowOnScreen(&layer).x() << "," << WindowOnScreen(&layer).y();
}

TEST_F(WindowManagerTest, TheTextLayerGoesBackOverTheTickerEachTimeTheWindowManagerMovesIt)
{
    FrameFixture f;
    auto& ticker = *dynamic_cast<CSuspendDlg*>(f.windows.ticker);
    CTextDlg& layer = ticker.TextLayer();
    ASSERT_NO_FATAL_FAILURE(showTickerAt400(ticker));
    const auto overTicker = [&] { return WindowOnScreen(&layer).topLeft() == QPoint(400, 300); };
    MoveLog log;
    layer.installEventFilter(&log);
    // The window manager puts it elsewhere, and again after it went back (one correction
    // would leave it there the second time).
    for (const QPoint away : {QPoint(0, 0), QPoint(20, 40)}) {
        SCOPED_TRACE(away.x());
        log.positions.clear();
        xdotool({"windowmove", QString::number(layer.winId()), QString::number(away.x()),
                 QString::number(away.y())});
        EXPECT_TRUE(WaitForWm([&] {
            const bool wasAway =
                std::find(log.positions.begin(), log.positions.end(), away) != log.positions.end();
            return wasAway && overTicker();
        })) << log.positions.size()
            << " moves, now at " << WindowOnScreen(&layer).x() << "," << WindowOnScreen(&layer).y();
    }
    layer.removeEventFilter(&log);
}

// Tells the window's owner, as a window manager does, that the window now lies at `at`,
// without moving it: what the toolkit believes afterwards is not what the server has.
void claimMovedTo(const QWidget& window, const QPoint& at)
{
    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(conn), 0);
    xcb_configure_notify_event_t event{};
    event.response_type = XCB_CONFIGURE_NOTIFY;
    event.event = event.window = static_cast<xcb_window_t>(window.winId());
    event.x = static_cast<int16_t>(at.x());
    event.y = static_cast<int16_t>(at.y());
    event.width = static_cast<uint16_t>(window.width());
    event.height = static_cast<uint16_t>(window.height());
    char wire[32] = {}; // every event goes as 32 bytes
    static_assert(sizeof event <= sizeof wire);
    std::memcpy(wire, &event, sizeof event);
    // Checked: the answer shows the server took it before the connection goes.
    xcb_generic_error_t* error = xcb_request_check(
        conn, xcb_send_event_checked(conn, 0, event.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, wire));
    EXPECT_EQ(error, nullptr);
    std::free(error);
    xcb_disconnect(conn);
}

TEST_F(WindowManagerTest, AfterAShowTheTickerAndItsLayerFollowWhereTheServerHasTheTicker)
{
    FrameFixture f;
    auto& ticker = *dynamic_cast<CSuspendDlg*>(f.windows.ticker);
    CTextDlg& layer = ticker.TextLayer();
    ASSERT_NO_FATAL_FAILURE(showTickerAt400(ticker));

    // Hidden, the toolkit is told the ticker lies at 0,0 while the server keeps it where it
    // is (openbox under load left it believing that after the boss key); the layer follows
    // that belief.
    ticker.HideTicker();
    claimMovedTo(ticker, QPoint(0, 0));
    ASSERT_TRUE(WaitForWm([&] { return ticker.pos() == QPoint(0, 0); }));
    ticker.ShowTicker();
    const auto together = [&] {
        const QPoint onScreen = WindowOnScreen(&ticker).topLeft();
        return ticker.pos() == onScreen && WindowOnScreen(&layer).topLeft() == onScreen;
    };
    EXPECT_TRUE(WaitForWm(together))
        << "ticker on the server " << WindowOnScreen(&ticker).x() << ","
        << WindowOnScreen(&ticker).y() << ", believed " << ticker.x() << "," << ticker.y()
        << "; layer on the server " << WindowOnScreen(&layer).x() << ","
        << WindowOnScreen(&layer).y();
}

TEST_F(WindowManagerTest, TickerColoursReachTheScreenAndTheDragTakesTheTextLayerAlong)
{
    FrameFixture f;
    auto& ticker = *dynamic_cast<CSuspendDlg*>(f.windows.ticker);
    ticker.PlaceAt(400, 300);
    ticker.ShowTicker();
    ticker.AddTickerStock("600000", "浦发银行", 2, "10.25", "2.50%");
    ASSERT_TRUE(WaitForWm([&] { return ticker.TextLayer().isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ticker.TextLayer(), 20000));
    struct Case
    {
        int trend;
        QRgb colour;
    } cases[] = {{2, qRgb(255, 0, 0)}, {0, qRgb(0, 153, 51)}, {1, qRgb(0, 0, 0)}};
    const QRect price(QPoint(85, 7), QPoint(149, 18));
    const QRect name(QPoint(7, 7), QPoint(74, 18));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trend);
        ticker.UpdateTickerStock("600000", c.trend, "10.25", "2.50%");
        QImage screen;
        EXPECT_TRUE(WaitForWm([&] {
            screen = QGuiApplication::primaryScreen()
                         ->grabWindow(0, ticker.x(), ticker.y(), 225, 24)
                         .toImage();
            return CountPixels(screen, price, c.colour) > 20;
        }));
        EXPECT_GT(CountPixels(screen, name, qRgb(0, 0, 0)), 20);
        // White of the text layer is see-through: the ticker's background shows there.
        EXPECT_EQ(CountPixels(screen, price, qRgb(255, 255, 255)), 0);
    }

    // A real drag on the text layer.
    const QPoint from = ticker.mapToGlobal(QPoint(30, 12));
    ASSERT_TRUE(pointAt(from, {&ticker, &ticker.TextLayer()}));
    xdotool({"mousedown", "1"});
    xdotool({"mousemove", QString::number(from.x() + 60), QString::number(from.y() + 40)});
    xdotool({"mousemove", QString::number(from.x() + 80), QString::number(from.y() + 50), "mouseup",
             "1"});
    EXPECT_TRUE(WaitForWm([&] { return ticker.pos() == QPoint(480, 350); }))
        << ticker.x() << "," << ticker.y();
    EXPECT_TRUE(WaitForWm([&] { return ticker.TextLayer().geometry() == ticker.geometry(); }));
}
