/*
 * Drags a window by filtering its mouse events. A left press records the pointer's offset from the
 * frame's top-left corner, and each move while the button is held places the window at the pointer
 * minus that offset. The release ends the drag and calls the dropped callback only when the window
 * moved. Handled events are consumed, so the window itself never sees them.
 */
#include "client/windows/WindowDrag.h"

#include <QMouseEvent>
#include <QWidget>

CWindowDrag::CWindowDrag(QWidget* window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
}

bool CWindowDrag::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto& e = static_cast<const QMouseEvent&>(*event);
        if (e.button() != Qt::LeftButton)
            return false;
        m_bDragging = true;
        m_bMoved = false;
        // frameGeometry and move() both use the outer top-left corner, so the offset holds during
        // the move.
        m_offset = e.globalPosition().toPoint() - m_window->frameGeometry().topLeft();
        return true;
    }
    case QEvent::MouseMove: {
        const auto& e = static_cast<const QMouseEvent&>(*event);
        if (!m_bDragging || !(e.buttons() & Qt::LeftButton))
            return false;
        m_window->move(e.globalPosition().toPoint() - m_offset);
        m_bMoved = true;
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto& e = static_cast<const QMouseEvent&>(*event);
        if (e.button() != Qt::LeftButton || !m_bDragging)
            return false;
        m_bDragging = false;
        if (m_bMoved && m_dropped)
            m_dropped();
        return true;
    }
    default:
        return false;
    }
}
