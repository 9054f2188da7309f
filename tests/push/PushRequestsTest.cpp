/*
 * Checks the pure functions between alerts and the network, with no server involved. NoteOfAlerts
 * turns alerts into a title, a body and an urgent flag. BuildPushRequest turns a kind, a target, a
 * note and a millisecond time into an HttpRequest, or into a problem text. ReadPushReply turns an
 * HttpReply into ok, retry and a display text. MaskSecrets hides the target's token, key and
 * header values in any text shown. The tests are tables of cases with the exact strings each
 * service must get or produce.
 */
#include "client/core/push/PushRequests.h"

#include <json/json.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// A failed parse leaves the value null, and a null field reads as an empty string. A body that is
// not JSON therefore shows up as mismatched values, not as a crash.
Json::Value parse(const std::string& text)
{
    Json::Value json;
    Json::Reader().parse(text, json);
    return json;
}

PushAlert limitUp()
{
    // The limit-move flag is true, which makes any note that contains this alert urgent.
    return {"2026-12-11 10:31:05", "600000", "浦发银行", "涨停", "17.57", "10.00%", true};
}

PushAlert priceAbove()
{
    // Not a limit move, with the threshold in the alert text. A note holding only this alert is
    // not urgent.
    return {
        "2026-12-11 10:32:40", "000001", "平安银行", "价格达到：12.30", "12.30", "2.50%", false};
}

// The published example of DingTalk's signing: the same secret and time give this signature
// with any HMAC-SHA256 (checked with `openssl dgst -sha256 -hmac`).
TEST(PushRequests, DingTalkSignatureIsHmacSha256InBase64)
{
    // The same expected signature appears in the DingTalk case below in percent-encoded form, with
    // "/" as %2F and "=" as %3D.
    EXPECT_EQ(DingTalkSignature("SEC0123456789abcdef", 1700000000000),
              "TSZbRFUuvaSQaRKUpF970OPCb2/LcQAP3wOvwZIzBZk=");
}

