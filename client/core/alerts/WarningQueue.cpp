/*
 * Routes each alert either into a waiting list behind the tray icon or straight into a pop-up.
 * Queued messages open oldest first, one per OpenNextQueuedAlert call, or all at once when the
 * tray icon hides. Open pop-ups live in m_lstWarningDlg under increasing ids. Their actions come
 * back through OnPopupAction with that id, and ClosePopup erases them by id. When stacking is on,
 * a message that no longer fits waits in m_lstWaiting, and closing a pop-up closes the stack up.
 */
#include "client/core/alerts/WarningQueue.h"

#include <utility>

namespace {

// Every pop-up opens at the same place near the bottom right of the work area.
constexpr int kFromRight = 200;
constexpr int kFromBottom = 150;
constexpr int kPopupWidth = 175;
constexpr int kPopupHeight = 120;
// Pop-ups opened from the tray queue use this size; direct alerts use the size above.
constexpr int kQueuedPopupWidth = 201;
constexpr int kQueuedPopupHeight = 117;

} // namespace

WarningQueue::WarningQueue(IPopupFactory& popups, ITrayFlash& tray, IAlertSound& sound)
    : m_popups(popups), m_tray(tray), m_sound(sound)
{
}

void WarningQueue::DeliverAlert(WarningMsgInfo msg)
{
    if (m_bIconCheck == 1 && m_trayShown) {
        m_lstWarningMsg.push_back(std::move(msg));
        // Only the first queued message turns the waiting state on; every message updates the
        // count.
        if (m_lstWarningMsg.size() == 1)
            m_tray.AlertsWaiting(true);
        m_tray.WaitingCount(m_lstWarningMsg.size());
        return;
    }
    // With the icon check off or the tray icon hidden, there is nothing to click, so the pop-up
    // opens at once.
    openPopup(msg, kPopupWidth, kPopupHeight);
}

void WarningQueue::SetTrayShown(bool shown)
{
    if (shown == m_trayShown)
        return;
    m_trayShown = shown;
    if (shown || m_lstWarningMsg.empty())
        return;
    // Nobody can click the icon any more: what waits opens now, oldest first (on top last).
    while (!m_lstWarningMsg.empty())
        OpenNextQueuedAlert();
}

void WarningQueue::OpenNextQueuedAlert()
{
    if (m_lstWarningMsg.empty())
        return;
    // openPopup copies the message it is given by reference, so the entry may only be popped
    // afterwards.
    openPopup(m_lstWarningMsg.front(), kQueuedPopupWidth, kQueuedPopupHeight);
    m_lstWarningMsg.pop_front();
    m_tray.WaitingCount(m_lstWarningMsg.size());
    if (m_lstWarningMsg.empty())
        m_tray.AlertsWaiting(false);
}

int WarningQueue::ClosePopup(int nId)
{
    for (auto it = m_lstWarningDlg.begin(); it != m_lstWarningDlg.end(); ++it) {
        if (it->nId == nId) {
            m_lstWarningDlg.erase(it);
            // The lower pop-ups must close up into the gap left by the closed one.
            if (m_bStack)
                closeUp();
            return 1;
        }
    }
    // 0 for an id with no open pop-up, such as a late close after DropAll.
    return 0;
}

void WarningQueue::PlayAlertSound()
{
    if (m_strSoundPath.empty())
        return;
    m_sound.Play(m_strSoundPath);
}

void WarningQueue::DropAll()
{
    const bool waited = !m_lstWarningMsg.empty();
    m_lstWarningMsg.clear();
    if (waited)
        m_tray.AlertsWaiting(false);
    // Destroying a pop-up destroys its window; its later close message finds no entry.
    m_lstWarningDlg.clear();
}

void WarningQueue::openPopup(const WarningMsgInfo& msg, int width, int height)
{
    // A full stack parks the message with its size and makes no window.
    if (m_bStack && stackIsFull(width, height)) {
        WarningDlgInfo waiting;
        waiting.msg = msg;
        waiting.width = width;
        waiting.height = height;
        m_lstWaiting.push_back(std::move(waiting));
        showWaitingCount();
        return;
    }
    WarningDlgInfo info;
    info.nId = m_nNextDlgId;
    // The id advances even when no window is made, so ids are never reused.
    info.pDlg = m_popups.CreatePopup(m_nNextDlgId++);
    if (!info.pDlg)
        return; // no window could be made; the number stays used
    info.msg = msg;
    info.width = width;
    info.height = height;
    // When stacking is off or finds no place, the pop-up opens at the fixed place near the bottom
    // right.
    if (!m_bStack || !placeStacked(info)) {
        const WorkArea area = m_popups.QueryWorkArea();
        info.pDlg->Place(area.right - kFromRight, area.bottom - kFromBottom, width, height);
    }
    info.pDlg->SetTexts(msg.strName, msg.strText, msg.strTime);
    const int nId = info.nId;
    // The handler carries the id rather than the record, because records move within
    // m_lstWarningDlg and are erased from it.
    info.pDlg->SetActionHandler([this, nId](IAlertPopup::Action a) { OnPopupAction(nId, a); });
    info.pDlg->ShowAndActivate();
    m_lstWarningDlg.push_back(std::move(info));
    if (m_bStack)
        showWaitingCount();
}
