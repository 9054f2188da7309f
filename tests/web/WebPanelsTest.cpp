// The page bridge and the panels' script calls, with the service's real pages.
#include "WebFixture.h"

#include "base/ini/IniFile.h"
#include "client/api/LoginApi.h"
#include "client/api/LoginState.h"
#include "client/app/FrameEvent.h"
#include "client/web/BrowserPage.h"
#include "client/web/DiagnStockDlg.h"
#include "client/web/PageScript.h"
#include "client/web/SelfStocksDlg.h"
#include "client/web/StarStocksDlg.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <algorithm>

namespace {

// Wrapping both the list and the code in bars makes only whole entries match. For example,
// "600000" is found in "600000|000001", but "60000" is not, because "|60000|" never occurs inside
// "|600000|000001|".
bool listHas(const std::string& list, const std::string& code)
{
    return ("|" + list + "|").find("|" + code + "|") != std::string::npos;
}

// Counts the model's per-stock records, not the entries in the bar-separated code list; the tests
// expect records to appear only as quote lines arrive.
int records(MainFrameModel& model)
{
    return static_cast<int>(model.lstSelfStocks().size());
}

// The diagnosis panel shows its default stock half a second after its first load. A timer
// started after a load that runs out later than that comes after the default would have been
// asked for, and the page calls made then come after it.
void WaitPastDefaultDelay()
{
    // The wait is 1000 ms, twice the 500 ms default delay, so a load that finishes a little late
    // is still covered. PreciseTimer keeps Qt from shifting the interval as it may for a coarse
    // timer.
    bool past = false;
    QTimer::singleShot(1000, Qt::PreciseTimer, [&past] { past = true; });
    ASSERT_TRUE(WaitFor([&] { return past; }));
}

} // namespace

TEST(PageBridge, NameTableAndInvokeRules)
{
    // Names match only exactly. A different case, a trailing space or an empty name all give -1.
    // The fifteen positive names are the same fifteen keys the bridge probe below expects on every
    // page.
    const std::pair<const char*, int> names[] = {{"CB_IsOurCustomBrowser", 1},
                                                 {"CB_RefreshSelfStockInfo", 8},
                                                 {"CB_ShowWarningSetDlg", 9},
                                                 {"CB_DeleteSelfStock", 10},
                                                 {"CB_AddStarToSelfStock", 11},
                                                 {"CB_BtnRefreshSelfStock", 12},
                                                 {"CB_BtnReturnDiagnDlg", 13},
                                                 {"CB_StarTopRefresh", 14},
                                                 {"CB_OpenAllIndexInIE", 15},
                                                 {"CB_OpenAllStocksInIE", 16},
                                                 {"CB_OpenAllBuySellInIE", 17},
                                                 {"CB_OpenMyHome", 18},
                                                 {"CB_OpenPayUrl", 19},
                                                 {"CB_DiagnStock", 20},
                                                 {"CB_MarketState", 21},
                                                 {"cb_isourcustombrowser", -1},
                                                 {"CB_DIAGNSTOCK", -1},
                                                 {"CB_DiagnStock ", -1},
                                                 {"", -1}};
    // The failing name is streamed into the message, so a mismatch points at its row.
    for (const auto& [name, number] : names)
        EXPECT_EQ(CImpIDispatch::GetIDsOfNames(name), number) << name;

    // Nothing attached: no operation can run, so only the results are seen here.
    CImpIDispatch bridge;
    // With both flags set, a known id still answers as it does for either flag alone.
    const int both = CImpIDispatch::kMethod | CImpIDispatch::kPropertyGet;
    // With no panel attached, ids 1, 10 and 14 answer true whichever flag is used and with or
    // without an argument.
    EXPECT_EQ(bridge.Invoke(1, CImpIDispatch::kMethod, std::nullopt), true);
    EXPECT_EQ(bridge.Invoke(10, CImpIDispatch::kPropertyGet, std::string("600000")), true);
    EXPECT_EQ(bridge.Invoke(14, both, std::nullopt), true);
    // Id 8 is the exception: called as a method with nothing attached, it gives no value.
    EXPECT_EQ(bridge.Invoke(8, CImpIDispatch::kMethod, std::string("x")), std::nullopt);
    // The unknown ids cover 0, a gap inside the table (2 and 7), one past the last id (22), and a
    // negative id. Each gives no value even with both flags and an argument.
    for (int unknown : {0, 2, 7, 22, -1})
        EXPECT_EQ(bridge.Invoke(unknown, both, std::string("x")), std::nullopt) << unknown;
}

