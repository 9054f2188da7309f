#pragma once

#include <QWidget>

#include <string>

class MainFrameModel;

// A strip in the alert settings dialog, shown while the loaded stock is muted with
// 今日不再提醒: until when, and 解除 to lift the mute.
class CMuteNotice : public QWidget
{
    Q_OBJECT
public:
    CMuteNotice(MainFrameModel& model, QWidget* dialog);

    // The stock the dialog shows now, by name; hidden when it is not muted.
    void ShowFor(const std::string& name);
    QString Text() const { return m_text; }
    QRect LiftRect() const;
    void Lift();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    MainFrameModel& m_model;
    std::string m_code;
    QString m_text;
};
