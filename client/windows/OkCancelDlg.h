#pragma once

#include "client/windows/SkinDlg.h"

#include <array>
#include <string>

class CImgBut;

// A skinned dialog with 确定 and 取消: Enter is 确定; Escape, 取消, the close box and the
// window's own close all hide it, kept for the next opening.
class COkCancelDlg : public CSkinDlg
{
public:
    using CSkinDlg::CSkinDlg;

    virtual void OnOK() = 0;
    virtual void OnCancel() { hide(); }

protected:
    // The 确定 and 取消 pictures side by side from (okX, y), the close box at the top right of
    // the dialog's size then. `firstId`: 确定's number; 取消 and the close box take the next two.
    // The three buttons, in that order.
    std::array<CImgBut*, 3> AddButtons(const std::string& programFolder, int okX, int y,
                                       int firstId);
    // Escape's part; 取消 unless a dialog says otherwise.
    virtual void OnEscape() { OnCancel(); }

    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};
