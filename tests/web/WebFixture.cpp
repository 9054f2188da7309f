/*
 * Sets up the web tests: the browser environment and one process-wide QApplication, a helper that
 * runs a page script and pumps events until its result comes back, and a fixture that starts a
 * service, writes a program folder pointing at it, builds the frame and main panel, and counts
 * each panel's successful loads.
 */
#include "WebFixture.h"
#include "tests/support/QtWait.h"

#include "base/ini/IniFile.h"
#include "client/api/LoginState.h"
#include "client/app/AppMessageBox.h"
#include "client/app/FrameEvent.h"
#include "client/web/BrowserPage.h"
#include "client/web/DiagnStockDlg.h"
#include "client/web/SelfStocksDlg.h"
#include "client/web/StarStocksDlg.h"

#include <QApplication>
#include <QThread>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <cstdlib>
#include <filesystem>

namespace {

// Before the browser starts: root needs its sandbox off, Xvfb has no GPU.
const bool kBrowserEnvironment = [] {
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox", 0);
    // Set with overwrite off, so values already in the environment win; as a namespace-scope
    // initializer it runs before app() builds the QApplication.
    return true;
}();

QApplication& app()
{
    static int argc = 1;
    static char name[] = "web_tests";
    static char* argv[] = {name, nullptr};
    // The platform is chosen only when unset: offscreen without a DISPLAY, xcb with one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    // Made once per process and never deleted; argc and argv are static because QApplication needs
    // them to outlive it.
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

} // namespace

bool WaitFor(const std::function<bool()>& done, int ms)
{
    return WaitForEvents(done, ms);
}

QVariant Js(CWebPanel& panel, const QString& script)
{
    struct Result
    {
        bool done = false;
        QVariant value;
    };
    // Shared with the callback, which may run after a time-out has already returned, so it never
    // writes to freed storage; on time-out the value stays a null QVariant.
    auto result = std::make_shared<Result>();
    panel.Page().runJavaScript(script, QWebEngineScript::MainWorld, [result](const QVariant& v) {
        result->value = v;
        result->done = true;
    });
    WaitFor([&] { return result->done; });
    return result->value;
}

void WebTest::SetUp()
{
    app();
    ClearLogin();
    SetMessageBoxAnswerer([](const MessageBoxRequest&) { return kBoxOk; });
    // A trading instant, running on: the watch-list page sends only live quotes.
    m_service =
        std::make_unique<ServiceProcess>(std::vector<std::string>{"--clock", "2026-12-10 10:30"});
    ASSERT_TRUE(m_service->running());
    std::filesystem::create_directories(m_folder.file("Set"));
    std::filesystem::create_directory_symlink(std::string(MERIDEX_SOURCE_DIR_TEXT) + "/skin",
                                              m_folder.file("skin"));
    WriteSettings(m_service->base());
    Ini::WriteString(m_folder.file("Set/SelfStock.ini"), "SelfStock", "num",
                     "600000|000001|i000001");
    m_frame = std::make_unique<TestFrame>(m_folder.path());
}

void WebTest::TearDown()
{
    // The panel goes before the frame it was built on; the answerer and login are reset as in
    // SetUp.
    m_brief.reset();
    m_frame.reset();
    SetMessageBoxAnswerer({});
    ClearLogin();
}

void WebTest::WriteSettings(const std::string& base)
{
    const std::string ini = m_folder.file("Set/Set.ini");
    Ini::WriteString(ini, "url", "home", base);
    Ini::WriteString(ini, "url", "page", base);
    Ini::WriteString(ini, "url", "main", base);
    Ini::WriteString(ini, "Version", "num", "2.10");
}

void WebTest::CreatePanel(int networkFlag)
{
    m_frame->SetNetworkState(networkFlag);
    m_brief = std::make_unique<CBriefDlg>(*m_frame, &m_bridge);
    m_brief->Create(networkFlag);
    m_frame->page.target = &m_brief->SelfStocks();
    m_frame->m_windows.mainPanel = m_brief.get();
    for (CWebPanel* panel : Panels()) {
        // Only successful loads are counted; the count is shared so Loads reads what the connected
        // lambda updates.
        auto count = std::make_shared<int>(0);
        QObject::connect(panel, &CWebPanel::LoadCompleted, panel, [count](bool ok) {
            if (ok)
                ++*count;
        });
        m_loads.emplace_back(panel, count);
    }
    m_brief->PlaceAt(100, 100);
    m_brief->show();
}

std::vector<CWebPanel*> WebTest::Panels()
{
    return {&m_brief->SelfStocks(), &m_brief->StarStocks(), &m_brief->DiagnStocks()};
}

int WebTest::Loads(CWebPanel& panel) const
{
    for (const auto& [p, count] : m_loads)
        if (p == &panel)
            return *count;
    return 0;
}

bool WebTest::WaitLoaded(CWebPanel& panel, int loadsBefore)
{
    // True once the panel has more successful loads than loadsBefore, e.g. 0 waits for the first.
    return WaitFor([&] { return Loads(panel) > loadsBefore; });
}

void WebTest::LoadAllPages()
{
    // Builds the panel with network flag 1 unless the test already built one.
    if (!m_brief)
        CreatePanel(1);
    m_brief->ReloadAllPanels();
    ASSERT_TRUE(WaitLoaded(m_brief->SelfStocks()));
    ASSERT_TRUE(WaitLoaded(m_brief->StarStocks()));
    ASSERT_TRUE(WaitLoaded(m_brief->DiagnStocks()));
    // The bridge connects right after the document is made; one round trip makes sure.
    ASSERT_TRUE(WaitFor([&] {
        return Js(m_brief->SelfStocks(), QStringLiteral("typeof external.CB_IsOurCustomBrowser"))
                   .toString() == QLatin1String("function");
    }));
}
