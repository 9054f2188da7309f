/*
 * Serves three quote routes over HTTP. Watch-list quotes and one stock's intraday line go through
 * the service's feed, while the ranking reads every simulated quote straight from the simulator.
 * Each handler checks its parameters and answers 400 through ReplyError before touching any data.
 * It then builds a JSON body from Reply, so every answer carries the service clock time its quotes
 * were taken at. QuoteJson turns a quote into two-decimal strings, and the feed variant adds the
 * quote's state.
 */
#include "service/HttpHelpers.h"
#include "service/WebService.h"

#include <httplib.h>

#include <algorithm>

namespace {

// Requests with more codes than this are refused with 400 before the feed is asked, which bounds
// the work a single request can put on the feed.
constexpr std::size_t kMaxCodes = 300;
constexpr int kMaxRankCount = 100;

Json::Value QuoteJson(const Quote& q)
{
    Json::Value v;
    v["code"] = q.key;
    v["name"] = q.name;
    v["price"] = FormatPrice(q.price);
    v["change"] = FormatPrice(q.change);
    // Left empty where the source has none: a 0 would read as a real value.
    v["volumeratio"] = q.hasVolumeRatio ? FormatPrice(q.volumeRatio) : "";
    v["turnover"] = q.hasTurnover ? FormatPrice(q.turnover) : "";
    v["prevclose"] = FormatPrice(q.prevClose);
    v["open"] = FormatPrice(q.open);
    v["high"] = FormatPrice(q.high);
    v["low"] = FormatPrice(q.low);
    v["limitup"] = FormatPrice(q.limitUp);
    v["limitdown"] = FormatPrice(q.limitDown);
    v["index"] = q.isIndex;
    v["fixed"] = q.fixed;
    // A zero time means the quote carries none, so the field is left empty rather than formatted
    // as the epoch.
    v["time"] = q.time > 0 ? FormatChinaTime(q.time) : "";
    return v;
}

Json::Value QuoteJson(const FeedQuote& fq)
{
    Json::Value v = QuoteJson(fq.quote);
    v["state"] = QuoteStateName(fq.state);
    return v;
}

Json::Value Reply(std::time_t now)
{
    Json::Value body;
    body["code"] = 200;
    body["time"] = FormatChinaTime(now);
    return body;
}

// Quotes for "codes" (watch-list entries joined by "," or "|"), in the order asked, each with
// its own time and state; codes no source knows are listed in "unknown", codes the failing
// source has not answered yet in "pending".
void Quotes(WebService& service, const httplib::Request& req, httplib::Response& res)
{
    std::string codes = req.get_param_value("codes");
    // Both separators are accepted by turning every '|' into ',' before one split. An empty
    // parameter yields no keys, so the feed is asked for nothing and all three lists come back
    // empty.
    std::replace(codes.begin(), codes.end(), '|', ',');
    const std::vector<std::string> keys =
        codes.empty() ? std::vector<std::string>() : SplitOn(codes, ',');
    // The limit counts split entries, repeated codes included, not characters.
    if (keys.size() > kMaxCodes) {
        ReplyError(res, 400, "too many codes");
        return;
    }
    const std::time_t now = service.quoteTime();
    const FeedAnswer answer = service.feed().quotes(keys, now);
    Json::Value body = Reply(now);
    body["source"] = answer.source;
    body["market"] = MarketStateName(answer.market);
    // The field is written only while the source chain is failing; a zero means the feed is well
    // and the field is omitted.
    if (answer.failingSince != 0)
        body["failing_since"] = FormatChinaTime(answer.failingSince);
    body["quotes"] = Json::Value(Json::arrayValue);
    body["unknown"] = Json::Value(Json::arrayValue);
    body["pending"] = Json::Value(Json::arrayValue);
    for (const FeedQuote& q : answer.quotes)
        body["quotes"].append(QuoteJson(q));
    for (const std::string& key : answer.unknown)
        body["unknown"].append(key);
    for (const std::string& key : answer.pending)
        body["pending"].append(key);
    ReplyJson(res, body);
}

// The top stocks by "by": gain, loss, turnover or volumeratio.
void Ranking(WebService& service, const httplib::Request& req, httplib::Response& res)
{
    const std::string by = req.get_param_value("by");
    int count = 20;
    if (req.has_param("count")) {
        const std::string text = req.get_param_value("count");
        // Only one to three digits are parsed, so stoi cannot overflow or throw. Anything else,
        // such as "abc" or "1000", becomes 0, and the range check below refuses it, as it refuses
        // "0".
        count = text.size() <= 3 && !text.empty() &&
                        text.find_first_not_of("0123456789") == std::string::npos
                    ? std::stoi(text)
                    : 0;
    }
    using Key = double (*)(const Quote&);
    Key key = nullptr;
    if (by == "gain")
        key = [](const Quote& q) { return q.change; };
    else if (by == "loss")
        key = [](const Quote& q) { return -q.change; };
    else if (by == "turnover")
        key = [](const Quote& q) { return q.turnover; };
    else if (by == "volumeratio")
        key = [](const Quote& q) { return q.volumeRatio; };
    // An unknown or missing "by" leaves key null. Counts outside 1 to kMaxRankCount, such as 150,
    // are refused together with it.
    if (!key || count < 1 || count > kMaxRankCount) {
        ReplyError(res, 400, "by must be gain, loss, turnover or volumeratio; count 1 to 100");
        return;
    }
    const std::time_t now = service.quoteTime();
    std::vector<Quote> all = service.simulator().allQuotes(now);
    all.erase(std::remove_if(all.begin(), all.end(), [](const Quote& q) { return q.isIndex; }),
              all.end());
    // n is capped by the number of stocks, so a count above the table's size lists them all
    // without reading past the end.
    const std::size_t n = std::min(all.size(), static_cast<std::size_t>(count));
    std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n), all.end(),
                      [key](const Quote& a, const Quote& b) {
                          // Equal keys fall back to ascending code, so tied stocks come out in the
                          // same order on every call.
                          return key(a) != key(b) ? key(a) > key(b) : a.key < b.key;
                      });
    Json::Value body = Reply(now);
    body["list"] = Json::Value(Json::arrayValue);
    for (std::size_t i = 0; i < n; ++i)
        body["list"].append(QuoteJson(all[i]));
    ReplyJson(res, body);
}

