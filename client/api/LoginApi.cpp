/*
 * Sends the login, user-info, advertisement-flag and verification-image requests to the API base
 * URL through HttpExchange, and stores what comes back in the shared login state: session cookie,
 * access key, user id and advertisement flag. The session cookie links the calls. The image fetch
 * replaces it with the cookies it receives, the login sends it and keeps it, and the login sets it
 * itself only when none is held yet. A successful login must store its access key before
 * ApiGetUserInfo runs, because that call reads the key back from the login state.
 */
#include "client/api/LoginApi.h"

#include "base/files/AtomicFile.h"
#include "base/text/LocalText.h"
#include "client/api/ApiCall.h"
#include "client/api/LoginState.h"
#include "client/api/Replies.h"

#include <cstdlib>

namespace {

constexpr const char* kNetworkError = "网络异常，请检查您的网络！";
constexpr const char* kLoginParams = "?appkey=53190627&sign=957&v=1.0";

// The service reads the password and the code as local-code-page bytes; encoding them keeps
// "&", "#", "+" and blanks from changing the request.
std::string localParam(const std::string& text)
{
    return UrlEncode(Utf8ToLocal(text));
}

// Login and code-image requests both go through here, so both carry the session cookie held at the
// time of the call.
HttpRequest sessionRequest(const ApiContext& ctx, std::string url)
{
    HttpRequest request =
        MakeApiRequest(ctx, std::move(url), true, ConnectBound::Default, kSessionAgent);
    request.extraCookie = GetSessionCookie();
    return request;
}

} // namespace

// Returns what Replies::Login decides (1 logged in, 2 code wanted, 0 failed), or 0 when no answer
// came. `error` is written only when there is text for it; otherwise it keeps what the caller put
// there.
int ApiLogin(const std::string& user, const std::string& password, const std::string& code,
             std::string& error, const ApiContext& ctx)
{
    std::string url = ctx.apiBaseUrl() + "/api/user/login" + kLoginParams +
                      "&username=" + UrlEncode(user) + "&password=" + localParam(password);
    // Without a code the parameter is left out entirely, not sent empty.
    if (!code.empty())
        url += "&verifycode=" + localParam(code);

    const HttpReply reply = HttpExchange(sessionRequest(ctx, url));
    if (!reply.answered) {
        error = kNetworkError;
        return 0;
    }
    // A cookie already held, for example from the code image, is kept; otherwise the first
    // Set-Cookie value is taken, or an empty one when the reply sets none.
    if (GetSessionCookie().empty())
        SetSessionCookie(reply.setCookies.empty() ? std::string() : reply.setCookies.front());

    const Replies::LoginOutcome outcome = Replies::Login(reply.body);
    if (outcome.error)
        error = *outcome.error;
    // The key must be stored before ApiGetUserInfo, which builds its URL from GetAccessKey.
    if (outcome.result == 1) {
        SetAccessKey(outcome.accessKey);
        ApiGetUserInfo(ctx);
    }
    return outcome.result;
}

// No answer or an unparsable body leaves the stored user id as it was; a parsed body without "uid"
// sets it to 0.
void ApiGetUserInfo(const ApiContext& ctx)
{
    const std::string url =
        ctx.apiBaseUrl() + "/api/user/me?accesskey=" + GetAccessKey() + "&appkey=53190627&v=1.0";
    const HttpReply reply = HttpExchange(MakeApiRequest(ctx, url, true, ConnectBound::Default));
    if (!reply.answered)
        return;
    if (const auto uid = Replies::UserId(reply.body))
        SetUserId(*uid);
}

// Returns -1 when no answer came; otherwise returns the stored user id and fills both outputs from
// the login snapshot, so an unparsable body reports the flag held before.
int ApiGetAdFlag(std::string& accessKey, bool& showAd, const ApiContext& ctx)
{
    const std::string url = ctx.apiBaseUrl() + "/api/vesko/meikai?accesskey=" + GetAccessKey();
    const HttpReply reply = HttpExchange(MakeApiRequest(ctx, url, true, ConnectBound::Default));
    if (!reply.answered)
        return -1;
    if (const auto flag = Replies::AdFlag(reply.body))
        SetShowAdFlag(*flag);
    const LoginSnapshot login = GetLoginSnapshot();
    accessKey = login.AccessKey;
    showAd = login.ShowAdFlag;
    return login.UserId;
}

namespace {

// Status 0 means no HTTP exchange happened at all. Any other status still replaces the session
// cookie with every Set-Cookie value joined together. A non-200 status returns the default result
// without touching the image.
CodeImageResult fetchCodeImage(const ApiContext& ctx)
{
    using Outcome = CodeImageResult::Outcome;
    CodeImageResult result;
    const HttpReply reply =
        HttpExchange(sessionRequest(ctx, ctx.apiBaseUrl() + "/verificationCode"));
    if (reply.status == 0) {
        result.outcome = Outcome::NetworkError;
        result.message = reply.error;
        return result;
    }
    std::string cookie;
    for (const auto& value : reply.setCookies)
        cookie += value;
    SetSessionCookie(cookie);

    if (reply.status != 200)
        return result;
    // A missing or non-numeric length reads as 0, so only the answered check can reject the body;
    // e.g. announced 5120 with a 4096-byte body gives Incomplete.
    const long long announced = std::strtoll(reply.contentLengthText.c_str(), nullptr, 10);
    // A body cut short (closed early, stalled, over the size cap) never replaces the image
    // the dialog shows.
    if (!reply.answered || static_cast<long long>(reply.body.size()) < announced) {
        result.outcome = Outcome::Incomplete;
        return result;
    }
    result.path = ctx.file("skin/code.png");
    if (!AtomicWriteFile(result.path, reply.body)) {
        result.outcome = Outcome::WriteError;
        result.message =
            "写文件" + reply.contentLengthText + "错误！\n文件正在使用中，请先关闭程序后点击重试！";
        return result;
    }
    result.outcome = Outcome::Ready;
    return result;
}

} // namespace

// `done` runs synchronously, before returning, with the same result that is returned.
CodeImageResult FetchVerificationCode(const std::function<void(const CodeImageResult&)>& done,
                                      const ApiContext& ctx)
{
    const CodeImageResult result = fetchCodeImage(ctx);
    if (done)
        done(result);
    return result;
}
