/*
 * Builds the real services for a program folder. Each server call is a lambda that holds a copy of
 * one ApiContext. The download lambdas copy it again on each call, so its abort pointer can aim at
 * the worker's flag. The usage log probes the machine and reads the version only when it is sent.
 * One sound object is shared by `sound` and `finishSound`. `createWindows` and `pageBridge` are
 * left at their defaults.
 */
#include "client/shell/FrameServices.h"

#include "base/ini/IniFile.h"
#include "client/adapters/PlatformAlertSound.h"
#include "client/api/Downloads.h"
#include "client/api/ServerCheck.h"
#include "client/api/UsageLog.h"
#include "client/api/WatchListApi.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

namespace {

// Value-initialised, so the fields not set below stay zero. Years count from 1900 and months from
// 0, so month 1 becomes tm_mon 0.
std::tm toTm(const LocalTime& t)
{
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    return tm;
}

// The major version of the embedded Chromium, as the product reported its browser's.
std::string browserMajorVersion()
{
    const std::string full = qWebEngineChromiumVersion();
    // Keeps the text before the first dot. With no dot, find gives npos and the whole string is
    // kept.
    return full.substr(0, full.find('.'));
}

std::string primaryScreenText()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, the size is reported as "0:0".
    if (!screen)
        return "0:0";
    return std::to_string(screen->size().width()) + ":" + std::to_string(screen->size().height());
}

} // namespace

FrameServices DefaultFrameServices(const std::string& programFolder)
{
    FrameServices s;
    s.api.programFolder = programFolder;
    // Copied after the folder is set, so every lambda captures that context.
    const ApiContext api = s.api;
    s.testServer = [api] { return TestServer(api); };
    s.downloadUpdater = [api](const std::atomic<bool>& abort) {
        // A copy per call, so the abort pointer refers to the flag passed in without changing the
        // captured context; that flag must outlive the call.
        ApiContext ctx = api;
        ctx.abort = &abort;
        DownloadUpdater(ctx);
    };
    s.downloadStockDb = [api](const std::atomic<bool>& abort) {
        ApiContext ctx = api;
        ctx.abort = &abort;
        DownloadStockDb(ctx);
    };
    s.sendUsageLog = [api](const LocalTime& start, const LocalTime& exit) {
        const MachineDescription machine = ProbeMachine(browserMajorVersion(), primaryScreenText());
        // Read at send time from Set.ini, and empty when the key is missing.
        const std::string version = Ini::ReadString(api.setIniPath(), "Version", "num", "", 255);
        SendUsageLog(UsageTable1(machine, version),
                     UsageTable2(machine.networkAddress, toTm(start), toTm(exit)), api);
    };
    s.writeWatchList = [api](const std::string& list) { return ApiWriteWatchList(list, api); };
    s.deleteWatchList = [api](const std::string& entry) { return ApiDeleteWatchList(entry, api); };
    s.clock = std::make_shared<SystemClock>();
    // Held by both `sound` and the `finishSound` lambda, so the player lives as long as either
    // holds it.
    auto sound = std::make_shared<PlatformAlertSound>();
    s.sound = sound;
    s.finishSound = [sound] { sound->Finish(); };
    return s;
}
