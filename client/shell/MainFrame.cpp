#include "client/shell/MainFrame.h"

#include "base/ini/IniFile.h"
#include "client/app/AppMessageBox.h"
#include "client/app/FrameEvent.h"
#include "client/core/alerts/WarnSwitches.h"
#include "client/core/model/WatchList.h"
#include "client/shell/WorkerWatchListServer.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

#include <vector>

CMainFrame::CMainFrame(FrameServices services) : m_services(std::move(services))
{
    setObjectName(QStringLiteral("Meridex"));
    setWindowTitle(QStringLiteral("MERIDEX"));
    const std::string& folder = m_services.api.programFolder;
    m_paths = {folder + "/Set/Set.ini", folder + "/Set/WarnSet.ini", folder + "/Set/SelfStock.ini"};
    m_start = m_services.clock->Now();
    m_flashTimer.frame = this;
    m_server =
        new WorkerWatchListServer(m_services.writeWatchList, m_services.deleteWatchList, this);
    m_model = std::make_unique<MainFrameModel>(
        m_paths, MainFramePorts{*m_server, m_page, m_ticker, m_messages, m_popups, m_flashTimer,
                                *m_services.sound, *m_services.clock});
    m_timer1.setInterval(10000);
    m_timer2.setInterval(100);
    connect(&m_timer1, &QTimer::timeout, this, &CMainFrame::OnTimer1);
    connect(&m_timer2, &QTimer::timeout, this, &CMainFrame::OnTimer2);
}

CMainFrame::~CMainFrame()
{
    // Windows go first: they hold pointers into the model and the ports.
    const auto children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children)
        delete child;
    m_model.reset();
}

bool CMainFrame::event(QEvent* e)
{
    if (e->type() == FrameEvent::eventType()) {
        onFrameEvent(static_cast<const FrameEvent&>(*e));
        return true;
    }
    return QWidget::event(e);
}

void CMainFrame::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    // Closing the frame is the exit; the windows are destroyed after the loop has ended.
    e->ignore();
    ExitSequence();
}

void CMainFrame::onFrameEvent(const FrameEvent& e)
{
    if (m_exited)
        return;
    switch (e.message()) {
    case FrameMessage::CommandBus:
        OnCommand(e.code(), e.text());
        break;
    case FrameMessage::PopupClosing:
        m_model->Warnings().ClosePopup(e.code());
        break;
    case FrameMessage::TrayNotify:
        OnTrayNotify(e.code());
        break;
    case FrameMessage::HotKey:
        OnHotKey(e.code());
        break;
    case FrameMessage::TrayHost:
        m_model->Warnings().SetTrayShown(e.code() != 0);
        break;
    case FrameMessage::MenuCommand:
        OnMenuCommand(e.code());
        break;
    default:
        break;
    }
}

