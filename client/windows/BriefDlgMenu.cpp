// The main panel's account menu, the end of a login and the watch-list synchronisation.
#include "client/windows/BriefDlg.h"

#include "base/ini/IniFile.h"
#include "client/api/ApiContext.h"
#include "client/api/LoginState.h"
#include "client/api/WatchListApi.h"
#include "client/app/AppMessageBox.h"
#include "client/app/FrameEvent.h"
#include "client/web/StarStocksDlg.h"
#include "client/windows/LoginDlg.h"
#include "client/windows/WindowShape.h"

#include <QMenu>

namespace {
// The API context carries only the program folder; the workers take it by copy.
ApiContext apiFor(IMainFrameAccess& frame)
{
    ApiContext api;
    api.programFolder = frame.ProgramFolder();
    return api;
}
} // namespace

void CBriefDlg::createAccountMenu()
{
    m_accountMenu = new QMenu(this);
    // The entries in menu order; the ticker and about entries go in just before 退出软件.
    const struct
    {
        int id;
        const char* text;
    } entries[] = {{ID_MENU_SYNC, "同步自选股"},
                   {ID_MENU_HOMEPAGE, "我的主页"},
                   {ID_MENU_ACCOUNT, "账户管理"},
                   {ID_MENU_CHANGEUSER, "更换用户"},
                   {ID_MENU_EXIT, "退出软件"}};
    for (const auto& e : entries) {
        if (e.id == ID_MENU_EXIT)
            addTrayMenuEntries();
        QAction* action = m_accountMenu->addAction(QString::fromUtf8(e.text));
        const int id = e.id;
        // The id is copied per entry, so each action runs its own command.
        connect(action, &QAction::triggered, this, [this, id] { OnMenuCommand(id); });
    }
    // The alert history, before 更换用户.
    auto* history = new QAction(QStringLiteral("预警记录"), m_accountMenu);
    // Index 3 counts 同步自选股, 我的主页 and 账户管理 as 0 to 2, so it is 更换用户; a new entry earlier in the
    // table would move it.
    m_accountMenu->insertAction(m_accountMenu->actions().at(3), history);
    connect(history, &QAction::triggered, this, [this] { OnMenuCommand(ID_MENU_HISTORY); });
}

// What else only the tray menu offers, for desktops that show no tray icon: the ticker
// switch and the about box (settings have their own button), run by the frame.
void CBriefDlg::addTrayMenuEntries()
{
    m_accountMenu->addSeparator();
    // Left without text here; its text is set from the frame's switches each time the menu is
    // about to show.
    QAction* ticker = m_accountMenu->addAction(QString());
    ticker->setData(TrayMenu::Ticker);
    QAction* about = m_accountMenu->addAction(QStringLiteral("关于我们"));
    about->setData(TrayMenu::About);
    // Each lambda keeps the TrayMenu code read at connect time and posts it to the frame as a menu
    // command.
    for (QAction* action : {ticker, about})
        connect(action, &QAction::triggered, this, [this, id = action->data().toInt()] {
            PostFrameMessage(m_frame.FrameObject(), FrameMessage::MenuCommand, id);
        });
    connect(m_accountMenu, &QMenu::aboutToShow, this, [this, ticker] {
        ticker->setText(m_frame.Switches().bTickerShown ? QStringLiteral("隐藏悬浮窗")
                                                        : QStringLiteral("显示悬浮窗"));
    });
    m_accountMenu->addSeparator();
}

void CBriefDlg::OnMenuCommand(int id)
{
    switch (id) {
    case ID_MENU_SYNC:
        StartSync();
        break;
    case ID_MENU_HOMEPAGE:
        // A logged-in user's homepage opens through the key login; otherwise the login dialog
        // opens instead.
        if (m_bLoggedIn) {
            openKeyLoginPage("/u/" + std::to_string(GetUserId()));
        } else {
            m_loginDlg->show();
            m_loginDlg->ResetLoginDialog();
        }
        break;
    case ID_MENU_ACCOUNT:
        openKeyLoginPage("/account/my_account");
        break;
    case ID_MENU_HISTORY:
        PostCommand(m_frame.FrameObject(), Command::ShowAlertHistory);
        break;
    case ID_MENU_CHANGEUSER:
        // Any answer but OK leaves everything as it was.
        if (AskOkCancel(this, QStringLiteral("您确定要退出，更换其他帐号登录吗？")) != kBoxOk)
            break;
        // The local login is cleared first, then the dialog is readied for another account, the
        // watch-list tab shown, and only then is the frame told.
        setLoggedOut();
        m_loginDlg->ForAnotherUser();
        m_loginDlg->EnableInput();
        m_loginDlg->show();
        m_loginDlg->ResetLoginDialog();
        m_loginDlg->raise();
        ShowSelfStocksTab();
        PostCommand(m_frame.FrameObject(), Command::ChangeUser);
        break;
    case ID_MENU_EXIT:
        if (AskOkCancel(this, QStringLiteral("您确定要退出软件吗？")) != kBoxOk)
            break;
        setLoggedOut();
        m_loginDlg->ResetLoginDialog();
        PostCommand(m_frame.FrameObject(), Command::Exit);
        break;
    default:
        break;
    }
}

