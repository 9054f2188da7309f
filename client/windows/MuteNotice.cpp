/*
 * Shows a thin strip in the alert dialog while the stock on display is muted, with the time the
 * mute runs until and a link to lift it. ShowFor resolves the stock by name and its mute by code,
 * then either sets the text and shows the strip or hides it. A left click inside LiftRect removes
 * the mute through the model and hides the strip. Any other press is ignored, so it reaches the
 * dialog.
 */
#include "client/windows/MuteNotice.h"

#include "client/core/alerts/MainFrameModel.h"
#include "controls/NewBitComboBox.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

const QRect kPlace(0, 53, 205, 12); // between the name band and the first condition

// Every text in the strip uses the combo-box font at 11 pixels. The underlined variant is the one
// LiftRect measures, so painting and hit-testing agree.
QFont noticeFont(bool underline = false)
{
    QFont font = CNewBitComboBox::BoxFont();
    font.setPixelSize(11);
    font.setUnderline(underline);
    return font;
}

QString liftText()
{
    return QStringLiteral("解除");
}

} // namespace

CMuteNotice::CMuteNotice(MainFrameModel& model, QWidget* dialog) : QWidget(dialog), m_model(model)
{
    setObjectName(QStringLiteral("MuteNotice"));
    setGeometry(kPlace);
    hide();
}

void CMuteNotice::ShowFor(const std::string& name)
{
    const CenterData::SelfStocksInfo* stock = m_model.FindByName(name);
    // The mute is looked up by the stock's code, so an unknown name and a stock without a mute
    // both hide the strip.
    const AlertMutes::Entry* mute = stock ? m_model.MuteOf(stock->strCode) : nullptr;
    if (!mute) {
        m_code.clear();
        hide();
        return;
    }
    m_code = stock->strCode;
    // "YYYY-MM-DD HH:MM": the month, day and time say enough.
    m_text = QStringLiteral("今日不再提醒，至 %1")
                 .arg(QString::fromStdString(AlertMutes::FormatUntil(mute->until)).mid(5));
    show();
    raise();
    update();
}

QRect CMuteNotice::LiftRect() const
{
    // Example: if the underlined label is 24 pixels wide and the strip is 205, w is 30 and the
    // rectangle spans x 165 to 195, ending 10 pixels from the right edge.
    const int w = QFontMetrics(noticeFont(true)).horizontalAdvance(liftText()) + 6;
    return {width() - w - 10, 0, w, height()};
}

void CMuteNotice::Lift()
{
    // With no code held, Lift only hides the strip.
    if (!m_code.empty())
        m_model.Mutes().Lift(m_code);
    m_code.clear();
    hide();
}

void CMuteNotice::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(255, 246, 214));
    p.setFont(noticeFont());
    p.setPen(QColor(120, 90, 20));
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    p.drawText(rect().adjusted(12, 0, -LiftRect().width() - 12, 0), flags, m_text);
    p.setFont(noticeFont(true));
    p.setPen(QColor(40, 100, 170));
    p.drawText(LiftRect().adjusted(3, 0, 0, 0), flags, liftText());
}

void CMuteNotice::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && LiftRect().contains(event->position().toPoint())) {
        event->accept();
        Lift();
        return;
    }
    event->ignore(); // the dialog drags
}
