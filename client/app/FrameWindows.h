#pragma once

#include <cstddef>
#include <string>

class CImpIDispatch;
class QObject;
class QWidget;
class MainFrameModel;

// The windows the hidden main frame owns, seen from the frame: what it asks of each. Each
// window class implements its interface; the frame holds null for a window that is not there
// (tests, or a desktop without a tray), and then skips it.

// The main panel with its login dialog and the three web panels.
class IMainPanel
{
public:
    virtual ~IMainPanel() = default;
    virtual QWidget* Widget() = 0;
    // Placed by the frame at (work area right - 300, top + 10), 293 x 513; the login dialog
    // at the same place with 293 x 502.
    virtual void PlaceAt(int x, int y) = 0;
    // The show step without sliding (a docked, slid-away panel comes back), then shown.
    virtual void ShowFromFrame() = 0;
    virtual void HideFromFrame() = 0;
    // The panels reload their pages (the reachability test has passed).
    virtual void ReloadAllPanels() = 0;
    // The watch-list page refreshes its quotes (timer 1).
    virtual void SendRefreshRequest() = 0;
    // The login dialog reads the saved login and shows itself.
    virtual void StartAutoLogin() = 0;
    virtual bool LoggedIn() const = 0;
    // The settings dialog saved its switches, automatic login among them.
    virtual void AutoLoginChosen() {}
};

// The floating ticker with its text layer.
class ITickerWindow
{
public:
    virtual ~ITickerWindow() = default;
    virtual void PlaceAt(int x, int y) = 0; // 225 x 24
    virtual void ShowTicker() = 0;          // ticker and text layer
    virtual void HideTicker() = 0;
    virtual void RaiseTicker() = 0; // to the top of the always-on-top windows, not moved
};

// A dialog the frame shows by hiding it and showing it again, so that it comes to the front:
// the settings dialog, the about box, the alert settings dialog.
class IFrameDialog
{
public:
    virtual ~IFrameDialog() = default;
    virtual QWidget* Widget() = 0;
    virtual void ShowAgain() = 0;
};

// The notification-area icon.
class ITrayIcon
{
public:
    virtual ~ITrayIcon() = default;
    virtual void AddTrayIcon() = 0;
    virtual void UpdateTrayTip() = 0; // the switches changed
    virtual void RemoveTrayIcon() = 0;
    virtual void TrayFlashStep() = 0;  // one step of timer 2
    virtual void StartTrayFlash() = 0; // alerts wait: the steps animate from now on
    virtual void StopTrayFlash() = 0;  // the static icon again
    // Whether a notification area shows the icon now (stock GNOME has none).
    virtual bool HostPresent() const { return true; }
    // A message from the icon (where desktop notifications cannot be shown).
    virtual void ShowBalloon(const std::string& /*title*/, const std::string& /*text*/) {}
    // How many alerts wait in the tray queue; the tip says so while any do.
    virtual void SetWaitingCount(std::size_t /*count*/) {}
};

// What the tray icon reports to the frame (message 10005, the code carries the mouse message
// as the notification area's owner used to get it). Qt reports a click once, as a whole.
namespace TrayNotify {
constexpr int LeftClick = 0x0202;
constexpr int DoubleClick = 0x0203;
constexpr int RightClick = 0x0205;
} // namespace TrayNotify

// The boss key (Alt+F10). Register may fail (another program holds the key): nothing is
// reported then.
class IHotKey
{
public:
    virtual ~IHotKey() = default;
    virtual bool Register() = 0;
    virtual void Unregister() = 0;
};

struct FrameWindows
{
    IMainPanel* mainPanel = nullptr;
    IFrameDialog* settings = nullptr;
    IFrameDialog* about = nullptr;
    ITickerWindow* ticker = nullptr;
    IFrameDialog* warnSet = nullptr;
    ITrayIcon* tray = nullptr;
    IHotKey* hotKey = nullptr;
    IFrameDialog* history = nullptr; // the alert history window, where there is one
};

// The switches of section `WarnSet` and the start-up flags, as the frame holds them.
struct FrameSwitches
{
    int bBriefShow = 1;
    int bSuspendShow = 1;
    int bIconCheck = 0;
    int bPOPCheck = 0;
    int bSoundCheck = 0;
    int bRunCheck = 0;
    int bKeyCheck = 0;
    int bBossHidden = 0;
    int bTickerShown = 1;
};

// What the windows and the page bridge ask of the main frame. They hold a plain pointer to it.
class IMainFrameAccess
{
public:
    virtual ~IMainFrameAccess() = default;
    // Receiver of the command bus and the other private messages.
    virtual QObject* FrameObject() = 0;
    virtual MainFrameModel& Model() = 0;
    virtual FrameSwitches& Switches() = 0;
    virtual const FrameWindows& Windows() const = 0;
    // Result of the last reachability test: 1 reachable.
    virtual int NetworkState() const = 0;
    virtual void SetNetworkState(int state) = 0;
    // The program folder (no trailing slash) and the settings file paths.
    virtual const std::string& ProgramFolder() const = 0;
    virtual const std::string& SetIniPath() const = 0;
    // Opens the alert settings dialog for "name|price" of the watch-list page.
    virtual void ShowWarningSetDlg(const std::string& argument) = 0;
    // The application's one page bridge, handed to every page of the web panels; null where
    // there is none (tests of other windows).
    virtual CImpIDispatch* PageBridge() { return nullptr; }
};