int CMainFrame::OnCommand(int code, const QString& text)
{
    if (m_exited)
        return 1;
    const std::string arg = text.toStdString();
    switch (code) {
    case Command::ShowSettings:
        if (m_windows.settings)
            m_windows.settings->ShowAgain();
        break;
    case Command::ReloadSwitches:
        loadSwitches();
        m_model->LoadNotificationSettings(m_services.api.programFolder);
        if (m_windows.mainPanel)
            m_windows.mainPanel->AutoLoginChosen();
        if (m_windows.tray)
            m_windows.tray->UpdateTrayTip();
        break;
    case Command::UpdateConditions:
        m_model->UpdateConditions(arg);
        break;
    case Command::ShowAlertHistory:
        if (m_windows.history)
            m_windows.history->ShowAgain();
        break;
    case Command::ClearConditions:
        // The command names the stock, the page marks rows by code: the model resets the
        // row of the stock with that name.
        m_model->ClearConditions(arg);
        break;
    case Command::AddToWatchList:
        m_model->AddStarToSelfStock(arg);
        break;
    case Command::ReloadAllPanels:
        reloadAllPanels();
        break;
    case Command::LoginCompleted:
        m_model->LoadSelfStocks();
        m_page.ReloadSelfStocks(m_model->SelfStocks());
        if (m_windows.mainPanel)
            m_windows.mainPanel->ShowFromFrame();
        if (m_windows.ticker)
            m_windows.ticker->ShowTicker();
        m_switches.bTickerShown = 1;
        m_timer1.start(); // restarts a running timer instead of adding one
        break;
    case Command::TickerToTop:
        if (m_windows.ticker)
            m_windows.ticker->RaiseTicker();
        break;
    case Command::TickerHidden:
        m_switches.bTickerShown = 0;
        break;
    case Command::ShowMainPanel:
        // Logged out, the login dialog stands where the panel would.
        if (loggedIn())
            m_windows.mainPanel->ShowFromFrame();
        break;
    case Command::SyncCompleted:
        m_model->LoadSelfStocks();
        ShowMessageBox(m_windows.mainPanel ? m_windows.mainPanel->Widget() : nullptr,
                       MessageBoxRequest{QStringLiteral("同步完成！"),
                                         {},
                                         MessageBoxRequest::Buttons::Ok,
                                         MessageBoxRequest::Icon::Information});
        m_page.ReloadSelfStocks(m_model->SelfStocks());
        break;
    case Command::Exit:
        ExitSequence();
        break;
    case Command::ChangeUser:
        // Nothing of the old account may go on alerting while the next one logs in.
        m_timer1.stop();
        m_model->ForgetAccount();
        if (m_windows.mainPanel)
            m_windows.mainPanel->HideFromFrame();
        if (m_windows.ticker)
            m_windows.ticker->HideTicker();
        m_switches.bTickerShown = 0;
        break;
    default:
        // 10024 and 10025 (around the no-network prompt) and unknown codes: nothing.
        break;
    }
    return 1;
}

void CMainFrame::ShowWarningSetDlg(const std::string& argument)
{
    if (m_openWarnSet)
        m_openWarnSet(argument);
}

void CMainFrame::reloadAllPanels()
{
    m_networkState = m_services.testServer();
    if (m_networkState == 1 && m_windows.mainPanel)
        m_windows.mainPanel->ReloadAllPanels();
}

void CMainFrame::OnTimer1()
{
    if (m_windows.mainPanel)
        m_windows.mainPanel->SendRefreshRequest();
}

void CMainFrame::alertsWaiting(bool waiting)
{
    if (waiting) {
        if (m_windows.tray)
            m_windows.tray->StartTrayFlash();
        m_timer2.start();
        return;
    }
    m_timer2.stop();
    if (m_windows.tray)
        m_windows.tray->StopTrayFlash();
}

void CMainFrame::OnTimer2()
{
    if (m_model->Warnings().lstWarningMsg().empty()) {
        m_timer2.stop();
        if (m_windows.tray)
            m_windows.tray->StopTrayFlash();
        return;
    }
    if (m_windows.tray)
        m_windows.tray->TrayFlashStep();
}

void CMainFrame::loadSwitches()
{
    const std::string& ini = m_paths.setIni;
    m_switches.bIconCheck = WarnSwitches::Read(ini, WarnSwitches::kIcon);
    m_switches.bPOPCheck = WarnSwitches::Read(ini, WarnSwitches::kPop);
    m_switches.bSoundCheck = WarnSwitches::Read(ini, WarnSwitches::kSound);
    m_switches.bRunCheck = WarnSwitches::Read(ini, WarnSwitches::kRun);
    m_switches.bKeyCheck = WarnSwitches::Read(ini, WarnSwitches::kKey);
}

