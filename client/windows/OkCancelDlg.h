#pragma once

#include "client/windows/SkinDlg.h"

#include <string>

// A skinned dialog with 确定 and 取消: Enter is 确定; Escape, 取消, the close box and the
// window's own close all hide it, kept for the next opening.
class COkCancelDlg : public CSkinDlg
{
public:
    using CSkinDlg::CSkinDlg;

    virtual void OnOK() = 0;
    virtual void OnCancel() { hide(); }

protected:
    // The 确定 and 取消 pictures side by side from (okX, y), the close box at the top right.
    // `firstId`: 确定's number; 取消 and the close box take the next two.
    void AddButtons(const std::string& programFolder, int okX, int y, int firstId);

    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};
