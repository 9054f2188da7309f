#pragma once

#include "client/web/WebPanel.h"

#include <QElapsedTimer>
#include <QTimer>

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
    // reloads its ranking for the login. Bursts coalesce: one request at a time, at most one
    // more waiting, started at least kReloadSpacingMs after the one before.
    void ReloadStars();
    static constexpr int kReloadSpacingMs = 1000;
    void ClickDetailRel(const std::string& text);
    void StockListRel();
    void StockListRelBuy();
    void StockJoinVipRel();
    void StockListDetailRel();

    bool ShowAdFlag() const { return m_bShowAd; }
    // Requests of ReloadStars running or waiting to start.
    int PendingAdRequests() const { return (m_inFlight ? 1 : 0) + (m_reloadWanted ? 1 : 0); }

private:
    void onAdFlag(int userId, const std::string& accessKey, bool showAd);
    QString keyAndUser(const char* function, const std::string& key, int userId) const;

    void startWantedReload();

    struct Worker;
    std::unique_ptr<Worker> m_worker;
    bool m_bShowAd = true;
    bool m_inFlight = false;
    bool m_reloadWanted = false;
    QElapsedTimer m_lastStart;
    QTimer m_spacing;
};
