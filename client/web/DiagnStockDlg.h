#pragma once

#include "client/web/WebPanel.h"

#include <QTimer>

// The diagnosis panel: the analysis of one stock.
class CDiagnStockDlg : public CWebPanel
{
    Q_OBJECT
public:
    CDiagnStockDlg(IMainFrameAccess& frame, CImpIDispatch* bridge, QWidget* parent);

    void Create(int networkFlag) override;
    void NavigateDiagnPage() { Navigate(); }
    // Shows the stock of a text that starts with its six-character code; shorter texts and
    // texts with a space inside the code are ignored.
    void LoadDiagnStock(const std::string& text);
    int CompletedLoads() const { return m_nLoads; }

protected:
    void onLoadCompleted() override;

private:
    void showStock(const QString& code);

    QTimer m_timer0;
    int m_nLoads = 0;
    QString m_shownCode; // the stock last given to the page; empty before the first
};
