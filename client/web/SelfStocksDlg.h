#pragma once

#include "client/core/alerts/AlertPorts.h"
#include "client/web/WebPanel.h"

#include <QTimer>

// The watch-list panel: the user's watch list, whose page hands every quote line to the client.
// It answers the frame's page port.
class CSelfStocksDlg : public CWebPanel, public IWatchListPage
{
    Q_OBJECT
public:
    CSelfStocksDlg(IMainFrameAccess& frame, CImpIDispatch* bridge, QWidget* parent);

    // Stores the owner, which receives the panel codes (10014, 10021, 10024, 10025).
    void Create(int networkFlag, QObject* owner);
    void NavigateSelfStocksPage();
    // Makes sure the service is reachable (asking the user to retry) and loads the page.
    void ConnectSelfStocksPage();
    void SendRefreshRequest();

    // IWatchListPage
    void ReloadSelfStocks(const std::string& list) override;
    void ChangeAlertState(const std::string& code, int state) override;

    const std::string& SelfStocksText() const { return m_strSelfStocks; }

protected:
    void onLoadCompleted() override;

private:
    void readSelfStocks();
    int testServer();

    QObject* m_owner = nullptr;
    std::string m_strSelfStocks;
    std::string m_selfStockIni;
    QTimer m_timer0;
};
