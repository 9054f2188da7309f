#pragma once

#include "client/core/alerts/AlertPorts.h"

#include <QWidget>

#include <functional>

// The line at the foot of an alert pop-up: "还有 N 条预警" on the left while alerts wait behind
// it, 今日不再提醒 on the right. A click is handed on after its own event, so the handler may
// close or change the pop-up.
class CWarningActions : public QWidget
{
    Q_OBJECT
public:
    explicit CWarningActions(QWidget* popup);

    // Follows the pop-up's size.
    void FitTo(const QSize& popup);
    void SetMoreWaiting(int count);
    void SetHandler(std::function<void(IAlertPopup::Action)> handler);

    int MoreWaiting() const { return m_more; }
    QString MoreText() const;
    static QString MuteText() { return QStringLiteral("今日不再提醒"); }
    // Where each part is drawn, in the line's pixels (tests click there).
    QRect MoreRect() const;
    QRect MuteRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void act(IAlertPopup::Action action);

    int m_more = 0;
    std::function<void(IAlertPopup::Action)> m_handler;
};