// A property read of an operation's name answers and runs nothing; only a method call runs.
TEST_F(WebTest, InvokeRunsAnOperationOnlyAsAMethod)
{
    // The property read comes before the method call. That way an empty warnSet shows the read ran
    // nothing, not merely that a call had not landed yet.
    CreatePanel(0);
    EXPECT_EQ(m_bridge.Invoke(9, CImpIDispatch::kPropertyGet, std::string("600000")), true);
    EXPECT_TRUE(m_frame->warnSet.empty());
    // Invoke is called directly rather than over the page channel, so its effect is checked right
    // away without WaitFor.
    m_bridge.Invoke(9, CImpIDispatch::kMethod, std::string("600000"));
    EXPECT_EQ(m_frame->warnSet, (std::vector<std::string>{"600000"}));
}

TEST(PageScriptText, ValuesReachThePageFunctionUnchanged)
{
    const struct
    {
        QString value;
        QString literal;
    } cases[] = {
        {QStringLiteral("600000"), QStringLiteral("\"600000\"")},
        {QStringLiteral("a'b\"c\\d"), QStringLiteral("\"a\\u0027b\\\"c\\\\d\"")},
        {QStringLiteral("</script><b>"),
         QStringLiteral("\"\\u003c/script\\u003e\\u003cb\\u003e\"")},
        {QString(QChar(0x2028)) + QChar(0x2029) + QLatin1Char('\n'),
         QStringLiteral("\"\\u2028\\u2029\\n\"")},
        {QStringLiteral("浦发银行"), QStringLiteral("\"浦发银行\"")},
    };
    // The value is streamed on failure so the failing case is named.
    for (const auto& c : cases)
        EXPECT_EQ(ScriptString(c.value), c.literal) << c.value.toStdString();
    // ScriptCall escapes each argument, joins them with commas and no spaces, and wraps them in
    // the function name.
    EXPECT_EQ(ScriptCall("changealertstate", {QStringLiteral("#sc600000"), QStringLiteral("2")}),
              QStringLiteral("changealertstate(\"#sc600000\",\"2\")"));
}

TEST_F(WebTest, EveryPageSeesTheSameFixedBridge)
{
    LoadAllPages();
    // The probe records the descriptor of window.external and its key list. It then tries to
    // replace the whole object and one member; the try/catch blocks swallow the errors strict code
    // would throw. It reports everything as one JSON string, because the result is parsed from
    // text.
    const QString probe = QStringLiteral(
        "(function () {"
        "  var d = Object.getOwnPropertyDescriptor(window, 'external');"
        "  var before = JSON.stringify(Object.keys(external));"
        "  try { window.external = {}; } catch (e) {}"
        "  try { external.CB_DeleteSelfStock = null; } catch (e) {}"
        "  return JSON.stringify({"
        "    fn: typeof external.CB_IsOurCustomBrowser, called: external.CB_IsOurCustomBrowser(),"
        "    prop: external.CB_DeleteSelfStock === true, truthy: !!external.CB_DeleteSelfStock,"
        "    lower: typeof external.cb_isourcustombrowser, writable: d.writable,"
        "    configurable: d.configurable, kept: typeof external.CB_DeleteSelfStock,"
        "    names: Object.keys(external).length, same: before === "
        "JSON.stringify(Object.keys(external))"
        "  });"
        "})()");
    // Every panel is probed, so a page that gets a different or writable bridge fails on its own.
    for (CWebPanel* panel : Panels()) {
        const QJsonObject r =
            QJsonDocument::fromJson(Js(*panel, probe).toString().toUtf8()).object();
        EXPECT_EQ(r[QLatin1String("fn")].toString(), QLatin1String("function"));
        EXPECT_TRUE(r[QLatin1String("called")].toBool());
        // CB_DeleteSelfStock is only read here. Getting a function back means the read did not run
        // the delete.
        EXPECT_FALSE(r[QLatin1String("prop")].toBool()); // a function, not literally true
        EXPECT_TRUE(r[QLatin1String("truthy")].toBool());
        EXPECT_EQ(r[QLatin1String("lower")].toString(), QLatin1String("undefined"));
        EXPECT_FALSE(r[QLatin1String("writable")].toBool());
        EXPECT_FALSE(r[QLatin1String("configurable")].toBool());
        EXPECT_EQ(r[QLatin1String("kept")].toString(), QLatin1String("function"));
        // Fifteen keys both before and after the writes shows nothing was added or removed.
        EXPECT_EQ(r[QLatin1String("names")].toInt(), 15);
        EXPECT_TRUE(r[QLatin1String("same")].toBool());
    }
    // Reading CB_DeleteSelfStock deleted nothing.
    EXPECT_TRUE(listHas(m_frame->Model().SelfStocks(), "600000"));
}

