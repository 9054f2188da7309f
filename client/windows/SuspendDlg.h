#pragma once

#include "client/app/FrameWindows.h"
#include "client/core/alerts/AlertPorts.h"
#include "client/core/alerts/AlertRecords.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class CSuspendSetDlg;
class CTextDlg;
class CWindowDrag;
class QMenu;

// The floating ticker: an always-on-top strip near the bottom right of the screen that shows
// one watched stock at a time and moves on every few seconds, with its text layer and its
// settings dialog. It never takes the keyboard focus.
class CSuspendDlg : public QWidget, public ITicker, public ITickerWindow
{
    Q_OBJECT
public:
    static constexpr int kWidth = 225;
    static constexpr int kHeight = 24;

    // `frame` receives the commands; `setIniPath` is Set.ini, read for the opacity and speed
    // settings and written for the flags the ticker's menu and double click change.
    CSuspendDlg(QObject* frame, std::string setIniPath, QWidget* parent);
    ~CSuspendDlg() override;

    // ITicker
    void AddTickerStock(const std::string& code, const std::string& name, int nTrend,
                        const std::string& price, const std::string& change) override;
    void UpdateTickerStock(const std::string& code, int nTrend, const std::string& price,
                           const std::string& change) override;
    void RemoveTickerStock(const std::string& code) override;
    void SetMarketOpen(bool open) override;

    // ITickerWindow
    void PlaceAt(int x, int y) override;
    void ShowTicker() override;
    void HideTicker() override;
    void RaiseTicker() override;

    // Timer 0: the next stock.
    void OnTimer();
    // The two private messages.
    void OnSetOpacity(int percent);
    void OnSetSpeed(int seconds);
    // Menu items.
    void OnShowSettings();
    void OnHideTicker();
    // A double click on the ticker or its text layer.
    void AskForMainPanel();

    int Opacity() const { return m_nOpacity; }
    int Speed() const { return m_nSpeed; }
    int Alpha() const { return m_nAlpha; } // of 255, as the window shows it
    const std::vector<CenterData::SelfStocksInfo>& Stocks() const { return m_stocks; }
    // Index of the stock on show; may be one past the end until the next repaint.
    std::size_t Current() const { return m_current; }
    int TimerInterval() const { return m_timer.interval(); }
    // While the market trades, a stock whose last line is older than this is drawn grey.
    static constexpr qint64 kLiveMs = 60 * 1000;
    bool IsLive(const std::string& code) const;
    // Monotonic milliseconds; tests put their own clock in.
    void SetClock(std::function<qint64()> nowMs) { m_nowMs = std::move(nowMs); }
    CTextDlg& TextLayer() { return *m_text; }
    CSuspendSetDlg& Settings() { return *m_settings; }
    QMenu& Menu() { return *m_menu; }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    CenterData::SelfStocksInfo* find(const std::string& code);
    void onSettleCheck();

    QObject* m_frame;
    std::string m_strSetIni;
    bool m_placed = false;
    std::vector<CenterData::SelfStocksInfo> m_stocks;
    std::size_t m_current = 0;
    int m_nOpacity = 100;
    int m_nSpeed = 2;
    int m_nAlpha = 255;
    QTimer m_timer;
    // Checks after a show that the toolkit and the layer agree with where the X server has
    // the ticker (see onSettleCheck).
    QTimer m_settle;
    int m_nSettleCheck = 0;
    CWindowDrag* m_drag;
    QImage m_back;              // keyed: magenta left out
    CTextDlg* m_text;           // child window
    CSuspendSetDlg* m_settings; // child window
    QMenu* m_menu;
    bool m_marketOpen = false;
    std::unordered_map<std::string, qint64> m_lineAt; // code -> time of its last line
    std::function<qint64()> m_nowMs;
};
