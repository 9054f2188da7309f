/*
 * Runs the watch-list panel on top of CWebPanel. Create stores the owner and the ini path, and
 * reads the list. ConnectSelfStocksPage checks that the service is reachable before loading the
 * page. After each successful load, a half-second single-shot timer reads the ini again and hands
 * the list to the page through stockreload. Progress goes to the owner as frame messages. All
 * scripts go through RunPageScript, so they do nothing until a page has loaded.
 */
#include "client/web/SelfStocksDlg.h"

#include "base/ini/IniFile.h"
#include "client/api/ServerCheck.h"
#include "client/app/AppMessageBox.h"
#include "client/app/FrameEvent.h"
#include "client/app/FrameWindows.h"
#include "client/core/model/WatchList.h"
#include "client/web/PageScript.h"

namespace {
constexpr WebPanelLayout kLayout{"stockmy.php", 10112, 147, 158, "d.bmp", "e.bmp"};
}

CSelfStocksDlg::CSelfStocksDlg(IMainFrameAccess& frame, CImpIDispatch* bridge, QWidget* parent)
    : CWebPanel(kLayout, frame, bridge, parent)
{
    // Single shot, so each load gives one reload. Reading the file again picks up edits made since
    // Create.
    m_timer0.setSingleShot(true);
    m_timer0.setInterval(500);
    connect(&m_timer0, &QTimer::timeout, this, [this] {
        readSelfStocks();
        ReloadSelfStocks(m_strSelfStocks);
    });
}

void CSelfStocksDlg::Create(int networkFlag, QObject* owner)
{
    m_owner = owner;
    // Must be set before readSelfStocks, here and in the timer.
    m_selfStockIni = Frame().ProgramFolder() + "/Set/SelfStock.ini";
    CWebPanel::Create(networkFlag);
    // The page itself comes after a login or with ReloadAllPanels.
    readSelfStocks();
}

void CSelfStocksDlg::readSelfStocks()
{
    // An absent key gives an empty list, which ReloadSelfStocks then ignores.
    m_strSelfStocks = Ini::ReadString(m_selfStockIni, "SelfStock", "num", "", WatchList::kCapacity);
}

int CSelfStocksDlg::testServer()
{
    ApiContext ctx;
    ctx.programFolder = Frame().ProgramFolder();
    return TestServer(ctx);
}

void CSelfStocksDlg::NavigateSelfStocksPage()
{
    Navigate();
}

void CSelfStocksDlg::ConnectSelfStocksPage()
{
    // Only a panel that started offline tests the service; an online one navigates at once.
    const bool wasOffline = NetworkFlag() == 0;
    if (wasOffline) {
        // Each failed test tells the owner it is asking and then that it was answered. Cancel
        // posts Exit and leaves the loop.
        while (testServer() != 1) {
            PostFrameMessage(m_owner, FrameMessage::PanelMessage, Command::NoNetworkAsking);
            if (AskOkCancel(this, QStringLiteral("没有检测到网络，重试？")) != kBoxOk) {
                PostFrameMessage(m_owner, FrameMessage::PanelMessage, Command::Exit);
                break;
            }
            PostFrameMessage(m_owner, FrameMessage::PanelMessage, Command::NoNetworkAnswered);
        }
        // Tested again after a cancel: if the service is still unreachable, the flag stays 0 and
        // nothing loads.
        if (testServer() != 1)
            return;
        SetNetworkFlag(1);
    }
    NavigateSelfStocksPage();
}

void CSelfStocksDlg::SendRefreshRequest()
{
    RunPageScript(ScriptCall("sendrefreshrequest"));
}

void CSelfStocksDlg::ReloadSelfStocks(const std::string& list)
{
    if (list.empty())
        return;
    RunPageScript(ScriptCall("stockreload", {QString::fromStdString(list)}));
}

void CSelfStocksDlg::ChangeAlertState(const std::string& code, int state)
{
    RunPageScript(
        ScriptCall("changealertstate",
                   {QLatin1String("#sc") + QString::fromStdString(code), QString::number(state)}));
}

void CSelfStocksDlg::onLoadCompleted()
{
    // Restarted on every load, so a reload soon after another waits a fresh 500 ms.
    m_timer0.start();
    PostFrameMessage(m_owner, FrameMessage::PanelMessage, Command::LoginCompleted);
}
