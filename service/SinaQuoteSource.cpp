// Sina's quote service: GET <base>/list=sh600000,sz000001 with Sina's own page as Referer
// answers one GB18030 line a code,
//   var hq_str_sh600000="浦发银行,open,prevclose,price,high,low,bid,ask,volume,amount,
//                        (ten bid/ask levels),YYYY-MM-DD,hh:mm:ss,status";
// an unknown code gets an empty string. Sina carries no turnover or volume ratio.
#include "service/QuoteSource.h"

#include "service/HttpHelpers.h"
#include "service/ServiceClock.h"

#include <cstdio>

namespace {

constexpr std::size_t kBatch = 800;
constexpr std::size_t kMinFields = 32;
constexpr const char* kDefaultBase = "https://hq.sinajs.cn";
constexpr const char* kReferer = "Referer: https://finance.sina.com.cn/";

// "YYYY-MM-DD" and "hh:mm:ss", China time; 0 when malformed.
std::time_t ParseDateTime(const std::string& date, const std::string& time)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    if (date.size() != 10 || time.size() != 8 ||
        std::sscanf(date.c_str(), "%4d-%2d-%2d", &y, &mo, &d) != 3 ||
        std::sscanf(time.c_str(), "%2d:%2d:%2d", &h, &mi, &se) != 3 || mo < 1 || mo > 12 || d < 1 ||
        d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || se < 0 || se > 60)
        return 0;
    return FromChinaTime(y, mo, d, h, mi, se);
}

bool MapRecord(const std::vector<std::string>& f, const std::string& key, Quote& q)
{
    if (f.size() < kMinFields || f[0].empty())
        return false;
    const auto price = StrictNumber(f[3]);
    const auto prev = StrictNumber(f[2]);
    if (!price || !prev || *prev <= 0 || *price < 0)
        return false;
    q.key = key;
    q.isIndex = key[0] == 'i';
    q.name = f[0];
    q.price = *price;
    q.prevClose = *prev;
    // Half away from zero, as the other sources round.
    const double pct = (*price - *prev) / *prev * 100.0;
    q.change = pct < 0 ? -RoundFen(-pct) : RoundFen(pct);
    q.open = StrictNumber(f[1]).value_or(0);
    q.high = StrictNumber(f[4]).value_or(0);
    q.low = StrictNumber(f[5]).value_or(0);
    q.time = ParseDateTime(f[30], f[31]);
    q.hasTurnover = false;
    q.hasVolumeRatio = false;
    if (!q.isIndex)
        FillLimitPrices(q);
    SettleNoTrade(q);
    return true;
}

class SinaQuoteSource : public QuoteSource
{
public:
    explicit SinaQuoteSource(std::string base) : m_base(std::move(base)) {}
    const char* name() const override { return "sina"; }
    std::size_t batchLimit() const override { return kBatch; }

    SourceReply fetch(const std::vector<std::string>& keys, std::time_t) override
    {
        SourceReply out;
        const UpstreamCodes codes = UpstreamCodesOf(
            keys, [](const ExchangeCode& c) { return c.text(); }, out.unknown);
        if (codes.list.empty()) {
            out.ok = true;
            return out;
        }
        const UpstreamText reply =
            UpstreamGet(m_base + "/list=" + codes.list, {kReferer}, true, m_stop);
        if (!reply.ok) {
            out.error = reply.error;
            return out;
        }
        std::size_t records = 0;
        ForEachScriptRecord(reply.text, "hq_str_",
                            [&](const std::string& var, const std::string& body) {
                                const auto range = codes.keyOf.equal_range(var);
                                for (auto it = range.first; it != range.second; ++it) {
                                    ++records;
                                    Quote q;
                                    if (body.empty())
                                        out.unknown.push_back(it->second);
                                    else if (MapRecord(SplitOn(body, ','), it->second, q))
                                        out.quotes.push_back(std::move(q));
                                }
                            });
        if (records == 0) {
            out.error = "reply holds no quote record";
            return out;
        }
        out.ok = true;
        return out;
    }

private:
    std::string m_base;
};

} // namespace

std::unique_ptr<QuoteSource> MakeSinaSource(const std::string& base)
{
    return std::make_unique<SinaQuoteSource>(base.empty() ? kDefaultBase : base);
}
