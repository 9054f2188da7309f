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

// This is the number of codes joined into one Sina request.
constexpr std::size_t kBatch = 800;
// The date and time are fields 30 and 31, so a usable record has at least 32 fields.
constexpr std::size_t kMinFields = 32;
constexpr const char* kDefaultBase = "https://hq.sinajs.cn";
constexpr const char* kReferer = "Referer: https://finance.sina.com.cn/";

// "YYYY-MM-DD" and "hh:mm:ss", China time; 0 when malformed.
std::time_t ParseDateTime(const std::string& date, const std::string& time)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    // The fixed lengths mean "2024-1-5" fails; a seconds value of 60 is allowed. A malformed stamp
    // leaves q.time at 0.
    if (date.size() != 10 || time.size() != 8 ||
        std::sscanf(date.c_str(), "%4d-%2d-%2d", &y, &mo, &d) != 3 ||
        std::sscanf(time.c_str(), "%2d:%2d:%2d", &h, &mi, &se) != 3 || mo < 1 || mo > 12 || d < 1 ||
        d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || se < 0 || se > 60)
        return 0;
    return FromChinaTime(y, mo, d, h, mi, se);
}

bool MapRecord(const std::vector<std::string>& f, const std::string& key, Quote& q)
{
    // A short or nameless record is refused. The previous close must be positive because it is the
    // divisor below; a price of 0 is allowed and means no trade, which SettleNoTrade handles.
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
    // The percentage is rounded by magnitude: prev 3.00 and price 3.10 give 3.33, price 2.90 gives
    // -3.33, and an exact -0.125 becomes -0.13.
    q.change = pct < 0 ? -RoundFen(-pct) : RoundFen(pct);
    // Missing or malformed open, high and low become 0.
    q.open = StrictNumber(f[1]).value_or(0);
    q.high = StrictNumber(f[4]).value_or(0);
    q.low = StrictNumber(f[5]).value_or(0);
    q.time = ParseDateTime(f[30], f[31]);
    q.hasTurnover = false;
    q.hasVolumeRatio = false;
    // Limit prices come from the previous close and are filled only for stocks. SettleNoTrade runs
    // last so that a no-trade quote is settled after the limits are in place.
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

    // The service clock is not used; each code is asked for under its exchange-prefixed name, such
    // as "sh600000".
    SourceReply fetch(const std::vector<std::string>& keys, std::time_t) override
    {
        UpstreamFetch how;
        how.nameOf = [](const ExchangeCode& c) { return c.text(); };
        how.urlOf = [this](const std::string& list) { return m_base + "/list=" + list; };
        how.headers = {kReferer};
        how.read = [](const std::string& text, const UpstreamCodes& codes, SourceReply& out) {
            return ReadScriptRecords(text, "hq_str_", ',', codes, MapRecord, out);
        };
        return FetchUpstream(keys, how, m_stop);
    }

private:
    std::string m_base;
};

} // namespace

std::unique_ptr<QuoteSource> MakeSinaSource(const std::string& base)
{
    // An empty base falls back to Sina's default host.
    return std::make_unique<SinaQuoteSource>(base.empty() ? kDefaultBase : base);
}
