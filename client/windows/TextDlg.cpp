/*
 * Draws the ticker's text in a window of its own that lies on the ticker. render paints name,
 * price and change onto a white picture and masks the window to the non-white pixels, so only the
 * letters and arrows cover the ticker. The layer shows only when the ticker has shown it and
 * something was drawn. KeepOverTicker puts it back on the ticker's position at most three times
 * per show. Mouse presses, moves and releases are passed on to the ticker, and a double click asks
 * for the main panel.
 */
#include "client/windows/TextDlg.h"

#include "client/app/BoxPlacement.h"
#include "client/windows/SuspendDlg.h"
#include "client/windows/WindowKind.h"
#include "client/windows/WindowShape.h"
#include "controls/NewBitComboBox.h"
#include "controls/SkinImage.h"
#include "platform/windowpos/WindowPosition.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

namespace {

const QColor kUp(255, 0, 0);
const QColor kDown(0, 153, 51);
const QColor kNotLive(150, 150, 150);
// Each time the layer becomes visible it gets three position corrections, and no more until its
// next show.
constexpr int kCorrectionsPerShow = 3;

} // namespace

CTextDlg::CTextDlg(CSuspendDlg* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::WindowDoesNotAcceptFocus),
      m_owner(owner), m_upArrow(Skin::LoadBitmap(QStringLiteral("skin/up.bmp"))),
      m_downArrow(Skin::LoadBitmap(QStringLiteral("skin/down.bmp")))
{
    setObjectName(QStringLiteral("TextDlg"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(CSuspendDlg::kWidth, CSuspendDlg::kHeight);
    ApplyWindowKind(this, WindowKind::Dock);
    render();
}

void CTextDlg::SetTickerText(const QString& name, const QString& price, const QString& change,
                             int trend, bool live)
{
    // The ticker calls this on every repaint, so unchanged text skips the redraw and the mask.
    if (name == m_strName && price == m_strPrice && change == m_strChange && trend == m_nTrend &&
        live == m_bLive)
        return;
    m_bLive = live;
    m_strName = name;
    m_strPrice = price;
    m_strChange = change;
    m_nTrend = trend;
    render();
    update();
}

void CTextDlg::SetShown(bool shown)
{
    m_bShown = shown;
    applyVisibility();
}

void CTextDlg::applyVisibility()
{
    // A picture with nothing drawn keeps the layer hidden even while shown.
    const bool visible = m_bShown && !m_bEmpty;
    if (visible == isVisible())
        return;
    if (visible) {
        m_nCorrectionsLeft = kCorrectionsPerShow;
        show();
        raise();
    } else {
        hide();
    }
}

void CTextDlg::KeepOverTicker()
{
    // Nothing is moved while either window is hidden or after the corrections for this show are
    // spent.
    if (!isVisible() || !m_owner->isVisible() || m_nCorrectionsLeft <= 0)
        return;
    // Where the ticker was put, not where the server has it at this instant: during a drag the
    // server may lag behind.
    const QPoint target = m_owner->pos();
    if (WindowOnScreen(this).topLeft() == target)
        return;
    // Only a real mismatch uses up a correction.
    --m_nCorrectionsLeft;
    if (pos() != target)
        move(target);
    else // the toolkit believes it is there already and would send nothing
        WindowPosition::MoveTo(winId(), target.x(), target.y());
}

void CTextDlg::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    // Following the ticker's own moves keeps the two together; anything else came from the
    // window manager.
    if (pos() != m_owner->pos())
        KeepOverTicker();
}

void CTextDlg::render()
{
    m_picture = QImage(size(), QImage::Format_RGB32);
    m_picture.fill(Qt::white);
    QPainter p(&m_picture);
    QFont font = CNewBitComboBox::BoxFont();
    font.setWeight(QFont::Bold);
    // Hard edges: a smoothed edge would leave a pale fringe around the cut-out letters.
    font.setStyleStrategy(QFont::NoAntialias);
    p.setFont(font);
    const int centred = Qt::AlignCenter | Qt::TextSingleLine;
    p.setPen(Qt::black);
    p.drawText(QRect(QPoint(7, 7), QPoint(74, 18)), centred, m_strName);
    QColor colour = Qt::black;
    if (!m_bLive) {
        colour = kNotLive;
    } else if (m_nTrend == 2) {
        colour = kUp;
        p.drawImage(QRect(152, 0, 14, 24), m_upArrow);
    } else if (m_nTrend == 0) {
        colour = kDown;
        p.drawImage(QRect(152, 0, 14, 24), m_downArrow);
    }
    p.setPen(colour);
    p.drawText(QRect(QPoint(85, 7), QPoint(149, 18)), centred, m_strPrice);
    p.drawText(QRect(QPoint(165, 7), QPoint(222, 18)), centred, m_strChange);
    p.end();

    // White pixels become holes, so the empty strings with no arrow leave an empty region.
    const QRegion drawn = OpaqueRegion(m_picture, qRgb(255, 255, 255));
    m_bEmpty = drawn.isEmpty();
    // An empty region is not set as the mask; the layer stays hidden instead.
    if (!m_bEmpty)
        setMask(drawn);
    applyVisibility();
}

void CTextDlg::paintEvent(QPaintEvent*)
{
    QPainter(this).drawImage(0, 0, m_picture);
}

// The layer lies exactly on the ticker, so the positions mean the same there.
void CTextDlg::mousePressEvent(QMouseEvent* e)
{
    // The ticker reacts to these positions as to its own, so a right press over the letters opens
    // the ticker's menu.
    QCoreApplication::sendEvent(m_owner, e);
}

void CTextDlg::mouseMoveEvent(QMouseEvent* e)
{
    QCoreApplication::sendEvent(m_owner, e);
}

void CTextDlg::mouseReleaseEvent(QMouseEvent* e)
{
    QCoreApplication::sendEvent(m_owner, e);
}

void CTextDlg::mouseDoubleClickEvent(QMouseEvent*)
{
    m_owner->AskForMainPanel();
}
