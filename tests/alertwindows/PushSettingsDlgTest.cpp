/*
 * Exercises the push settings page, reached through the settings dialog, against local HTTP
 * servers that record what they receive. One test sends test messages with unsaved fields and
 * checks the answer shown. One checks OK's validation, the saved file's permissions and reloading.
 * One runs a local quote service so that a real limit alert flows from the watch-list model to the
 * enabled push targets and into the alert history. Settings live in Set/Push.ini under the
 * fixture's folder, the path pushIni builds.
 */
#include "AlertWindowsFixture.h"

#include "client/core/push/PushSettings.h"
#include "client/windows/AlertHistoryDlg.h"
#include "client/windows/AlertOptionsDlg.h"
#include "client/windows/PushSettingsDlg.h"
#include "client/windows/SetDlg.h"
#include "controls/LinkFontCtrl.h"
#include "tests/support/ServiceProcess.h"
#include "tests/support/TestHttpServer.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <json/json.h>

#include <sys/stat.h>

namespace {

// 系统设置 → 预警选项… → 手机推送…, as the trader gets there.
CPushSettingsDlg& openPushPage(FrameFixture& f)
{
    // Each step clicks, at a point inside it, every link control whose id or target matches; the
    // next page is then expected to exist.
    auto& settings = *static_cast<CSetDlg*>(f.windows.settings->Widget());
    for (auto* l : settings.findChildren<CLinkFontCtrl*>())
        if (l->Id() == CSetDlg::IDC_ALERT_OPTIONS)
            QTest::mouseClick(l, Qt::LeftButton, {}, QPoint(5, 5));
    CAlertOptionsDlg* options = settings.AlertOptions();
    // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
    // void; a null here still fails the test.
    EXPECT_NE(options, nullptr);
    for (auto* l : options->findChildren<CLinkFontCtrl*>())
        if (l->Target() == QStringLiteral("meridex:push-settings"))
            QTest::mouseClick(l, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_NE(options->PushPage(), nullptr);
    return *options->PushPage();
}

std::string pushIni(FrameFixture& f)
{
    return f.folder.path() + "/Set/Push.ini";
}

} // namespace

// 测试 sends with what the fields hold now (not yet saved) and shows the service's answer,
// whether it accepts, refuses or never answers.
TEST(PushSettingsDlg, TestSendsWithTheFieldsAndShowsTheAnswer)
{
    FrameFixture f("WarnSet.bIconCheck=0");
    CPushSettingsDlg& dlg = openPushPage(f);
    ASSERT_TRUE(dlg.isVisible());
    for (int row = 0; row < dlg.List()->count(); ++row)
        EXPECT_EQ(dlg.List()->item(row)->checkState(), Qt::Unchecked);
    // One try of 500 ms keeps the stalled case short; the wait below allows up to 10 s for each
    // answer.
    PushTiming quick;
    quick.tries = 1;
    quick.tryMs = 500;
    dlg.SetTestTiming(quick);

    TestHttpServer server;
    server.reply("/ok", R"({"errcode":0,"errmsg":"ok"})");
    server.reply("/sign", R"({"errcode":310000,"errmsg":"sign not match"})");
    server.stall("/stall");
    const struct
    {
        std::string path;
        std::string answer;
    } cases[] = {
        {"/ok", "发送成功：HTTP 200 errcode=0 errmsg=ok"},
        {"/sign", "发送失败：HTTP 200 errcode=310000 errmsg=sign not match"},
        {"/stall", "发送失败：超时，没有应答"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        dlg.UrlEdit()->setText(
            QString::fromStdString(server.url() + c.path + "?access_token=t0k3n"));
        dlg.KeyEdit()->setText(QStringLiteral("SECmysecret"));
        EXPECT_EQ(dlg.KeyEdit()->echoMode(), QLineEdit::Password);
        // The button stays disabled while the send is in flight and comes back once an acceptance,
        // a refusal or the timeout ends it.
        QTest::mouseClick(dlg.TestButton(), Qt::LeftButton);
        EXPECT_FALSE(dlg.TestButton()->isEnabled());
        ASSERT_TRUE(WaitFor([&] { return dlg.TestButton()->isEnabled(); }, 10000));
        EXPECT_EQ(dlg.Answer()->text().toStdString(), c.answer);
        const auto sent = server.requestsTo(c.path);
        ASSERT_EQ(sent.size(), 1u);
        // The URL's own query must survive and the request gains exactly one sign parameter; the
        // body text must start with the test-message prefix, checked with rfind at position 0.
        EXPECT_EQ(sent[0].params.find("access_token")->second, "t0k3n");
        EXPECT_EQ(sent[0].params.count("sign"), 1u);
        Json::Value body;
        ASSERT_TRUE(Json::Reader().parse(sent[0].body, body));
        EXPECT_EQ(body["text"]["content"].asString().rfind("【股票预警】测试消息\n", 0), 0u);
    }
    // Testing saves nothing.
    EXPECT_FALSE(std::filesystem::exists(pushIni(f)));
    dlg.OnCancel();
}

// OK keeps every service's fields in a file of the owner's alone; a service turned on that
// could not send says why and nothing is saved.
TEST(PushSettingsDlg, OkSavesPrivatelyAndRefusesAServiceThatCannotSend)
{
    FrameFixture f("WarnSet.bIconCheck=0");
    BoxRecorder boxes;
    CPushSettingsDlg& dlg = openPushPage(f);
    // Selecting a kind fills in its default URL; turning it on with no key makes OK refuse with
    // one message box, keep the dialog open and write no file.
    dlg.Select(PushKind::Bark);
    EXPECT_EQ(dlg.UrlEdit()->text(), QStringLiteral("https://api.day.app"));
    dlg.List()->item(static_cast<int>(PushKind::Bark))->setCheckState(Qt::Checked);
    dlg.OnOK();
    ASSERT_EQ(boxes.texts, std::vector<std::string>{"Bark：请填写设备 Key"});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(std::filesystem::exists(pushIni(f)));

    // The key is typed while the first kind is selected and must still be in that kind's fields
    // after switching to the second kind, whose page hides the key edit.
    dlg.KeyEdit()->setText(QStringLiteral("mydevicekey"));
    dlg.Select(PushKind::WeCom);
    EXPECT_FALSE(dlg.KeyEdit()->isVisible());
    dlg.UrlEdit()->setText(
        QStringLiteral("https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=k"));
    dlg.OnOK();
    EXPECT_FALSE(dlg.isVisible());
    struct stat st
    {
    };
    ASSERT_EQ(::stat(pushIni(f).c_str(), &st), 0);
    // Mode 0600: read and write for the owner, nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const PushSettings saved = PushSettings::Load(pushIni(f));
    EXPECT_EQ(saved[PushKind::Bark], (PushTarget{true, "https://api.day.app", "mydevicekey"}));
    EXPECT_EQ(saved[PushKind::WeCom].url, "https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=k");
    EXPECT_FALSE(saved[PushKind::WeCom].enabled);

    // The next opening shows what is saved.
    dlg.Open();
    EXPECT_EQ(dlg.List()->item(static_cast<int>(PushKind::Bark))->checkState(), Qt::Checked);
    dlg.Select(PushKind::Bark);
    EXPECT_EQ(dlg.KeyEdit()->text(), QStringLiteral("mydevicekey"));
    dlg.OnCancel();
}

// A quote of the local service fires an alert: the pop-up opens at once, each service turned
// on gets the alert, and one that refuses is recorded as a failed push in the history.
TEST(PushSettingsDlg, AFiredAlertIsPushedAndAFailedPushIsInTheHistory)
{
    ServiceProcess service;
    ASSERT_TRUE(service.running());
    auto http = service.client();
    TestHttpServer hook;
    hook.reply("/json", "");
    hook.reply("/refuse", "forbidden", 403);
    FrameFixture f("WarnSet.bIconCheck=0;WarnSet.bSoundCheck=0");
    PushSettings settings = PushSettings::Defaults();
    // Here the third field of a target is sent as a request header, as the X-Hook-Token check
    // below shows; the refusing target's key sits in its URL query.
    settings[PushKind::Json] = {true, hook.url() + "/json", "X-Hook-Token: abc123"};
    settings[PushKind::WeCom] = {true, hook.url() + "/refuse?key=wecom-secret-key", ""};
    ASSERT_TRUE(settings.Save(pushIni(f)));

    f.model().SetSelfStocks("600000");
    // The line the watch-list page builds from the service's reply.
    Json::Value q;
    // Each call fetches the quote, keeps it in q for the limit price and the expected pushed
    // price, and joins the six fields with "|" in the model's order.
    auto feed = [&] {
        Json::Value quote;
        auto reply = http->Get("/soft/quotes?codes=600000");
        ASSERT_TRUE(reply);
        ASSERT_TRUE(Json::Reader().parse(reply->body, quote));
        q = quote["quotes"][0];
        std::string line;
        for (const char* field : {"code", "name", "price", "change", "volumeratio", "turnover"})
            line += (line.empty() ? "" : "|") + q[field].asString();
        f.model().RefreshSelfStockInfo(line);
    };
    // The first feed sets the stock's baseline; the admin call then moves the service's price to
    // prevclose × 1.1 at two places (10.00 gives 11.00), and the second feed fires the limit
    // alert.
    feed();
    char limit[32];
    std::snprintf(limit, sizeof limit, "%.2f", std::stod(q["prevclose"].asString()) * 1.1);
    ASSERT_TRUE(http->Post(std::string("/admin/quotes?code=600000&price=") + limit));
    feed();
    EXPECT_EQ(f.model().Warnings().lstWarningDlg().size(), 1u);

    // The pop-up count is checked at once, while the push is polled for, up to 10 s.
    ASSERT_TRUE(WaitFor([&] { return hook.requestsTo("/json").size() == 1; }, 10000));
    const auto sent = hook.requestsTo("/json")[0];
    EXPECT_EQ(sent.headers.find("X-Hook-Token")->second, "abc123");
    Json::Value body;
    ASSERT_TRUE(Json::Reader().parse(sent.body, body));
    EXPECT_EQ(body["alerts"][0]["code"].asString(), "600000");
    EXPECT_EQ(body["alerts"][0]["text"].asString(), "涨停");
    EXPECT_EQ(body["alerts"][0]["price"].asString(), q["price"].asString());
    EXPECT_TRUE(body["urgent"].asBool());

    f.windows.history->ShowAgain();
    auto& history = *static_cast<CAlertHistoryDlg*>(f.windows.history->Widget());
    auto how = [&](int row) {
        // Column 6 holds how each alert was delivered; a missing cell reads as an empty string.
        QTableWidgetItem* item = history.Table()->item(row, 6);
        return item ? item->text().toStdString() : std::string();
    };
    // The refusal is final at once (no retry for a 403); the history shows it.
    ASSERT_TRUE(WaitFor(
        [&] {
            // Each try reopens the history and lets its pending loads finish, Waiting() reaching
            // 0, before counting the two rows.
            f.windows.history->ShowAgain();
            WaitFor([&] { return history.Waiting() == 0; }, 1000);
            return history.Table()->rowCount() == 2;
        },
        15000));
    std::vector<std::string> hows{how(0), how(1)};
    // The two rows may come in either order, so they are sorted before being compared.
    std::sort(hows.begin(), hows.end());
    EXPECT_EQ(hows[0], "弹窗、手机推送");
    EXPECT_EQ(hows[1], "推送失败：企业微信机器人，HTTP 403 forbidden");
    // The refusing target's key must not appear anywhere in the history text.
    for (const std::string& text : hows)
        EXPECT_EQ(text.find("wecom-secret-key"), std::string::npos);
    history.hide();
}
