/*
 * Test fixture that builds a frame's services from fakes, each writing a short line into one
 * shared CallLog, so tests compare the ordered list of calls the frame made. The constructor
 * writes two ini files into a temporary folder and installs a message-box answerer that logs the
 * text and answers OK. The destructor removes that answerer. services() returns a fresh
 * FrameServices whose callbacks read the fixture's fields, such as reachable and stallStockDb, at
 * call time, so a test can change them after the frame exists. Worker callbacks only bump atomic
 * counters, because the log belongs to the test thread.
 */
#pragma once

#include "client/app/AppMessageBox.h"
#include "client/app/FrameEvent.h"
#include "client/shell/MainFrame.h"
#include "tests/support/RecordingPorts.h"
#include "tests/support/TempFolder.h"

#include <QApplication>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

// Windows of the frame that only record what the frame asks of them.
struct RecordingWindows : IMainPanel, ITickerWindow, IFrameDialog, ITrayIcon, IHotKey
{
    // The log is held by reference and must outlive this object; the fixture declares log before
    // windows, which gives that order.
    explicit RecordingWindows(CallLog& log) : log(log) {}
    QWidget* Widget() override { return nullptr; }
    void PlaceAt(int x, int y) override
    {
        log.add("place " + std::to_string(x) + "," + std::to_string(y));
    }
    void ShowFromFrame() override { log.add("panel show"); }
    void HideFromFrame() override { log.add("panel hide"); }
    void ReloadAllPanels() override { log.add("panels reload"); }
    void SendRefreshRequest() override { log.add("refresh"); }
    void StartAutoLogin() override { log.add("auto-login"); }
    // Always reports logged out, so frame paths that depend on a login take their logged-out
    // branch, as ShowMainPanel does in CommandsOfTheBus.
    bool LoggedIn() const override { return false; }
    void ShowTicker() override { log.add("ticker show"); }
    void HideTicker() override { log.add("ticker hide"); }
    void RaiseTicker() override { log.add("ticker raise"); }
    void ShowAgain() override { log.add("settings show"); }
    void AddTrayIcon() override { log.add("tray add"); }
    void UpdateTrayTip() override { log.add("tray tip"); }
    void RemoveTrayIcon() override { log.add("tray remove"); }
    void TrayFlashStep() override { log.add("tray step"); }
    void StartTrayFlash() override { log.add("tray start"); }
    void StopTrayFlash() override { log.add("tray stop"); }
    // Registration always succeeds, so setup goes on to the placements, the tray and auto-login.
    bool Register() override
    {
        log.add("hotkey register");
        return true;
    }
    void Unregister() override { log.add("hotkey unregister"); }
    CallLog& log;
};

// Creates any missing parent folders first, so paths like "Set/Set.ini" work in a fresh temporary
// folder.
inline void WriteTextFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

struct FrameFixture : ::testing::Test
{
    FrameFixture()
    {
        WriteTextFile(dir.file("Set/Set.ini"), "[Version]\nnum=2.10\n");
        WriteTextFile(dir.file("Set/SelfStock.ini"), "[SelfStock]\nnum=600000|000001\n");
        // Opens boxes again, since an exit in an earlier test leaves them closed; after an exit
        // ShowMessageBox answers Cancel without asking.
        SetMessageBoxesClosed(false);
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            // Success carries the information icon; everything else is a warning or a question.
            log.add((r.icon == MessageBoxRequest::Icon::Information ? "info " : "box ") +
                    r.text.toStdString());
            return kBoxOk;
        });
    }
    // The answerer captures this, so it is cleared before the fixture goes; a later box would
    // otherwise call into a destroyed fixture.
    ~FrameFixture() override { SetMessageBoxAnswerer({}); }

    FrameServices services()
    {
        FrameServices s;
        s.api.programFolder = dir.path();
        // Logs each reachability check and returns the current reachable, so a test can set it to
        // 0 between commands.
        s.testServer = [this] {
            log.add("test server");
            return reachable;
        };
        // Workers: they only count, the call log belongs to this thread.
        s.downloadUpdater = [this](const std::atomic<bool>&) { ++updaterDownloads; };
        // Counts the start, then spins while stallStockDb is set until the frame raises abort, so
        // a test can hold the download open and see the exit end it.
        s.downloadStockDb = [this](const std::atomic<bool>& abort) {
            ++stockDbDownloads;
            while (stallStockDb && !abort)
                std::this_thread::yield();
        };
        s.sendUsageLog = [this](const LocalTime& start, const LocalTime& exit) {
            log.add("usage log " + std::to_string(start.hour) + ":" + std::to_string(start.minute) +
                    " " + std::to_string(exit.hour) + ":" + std::to_string(exit.minute));
        };
        s.writeWatchList = [this](const std::string& list) {
            log.add("server write " + list);
            return 1;
        };
        s.deleteWatchList = [this](const std::string&) { return 1; };
        s.clock = clock;
        s.sound = std::make_shared<FakeSound>(log);
        s.finishSound = [this] { log.add("sound finish"); };
        // Points all seven window slots at the one recorder, so every window call lands in the
        // same log in call order.
        s.createWindows = [this](CMainFrame&, FrameWindows& w) {
            log.add("create windows");
            w = {&windows, &windows, &windows, &windows, &windows, &windows, &windows};
        };
        return s;
    }

    // Handles what was posted to the frame, as the event loop would.
    static void deliver() { QCoreApplication::sendPostedEvents(); }

    TempFolder dir;
    CallLog log;
    RecordingWindows windows{log};
    // Shared with the frame through services(), so a test can move clock->now between start-up and
    // exit.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    int reachable = 1;
    std::atomic<int> updaterDownloads{0};
    std::atomic<int> stockDbDownloads{0};
    // The stock-database download runs until the exit tells it to give up.
    std::atomic<bool> stallStockDb{false};
};