TEST_F(WebTest, EveryCallReachesItsOperationInOrder)
{
    LoadAllPages();
    CSelfStocksDlg& self = m_brief->SelfStocks();
    MainFrameModel& model = m_frame->Model();
    // run does not wait for a result; each effect is then polled with WaitFor.
    auto run = [&](const char* script) { Js(self, QString::fromUtf8(script)); };

    // Order kept over the channel: the entries arrive in call order.
    run("external.CB_AddStarToSelfStock('600519贵州茅台'); "
        "external.CB_AddStarToSelfStock('300750');"
        "external.CB_ShowWarningSetDlg('added');");
    // The ShowWarningSetDlg call acts as a marker. Since calls arrive in order, once it lands both
    // adds are done. warnSet is cleared so the next block starts empty.
    ASSERT_TRUE(WaitFor([&] { return !m_frame->warnSet.empty(); }));
    m_frame->warnSet.clear();
    // The new entries follow the three defaults in call order. '600519贵州茅台' is stored as 600519
    // alone.
    EXPECT_EQ(model.SelfStocks(), "600000|000001|i000001|600519|300750");

    // UTF-8 round trip, the last of several arguments, calls without a string ignored.
    run("external.CB_ShowWarningSetDlg(); external.CB_ShowWarningSetDlg(5);"
        "external.CB_ShowWarningSetDlg('浦发银行|10.50');"
        "external.CB_ShowWarningSetDlg('x', '平安银行|9.00');"
        "external.CB_ShowWarningSetDlg('a'.repeat(1024 * 1024));"
        "external.CB_ShowWarningSetDlg('b'.repeat(64 * 1024));"
        "external.CB_ShowWarningSetDlg('c'.repeat(64 * 1024 + 1));"
        "external.CB_ShowWarningSetDlg('end');");
    // Waiting for 'end' means every earlier call has been handled. The expected list shows what
    // was dropped: the calls with no argument or a number, the 1 MiB argument, and the one of 64
    // KiB plus one byte. A two-argument call keeps only its last argument.
    ASSERT_TRUE(
        WaitFor([&] { return !m_frame->warnSet.empty() && m_frame->warnSet.back() == "end"; }));
    // An argument of exactly 64 KiB is still taken.
    EXPECT_EQ(m_frame->warnSet, (std::vector<std::string>{"浦发银行|10.50", "平安银行|9.00",
                                                          std::string(64 * 1024, 'b'), "end"}));

    // The quote line is bar-separated, starting with the code and then the name; the check below
    // reads the name back.
    run("external.CB_RefreshSelfStockInfo('600000|浦发银行|10.00|1.00|1.10|0.50')");
    ASSERT_TRUE(WaitFor([&] { return records(model) == 1; }));
    EXPECT_EQ(model.lstSelfStocks()[0]->strName, "浦发银行");
    // Deleting removes both the record and the code from the list.
    run("external.CB_DeleteSelfStock('600000')");
    ASSERT_TRUE(WaitFor([&] { return records(model) == 0; }));
    EXPECT_FALSE(listHas(model.SelfStocks(), "600000"));

    // The default stock first, so the choice below is the newest one on any machine.
    ASSERT_TRUE(WaitFor([&] {
        // The default must be shown before the choice is made; otherwise a slow default could
        // replace 600519 afterwards.
        return Js(m_brief->DiagnStocks(), QStringLiteral("shown ? shown.code : ''")).toString() ==
               QLatin1String("600000");
    }));
    // CB_DiagnStock both switches the brief dialog to its diagnosis tab and loads the given stock
    // there.
    run("external.CB_DiagnStock('600519')");
    ASSERT_TRUE(WaitFor([&] { return m_brief->CurrentTab() == CBriefDlg::kDiagnStockTab; }));
    EXPECT_TRUE(WaitFor([&] {
        return Js(m_brief->DiagnStocks(), QStringLiteral("shown ? shown.code : ''")).toString() ==
               QLatin1String("600519");
    }));
    run("external.CB_BtnReturnDiagnDlg()");
    ASSERT_TRUE(WaitFor([&] { return m_brief->CurrentTab() == CBriefDlg::kStarStocksTab; }));

    // The ranking page's calls come back into it with the login's access key.
    std::string error;
    // The login context uses the test's own folder, and a login result of 1 leaves an access key
    // for GetAccessKey to return.
    ApiContext ctx;
    ctx.programFolder = m_folder.path();
    ASSERT_EQ(ApiLogin("demo", "meridex", "", error, ctx), 1);
    const QString key = QString::fromStdString(GetAccessKey());
    CStarStocksDlg& star = m_brief->StarStocks();
    const struct
    {
        const char* call;
        const char* view;
    } ranking[] = {{"CB_OpenAllIndexInIE('index')", "index"},
                   {"CB_OpenAllStocksInIE()", "all"},
                   {"CB_OpenAllBuySellInIE()", "buy"},
                   {"CB_OpenMyHome()", "mine"},
                   {"CB_OpenPayUrl()", "vip"}};
    for (const auto& r : ranking) {
        // The key is cleared before each call, so a key seen afterwards was written by that call
        // and not left over from the previous one.
        Js(star, QStringLiteral("login.key = ''; external.%1").arg(QLatin1String(r.call)));
        EXPECT_TRUE(WaitFor([&] {
            return Js(star, QStringLiteral("currentView + ' ' + login.key")).toString() ==
                   QLatin1String(r.view) + QLatin1Char(' ') + key;
        })) << r.call;
    }
    // The demo login's user id reaches the page as the string "1".
    EXPECT_EQ(Js(star, QStringLiteral("login.uid")).toString(), QLatin1String("1"));
    // The demo account shows no advertisement, so CB_StarTopRefresh reloads the ranking.
    Js(star, QStringLiteral("login.key = ''; external.CB_StarTopRefresh()"));
    // The key coming back after being cleared shows that the refresh reloaded the ranking page's
    // login.
    EXPECT_TRUE(WaitFor([&] { return Js(star, QStringLiteral("login.key")).toString() == key; }));
    EXPECT_FALSE(star.ShowAdFlag());

    // The page's refresh button path: a quote line per entry.
    Js(self, QStringLiteral("external.CB_BtnRefreshSelfStock()"));
    // Only a lower bound is checked, because quote lines arrive one at a time.
    EXPECT_TRUE(WaitFor([&] { return records(model) >= 3; }));
}

