#pragma once

#include "client/app/FrameWindows.h"
#include "controls/ImgBut.h"
#include "controls/NewBitComboBox.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <string>

class CMuteNotice;
class QCheckBox;
class QLineEdit;

// The alert settings of one stock: five conditions with their values, kept in the stock's
// section of WarnSet.ini. One instance for the whole run, created hidden and reused; it keeps
// the position the user dragged it to.
class CWarnSetDlg : public QWidget, public IFrameDialog
{
    Q_OBJECT
public:
    // The conditions in their order of validation and writing.
    enum Condition
    {
        Percent,
        High,
        Low,
        Turnover,
        VolumeRatio,
        kConditions
    };

    CWarnSetDlg(IMainFrameAccess& frame, QWidget* parent);

    // IFrameDialog
    QWidget* Widget() override { return this; }
    void ShowAgain() override;

    // "name|price" from the watch-list page: loads that stock and shows the dialog.
    void ShowWarningSetDlg(const std::string& text);
    // Fills the dialog for one stock from WarnSet.ini; `frame` receives the commands.
    void LoadStock(const std::string& name, QObject* frame, const std::string& price);

    void OnSave();
    void OnClear();
    void OnClose();

    const std::string& Name() const { return m_strName; }
    const std::string& Price() const { return m_strPrice; }
    int Flag(Condition c) const { return m_flags[c]; }
    QCheckBox* Check(Condition c) const { return m_checks[c]; }
    // Null for the volume ratio, which is chosen in the combo.
    QLineEdit* Edit(Condition c) const { return c < VolumeRatio ? m_edits[c] : nullptr; }
    CNewBitComboBox& Combo() { return m_cmbVolumeRatio; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void onCheck(Condition c, bool checked);
    void uncheckAll();

    IMainFrameAccess& m_frame;
    CMuteNotice* m_muteNotice = nullptr; // child
    QObject* m_hFrame = nullptr;
    std::string m_strWarnSetIni;
    std::string m_strPrice;
    std::string m_strName;
    std::array<int, kConditions> m_flags{};
    std::array<QCheckBox*, kConditions> m_checks{};
    std::array<QLineEdit*, VolumeRatio> m_edits{};
    CImgBut m_btnClose;
    CImgBut m_btnSave;
    CImgBut m_btnClear;
    CNewBitComboBox m_cmbVolumeRatio;
    QImage m_hBack;
};
