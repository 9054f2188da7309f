// A page that floods the client: 10 000 calls of CB_StarTopRefresh from the ranking page in
// one burst. Reports the requests that reach the API server (a counting server of its own),
// the CPU the client's processes spend until the burst has settled, and their memory (PSS of
// this process and the renderer) before the burst and a minute after its last request.
#include "base/ini/IniFile.h"
#include "bench/BenchSupport.h"
#include "client/web/BrowserPage.h"
#include "client/web/ImpIDispatch.h"
#include "client/web/SelfStocksDlg.h"
#include "client/web/StarStocksDlg.h"
#include "client/windows/BriefDlg.h"
#include "tests/support/ServiceProcess.h"
#include "tests/support/TestHttpServer.h"
#include "tests/web/TestFrame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kCalls = 10000;
constexpr int kSettleSeconds = 60;

// Processes events in slices of up to 50 ms until done holds or ms pass, then checks once more, so
// a condition met at the deadline still counts. With a condition that stays false, this is an idle
// pause that keeps events flowing.
bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (done())
            return true;
    }
    return done();
}

QVariant js(QWebEnginePage& page, const QString& script)
{
    // runJavaScript answers later, so the result lives in a shared object. A callback arriving
    // after the 30 s timeout writes there instead of into a finished frame; a timeout returns an
    // empty QVariant.
    auto result = std::make_shared<std::pair<bool, QVariant>>();
    page.runJavaScript(script, QWebEngineScript::MainWorld, [result](const QVariant& v) {
        *result = {true, v};
    });
    waitFor([&] { return result->first; }, 30000);
    return result->second;
}

std::vector<int> descendants(int pid)
{
    std::vector<int> all{pid};
    // Breadth-first through each process's children file. It uses an index, not an iterator,
    // because push_back can move the vector's elements.
    for (std::size_t i = 0; i < all.size(); ++i) {
        std::ifstream children("/proc/" + std::to_string(all[i]) + "/task/" +
                               std::to_string(all[i]) + "/children");
        for (int c; children >> c;)
            all.push_back(c);
    }
    return all;
}

long pssKib()
{
    long total = 0;
    for (int p : descendants(::getpid())) {
        std::ifstream in("/proc/" + std::to_string(p) + "/smaps_rollup");
        // Pss values in smaps_rollup are in kB; a process that has ended reads as nothing and adds
        // nothing.
        for (std::string line; std::getline(in, line);)
            if (line.rfind("Pss:", 0) == 0)
                total += std::strtol(line.c_str() + 4, nullptr, 10);
    }
    return total;
}

double cpuSeconds()
{
    const long tick = ::sysconf(_SC_CLK_TCK);
    double total = 0;
    for (int p : descendants(::getpid())) {
        std::ifstream in("/proc/" + std::to_string(p) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The name in parentheses may itself hold spaces or ")", so fields are read after the last
        // ")" and a space.
        const auto close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        // The first field read is the state, field 3, hence i starting at 3. utime and stime are
        // in clock ticks: at 100 ticks per second, 250 ticks add 2.5 s.
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        // Fields 14 and 15 (utime, stime) are the 12th and 13th after the name.
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i >= 14)
                total += std::strtod(field.c_str(), nullptr) / static_cast<double>(tick);
    }
    return total;
}

} // namespace

int main()
{
    PrepareWebEngineBench();
    // QApplication keeps references to argc and argv, so they live in main's frame for its whole
    // run.
    int argc = 1;
    char name[] = "bench_page_flood";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    ServiceProcess service;
    if (!service.running()) {
        std::fprintf(stderr, "the service did not start\n");
        return 1;
    }
    TestHttpServer api;
    // The counting server's only reply; requests to this path are the figure the benchmark
    // reports.
    api.reply("/api/vesko/meikai", R"({"showAd":false})");
    TempFolder folder;
    std::filesystem::create_directories(folder.file("Set"));
    std::filesystem::create_directory_symlink(std::string(MERIDEX_SOURCE_DIR_TEXT) + "/skin",
                                              folder.file("skin"));
    const std::string ini = folder.file("Set/Set.ini");
    // Settings are written before any dialog is created: home points at the counting server, and
    // page and main at the service.
    Ini::WriteString(ini, "url", "home", api.url());
    Ini::WriteString(ini, "url", "page", service.base());
    Ini::WriteString(ini, "url", "main", service.base());
    Ini::WriteString(ini, "Version", "num", "2.10");
    Ini::WriteString(folder.file("Set/SelfStock.ini"), "SelfStock", "num", "600000|i000001");

    TestFrame frame(folder.path());
    CImpIDispatch bridge;
    CBriefDlg brief(frame, &bridge);
    brief.Create(1);
    frame.page.target = &brief.SelfStocks();
    brief.show();
    brief.ReloadAllPanels();
    CStarStocksDlg& star = brief.StarStocks();
    // The burst calls this bridge function directly, so it must exist as a function on the loaded
    // page first.
    if (!waitFor(
            [&] {
                return star.PageLoaded() &&
                       js(star.Page(), QStringLiteral("typeof external.CB_StarTopRefresh"))
                               .toString() == QLatin1String("function");
            },
            60000)) {
        std::fprintf(stderr, "the ranking page did not load\n");
        return 1;
    }
    // Ten idle seconds, so the figures before the burst are taken with the loaded page at rest.
    waitFor([] { return false; }, 10000);
    const long pssBefore = pssKib();
    // Requests and CPU are reported as differences from these values, so loading is left out.
    const std::size_t requestsBefore = api.requestsTo("/api/vesko/meikai").size();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer burst;
    burst.start();

    // One script makes all the calls in order and ends with CB_ShowWarningSetDlg. The wait below
    // takes a non-empty frame.warnSet as the sign that this last call arrived, then waits until no
    // ad request of the ranking page is pending.
    js(star.Page(), QStringLiteral("for (var i = 0; i < %1; ++i) external.CB_StarTopRefresh();"
                                   "external.CB_ShowWarningSetDlg('end|0'); 1")
                        .arg(kCalls));
    if (!waitFor([&] { return !frame.warnSet.empty(); }, 600000) ||
        !waitFor([&] { return star.PendingAdRequests() == 0; }, 600000)) {
        std::fprintf(stderr, "the burst did not settle within ten minutes\n");
        return 1;
    }
    // Settling time runs from the start of the script, the JavaScript round trip included.
    const double settledSeconds = static_cast<double>(burst.elapsed()) / 1000;
    const double cpu = cpuSeconds() - cpuBefore;
    const std::size_t requests = api.requestsTo("/api/vesko/meikai").size() - requestsBefore;
    waitFor([] { return false; }, kSettleSeconds * 1000);
    const long pssAfter = pssKib();

    std::printf("%d calls of CB_StarTopRefresh in one burst\n", kCalls);
    std::printf("requests to the API server: %zu\n", requests);
    std::printf("settled after %.1f s, CPU of the client's processes: %.1f s\n", settledSeconds,
                cpu);
    // The change is relative to the memory before the burst: 400 MiB before and 420 MiB after
    // prints +5 %.
    std::printf("memory (PSS, client and renderer): before %.1f MiB, %d s after the burst "
                "%.1f MiB (%+.0f %%)\n",
                pssBefore / 1024.0, kSettleSeconds, pssAfter / 1024.0,
                100.0 * (pssAfter - pssBefore) / static_cast<double>(pssBefore));
    return 0;
}
