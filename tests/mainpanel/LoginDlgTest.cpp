#include "client/windows/LoginDlg.h"
#include "client/api/LoginState.h"
#include "client/core/model/SavedLogin.h"
#include "client/windows/WindowShape.h"
#include "controls/PictureEx.h"

#include "WindowFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

namespace {

class LoginDlgTest : public WindowTest
{
protected:
    std::unique_ptr<CLoginDlg> makeDialog()
    {
        ApiContext api;
        api.programFolder = folder();
        api.limits.exchangeMs = 5000;
        auto dlg = std::make_unique<CLoginDlg>(api);
        dlg->SetMainPanel(&panel);
        QObject::connect(dlg.get(), &CLoginDlg::LoginFinished,
                         [this](int result) { results.push_back(result); });
        QObject::connect(dlg.get(), &CLoginDlg::CodeImageShown, [this] { ++codeImages; });
        return dlg;
    }
    // Types into the dialog as a user would and presses Enter in the password edit.
    void typeAndLogin(CLoginDlg& dlg, const QString& user, const QString& password)
    {
        dlg.UserEdit()->setText(user);
        dlg.PasswordEdit()->setText(password);
        const std::size_t before = results.size();
        QTest::keyClick(dlg.PasswordEdit(), Qt::Key_Return);
        ASSERT_TRUE(PumpUntil([&] { return results.size() > before; }));
    }
    void TearDown() override
    {
        ClearLogin();
        WindowTest::TearDown();
    }

    MessageRecorder panel;
    std::vector<int> results;
    int codeImages = 0;
};

} // namespace

TEST_F(LoginDlgTest, SuccessfulLoginSavesTheChoicesAndReportsToThePanel)
{
    auto dlg = makeDialog();
    dlg->AutoLogin(); // nothing saved: the dialog just shows itself
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(results.empty());

    dlg->RememberBox()->setChecked(true);
    typeAndLogin(*dlg, "demo", "meridex");
    EXPECT_EQ(results.back(), 1);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(GetLoginUser(), "demo");
    EXPECT_FALSE(GetAccessKey().empty());
    ASSERT_TRUE(PumpUntil([&] { return panel.has(FrameMessage::PanelMessage, 10027); }));
    // The dialog waits, disabled, until the panel completes the login and hides it.
    EXPECT_FALSE(dlg->UserEdit()->isEnabled());
    EXPECT_FALSE(dlg->Button(CLoginDlg::IDC_LOGIN)->isEnabled());
    EXPECT_TRUE(dlg->LoadingPicture()->isVisible());

    EXPECT_EQ(Ini::ReadString(setIni(), "user", "n", ""), "demo");
    EXPECT_EQ(Ini::ReadBytes(setIni(), "user", "p", ""), SavedLogin::Complement("meridex"));
    EXPECT_EQ(Ini::ReadString(setIni(), "user", "rember", "?"), "1");
    EXPECT_EQ(Ini::ReadString(setIni(), "user", "auto", "?"), "");

    // The next start fills in name and password and waits for the user.
    auto next = makeDialog();
    next->AutoLogin();
    EXPECT_EQ(next->UserEdit()->text(), "demo");
    EXPECT_EQ(next->PasswordEdit()->text(), "meridex");
    EXPECT_TRUE(next->RememberBox()->isChecked());
    EXPECT_FALSE(next->AutoBox()->isChecked());
    EXPECT_FALSE(next->Busy());
}

TEST_F(LoginDlgTest, AutoLoginChosenLaterInTheSettingsLogsInAtTheNextStart)
{
    auto dlg = makeDialog();
    dlg->AutoLogin();
    typeAndLogin(*dlg, "demo", "meridex");
    ASSERT_EQ(results.back(), 1);
    EXPECT_EQ(Ini::ReadBytes(setIni(), "user", "p", ""), "");

    // Switched on for someone else's saved name: nothing of this login is saved.
    Ini::WriteString(setIni(), "user", "n", "guest");
    Ini::WriteString(setIni(), "user", "auto", "1");
    dlg->KeepLoginForAutoLogin();
    EXPECT_EQ(Ini::ReadBytes(setIni(), "user", "p", ""), "");

    // The settings dialog writes auto=1 for the logged-in user.
    Ini::WriteString(setIni(), "user", "n", "demo");
    dlg->KeepLoginForAutoLogin();
    EXPECT_EQ(Ini::ReadBytes(setIni(), "user", "p", ""), SavedLogin::Complement("meridex"));

    results.clear();
    auto next = makeDialog();
    next->AutoLogin();
    EXPECT_TRUE(next->Busy());
    ASSERT_TRUE(PumpUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results.back(), 1);

    // Shown for another user, the dialog forgets both choices and this session's login.
    next->ForAnotherUser();
    EXPECT_FALSE(next->AutoBox()->isChecked());
    EXPECT_FALSE(next->RememberBox()->isChecked());
    Ini::WriteString(setIni(), "user", "p", "");
    next->KeepLoginForAutoLogin();
    EXPECT_EQ(Ini::ReadBytes(setIni(), "user", "p", ""), "");
}

