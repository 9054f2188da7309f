// The main panel's part that holds the web panels: creation, tabs and the panel messages.
#include "client/windows/BriefDlg.h"

#include "client/api/LoginState.h"
#include "client/app/FrameEvent.h"
#include "client/web/DiagnStockDlg.h"
#include "client/web/ImpIDispatch.h"
#include "client/web/SelfStocksDlg.h"
#include "client/web/StarStocksDlg.h"

void CBriefDlg::createPanels(int networkFlag)
{
    m_diagnStock = new CDiagnStockDlg(m_frame, m_bridge, this);
    m_selfStocks = new CSelfStocksDlg(m_frame, m_bridge, this);
    m_starStocks = new CStarStocksDlg(m_frame, m_bridge, this);
    m_diagnStock->Create(networkFlag);
    m_selfStocks->Create(networkFlag, this);
    m_starStocks->Create(networkFlag);
    for (CWebPanel* panel :
         {static_cast<CWebPanel*>(m_diagnStock), static_cast<CWebPanel*>(m_selfStocks),
          static_cast<CWebPanel*>(m_starStocks)})
        panel->setGeometry(kPanelX, kPanelY, CWebPanel::kWidth, CWebPanel::kHeight);
    m_selfStocks->show();
    m_starStocks->hide();
    m_diagnStock->hide();
    if (m_bridge)
        m_bridge->Attach(&m_frame, this);
}

void CBriefDlg::ReloadAllPanels()
{
    // The frame has found the service reachable; the order is the pages' own.
    m_diagnStock->SetNetworkFlag(1);
    m_diagnStock->NavigateDiagnPage();
    m_selfStocks->SetNetworkFlag(1);
    m_selfStocks->NavigateSelfStocksPage();
    m_starStocks->SetNetworkFlag(1);
    m_starStocks->NavigateStarStocksPage();
}

void CBriefDlg::SendRefreshRequest()
{
    m_selfStocks->SendRefreshRequest();
}

void CBriefDlg::ShowSelfStocksTab()
{
    if (m_nCurTab == kSelfStocksTab)
        return;
    m_starStocks->hide();
    m_diagnStock->hide();
    m_selfStocks->show();
    m_nCurTab = kSelfStocksTab;
    setTabImages(m_nCurTab);
}

void CBriefDlg::ShowStarStocksTab()
{
    m_diagnStock->hide();
    m_starStocks->show();
    if (m_nCurTab == kStarStocksTab)
        return;
    m_starStocks->ReloadStars();
    m_selfStocks->hide();
    m_diagnStock->hide();
    m_nCurTab = kStarStocksTab;
    setTabImages(m_nCurTab);
}

void CBriefDlg::ShowDiagnStockTab()
{
    if (m_nCurTab == kDiagnStockTab)
        return;
    m_starStocks->hide();
    m_diagnStock->show();
    m_selfStocks->hide();
    m_nCurTab = kDiagnStockTab;
    setTabImages(m_nCurTab);
}

void CBriefDlg::DiagnStock(const std::string& text)
{
    ShowDiagnStockTab();
    m_diagnStock->LoadDiagnStock(text);
}

void CBriefDlg::OnPanelMessage(int code)
{
    switch (code) {
    case Command::LoginCompleted:
        onWatchListPageLoaded();
        break;
    case Command::LoginReported:
        m_selfStocks->ConnectSelfStocksPage();
        break;
    default:
        PostCommand(m_frame.FrameObject(), code);
        break;
    }
}

void CBriefDlg::onWatchListPageLoaded()
{
    // Every completed load of the watch-list page reports here, also a refresh with nobody
    // logged in; only a held access key makes it the end of a login. Otherwise the panel's own
    // re-read of the local list is all that happens.
    if (GetAccessKey().empty())
        return;
    CompleteLogin();
}

bool CBriefDlg::event(QEvent* e)
{
    if (e->type() == FrameEvent::eventType()) {
        const auto& message = static_cast<const FrameEvent&>(*e);
        if (message.message() == FrameMessage::PanelMessage) {
            OnPanelMessage(message.code());
            return true;
        }
    }
    return QWidget::event(e);
}
