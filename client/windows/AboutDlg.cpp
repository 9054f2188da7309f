/*
 * Builds the fixed-size about box on its skin picture, with a chat button, an OK button and four
 * links. The link targets come from the main URL in Set.ini. One opener function serves the chat
 * button and every link. SetOpener replaces it in all of them at once, and Link and Button find
 * the controls by id.
 */
#include "client/windows/AboutDlg.h"

#include "client/windows/WindowShape.h"

#include "base/ini/IniFile.h"
#include "controls/ImgBut.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QUrl>

#include <algorithm>

namespace {

const int kWidth = 359;
const int kHeight = 259;

} // namespace

CAboutDlg::CAboutDlg(const std::string& programFolder, QWidget* owner)
    : CSkinDlg(owner, QString::fromStdString(programFolder + "/skin/aboutus.bmp")),
      m_opener([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
    setWindowTitle(QStringLiteral("关于我们"));
    const QString folder = QString::fromStdString(programFolder);
    const QString main = QString::fromStdString(
        Ini::ReadString(programFolder + "/Set/Set.ini", "url", "main", "", 255));
    m_chatTarget = main + QLatin1String(kChatPage);

    auto* chat = new CImgBut;
    chat->CreateButton(folder + QStringLiteral("/skin/pa.bmp"), this, IDC_CHAT, 160, 116);
    auto* ok = new CImgBut;
    ok->CreateButton(folder + QStringLiteral("/skin/ok.bmp"), this, IDC_OK, 265, 213);
    // Only these two buttons can be looked up; the map holds no other ids.
    m_buttons = {{IDC_CHAT, chat}, {IDC_OK, ok}};
    connect(chat, &CImgBut::Clicked, this, [this] {
        // A null opener does nothing; an opener that returns false leads to the failure report.
        if (m_opener && !m_opener(QUrl(m_chatTarget)))
            ReportBrowserFailure(m_chatTarget, this);
    });
    connect(ok, &CImgBut::Clicked, this, [this] { hide(); });

    const QString mail = QLatin1String(kServiceMail);
    const struct
    {
        int id;
        QRect rect;
        QString text;
        QString target;
    } links[] = {
        {IDC_MAIL, QRect(60, 142, 282 - 60, 160 - 142), mail, QStringLiteral("mailto:") + mail},
        {IDC_SITE, QRect(155, 163, 300 - 155, 180 - 163), main, main},
        {IDC_IPHONE, QRect(115, 195, 178 - 115, 210 - 195), QStringLiteral("iPhone版"),
         main + QStringLiteral("/about/iphone.html")},
        {IDC_ANDROID, QRect(210, 195, 280 - 210, 210 - 195), QStringLiteral("Android版"),
         main + QStringLiteral("/about/android.html")},
    };
    for (const auto& l : links) {
        auto* link = new CLinkFontCtrl(this);
        link->Create(this, l.rect, l.id);
        link->SetText(l.text);
        link->SetHeight(16);
        link->SetColour(QColor(0, 102, 255));
        link->SetUnderline(0);
        link->SetTarget(l.target);
        // The rectangles were measured for a smaller face: a label grows to its whole text
        // rather than cut it.
        const QFontMetrics metrics(link->PaintFont());
        // E.g. a 222-pixel rectangle whose text measures 240 becomes 242 wide. Text that fits
        // keeps the measured size.
        link->resize(std::max(l.rect.width(), metrics.horizontalAdvance(l.text) + 2),
                     std::max(l.rect.height(), metrics.height()));
        m_links[l.id] = link;
    }
    // Comes after the loop because it hands the opener to every link in m_links, which is only now
    // filled.
    SetOpener(m_opener);

    resize(kWidth, kHeight);
}

void CAboutDlg::SetOpener(CLinkFontCtrl::Opener opener)
{
    m_opener = std::move(opener);
    for (auto& entry : m_links)
        entry.second->SetOpener(m_opener);
}

CLinkFontCtrl* CAboutDlg::Link(int id) const
{
    const auto it = m_links.find(id);
    // An unknown id gives nullptr.
    return it == m_links.end() ? nullptr : it->second;
}

CImgBut* CAboutDlg::Button(int id) const
{
    const auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}
