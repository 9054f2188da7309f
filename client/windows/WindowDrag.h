#pragma once

#include <QObject>
#include <QPoint>

#include <functional>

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
    // Called when a drag that moved the window ends.
    void SetDropped(std::function<void()> dropped) { m_dropped = std::move(dropped); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    bool m_bDragging = false;
    bool m_bMoved = false;
    std::function<void()> m_dropped;
    QPoint m_offset; // from the window's top-left corner to the pointer
};
