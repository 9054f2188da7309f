#pragma once

#include "client/app/FrameWindows.h"
#include "client/windows/OkCancelDlg.h"
#include "client/windows/SoundPreview.h"

#include <map>
#include <string>

class CAlertOptionsDlg;
class CImgBut;
class CNewBitComboBox;
class QCheckBox;

// The settings dialog: how alerts are announced (tray icon flashing, sound and which sound, the
// desktop's notification centre), starting with the desktop session, the boss key and automatic
// login. Its switches are read from Set.ini once, at creation; OK writes them, keeps the
// autostart entry in line and asks the frame to reload them (command 10003). Cancel and close
// only hide it: what the user changed stays for the next OK.
class CSetDlg : public COkCancelDlg, public IFrameDialog
{
public:
    enum Ids
    {
        IDC_ICON = 1001,
        IDC_SOUND = 1003,
        IDC_RUN = 1004,
        IDC_KEY = 1005,
        IDC_AUTO = 1006,
        IDC_NOTIFY = 1007,
        IDC_SOUNDLIST = 10090,
        IDC_OK = 10091,
        IDC_CANCEL = 10092,
        IDC_CLOSE = 10093,
        IDC_ALERT_OPTIONS = 10094
    };
    // The name of the autostart entry.
    static constexpr const char* kAutostartName = "MERIDEX";

    // `play` replaces the preview's playback (tests).
    CSetDlg(IMainFrameAccess& frame, QWidget* owner, CSoundPreview::PlayFunction play = {});

    QWidget* Widget() override { return this; }
    void ShowAgain() override { ShowOnTopAgain(); }

    void OnOK() override;

    QCheckBox* CheckBox(int id) const;
    CNewBitComboBox* SoundList() const { return m_soundList; }
    CImgBut* Button(int id) const;
    const QString& BossKeyText() const { return m_bossKey; }
    const std::string& PreviewPath() const { return m_previewPath; }
    CSoundPreview& Preview() { return m_preview; }
    CAlertOptionsDlg* AlertOptions() const { return m_alertOptions; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Escape leaves the dialog open.
    void OnEscape() override {}

private:
    void onSoundChosen(int index);

    IMainFrameAccess& m_frame;
    std::string m_setIni;
    // The switch copies OK writes.
    int m_nIconCheck = 0;
    int m_nSoundCheck = 0;
    int m_nRunCheck = 0;
    int m_nKeyCheck = 0;
    int m_nAuto = 0;
    int m_nNotifyCheck = 0;
    int m_nSound = 0;
    QString m_bossKey;
    std::string m_previewPath;
    std::map<int, QCheckBox*> m_checks;
    std::map<int, CImgBut*> m_buttons;
    CNewBitComboBox* m_soundList = nullptr;
    CAlertOptionsDlg* m_alertOptions = nullptr; // child, made at its first opening
    CSoundPreview m_preview;                    // last: its worker ends before the rest goes
};
