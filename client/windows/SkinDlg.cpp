/*
 * Supplies the behaviour shared by the client's borderless dialogs: the keyed background drawn at
 * the origin, a rounded window mask, centring on the primary screen and dragging by a left press.
 * A press stores the offset between the cursor and the window's top left, and each move puts the
 * window at the cursor minus that offset.
 */
#include "client/windows/SkinDlg.h"

#include "controls/SkinImage.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

CSkinDlg::CSkinDlg(QWidget* owner, const QString& background)
    : QWidget(owner, Qt::Dialog | Qt::FramelessWindowHint),
      m_background(Skin::Keyed(Skin::LoadBitmap(background)))
{
}

void CSkinDlg::ShowOnTopAgain()
{
    hide();
    show();
    raise();
    activateWindow();
}

void CSkinDlg::SetRoundedCorners(int ellipse)
{
    QPainterPath path;
    // Qt's rounded rectangle takes radii, so the ellipse size is halved, and 4 gives radii of 2.
    // The mask follows the current size, so it must be set after the final resize.
    path.addRoundedRect(QRectF(0, 0, width(), height()), ellipse / 2.0, ellipse / 2.0);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void CSkinDlg::CentreOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
}

void CSkinDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_background);
}

void CSkinDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    event->accept();
}

void CSkinDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    move(event->globalPosition().toPoint() - m_dragOffset);
    event->accept();
}

void CSkinDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}
