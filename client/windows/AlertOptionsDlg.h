#pragma once

#include "client/core/alerts/AlertOptions.h"
#include "client/windows/OkCancelDlg.h"

#include <string>

class CPushSettingsDlg;
class IMainFrameAccess;
class QCheckBox;
class QSpinBox;

// 预警选项: how long a stock stays quiet after an alert, quiet per condition, limit moves that
// always get through, stacked pop-ups, and the way to the phone push page. Opened from the settings
// dialog; each opening reads Set.ini afresh, OK writes it and has the frame reload the switches.
class CAlertOptionsDlg : public COkCancelDlg
{
public:
    CAlertOptionsDlg(IMainFrameAccess& frame, QWidget* owner);

    // Reads the options and shows the dialog on top.
    void Open();
    void OnOK() override;
    // 手机推送…: the page of the services alerts are pushed to.
    void OpenPushSettings();
    CPushSettingsDlg* PushPage() const { return m_push; }

    // The choices as the controls hold them.
    AlertOptions Chosen() const;

    QSpinBox* QuietMinutes() const { return m_minutes; }
    QCheckBox* PerCondition() const { return m_perCondition; }
    QCheckBox* LimitAlways() const { return m_limitAlways; }
    QCheckBox* StackPopups() const { return m_stack; }

private:
    IMainFrameAccess& m_frame;
    std::string m_setIni;
    QSpinBox* m_minutes = nullptr;
    QCheckBox* m_perCondition = nullptr;
    QCheckBox* m_limitAlways = nullptr;
    QCheckBox* m_stack = nullptr;
    AlertOptions m_opened; // as read at the opening: what the dialog does not show stays so
    CPushSettingsDlg* m_push = nullptr; // child, made at its first opening
};
