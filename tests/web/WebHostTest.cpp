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
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>

#include <csignal>
#include <map>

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
    // A right click: the page sees its contextmenu event before the browser would ask for a
    // menu, and a page call made after that comes back after such a request.
    Js(self, QStringLiteral("window.menus = 0;"
                            "document.addEventListener('contextmenu', function () { ++menus; });"));
    const QPoint at(50, 50);
    QMouseEvent press(QEvent::MouseButtonPress, at, proxy->mapToGlobal(at), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(proxy, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, proxy->mapToGlobal(at), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(proxy, &release);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, proxy->mapToGlobal(at));
    QCoreApplication::sendEvent(proxy, &menu);
    ASSERT_TRUE(WaitFor([&] { return Js(self, QStringLiteral("menus")).toInt() > 0; }));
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
    // A link with target=_blank opens nothing either; print does nothing. Both requests
    // reach the page's host first, so once they are seen, whatever they would open is open.
    int newWindows = 0;
    int prints = 0;
    QObject::connect(&self.Page(), &QWebEnginePage::newWindowRequested, &self,
                     [&](QWebEngineNewWindowRequest&) { ++newWindows; });
    QObject::connect(&self.Page(), &QWebEnginePage::printRequested, &self, [&] { ++prints; });
    Js(self,
       QStringLiteral("var a = document.createElement('a'); a.href = '/'; a.target = '_blank';"
                      "document.body.appendChild(a); a.click(); window.print();"));
    ASSERT_TRUE(WaitFor([&] { return newWindows == 1 && prints == 1; }));
    EXPECT_EQ(Js(self, QStringLiteral("location.pathname")).toString(),
              QStringLiteral("/soft/2.10/htmls/stockmy.php"));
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
    // The access key is not given: the scripts that carry it are not run there. A script the
    // panel runs comes before the page call that reads the key.
    Js(star, QStringLiteral("login.key = 'none'"));
    star.StockListRel();
    star.ReloadStars();
    ASSERT_TRUE(WaitFor([&] { return star.PendingAdRequests() == 0; }));
    EXPECT_EQ(Js(star, QStringLiteral("login.key")).toString(), QLatin1String("none"));

    // The page's own use of the channel runs no operation either. The channel answers calls in
    // order, so once the second call is answered the first one was handled.
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    ASSERT_TRUE(channelScript.open(QIODevice::ReadOnly));
    Js(star, QString::fromUtf8(channelScript.readAll()));
    Js(star, QStringLiteral("window.answered = false;"
                            "new QWebChannel(qt.webChannelTransport, function (ch) {"
                            "  var bridge = ch.objects.meridexBridge;"
                            "  bridge.call('CB_ShowWarningSetDlg', '600000');"
                            "  bridge.call('CB_IsOurCustomBrowser', null,"
                            "              function () { answered = true; });"
                            "});"));
    ASSERT_TRUE(WaitFor([&] { return Js(star, QStringLiteral("answered")).toBool(); }));
    EXPECT_TRUE(m_frame->warnSet.empty());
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

    // A page of the panel's own origin loaded into a frame by its address: what is made at the
    // frame's document creation is there by its load event.
    Js(star, QStringLiteral(
                 "window.framed = '';"
                 "var c = document.createElement('iframe');"
                 "c.onload = function () { var w = c.contentWindow;"
                 "  framed = (typeof w.qt) + ' ' + (typeof w.external.CB_IsOurCustomBrowser); };"
                 "c.src = location.origin + '/about/kefu.html';"
                 "document.body.appendChild(c);"));
    ASSERT_TRUE(WaitFor([&] { return !Js(star, QStringLiteral("framed")).toString().isEmpty(); }));
    EXPECT_EQ(Js(star, QStringLiteral("framed")).toString().toStdString(), "undefined undefined");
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
    // What the panel posted to the frame on the failure arrives before a call posted now.
    bool flushed = false;
    QMetaObject::invokeMethod(
        m_frame.get(), [&] { flushed = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(WaitFor([&] { return flushed; }));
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
    const std::vector<CWebPanel*> panels = Panels();
    const qint64 pid = panels[0]->Page().renderProcessPid();
    ASSERT_GT(pid, 0);
    // One renderer for the three panels.
    for (CWebPanel* panel : panels)
        EXPECT_EQ(panel->Page().renderProcessPid(), pid);
    // Each panel's loads count from the moment it learns that the renderer is gone; what
    // happened to a load under way before then says nothing about the reload.
    std::map<CWebPanel*, int> loadsWhenGone;
    QStringList seen;
    for (CWebPanel* panel : panels) {
        QObject::connect(&panel->Page(), &QWebEnginePage::renderProcessTerminated, panel,
                         [&, panel] { loadsWhenGone.emplace(panel, Loads(*panel)); });
        QObject::connect(&panel->Page(), &QWebEnginePage::loadingChanged, panel,
                         [&seen](const QWebEngineLoadingInfo& info) {
                             seen << QStringLiteral("%1 %2 %3")
                                         .arg(info.url().fileName())
                                         .arg(int(info.status()))
                                         .arg(info.errorString());
                         });
    }
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    ASSERT_TRUE(WaitFor([&] { return loadsWhenGone.size() == panels.size(); }));
    for (CWebPanel* panel : panels) {
        EXPECT_TRUE(WaitLoaded(*panel, loadsWhenGone[panel]))
            << seen.join(QLatin1String(", ")).toStdString();
        EXPECT_GT(panel->Page().renderProcessPid(), 0);
        EXPECT_NE(panel->Page().renderProcessPid(), pid);
    }
    EXPECT_TRUE(WaitFor([&] {
        return Js(m_brief->SelfStocks(), QStringLiteral("typeof external.CB_RefreshSelfStockInfo"))
                   .toString() == QLatin1String("function");
    }));
    // The diagnosis page comes back with the stock it showed, not empty.
    EXPECT_TRUE(diagnShows("600519"));
}
