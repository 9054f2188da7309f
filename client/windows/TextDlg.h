#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class CSuspendDlg;

// The ticker's text layer: a window lying exactly on the ticker that draws the current
// stock's texts and arrow on white. White is see-through: the window is cut to the pixels it
// draws, so the ticker's translucent background shows around the opaque texts without a
// compositor. Presses go on to the ticker.
class CTextDlg : public QWidget
{
    Q_OBJECT
public:
    explicit CTextDlg(CSuspendDlg* owner);

    // Stores the texts and the trend (0 down, 1 flat, 2 up) and repaints.
    // A quote that is not live is drawn grey, without an arrow.
    void SetTickerText(const QString& name, const QString& price, const QString& change, int trend,
                       bool live = true);
    // Shown together with the ticker; with nothing to draw it stays off the screen, as a
    // window cut to no pixels would be.
    void SetShown(bool shown);

    const QString& Name() const { return m_strName; }
    const QString& Price() const { return m_strPrice; }
    const QString& Change() const { return m_strChange; }
    int Trend() const { return m_nTrend; }
    bool Live() const { return m_bLive; }
    // What the layer draws, white where it is see-through.
    const QImage& Picture() const { return m_picture; }
    // Where the X server has the layer off the ticker, puts it back over it: a window manager
    // may place it by its own policy when it is mapped again, and the toolkit does not always
    // learn of it. A few corrections per show at most, so one that insists is not fought.
    void KeepOverTicker();

protected:
    void paintEvent(QPaintEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void render();
    void applyVisibility();

    CSuspendDlg* m_owner;
    QString m_strName;
    QString m_strPrice;
    QString m_strChange;
    int m_nTrend = 1;
    bool m_bLive = true;
    QImage m_upArrow;
    QImage m_downArrow;
    QImage m_picture;
    bool m_bShown = false;
    int m_nCorrectionsLeft = 0; // of this show
    bool m_bEmpty = true;
};
