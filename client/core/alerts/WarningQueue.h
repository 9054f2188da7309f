#pragma once

#include "client/core/alerts/AlertRecords.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

// Where fired alerts go: queued behind the flashing tray icon (tray mode) or straight into
// a pop-up (pop-up mode); the open pop-ups and the alert sound.
class WarningQueue
{
public:
    WarningQueue(IPopupFactory& popups, ITrayFlash& tray, IAlertSound& sound);

    // 1: tray mode, 0: pop-up mode. Switching leaves queued messages and open pop-ups alone.
    void SetIconCheck(int bIconCheck) { m_bIconCheck = bIconCheck; }
    int IconCheck() const { return m_bIconCheck; }
    // Whether a notification area shows the tray icon. Without one a queued alert could never
    // be clicked open, so tray mode opens pop-ups at once; losing the host opens what waits.
    void SetTrayShown(bool shown);
    bool TrayShown() const { return m_trayShown; }
    void SetSoundPath(const std::string& path) { m_strSoundPath = path; }
    const std::string& SoundPath() const { return m_strSoundPath; }

    void DeliverAlert(WarningMsgInfo msg);
    // A left press on the tray icon: opens the oldest queued message.
    void OpenNextQueuedAlert();
    // A pop-up is closing (message 10012). 1 when it was open, else 0.
    int ClosePopup(int nId);
    void PlayAlertSound();
    // The account changed: its queued messages go and its open pop-ups close.
    void DropAll();

    // Stacked pop-ups (off: every pop-up opens at the same place). Each new pop-up opens above
    // the one before, clear of the obstacles; when no more fit, alerts wait and the newest
    // pop-up pages through them. Closing one closes the column up.
    // Switched off, the alerts that wait open at once, at the classic place.
    void SetStacking(bool on);
    bool Stacking() const { return m_bStack; }
    // Alerts that did not fit, oldest first, each with the size its pop-up will have.
    const std::deque<WarningDlgInfo>& lstWaitingDlg() const { return m_lstWaiting; }
    // 今日不再提醒 on a pop-up: the handler mutes the stock; its waiting alerts go.
    void SetMuteHandler(std::function<void(const WarningMsgInfo&)> handler)
    {
        m_onMute = std::move(handler);
    }
    void OnPopupAction(int nId, IAlertPopup::Action action);

    const std::deque<WarningMsgInfo>& lstWarningMsg() const { return m_lstWarningMsg; }
    const std::vector<WarningDlgInfo>& lstWarningDlg() const { return m_lstWarningDlg; }
    int NextDlgId() const { return m_nNextDlgId; }

private:
    void openPopup(const WarningMsgInfo& msg, int width, int height);
    // Stacked mode: false when the pop-up does not fit and the message waits instead.
    bool placeStacked(WarningDlgInfo& info);
    bool stackIsFull(int width, int height);
    void closeUp();
    void showWaitingCount();
    void dropWaitingOf(const std::string& code);

    IPopupFactory& m_popups;
    ITrayFlash& m_tray;
    IAlertSound& m_sound;
    int m_bIconCheck = 0;
    bool m_trayShown = true;
    std::string m_strSoundPath;
    std::deque<WarningMsgInfo> m_lstWarningMsg;
    std::vector<WarningDlgInfo> m_lstWarningDlg;
    int m_nNextDlgId = 0;
    bool m_bStack = false;
    std::deque<WarningDlgInfo> m_lstWaiting; // no window yet
    std::function<void(const WarningMsgInfo&)> m_onMute;
};
