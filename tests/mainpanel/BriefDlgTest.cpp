/*
 * Drives the main panel through the PanelTest fixture: clicks, keys and menu commands on the
 * panel, then checks its buttons, current tab, login dialog, the Set ini files, the commands
 * posted to the frame and the message boxes collected in boxes. Tests that open pages replace the
 * browser opener with one that records the addresses, and put back an empty one at the end.
 * Logging in always runs logIn then completeLogin against the shared service, and tests break that
 * service by pointing the home url at port 1, where nothing answers.
 */
#include "client/windows/StockSearch.h"
#include "client/windows/WindowShape.h"
#include "controls/NewBitComboBox.h"

#include "PanelFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace {

std::string selfStocks(const std::string& folder)
{
    // "?" as the default tells a missing key apart from an empty list.
    return Ini::ReadString(folder + "/Set/SelfStock.ini", "SelfStock", "num", "?", 2048);
}

void shoot(QWidget& w, const std::string& dir, const char* name)
{
    // The expectation fails when the picture cannot be written to the folder.
    EXPECT_TRUE(w.grab().save(QString::fromStdString(dir + "/" + name)));
}

} // namespace

TEST_F(PanelTest, LayoutOfTheLoggedOutPanel)
{
    EXPECT_EQ(panel->size(), QSize(293, 513));
    EXPECT_EQ(panel->ProductTitle(), "MERIDEX");
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(panel->windowFlags() & Qt::FramelessWindowHint);
    // Qt::Tool spans more than one flag bit, so a dialog alone would also pass a plain truth test;
    // only an exact match proves a tool window.
    EXPECT_EQ((panel->windowFlags() & Qt::Tool), Qt::Tool);
    struct Case
    {
        int id;
        QPoint pos;
        const char* tip;
    };
    // An empty tip means the button has no tooltip.
    const Case cases[] = {
        {CBriefDlg::IDC_ADD, {186, 40}, ""},          {CBriefDlg::IDC_DIAGN, {240, 40}, ""},
        {CBriefDlg::IDC_SELF, {19, 63}, "自选股"},    {CBriefDlg::IDC_STAR, {118, 63}, "鸮瞳排行"},
        {CBriefDlg::IDC_ZHEN, {210, 63}, "个股诊断"}, {CBriefDlg::IDC_MIN, {212, 0}, ""},
        {CBriefDlg::IDC_CLOSE, {248, 0}, ""},         {CBriefDlg::IDC_LOGIN, {0, 479}, "点击登陆"},
        {CBriefDlg::IDC_SET, {98, 479}, "系统设置"},  {CBriefDlg::IDC_HELP, {195, 479}, "帮助"},
    };
    for (const Case& c : cases) {
        CImgBut* b = panel->Button(c.id);
        ASSERT_NE(b, nullptr) << c.id;
        EXPECT_EQ(b->pos(), c.pos) << c.id;
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(c.tip)) << c.id;
        EXPECT_FALSE(b->StateSize().isEmpty()) << c.id;
    }
    EXPECT_EQ(panel->SearchBox().pos(), QPoint(27, 41));
    EXPECT_TRUE(panel->SearchBox().isEditable());
    // The mask is checked after show, at the panel's final size.
    panel->show();
    // Corners cut at the final size: the corner pixels are out, the edges' middles in.
    EXPECT_FALSE(panel->mask().contains(QPoint(0, 0)));
    // (292, 512) is the bottom-right pixel of the 293 x 513 panel.
    EXPECT_FALSE(panel->mask().contains(QPoint(292, 512)));
    EXPECT_TRUE(panel->mask().contains(QPoint(146, 0)));
    EXPECT_TRUE(panel->mask().contains(QPoint(292, 256)));
    shoot(*panel, m_previousDir, "panel_logged_out.png");
}

