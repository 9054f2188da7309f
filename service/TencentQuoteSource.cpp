// Tencent's quote service: GET <base>/q=sh600000,sz000001 answers one GB18030 record a code,
//   v_sh600000="1~浦发银行~600000~10.50~10.38~10.40~...";
// fields split on "~"; an unknown code gets an empty record or v_pv_none_match.
#include "service/QuoteSource.h"

#include "service/HttpHelpers.h"
#include "service/ServiceClock.h"

#include <cstdio>
#include <map>

namespace {

// Keys per request, reported through batchLimit.
constexpr std::size_t kBatch = 60;
// The highest field index MapRecord reads is 49, so a record needs 50 fields and shorter ones are
// rejected before any index is used.
constexpr std::size_t kMinFields = 50;
// Used when MakeTencentSource is given an empty base.
constexpr const char* kDefaultBase = "https://qt.gtimg.cn";

// "YYYYMMDDhhmmss", China time; 0 when malformed.
std::time_t ParseStamp(const std::string& s)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    // The digit check runs before sscanf, so the fixed widths cut the string at fixed positions.
    // Each field is checked against its own range only, so day 31 passes in any month.
    if (s.size() != 14 || s.find_first_not_of("0123456789") != std::string::npos ||
        std::sscanf(s.c_str(), "%4d%2d%2d%2d%2d%2d", &y, &mo, &d, &h, &mi, &se) != 6 || mo < 1 ||
        mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60)
        return 0;
    return FromChinaTime(y, mo, d, h, mi, se);
}

// A record's fields as a quote; false when it is not one.
bool MapRecord(const std::vector<std::string>& f, const std::string& key, Quote& q)
{
    if (f.size() < kMinFields)
        return false;
    const auto price = StrictNumber(f[3]);
    const auto prev = StrictNumber(f[4]);
    const auto change = StrictNumber(f[32]);
    // Price may be 0 but the previous close must be positive. Name, price, previous close and
    // change are required, while the later fields fall back to 0.
    if (!price || !prev || *prev <= 0 || *price < 0 || !change || f[1].empty())
        return false;
    q.key = key;
    // A key whose first character is 'i' is taken as an index, and index quotes get no limit
    // prices.
    q.isIndex = key[0] == 'i';
    q.name = f[1];
    q.price = *price;
    q.prevClose = *prev;
    q.change = *change;
    q.open = StrictNumber(f[5]).value_or(0);
    q.high = StrictNumber(f[33]).value_or(0);
    q.low = StrictNumber(f[34]).value_or(0);
    q.time = ParseStamp(f[30]);
    const auto turnover = StrictNumber(f[38]);
    // These flags tell a missing turnover or volume ratio apart from a real 0.
    q.hasTurnover = turnover.has_value();
    q.turnover = turnover.value_or(0);
    const auto ratio = StrictNumber(f[49]);
    q.hasVolumeRatio = ratio.has_value();
    q.volumeRatio = ratio.value_or(0);
    if (!q.isIndex) {
        q.limitUp = StrictNumber(f[47]).value_or(0);
        q.limitDown = StrictNumber(f[48]).value_or(0);
        FillLimitPrices(q);
    }
    SettleNoTrade(q);
    return true;
}

class TencentQuoteSource : public QuoteSource
{
public:
    explicit TencentQuoteSource(std::string base) : m_base(std::move(base)) {}
    const char* name() const override { return "tencent"; }
    std::size_t batchLimit() const override { return kBatch; }

    // The time argument is not used. Naming, URL building and reading are handed to FetchUpstream
    // as callbacks, and MapRecord turns each record's fields into a quote.
    SourceReply fetch(const std::vector<std::string>& keys, std::time_t) override
    {
        UpstreamFetch how;
        how.nameOf = [](const ExchangeCode& c) { return c.text(); };
        how.urlOf = [this](const std::string& list) { return m_base + "/q=" + list; };
        how.read = [](const std::string& text, const UpstreamCodes& codes, SourceReply& out) {
            return ReadScriptRecords(text, "v_", '~', codes, MapRecord, out);
        };
        return FetchUpstream(keys, how, m_stop);
    }

private:
    std::string m_base;
};

} // namespace

std::unique_ptr<QuoteSource> MakeTencentSource(const std::string& base)
{
    return std::make_unique<TencentQuoteSource>(base.empty() ? kDefaultBase : base);
}
