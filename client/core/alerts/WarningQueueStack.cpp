// Stacked pop-ups, paging through the alerts that do not fit, and the pop-ups' own actions.
#include "client/core/alerts/WarningQueue.h"

#include "client/core/alerts/PopupStack.h"

#include <algorithm>

namespace {

// Lists the open pop-ups' sizes in column order for StackPlaces; one extra slot is reserved
// because stackIsFull and placeStacked append the candidate's box.
std::vector<PopupBox> boxesOf(const std::vector<WarningDlgInfo>& dlgs)
{
    std::vector<PopupBox> boxes;
    boxes.reserve(dlgs.size() + 1);
    for (const WarningDlgInfo& d : dlgs)
        boxes.push_back({d.width, d.height});
    return boxes;
}

} // namespace

void WarningQueue::SetStacking(bool on)
{
    if (on == m_bStack)
        return;
    // The flag changes first, so the openPopup calls below already run with stacking off.
    m_bStack = on;
    if (on)
        return;
    // Only the newest pop-up shows a waiting count, so clearing it there removes the pager.
    if (!m_lstWarningDlg.empty())
        m_lstWarningDlg.back().pDlg->SetMoreWaiting(0);
    // The waiting alerts are taken out and the member cleared (a moved-from deque is valid but not
    // known to be empty); they then open oldest first.
    std::deque<WarningDlgInfo> waiting = std::move(m_lstWaiting);
    m_lstWaiting.clear();
    for (const WarningDlgInfo& w : waiting)
        openPopup(w.msg, w.width, w.height);
}

bool WarningQueue::stackIsFull(int width, int height)
{
    std::vector<PopupBox> boxes = boxesOf(m_lstWarningDlg);
    boxes.push_back({width, height});
    // StackPlaces yields fewer places than boxes when the column runs out of room, so a shorter
    // result means the candidate, the last box, is one too many.
    return StackPlaces(m_popups.QueryWorkArea(), m_popups.Obstacles(), boxes).size() < boxes.size();
}

bool WarningQueue::placeStacked(WarningDlgInfo& info)
{
    std::vector<PopupBox> boxes = boxesOf(m_lstWarningDlg);
    boxes.push_back({info.width, info.height});
    const auto places = StackPlaces(m_popups.QueryWorkArea(), m_popups.Obstacles(), boxes);
    if (places.size() < boxes.size())
        return false;
    // Only the new pop-up is placed, in the last slot; the pop-ups already open keep their places.
    info.pDlg->Place(places.back().left, places.back().top, info.width, info.height);
    return true;
}

void WarningQueue::closeUp()
{
    // Recomputes the column for the pop-ups still open, so the gap a closed one left disappears.
    const auto places =
        StackPlaces(m_popups.QueryWorkArea(), m_popups.Obstacles(), boxesOf(m_lstWarningDlg));
    // Pop-ups that no longer fit (the work area shrank) stay where they are.
    for (std::size_t i = 0; i < places.size(); ++i) {
        WarningDlgInfo& d = m_lstWarningDlg[i];
        d.pDlg->Place(places[i].left, places[i].top, d.width, d.height);
    }
    // Waiting alerts open oldest first while the next one fits; the first that does not fit stops
    // the loop, even if a smaller one behind it would fit.
    while (!m_lstWaiting.empty() &&
           !stackIsFull(m_lstWaiting.front().width, m_lstWaiting.front().height)) {
        WarningDlgInfo next = std::move(m_lstWaiting.front());
        m_lstWaiting.pop_front();
        openPopup(next.msg, next.width, next.height);
    }
    showWaitingCount();
}

void WarningQueue::showWaitingCount()
{
    const int waiting = static_cast<int>(m_lstWaiting.size());
    for (std::size_t i = 0; i < m_lstWarningDlg.size(); ++i)
        m_lstWarningDlg[i].pDlg->SetMoreWaiting(i + 1 == m_lstWarningDlg.size() ? waiting : 0);
}

void WarningQueue::OnPopupAction(int nId, IAlertPopup::Action action)
{
    const auto it = std::find_if(m_lstWarningDlg.begin(), m_lstWarningDlg.end(),
                                 [nId](const WarningDlgInfo& d) { return d.nId == nId; });
    // An id that names no open pop-up is ignored.
    if (it == m_lstWarningDlg.end())
        return;
    switch (action) {
    case IAlertPopup::Action::ShowNext:
        if (m_lstWaiting.empty())
            return;
        // The pop-up takes over the oldest waiting message and keeps its current size; the message
        // it showed before is dropped, not queued again.
        it->msg = std::move(m_lstWaiting.front().msg);
        m_lstWaiting.pop_front();
        it->pDlg->SetTexts(it->msg.strName, it->msg.strText, it->msg.strTime);
        showWaitingCount();
        return;
    case IAlertPopup::Action::MuteToday: {
        // Copied out so neither the handler nor dropWaitingOf reads through `it`, which a change
        // to the pop-up list would invalidate; the pop-up itself stays open.
        const WarningMsgInfo msg = it->msg;
        if (m_onMute)
            m_onMute(msg);
        dropWaitingOf(msg.strCode);
        return;
    }
    }
}

void WarningQueue::dropWaitingOf(const std::string& code)
{
    // A message without a code is left alone rather than matching every other message that has
    // none.
    if (code.empty())
        return;
    const auto ofCode = [&code](const WarningDlgInfo& d) { return d.msg.strCode == code; };
    m_lstWaiting.erase(std::remove_if(m_lstWaiting.begin(), m_lstWaiting.end(), ofCode),
                       m_lstWaiting.end());
    // Tray state is touched only when something was queued: the count is updated, and the flashing
    // stops once the queue is empty.
    const bool queued = !m_lstWarningMsg.empty();
    m_lstWarningMsg.erase(
        std::remove_if(m_lstWarningMsg.begin(), m_lstWarningMsg.end(),
                       [&code](const WarningMsgInfo& m) { return m.strCode == code; }),
        m_lstWarningMsg.end());
    if (queued) {
        m_tray.WaitingCount(m_lstWarningMsg.size());
        if (m_lstWarningMsg.empty())
            m_tray.AlertsWaiting(false);
    }
    // In pop-up mode no pop-up shows a waiting count, so there is nothing to refresh.
    if (m_bStack)
        showWaitingCount();
}
