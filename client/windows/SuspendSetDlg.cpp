/*
 * Runs the ticker's settings window, in which two sliders post each new value to the ticker as it
 * changes. OK converts the sliders into the kept opacity and speed, hides the window and emits
 * Accepted. Cancel posts the kept values back and resets the sliders, and close only hides.
 * SetAccepted and Cancel move the sliders with their signals blocked, so putting a slider back
 * never posts a second message. The window's shape comes from the background bitmap's non-magenta
 * pixels.
 */
#include "client/windows/SuspendSetDlg.h"

#include "client/app/FrameEvent.h"
#include "client/windows/WindowShape.h"
#include "controls/SkinImage.h"

#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>

namespace {

constexpr int kCloseId = 10080;
constexpr int kOkId = 10081;
constexpr int kCancelId = 10082;

// Slider position and opacity map onto each other both ways.
int opacityOf(int transparency)
{
    // Both maps are the same subtraction and undo each other: position 1 is 100 per cent opacity,
    // 100 is 1 per cent, and 30 is 71.
    return 101 - transparency;
}
int positionOf(int opacity)
{
    return 101 - opacity;
}

QSlider* makeSlider(QWidget* parent, const QString& name, int minimum, int maximum, int top)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(name);
    slider->setRange(minimum, maximum);
    // Ten steps across the range: the transparency slider (1..100) pages by 10, the speed slider
    // (1..5) by 1.
    slider->setPageStep(1 + (maximum - minimum) / 10);
    slider->setGeometry(16, top, 211, 22);
    return slider;
}

} // namespace

CSuspendSetDlg::CSuspendSetDlg(QWidget* ticker)
    : QWidget(ticker, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_ticker(ticker)
{
    setObjectName(QStringLiteral("SuspendSetDlg"));
    setWindowTitle(QStringLiteral("悬浮窗设置"));
    setFixedSize(243, 229);
    const QImage back = Skin::LoadBitmap(QStringLiteral("skin/SuspendSetBk.bmp"));
    m_back = Skin::Keyed(back);
    // The background's magenta corners are not part of the window.
    if (!back.isNull())
        setMask(OpaqueRegion(back, Skin::kTransparent.rgb()));
    m_sliderTransparency = makeSlider(this, QStringLiteral("transparency"), 1, 100, 62);
    m_sliderSpeed = makeSlider(this, QStringLiteral("speed"), 1, 5, 130);
    m_sliderSpeed->setTickPosition(QSlider::TicksBelow);
    // Puts the sliders at the member defaults, position 1 and 2 seconds, before any slider is
    // connected.
    SetAccepted(m_nAcceptedOpacity, m_nAcceptedSpeed);
    // Each move acts at once, so the user sees the ticker change while choosing.
    connect(m_sliderTransparency, &QSlider::valueChanged, this,
            [this](int p) { PostFrameMessage(m_ticker, TickerMessage::SetOpacity, opacityOf(p)); });
    connect(m_sliderSpeed, &QSlider::valueChanged, this,
            [this](int p) { PostFrameMessage(m_ticker, TickerMessage::SetSpeed, p); });

    m_btnClose.CreateButton(QStringLiteral("skin/main_close.bmp"), this, kCloseId, 198, 0);
    m_btnOK.CreateButton(QStringLiteral("skin/ok.bmp"), this, kOkId, 80, 185);
    m_btnCancel.CreateButton(QStringLiteral("skin/cancel.bmp"), this, kCancelId, 160, 185);
    connect(&m_btnClose, &CImgBut::Clicked, this, &CSuspendSetDlg::OnClose);
    connect(&m_btnOK, &CImgBut::Clicked, this, &CSuspendSetDlg::OnOK);
    connect(&m_btnCancel, &CImgBut::Clicked, this, &CSuspendSetDlg::OnCancel);
}

void CSuspendSetDlg::SetAccepted(int opacity, int speed)
{
    m_nAcceptedOpacity = opacity;
    m_nAcceptedSpeed = speed;
    // The blockers last to the end of the function, so loading the kept values posts nothing to
    // the ticker.
    const QSignalBlocker blockTransparency(m_sliderTransparency);
    const QSignalBlocker blockSpeed(m_sliderSpeed);
    m_sliderTransparency->setValue(positionOf(opacity));
    m_sliderSpeed->setValue(speed);
}

void CSuspendSetDlg::OnOK()
{
    m_nAcceptedOpacity = opacityOf(m_sliderTransparency->value());
    m_nAcceptedSpeed = m_sliderSpeed->value();
    hide();
    Q_EMIT Accepted(m_nAcceptedOpacity, m_nAcceptedSpeed);
}

void CSuspendSetDlg::OnCancel()
{
    // Only a slider the user moved is sent back, one message each; it is reset silently so it does
    // not post again.
    if (m_sliderSpeed->value() != m_nAcceptedSpeed) {
        PostFrameMessage(m_ticker, TickerMessage::SetSpeed, m_nAcceptedSpeed);
        const QSignalBlocker block(m_sliderSpeed);
        m_sliderSpeed->setValue(m_nAcceptedSpeed);
    }
    if (opacityOf(m_sliderTransparency->value()) != m_nAcceptedOpacity) {
        PostFrameMessage(m_ticker, TickerMessage::SetOpacity, m_nAcceptedOpacity);
        const QSignalBlocker block(m_sliderTransparency);
        m_sliderTransparency->setValue(positionOf(m_nAcceptedOpacity));
    }
    hide();
}

void CSuspendSetDlg::OnClose()
{
    hide();
}

void CSuspendSetDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_back.isNull())
        p.drawImage(0, 0, m_back);
}

void CSuspendSetDlg::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        OnOK();
        return;
    }
    // Escape is swallowed: it neither cancels nor reaches the base class.
    if (e->key() == Qt::Key_Escape)
        return;
    QWidget::keyPressEvent(e);
}
