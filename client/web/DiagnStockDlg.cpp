#include "client/web/DiagnStockDlg.h"

#include "client/web/PageScript.h"

namespace {
constexpr WebPanelLayout kLayout{"stocksingle.php", 10111, 152, 158, "d2.bmp", "f.bmp"};
}

CDiagnStockDlg::CDiagnStockDlg(IMainFrameAccess& frame, CImpIDispatch* bridge, QWidget* parent)
    : CWebPanel(kLayout, frame, bridge, parent)
{
    m_timer0.setSingleShot(true);
    m_timer0.setInterval(500);
    connect(&m_timer0, &QTimer::timeout, this, [this] { showStock(QStringLiteral("600000")); });
}

void CDiagnStockDlg::Create(int networkFlag)
{
    CWebPanel::Create(networkFlag);
    if (networkFlag == 1)
        NavigateDiagnPage();
}

void CDiagnStockDlg::LoadDiagnStock(const std::string& text)
{
    const QString value = QString::fromStdString(text);
    if (value.size() < 6)
        return;
    const int space = value.indexOf(QLatin1Char(' '));
    if (space >= 0 && space < 6)
        return;
    // A stock chosen before the default was shown stays; the default never replaces it.
    m_timer0.stop();
    showStock(value.left(6));
}

void CDiagnStockDlg::showStock(const QString& code)
{
    // Kept even when no page is there to take it: the next page shows it.
    m_shownCode = code;
    RunPageScript(ScriptCall("stockreload", {code}));
}

void CDiagnStockDlg::onLoadCompleted()
{
    // Only the first page shows the default stock; a reloaded page (the renderer died, the
    // network came back) starts empty and is given the stock shown before.
    if (m_nLoads == 0)
        m_timer0.start();
    else if (!m_shownCode.isEmpty())
        RunPageScript(ScriptCall("stockreload", {m_shownCode}));
    ++m_nLoads;
}
