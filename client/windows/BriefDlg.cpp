#include "client/windows/BriefDlg.h"

#include "client/app/FrameEvent.h"
#include "client/web/ImpIDispatch.h"

CBriefDlg::CBriefDlg(IMainFrameAccess& frame, CImpIDispatch* bridge, QWidget* parent)
    : QWidget(parent, Qt::Window), m_frame(frame), m_bridge(bridge)
{
    resize(kWidth, kHeight);
}

CBriefDlg::~CBriefDlg()
{
    // The bridge outlives the panel; pages that are still going must reach nothing.
    if (m_bridge)
        m_bridge->Attach(nullptr, nullptr);
}

void CBriefDlg::Create(int networkFlag)
{
    createPanels(networkFlag);
}

void CBriefDlg::PlaceAt(int x, int y)
{
    setGeometry(x, y, kWidth, kHeight);
}

void CBriefDlg::ShowFromFrame()
{
    show();
    raise();
}

void CBriefDlg::HideFromFrame()
{
    hide();
}

void CBriefDlg::StartAutoLogin() {}

void CBriefDlg::CompleteLogin()
{
    m_bLoggedIn = true;
    PostCommand(m_frame.FrameObject(), Command::LoginCompleted);
}

void CBriefDlg::setTabImages(int tab)
{
    (void)tab;
}