TEST_F(WebTest, QuoteLinesFireAnAlertThatThePageShows)
{
    // 600000 at a fixed price above its High condition.
    Ini::WriteString(m_folder.file("Set/WarnSet.ini"), "浦发银行", "High", "5.00");
    // The client posts to the test service's admin route, which fixes a stock's quoted price.
    auto client = m_service->client();
    ASSERT_TRUE(client->Post("/admin/quotes?code=600000&price=12.34"));
    LoadAllPages();
    CSelfStocksDlg& self = m_brief->SelfStocks();
    // The page is given the list 500 ms after its load.
    ASSERT_TRUE(WaitFor([&] {
        // The page is polled until it holds the three default entries, since refresh requests sent
        // earlier would find no list.
        return Js(self, QStringLiteral("watchEntries.join('|')")).toString() ==
               QLatin1String("600000|000001|i000001");
    }));
    // The first quote sets a record up, the second is evaluated; the page sends a stock's
    // quote again only when it is newer.
    self.SendRefreshRequest();
    // One record per entry. On failure, both the record count and the code list are printed.
    ASSERT_TRUE(WaitFor([&] { return records(m_frame->Model()) == 3; }))
        << records(m_frame->Model()) << " " << m_frame->Model().SelfStocks();
    // A changed price makes the quote newer, so the page sends it again and the second evaluation
    // can raise the alert.
    ASSERT_TRUE(client->Post("/admin/quotes?code=600000&price=12.35"));
    self.SendRefreshRequest();
    EXPECT_TRUE(WaitFor([&] {
        // Alert state 2 appears on the row as the class alert-2.
        return Js(self, QStringLiteral("document.getElementById('sc600000').className"))
                   .toString() == QLatin1String("row alert-2");
    }));
    // The frame's page double records each (code, state) pair sent to the page, so the alert is
    // checked on both sides.
    EXPECT_NE(std::find(m_frame->page.states.begin(), m_frame->page.states.end(),
                        std::make_pair(std::string("600000"), 2)),
              m_frame->page.states.end());
    // The record keeps the latest price, not the one that set it up.
    EXPECT_EQ(m_frame->Model().lstSelfStocks()[0]->strPrice, "12.35");
}

