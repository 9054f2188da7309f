#include "client/windows/SuspendDlg.h"

#include "base/ini/IniFile.h"
#include "base/text/DecimalText.h"
#include "client/app/BoxPlacement.h"
#include "client/app/FrameEvent.h"
#include "client/windows/SavedPlace.h"
#include "client/windows/SuspendSetDlg.h"
#include "client/windows/TextDlg.h"
#include "client/windows/WindowDrag.h"
#include "client/windows/WindowKind.h"
#include "client/windows/WindowShape.h"
#include "controls/SkinImage.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <iterator>

namespace {

constexpr int kStartInterval = 2000; // ms, until the first repaint sets the speed
constexpr int kCornerEllipse = 6;
// After a show, when a busy window manager has placed the ticker and its layer.
constexpr int kSettleChecksMs[] = {250, 1000, 4000};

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
    ApplyWindowKind(this, WindowKind::Dock);
    // Where the user leaves the ticker is where the next start puts it.
    m_drag = new CWindowDrag(this);
    m_drag->SetDropped([this] { SavedPlace::Save(m_strSetIni, "Suspend", {pos(), 0}); });

    m_text = new CTextDlg(this);
    m_text->move(0, 0);
    m_settle.setSingleShot(true);
    connect(&m_settle, &QTimer::timeout, this, &CSuspendDlg::onSettleCheck);
    m_settings = new CSuspendSetDlg(this);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    m_settings->move(geometry().center() - m_settings->rect().center());

    // What the user last accepted, within the sliders' ranges: a ticker never starts invisible
    // or stuck because of a stray value.
    const int opacity = Ini::ReadInt(m_strSetIni, "SuspendSet", "nTranslate", 100);
    const int speed = Ini::ReadInt(m_strSetIni, "SuspendSet", "nSpeed", 2);
    m_nSpeed = speed >= 1 && speed <= 5 ? speed : 2;
    OnSetOpacity(opacity >= 1 && opacity <= 100 ? opacity : 100);
    m_settings->SetAccepted(m_nOpacity, m_nSpeed);
    connect(m_settings, &CSuspendSetDlg::Accepted, this, [this](int kept, int seconds) {
        Ini::WriteString(m_strSetIni, "SuspendSet", "nTranslate", std::to_string(kept));
        Ini::WriteString(m_strSetIni, "SuspendSet", "nSpeed", std::to_string(seconds));
    });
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
    // The frame's first placement is the start's: the place the user left it wins.
    if (!m_placed) {
        m_placed = true;
        if (const auto saved = SavedPlace::Load(m_strSetIni, "Suspend", size())) {
            move(saved->topLeft);
            return;
        }
    }
    move(x, y);
}

void CSuspendDlg::ShowTicker()
{
    show();
    m_text->SetShown(true);
    m_nSettleCheck = 0;
    m_settle.start(kSettleChecksMs[0]);
}

void CSuspendDlg::HideTicker()
{
    m_settle.stop();
    m_text->SetShown(false);
    hide();
}

void CSuspendDlg::onSettleCheck()
{
    // A window manager that frames the ticker when it is mapped again can leave the toolkit
    // believing it lies where the frame was first made (openbox under load: 0,0 after the
    // boss key) while it shows at its place; the text layer, which follows that belief, then
    // lay apart from it. The X server's word wins. Not during a drag: there the server lags.
    if (isVisible() && !m_drag->Dragging()) {
        const QRect onScreen = WindowOnScreen(this);
        if (onScreen.topLeft() != geometry().topLeft())
            move(pos() + onScreen.topLeft() - geometry().topLeft());
        m_text->KeepOverTicker();
    }
    if (++m_nSettleCheck < static_cast<int>(std::size(kSettleChecksMs)))
        m_settle.start(kSettleChecksMs[m_nSettleCheck] - kSettleChecksMs[m_nSettleCheck - 1]);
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
