/*
 * Tests pop-up stacking at two levels: StackPlaces as a function from a work area, obstacles and
 * box sizes to positions, and WarningQueue with stacking switched on. StackPopups creates one
 * StackPopup per id, which writes its position, name, waiting count and action handler into a
 * Shown kept in the factory's map. Tests read each pop-up's state by id, see its destruction
 * through alive, and press its buttons by calling act. The default area is 1280 by 400 and holds
 * exactly two small pop-ups, so the third and later alerts wait.
 */
#include "client/core/alerts/PopupStack.h"
#include "client/core/alerts/WarningQueue.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using Tops = std::vector<int>;

// A pop-up whose state the test reads: where it is, what it shows, what waits behind it.
struct Shown
{
    int top = 0;
    std::string name;
    int more = 0;
    bool alive = true;
    // Holds a copy of the handler the queue installs; calling it plays a button press.
    std::function<void(IAlertPopup::Action)> act;
};

struct StackPopup : IAlertPopup
{
    // The reference points into StackPopups::shown. std::map nodes do not move on insertion, so it
    // stays valid as later ids are added.
    explicit StackPopup(Shown& s) : s(s) {}
    // The Shown outlives its pop-up, so after ClosePopup a test can still see that the pop-up was
    // destroyed.
    ~StackPopup() override { s.alive = false; }
    void Place(int, int top, int, int) override { s.top = top; }
    void SetTexts(const std::string& name, const std::string&, const std::string&) override
    {
        s.name = name;
    }
    void ShowAndActivate() override {}
    void SetMoreWaiting(int count) override { s.more = count; }
    void SetActionHandler(std::function<void(Action)> handler) override { s.act = handler; }
    Shown& s;
};

struct StackPopups : IPopupFactory
{
    std::unique_ptr<IAlertPopup> CreatePopup(int nId) override
    {
        // operator[] creates the Shown for a new id, so every created pop-up has an entry keyed by
        // its id.
        return std::make_unique<StackPopup>(shown[nId]);
    }
    WorkArea QueryWorkArea() override { return area; }
    std::vector<WorkArea> Obstacles() override { return obstacles; }
    WorkArea area{0, 0, 1280, 400}; // room for two pop-ups
    std::vector<WorkArea> obstacles;
    std::map<int, Shown> shown;
};

struct NoTray : ITrayFlash
{
    void AlertsWaiting(bool) override {}
};
struct NoSound : IAlertSound
{
    void Play(const std::string&) override {}
};

struct StackedQueueTest : ::testing::Test
{
    // Stacking is on before any delivery; one test turns it off again.
    StackedQueueTest() { queue.SetStacking(true); }

    void deliver(const std::string& name, const std::string& code = "600000")
    {
        WarningMsgInfo msg{name, "涨停", "2026-03-09   09:35"};
        msg.strCode = code;
        queue.DeliverAlert(msg);
    }

    StackPopups popups;
    NoTray tray;
    NoSound sound;
    WarningQueue queue{popups, tray, sound};
};

} // namespace

TEST(PopupStackTest, PlacesFromTheCornerUpwardClearOfObstacles)
{
    const WorkArea screen{0, 0, 1280, 990};
    const PopupBox small{175, 120};
    const PopupBox queued{201, 117};
    const WorkArea ticker{1030, 890, 1255, 914};
    struct Case
    {
        const char* what;
        WorkArea area;
        std::vector<WorkArea> obstacles;
        std::vector<PopupBox> boxes;
        Tops tops;
    };
    // The expected tops put the first box's bottom 30 above the area's bottom and each next box 6
    // above the previous top: 990−30−120 = 840 and 840−6−120 = 714. Above the ticker it is
    // 890−6−120 = 764. With the second obstacle, 764 would overlap 700–770, so the box goes to
    // 700−6−120 = 574. A box that would start above the area's top is left out: 400 gives 250 and
    // 124, and 100 gives none.
    const Case cases[] = {
        {"column", screen, {}, {small, small, small}, {840, 714, 588}},
        {"mixed sizes", screen, {}, {queued, small}, {840, 714}},
        {"above the ticker", screen, {ticker}, {small, small}, {764, 638}},
        {"obstacle beside the column", screen, {{0, 0, 500, 990}}, {small}, {840}},
        {"two obstacles in a row", screen, {ticker, {1000, 700, 1280, 770}}, {small}, {574}},
        {"only what fits", {0, 0, 1280, 400}, {}, {small, small, small}, {250, 124}},
        {"nothing fits", {0, 0, 1280, 100}, {}, {small}, {}},
        {"work area not at the origin", {1280, 24, 2560, 1024}, {}, {small}, {874}},
    };
    for (const Case& c : cases) {
        const auto places = StackPlaces(c.area, c.obstacles, c.boxes);
        Tops tops;
        for (const PopupPlace& p : places) {
            // Every box's left edge is 200 left of the area's right edge whatever its width, e.g.
            // 1080 on the 1280-wide screen.
            EXPECT_EQ(p.left, c.area.right - 200) << c.what;
            tops.push_back(p.top);
        }
        EXPECT_EQ(tops, c.tops) << c.what;
    }
}

