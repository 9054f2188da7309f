// The main panel's docking at the screen edges: dragged by its body, it docks when the cursor
// comes within 20 pixels of an edge, slides out of sight when the pointer leaves it and back
// when the pointer touches the strip that stays on the screen.
#include "client/windows/BriefDlg.h"

#include "client/windows/SavedPlace.h"
#include "client/windows/WindowShape.h"

#include <QCursor>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

namespace {
// The strip of a slid-away panel that stays on the screen.
constexpr int kEdgeStrip = 2;
constexpr int kHideCheckMs = 200;
constexpr int kSlideStepMs = 3;
} // namespace

void CBriefDlg::initDocking()
{
    // The taskbar is the strip the desktop reserves at the bottom of the primary screen.
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const int reserved = s->geometry().bottom() - s->availableGeometry().bottom();
        if (reserved > 0)
            m_nTaskbarHeight = reserved;
    }
    m_nEdge = kEdgeStrip;
    m_timer1.setInterval(kHideCheckMs);
    m_timer2.setInterval(kSlideStepMs);
    connect(&m_timer1, &QTimer::timeout, this, &CBriefDlg::onHideCheck);
    connect(&m_timer2, &QTimer::timeout, this, &CBriefDlg::onSlideStep);
}

BriefDock::Screen CBriefDlg::screen() const
{
    const QScreen* s = QGuiApplication::primaryScreen();
    if (s == nullptr)
        return {};
    return {s->geometry().width(), s->geometry().height()};
}

BriefDock::Rect CBriefDlg::windowRect() const
{
    if (m_dockSide != BriefDock::None)
        return m_dockRect;
    const QRect g = geometry();
    return {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

void CBriefDlg::placeAt(const BriefDock::Rect& r)
{
    m_dockRect = r;
    move(r.left, r.top);
    updateDockMask();
    show();
    raise();
}

void CBriefDlg::updateDockMask()
{
    QRegion shape = RoundedWindowRegion(size());
    if (m_dockSide != BriefDock::None) {
        // A window manager may keep part of a window on the screen that the panel moved
        // beyond the edge. What shows is what would show at the panel's own place: the
        // screen's share of that rectangle, in the coordinates of where the window is.
        const BriefDock::Screen s = screen();
        const QRect onScreen = QRect(QPoint(m_dockRect.left, m_dockRect.top),
                                     QPoint(m_dockRect.right - 1, m_dockRect.bottom - 1))
                                   .intersected(QRect(0, 0, s.width, s.height));
        shape &= QRegion(onScreen.translated(-geometry().topLeft()));
    }
    setMask(shape);
}

void CBriefDlg::moveEvent(QMoveEvent* event)
{
    updateDockMask();
    QWidget::moveEvent(event);
}

void CBriefDlg::dragTo(const QPoint& cursor)
{
    BriefDock::Rect proposed = windowRect();
    const QPoint topLeft = cursor - m_dragOffset;
    proposed = {topLeft.x(), topLeft.y(), topLeft.x() + proposed.width(),
                topLeft.y() + proposed.height()};
    const BriefDock::DockResult dock = BriefDock::DecideDock(proposed, cursor.x(), cursor.y(),
                                                             screen(), m_nTaskbarHeight, m_nEdge);
    m_nTaskbarHeight = dock.taskbarHeight;
    m_dockSide = dock.side;
    m_dockRect = dock.rect;
    if (m_dockSide == BriefDock::None) {
        m_timer1.stop();
        m_bHideCheck = false;
        m_timer2.stop();
        m_bSlideFinished = true;
    }
    move(dock.rect.left, dock.rect.top);
}

void CBriefDlg::onHitTest()
{
    if (m_dockSide == BriefDock::None || m_bHideCheck)
        return;
    m_timer1.start();
    m_bHideCheck = true;
    m_bSlideFinished = false;
    m_bSlideIn = false;
    m_timer2.start();
}

void CBriefDlg::onHideCheck()
{
    const QPoint p = QCursor::pos();
    if (!BriefDock::PointerLeft(windowRect(), p.x(), p.y()) || m_dragging)
        return;
    m_timer1.stop();
    m_bHideCheck = false;
    m_bSlideFinished = false;
    m_bSlideIn = true;
    m_timer2.start();
}

void CBriefDlg::onSlideStep()
{
    if (m_bSlideFinished || m_dockSide == BriefDock::None) {
        m_timer2.stop();
        return;
    }
    if (m_bSlideIn) {
        const BriefDock::StepResult s =
            BriefDock::HideStep(windowRect(), m_dockSide, screen(), m_nEdge);
        m_bSlideFinished = s.finished;
        placeAt(s.rect);
    } else {
        showStep(true);
    }
}

void CBriefDlg::showStep(bool sliding)
{
    if (m_dockSide == BriefDock::None)
        return;
    const BriefDock::StepResult s =
        BriefDock::ShowStep(windowRect(), m_dockSide, screen(), m_nEdge, sliding);
    m_bSlideFinished = s.finished;
    placeAt(s.rect);
}

void CBriefDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_dragOffset = event->globalPosition().toPoint() - geometry().topLeft();
}

void CBriefDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        dragTo(event->globalPosition().toPoint());
    onHitTest();
}

void CBriefDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        const BriefDock::Rect r = windowRect();
        SavedPlace::Save(m_setIni, "Brief", {QPoint(r.left, r.top), m_dockSide});
    }
    onHitTest();
}

void CBriefDlg::enterEvent(QEnterEvent* event)
{
    onHitTest();
    QWidget::enterEvent(event);
}