void CBriefDlg::AutoLoginChosen()
{
    // Only a login that is held can be kept for the next start.
    if (m_bLoggedIn)
        m_loginDlg->KeepLoginForAutoLogin();
}

void CBriefDlg::setLoggedOut()
{
    ClearLogin();
    m_starStocks->ReloadStars();
    m_bLoggedIn = false;
    m_btnLogin.SetButtonImage(QStringLiteral("skin/logingrey.bmp"));
    m_btnLogin.SetTooltipText(QStringLiteral("点击登录"));
}

void CBriefDlg::openKeyLoginPage(const std::string& target)
{
    // The key-login address lets the browser arrive logged in at the page named by url.
    const std::string home = Ini::ReadString(m_setIni, "url", "home", "", 260);
    const std::string site = Ini::ReadString(m_setIni, "url", "main", "", 260);
    // The address is the home url, the key-login path and the access key, then url= the main site
    // followed by target, e.g. "/account/my_account".
    OpenInBrowser(QString::fromStdString(home + "/api/user/keylogin?accesskey=" + GetAccessKey() +
                                         "&url=" + site + target),
                  this);
}

void CBriefDlg::CompleteLogin()
{
    m_loginDlg->hide();
    m_bLoggedIn = true;
    m_btnLogin.SetButtonImage(QStringLiteral("skin/logingrey.bmp"));
    m_btnLogin.SetTooltipText(QString::fromStdString(GetLoginUser()));
    if (m_listPending)
        return; // the list of this login is on its way
    const ApiContext api = apiFor(m_frame);
    // The fetch runs on the worker; its result comes back through a queued call, so
    // onLoginListFetched runs on the panel's thread.
    const bool started = m_listWorker.start([api, this] {
        std::string list;
        // Only a return of 1 counts as fetched.
        const bool fetched = ApiReadWatchList(list, api) == 1;
        QMetaObject::invokeMethod(
            this, [=] { onLoginListFetched(fetched, list); }, Qt::QueuedConnection);
    });
    // When the worker cannot start, the login finishes at once as a failed fetch, so
    // LoginCompleted is still posted.
    m_listPending = started;
    if (!started)
        onLoginListFetched(false, {});
}

bool CBriefDlg::writeSelfStocks(const std::string& list)
{
    return Ini::WriteString(m_selfStockIni, "SelfStock", "num", list);
}

void CBriefDlg::onLoginListFetched(bool fetched, const std::string& list)
{
    // Cleared first, so the next login fetches its own list.
    m_listPending = false;
    if (fetched)
        writeSelfStocks(list);
    else
        ShowMessageBox(this, QStringLiteral("取数据失败，请重试"));
    // The login counts even without the server's list: the frame shows the windows and
    // starts the quotes with the list kept in SelfStock.ini.
    PostCommand(m_frame.FrameObject(), Command::LoginCompleted);
}

bool CBriefDlg::StartSync()
{
    // One sync at a time; SyncRunning also counts a worker that has finished but whose answer has
    // not yet arrived.
    if (SyncRunning())
        return false;
    const ApiContext api = apiFor(m_frame);
    // The path is copied, so the worker reads no member of the panel.
    const std::string ini = m_selfStockIni;
    const bool started = m_syncWorker.start([api, ini, this] {
        std::string list;
        // Synced only when both the fetch and the write succeed; a failed fetch skips the write.
        const bool synced =
            ApiReadWatchList(list, api) == 1 && Ini::WriteString(ini, "SelfStock", "num", list);
        QMetaObject::invokeMethod(
            this, [=] { onSyncDone(synced); }, Qt::QueuedConnection);
    });
    // Stays pending until onSyncDone runs on the panel's thread.
    m_syncPending = started;
    return started;
}

void CBriefDlg::onSyncDone(bool synced)
{
    m_syncPending = false;
    // Only a success reaches the frame; a failure shows a message here and changes nothing else.
    if (synced)
        PostCommand(m_frame.FrameObject(), Command::SyncCompleted);
    else
        ShowMessageBox(this, QStringLiteral("同步失败"));
}