TEST_F(LoginDlgTest, AutoLoginRunsOnlyWithASavedPasswordAndFailsSilently)
{
    // Auto-login ticked with remember unticked: automatic login needs the password, so it is
    // kept ...
    {
        auto dlg = makeDialog();
        QTest::mouseClick(dlg->AutoBox(), Qt::LeftButton);
        EXPECT_TRUE(dlg->RememberBox()->isChecked());
        QTest::mouseClick(dlg->RememberBox(), Qt::LeftButton);
        EXPECT_TRUE(dlg->AutoBox()->isChecked());
        typeAndLogin(*dlg, "demo", "meridex");
        ASSERT_EQ(results.back(), 1);
    }
    EXPECT_EQ(Ini::ReadString(setIni(), "user", "auto", ""), "1");
    EXPECT_EQ(Ini::ReadBytes(setIni(), "user", "p", "?"), SavedLogin::Complement("meridex"));
    // ... and the next start logs in by itself.
    {
        auto dlg = makeDialog();
        const std::size_t before = results.size();
        dlg->AutoLogin();
        EXPECT_EQ(dlg->UserEdit()->text(), "demo");
        EXPECT_TRUE(dlg->AutoBox()->isChecked());
        EXPECT_TRUE(dlg->Busy());
        ASSERT_TRUE(PumpUntil([&] { return results.size() > before; }));
        EXPECT_EQ(results.back(), 1);
    }
    // Auto-login saved without a password: the box is ticked, nothing logs in.
    Ini::WriteBytes(setIni(), "user", "p", "");
    {
        auto dlg = makeDialog();
        dlg->AutoLogin();
        EXPECT_TRUE(dlg->AutoBox()->isChecked());
        EXPECT_FALSE(dlg->Busy());
        EXPECT_TRUE(dlg->PasswordEdit()->text().isEmpty());
    }
    ClearLogin();
    // A saved password that the server refuses: no box, name and password stay filled in.
    Ini::WriteBytes(setIni(), "user", "p", SavedLogin::Complement("wrong"));
    auto dlg = makeDialog();
    const std::size_t before = results.size();
    dlg->AutoLogin();
    EXPECT_TRUE(dlg->Busy());
    ASSERT_TRUE(PumpUntil([&] { return results.size() > before; }));
    EXPECT_EQ(results.back(), 0);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(dlg->PasswordEdit()->text(), "wrong");
    EXPECT_TRUE(dlg->UserEdit()->isEnabled());
    EXPECT_FALSE(dlg->LoadingPicture()->isVisible());
    // A later failure typed by the user is shown.
    typeAndLogin(*dlg, "demo", "wrong again");
    EXPECT_EQ(boxes.size(), 1);
}

