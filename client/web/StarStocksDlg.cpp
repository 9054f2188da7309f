#include "client/web/StarStocksDlg.h"

#include "client/api/LoginApi.h"
#include "client/api/LoginState.h"
#include "client/app/FrameWindows.h"
#include "client/web/PageScript.h"

#include <QThread>

namespace {
constexpr WebPanelLayout kLayout{"stocktop.php", 10110, 147, 158, "d2.bmp", "f.bmp"};
}

// One thread for the advertisement requests, so their replies come back in request order.
struct CStarStocksDlg::Worker
{
    QThread thread;
    QObject context;
    Worker()
    {
        context.moveToThread(&thread);
        thread.start();
    }
    ~Worker()
    {
        thread.quit();
        thread.wait();
    }
};

CStarStocksDlg::CStarStocksDlg(IMainFrameAccess& frame, CImpIDispatch* bridge, QWidget* parent)
    : CWebPanel(kLayout, frame, bridge, parent)
{
    m_spacing.setSingleShot(true);
    connect(&m_spacing, &QTimer::timeout, this, &CStarStocksDlg::startWantedReload);
}

CStarStocksDlg::~CStarStocksDlg() = default;

void CStarStocksDlg::Create(int networkFlag)
{
    CWebPanel::Create(networkFlag);
    if (networkFlag == 1)
        NavigateStarStocksPage();
}

void CStarStocksDlg::ReloadStars()
{
    if (!PageLoaded())
        return;
    // A page may call this thousands of times in a burst. One request runs at a time, at
    // most one more waits, and requests start at least kReloadSpacingMs apart: the waiting
    // one starts after every call it stands for, so its answer is as fresh as theirs.
    m_reloadWanted = true;
    startWantedReload();
}

void CStarStocksDlg::startWantedReload()
{
    if (!m_reloadWanted || m_inFlight || m_spacing.isActive())
        return;
    if (m_lastStart.isValid() && m_lastStart.elapsed() < kReloadSpacingMs) {
        m_spacing.start(static_cast<int>(kReloadSpacingMs - m_lastStart.elapsed()));
        return;
    }
    m_reloadWanted = false;
    m_inFlight = true;
    m_lastStart.start();
    if (!m_worker)
        m_worker = std::make_unique<Worker>();
    ApiContext ctx;
    ctx.programFolder = Frame().ProgramFolder();
    // The interface keeps running while the service answers.
    QMetaObject::invokeMethod(
        &m_worker->context,
        [this, ctx] {
            std::string key;
            bool showAd = true;
            const int userId = ApiGetAdFlag(key, showAd, ctx);
            QMetaObject::invokeMethod(
                this, [this, userId, key, showAd] { onAdFlag(userId, key, showAd); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void CStarStocksDlg::onAdFlag(int userId, const std::string& accessKey, bool showAd)
{
    m_inFlight = false;
    startWantedReload();
    // Unreachable service: no flag, and the page is left as it is.
    if (userId < 0)
        return;
    m_bShowAd = showAd;
    if (m_bShowAd)
        return;
    RunTrustedPageScript(keyAndUser("reloadstars", accessKey, userId));
}

QString CStarStocksDlg::keyAndUser(const char* function, const std::string& key, int userId) const
{
    return ScriptCall(
        function, {QString::fromStdString(key), userId != 0 ? QString::number(userId) : QString()});
}

void CStarStocksDlg::ClickDetailRel(const std::string& text)
{
    RunTrustedPageScript(ScriptCall(
        "clickdetailrel", {QString::fromStdString(GetAccessKey()), QString::fromStdString(text)}));
}

void CStarStocksDlg::StockListRel()
{
    RunTrustedPageScript(ScriptCall("stocklistrel", {QString::fromStdString(GetAccessKey())}));
}

void CStarStocksDlg::StockListRelBuy()
{
    RunTrustedPageScript(ScriptCall("stocklistrel_buy", {QString::fromStdString(GetAccessKey())}));
}

void CStarStocksDlg::StockJoinVipRel()
{
    RunTrustedPageScript(ScriptCall("stockjoinviprel", {QString::fromStdString(GetAccessKey())}));
}

void CStarStocksDlg::StockListDetailRel()
{
    const LoginSnapshot login = GetLoginSnapshot();
    RunTrustedPageScript(keyAndUser("stocklistdetailrel", login.AccessKey, login.UserId));
}