bool CMainFrame::Create()
{
    // 1. Reachability test.
    m_networkState = m_services.testServer();
    // 3. The updater download, unless the updater of this release is already in place.
    if (Ini::ReadInt(m_paths.setIni, "update", "num", 0) == 0 && m_services.downloadUpdater) {
        auto work = m_services.downloadUpdater;
        m_updaterWorker.start([work, this] { work(m_abortDownloads); });
    }
    // The client makes one frame per process, so the rest runs every time (no process-wide
    // first-frame flag to trip up a second frame in tests).
    {
        // 4.1 Settings.
        m_switches.bBriefShow = Ini::ReadInt(m_paths.setIni, "Set", "bBriefShow", 1);
        m_switches.bSuspendShow = Ini::ReadInt(m_paths.setIni, "Set", "bSuspendShow", 1);
        m_switches.bTickerShown = m_switches.bSuspendShow;
        loadSwitches();
        m_model->LoadSelfStocks();
        m_strHome = Ini::ReadString(m_paths.setIni, "url", "home", "", 2048);
        m_model->LoadNotificationSettings(m_services.api.programFolder);
        // 4.5-4.10 Member windows (hidden), boss key and tray icon.
        if (m_services.createWindows)
            m_services.createWindows(*this, m_windows);
        m_messages.setOwner(m_windows.mainPanel ? m_windows.mainPanel->Widget() : nullptr);
        if (m_windows.hotKey)
            m_windows.hotKey->Register();
        const WorkArea area = PrimaryWorkArea();
        if (m_windows.mainPanel)
            m_windows.mainPanel->PlaceAt(area.right - 300, area.top + 10);
        if (m_windows.ticker)
            m_windows.ticker->PlaceAt(area.right - 250, area.bottom - 100);
        if (m_windows.tray)
            m_windows.tray->AddTrayIcon();
        // 4.11 Stock database.
        if (m_services.downloadStockDb) {
            auto work = m_services.downloadStockDb;
            m_stockDbWorker.start([work, this] { work(m_abortDownloads); });
        }
        // 4.12 Auto-login.
        if (m_windows.mainPanel)
            m_windows.mainPanel->StartAutoLogin();
    }
    return true;
}

void CMainFrame::ExitSequence()
{
    if (m_exited)
        return;
    m_exited = true;
    // From here on no box opens and every open one answers Cancel. Downloads start giving up
    // now, beside the usage log, so the whole sequence ends within the 3 s the updater and
    // the session grant after SIGTERM.
    SetMessageBoxesClosed(true);
    m_abortDownloads = true;
    m_timer1.stop();
    m_timer2.stop();
    // 1. Exit time.
    m_exit = m_services.clock->Now();
    // 2. Usage log.
    if (m_services.sendUsageLog)
        m_services.sendUsageLog(m_start, m_exit);
    // 3. Tray icon.
    if (m_windows.tray)
        m_windows.tray->RemoveTrayIcon();
    // 4. Workers: the downloads were told to give up (their partial files are removed), the
    // sound drops what waits and lets the current sound end.
    m_stockDbWorker.join();
    if (m_services.finishSound)
        m_services.finishSound();
    m_updaterWorker.join();
    // 5. Boss key.
    if (m_windows.hotKey)
        m_windows.hotKey->Unregister();
    // 6. The loop ends; the windows are destroyed with the frame after it has.
    QCoreApplication::exit(0);
}

bool CMainFrame::loggedIn() const
{
    return m_windows.mainPanel && m_windows.mainPanel->LoggedIn();
}

void CMainFrame::OnTrayNotify(int code)
{
    if (m_exited)
        return;
    switch (code) {
    case TrayNotify::LeftClick:
        // One click is the press and the release at once: the press opens the oldest waiting
        // alert, the release brings the panel only when nothing waits any more.
        m_model->Warnings().OpenNextQueuedAlert();
        showPanelFromTray();
        break;
    case TrayNotify::DoubleClick:
        showPanelFromTray();
        break;
    case TrayNotify::RightClick:
        if (loggedIn())
            showTrayMenu();
        break;
    default:
        break;
    }
}

void CMainFrame::showPanelFromTray()
{
    if (!loggedIn() || !m_model->Warnings().lstWarningMsg().empty())
        return;
    m_windows.mainPanel->ShowFromFrame();
    Ini::WriteString(m_paths.setIni, "Set", "bBriefShow", "1");
}

