#pragma once

#include "base/ini/IniFile.h"
#include "client/app/AppMessageBox.h"
#include "client/app/FrameWindows.h"
#include "client/shell/MainFrame.h"
#include "tests/support/QtWait.h"

#include "tests/support/TempFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One application object for the executable, on the X11 platform: the tray icon and the
// boss key need a real display (xvfb-run gives one). Without a display the tests skip, on an
// offscreen application that lets their fixtures construct.
inline bool HasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

inline QApplication* XcbApp()
{
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", HasDisplay() ? "xcb" : "offscreen");
        static int argc = 1;
        static char name[] = "tray_tests";
        static char* argv[] = {name, nullptr};
        auto* a = new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        return a;
    }();
    return app;
}

// First member of a fixture whose members are widgets.
struct AppFirst
{
    AppFirst() { XcbApp(); }
};

#define REQUIRE_DISPLAY()                                                                          \
    do {                                                                                           \
        if (!HasDisplay())                                                                         \
            GTEST_SKIP() << "no X display";                                                        \
        XcbApp();                                                                                  \
    } while (0)

// Runs the event loop until `done` holds, for at most `timeoutMs`.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000)
{
    return WaitForEvents(done, timeoutMs);
}

// Runs what is already posted (and what that posts in turn).
inline void Drain()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

inline int Xdotool(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args);
}

// A program folder of its own: the skin of the source tree and a Set.ini.
struct ProgramFolderFixture
{
    TempFolder root;
    std::string folder = root.path();
    std::string setIni = folder + "/Set/Set.ini";

    ProgramFolderFixture()
    {
        const char* source = std::getenv("MERIDEX_SOURCE_DIR");
        std::filesystem::create_directory_symlink(std::string(source ? source : ".") + "/skin",
                                                  folder + "/skin");
        std::filesystem::create_directory(folder + "/Set");
        Ini::WriteString(setIni, "Set", "BossKey", "Alt+F10");
        Ini::WriteString(setIni, "url", "main", "http://127.0.0.1:1");
        for (int i = 0; i < 4; ++i)
            Ini::WriteString(setIni, "SoundPath", std::to_string(i),
                             "/skin/sound/tip" + std::to_string(i + 1) + ".wav");
    }
};

// A main panel that is a plain window.
struct FakePanel : IMainPanel
{
    QWidget window;
    bool loggedIn = true;
    int shownFromFrame = 0;
    FakePanel() { window.resize(120, 80); }
    QWidget* Widget() override { return &window; }
    void PlaceAt(int x, int y) override { window.move(x, y); }
    void ShowFromFrame() override
    {
        ++shownFromFrame;
        window.show();
    }
    void HideFromFrame() override { window.hide(); }
    void ReloadAllPanels() override {}
    void SendRefreshRequest() override {}
    void StartAutoLogin() override {}
    bool LoggedIn() const override { return loggedIn; }
};

struct FakeTicker : ITickerWindow
{
    QWidget window;
    FakeTicker() { window.resize(225, 24); }
    void PlaceAt(int x, int y) override { window.move(x, y); }
    void ShowTicker() override { window.show(); }
    void HideTicker() override { window.hide(); }
    void RaiseTicker() override {}
};

struct FakeDialog : IFrameDialog
{
    QWidget window;
    int shownAgain = 0;
    FakeDialog() { window.resize(100, 60); }
    QWidget* Widget() override { return &window; }
    void ShowAgain() override
    {
        ++shownAgain;
        window.hide();
        window.show();
    }
};

struct FakeAlertPopup : IAlertPopup
{
    explicit FakeAlertPopup(std::vector<std::string>& log, int id) : log(log), id(id) {}
    void Place(int, int, int, int) override {}
    void SetTexts(const std::string&, const std::string&, const std::string&) override {}
    void ShowAndActivate() override { log.push_back("open " + std::to_string(id)); }
    void SetBossHidden(bool hidden) override
    {
        log.push_back((hidden ? "hide " : "show ") + std::to_string(id));
    }
    std::vector<std::string>& log;
    int id;
};

struct FakePopupFactory : IPopupFactory
{
    std::vector<std::string> log;
    std::unique_ptr<IAlertPopup> CreatePopup(int nId) override
    {
        return std::make_unique<FakeAlertPopup>(log, nId);
    }
    WorkArea QueryWorkArea() override { return {0, 0, 1280, 1000}; }
};

struct NoSound : IAlertSound
{
    void Play(const std::string&) override {}
};

// The real frame with stand-ins for the network and for the windows of other issues;
// `windows` adds the windows a test wants real.
struct TestFrame
{
    FakePanel panel;
    FakeTicker ticker;
    FakeDialog warnSet;
    FakePopupFactory popups;
    std::unique_ptr<CMainFrame> frame;

    TestFrame(const std::string& folder,
              std::function<void(CMainFrame&, FrameWindows&)> windows = {})
    {
        FrameServices s;
        s.api.programFolder = folder;
        s.testServer = [] { return 0; };
        s.clock = std::make_shared<SystemClock>();
        s.sound = std::make_shared<NoSound>();
        s.createWindows = [this, windows](CMainFrame& f, FrameWindows& w) {
            w.mainPanel = &panel;
            w.ticker = &ticker;
            w.warnSet = &warnSet;
            f.Popups().setTarget(&popups);
            if (windows)
                windows(f, w);
        };
        SetMessageBoxesClosed(false);
        frame = std::make_unique<CMainFrame>(std::move(s));
        frame->Create();
    }
    ~TestFrame() { frame.reset(); }

    // Queues an alert behind the tray icon, as the alert rules would.
    void QueueAlert(const std::string& name)
    {
        frame->Model().Warnings().SetIconCheck(1);
        frame->Model().Warnings().DeliverAlert({name, "涨幅达到5%", "2026-03-09   10:00"});
    }
    std::size_t Queued() { return frame->Model().Warnings().lstWarningMsg().size(); }
};
