/*
 * Base widget of the web panels. The constructor builds a page on the shared profile, a hidden
 * view and a hidden refresh button. Create stores the network flag and wires the button to a
 * frame-wide reload. Navigate hides the view and loads the page. onLoadingChanged then shows the
 * view, or marks the panel offline. Until then paintEvent draws the no-network or loading picture
 * under the hidden view. m_bPageLoaded gates every script, and trusted scripts also need the
 * page's origin.
 */
#include "client/web/WebPanel.h"

#include "base/ini/IniFile.h"
#include "client/app/FrameEvent.h"
#include "client/app/FrameWindows.h"
#include "client/web/BridgeEndpoint.h"
#include "client/web/BrowserPage.h"
#include "client/web/BrowserView.h"
#include "client/web/WebProfile.h"
#include "controls/ImgBut.h"

#include <QPainter>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>

CWebPanel::CWebPanel(const WebPanelLayout& layout, IMainFrameAccess& frame, CImpIDispatch* bridge,
                     QWidget* parent)
    : QWidget(parent), m_layout(layout), m_frame(frame)
{
    resize(kWidth, kHeight);
    const QString skin = QString::fromStdString(frame.ProgramFolder()) + QLatin1String("/skin/");
    m_noNetwork.load(skin + QLatin1String(layout.noNetwork));
    m_loading.load(skin + QLatin1String(layout.loading));
    m_page = new CBrowserPage(SharedWebProfile(), this);
    // The bridge is tied to the ini origin here. Navigate ties it again before each load, so a
    // changed ini value takes effect.
    m_page->SetBridge(bridge, PageOrigin());
    m_browser = new CBrowserView(this);
    m_browser->setPage(m_page);
    m_browser->setGeometry(0, 0, kWidth, kBrowserHeight);
    // Kept hidden until a load succeeds, so the picture drawn by paintEvent is what shows.
    m_browser->hide();
    m_refresh = new CImgBut();
    m_refresh->setParent(this);
    m_refresh->hide();
    connect(m_page, &QWebEnginePage::loadingChanged, this, &CWebPanel::onLoadingChanged);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus, int) { onRendererGone(); });
    m_bridge = bridge;
}

CWebPanel::~CWebPanel() = default;

void CWebPanel::Create(int networkFlag)
{
    m_nNetwork = networkFlag;
    m_refresh->CreateButton(QString::fromStdString(m_frame.ProgramFolder()) +
                                QLatin1String("/skin/shuaxin.bmp"),
                            this, m_layout.buttonId, m_layout.buttonX, m_layout.buttonY);
    // The button posts a frame command rather than navigating this panel alone.
    connect(m_refresh, &CImgBut::Clicked, this,
            [this](int) { PostCommand(m_frame.FrameObject(), Command::ReloadAllPanels); });
    // Shown only while offline; a later success hides it in onLoadingChanged.
    m_refresh->setVisible(m_nNetwork == 0);
}

void CWebPanel::SetNetworkFlag(int flag)
{
    m_nNetwork = flag;
    // The picture depends on the flag, so the panel must repaint.
    update();
}

QUrl CWebPanel::PageUrl() const
{
    const std::string& ini = m_frame.SetIniPath();
    const std::string base = Ini::ReadString(ini, "url", "page", "", 255);
    const std::string version = Ini::ReadString(ini, "Version", "num", "", 255);
    return QUrl(QString::fromStdString(base + "/soft/" + version + "/htmls/" + m_layout.page));
}

QUrl CWebPanel::PageOrigin() const
{
    return QUrl(
        QString::fromStdString(Ini::ReadString(m_frame.SetIniPath(), "url", "page", "", 255)));
}

void CWebPanel::Navigate()
{
    m_refresh->hide();
    // Cleared first, so RunPageScript refuses scripts during the load and paintEvent shows the
    // loading picture.
    m_bPageLoaded = 0;
    m_browser->hide();
    update();
    m_page->SetBridge(m_bridge, PageOrigin());
    m_page->load(PageUrl());
    m_browser->setGeometry(0, 0, kWidth, kBrowserHeight);
}

bool CWebPanel::RunPageScript(const QString& script)
{
    if (!m_bPageLoaded)
        return false;
    // The script runs asynchronously and its result is dropped; true only means it was issued.
    m_page->runJavaScript(script, QWebEngineScript::MainWorld);
    return true;
}

bool CWebPanel::RunTrustedPageScript(const QString& script)
{
    const QString origin = CBridgeEndpoint::Origin(PageOrigin());
    // An empty ini origin refuses everything. So does a document that has moved to another origin,
    // so it never receives the key.
    if (origin.isEmpty() || CBridgeEndpoint::Origin(m_page->url()) != origin)
        return false;
    return RunPageScript(script);
}

void CWebPanel::onLoadingChanged(const QWebEngineLoadingInfo& info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        m_bPageLoaded = 1;
        m_browser->show();
        m_refresh->hide();
        update();
        // The panel's own step runs before listeners of LoadCompleted hear of the load.
        onLoadCompleted();
        Q_EMIT LoadCompleted(true);
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        // Counted as no network: the picture and the refresh button.
        m_bPageLoaded = 0;
        // A failed load sets the flag to 0, so paintEvent draws the no-network picture. The button
        // is raised above the hidden view.
        m_nNetwork = 0;
        m_browser->hide();
        m_refresh->show();
        m_refresh->raise();
        update();
        Q_EMIT LoadCompleted(false);
        break;
    default:
        // Started, or stopped by the next navigation.
        break;
    }
}

void CWebPanel::onRendererGone()
{
    // The panels share one renderer; without it quotes would stop silently.
    if (m_page->url().isEmpty())
        return;
    // An empty URL means the page was never navigated, so there is nothing to restore. The
    // zero-delay timer runs Navigate outside the termination signal.
    QTimer::singleShot(0, this, [this] { Navigate(); });
}

void CWebPanel::paintEvent(QPaintEvent*)
{
    const QImage* picture = nullptr;
    // The no-network picture wins over the loading one. A loaded online panel draws nothing and
    // the view covers it.
    if (m_nNetwork == 0)
        picture = &m_noNetwork;
    else if (!m_bPageLoaded)
        picture = &m_loading;
    // A skin picture that failed to load leaves the area unpainted.
    if (!picture || picture->isNull())
        return;
    QPainter painter(this);
    painter.drawImage(rect(), *picture);
}
