#include "client/shell/ClientWindows.h"

#include "client/app/FrameWindows.h"
#include "client/core/push/PushDispatcher.h"
#include "client/shell/DesktopNotifier.h"
#include "client/shell/HotKey.h"
#include "client/shell/MainFrame.h"
#include "client/shell/Trayicon.h"
#include "client/web/SelfStocksDlg.h"
#include "client/windows/AboutDlg.h"
#include "client/windows/AlertHistoryDlg.h"
#include "client/windows/BriefDlg.h"
#include "client/windows/SetDlg.h"
#include "client/windows/SuspendDlg.h"
#include "client/windows/WarnSetDlg.h"
#include "client/windows/WarningPopups.h"

#include <memory>
#include <vector>

namespace {

// Keeps the alert history's worker and the push workers for the frame's lifetime. The pushes
// go first: their workers report into the history to the end.
struct AlertRecordsHolder : QObject
{
    AlertRecordsHolder(QObject* frame, std::unique_ptr<AlertHistory> h)
        : QObject(frame), history(std::move(h))
    {
    }
    std::unique_ptr<AlertHistory> history;
    std::unique_ptr<PushDispatcher> push;
};

QDate dateOf(const LocalTime& t)
{
    return QDate(t.year, t.month, t.day);
}

// The alert history in Set/, its window, and every fired alert recorded and pushed to the
// services the trader turned on; a push that failed is recorded as such.
void createAlertHistory(CMainFrame& frame, CBriefDlg* brief, FrameWindows& windows)
{
    std::shared_ptr<const IClock> clock = frame.Clock();
    const std::string set = frame.ProgramFolder() + "/Set/";
    auto* holder =
        new AlertRecordsHolder(&frame, std::make_unique<AlertHistory>(set + "AlertHistory.db",
                                                                      DayBefore(clock->Now(), 30)));
    AlertHistory& history = *holder->history;
    holder->push = std::make_unique<PushDispatcher>(
        set + "Push.ini",
        [&history, clock](const std::vector<PushAlert>& alerts, const PushOutcome& outcome) {
            if (outcome.ok)
                return;
            const std::string how =
                std::string("推送失败：") + PushKindName(outcome.kind) + "，" + outcome.text;
            for (const PushAlert& a : alerts) {
                WarningMsgInfo msg;
                msg.strCode = a.code;
                msg.strName = a.name;
                msg.strText = a.text;
                msg.strPrice = a.price;
                msg.strChange = a.change;
                history.Record(RecordOfAlert(msg, how, clock->Now()));
            }
        });
    PushDispatcher& push = *holder->push;
    frame.Model().AddAlertListener(
        [&history, &push, clock](const WarningMsgInfo& msg, const std::string& how) {
            AlertRecord record = RecordOfAlert(msg, how, clock->Now());
            if (push.Push({record.time, msg.strCode, msg.strName, msg.strText, msg.strPrice,
                           msg.strChange, msg.bLimitMove}))
                record.how += "、手机推送";
            history.Record(std::move(record));
        });
    auto* dlg = new CAlertHistoryDlg(
        frame.ProgramFolder(), history, [clock] { return dateOf(clock->Now()); },
        [brief](const std::string& code) {
            brief->ShowFromFrame();
            brief->DiagnStock(code);
        },
        &frame);
    dlg->CentreOnScreen();
    windows.history = dlg;
}

// The desktop's notification centre, where the trader has chosen it.
void createDesktopNotifier(CMainFrame& frame, CBriefDlg* brief)
{
    // Only where a session bus exists: a missing one is not autolaunched.
    const QDBusConnection bus = qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
                                    ? QDBusConnection(QStringLiteral("meridex-no-bus"))
                                    : QDBusConnection::sessionBus();
    CDesktopNotifier::Handlers handlers;
    handlers.view = [brief](const WarningMsgInfo& msg) {
        brief->ShowFromFrame();
        brief->DiagnStock(msg.strCode);
    };
    MainFrameModel& model = frame.Model();
    handlers.mute = [&model](const WarningMsgInfo& msg) {
        model.MuteToday(msg.strCode, msg.strName);
    };
    handlers.fallback = [&frame](const QString& title, const QString& body) {
        if (ITrayIcon* tray = frame.Windows().tray)
            tray->ShowBalloon(title.toStdString(), body.toStdString());
    };
    auto* notifier = new CDesktopNotifier(
        bus, QString::fromStdString(frame.ProgramFolder()) + QStringLiteral("/skin/11.ico"),
        QStringLiteral("meridex"), std::move(handlers), &frame);
    model.AddAlertListener([notifier, &model](const WarningMsgInfo& msg, const std::string&) {
        if (model.Options().bNotifyCheck)
            notifier->Notify(msg);
    });
}

// Stacked pop-ups keep clear of the floating ticker while it shows.
std::vector<WorkArea> TickerObstacle(const QWidget& ticker)
{
    if (!ticker.isVisible())
        return {};
    const QRect r = ticker.frameGeometry();
    return {{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}};
}

} // namespace

void CreateClientWindows(CMainFrame& frame, FrameWindows& windows)
{
    // The main panel with the three web panels; the watch-list panel answers the page port.
    auto* brief = new CBriefDlg(frame, frame.PageBridge(), &frame);
    brief->Create(frame.NetworkState());
    frame.Page().setTarget(&brief->SelfStocks());
    windows.mainPanel = brief;
    createAlertHistory(frame, brief, windows);
    createDesktopNotifier(frame, brief);

    // Settings dialog and about box: hidden, centred.
    auto* settings = new CSetDlg(frame, &frame);
    settings->CentreOnScreen();
    windows.settings = settings;
    auto* about = new CAboutDlg(frame.ProgramFolder(), &frame);
    about->CentreOnScreen();
    windows.about = about;

    // Alert settings dialog, alert pop-ups and the floating ticker.
    auto* warnSet = new CWarnSetDlg(frame, &frame);
    frame.SetWarnSetOpener(
        [warnSet](const std::string& text) { warnSet->ShowWarningSetDlg(text); });
    windows.warnSet = warnSet;
    auto* popups = new CWarningPopups(&frame, PrimaryWorkArea);
    frame.Popups().setTarget(popups);
    auto* ticker = new CSuspendDlg(&frame, frame.SetIniPath(), &frame);
    popups->SetObstacles([ticker] { return TickerObstacle(*ticker); });
    frame.Ticker().setTarget(ticker);
    windows.ticker = ticker;

    // Boss key and tray icon; the frame registers and adds them.
    windows.hotKey = new CHotKey(&frame);
    windows.tray = new CTrayIcon(&frame, frame.Switches(), frame.ProgramFolder());
}
