/*
 * Registers the admin endpoints that override simulated quotes, set the service clock, change an
 * account's ad flag and reveal verification codes. Every route is wrapped by LoopbackOnly, which
 * rejects requests from other machines and from browser pages of other sites before the handler
 * runs. Quote overrides come from a JSON body or from the query. Each entry is checked with
 * ReadNumber, and none is applied to the simulator until all of them pass.
 */
#include "service/HttpHelpers.h"
#include "service/WebService.h"

#include <httplib.h>
#include <json/reader.h>

#include <cmath>

namespace {

// Upper limit on entries per SetQuotes request; a longer list is refused as a whole.
constexpr std::size_t kMaxOverrides = 1000;

using Handler = void (*)(WebService&, const httplib::Request&, httplib::Response&);

// A browser's request on behalf of a page of another site: its Origin names that site, or
// its Sec-Fetch-Site says so. Only the loopback names count as this site's own, so a page
// whose name was rebound to this machine does not pass either.
bool FromAnotherSite(const WebService& service, const httplib::Request& req)
{
    const std::string fetchSite = req.get_header_value("Sec-Fetch-Site");
    // "same-origin" and "none" (typed in or bookmarked) pass, while "same-site", "cross-site" or
    // any other value is refused.
    if (!fetchSite.empty() && fetchSite != "same-origin" && fetchSite != "none")
        return true;
    // Without an Origin header the request is taken as not coming from a page, as with curl.
    if (!req.has_header("Origin"))
        return false;
    const std::string origin = req.get_header_value("Origin");
    for (const char* host : {"127.0.0.1", "localhost", "[::1]"})
        if (origin == "http://" + std::string(host) + ":" + std::to_string(service.port()))
            return false;
    return true;
}

// The scenario interface changes what every client sees: only this machine may use it, and
// no web page the user has open.
httplib::Server::Handler LoopbackOnly(WebService& service, Handler handler)
{
    return [&service, handler](const httplib::Request& req, httplib::Response& res) {
        // Both checks run before the handler, so a refused request changes nothing.
        if (!IsLoopbackPeer(req)) {
            res.status = 403;
            ReplyError(res, 403, "loopback only");
            return;
        }
        if (FromAnotherSite(service, req)) {
            res.status = 403;
            ReplyError(res, 403, "not from a web page of another site");
            return;
        }
        handler(service, req, res);
    };
}

bool ReadNumber(const Json::Value& item, const char* name, std::optional<double>& out)
{
    // An absent member is no error and leaves out unchanged, so that value is not overridden.
    if (!item.isMember(name))
        return true;
    const Json::Value& v = item[name];
    double d = 0;
    if (v.isNumeric())
        d = v.asDouble();
    else if (v.isString()) {
        const std::string s = v.asString();
        char* end = nullptr;
        d = std::strtod(s.c_str(), &end);
        if (s.empty() || *end != '\0')
            return false;
    } else
        return false;
    // NaN, infinities and magnitudes above 1e9 are refused.
    if (!std::isfinite(d) || std::fabs(d) > 1e9)
        return false;
    out = d;
    return true;
}

// The quotes of a request: a JSON body {"quotes": [{"code", "price", "change",
// "volumeratio", "turnover"}, ...]}, or the same names of one quote in the query.
bool ReadOverrides(const httplib::Request& req, Json::Value& quotes, std::string& error)
{
    // Without a body the query gives one quote. If the query names none of the fields, that empty
    // object then fails in SetQuotes as an unknown code.
    if (req.body.empty()) {
        Json::Value one(Json::objectValue);
        for (const char* name : {"code", "price", "change", "volumeratio", "turnover"})
            if (req.has_param(name))
                one[name] = req.get_param_value(name);
        quotes = Json::Value(Json::arrayValue);
        quotes.append(one);
        return true;
    }
    Json::CharReaderBuilder builder;
    Json::Value root;
    std::string parseError;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // A parse error, a non-object root and a missing or non-array quotes member all give the same
    // message.
    if (!reader->parse(req.body.data(), req.body.data() + req.body.size(), &root, &parseError) ||
        !root.isObject() || !root["quotes"].isArray()) {
        error = "expected {\"quotes\": [...]}";
        return false;
    }
    quotes = root["quotes"];
    return true;
}

void SetQuotes(WebService& service, const httplib::Request& req, httplib::Response& res)
{
    Json::Value quotes;
    std::string error;
    if (!ReadOverrides(req, quotes, error)) {
        ReplyError(res, 400, error);
        return;
    }
    if (quotes.size() > kMaxOverrides) {
        ReplyError(res, 400, "too many quotes");
        return;
    }
    // Checked as a whole first, so a bad entry changes nothing.
    std::vector<std::pair<std::string, QuoteOverride>> changes;
    for (const Json::Value& item : quotes) {
        // A non-object entry, or one without a string code, gets the empty code, which the stock
        // lookup refuses.
        const std::string code =
            item.isObject() && item["code"].isString() ? item["code"].asString() : "";
        QuoteOverride o;
        if (!service.stocks().find(code)) {
            ReplyError(res, 400, "unknown code: " + code);
            return;
        }
        if (!ReadNumber(item, "price", o.price) || !ReadNumber(item, "change", o.change) ||
            !ReadNumber(item, "volumeratio", o.volumeRatio) ||
            !ReadNumber(item, "turnover", o.turnover) || (o.price && *o.price <= 0)) {
            ReplyError(res, 400, "bad value for " + code);
            return;
        }
        changes.emplace_back(code, o);
    }
    // Applied only after every entry has passed. When the same code appears twice, the later entry
    // is applied after the earlier one.
    for (const auto& [code, o] : changes)
        service.simulator().setOverride(code, o);
    Json::Value body;
    body["code"] = 200;
    body["set"] = static_cast<Json::UInt>(changes.size());
    ReplyJson(res, body);
}

void ClearQuotes(WebService& service, const httplib::Request& req, httplib::Response& res)
{
    // With a code, only that override is cleared; otherwise all of them are.
    if (req.has_param("code"))
        service.simulator().clearOverride(req.get_param_value("code"));
    else
        service.simulator().clearOverrides();
    Json::Value body;
    body["code"] = 200;
    ReplyJson(res, body);
}

void Clock(WebService& service, const httplib::Request& req, httplib::Response& res)
{
    ServiceClock& clock = service.clock();
    // GET only reports the clock. POST with time freezes the clock at that time, or with run=1
    // starts it running from there; POST with run=1 alone releases it.
    if (req.method == "POST") {
        if (req.has_param("time")) {
            std::time_t t = 0;
            // The current service time is passed to parse along with the text.
            if (!ServiceClock::parse(req.get_param_value("time"), clock.now(), t)) {
                ReplyError(res, 400, "bad time");
                return;
            }
            if (req.get_param_value("run") == "1")
                clock.startAt(t);
            else
                clock.freezeAt(t);
        } else if (req.get_param_value("run") == "1") {
            clock.release();
        } else {
            ReplyError(res, 400, "time or run=1 needed");
            return;
        }
    }
    Json::Value body;
    body["code"] = 200;
    body["time"] = FormatChinaTime(clock.now());
    body["frozen"] = clock.frozen();
    ReplyJson(res, body);
}

void AccountFlag(WebService& service, const httplib::Request& req, httplib::Response& res)
{
    const std::string flag = req.get_param_value("showAd");
    // Anything other than "0" or "1", or a failure reported by setShowAd, gives a 400 reply.
    if ((flag != "0" && flag != "1") ||
        !service.store().setShowAd(req.get_param_value("username"), flag == "1")) {
        ReplyError(res, 400, "username of an account and showAd 0 or 1 needed");
        return;
    }
    Json::Value body;
    body["code"] = 200;
    ReplyJson(res, body);
}

// Lets an automated test read the code a verification image shows.
void VerifyCode(WebService& service, const httplib::Request& req, httplib::Response& res)
{
    // peekVerifyCode is used rather than the login's takeVerifyCode, so reading the code here does
    // not use it up.
    const std::string code = service.store().peekVerifyCode(req.get_param_value("cookie"));
    if (code.empty()) {
        ReplyError(res, 404, "no code for this cookie");
        return;
    }
    Json::Value body;
    body["code"] = 200;
    body["verifycode"] = code;
    ReplyJson(res, body);
}

} // namespace

void RegisterAdminRoutes(httplib::Server& server, WebService& service)
{
    server.Post("/admin/quotes", LoopbackOnly(service, SetQuotes));
    // Clearing works both as DELETE on /admin/quotes and as POST to /admin/quotes/clear.
    server.Delete("/admin/quotes", LoopbackOnly(service, ClearQuotes));
    server.Post("/admin/quotes/clear", LoopbackOnly(service, ClearQuotes));
    server.Get("/admin/clock", LoopbackOnly(service, Clock));
    server.Post("/admin/clock", LoopbackOnly(service, Clock));
    server.Post("/admin/account", LoopbackOnly(service, AccountFlag));
    server.Get("/admin/verifycode", LoopbackOnly(service, VerifyCode));
}
