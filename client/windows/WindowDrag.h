#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

// Moves a caption-less window while the left button is held down on its background, as a
// drag on a caption would. It watches the window's own mouse events, including those its
// children leave unhandled and those other windows hand on to it.
class CWindowDrag : public QObject
{
public:
    // Watches `window` from now on; a child of it.
    explicit CWindowDrag(QWidget* window);
    bool Dragging() const { return m_bDragging; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    bool m_bDragging = false;
    QPoint m_offset; // from the window's top-left corner to the pointer
};
