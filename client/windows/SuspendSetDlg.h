#pragma once

#include "controls/ImgBut.h"

#include <QImage>
#include <QWidget>

class QSlider;

// The ticker's private messages, posted to it as frame events.
namespace TickerMessage {
constexpr int SetOpacity = 10010; // per cent
constexpr int SetSpeed = 10011;   // seconds per stock
} // namespace TickerMessage

// The ticker's settings: two sliders that act at once, transparency (position p gives
// 101 - p per cent opacity) and seconds per stock. OK keeps what they show and reports it
// (Accepted), Cancel goes back to what was kept, the close button leaves both as they are.
class CSuspendSetDlg : public QWidget
{
    Q_OBJECT
public:
    // `ticker` is the parent and receives the messages.
    explicit CSuspendSetDlg(QWidget* ticker);

    // The kept opacity (per cent) and speed, and the sliders put there.
    void SetAccepted(int opacity, int speed);
    int AcceptedOpacity() const { return m_nAcceptedOpacity; }
    int AcceptedSpeed() const { return m_nAcceptedSpeed; }
    QSlider& TransparencySlider() { return *m_sliderTransparency; }
    QSlider& SpeedSlider() { return *m_sliderSpeed; }

    void OnOK();
    void OnCancel();
    void OnClose();

Q_SIGNALS:
    void Accepted(int opacity, int speed);

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QWidget* m_ticker;
    QSlider* m_sliderTransparency;
    QSlider* m_sliderSpeed;
    int m_nAcceptedOpacity = 100;
    int m_nAcceptedSpeed = 2;
    CImgBut m_btnClose;
    CImgBut m_btnOK;
    CImgBut m_btnCancel;
    QImage m_back; // keyed: magenta left out
};
