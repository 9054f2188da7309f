/*
 * Shows a small wrapping note to the right of one widget in a dialog, but only while the trayShown
 * callback answers false. The note watches the dialog's own events, so each show or resize of the
 * dialog runs Refresh, which rebuilds its rectangle and asks the callback again.
 */
#include "client/windows/NoTrayHint.h"

#include <QEvent>

namespace {
const int kGap = 4;
const int kRightMargin = 12;
} // namespace

CNoTrayHint::CNoTrayHint(QWidget* dialog, QWidget* beside, std::function<bool()> trayShown)
    : QLabel(Text(), dialog), m_beside(beside), m_trayShown(std::move(trayShown))
{
    setObjectName(QStringLiteral("NoTrayHint"));
    setWordWrap(true);
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    setStyleSheet(QStringLiteral("color: #c0392b; background: transparent;"));
    dialog->installEventFilter(this);
    Refresh();
}

QString CNoTrayHint::Text()
{
    return QStringLiteral("本桌面无托盘图标，预警直接弹窗\n"
                          "（GNOME 需 AppIndicator 扩展）");
}

void CNoTrayHint::Refresh()
{
    const QRect anchor = m_beside->geometry();
    const int left = anchor.right() + kGap;
    // The note runs from the neighbour's right edge plus the gap to 12 pixels short of the
    // dialog's right side: a neighbour ending at x 150 in a 359-wide dialog gives left 154 and
    // width 193.
    const int width = parentWidget()->width() - kRightMargin - left;
    const int height = heightForWidth(width);
    // Centred on the switch's line, the note may spread above and below it.
    setGeometry(left, anchor.center().y() - height / 2, width, height);
    setVisible(!m_trayShown());
}

bool CNoTrayHint::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::Resize)
        Refresh();
    // The base result is passed on, so the dialog's events still reach it and the note only looks
    // at them.
    return QLabel::eventFilter(watched, event);
}
