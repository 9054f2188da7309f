/*
 * Fires several limit alerts at once and checks where their pop-ups go, with stacking on and off.
 * With WarnSet.bStackPopups=1 the pop-ups form a column at the bottom right of the primary
 * screen's work area, as many as fit. The rest wait behind the newest pop-up's more line. Without
 * the flag, the three pop-ups checked share one place.
 */
#include "AlertWindowsFixture.h"

#include "client/windows/WarningActions.h"
#include "client/windows/WarningDlg.h"

#include <QPointer>
#include <QScreen>
#include <QTest>

namespace {

CWarningActions& actionsOf(CWarningDlg* dlg)
{
    return *dlg->findChild<CWarningActions*>();
}

// `count` watched stocks, each reaching its limit: one limit alert each, in code order.
void FireLimitAlerts(FrameFixture& f, int count)
{
    // Codes run from 600100 upward and names from 股票1, so stock i is 600100+i named 股票(i+1); each
    // gets the base line and then the limit line.
    std::string list;
    for (int i = 0; i < count; ++i)
        list += (i ? "|" : "") + std::to_string(600100 + i);
    f.model().SetSelfStocks(list);
    for (int i = 0; i < count; ++i) {
        const std::string code = std::to_string(600100 + i);
        const std::string name = "股票" + std::to_string(i + 1);
        f.model().RefreshSelfStockInfo(code + "|" + name + "|10.00|0.10|1.0|0.5");
        f.model().RefreshSelfStockInfo(code + "|" + name + "|11.00|10.00|1.0|0.5");
    }
    Settle();
}

} // namespace

TEST(StackedPopups, ColumnFromTheCornerUpwardThenTheNewestPagesThroughTheRest)
{
    FrameFixture f("WarnSet.bIconCheck=0;WarnSet.bSoundCheck=0;WarnSet.bStackPopups=1");
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // For example, a work area 1000 high gives 850 / 126 = 6, plus 1, so 7 pop-ups open out of 9
    // alerts fired.
    const int fit = (work.height() - 150) / 126 + 1; // the column's first slot and those above
    FireLimitAlerts(f, fit + 2);

    auto popups = OpenPopups(*f.frame);
    ASSERT_EQ(static_cast<int>(popups.size()), fit);
    for (std::size_t i = 0; i < popups.size(); ++i) {
        EXPECT_EQ(popups[i]->x(), work.left() + work.width() - 200);
        EXPECT_TRUE(work.contains(popups[i]->geometry())) << i;
        if (i > 0) {
            // Each pop-up must lie wholly above the one before it; QRect::bottom() is its last
            // row, so rects that touch without overlapping still pass.
            EXPECT_LT(popups[i]->geometry().bottom(), popups[i - 1]->geometry().top()) << i;
        }
    }
    EXPECT_EQ(popups[0]->y(), work.top() + work.height() - 150);
    EXPECT_EQ(actionsOf(popups.back()).MoreText(), "还有 2 条预警");
    EXPECT_EQ(actionsOf(popups.front()).MoreWaiting(), 0);

    // Opening the line shows the next waiting alert in the newest pop-up.
    CWarningActions& line = actionsOf(popups.back());
    QTest::mouseClick(&line, Qt::LeftButton, {}, line.MoreRect().center());
    EXPECT_TRUE(WaitFor([&] { return line.MoreWaiting() == 1; }));
    // With 7 open, the first waiting alert is 股票8; closing the bottom pop-up later opens the last
    // one, 股票9, at the top.
    EXPECT_EQ(popups.back()->Name(), QStringLiteral("股票%1").arg(fit + 1));

    // Closing the bottom one: the others close up, the last waiting alert opens on top.
    QPointer<CWarningDlg> bottom = popups.front();
    const QRect bottomPlace = bottom->geometry();
    bottom->CloseButton().click();
    EXPECT_TRUE(WaitFor([&] { return bottom.isNull(); }));
    popups = OpenPopups(*f.frame);
    ASSERT_EQ(static_cast<int>(popups.size()), fit);
    EXPECT_EQ(popups.front()->geometry().topLeft(), bottomPlace.topLeft());
    EXPECT_EQ(popups.back()->Name(), QStringLiteral("股票%1").arg(fit + 2));
    for (CWarningDlg* dlg : popups)
        EXPECT_EQ(actionsOf(dlg).MoreWaiting(), 0);
}

TEST(StackedPopups, OffByDefault)
{
    FrameFixture f("WarnSet.bIconCheck=0;WarnSet.bSoundCheck=0");
    FireLimitAlerts(f, 3);
    const auto popups = OpenPopups(*f.frame);
    ASSERT_EQ(popups.size(), 3u);
    EXPECT_EQ(popups[0]->geometry(), popups[2]->geometry());
}
