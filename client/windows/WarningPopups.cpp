#include "client/windows/WarningPopups.h"

#include "client/windows/WarningDlg.h"

#include <QPointer>
#include <QWidget>

namespace {

// The frame's hold on one pop-up window. The window may already be gone with its parent
// when the record is destroyed at exit.
class AlertPopup : public IAlertPopup
{
public:
    explicit AlertPopup(CWarningDlg* dlg) : m_dlg(dlg) {}
    ~AlertPopup() override { delete m_dlg.data(); }

    void Place(int left, int top, int width, int height) override
    {
        if (m_dlg)
            m_dlg->Place(left, top, width, height);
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

private:
    QPointer<CWarningDlg> m_dlg;
};

} // namespace

CWarningPopups::CWarningPopups(QWidget* frame, std::function<WorkArea()> workArea)
    : QObject(frame), m_frame(frame), m_workArea(std::move(workArea))
{
}

std::unique_ptr<IAlertPopup> CWarningPopups::CreatePopup(int nId)
{
    return std::make_unique<AlertPopup>(new CWarningDlg(m_frame, nId));
}
