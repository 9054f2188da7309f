#pragma once

#include "client/web/WebPanel.h"

#include <memory>

// The ranking panel. Its scripts carry the access key of the current login.
class CStarStocksDlg : public CWebPanel
{
    Q_OBJECT
public:
    CStarStocksDlg(IMainFrameAccess& frame, CImpIDispatch* bridge, QWidget* parent);
    ~CStarStocksDlg() override;

    void Create(int networkFlag) override;
    void NavigateStarStocksPage() { Navigate(); }
    // Asks the service for the advertisement flag on a worker; without advertisements the page
    // reloads its ranking for the login. Calls run in order.
    void ReloadStars();
    void ClickDetailRel(const std::string& text);
    void StockListRel();
    void StockListRelBuy();
    void StockJoinVipRel();
    void StockListDetailRel();

    bool ShowAdFlag() const { return m_bShowAd; }
    // Requests of ReloadStars still waiting for their reply.
    int PendingAdRequests() const { return m_pending; }

private:
    void onAdFlag(int userId, const std::string& accessKey, bool showAd);
    QString keyAndUser(const char* function, const std::string& key, int userId) const;

    struct Worker;
    std::unique_ptr<Worker> m_worker;
    bool m_bShowAd = true;
    int m_pending = 0;
};