TEST_F(PanelTest, TabsSwitchPanelsAndImages)
{
    // Tabs are numbered 1 for the watch list, 2 for the ranking and 3 for the diagnosis, as the
    // button clicks below show.
    EXPECT_EQ(panel->CurrentTab(), 1);
    QTest::mouseClick(panel->Button(CBriefDlg::IDC_ZHEN), Qt::LeftButton);
    EXPECT_EQ(panel->CurrentTab(), 3);
    QTest::mouseClick(panel->Button(CBriefDlg::IDC_STAR), Qt::LeftButton);
    EXPECT_EQ(panel->CurrentTab(), 2);
    QTest::mouseClick(panel->Button(CBriefDlg::IDC_SELF), Qt::LeftButton);
    EXPECT_EQ(panel->CurrentTab(), 1);
    // The ranking tab pressed again still shows the ranking panel over the diagnosis one.
    panel->ShowStarStocksTab();
    // Showing the ranking twice must not toggle back to another tab.
    panel->ShowStarStocksTab();
    EXPECT_EQ(panel->CurrentTab(), 2);
}

TEST_F(PanelTest, LoginCompletesWithTheAccountsWatchList)
{
    panel->LoginDlg().show();
    logIn("demo");
    completeLogin();
    EXPECT_TRUE(panel->LoggedIn());
    EXPECT_FALSE(panel->LoginDlg().isVisible());
    EXPECT_EQ(panel->Button(CBriefDlg::IDC_LOGIN)->toolTip(), "demo");
    // The account's list from the service replaces the local one; boxes stays empty because no
    // message box came up.
    EXPECT_EQ(selfStocks(folder()), "600000|000001|300750|688981|i000001|i399001");
    EXPECT_TRUE(boxes.isEmpty());

    // Logged in, the login button opens the account menu.
    QTest::mouseClick(panel->Button(CBriefDlg::IDC_LOGIN), Qt::LeftButton);
    EXPECT_TRUE(panel->AccountMenu()->isVisible());
    EXPECT_FALSE(panel->LoginDlg().isVisible());
    panel->AccountMenu()->close();
}

TEST_F(PanelTest, FailedListFetchStillCompletesTheLogin)
{
    Ini::WriteString(folder() + "/Set/SelfStock.ini", "SelfStock", "num", "600519");
    logIn("demo");
    // The service answers no more: the list cannot be fetched.
    Ini::WriteString(setIni(), "url", "home", "http://127.0.0.1:1");
    completeLogin();
    EXPECT_EQ(boxes, QStringList{"取数据失败，请重试"});
    EXPECT_TRUE(panel->LoggedIn());
    EXPECT_EQ(selfStocks(folder()), "600519");
}

TEST_F(PanelTest, PageLoadWithoutLoginIsNoLogin)
{
    // A completed page load while logged out is dropped, not passed on to the frame.
    panel->OnPanelMessage(Command::LoginCompleted);
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel->LoggedIn());
    EXPECT_FALSE(frame->posted(Command::LoginCompleted));
    // Other codes go on to the frame unchanged.
    panel->OnPanelMessage(Command::NoNetworkAsking);
    EXPECT_TRUE(PumpUntil([&] { return frame->posted(Command::NoNetworkAsking); }, 5));
}

