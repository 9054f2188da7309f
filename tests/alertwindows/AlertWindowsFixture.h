#pragma once

#include "base/ini/IniFile.h"
#include "client/app/AppMessageBox.h"
#include "client/app/FrameEvent.h"
#include "client/app/FrameWindows.h"
#include "client/shell/ClientWindows.h"
#include "client/shell/MainFrame.h"
#include "client/windows/WarningDlg.h"
#include "tests/support/QtWait.h"
#include "tests/support/TempFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QObject>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

// The windows are real X11 windows where a display is there (the test command runs under
// Xvfb); skin pictures come from the source tree.
inline QApplication& AlertTestApp()
{
    static int argc = 1;
    static char name[] = "alertwindows_tests";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        if (const char* source = std::getenv("MERIDEX_SOURCE_DIR"))
            std::filesystem::current_path(source);
        return a;
    }();
    return *app;
}

inline bool OnX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Runs the event loop until `done` holds or `ms` have passed; the last answer of `done`.
inline bool WaitFor(const std::function<bool()>& done, int ms = 5000)
{
    return WaitForEvents(done, ms);
}

// The frame's pop-up windows on screen, oldest first.
inline std::vector<CWarningDlg*> OpenPopups(CMainFrame& frame)
{
    std::vector<CWarningDlg*> out;
    for (CWarningDlg* dlg : frame.findChildren<CWarningDlg*>(QString(), Qt::FindDirectChildrenOnly))
        if (dlg->isVisible())
            out.push_back(dlg);
    std::sort(out.begin(), out.end(),
              [](CWarningDlg* a, CWarningDlg* b) { return a->Id() < b->Id(); });
    return out;
}

// Lets posted events and repaints run.
inline void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Output of a helper program such as xdotool or xprop, trimmed; empty on failure.
inline std::string RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput().trimmed().toStdString();
}

// Pixels of one colour in a rectangle of a picture.
inline int CountPixels(const QImage& image, const QRect& r, QRgb colour)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff) ? 1 : 0;
    return n;
}

// A stand-in for the main frame that keeps every private message posted to it.
struct MessageRecorder : QObject
{
    struct Message
    {
        int message;
        int code;
        std::string text;
    };
    bool event(QEvent* e) override
    {
        if (e->type() != FrameEvent::eventType())
            return QObject::event(e);
        const auto& m = static_cast<const FrameEvent&>(*e);
        messages.push_back({m.message(), m.code(), m.text().toStdString()});
        return true;
    }
    std::vector<Message> messages;
};

// Every message box answered OK and kept.
struct BoxRecorder
{
    BoxRecorder()
    {
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            texts.push_back(r.text.toStdString());
            return kBoxOk;
        });
    }
    ~BoxRecorder() { SetMessageBoxAnswerer({}); }
    std::vector<std::string> texts;
};

struct RecordedSound : IAlertSound
{
    void Play(const std::string& path) override { played.push_back(path); }
    std::vector<std::string> played;
};

struct FixedClock : IClock
{
    LocalTime Now() const override { return {2026, 12, 11, 10, 31, 0}; }
};

// The frame's tray icon, counting what the frame asks of it.
struct CountingTray : ITrayIcon
{
    void AddTrayIcon() override { ++added; }
    void UpdateTrayTip() override {}
    void RemoveTrayIcon() override {}
    void TrayFlashStep() override { ++steps; }
    void StartTrayFlash() override {}
    void StopTrayFlash() override { ++stops; }
    int added = 0;
    int steps = 0;
    int stops = 0;
};

// The real main frame with test services, a program folder of its own and the client's real
// alert windows plugged into its ports.
struct FrameFixture
{
    // `create`: the frame runs its own setup, which makes the windows (once per process).
    explicit FrameFixture(const std::string& setIni = {}, bool create = false)
    {
        AlertTestApp();
        std::filesystem::create_directories(folder.path() + "/Set");
        for (const auto& line : split(setIni)) {
            const auto dot = line.find('.');
            const auto eq = line.find('=');
            Ini::WriteString(folder.path() + "/Set/Set.ini", line.substr(0, dot),
                             line.substr(dot + 1, eq - dot - 1), line.substr(eq + 1));
        }
        FrameServices services;
        services.api.programFolder = folder.path();
        services.testServer = [] { return 1; };
        services.clock = std::make_shared<FixedClock>();
        services.sound = sound;
        services.createWindows = [this](CMainFrame& created, FrameWindows& set) {
            CreateClientWindows(created, set);
            set.tray = &tray;
            windows = set;
        };
        frame = std::make_unique<CMainFrame>(std::move(services));
        if (create) {
            frame->Create();
            return;
        }
        CreateClientWindows(*frame, windows);
        // The switches and sound path as the frame loads them.
        frame->OnCommand(Command::ReloadSwitches, {});
    }
    ~FrameFixture()
    {
        frame.reset();
        Settle();
    }

    // "Section.key=value" entries separated by ";".
    static std::vector<std::string> split(const std::string& text)
    {
        std::vector<std::string> out;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find(';', start);
            if (end == std::string::npos)
                end = text.size();
            if (end > start)
                out.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return out;
    }

    MainFrameModel& model() { return frame->Model(); }
    std::string warnSetIni() const { return folder.path() + "/Set/WarnSet.ini"; }
    std::string setIni() const { return folder.path() + "/Set/Set.ini"; }

    TempFolder folder;
    std::shared_ptr<RecordedSound> sound = std::make_shared<RecordedSound>();
    CountingTray tray;
    std::unique_ptr<CMainFrame> frame;
    FrameWindows windows;
};