// One stock's quote with its minute prices of the day so far.
void Intraday(WebService& service, const httplib::Request& req, httplib::Response& res)
{
    const std::string key = req.get_param_value("code");
    const std::time_t now = service.quoteTime();
    const FeedAnswer answer = service.feed().quotes({key}, now);
    // No quote means either the code is unknown (404) or the failing source has not answered it
    // yet (503). The two are told apart by whether the code was listed as pending.
    if (answer.quotes.empty()) {
        ReplyError(res, answer.pending.empty() ? 404 : 503,
                   answer.pending.empty() ? "unknown code" : "quote source not answering");
        return;
    }
    Json::Value body = Reply(now);
    body["source"] = answer.source;
    body["market"] = MarketStateName(answer.market);
    body["quote"] = QuoteJson(answer.quotes.front());
    body["points"] = Json::Value(Json::arrayValue);
    // The minute line is the simulator's; from a public source only the latest price.
    if (service.feed().remote())
        body["points"].append(FormatPrice(answer.quotes.front().quote.price));
    else
        for (double p : service.simulator().intraday(key, now))
            body["points"].append(FormatPrice(p));
    ReplyJson(res, body);
}

} // namespace

void RegisterQuoteRoutes(httplib::Server& server, WebService& service)
{
    server.Get("/soft/quotes", [&service](const httplib::Request& req, httplib::Response& res) {
        Quotes(service, req, res);
    });
    server.Get("/soft/quotes/rank",
               [&service](const httplib::Request& req, httplib::Response& res) {
                   Ranking(service, req, res);
               });
    server.Get("/soft/quotes/intraday",
               [&service](const httplib::Request& req, httplib::Response& res) {
                   Intraday(service, req, res);
               });
}
