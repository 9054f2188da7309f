/*
 * Gives skinned dialogs their 确定, 取消 and close buttons and the key and close handling around OnOK
 * and OnCancel. AddButtons makes the three image buttons, keyPressEvent sends Enter to OnOK and
 * Escape to OnEscape, and closeEvent turns a window close into a hide.
 */
#include "client/windows/OkCancelDlg.h"

#include "controls/ImgBut.h"

#include <QCloseEvent>
#include <QKeyEvent>

std::array<CImgBut*, 3> COkCancelDlg::AddButtons(const std::string& programFolder, int okX, int y,
                                                 int firstId)
{
    const QString skin = QString::fromStdString(programFolder) + QStringLiteral("/skin/");
    const struct
    {
        const char* image;
        int x;
        int y;
    } buttons[] = {
        {"ok.bmp", okX, y}, {"cancel.bmp", okX + 72, y}, {"main_close.bmp", width() - 46, 0}};
    std::array<CImgBut*, 3> made{};
    int id = firstId;
    for (const auto& b : buttons) {
        auto* button = made[static_cast<std::size_t>(id - firstId)] = new CImgBut;
        button->CreateButton(skin + QLatin1String(b.image), this, id++, b.x, b.y);
        connect(button, &CImgBut::Clicked, this, [this, firstId](int clicked) {
            // Only the first id reaches OnOK; the 取消 and close-box ids both go to OnCancel.
            if (clicked == firstId)
                OnOK();
            else
                OnCancel();
        });
    }
    return made;
}

void COkCancelDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        OnOK();
        return;
    case Qt::Key_Escape:
        event->accept();
        OnEscape();
        return;
    default:
        CSkinDlg::keyPressEvent(event);
    }
}

void COkCancelDlg::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
}