void CMainFrame::showTrayMenu()
{
    if (!m_trayMenu) {
        m_trayMenu = new QMenu(this);
        std::vector<std::pair<int, QString>> entries = {
            {TrayMenu::Settings, QStringLiteral("软件设置         ")},
            {TrayMenu::Ticker, QStringLiteral("显示悬浮窗")},
            {TrayMenu::About, QStringLiteral("关于我们")},
            {TrayMenu::Exit, QStringLiteral("退出软件")},
        };
        if (m_windows.history)
            entries.insert(entries.begin() + 2, {TrayMenu::History, QStringLiteral("预警记录")});
        for (const auto& [id, text] : entries) {
            if (!m_trayMenu->actions().isEmpty())
                m_trayMenu->addSeparator();
            QAction* action = m_trayMenu->addAction(text);
            action->setData(id);
            // The command runs once the menu has closed, as a menu command message would.
            connect(action, &QAction::triggered, this, [this, id = id] {
                QMetaObject::invokeMethod(
                    this, [this, id] { OnMenuCommand(id); }, Qt::QueuedConnection);
            });
        }
    }
    for (QAction* action : m_trayMenu->actions())
        if (action->data().toInt() == TrayMenu::Ticker)
            action->setText(m_switches.bTickerShown ? QStringLiteral("隐藏悬浮窗 ")
                                                    : QStringLiteral("显示悬浮窗 "));
    // At the cursor, right-aligned to it.
    const QPoint cursor = QCursor::pos();
    m_trayMenu->popup(QPoint(cursor.x() - m_trayMenu->sizeHint().width(), cursor.y()));
}

QMenu* CMainFrame::TrayMenuShown() const
{
    return m_trayMenu && m_trayMenu->isVisible() ? m_trayMenu : nullptr;
}

void CMainFrame::OnMenuCommand(int id)
{
    if (m_exited)
        return;
    switch (id) {
    case TrayMenu::Settings:
        if (m_windows.settings)
            m_windows.settings->ShowAgain();
        break;
    case TrayMenu::Ticker:
        toggleTicker();
        break;
    case TrayMenu::History:
        if (m_windows.history)
            m_windows.history->ShowAgain();
        break;
    case TrayMenu::About:
        if (m_windows.about)
            m_windows.about->ShowAgain();
        break;
    case TrayMenu::Exit:
        if (AskOkCancel(nullptr, QStringLiteral("您确定要退出软件吗？")) == kBoxOk)
            ExitSequence();
        break;
    default:
        break;
    }
}

void CMainFrame::toggleTicker()
{
    if (m_windows.ticker) {
        if (m_switches.bTickerShown)
            m_windows.ticker->HideTicker();
        else
            m_windows.ticker->ShowTicker();
    }
    m_switches.bTickerShown = m_switches.bTickerShown ? 0 : 1;
    Ini::WriteString(m_paths.setIni, "Set", "bSuspendShow", m_switches.bTickerShown ? "1" : "0");
}

void CMainFrame::OnHotKey(int id)
{
    if (m_exited || id != FrameMessage::HotKey)
        return;
    bossKey();
}

void CMainFrame::bossKey()
{
    if (!m_switches.bKeyCheck)
        return;
    m_switches.bBossHidden = m_switches.bBossHidden ? 0 : 1;
    const bool hide = m_switches.bBossHidden == 1;
    // The tray icon, the about box and the login dialog stay as they are.
    if (m_windows.mainPanel && m_windows.mainPanel->Widget())
        m_windows.mainPanel->Widget()->setVisible(!hide);
    if (m_windows.ticker) {
        if (hide)
            m_windows.ticker->HideTicker();
        else
            m_windows.ticker->ShowTicker();
    }
    // The two settings dialogs are hidden and not brought back.
    if (hide) {
        for (IFrameDialog* dialog : {m_windows.settings, m_windows.warnSet})
            if (dialog && dialog->Widget())
                dialog->Widget()->hide();
    }
    for (const WarningDlgInfo& popup : m_model->Warnings().lstWarningDlg())
        if (popup.pDlg)
            popup.pDlg->SetBossHidden(hide);
}