TEST_F(PanelTest, AccountMenuEntries)
{
    QStringList opened;
    // The opener reports success, so no browser starts and each address is kept for the check.
    SetBrowserOpenerForTests([&](const QString& url) {
        opened << url;
        return true;
    });
    const QString site = QString::fromStdString(s_service->base());

    // Logged out, "我的主页" shows the login dialog instead of a browser.
    panel->OnMenuCommand(CBriefDlg::ID_MENU_HOMEPAGE);
    EXPECT_TRUE(panel->LoginDlg().isVisible());
    EXPECT_TRUE(opened.isEmpty());

    logIn("demo");
    completeLogin();
    const QString key = QString::fromStdString(GetAccessKey());
    panel->OnMenuCommand(CBriefDlg::ID_MENU_HOMEPAGE);
    panel->OnMenuCommand(CBriefDlg::ID_MENU_ACCOUNT);
    // Both entries open the site through keylogin with the current access key and the target page
    // as url.
    EXPECT_EQ(opened, (QStringList{
                          site + "/api/user/keylogin?accesskey=" + key + "&url=" + site + "/u/1",
                          site + "/api/user/keylogin?accesskey=" + key + "&url=" + site +
                              "/account/my_account",
                      }));

    // Synchronisation: the server's list replaces the local one; a second start waits.
    Ini::WriteString(folder() + "/Set/SelfStock.ini", "SelfStock", "num", "600519");
    ASSERT_TRUE(panel->StartSync());
    // A second start is refused while the first sync still runs.
    EXPECT_FALSE(panel->StartSync());
    ASSERT_TRUE(PumpUntil([&] { return frame->posted(Command::SyncCompleted); }));
    EXPECT_EQ(selfStocks(folder()), "600000|000001|300750|688981|i000001|i399001");
    Ini::WriteString(setIni(), "url", "home", "http://127.0.0.1:1");
    ASSERT_TRUE(panel->StartSync());
    ASSERT_TRUE(PumpUntil([&] { return !boxes.isEmpty(); }));
    EXPECT_EQ(boxes.takeLast(), "同步失败");
    // The service address is put back so that the later steps can log in again.
    Ini::WriteString(setIni(), "url", "home", s_service->base());

    // Change of user, first declined, then agreed.
    boxAnswer = kBoxCancel;
    panel->OnMenuCommand(CBriefDlg::ID_MENU_CHANGEUSER);
    EXPECT_EQ(boxes.takeLast(), "您确定要退出，更换其他帐号登录吗？");
    EXPECT_TRUE(panel->LoggedIn());
    boxAnswer = kBoxOk;
    // Leaving the diagnosis tab selected lets the check below show that a change of user goes back
    // to tab 1.
    panel->ShowDiagnStockTab();
    // The previous user's choices do not carry over to the next one.
    panel->LoginDlg().AutoBox()->setChecked(true);
    panel->LoginDlg().RememberBox()->setChecked(true);
    panel->OnMenuCommand(CBriefDlg::ID_MENU_CHANGEUSER);
    EXPECT_FALSE(panel->LoginDlg().AutoBox()->isChecked());
    EXPECT_FALSE(panel->LoginDlg().RememberBox()->isChecked());
    EXPECT_FALSE(panel->LoggedIn());
    EXPECT_TRUE(GetAccessKey().empty());
    EXPECT_EQ(panel->Button(CBriefDlg::IDC_LOGIN)->toolTip(), "点击登录");
    EXPECT_TRUE(panel->LoginDlg().isVisible());
    EXPECT_TRUE(panel->LoginDlg().UserEdit()->isEnabled());
    EXPECT_EQ(panel->CurrentTab(), 1);
    EXPECT_TRUE(PumpUntil([&] { return frame->posted(Command::ChangeUser); }, 5));

    // Exit asks too.
    logIn("demo");
    completeLogin();
    boxAnswer = kBoxCancel;
    panel->OnMenuCommand(CBriefDlg::ID_MENU_EXIT);
    EXPECT_EQ(boxes.takeLast(), "您确定要退出软件吗？");
    // Events are processed first, so a queued Exit would have arrived before its absence is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame->posted(Command::Exit));
    boxAnswer = kBoxOk;
    panel->OnMenuCommand(CBriefDlg::ID_MENU_EXIT);
    EXPECT_TRUE(PumpUntil([&] { return frame->posted(Command::Exit); }, 5));
    EXPECT_FALSE(panel->LoggedIn());
    SetBrowserOpenerForTests({});
}

