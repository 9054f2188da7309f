/*
 * Tests the about dialog built on a temporary program folder. It checks each link's place, text
 * and font, and the address a click hands to an injected opener. It also checks the chat button's
 * address, the message box shown when opening fails, and that OK only hides the dialog. The
 * fixture's Make installs an opener that records each address as text and reports success, so no
 * desktop program is launched. A second test empties the main site in Set.ini before building the
 * dialog and expects the phone links to open bare paths.
 */
#include "client/windows/AboutDlg.h"

#include "TrayFixture.h"

#include "controls/ImgBut.h"

#include <QMouseEvent>
#include <QScreen>
#include <QUrl>

namespace {

// Sends a left press and then a release straight to the widget's handlers, without going through
// the window system, so the click works even on a dialog that was never shown. The release reports
// NoButton as the held state because nothing stays pressed after it.
void clickAt(QWidget* widget)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

class AboutDlgTest : public ::testing::Test
{
protected:
    void SetUp() override { REQUIRE_DISPLAY(); }
    std::unique_ptr<CAboutDlg> Make()
    {
        // The folder's Set.ini holds url/main as written by ProgramFolderFixture, and the expected
        // link texts and targets below are built from that base.
        auto about = std::make_unique<CAboutDlg>(program.folder, nullptr);
        // Returning true tells the dialog that the desktop took the address; the first test later
        // swaps in an opener that returns false to reach the failure path.
        about->SetOpener([this](const QUrl& url) {
            opened.push_back(url.toString().toStdString());
            return true;
        });
        return about;
    }
    ProgramFolderFixture program;
    std::vector<std::string> opened;
};

TEST_F(AboutDlgTest, LinksShowTheirTextsAndHandTheirTargetsToTheDesktop)
{
    auto about = Make();
    EXPECT_EQ(about->size(), QSize(359, 259));
    struct Case
    {
        int id;
        QRect rect;
        const char* text;
        const char* target;
    };
    const Case cases[] = {
        {CAboutDlg::IDC_MAIL, QRect(60, 142, 222, 18), "service@meridex.example",
         "mailto:service@meridex.example"},
        {CAboutDlg::IDC_SITE, QRect(155, 163, 145, 17), "http://127.0.0.1:1", "http://127.0.0.1:1"},
        {CAboutDlg::IDC_IPHONE, QRect(115, 195, 63, 15), "iPhone版",
         "http://127.0.0.1:1/about/iphone.html"},
        {CAboutDlg::IDC_ANDROID, QRect(210, 195, 70, 15), "Android版",
         "http://127.0.0.1:1/about/android.html"},
    };
    for (const Case& c : cases) {
        CLinkFontCtrl* link = about->Link(c.id);
        ASSERT_NE(link, nullptr);
        // The position must match exactly, while width and height only need to reach the expected
        // rectangle, which leaves room for font metrics that differ between machines.
        EXPECT_EQ(link->pos(), c.rect.topLeft()) << c.id;
        EXPECT_GE(link->width(), c.rect.width());
        EXPECT_GE(link->height(), c.rect.height());
        EXPECT_EQ(link->Text().toStdString(), c.text);
        EXPECT_EQ(link->PaintFont().underline(), false);
        EXPECT_EQ(link->PaintFont().pixelSize(), 16);
        // Cleared for each case so that each click must record exactly one address and nothing
        // left over from an earlier link.
        opened.clear();
        clickAt(link);
        EXPECT_EQ(opened, std::vector<std::string>{c.target});
    }
    opened.clear();
    about->Button(CAboutDlg::IDC_CHAT)->click();
    EXPECT_EQ(opened, std::vector<std::string>{"http://127.0.0.1:1/about/kefu.html"});
    // A desktop that cannot open it: a box shows the address.
    std::vector<std::string> boxes;
    // Stands in for the modal box: it records the text and answers OK so the click returns without
    // waiting for a user. It is cleared right after the click so no later code reaches this lambda
    // and its captured local vector.
    SetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
        boxes.push_back(r.text.toStdString());
        return kBoxOk;
    });
    about->SetOpener([](const QUrl&) { return false; });
    about->Button(CAboutDlg::IDC_CHAT)->click();
    SetMessageBoxAnswerer({});
    ASSERT_EQ(boxes.size(), 1u);
    // The failing opener leaves the address to the box, which must contain it after a line break.
    EXPECT_NE(boxes[0].find("\nhttp://127.0.0.1:1/about/kefu.html"), std::string::npos);

    about->ShowAgain();
    // The screenshot is taken only after the window is exposed, otherwise the grab might not show
    // the dialog yet.
    ASSERT_TRUE(WaitFor([&] { return about->windowHandle()->isExposed(); }));
    const QByteArray shots = qgetenv("MERIDEX_TRAY_SHOTS");
    if (!shots.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(shots) +
                                                             QStringLiteral("/about.png"));
    // OK only hides; the box keeps its state for the next showing.
    about->Button(CAboutDlg::IDC_OK)->click();
    EXPECT_FALSE(about->isVisible());
    about->ShowAgain();
    // The mail link still has its text after a hide and a new showing, so hiding keeps the built
    // state.
    EXPECT_EQ(about->Link(CAboutDlg::IDC_MAIL)->Text().toStdString(), "service@meridex.example");
}

TEST_F(AboutDlgTest, WithoutAMainSiteTheLinksAreBarePaths)
{
    // With an empty main site, the site link shows no text and its click records nothing. The
    // phone links join their paths to the empty base, so exactly two bare paths arrive.
    Ini::WriteString(program.setIni, "url", "main", "");
    auto about = Make();
    EXPECT_TRUE(about->Link(CAboutDlg::IDC_SITE)->Text().isEmpty());
    clickAt(about->Link(CAboutDlg::IDC_SITE));
    clickAt(about->Link(CAboutDlg::IDC_IPHONE));
    clickAt(about->Link(CAboutDlg::IDC_ANDROID));
    EXPECT_EQ(opened, (std::vector<std::string>{"/about/iphone.html", "/about/android.html"}));
}

} // namespace
