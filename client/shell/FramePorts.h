#pragma once

#include "client/core/alerts/AlertPorts.h"

#include <QPointer>
#include <QWidget>

class QWidget;

// The frame's ports. Each forwards to the window that answers it once that window exists; a
// port without its window does nothing, so the core runs before every window is there.

class PagePort : public IWatchListPage
{
public:
    void setTarget(IWatchListPage* page) { m_page = page; }
    void ReloadSelfStocks(const std::string& list) override
    {
        if (m_page)
            m_page->ReloadSelfStocks(list);
    }
    void ChangeAlertState(const std::string& code, int state) override
    {
        if (m_page)
            m_page->ChangeAlertState(code, state);
    }

private:
    IWatchListPage* m_page = nullptr;
};

class TickerPort : public ITicker
{
public:
    void setTarget(ITicker* ticker) { m_ticker = ticker; }
    void AddTickerStock(const std::string& code, const std::string& name, int nTrend,
                        const std::string& price, const std::string& change) override
    {
        if (m_ticker)
            m_ticker->AddTickerStock(code, name, nTrend, price, change);
    }
    void UpdateTickerStock(const std::string& code, int nTrend, const std::string& price,
                           const std::string& change) override
    {
        if (m_ticker)
            m_ticker->UpdateTickerStock(code, nTrend, price, change);
    }
    void RemoveTickerStock(const std::string& code) override
    {
        if (m_ticker)
            m_ticker->RemoveTickerStock(code);
    }
    void SetMarketOpen(bool open) override
    {
        if (m_ticker)
            m_ticker->SetMarketOpen(open);
    }

private:
    ITicker* m_ticker = nullptr;
};

// Pop-ups come from the alert-window factory; without one an alert opens nothing (the
// model's bookkeeping still runs, on a pop-up that shows nothing).
class PopupPort : public IPopupFactory
{
public:
    void setTarget(IPopupFactory* factory) { m_factory = factory; }
    std::unique_ptr<IAlertPopup> CreatePopup(int nId) override;
    WorkArea QueryWorkArea() override;

private:
    IPopupFactory* m_factory = nullptr;
};

// The core's message boxes, owned by the main panel once it exists.
class MessageBoxPort : public IMessageBoxes
{
public:
    void setOwner(QWidget* owner) { m_owner = owner; }
    void ShowMessage(const std::string& text) override;

private:
    QPointer<QWidget> m_owner;
};

// The work area of the primary screen, right and bottom exclusive.
WorkArea PrimaryWorkArea();