TEST_F(PanelTest, AccountMenuOffersTheTickerSwitchAndAboutOfTheTrayMenu)
{
    // A desktop without a notification area has no tray menu: the panel's menu runs them.
    QMenu* menu = panel->AccountMenu();
    // Entries are found by their data id, since the ticker entry's text changes with the ticker's
    // state.
    auto entry = [menu](int id) -> QAction* {
        for (QAction* action : menu->actions())
            if (action->data().toInt() == id)
                return action;
        return nullptr;
    };
    ASSERT_NE(entry(TrayMenu::Ticker), nullptr);
    ASSERT_NE(entry(TrayMenu::About), nullptr);
    // The text is set as the menu is about to show: 1 gives "隐藏悬浮窗", 0 gives "显示悬浮窗".
    for (const auto& [shown, text] :
         {std::pair<int, const char*>{1, "隐藏悬浮窗"}, {0, "显示悬浮窗"}}) {
        frame->Switches().bTickerShown = shown;
        Q_EMIT menu->aboutToShow();
        EXPECT_EQ(entry(TrayMenu::Ticker)->text().toStdString(), text);
    }
    // Both entries reach the frame as MenuCommand messages carrying their ids, as the tray menu
    // would send them.
    entry(TrayMenu::Ticker)->trigger();
    entry(TrayMenu::About)->trigger();
    EXPECT_TRUE(PumpUntil(
        [&] {
            return frame->commands.has(FrameMessage::MenuCommand, TrayMenu::Ticker) &&
                   frame->commands.has(FrameMessage::MenuCommand, TrayMenu::About);
        },
        5));
    // Exit stays the last entry.
    EXPECT_EQ(menu->actions().back()->text().toStdString(), "退出软件");
}

TEST_F(PanelTest, ButtonsAndKeys)
{
    QStringList opened;
    SetBrowserOpenerForTests([&](const QString& url) {
        opened << url;
        return true;
    });
    panel->show();
    QTest::mouseClick(panel->Button(CBriefDlg::IDC_SET), Qt::LeftButton);
    EXPECT_TRUE(PumpUntil([&] { return frame->posted(Command::ShowSettings); }, 5));
    QTest::mouseClick(panel->Button(CBriefDlg::IDC_HELP), Qt::LeftButton);
    EXPECT_EQ(opened,
              QStringList{QString::fromStdString(s_service->base()) + "/stock/help/golden"});
    QTest::mouseClick(panel->Button(CBriefDlg::IDC_LOGIN), Qt::LeftButton);
    EXPECT_TRUE(panel->LoginDlg().isVisible());

    // Enter with the search box filled adds the chosen stock; Esc does nothing.
    QLineEdit* edit = panel->SearchBox().lineEdit();
    // Typing 600000 fills the box with exactly one match; hiding the popup and selecting index 0
    // chooses that match.
    panel->Search().OnTextEdited("600000");
    ASSERT_EQ(panel->SearchBox().count(), 1);
    panel->SearchBox().hidePopup();
    panel->SearchBox().setCurrentIndex(0);
    // The diagnosis tab is selected first, so the check after Enter shows that adding a stock
    // switches to the watch list tab.
    panel->ShowDiagnStockTab();
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(panel->isVisible());
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(PumpUntil([&] { return frame->posted(Command::AddToWatchList); }));
    EXPECT_EQ(frame->text(Command::AddToWatchList), "600000 浦发银行\n");
    EXPECT_EQ(panel->CurrentTab(), 1);
    // The diagnose button selects the diagnosis tab for the chosen stock.
    QTest::mouseClick(panel->Button(CBriefDlg::IDC_DIAGN), Qt::LeftButton);
    EXPECT_EQ(panel->CurrentTab(), 3);

    // Close hides the panel and saves bBriefShow as 0; minimise hides it as well, with no check on
    // the setting.
    QTest::mouseClick(panel->Button(CBriefDlg::IDC_CLOSE), Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(Ini::ReadString(setIni(), "Set", "bBriefShow", ""), "0");
    panel->ShowFromFrame();
    EXPECT_TRUE(panel->isVisible());
    QTest::mouseClick(panel->Button(CBriefDlg::IDC_MIN), Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    SetBrowserOpenerForTests({});
}
