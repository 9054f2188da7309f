/*
 * Turns exchange-style codes into upstream requests, and upstream replies into quotes.
 * FetchUpstream maps keys to exchange codes, lets the source name them, sends one GET through
 * UpstreamGet and hands the text to the source's reader; script-style replies go through
 * ReadScriptRecords. The remaining helpers even out what sources report: board limit prices,
 * quotes without a trade, and numbers parsed only when whole. Codes that cannot be mapped, or that
 * the reply marks as unmatched, go to the unknown list rather than becoming errors.
 */
#include "service/QuoteSource.h"

#include "base/http/HttpExchange.h"
#include "base/text/LocalText.h"
#include "service/HttpHelpers.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

constexpr long kConnectMs = 2000;
constexpr long kTotalMs = 4000;
constexpr long long kMaxBody = 4 * 1024 * 1024;
// Some services turn away requests that do not look like a browser's.
constexpr const char* kAgent = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36";

bool AllDigits(const std::string& s)
{
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

bool StartsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

} // namespace

std::optional<ExchangeCode> ExchangeCodeOf(const std::string& key)
{
    // A leading 'i' marks an index. What follows must be exactly six digits, so "60000" is
    // rejected.
    const bool index = !key.empty() && key[0] == 'i';
    const std::string digits = index ? key.substr(1) : key;
    if (digits.size() != 6 || !AllDigits(digits))
        return std::nullopt;
    const char first = digits[0];
    if (index) {
        if (first == '3')
            return ExchangeCode{"sz", digits};
        if (first == '8')
            return ExchangeCode{"bj", digits};
        return ExchangeCode{"sh", digits};
    }
    // Order matters: "92" is tested before the '9' rule, so "920001" maps to bj and "900001" to
    // sh. Indices decide by first digit alone, so "i000001" maps to sh while "000001" maps to sz.
    if (StartsWith(digits, "92") || first == '4' || first == '8')
        return ExchangeCode{"bj", digits};
    if (first == '6' || first == '9' || first == '5')
        return ExchangeCode{"sh", digits};
    return ExchangeCode{"sz", digits};
}

namespace {

// The codes under the source's names; keys that trade on no exchange are unknown at once.
UpstreamCodes UpstreamCodesOf(const std::vector<std::string>& keys,
                              const std::function<std::string(const ExchangeCode&)>& nameOf,
                              std::vector<std::string>& unknown)
{
    UpstreamCodes codes;
    for (const std::string& key : keys) {
        const auto code = ExchangeCodeOf(key);
        if (!code) {
            unknown.push_back(key);
            continue;
        }
        const std::string name = nameOf(*code);
        codes.keyOf.emplace(name, key);
        codes.list += (codes.list.empty() ? "" : ",") + name;
    }
    return codes;
}

// Each record `<prefix><name>="<body>"` of a reply written as script assignments separated by
// ';'; anything else in the reply is passed over.
void ForEachScriptRecord(
    const std::string& text, const std::string& prefix,
    const std::function<void(const std::string& name, const std::string& body)>& record)
{
    for (const std::string& part : SplitOn(text, ';')) {
        const auto at = part.find(prefix);
        const auto eq = part.find("=\"");
        // A part counts only if it holds the prefix, then =" after it, and ends in a quote. back()
        // is reached only once the prefix was found, so the part is not empty. With prefix "v_",
        // the part v_abc="1,2" gives name abc and body 1,2.
        if (at == std::string::npos || eq == std::string::npos || eq < at || part.back() != '"')
            continue;
        const std::size_t name = at + prefix.size();
        record(part.substr(name, eq - name), part.substr(eq + 2, part.size() - eq - 3));
    }
}

} // namespace

SourceReply FetchUpstream(const std::vector<std::string>& keys, const UpstreamFetch& how,
                          const std::atomic<bool>* stop)
{
    SourceReply out;
    const UpstreamCodes codes = UpstreamCodesOf(keys, how.nameOf, out.unknown);
    // With nothing to ask for, no request is sent and the reply is ok, carrying only the keys
    // already found unknown.
    if (codes.list.empty()) {
        out.ok = true;
        return out;
    }
    const UpstreamText reply = UpstreamGet(how.urlOf(codes.list), how.headers, how.gb18030, stop);
    if (!reply.ok) {
        out.error = reply.error;
        return out;
    }
    out.ok = how.read(reply.text, codes, out);
    return out;
}

