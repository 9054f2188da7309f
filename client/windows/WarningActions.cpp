/*
 * Draws and handles the clickable line at the foot of an alert pop-up. The pop-up's owner sets the
 * waiting count and the action handler, and each change repaints. MoreRect and MuteRect decide
 * both where each text is drawn and which presses count. A part with nothing behind it, no alerts
 * waiting or no handler, has an empty rectangle, so it is neither drawn nor clickable.
 */
#include "client/windows/WarningActions.h"

#include "controls/NewBitComboBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace {

constexpr int kTop = 92;
constexpr int kHeight = 20;
constexpr int kSide = 4; // clear of the pop-up's coloured edge

QFont lineFont()
{
    QFont font = CNewBitComboBox::BoxFont();
    font.setUnderline(true);
    return font;
}

} // namespace

CWarningActions::CWarningActions(QWidget* popup) : QWidget(popup)
{
    setObjectName(QStringLiteral("WarningActions"));
    FitTo(popup->size());
    show();
}

void CWarningActions::FitTo(const QSize& popup)
{
    setGeometry(kSide, kTop, popup.width() - 2 * kSide, kHeight);
}

void CWarningActions::SetMoreWaiting(int count)
{
    if (count == m_more)
        return;
    m_more = count;
    update();
}

void CWarningActions::SetHandler(std::function<void(IAlertPopup::Action)> handler)
{
    m_handler = std::move(handler);
    update();
}

QString CWarningActions::MoreText() const
{
    return QStringLiteral("还有 %1 条预警").arg(m_more);
}

QRect CWarningActions::MoreRect() const
{
    if (m_more <= 0)
        return {};
    // Sized to the underlined text plus 4 pixels and starting at x = 6; paintEvent draws the text
    // 2 pixels in.
    return {6, 0, QFontMetrics(lineFont()).horizontalAdvance(MoreText()) + 4, height()};
}

QRect CWarningActions::MuteRect() const
{
    if (!m_handler)
        return {};
    const int w = QFontMetrics(lineFont()).horizontalAdvance(MuteText()) + 4;
    // Right-aligned, leaving 4 pixels at the line's right edge.
    return {width() - w - 4, 0, w, height()};
}

void CWarningActions::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Covers the caption the background carries here.
    p.fillRect(rect(), QColor(250, 252, 253));
    p.setFont(lineFont());
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    if (m_more > 0) {
        p.setPen(QColor(204, 51, 51));
        p.drawText(MoreRect().adjusted(2, 0, 0, 0), flags, MoreText());
    }
    if (m_handler) {
        p.setPen(QColor(40, 100, 170));
        p.drawText(MuteRect().adjusted(2, 0, 0, 0), flags, MuteText());
    }
}

void CWarningActions::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        if (MoreRect().contains(at)) {
            event->accept();
            act(IAlertPopup::Action::ShowNext);
            return;
        }
        if (MuteRect().contains(at)) {
            event->accept();
            act(IAlertPopup::Action::MuteToday);
            return;
        }
    }
    // Ignored presses go on to the pop-up, where its window drag takes them.
    event->ignore(); // the pop-up drags
}

void CWarningActions::act(IAlertPopup::Action action)
{
    if (!m_handler)
        return;
    // The handler is copied and run from the event loop after this press is finished, so it may
    // replace the handler, close the pop-up or delete this line. The timer is tied to this widget
    // and is dropped if the line goes first, and the QPointer turns null if the pop-up has been
    // deleted.
    auto handler = m_handler;
    QPointer<QWidget> popup = parentWidget();
    QTimer::singleShot(0, this, [handler, action, popup] {
        handler(action);
        // A muted stock's pop-up has done its work.
        if (action == IAlertPopup::Action::MuteToday && popup)
            popup->close();
    });
}
