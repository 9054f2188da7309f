#include "client/windows/WindowDrag.h"

#include <QMouseEvent>
#include <QWidget>

bool CWindowDrag::Press(QWidget& window, const QMouseEvent& e)
{
    if (e.button() != Qt::LeftButton)
        return false;
    m_bDragging = true;
    m_offset = e.globalPosition().toPoint() - window.frameGeometry().topLeft();
    return true;
}

bool CWindowDrag::Move(QWidget& window, const QMouseEvent& e)
{
    if (!m_bDragging || !(e.buttons() & Qt::LeftButton))
        return false;
    window.move(e.globalPosition().toPoint() - m_offset);
    return true;
}

bool CWindowDrag::Release(const QMouseEvent& e)
{
    if (e.button() != Qt::LeftButton || !m_bDragging)
        return false;
    m_bDragging = false;
    return true;
}