TEST_F(WebTest, HostileValuesRunNothing)
{
    LoadAllPages();
    CSelfStocksDlg& self = m_brief->SelfStocks();
    // The flag is reset to 0 so that any escape from a literal shows up as a change.
    Js(self, QStringLiteral("window.pwned = 0"));
    // Each value tries to end the string literal that ChangeAlertState builds, or the script
    // element around it, and then run its own statement.
    const std::string hostile[] = {
        "'); window.pwned = 1; ('", "\"); window.pwned = 1; (\"", "\\'); window.pwned = 1; //",
        "</script><script>pwned=1</script>", "x\xe2\x80\xa8window.pwned = 1"};
    for (const std::string& code : hostile) {
        // The raw value is passed as the code; the page stores the state under exactly that key.
        self.ChangeAlertState(code, 2);
        EXPECT_TRUE(WaitFor([&] {
            // The key is looked up with ScriptString's escaping. It is found only if the value
            // reached the page intact as data.
            return Js(self, QStringLiteral("alertStates[%1]")
                                .arg(ScriptString(QString::fromStdString(code))))
                       .toString() == QLatin1String("2");
        })) << code;
    }
    // After all five values, the flag is still 0.
    EXPECT_EQ(Js(self, QStringLiteral("window.pwned")).toInt(), 0);
}

TEST_F(WebTest, DiagnosisPageShowsItsDefaultStockOnceAndKeepsShortCodesOut)
{
    LoadAllPages();
    CDiagnStockDlg& diagn = m_brief->DiagnStocks();
    auto shown = [&] { return Js(diagn, QStringLiteral("shown ? shown.code : ''")).toString(); };
    // The default must be shown first, or a late default could overwrite the cases below.
    ASSERT_TRUE(WaitFor([&] { return shown() == QLatin1String("600000"); }));
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {{"600519 贵州茅台", "600519"},
                 {"60000", "600519"},
                 {"60 0000", "600519"},
                 {"000001", "000001"}};
    // Texts that are rejected leave the previous stock shown. "60000" has five digits and "60
    // 0000" contains a space, so both keep 600519; "000001" is taken.
    for (const auto& c : cases) {
        diagn.LoadDiagnStock(c.text);
        EXPECT_TRUE(WaitFor([&] { return shown() == QLatin1String(c.expected); })) << c.text;
    }
    // A later load does not bring 600000 back.
    const int loads = Loads(diagn);
    diagn.NavigateDiagnPage();
    ASSERT_TRUE(WaitLoaded(diagn, loads));
    WaitPastDefaultDelay();
    // Two loads: the first and this one. The default delay applies only after the first.
    EXPECT_EQ(diagn.CompletedLoads(), 2);
    EXPECT_NE(shown(), QLatin1String("600000"));
}

