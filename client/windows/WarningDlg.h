#pragma once

#include "controls/ImgBut.h"

#include <QImage>
#include <QString>
#include <QWidget>

// One alert pop-up: the stock, what it reached and when. It stays until the user closes it;
// then it tells its parent, the main frame, which destroys it.
class CWarningDlg : public QWidget
{
    Q_OBJECT
public:
    // Hidden, a window of its own owned by `parent`, which receives its closing (10012).
    CWarningDlg(QWidget* parent, int nId);

    // Moves and sizes the window and cuts its rounded corners from that size.
    void Place(int left, int top, int width, int height);
    void SetTexts(const QString& name, const QString& text, const QString& time);
    void ShowAndActivate();

    int Id() const { return m_nId; }
    const QString& Name() const { return m_strName; }
    const QString& Text() const { return m_strText; }
    const QString& Time() const { return m_strTime; }
    // Where "达到预警条件：" starts: the name's width in the normal font + 25.
    int ReachedTextLeft() const;
    CImgBut& CloseButton() { return m_btnClose; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QString m_strName;
    QString m_strText;
    QString m_strTime;
    int m_nId = 0;
    bool m_bClosing = false;
    CImgBut m_btnClose;
    QImage m_hBack;
};
