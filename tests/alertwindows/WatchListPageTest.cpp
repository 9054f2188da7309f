#include "AlertWindowsFixture.h"

#include "client/windows/SuspendDlg.h"
#include "client/windows/TextDlg.h"
#include "client/windows/WarnSetDlg.h"
#include "client/windows/WarningDlg.h"
#include "tests/support/ServiceProcess.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <json/json.h>

// The embedded Chromium frees some objects through a base of another size; that is not ours
// to watch.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0:detect_leaks=0";
}

namespace {

// The real watch-list page of the local service with a stand-in for the client's page
// bridge: each call of the page's external object comes back as a console line, and the
// test hands it to the frame as the bridge would.
class BridgedPage : public QWebEnginePage
{
public:
    BridgedPage(QWebEngineProfile* profile, CMainFrame& frame)
        : QWebEnginePage(profile), m_frame(frame)
    {
        QWebEngineScript bridge;
        bridge.setInjectionPoint(QWebEngineScript::DocumentCreation);
        bridge.setWorldId(QWebEngineScript::MainWorld);
        bridge.setSourceCode(
            QStringLiteral("window.external = new Proxy({}, { get: function (t, name) {"
                           "  return function (arg) {"
                           "    console.log('MXCALL ' + String(name) + ' ' + (arg === undefined ? "
                           "'' : String(arg)));"
                           "    return true; }; } });"));
        scripts().insert(bridge);
    }
    int lines = 0;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                  const QString&) override
    {
        if (!message.startsWith(QLatin1String("MXCALL ")))
            return;
        const QString call = message.mid(7);
        const QString name = call.section(' ', 0, 0);
        const std::string arg = call.section(' ', 1).toStdString();
        if (name == QLatin1String("CB_RefreshSelfStockInfo")) {
            ++lines;
            m_frame.Model().RefreshSelfStockInfo(arg);
        } else if (name == QLatin1String("CB_ShowWarningSetDlg")) {
            m_frame.ShowWarningSetDlg(arg);
        }
    }

private:
    CMainFrame& m_frame;
};

bool run(QWebEnginePage& page, const QString& script)
{
    bool done = false;
    page.runJavaScript(script, [&](const QVariant&) { done = true; });
    return WaitFor([&] { return done; }, 20000);
}

} // namespace

// Quote lines of the real page, with a price set through the service's scenario interface,
// fire the condition the user set in the dialog opened by the page's bell.
TEST(WatchListPage, BellOpensTheDialogAndAScenarioPriceFiresThePopup)
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // A trading instant, running on: the page sends only live quotes.
    ServiceProcess service({"--clock", "2026-12-10 10:30"});
    ASSERT_TRUE(service.running());
    auto http = service.client();
    Json::Value quote;
    auto reply = http->Get("/soft/quotes?codes=600000");
    ASSERT_TRUE(reply);
    ASSERT_TRUE(Json::Reader().parse(reply->body, quote));
    const double close = std::stod(quote["quotes"][0]["prevclose"].asString());
    auto price = [&](double factor) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", close * factor);
        return std::string(text);
    };
    ASSERT_TRUE(http->Post("/admin/quotes?code=600000&price=" + price(1.01)));

    FrameFixture f("WarnSet.bIconCheck=0;WarnSet.bSoundCheck=0");
    f.model().SetSelfStocks("600000");
    QWebEngineProfile profile; // off the record
    {
        BridgedPage page(&profile, *f.frame);
        bool loaded = false;
        QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
        page.load(QUrl(QString::fromStdString(service.base() + "/soft/2.10/htmls/stockmy.php")));
        ASSERT_TRUE(WaitFor([&] { return loaded; }, 30000));
        ASSERT_TRUE(run(page, QStringLiteral("stockreload('600000')")));
        ASSERT_TRUE(run(page, QStringLiteral("sendrefreshrequest()")));
        ASSERT_TRUE(WaitFor([&] { return page.lines == 1; }, 20000));
        ASSERT_EQ(f.model().lstSelfStocks().size(), 1u);
        auto& ticker = *dynamic_cast<CSuspendDlg*>(f.windows.ticker);
        ASSERT_EQ(ticker.Stocks().size(), 1u);
        EXPECT_EQ(ticker.Stocks()[0].strPrice, price(1.01));

        // The row's bell opens the alert settings of that stock.
        auto& dlg = *static_cast<CWarnSetDlg*>(f.windows.warnSet->Widget());
        ASSERT_TRUE(run(page, QStringLiteral("document.querySelector('#sc600000 .bell').click()")));
        ASSERT_TRUE(WaitFor([&] { return dlg.isVisible(); }, 20000));
        EXPECT_EQ(dlg.Name(), f.model().lstSelfStocks()[0]->strName);
        EXPECT_EQ(dlg.Price(), price(1.01));
        dlg.Check(CWarnSetDlg::High)->click();
        QTest::keyClicks(dlg.Edit(CWarnSetDlg::High), QString::fromStdString(price(1.02)));
        dlg.OnSave();
        Settle();

        ASSERT_TRUE(http->Post("/admin/quotes?code=600000&price=" + price(1.03)));
        ASSERT_TRUE(run(page, QStringLiteral("sendrefreshrequest()")));
        ASSERT_TRUE(WaitFor([&] { return page.lines == 2; }, 20000));
        Settle();
        const auto popups = f.frame->findChildren<CWarningDlg*>();
        ASSERT_EQ(popups.size(), 1);
        EXPECT_TRUE(popups[0]->isVisible());
        EXPECT_EQ(popups[0]->Text().toStdString(), "价格达到：" + price(1.03));
        EXPECT_EQ(ticker.Stocks()[0].strPrice, price(1.03));
    }
}
