#include "client/windows/SuspendDlg.h"

#include "base/ini/IniFile.h"
#include "base/text/DecimalText.h"
#include "client/app/FrameEvent.h"
#include "client/windows/SuspendSetDlg.h"
#include "client/windows/TextDlg.h"
#include "client/windows/WindowDrag.h"
#include "client/windows/WindowShape.h"
#include "controls/SkinImage.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace {

constexpr int kStartInterval = 2000; // ms, until the first repaint sets the speed
constexpr int kCornerEllipse = 6;

void setQuote(CenterData::SelfStocksInfo& stock, int nTrend, const std::string& price,
              const std::string& change)
{
    stock.nTrend = nTrend;
    stock.strPrice = price;
    stock.fPrice = DecimalToFloat(price);
    stock.strChange = change;
    stock.fChange = DecimalToFloat(change);
}

} // namespace

CSuspendDlg::CSuspendDlg(QObject* frame, std::string setIniPath, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus),
      m_frame(frame), m_strSetIni(std::move(setIniPath)),
      m_back(Skin::Keyed(Skin::LoadBitmap(QStringLiteral("skin/Suspendback.bmp")))),
      m_nowMs([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    setObjectName(QStringLiteral("SuspendDlg"));
    setWindowTitle(QStringLiteral("悬浮窗"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kWidth, kHeight);
    new CWindowDrag(this);

    m_text = new CTextDlg(this);
    m_text->move(0, 0);
    m_settings = new CSuspendSetDlg(this);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    m_settings->move(geometry().center() - m_settings->rect().center());

    m_nOpacity = Ini::ReadInt(m_strSetIni, "SuspendSet", "nTranslate", 100);
    m_nSpeed = Ini::ReadInt(m_strSetIni, "SuspendSet", "nSpeed", 2);
    m_settings->SetAccepted(m_nOpacity, m_nSpeed);
    // The stored opacity shows only in the slider until the user moves it.
    setWindowOpacity(1.0);
    setMask(RoundCornerRegion(size(), kCornerEllipse));

    m_menu = new QMenu(this);
    connect(m_menu->addAction(QStringLiteral("设置")), &QAction::triggered, this,
            &CSuspendDlg::OnShowSettings);
    connect(m_menu->addAction(QStringLiteral("隐藏悬浮窗")), &QAction::triggered, this,
            &CSuspendDlg::OnHideTicker);

    connect(&m_timer, &QTimer::timeout, this, &CSuspendDlg::OnTimer);
    m_timer.start(kStartInterval);
}

CSuspendDlg::~CSuspendDlg() = default;

CenterData::SelfStocksInfo* CSuspendDlg::find(const std::string& code)
{
    auto it = std::find_if(m_stocks.begin(), m_stocks.end(),
                           [&](const CenterData::SelfStocksInfo& s) { return s.strCode == code; });
    return it == m_stocks.end() ? nullptr : &*it;
}

void CSuspendDlg::AddTickerStock(const std::string& code, const std::string& name, int nTrend,
                                 const std::string& price, const std::string& change)
{
    CenterData::SelfStocksInfo stock;
    stock.strCode = code;
    stock.strName = name;
    setQuote(stock, nTrend, price, change);
    m_lineAt[code] = m_nowMs();
    m_stocks.push_back(std::move(stock));
    if (m_stocks.size() == 1)
        m_current = 0;
    update();
}

void CSuspendDlg::UpdateTickerStock(const std::string& code, int nTrend, const std::string& price,
                                    const std::string& change)
{
    CenterData::SelfStocksInfo* stock = find(code);
    if (!stock)
        return;
    setQuote(*stock, nTrend, price, change);
    m_lineAt[code] = m_nowMs();
    update();
}

void CSuspendDlg::RemoveTickerStock(const std::string& code)
{
    CenterData::SelfStocksInfo* stock = find(code);
    if (!stock)
        return;
    m_lineAt.erase(code);
    const auto index = static_cast<std::size_t>(stock - m_stocks.data());
    m_stocks.erase(m_stocks.begin() + static_cast<std::ptrdiff_t>(index));
    // The stock on show is followed by the one after it, which now takes its index.
    if (index < m_current)
        --m_current;
    update();
}

void CSuspendDlg::SetMarketOpen(bool open)
{
    m_marketOpen = open;
    update();
}

bool CSuspendDlg::IsLive(const std::string& code) const
{
    if (!m_marketOpen)
        return true; // nothing new is due while the market does not trade
    const auto it = m_lineAt.find(code);
    return it != m_lineAt.end() && m_nowMs() - it->second <= kLiveMs;
}

void CSuspendDlg::PlaceAt(int x, int y)
{
    move(x, y);
}

void CSuspendDlg::ShowTicker()
{
    show();
    m_text->SetShown(true);
}

void CSuspendDlg::HideTicker()
{
    m_text->SetShown(false);
    hide();
}

void CSuspendDlg::RaiseTicker()
{
    raise();
    m_text->raise();
}

void CSuspendDlg::OnTimer()
{
    if (m_stocks.size() >= 2)
        m_current = m_current + 1 >= m_stocks.size() ? 0 : m_current + 1;
    update();
}

void CSuspendDlg::OnSetOpacity(int percent)
{
    m_nOpacity = percent;
    m_nAlpha = std::clamp(percent * 255 / 100, 0, 255);
    setWindowOpacity(m_nAlpha / 255.0);
    update();
}

void CSuspendDlg::OnSetSpeed(int seconds)
{
    // Less than a second per stock would rotate without pause.
    m_nSpeed = std::max(seconds, 1);
    m_timer.start(m_nSpeed * 1000);
}

void CSuspendDlg::OnShowSettings()
{
    m_settings->show();
    m_settings->raise();
    m_settings->activateWindow();
}

void CSuspendDlg::OnHideTicker()
{
    HideTicker();
    Ini::WriteString(m_strSetIni, "Set", "bSuspendShow", "0");
    PostCommand(m_frame, Command::TickerHidden);
}

void CSuspendDlg::AskForMainPanel()
{
    PostCommand(m_frame, Command::ShowMainPanel);
}

bool CSuspendDlg::event(QEvent* e)
{
    if (e->type() == FrameEvent::eventType()) {
        const auto& message = static_cast<const FrameEvent&>(*e);
        if (message.message() == TickerMessage::SetOpacity)
            OnSetOpacity(message.code());
        else if (message.message() == TickerMessage::SetSpeed)
            OnSetSpeed(message.code());
        return true;
    }
    return QWidget::event(e);
}

void CSuspendDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_back.isNull())
        p.drawImage(0, 0, m_back);
    if (m_stocks.empty()) {
        m_text->SetTickerText({}, {}, {}, 1);
        return;
    }
    // Each repaint gives the stock on show its full time again.
    m_timer.stop();
    if (m_current >= m_stocks.size())
        m_current = 0;
    const CenterData::SelfStocksInfo& stock = m_stocks[m_current];
    m_text->SetTickerText(
        QString::fromStdString(stock.strName), QString::fromStdString(stock.strPrice),
        QString::fromStdString(stock.strChange), stock.nTrend, IsLive(stock.strCode));
    m_timer.start(m_nSpeed * 1000);
}

void CSuspendDlg::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    m_text->setGeometry(QRect(pos(), QSize(kWidth, kHeight)));
}

void CSuspendDlg::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        m_menu->popup(e->globalPosition().toPoint() + QPoint(0, 10));
        return;
    }
    QWidget::mousePressEvent(e);
}

void CSuspendDlg::mouseDoubleClickEvent(QMouseEvent*)
{
    Ini::WriteString(m_strSetIni, "Set", "bBriefShow", "1");
    AskForMainPanel();
}
