#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

// Moves a caption-less window while the left button is held down on its background, as a
// drag on a caption would.
class CWindowDrag
{
public:
    // Each returns true when it handled the event.
    bool Press(QWidget& window, const QMouseEvent& e);
    bool Move(QWidget& window, const QMouseEvent& e);
    bool Release(const QMouseEvent& e);
    bool Dragging() const { return m_bDragging; }

private:
    bool m_bDragging = false;
    QPoint m_offset; // from the window's top-left corner to the pointer
};