TEST_F(WebTest, DiagnosisPageKeepsTheNewestChoice)
{
    // A stock chosen right after the first load, before the default is due, is not replaced.
    CreatePanel(1);
    CDiagnStockDlg& diagn = m_brief->DiagnStocks();
    // The handler picks 600519 as soon as the first load completes, ahead of the half-second
    // default.
    QObject::connect(&diagn, &CWebPanel::LoadCompleted, &diagn, [&diagn](bool ok) {
        if (ok)
            diagn.LoadDiagnStock("600519");
    });
    auto shown = [&] { return Js(diagn, QStringLiteral("shown ? shown.code : ''")).toString(); };
    ASSERT_TRUE(WaitFor([&] { return shown() == QLatin1String("600519"); }));
    // By now the default would have fired, so 600519 still showing means it was not replaced.
    WaitPastDefaultDelay();
    EXPECT_EQ(shown(), QLatin1String("600519"));

    // Replies that come back out of order: the older request's reply paints nothing.
    Js(diagn,
       QStringLiteral(
           "var realGet = Meridex.getJson; window.held = [];"
           "Meridex.getJson = function (u) {"
           "  var p = realGet(u);"
           "  if (u.indexOf('code=000001') < 0) return p;"
           "  return new Promise(function (done) { held.push(function () { p.then(done); }); });"
           "};"
           "window.older = 'pending';"
           "stockreload('000001').then(function (v) { older = v; });"
           "stockreload('600000');"));
    // The stub holds back only the 000001 reply, so the later request for 600000 is painted first.
    ASSERT_TRUE(WaitFor([&] { return shown() == QLatin1String("600000"); }));
    // Releasing the held reply lets the older request finish after the newer one.
    Js(diagn, QStringLiteral("held.forEach(function (f) { f(); })"));
    ASSERT_TRUE(WaitFor([&] {
        // The older stockreload resolves to false, and it does not repaint the stock.
        return Js(diagn, QStringLiteral("String(older)")).toString() == QLatin1String("false");
    }));
    EXPECT_EQ(shown(), QLatin1String("600000"));
}

TEST_F(WebTest, WatchListLoadCompletesALoginOnlyWhileAnAccessKeyIsHeld)
{
    LoadAllPages();
    // Nobody logged in: the load is reported, the page gets the local list, no login completes.
    EXPECT_FALSE(m_brief->LoggedIn());
    // No access key is held yet, so the first load completes no login.
    EXPECT_EQ(
        std::count(m_frame->commands.begin(), m_frame->commands.end(), Command::LoginCompleted), 0);
    EXPECT_TRUE(WaitFor([&] {
        return Js(m_brief->SelfStocks(), QStringLiteral("watchEntries.length")).toInt() == 3;
    }));

    // A key is set and the watch-list page reloaded, so this load finds the key.
    SetAccessKey("0123456789abcdef0123456789abcdef");
    const int loads = Loads(m_brief->SelfStocks());
    m_brief->SelfStocks().NavigateSelfStocksPage();
    ASSERT_TRUE(WaitLoaded(m_brief->SelfStocks(), loads));
    // Exactly one LoginCompleted: the reload adds one and the first load added none.
    EXPECT_TRUE(WaitFor([&] {
        return std::count(m_frame->commands.begin(), m_frame->commands.end(),
                          Command::LoginCompleted) == 1;
    }));
    EXPECT_TRUE(m_brief->LoggedIn());
}

TEST_F(WebTest, CallsBeforeTheChannelIsUpWaitInOrder)
{
    CreatePanel(1);
    // A page script that calls at once, before the channel can have connected.
    QWebEngineScript early;
    // DocumentCreation runs before the page's own scripts, so the calls are made before the
    // channel can connect. MainWorld lets the script see the page's external object.
    early.setInjectionPoint(QWebEngineScript::DocumentCreation);
    early.setWorldId(QWebEngineScript::MainWorld);
    early.setSourceCode(QStringLiteral("external.CB_ShowWarningSetDlg('一');"
                                       "external.CB_ShowWarningSetDlg('二');"));
    // The script is inserted before navigating so that it applies to this load.
    m_brief->SelfStocks().Page().scripts().insert(early);
    m_brief->SelfStocks().NavigateSelfStocksPage();
    ASSERT_TRUE(WaitLoaded(m_brief->SelfStocks()));
    ASSERT_TRUE(WaitFor([&] { return m_frame->warnSet.size() >= 2; }));
    // Both calls arrive, and in the order they were made.
    EXPECT_EQ(m_frame->warnSet, (std::vector<std::string>{"一", "二"}));
}
