// CPU of the client's frame while the tray icon flashes, against the same frame idle.
// Runs under an X display with a notification area (see tray_flash_cpu.sh):
//   bench_tray_flash <program folder> [seconds per phase] [pid of the tray host]
#include "client/shell/MainFrame.h"
#include "client/shell/Trayicon.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// An alert sound whose Play does nothing, so the alert delivered before the flashing phase adds no
// playback work.
struct NoSound : IAlertSound
{
    void Play(const std::string&) override {}
};

double ownCpuSeconds()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    // User and system time of this whole process are summed from their seconds and microseconds.
    // For example, 1 s 500000 µs user plus 0 s 250000 µs system gives 1.75.
    return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// utime + stime of another process, in seconds; -1 when it cannot be read.
double processCpuSeconds(long pid)
{
    if (pid <= 0)
        return -1;
    // An unreadable file leaves text empty, so the rfind below fails and -1 is returned.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in parentheses may contain spaces, so fields are counted from the last ')'.
    // Skipping ") " makes the first token field 3, and fields 14 and 15 are utime and stime in
    // clock ticks, divided by _SC_CLK_TCK.
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The event loop alone, as the client runs it.
void runFor(int seconds)
{
    QEventLoop loop;
    // The single-shot timer parented to loop quits it after the given seconds. Until then the
    // frame and tray get ordinary event handling.
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
}

void phase(const char* name, int seconds, long hostPid)
{
    // Both processes are read before and after the same runFor. The percentage is CPU seconds over
    // wall seconds, for example 0.3 s in 60 s gives 0.50 %. Host figures print only when the first
    // read succeeded.
    const double own = ownCpuSeconds();
    const double host = processCpuSeconds(hostPid);
    runFor(seconds);
    const double ownUsed = ownCpuSeconds() - own;
    std::printf("%-9s client %.3f s CPU in %d s (%.2f %%)", name, ownUsed, seconds,
                100.0 * ownUsed / seconds);
    if (host >= 0) {
        const double hostUsed = processCpuSeconds(hostPid) - host;
        std::printf(", tray host %.3f s (%.2f %%)", hostUsed, 100.0 * hostUsed / seconds);
    }
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <program folder> [seconds] [tray host pid]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    // seconds is at least 1, so a non-numeric argument that atoi turns into 0 becomes 1. A hostPid
    // of 0 makes processCpuSeconds return -1, which suppresses the host figures.
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;
    const long hostPid = argc > 3 ? std::atol(argv[3]) : 0;
    // Set before QApplication is constructed, since the platform plugin is chosen during
    // construction.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);

    FrameServices services;
    services.api.programFolder = folder;
    services.testServer = [] { return 0; };
    services.clock = std::make_shared<SystemClock>();
    services.sound = std::make_shared<NoSound>();
    CTrayIcon* tray = nullptr;
    // tray is set only when the frame calls createWindows, and the wait loop below dereferences
    // it.
    services.createWindows = [&](CMainFrame& frame, FrameWindows& windows) {
        tray = new CTrayIcon(&frame, frame.Switches(), folder);
        windows.tray = tray;
    };
    CMainFrame frame(std::move(services));
    frame.Create();
    QElapsedTimer wait;
    wait.start();
    // Waits up to 20 s, pumping events in 50 ms slices, for the icon to exist and be visible. Only
    // a missing icon aborts, so an icon that never became visible still proceeds.
    while (!(tray->Icon() && tray->Icon()->isVisible()) && wait.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!tray->Icon()) {
        std::fprintf(stderr, "no notification area on the display\n");
        return 1;
    }
    // Two seconds of event loop keep start-up work out of the idle measurement.
    runFor(2); // settle
    phase("idle", seconds, hostPid);
    // Icon checking is turned on and one alert delivered between the phases, so only the second
    // phase runs with the alert pending.
    frame.Model().Warnings().SetIconCheck(1);
    frame.Model().Warnings().DeliverAlert({"平安银行", "涨幅达到5%", "2026-03-09   10:00"});
    phase("flashing", seconds, hostPid);
    // The frame index and timer 2 state are read after the flashing phase, as a sign that flash
    // steps actually ran.
    std::printf("flash steps shown: frame index %d, timer 2 %s\n", tray->FrameIndex(),
                frame.Timer2Active() ? "running" : "stopped");
    return 0;
}