TEST_F(StackedQueueTest, AlertsThatDoNotFitWaitBehindTheNewestPopup)
{
    for (const char* name : {"甲", "乙", "丙", "丁"})
        deliver(name);
    auto& shown = popups.shown;
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].top, 250);
    EXPECT_EQ(shown[1].top, 124);
    EXPECT_EQ(shown[0].more, 0);
    // Only the newest pop-up counts the two alerts waiting behind it; the older one shows 0.
    EXPECT_EQ(shown[1].more, 2);
    ASSERT_EQ(queue.lstWaitingDlg().size(), 2u);

    // The newest pages through the waiting ones.
    shown[1].act(IAlertPopup::Action::ShowNext);
    EXPECT_EQ(shown[1].name, "丙");
    EXPECT_EQ(shown[1].more, 1);

    // Closing the bottom one closes the column up and lets the next waiting one in.
    EXPECT_EQ(queue.ClosePopup(0), 1);
    EXPECT_FALSE(shown[0].alive);
    EXPECT_EQ(shown[1].top, 250);
    ASSERT_EQ(shown.count(2), 1u);
    EXPECT_EQ(shown[2].name, "丁");
    EXPECT_EQ(shown[2].top, 124);
    EXPECT_EQ(shown[1].more, 0);
    EXPECT_EQ(shown[2].more, 0);
    EXPECT_TRUE(queue.lstWaitingDlg().empty());

    // Nothing waits: the line does nothing.
    shown[2].act(IAlertPopup::Action::ShowNext);
    EXPECT_EQ(shown[2].name, "丁");
}

TEST_F(StackedQueueTest, MutingFromAPopupDropsThatStocksWaitingAlerts)
{
    std::vector<std::string> muted;
    // The handler records the code it was called with, so the test can check it ran exactly once.
    queue.SetMuteHandler([&muted](const WarningMsgInfo& m) { muted.push_back(m.strCode); });
    deliver("甲", "600000");
    deliver("乙", "000001");
    deliver("甲", "600000");
    deliver("乙", "000001");
    ASSERT_EQ(queue.lstWaitingDlg().size(), 2u);
    // Pop-up 0 shows 600000, so muting it drops the waiting 600000 alert and leaves the 000001
    // one.
    popups.shown[0].act(IAlertPopup::Action::MuteToday);
    EXPECT_EQ(muted, std::vector<std::string>{"600000"});
    ASSERT_EQ(queue.lstWaitingDlg().size(), 1u);
    EXPECT_EQ(queue.lstWaitingDlg().front().msg.strCode, "000001");
    EXPECT_EQ(popups.shown[1].more, 1);
    // A closed pop-up's late action finds nothing.
    auto late = popups.shown[0].act;
    queue.ClosePopup(0);
    late(IAlertPopup::Action::MuteToday);
    EXPECT_EQ(muted.size(), 1u);
}

TEST_F(StackedQueueTest, SwitchingStackingOffOpensTheWaitingAlerts)
{
    for (const char* name : {"甲", "乙", "丙"})
        deliver(name);
    ASSERT_EQ(queue.lstWaitingDlg().size(), 1u);
    queue.SetStacking(false);
    EXPECT_TRUE(queue.lstWaitingDlg().empty());
    ASSERT_EQ(popups.shown.size(), 3u);
    EXPECT_EQ(popups.shown[2].name, "丙");
    EXPECT_EQ(popups.shown[2].top, 250); // the classic place
    EXPECT_EQ(popups.shown[1].more, 0);
}

TEST_F(StackedQueueTest, TheTickerIsKeptClearOf)
{
    // A taller area and the same ticker rectangle as in the StackPlaces table give the same 764.
    popups.area = {0, 0, 1280, 990};
    popups.obstacles = {{1030, 890, 1255, 914}};
    deliver("甲");
    EXPECT_EQ(popups.shown[0].top, 764);
}
