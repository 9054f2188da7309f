/*
 * Shows one alert pop-up: a skinned, frameless, always-on-top tool window marked as a
 * notification. It draws three texts set by its owner and is placed by Place, which also cuts its
 * rounded corners. Closing it, by its button or otherwise, posts PopupClosing with the pop-up's id
 * to the parent once, and the parent takes it from there.
 */
#include "client/windows/WarningDlg.h"

#include "client/app/FrameEvent.h"
#include "client/windows/WindowDrag.h"
#include "client/windows/WindowKind.h"
#include "client/windows/WindowShape.h"
#include "controls/NewBitComboBox.h"
#include "controls/SkinImage.h"

#include <QCloseEvent>
#include <QPainter>

namespace {

constexpr int kCloseId = 10130;
constexpr int kCornerEllipse = 4;

QFont popupFont(bool bold)
{
    QFont font = CNewBitComboBox::BoxFont();
    font.setBold(bold);
    return font;
}

} // namespace

CWarningDlg::CWarningDlg(QWidget* parent, int nId)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_nId(nId),
      m_hBack(Skin::LoadBitmap(QStringLiteral("skin/WarnTipback.bmp")))
{
    setObjectName(QStringLiteral("WarningDlg"));
    setWindowTitle(QStringLiteral("预警提醒"));
    // The size of the window before the frame places it.
    resize(310, 216);
    ApplyWindowKind(this, WindowKind::Notification);
    new CWindowDrag(this);
    m_btnClose.CreateButton(QStringLiteral("skin/main_close.bmp"), this, kCloseId, 155, 0);
    // The close button goes through close(), so it takes the same closeEvent path as any other
    // close.
    connect(&m_btnClose, &CImgBut::Clicked, this, &QWidget::close);
}

void CWarningDlg::Place(int left, int top, int width, int height)
{
    setGeometry(left, top, width, height);
    // The mask is built from the new size, so the rounded corners match it.
    setMask(RoundCornerRegion(QSize(width, height), kCornerEllipse));
}

void CWarningDlg::SetTexts(const QString& name, const QString& text, const QString& time)
{
    m_strName = name;
    m_strText = text;
    m_strTime = time;
    update();
}

void CWarningDlg::ShowAndActivate()
{
    show();
    raise();
    activateWindow();
}

int CWarningDlg::ReachedTextLeft() const
{
    // Measured in the normal font, while the name itself is drawn bold at x = 18: a name 60 pixels
    // wide gives 85.
    return QFontMetrics(popupFont(false)).horizontalAdvance(m_strName) + 25;
}

void CWarningDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_hBack.isNull())
        p.drawImage(0, 0, m_hBack);
    const int line = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
    const int wide = 1000; // texts run on past the window's edge, as they would unclipped
    p.setPen(Qt::black);
    p.setFont(popupFont(true));
    // Each line box is one font height tall and 1000 wide, with the texts top-aligned at y 42 and
    // 66.
    const int lineHeight = p.fontMetrics().height();
    p.drawText(QRect(18, 42, wide, lineHeight), line, m_strName);
    p.drawText(QRect(18, 66, wide, lineHeight), line, m_strText);
    p.setFont(popupFont(false));
    p.drawText(QRect(ReachedTextLeft(), 42, wide, lineHeight), line,
               QStringLiteral("达到预警条件："));
    // The time is drawn in white in the caption strip at the top.
    p.setPen(Qt::white);
    p.drawText(QRect(QPoint(18, 8), QPoint(169, 23)),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_strTime);
}

void CWarningDlg::closeEvent(QCloseEvent* e)
{
    // The frame destroys the pop-up when it handles the message; the window leaves the
    // screen now. A second close request before that asks nothing more.
    if (!m_bClosing) {
        // Stays set, so only the first close posts; QWidget::closeEvent then accepts the event and
        // the window hides.
        m_bClosing = true;
        PostFrameMessage(parentWidget(), FrameMessage::PopupClosing, m_nId);
    }
    QWidget::closeEvent(e);
}