TEST(PushRequests, EachServiceGetsItsOwnAddressAndBody)
{
    // The time is fixed so the signed DingTalk address is the same on every run.
    const PushNote note = NoteOfAlerts({limitUp()});
    const long long now = 1700000000000;
    // A DingTalk target with a secret gets timestamp and sign appended; without one its address is
    // left as it is. Bark's trailing slash does not double before "push". A ServerChan key of the
    // form sctp, digits, t picks a host built from those digits, so 987 gives 987.push.ft07.com. A
    // JSON target's key is a header line.
    const struct
    {
        PushKind kind;
        PushTarget target;
        std::string url;
        // Field path ("text.content") and the value it must hold.
        std::vector<std::pair<std::string, std::string>> fields;
    } cases[] = {
        {PushKind::DingTalk,
         {true, "https://oapi.dingtalk.com/robot/send?access_token=abcd1234",
          "SEC0123456789abcdef"},
         "https://oapi.dingtalk.com/robot/send?access_token=abcd1234&timestamp=1700000000000"
         "&sign=TSZbRFUuvaSQaRKUpF970OPCb2%2FLcQAP3wOvwZIzBZk%3D",
         {{"msgtype", "text"}, {"text.content", "【股票预警】" + note.title + "\n" + note.body}}},
        {PushKind::DingTalk,
         {true, "https://oapi.dingtalk.com/robot/send?access_token=abcd1234", ""},
         "https://oapi.dingtalk.com/robot/send?access_token=abcd1234",
         {{"msgtype", "text"}}},
        {PushKind::WeCom,
         {true, "https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=k-123", ""},
         "https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=k-123",
         {{"msgtype", "text"}, {"text.content", "【股票预警】" + note.title + "\n" + note.body}}},
        {PushKind::Bark,
         {true, "https://api.day.app/", "devicekey42"},
         "https://api.day.app/push",
         {{"device_key", "devicekey42"},
          {"title", "浦发银行 涨停"},
          {"body", note.body},
          {"level", "timeSensitive"},
          {"group", "股票预警"}}},
        {PushKind::ServerChan,
         {true, "https://sctapi.ftqq.com", "SCT12345abc"},
         "https://sctapi.ftqq.com/SCT12345abc.send",
         {{"title", "浦发银行 涨停"}}},
        {PushKind::ServerChan,
         {true, "https://sctapi.ftqq.com", "sctp987tABCdef"},
         "https://987.push.ft07.com/send/sctp987tABCdef.send",
         {{"title", "浦发银行 涨停"}}},
        {PushKind::Json,
         {true, "http://127.0.0.1:9/hook", "Authorization: Bearer t0ken"},
         "http://127.0.0.1:9/hook",
         {{"source", "MERIDEX"},
          {"title", "浦发银行 涨停"},
          {"alerts.0.code", "600000"},
          {"alerts.0.price", "17.57"},
          {"alerts.0.change", "10.00%"},
          {"alerts.0.limit_move", "true"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        HttpRequest request;
        std::string problem;
        // The problem text is streamed into the failure message, so a refused case shows its
        // reason.
        ASSERT_TRUE(BuildPushRequest(c.kind, c.target, note, now, request, problem)) << problem;
        EXPECT_EQ(request.url, c.url);
        EXPECT_TRUE(request.post);
        // Every service is posted JSON in UTF-8 with no cookies and no redirects followed,
        // whatever the kind.
        EXPECT_EQ(request.contentType, "application/json; charset=utf-8");
        EXPECT_FALSE(request.useCookies);
        EXPECT_EQ(request.maxRedirects, 0);
        const Json::Value body = parse(request.body);
        for (const auto& [path, value] : c.fields) {
            Json::Value v = body;
            std::size_t start = 0;
            // Walks a dotted path one part at a time; a part that starts with a digit indexes an
            // array. "alerts.0.code" becomes body["alerts"][0]["code"].
            while (start <= path.size()) {
                const auto dot = path.find('.', start);
                // For the last part dot is npos, so dot - start wraps to a huge count and substr
                // takes the rest of the path.
                const std::string part = path.substr(start, dot - start);
                v = std::isdigit(static_cast<unsigned char>(part[0]))
                        ? v[static_cast<Json::ArrayIndex>(std::stoi(part))]
                        : v[part];
                if (dot == std::string::npos)
                    break;
                start = dot + 1;
            }
            // asString turns the boolean limit_move into "true", which is how the table can list
            // it as a string.
            EXPECT_EQ(v.asString(), value) << path;
        }
        if (c.kind == PushKind::Json) {
            // The key of a JSON target becomes the one and only request header, exactly as
            // written.
            ASSERT_EQ(request.headers.size(), 1u);
            EXPECT_EQ(request.headers[0], "Authorization: Bearer t0ken");
        }
    }
}

TEST(PushRequests, AlertsThatWaitTogetherGoInOneMessage)
{
    // The alerts keep the order given: the 10:32 alert comes first in the body, even though it is
    // the later one.
    const PushNote note = NoteOfAlerts({priceAbove(), limitUp()});
    EXPECT_EQ(note.title, "2 条股票预警");
    EXPECT_EQ(note.body, "10:32 平安银行(000001) 价格达到：12.30  现价 12.30  涨跌幅 2.50%\n"
                         "10:31 浦发银行(600000) 涨停  现价 17.57  涨跌幅 10.00%");
    // One limit move is enough to make the whole note urgent.
    EXPECT_TRUE(note.urgent);
    EXPECT_FALSE(NoteOfAlerts({priceAbove()}).urgent);
}

TEST(PushRequests, SettingsThatCannotMakeARequestSayWhy)
{
    const PushNote note = TestNote("10:00");
    const struct
    {
        PushKind kind;
        PushTarget target;
        std::string problem;
    } cases[] = {
        {PushKind::DingTalk, {true, "", ""}, "请填写 Webhook 地址"},
        {PushKind::WeCom, {true, "ftp://example/x", ""}, "地址须以 http:// 或 https:// 开头"},
        {PushKind::WeCom, {true, "file:///etc/passwd", ""}, "地址须以 http:// 或 https:// 开头"},
        {PushKind::Bark, {true, "https://api.day.app", ""}, "请填写设备 Key"},
        {PushKind::Bark, {true, "", "key"}, "请填写服务器地址"},
        {PushKind::ServerChan, {true, "https://sctapi.ftqq.com", ""}, "请填写 SendKey"},
        {PushKind::ServerChan,
         {true, "https://sctapi.ftqq.com", "../admin"},
         "SendKey 只能含字母和数字"},
        {PushKind::Json, {true, "http://h/x", "no colon here"}, "请求头须写成“名称: 值”"},
        {PushKind::Json, {true, "http://h/x", "Bad Name: v"}, "请求头须写成“名称: 值”"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem + " " + c.target.url + " " + c.target.key);
        HttpRequest request;
        std::string problem;
        // The time is 0 because no case gets as far as signing. Each case must stop with exactly
        // the listed problem: missing address or key, a scheme other than http or https, a SendKey
        // with characters other than letters and digits, or a header without a colon or with a
        // space in its name.
        EXPECT_FALSE(BuildPushRequest(c.kind, c.target, note, 0, request, problem));
        EXPECT_EQ(problem, c.problem);
    }
}

TEST(PushRequests, RepliesAreReadAsEachServiceMeansThem)
{
    const PushTarget target{true, "http://127.0.0.1/hook?access_token=tok123456", "SECsecret99"};
    // A full reply has both replied and answered set. The cut case below has replied set without
    // answered, which stands for a body that ended early.
    auto answered = [](long status, std::string body) {
        HttpReply r;
        r.replied = r.answered = true;
        r.status = status;
        r.body = std::move(body);
        return r;
    };
    HttpReply timedOut;
    // A timeout and a connection failure carry no HTTP status. Both are worth another try, and the
    // failure's error text is appended after the fixed words.
    timedOut.timedOut = true;
    HttpReply refused;
    refused.error = "Couldn't connect to server";
    HttpReply cut;
    cut.replied = true;
    cut.status = 200;
    const struct
    {
        PushKind kind;
        HttpReply reply;
        bool ok;
        bool retry;
        std::string text;
    } cases[] = {
        {PushKind::DingTalk, answered(200, R"({"errcode":0,"errmsg":"ok"})"), true, false,
         "HTTP 200 errcode=0 errmsg=ok"},
        {PushKind::DingTalk, answered(200, R"({"errcode":310000,"errmsg":"sign not match"})"),
         false, false, "HTTP 200 errcode=310000 errmsg=sign not match"},
        {PushKind::DingTalk, answered(200, R"({"errcode":130101,"errmsg":"send too fast"})"), false,
         true, "HTTP 200 errcode=130101 errmsg=send too fast"},
        {PushKind::WeCom, answered(200, R"({"errcode":93000,"errmsg":"invalid webhook url"})"),
         false, false, "HTTP 200 errcode=93000 errmsg=invalid webhook url"},
        {PushKind::WeCom, answered(200, "<html>portal</html>"), false, false,
         "HTTP 200 应答不是 JSON"},
        {PushKind::Bark, answered(200, R"({"code":200,"message":"success"})"), true, false,
         "HTTP 200 code=200 message=success"},
        {PushKind::Bark, answered(400, R"({"code":400,"message":"failed to get device token"})"),
         false, false, "HTTP 400 code=400 message=failed to get device token"},
        {PushKind::ServerChan, answered(200, R"({"code":0,"message":"","data":{}})"), true, false,
         "HTTP 200 code=0"},
        {PushKind::ServerChan, answered(200, R"({"code":40001,"message":"bad pushkey"})"), false,
         false, "HTTP 200 code=40001 message=bad pushkey"},
        {PushKind::Json, answered(204, ""), true, false, "HTTP 204"},
        {PushKind::Json, answered(503, "busy"), false, true, "HTTP 503 busy"},
        {PushKind::Json, answered(429, ""), false, true, "HTTP 429"},
        {PushKind::Json, answered(403, "forbidden"), false, false, "HTTP 403 forbidden"},
        {PushKind::Json, timedOut, false, true, "超时，没有应答"},
        {PushKind::Json, refused, false, true, "无法连接：Couldn't connect to server"},
        {PushKind::Json, cut, false, true, "应答不完整"},
    };
    // The cases show each service's own rules. DingTalk errcode 0 is success and its rate-limit
    // code 130101 retries. A WeCom HTML page is not JSON and is not retried. ServerChan code 0
    // succeeds and its empty message is left out of the text. Generic 503 and 429 retry, while 403
    // does not.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const PushAnswer a = ReadPushReply(c.kind, target, c.reply);
        EXPECT_EQ(a.ok, c.ok);
        EXPECT_EQ(a.retry, c.retry);
        EXPECT_EQ(a.text, c.text);
    }
}

// A server that repeats the token or the secret back must not bring it into what the trader
// sees or the history keeps.
TEST(PushRequests, SecretsAreMaskedInEveryAnswer)
{
    const struct
    {
        PushTarget target;
        std::string text;
        std::string masked;
    } cases[] = {
        {{true, "https://oapi.dingtalk.com/robot/send?access_token=9f8e7d6c5b", "SECabcdef"},
         "token 9f8e7d6c5b or SECabcdef is wrong",
         "token *** or *** is wrong"},
        {{true, "https://hooks.example.com/services/T000/B000/XXXXXXXXXXXXXXXX", ""},
         "bad hook /services/T000/B000/XXXXXXXXXXXXXXXX",
         "bad hook /services/T000/B000/***"},
        {{true, "http://h/x", "X-Token: longsecretvalue"},
         "got longsecretvalue\nagain",
         "got *** again"},
        {{true, "https://api.day.app", "k1"}, "device k1", "device ***"},
    };
    // Cases: the access_token query value and the secret are both masked. A hook with no key field
    // has its last path segment masked. A header's value is masked and the line break becomes a
    // space. A Bark device key is masked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MaskSecrets(c.text, c.target), c.masked);
    }
    // Long answers are cut to a line, never inside a character.
    const std::string long_text(300, 'x');
    // 300 ASCII bytes plus two CJK characters must come out as at most 200 bytes plus the
    // ellipsis.
    const std::string cut = MaskSecrets(long_text + "涨停", {});
    EXPECT_LE(cut.size(), 200u + std::string("…").size());
    // 199 bytes plus a 3-byte UTF-8 character would reach 202, which is over 200. The character is
    // dropped whole rather than split, leaving the 199 bytes and the ellipsis.
    const std::string chinese = MaskSecrets(std::string(199, 'x') + "涨停", {});
    EXPECT_EQ(chinese, std::string(199, 'x') + "…");
}

} // namespace
