// One refresh of a full watch list through the real watch-list page: from
// "sendrefreshrequest()" to the 290th quote line handled by the model, against the same 290
// lines handed straight to RefreshSelfStockInfo. Median of 20 each.
#include "base/ini/IniFile.h"
#include "bench/BenchSupport.h"
#include "client/web/BrowserPage.h"
#include "client/web/ImpIDispatch.h"
#include "client/web/SelfStocksDlg.h"
#include "client/windows/BriefDlg.h"
#include "tests/support/ServiceProcess.h"
#include "tests/web/TestFrame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// kEntries is both the length of the list written to SelfStock.ini and the ticker count that marks
// a refresh as complete.
constexpr int kEntries = 290;
constexpr int kRuns = 20;

// Counts the lines the model has taken in: each one reaches the ticker.
struct CountingTicker : ITicker
{
    // Add and Update calls both count, because the first refresh adds records and later ones
    // update them. main resets the count before each run, and removals are not counted.
    int lines = 0;
    void AddTickerStock(const std::string&, const std::string&, int, const std::string&,
                        const std::string&) override
    {
        ++lines;
    }
    void UpdateTickerStock(const std::string&, int, const std::string&, const std::string&) override
    {
        ++lines;
    }
    void RemoveTickerStock(const std::string&) override {}
};

// Pumps all Qt events without sleeping until done() holds or ms passes, 30 s by default. A final
// check after the deadline counts a condition met during the last pump.
bool waitFor(const std::function<bool()>& done, int ms = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (done())
            return true;
    }
    return done();
}

QVariant js(CWebPanel& panel, const QString& script)
{
    // runJavaScript answers asynchronously. The shared_ptr keeps the slot alive if the answer
    // arrives after a time-out, and the flag tells "no answer yet" apart from a null result. A
    // time-out returns an invalid QVariant.
    auto result = std::make_shared<std::pair<bool, QVariant>>();
    panel.Page().runJavaScript(script, QWebEngineScript::MainWorld, [result](const QVariant& v) {
        *result = {true, v};
    });
    waitFor([&] { return result->first; });
    return result->second;
}

// The first 290 stocks of the service's table.
std::string watchList()
{
    std::ifstream csv(std::string(MERIDEX_SOURCE_DIR_TEXT) + "/service/data/stocks.csv");
    std::string line;
    std::string list;
    int count = 0;
    // A line is kept only when its seventh character is a comma and it ends in ",stock", so its
    // first six characters form the code; "600000,x,stock" gives "600000". Codes are joined by
    // "|", stopping at kEntries or end of file.
    while (count < kEntries && std::getline(csv, line)) {
        if (line.size() < 7 || line.compare(line.size() - 6, 6, ",stock") != 0 || line[6] != ',')
            continue;
        list += (count++ ? "|" : "") + line.substr(0, 6);
    }
    return list;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // Averages the two middle values, which is the median for an even count. With kRuns = 20 these
    // are sorted elements 9 and 10.
    return (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main()
{
    PrepareWebEngineBench();
    int argc = 1;
    char name[] = "bench_web_refresh";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    // The service must be running before its base URL is written into Set.ini below.
    ServiceProcess service;
    if (!service.running()) {
        std::fprintf(stderr, "the service did not start\n");
        return 1;
    }
    TempFolder folder;
    // The program folder gets a Set folder for the ini files and a skin link to the source tree.
    std::filesystem::create_directories(folder.file("Set"));
    std::filesystem::create_directory_symlink(std::string(MERIDEX_SOURCE_DIR_TEXT) + "/skin",
                                              folder.file("skin"));
    for (const char* key : {"home", "page", "main"})
        Ini::WriteString(folder.file("Set/Set.ini"), "url", key, service.base());
    Ini::WriteString(folder.file("Set/Set.ini"), "Version", "num", "2.10");
    Ini::WriteString(folder.file("Set/SelfStock.ini"), "SelfStock", "num", watchList());

    CountingTicker ticker;
    // The frame gets the counting ticker, so every quote line the model handles shows up in
    // ticker.lines.
    TestFrame frame(folder.path(), &ticker);
    CImpIDispatch bridge;
    {
        // brief lives in this block, so it is destroyed on every return inside it and before app
        // goes away.
        CBriefDlg brief(frame, &bridge);
        brief.Create(1);
        frame.page.target = &brief.SelfStocks();
        brief.show();
        brief.ReloadAllPanels();
        CSelfStocksDlg& self = brief.SelfStocks();
        // Polls until the page has loaded and its watchEntries array holds all kEntries codes.
        // Each js call itself pumps events while waiting.
        if (!waitFor([&] {
                return self.PageLoaded() &&
                       js(self, QStringLiteral("watchEntries.length")).toInt() == kEntries;
            })) {
            std::fprintf(stderr, "the watch-list page did not take the list\n");
            return 1;
        }
        // The first refresh makes the records; the measured ones update them.
        self.SendRefreshRequest();
        // Uses >=, so quote lines beyond kEntries also end the wait.
        if (!waitFor([&] { return ticker.lines >= kEntries; })) {
            std::fprintf(stderr, "only %d quote lines arrived\n", ticker.lines);
            return 1;
        }
        std::vector<double> page;
        for (int run = 0; run < kRuns; ++run) {
            // The count is reset before the timer starts, so only this run's lines count. Timing
            // ends at the first pump that sees kEntries lines.
            ticker.lines = 0;
            QElapsedTimer timer;
            timer.start();
            self.SendRefreshRequest();
            if (!waitFor([&] { return ticker.lines >= kEntries; })) {
                std::fprintf(stderr, "a refresh stopped at %d lines\n", ticker.lines);
                return 1;
            }
            page.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
        // The page rebuilds each entry's quote line from its last quotes, one per line. The
        // model-only runs then get the same lines the page delivered.
        const QStringList lines =
            js(self, QStringLiteral("watchEntries.map(function (c) {"
                                    " return Meridex.quoteLine(lastQuotes[c]); }).join('\\n')"))
                .toString()
                .split(QLatin1Char('\n'));
        std::vector<std::string> direct;
        for (const QString& l : lines)
            direct.push_back(l.toStdString());
        std::vector<double> model;
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer timer;
            timer.start();
            // Every line is fed synchronously with no event processing, so this times the model
            // alone. The records already exist from the page runs.
            for (const std::string& l : direct)
                frame.Model().RefreshSelfStockInfo(l);
            model.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
        // Minimum and maximum come straight from the 20 unsorted page times.
        std::printf("refresh of %d entries through the page: median %.2f ms (min %.2f, max %.2f)\n",
                    kEntries, median(page), *std::min_element(page.begin(), page.end()),
                    *std::max_element(page.begin(), page.end()));
        std::printf("the same %zu lines straight to RefreshSelfStockInfo: median %.3f ms\n",
                    direct.size(), median(model));
    }
    return 0;
}
