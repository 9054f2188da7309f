// The browser host: keys, menus, script boxes, new windows, other origins, the renderer, and the
// panels without a network.
#include "WebFixture.h"

#include "client/api/LoginState.h"
#include "client/app/AppMessageBox.h"
#include "client/app/FrameEvent.h"
#include "client/web/BrowserPage.h"
#include "client/web/BrowserView.h"
#include "client/web/SelfStocksDlg.h"
#include "client/web/StarStocksDlg.h"
#include "controls/ImgBut.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QWebEnginePage>

#include <csignal>

namespace {

void sendKey(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers mods,
             const QString& text = {})
{
    QKeyEvent event(type, key, mods, text);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

TEST(KeyFilter, SwallowsReloadOpenPrintAndNewWindowOnly)
{
    const struct
    {
        int key;
        bool ctrl;
        bool swallowed;
    } presses[] = {
        {Qt::Key_A, false, false}, {Qt::Key_C, true, false},  {Qt::Key_V, true, false},
        {Qt::Key_O, true, true},   {Qt::Key_P, true, true},   {Qt::Key_N, true, true},
        {Qt::Key_F5, false, true}, {Qt::Key_O, false, false},
    };
    for (const auto& p : presses) {
        CKeyFilter filter;
        EXPECT_EQ(filter.Swallows(p.key, p.ctrl), p.swallowed) << p.key << " " << p.ctrl;
    }
    // While F5 is held nothing goes down; held O makes Ctrl with any key swallowed.
    CKeyFilter filter;
    EXPECT_TRUE(filter.Swallows(Qt::Key_F5, false));
    EXPECT_TRUE(filter.Swallows(Qt::Key_A, false));
    CKeyFilter held;
    EXPECT_FALSE(held.Swallows(Qt::Key_O, false));
    EXPECT_TRUE(held.Swallows(Qt::Key_X, true));
}

TEST_F(WebTest, KeysReachThePageExceptTheFilteredOnes)
{
    LoadAllPages();
    CSelfStocksDlg& self = m_brief->SelfStocks();
    Js(self, QStringLiteral("window.keys = [];"
                            "document.addEventListener('keydown', function (e) {"
                            "  keys.push((e.ctrlKey ? 'C-' : '') + e.key); }, true);"
                            "var f = document.createElement('input'); f.id = 'typed';"
                            "document.body.appendChild(f); f.focus();"));
    self.Browser().setFocus();
    QWidget* proxy = self.Browser().focusProxy();
    ASSERT_NE(proxy, nullptr);
    sendKey(proxy, QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    sendKey(proxy, QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    sendKey(proxy, QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    sendKey(proxy, QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier);
    for (int key : {Qt::Key_O, Qt::Key_P, Qt::Key_N}) {
        sendKey(proxy, QEvent::KeyPress, key, Qt::ControlModifier);
        sendKey(proxy, QEvent::KeyRelease, key, Qt::ControlModifier);
    }
    sendKey(proxy, QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    sendKey(proxy, QEvent::KeyRelease, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    sendKey(proxy, QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    sendKey(proxy, QEvent::KeyRelease, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(WaitFor([&] {
        return Js(self, QStringLiteral("keys.join(',')")).toString() == QLatin1String("b,C-c");
    })) << Js(self, QStringLiteral("keys.join(',')")).toString().toStdString();
    EXPECT_EQ(Js(self, QStringLiteral("document.getElementById('typed').value")).toString(),
              QLatin1String("b"));
    // F5 reloaded nothing.
    EXPECT_EQ(Loads(self), 1);
}

TEST_F(WebTest, NoContextMenuNoNewWindowsAndScriptBoxesAreTheClientsBox)
{
    LoadAllPages();
    CSelfStocksDlg& self = m_brief->SelfStocks();
    QWidget* proxy = self.Browser().focusProxy();
    ASSERT_NE(proxy, nullptr);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(50, 50),
                           proxy->mapToGlobal(QPoint(50, 50)));
    QCoreApplication::sendEvent(proxy, &menu);
    WaitFor([] { return false; }, 300);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMenu*>(w) && w->isVisible());

    std::vector<MessageBoxRequest> boxes;
    SetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
        boxes.push_back(r);
        return kBoxOk;
    });
    const QString result = Js(self, QStringLiteral("alert('提醒一'); var c = confirm('二');"
                                                   "var p = prompt('三', 'x');"
                                                   "window.open('/soft/lastversion.txt');"
                                                   "JSON.stringify([c, p])"))
                               .toString();
    EXPECT_EQ(result, QLatin1String("[true,null]"));
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("提醒一"));
    for (const MessageBoxRequest& box : boxes) {
        EXPECT_EQ(box.caption, QStringLiteral("自定义浏览器"));
        EXPECT_EQ(box.icon, MessageBoxRequest::Icon::Error);
        EXPECT_EQ(box.buttons, MessageBoxRequest::Buttons::Ok);
    }
    // A link with target=_blank opens nothing either; print does nothing.
    Js(self,
       QStringLiteral("var a = document.createElement('a'); a.href = '/'; a.target = '_blank';"
                      "document.body.appendChild(a); a.click(); window.print();"));
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(self.Page().url().path(), QStringLiteral("/soft/2.10/htmls/stockmy.php"));
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_TRUE(!w->isVisible() || w == m_brief.get()) << w->metaObject()->className();
}

TEST_F(WebTest, PageOfAnotherOriginGetsNoBridge)
{
    LoadAllPages();
    ServiceProcess other;
    ASSERT_TRUE(other.running());
    SetAccessKey("0123456789abcdef0123456789abcdef");
    CStarStocksDlg& star = m_brief->StarStocks();
    const int loads = Loads(star);
    star.Page().load(QUrl(QString::fromStdString(other.base() + "/soft/2.10/htmls/stocktop.php")));
    ASSERT_TRUE(WaitLoaded(star, loads));
    EXPECT_EQ(
        Js(star, QStringLiteral("typeof (window.external || {}).CB_IsOurCustomBrowser")).toString(),
        QLatin1String("undefined"));
    // The page's own web channel access is ignored as well, and the access key is not given.
    Js(star, QStringLiteral("login.key = 'none'"));
    star.StockListRel();
    star.ReloadStars();
    WaitFor([&] { return star.PendingAdRequests() == 0; });
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(Js(star, QStringLiteral("login.key")).toString(), QLatin1String("none"));
}

TEST_F(WebTest, SubframesGetNeitherTheBridgeNorTheChannel)
{
    LoadAllPages();
    CStarStocksDlg& star = m_brief->StarStocks();
    ASSERT_EQ(Js(star, QStringLiteral("typeof qt")).toString(), QLatin1String("object"));
    // A frame of another origin (a data: document is opaque) and one of the page's own origin
    // each tell their parent what they can reach once the channel would have been set up.
    Js(star, QStringLiteral(
                 "window.seen = [];"
                 "window.addEventListener('message', function (e) { seen.push(String(e.data)); });"
                 "var probe = '<script>setTimeout(function () { parent.postMessage((typeof qt) + "
                 "\\' \\' + (typeof external.CB_IsOurCustomBrowser), \\'*\\') }, 500)"
                 "<\\/script>';"
                 "var a = document.createElement('iframe');"
                 "a.src = 'data:text/html,' + encodeURIComponent(probe);"
                 "document.body.appendChild(a);"
                 "var b = document.createElement('iframe');"
                 "b.srcdoc = probe;"
                 "document.body.appendChild(b);"));
    ASSERT_TRUE(WaitFor([&] { return Js(star, QStringLiteral("seen.length")).toInt() == 2; }));
    EXPECT_EQ(Js(star, QStringLiteral("seen.join('|')")).toString(),
              QLatin1String("undefined undefined|undefined undefined"));
}

TEST_F(WebTest, WithoutServiceThePanelsShowPicturesAndReloadOnceItIsBack)
{
    const std::string base = m_service->base();
    m_service->stop();
    CreatePanel(0);
    m_brief->ShowFromFrame();
    for (CWebPanel* panel : Panels()) {
        EXPECT_EQ(panel->NetworkFlag(), 0);
        EXPECT_TRUE(panel->Page().url().isEmpty()); // no page requested
        EXPECT_FALSE(panel->RunPageScript(QStringLiteral("1")));
    }
    EXPECT_TRUE(m_brief->SelfStocks().RefreshButton().isVisibleTo(&m_brief->SelfStocks()));
    // A refresh press while the service is still away changes nothing.
    m_brief->SelfStocks().RefreshButton().click();
    ASSERT_TRUE(WaitFor([&] { return !m_frame->commands.empty(); }));
    EXPECT_EQ(m_frame->commands.back(), Command::ReloadAllPanels);
    EXPECT_TRUE(m_brief->SelfStocks().Page().url().isEmpty());

    // The service comes back (on another port): the same button loads the three pages.
    m_service = std::make_unique<ServiceProcess>();
    WriteSettings(m_service->base());
    m_brief->StarStocks().RefreshButton().click();
    EXPECT_TRUE(WaitLoaded(m_brief->DiagnStocks()));
    EXPECT_TRUE(WaitLoaded(m_brief->SelfStocks()));
    EXPECT_TRUE(WaitLoaded(m_brief->StarStocks()));
    EXPECT_FALSE(m_brief->SelfStocks().RefreshButton().isVisibleTo(&m_brief->SelfStocks()));
    (void)base;
}

TEST_F(WebTest, LoginWithoutNetworkAsksToRetry)
{
    m_service->stop();
    CreatePanel(0);
    std::vector<QString> asked;
    int answers = 0;
    // Retry once, then give up: the panel reports around each question and then the exit.
    SetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
        asked.push_back(r.text);
        return ++answers == 1 ? kBoxOk : kBoxCancel;
    });
    PostFrameMessage(m_brief.get(), FrameMessage::PanelMessage, Command::LoginReported);
    ASSERT_TRUE(WaitFor([&] { return m_frame->commands.size() >= 4; }));
    EXPECT_EQ(asked, (std::vector<QString>(2, QStringLiteral("没有检测到网络，重试？"))));
    EXPECT_EQ(m_frame->commands,
              (std::vector<int>{Command::NoNetworkAsking, Command::NoNetworkAnswered,
                                Command::NoNetworkAsking, Command::Exit}));
    EXPECT_TRUE(m_brief->SelfStocks().Page().url().isEmpty());
}

TEST_F(WebTest, FailedLoadCountsAsNoNetworkAndReportsNothing)
{
    LoadAllPages();
    const size_t before = m_frame->commands.size();
    m_service->stop();
    CSelfStocksDlg& self = m_brief->SelfStocks();
    bool failed = false;
    QObject::connect(&self, &CWebPanel::LoadCompleted, &self, [&](bool ok) { failed = !ok; });
    self.NavigateSelfStocksPage();
    ASSERT_TRUE(WaitFor([&] { return failed; }));
    EXPECT_EQ(self.NetworkFlag(), 0);
    EXPECT_TRUE(self.RefreshButton().isVisibleTo(&self));
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(m_frame->commands.size(), before);
}

TEST_F(WebTest, PanelsReloadWhenTheRendererDies)
{
    LoadAllPages();
    CDiagnStockDlg& diagn = m_brief->DiagnStocks();
    auto diagnShows = [&](const char* code) {
        return WaitFor([&] {
            return Js(diagn, QStringLiteral("shown ? shown.code : ''")).toString() ==
                   QLatin1String(code);
        });
    };
    diagn.LoadDiagnStock("600519");
    ASSERT_TRUE(diagnShows("600519"));
    const qint64 pid = m_brief->SelfStocks().Page().renderProcessPid();
    ASSERT_GT(pid, 0);
    // One renderer for the three panels.
    EXPECT_EQ(m_brief->StarStocks().Page().renderProcessPid(), pid);
    EXPECT_EQ(m_brief->DiagnStocks().Page().renderProcessPid(), pid);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    EXPECT_TRUE(WaitLoaded(m_brief->SelfStocks(), 1));
    EXPECT_TRUE(WaitLoaded(m_brief->StarStocks(), 1));
    EXPECT_TRUE(WaitLoaded(m_brief->DiagnStocks(), 1));
    EXPECT_TRUE(WaitFor([&] {
        return Js(m_brief->SelfStocks(), QStringLiteral("typeof external.CB_RefreshSelfStockInfo"))
                   .toString() == QLatin1String("function");
    }));
    // The diagnosis page comes back with the stock it showed, not empty.
    EXPECT_TRUE(diagnShows("600519"));
}
