#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

// A borderless, skinned window of the client: its background picture drawn with magenta
// transparent, and a left press anywhere on its surface drags it. Created hidden, as a window
// of its owner.
class CSkinDlg : public QWidget
{
public:
    CSkinDlg(QWidget* owner, const QString& background);

    // Hides the window, then shows it on top, so that it comes to the front.
    void ShowOnTopAgain();
    // Cuts the window to a rectangle whose corners are rounded by an ellipse of that size.
    void SetRoundedCorners(int ellipse);
    // Centres the window on the primary screen's work area.
    void CentreOnScreen();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_background; // keyed
    QPoint m_dragOffset;
    bool m_dragging = false;
};
