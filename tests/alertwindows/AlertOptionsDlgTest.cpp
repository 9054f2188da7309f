/*
 * Tests the alert options dialog as it is opened from the settings dialog's link. OK hands the
 * choices to the frame model and to Set.ini, and Cancel leaves both as they were. A Set.ini that
 * cannot be written keeps the dialog open with the user's choices. The notification switch belongs
 * to the settings dialog, and an options OK that comes after it must keep its value.
 */
#include "AlertWindowsFixture.h"

#include "client/windows/AlertOptionsDlg.h"
#include "client/windows/SetDlg.h"
#include "controls/LinkFontCtrl.h"

#include <QCheckBox>
#include <QSpinBox>
#include <QTest>

#include <sys/stat.h>

namespace {

// Finds the link whose Id is IDC_ALERT_OPTIONS among the settings dialog's children and clicks it;
// the settings dialog then holds the options dialog it opened.
CAlertOptionsDlg& openFromSettings(FrameFixture& f)
{
    auto& settings = *static_cast<CSetDlg*>(f.windows.settings->Widget());
    CLinkFontCtrl* link = nullptr;
    for (auto* l : settings.findChildren<CLinkFontCtrl*>())
        if (l->Id() == CSetDlg::IDC_ALERT_OPTIONS)
            link = l;
    EXPECT_NE(link, nullptr);
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_NE(settings.AlertOptions(), nullptr);
    return *settings.AlertOptions();
}

} // namespace

TEST(AlertOptionsDlg, OpensFromTheSettingsDialogWithTheDefaultsAndOkTakesEffect)
{
    FrameFixture f("WarnSet.bIconCheck=0");
    CAlertOptionsDlg& dlg = openFromSettings(f);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.Chosen(), AlertOptions{});
    // The default quiet period is 480 minutes.
    EXPECT_EQ(dlg.QuietMinutes()->value(), 480);

    dlg.QuietMinutes()->setValue(30);
    dlg.PerCondition()->click();
    dlg.StackPopups()->click();
    dlg.OnOK();
    EXPECT_FALSE(dlg.isVisible());
    // The first field is the quiet minutes; the other three follow from the two clicks.
    const AlertOptions chosen{30, 1, 0, 1};
    // The model takes the choices after OK returns, so the test waits for them.
    EXPECT_TRUE(WaitFor([&] { return f.model().Options() == chosen; }));
    EXPECT_TRUE(f.model().Warnings().Stacking());
    EXPECT_EQ(Ini::ReadInt(f.setIni(), "WarnSet", "nQuietMinutes", 0), 30);

    // Cancel leaves Set.ini alone; the next opening shows what is saved.
    dlg.Open();
    dlg.LimitAlways()->click();
    dlg.OnCancel();
    EXPECT_EQ(AlertOptions::Load(f.setIni()), chosen);
    dlg.Open();
    EXPECT_EQ(dlg.Chosen(), chosen);
    dlg.OnCancel();
}

// A Set.ini that cannot be written: OK says so and the dialog stays open with the choices.
TEST(AlertOptionsDlg, OkThatCannotWriteSaysSoAndStaysOpen)
{
    FrameFixture f("WarnSet.bIconCheck=0");
    BoxRecorder boxes;
    CAlertOptionsDlg& dlg = openFromSettings(f);
    dlg.QuietMinutes()->setValue(30);
    // Set.ini is made read-only for the OK and made writable again right after, so that the second
    // OK can save.
    ASSERT_EQ(::chmod(f.setIni().c_str(), 0400), 0);
    dlg.OnOK();
    ::chmod(f.setIni().c_str(), 0600);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"设置保存失败，请检查Set.ini是否可写！"});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.QuietMinutes()->value(), 30);
    // The failed save also leaves the model's options unchanged.
    EXPECT_EQ(f.model().Options().nQuietMinutes, 480);
    dlg.OnOK();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(Ini::ReadInt(f.setIni(), "WarnSet", "nQuietMinutes", 0), 30);
}

// Desktop notifications are chosen in the settings dialog beside the other ways of announcing;
// the alert options dialog, opened before that OK and confirmed after it, leaves them as chosen.
TEST(AlertOptionsDlg, NotificationsAreTheSettingsDialogsAndSurviveTheOptionsOk)
{
    FrameFixture f("WarnSet.bIconCheck=0");
    auto& settings = *static_cast<CSetDlg*>(f.windows.settings->Widget());
    QCheckBox* notify = settings.CheckBox(CSetDlg::IDC_NOTIFY);
    ASSERT_NE(notify, nullptr);
    EXPECT_FALSE(notify->isChecked());
    CAlertOptionsDlg& options = openFromSettings(f);
    // The settings OK comes between the opening and the OK of the options dialog; the later
    // options OK must not write back the notification value it held when it was opened.
    notify->click();
    settings.OnOK();
    EXPECT_TRUE(WaitFor([&] { return f.model().Options().bNotifyCheck == 1; }));
    options.StackPopups()->click();
    options.OnOK();
    EXPECT_TRUE(WaitFor([&] { return f.model().Options().bStackPopups == 1; }));
    EXPECT_EQ(f.model().Options().bNotifyCheck, 1);
    EXPECT_EQ(Ini::ReadInt(f.setIni(), "WarnSet", "bNotifyCheck", 0), 1);
}
