/*
 * Makes the frame's alert pop-ups: CreatePopup builds a CWarningDlg parented to the frame and
 * wraps it in an AlertPopup record that also adds the action line, and the caller owns the record.
 * The work area and the obstacles are answered by the functions the frame supplies.
 */
#include "client/windows/WarningPopups.h"

#include "client/windows/WarningActions.h"
#include "client/windows/WarningDlg.h"

#include <QPointer>
#include <QWidget>

namespace {

// The frame's hold on one pop-up window. The window may already be gone with its parent
// when the record is destroyed at exit.
class AlertPopup : public IAlertPopup
{
public:
    explicit AlertPopup(CWarningDlg* dlg) : m_dlg(dlg), m_actions(new CWarningActions(dlg)) {}
    // Deleting the record deletes the window; if the frame has already destroyed it, the QPointer
    // is null and the delete does nothing.
    ~AlertPopup() override { delete m_dlg.data(); }

    // Every call checks the QPointers, so a record that outlives its window does nothing.
    void Place(int left, int top, int width, int height) override
    {
        if (m_dlg)
            m_dlg->Place(left, top, width, height);
        if (m_actions)
            m_actions->FitTo(QSize(width, height));
    }
    void SetTexts(const std::string& name, const std::string& text,
                  const std::string& time) override
    {
        if (m_dlg)
            m_dlg->SetTexts(QString::fromStdString(name), QString::fromStdString(text),
                            QString::fromStdString(time));
    }
    void ShowAndActivate() override
    {
        if (m_dlg)
            m_dlg->ShowAndActivate();
    }
    void SetBossHidden(bool hidden) override
    {
        if (m_dlg)
            m_dlg->setVisible(!hidden);
    }

    void SetMoreWaiting(int count) override
    {
        if (m_actions)
            m_actions->SetMoreWaiting(count);
    }
    void SetActionHandler(std::function<void(Action)> handler) override
    {
        if (m_actions)
            m_actions->SetHandler(std::move(handler));
    }

private:
    QPointer<CWarningDlg> m_dlg;
    QPointer<CWarningActions> m_actions; // child of the pop-up
};

} // namespace

CWarningPopups::CWarningPopups(QWidget* frame, std::function<WorkArea()> workArea)
    : QObject(frame), m_frame(frame), m_workArea(std::move(workArea))
{
}

std::vector<WorkArea> CWarningPopups::Obstacles()
{
    // With no obstacles function set, stacked pop-ups have nothing to keep clear of.
    return m_obstacles ? m_obstacles() : std::vector<WorkArea>{};
}

std::unique_ptr<IAlertPopup> CWarningPopups::CreatePopup(int nId)
{
    return std::make_unique<AlertPopup>(new CWarningDlg(m_frame, nId));
}