TEST_F(LoginDlgTest, CodeModeFetchesANewCodeAfterEveryFailure)
{
    auto dlg = makeDialog();
    dlg->show();
    // The service wants a code from the third failure of a name on.
    typeAndLogin(*dlg, "guest", "bad1");
    typeAndLogin(*dlg, "guest", "bad2");
    EXPECT_FALSE(dlg->CodeMode());
    typeAndLogin(*dlg, "guest", "bad3");
    EXPECT_EQ(results.back(), 2);
    EXPECT_TRUE(dlg->CodeMode());
    EXPECT_TRUE(dlg->CodeEdit()->isVisible());
    EXPECT_TRUE(dlg->Button(CLoginDlg::IDC_RECODE)->isVisible());
    ASSERT_TRUE(PumpUntil([&] { return codeImages == 1; }));
    EXPECT_EQ(boxes.last(), "用户名或密码错误，请输入验证码");
    EXPECT_TRUE(dlg->grab().save(QString::fromStdString(m_previousDir + "/login_code_mode.png")));

    // The next attempt carries the typed code: a wrong one is named as such.
    dlg->CodeEdit()->setText("0000");
    typeAndLogin(*dlg, "guest", "meridex");
    EXPECT_EQ(boxes.last(), "验证码错误，请重新输入");
    ASSERT_TRUE(PumpUntil([&] { return codeImages == 2; }));

    // A start while the code download runs is ignored, as is a second login.
    ASSERT_TRUE(dlg->StartCodeFetch());
    EXPECT_FALSE(dlg->StartLogin());
    EXPECT_FALSE(dlg->StartCodeFetch());
    ASSERT_TRUE(PumpUntil([&] { return codeImages == 3; }));
    ASSERT_TRUE(dlg->StartLogin());
    EXPECT_FALSE(dlg->StartLogin());
    ASSERT_TRUE(PumpUntil([&] { return !dlg->Busy(); }));

    dlg->ResetLoginDialog();
    EXPECT_FALSE(dlg->CodeMode());
    EXPECT_FALSE(dlg->CodeEdit()->isVisible());
    EXPECT_TRUE(dlg->CodeEdit()->text().isEmpty());
    EXPECT_TRUE(dlg->PasswordEdit()->text().isEmpty());
    EXPECT_FALSE(dlg->Button(CLoginDlg::IDC_RECODE)->isVisible());
}

TEST_F(LoginDlgTest, KeysButtonsAndLinks)
{
    QStringList opened;
    SetBrowserOpenerForTests([&](const QString& url) {
        opened << url;
        return true;
    });
    auto dlg = makeDialog();
    dlg->show();
    QTest::keyClick(dlg->UserEdit(), Qt::Key_Escape);
    EXPECT_TRUE(dlg->isVisible());

    QTest::mouseClick(dlg->Button(CLoginDlg::IDC_REGISTER), Qt::LeftButton);
    QTest::mouseClick(dlg->Button(CLoginDlg::IDC_FORGET), Qt::LeftButton);
    const QString site = QString::fromStdString(s_service->base());
    EXPECT_EQ(opened, (QStringList{site + "/register?chc=c42", site + "/getpass"}));
    EXPECT_TRUE(boxes.isEmpty());

    // A desktop that cannot open the address: a box shows it, so it can be copied.
    SetBrowserOpenerForTests([&](const QString& url) {
        opened << url;
        return false;
    });
    QTest::mouseClick(dlg->Button(CLoginDlg::IDC_FORGET), Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.takeLast().endsWith("\n" + site + "/getpass"));

    QTest::mouseClick(dlg->Button(CLoginDlg::IDC_CLOSE), Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return panel.has(FrameMessage::PanelMessage, Command::Exit); }));
    EXPECT_EQ(dlg->size(), QSize(294, 502));
    EXPECT_EQ(dlg->Button(CLoginDlg::IDC_LOGIN)->pos(), QPoint(96, 315));
    EXPECT_EQ(dlg->Button(CLoginDlg::IDC_LOGIN)->toolTip(), "登录");
    SetBrowserOpenerForTests({});
}

TEST_F(LoginDlgTest, TabFollowsTheDialogAndEnterLogsInFromEveryStop)
{
    auto dlg = makeDialog();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    const auto order = [&] {
        std::vector<QWidget*> seen;
        dlg->UserEdit()->setFocus();
        for (int i = 0; i < 7; ++i) {
            seen.push_back(dlg->focusWidget());
            QTest::keyClick(dlg->focusWidget(), Qt::Key_Tab);
        }
        return seen;
    };
    QWidget* login = dlg->Button(CLoginDlg::IDC_LOGIN);
    EXPECT_EQ(order(),
              (std::vector<QWidget*>{dlg->UserEdit(), dlg->PasswordEdit(), dlg->RememberBox(),
                                     dlg->AutoBox(), login, dlg->UserEdit(), dlg->PasswordEdit()}));

    // Enter on any stop starts the login (a wrong password: it fails and comes back).
    dlg->UserEdit()->setText(QStringLiteral("demo"));
    for (QWidget* stop : std::vector<QWidget*>{dlg->RememberBox(), dlg->AutoBox(), login}) {
        dlg->PasswordEdit()->setText(QStringLiteral("wrong"));
        const std::size_t before = results.size();
        QTest::keyClick(stop, Qt::Key_Return);
        ASSERT_TRUE(PumpUntil([&] { return results.size() > before; })) << stop;
    }
}