bool ReadScriptRecords(const std::string& text, const std::string& prefix, char separator,
                       const UpstreamCodes& codes,
                       const std::function<bool(const std::vector<std::string>& fields,
                                                const std::string& key, Quote& q)>& map,
                       SourceReply& out)
{
    bool noneMatch = false;
    std::size_t records = 0;
    std::map<std::string, bool> answered;
    ForEachScriptRecord(text, prefix, [&](const std::string& var, const std::string& body) {
        // A pv_none_match record is no code; its presence makes every unanswered key unknown
        // below.
        if (var == "pv_none_match") {
            noneMatch = true;
            return;
        }
        const auto range = codes.keyOf.equal_range(var);
        for (auto it = range.first; it != range.second; ++it) {
            // records counts every record that matched an asked name, even when map rejects its
            // fields. Such a reply is therefore no error, but that key gets neither a quote nor an
            // unknown entry.
            ++records;
            if (body.empty()) {
                out.unknown.push_back(it->second);
                answered[it->second] = true;
                continue;
            }
            Quote q;
            if (map(SplitOn(body, separator), it->second, q)) {
                out.quotes.push_back(std::move(q));
                answered[it->second] = true;
            }
        }
    });
    if (noneMatch) {
        for (const auto& [var, key] : codes.keyOf)
            if (!answered.count(key))
                out.unknown.push_back(key);
    } else if (records == 0) {
        out.error = "reply holds no quote record";
        return false;
    }
    return true;
}

double BoardLimitFraction(const std::string& key, const std::string& name)
{
    // Indices and empty keys have no limit. ST names get 5% whatever their board, so an ST stock
    // with a 300 code is limited to 5%, not 20%.
    if (key.empty() || key[0] == 'i')
        return 0.0;
    if (name.find("ST") != std::string::npos)
        return 0.05;
    const std::string p3 = key.substr(0, 3);
    if (p3 == "300" || p3 == "301" || p3 == "688" || p3 == "689")
        return 0.20;
    if (key[0] == '4' || key[0] == '8' || StartsWith(key, "92"))
        return 0.30;
    return 0.10;
}

double RoundFen(double v)
{
    // The small nudge keeps 2.255 (stored as 2.25499...) rounding up, as an exchange does.
    return std::floor(v * 100.0 + 0.5 + 1e-6) / 100.0;
}

void FillLimitPrices(Quote& q)
{
    const double f = BoardLimitFraction(q.key, q.name);
    if (f <= 0 || q.prevClose <= 0)
        return;
    // Limits the source gave are kept and only missing ones are computed: prevClose 9.99 on a 10%
    // board gives 10.99 and 8.99.
    if (q.limitUp <= 0)
        q.limitUp = RoundFen(q.prevClose * (1 + f));
    if (q.limitDown <= 0)
        q.limitDown = RoundFen(q.prevClose * (1 - f));
}

void SettleNoTrade(Quote& q)
{
    // A price of zero or below means no trade. The quote then shows the previous close with zero
    // change, and missing open, high and low take it too.
    if (q.price > 0)
        return;
    q.noTrade = true;
    q.price = q.prevClose;
    q.change = 0;
    if (q.open <= 0)
        q.open = q.prevClose;
    if (q.high <= 0)
        q.high = q.prevClose;
    if (q.low <= 0)
        q.low = q.prevClose;
}

std::optional<double> StrictNumber(const std::string& text)
{
    // Accepts only a whole decimal number. "1.5" passes, while "1.5x" and "1.5 " fail because
    // strtod stops before the end, and overflow fails through errno. Any x, n or i rules out hex,
    // nan and inf spellings. strtod still skips leading blanks, so " 1.5" passes.
    if (text.empty() || text.size() > 32)
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v) ||
        text.find_first_of("xXnNiI") != std::string::npos)
        return std::nullopt;
    return v;
}

UpstreamText UpstreamGet(const std::string& url, const std::vector<std::string>& headers,
                         bool gb18030, const std::atomic<bool>* stop)
{
    HttpRequest request;
    request.url = url;
    request.agent = kAgent;
    request.connectMs = kConnectMs;
    request.totalMs = kTotalMs;
    request.useCookies = false;
    request.maxBodyBytes = kMaxBody;
    request.headers = headers;
    request.stop = stop;
    const HttpReply reply = HttpExchange(request);
    UpstreamText out;
    if (!reply.answered) {
        out.error = reply.replied ? "reply cut short" : "no reply: " + reply.error;
        return out;
    }
    if (reply.status != 200) {
        out.error = "HTTP " + std::to_string(reply.status);
        return out;
    }
    const std::string& body = reply.body;
    if (body.find("Kinsoku jikou desu") != std::string::npos) {
        out.error = "refused: address banned for polling too often";
        return out;
    }
    // A body whose first non-blank text is FAILED is a refusal even under status 200.
    const auto b = body.find_first_not_of(" \t\r\n");
    if (b != std::string::npos && body.compare(b, 6, "FAILED") == 0) {
        out.error = "refused: FAILED";
        return out;
    }
    // Sources flagged gb18030 are converted to UTF-8, and a body that does not convert is an error
    // rather than passed on.
    if (gb18030) {
        auto text = TryLocalToUtf8(body);
        if (!text) {
            out.error = "reply is not GB18030 text";
            return out;
        }
        out.text = std::move(*text);
    } else {
        out.text = body;
    }
    out.ok = true;
    return out;
}
