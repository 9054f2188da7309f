#pragma once

#include <QEvent>
#include <QString>

class QObject;

// The private messages of the client's windows, as posted events carrying the same numbers.
namespace FrameMessage {
constexpr int CommandBus = 10001;   // command code in `code`, text for 10006/10007/10008
constexpr int TrayNotify = 10005;   // tray icon notification in `code`
constexpr int PopupClosing = 10012; // alert pop-up number in `code`
constexpr int PanelMessage = 10019; // codes from the panels and the login dialog to the main panel
constexpr int HotKey = 40961;       // the boss key was pressed
constexpr int TrayHost = 10040;     // a notification area appeared (`code` 1) or went (0)
constexpr int MenuCommand = 10041;  // a tray-menu entry chosen elsewhere (the main panel)
} // namespace FrameMessage

// Codes of the command bus.
namespace Command {
constexpr int ShowSettings = 10002;
constexpr int ReloadSwitches = 10003;
constexpr int UpdateConditions = 10006;
constexpr int ClearConditions = 10007;
constexpr int AddToWatchList = 10008;
constexpr int ReloadAllPanels = 10013;
constexpr int LoginCompleted = 10014;
constexpr int TickerToTop = 10015;
constexpr int TickerHidden = 10016;
constexpr int ShowMainPanel = 10017;
constexpr int SyncCompleted = 10018;
constexpr int Exit = 10021;
constexpr int ChangeUser = 10022;
constexpr int NoNetworkAnswered = 10024;
constexpr int NoNetworkAsking = 10025;
constexpr int ShowAlertHistory = 10030; // the alert history window
constexpr int LoginReported = 10027;    // panel message: the login dialog finished a login
} // namespace Command

// Entries of the tray menu; the main panel's account menu offers some of them too.
namespace TrayMenu {
constexpr int Settings = 32781;
constexpr int Ticker = 32782;
constexpr int About = 32803;
constexpr int Exit = 32774;
constexpr int History = 32810;
} // namespace TrayMenu

// One private message: its number, the code or number of its first parameter and, for the
// commands that carry one, a copy of the text.
class FrameEvent : public QEvent
{
public:
    FrameEvent(int message, int code, QString text = {});
    static QEvent::Type eventType();

    int message() const { return m_message; }
    int code() const { return m_code; }
    const QString& text() const { return m_text; }

private:
    int m_message;
    int m_code;
    QString m_text;
};

// Posts a message to `target` (the main frame or the main panel); handled in arrival order on
// the user-interface thread. Safe from any thread; a null target drops the message.
void PostFrameMessage(QObject* target, int message, int code, const QString& text = {});
inline void PostCommand(QObject* frame, int code, const QString& text = {})
{
    PostFrameMessage(frame, FrameMessage::CommandBus, code, text);
}
