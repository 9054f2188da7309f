#pragma once

#include "client/api/WorkerSlot.h"
#include "client/app/FrameEvent.h"
#include "client/app/FrameWindows.h"
#include "client/core/alerts/MainFrameModel.h"
#include "client/shell/FramePorts.h"
#include "client/shell/FrameServices.h"

#include <QTimer>
#include <QWidget>

#include <atomic>
#include <ctime>
#include <memory>

class FrameEvent;
class QMenu;
class WorkerWatchListServer;

// The client's hidden main window and its one owner of state: the model, the member windows,
// the timers, the workers and the command bus. Never shown.
class CMainFrame : public QWidget, public IMainFrameAccess
{
public:
    explicit CMainFrame(FrameServices services);
    ~CMainFrame() override;

    // The setup of the window's creation, in its order. False when the frame cannot work.
    bool Create();
    // The exit sequence; runs once, whoever asks, then ends the event loop.
    void ExitSequence();
    bool Exited() const { return m_exited; }

    // Timer handlers, called by the timers and by tests.
    void OnTimer1();
    void OnTimer2();
    bool Timer1Active() const { return m_timer1.isActive(); }
    bool Timer2Active() const { return m_timer2.isActive(); }

    // One command of the bus, as the posted message would run it. Always 1.
    int OnCommand(int code, const QString& text);
    // A tray icon notification (message 10005, a TrayNotify code).
    void OnTrayNotify(int code);
    // A tray menu entry was chosen (TrayMenu ids).
    void OnMenuCommand(int id);
    // The hot-key message: the boss key (or `MERIDEX --toggle`).
    void OnHotKey(int id);
    // The tray menu while it is open (built at its first showing), else null.
    QMenu* TrayMenuShown() const;

    // IMainFrameAccess
    QObject* FrameObject() override { return this; }
    MainFrameModel& Model() override { return *m_model; }
    FrameSwitches& Switches() override { return m_switches; }
    const FrameWindows& Windows() const override { return m_windows; }
    int NetworkState() const override { return m_networkState; }
    void SetNetworkState(int state) override { m_networkState = state; }
    const std::string& ProgramFolder() const override { return m_services.api.programFolder; }
    std::shared_ptr<const IClock> Clock() const { return m_services.clock; }
    const std::string& SetIniPath() const override { return m_paths.setIni; }
    void ShowWarningSetDlg(const std::string& argument) override;
    CImpIDispatch* PageBridge() override { return m_services.pageBridge; }

    // The ports the windows answer, for the window set to plug into.
    PagePort& Page() { return m_page; }
    TickerPort& Ticker() { return m_ticker; }
    PopupPort& Popups() { return m_popups; }
    MessageBoxPort& Messages() { return m_messages; }
    // Alert settings dialog's entry (set by the window set).
    void SetWarnSetOpener(std::function<void(const std::string&)> open)
    {
        m_openWarnSet = std::move(open);
    }
    const LocalTime& StartTime() const { return m_start; }
    const LocalTime& ExitTime() const { return m_exit; }

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void onFrameEvent(const FrameEvent& e);
    void loadSwitches();
    void reloadAllPanels();
    void alertsWaiting(bool waiting);
    void showTrayMenu();
    void showPanelFromTray();
    void toggleTicker();
    void bossKey();
    bool loggedIn() const;

    FrameServices m_services;
    SettingsPaths m_paths;
    PagePort m_page;
    TickerPort m_ticker;
    PopupPort m_popups;
    MessageBoxPort m_messages;
    // Forwards the core's flash requests to timer 2.
    struct FlashTimer : ITrayFlash
    {
        CMainFrame* frame = nullptr;
        void AlertsWaiting(bool waiting) override { frame->alertsWaiting(waiting); }
        void WaitingCount(std::size_t count) override
        {
            if (frame->m_windows.tray)
                frame->m_windows.tray->SetWaitingCount(count);
        }
    } m_flashTimer;
    WorkerWatchListServer* m_server = nullptr; // child
    std::unique_ptr<MainFrameModel> m_model;
    FrameWindows m_windows;
    FrameSwitches m_switches;
    std::function<void(const std::string&)> m_openWarnSet;
    QMenu* m_trayMenu = nullptr; // child, built at its first showing
    int m_networkState = 0;
    std::string m_strHome;
    QTimer m_timer1;
    QTimer m_timer2;
    std::atomic<bool> m_abortDownloads{false};
    WorkerSlot m_stockDbWorker;
    WorkerSlot m_updaterWorker;
    LocalTime m_start;
    LocalTime m_exit;
    bool m_exited = false;
};
