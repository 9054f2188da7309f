#pragma once

#include "client/app/FrameWindows.h"
#include "client/windows/SkinDlg.h"
#include "controls/LinkFontCtrl.h"

#include <map>
#include <string>

class CImgBut;

// The about box: the customer-service e-mail, the main web site and the download pages of
// the phone versions as links, a button for the customer-service chat and OK, which only
// hides the box.
class CAboutDlg : public CSkinDlg, public IFrameDialog
{
public:
    enum Ids
    {
        IDC_MAIL = 20110,
        IDC_SITE = 20111,
        IDC_IPHONE = 20112,
        IDC_ANDROID = 20113,
        IDC_OK = 20114,
        IDC_CHAT = 20115
    };
    // The customer-service address and the chat page below the main web site.
    static constexpr const char* kServiceMail = "service@meridex.example";
    static constexpr const char* kChatPage = "/about/kefu.html";

    CAboutDlg(const std::string& programFolder, QWidget* owner);

    QWidget* Widget() override { return this; }
    void ShowAgain() override { ShowOnTopAgain(); }

    // Who opens the links and the chat page; the desktop's handler unless replaced (tests).
    void SetOpener(CLinkFontCtrl::Opener opener);

    CLinkFontCtrl* Link(int id) const;
    CImgBut* Button(int id) const;
    const QString& ChatTarget() const { return m_chatTarget; }

private:
    QString m_chatTarget;
    CLinkFontCtrl::Opener m_opener;
    std::map<int, CLinkFontCtrl*> m_links;
    std::map<int, CImgBut*> m_buttons;
};
