/*
 * Drives a frame fixture through muting a stock from its alert pop-up and then lifting the mute
 * from the alert settings dialog. Quote lines go in through the model, and the pop-up's action
 * line is clicked at its mute area. The model's MuteOf record is checked after each step. The same
 * limit line is fed again after muting and again after lifting, so the only difference between no
 * pop-up and one pop-up is the mute.
 */
#include "AlertWindowsFixture.h"

#include "client/windows/MuteNotice.h"
#include "client/windows/WarnSetDlg.h"
#include "client/windows/WarningActions.h"
#include "client/windows/WarningDlg.h"

#include <QPointer>
#include <QTest>

TEST(MuteFromAlert, ThePopupsLinkMutesTheStockAndTheAlertSettingsDialogLiftsIt)
{
    FrameFixture f("WarnSet.bIconCheck=0;WarnSet.bSoundCheck=0");
    f.model().SetSelfStocks("600000|000001");
    // A base line, then price 11.00 with a change of 10.00: the same pair FireLimitAlerts uses,
    // which fires one limit alert.
    f.model().RefreshSelfStockInfo("600000|浦发银行|10.00|0.10|1.0|0.5");
    f.model().RefreshSelfStockInfo("600000|浦发银行|11.00|10.00|1.0|0.5");
    Settle();
    auto popups = f.frame->findChildren<CWarningDlg*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(popups.size(), 1);
    // QPointer turns null when the pop-up is deleted, which is how its closing is observed.
    QPointer<CWarningDlg> popup = popups.front();
    auto* line = popup->findChild<CWarningActions*>();
    ASSERT_NE(line, nullptr);
    ASSERT_FALSE(line->MuteRect().isEmpty());
    QTest::mouseClick(line, Qt::LeftButton, {}, line->MuteRect().center());
    EXPECT_TRUE(WaitFor([&] { return popup.isNull(); })) << "the muted stock's pop-up closes";
    ASSERT_NE(f.model().MuteOf("600000"), nullptr);

    // Silent now, though quiet would have ended after a changed condition.
    f.model().ClearConditions("浦发银行");
    f.model().RefreshSelfStockInfo("600000|浦发银行|11.00|10.00|1.0|0.5");
    Settle();
    EXPECT_TRUE(f.model().Warnings().lstWarningDlg().empty());

    // The alert settings dialog shows the mute; 解除 lifts it.
    f.frame->ShowWarningSetDlg("浦发银行|11.00");
    auto& dlg = *static_cast<CWarnSetDlg*>(f.windows.warnSet->Widget());
    auto* notice = dlg.findChild<CMuteNotice*>();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->Text().startsWith(QStringLiteral("今日不再提醒，至 12-14 09:30")))
        << notice->Text().toStdString(); // muted on Friday 12-11: Monday's open
    QTest::mouseClick(notice, Qt::LeftButton, {}, notice->LiftRect().center());
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(f.model().MuteOf("600000"), nullptr);
    f.model().RefreshSelfStockInfo("600000|浦发银行|11.00|10.00|1.0|0.5");
    Settle();
    EXPECT_EQ(f.model().Warnings().lstWarningDlg().size(), 1u);

    // Another stock's page shows no notice.
    f.frame->ShowWarningSetDlg("平安银行|12.00");
    EXPECT_FALSE(notice->isVisible());
    dlg.OnClose();
}
