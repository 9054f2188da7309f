// Eastmoney's quote service: GET <base>/api/qt/ulist.np/get?fltt=2&fields=...&secids=1.600000,
// 0.000001 answers UTF-8 JSON {"rc":0,"data":{"diff":[{"f2":10.5,"f12":"600000","f13":1,...}]}}
// with decimal values (fltt=2) and "-" where there is none; an unknown code is left out.
// secids: 1 for Shanghai, 0 for Shenzhen and Beijing.
#include "service/QuoteSource.h"

#include <json/reader.h>
#include <json/value.h>

#include <map>
#include <memory>

namespace {

constexpr std::size_t kBatch = 100;
constexpr const char* kDefaultBase = "https://push2.eastmoney.com";
// f124: the quote's own time, seconds since the epoch.
constexpr const char* kFields = "f2,f3,f8,f10,f12,f13,f14,f15,f16,f17,f18,f124";

std::optional<double> Number(const Json::Value& v)
{
    if (v.isDouble() || v.isInt() || v.isUInt() || v.isInt64() || v.isUInt64())
        return v.asDouble();
    if (v.isString())
        return StrictNumber(v.asString());
    return std::nullopt;
}

std::string SecId(const ExchangeCode& code)
{
    return (code.exchange == "sh" ? "1." : "0.") + code.digits;
}

bool MapItem(const Json::Value& item, const std::string& key, Quote& q)
{
    const auto price = Number(item["f2"]);
    const auto prev = Number(item["f18"]);
    const Json::Value& name = item["f14"];
    if (!prev || *prev <= 0 || !name.isString() || name.asString().empty())
        return false;
    const auto change = Number(item["f3"]);
    q.key = key;
    q.isIndex = key[0] == 'i';
    q.name = name.asString();
    q.prevClose = *prev;
    // "-" for the price: no trade yet, or suspended.
    q.price = price && *price > 0 ? *price : 0.0;
    if (q.price > 0 && !change)
        return false;
    q.change = change.value_or(0);
    q.open = Number(item["f17"]).value_or(0);
    q.high = Number(item["f15"]).value_or(0);
    q.low = Number(item["f16"]).value_or(0);
    const auto turnover = Number(item["f8"]);
    q.hasTurnover = turnover.has_value();
    q.turnover = turnover.value_or(0);
    const auto ratio = Number(item["f10"]);
    q.hasVolumeRatio = ratio.has_value();
    q.volumeRatio = ratio.value_or(0);
    const auto stamp = Number(item["f124"]);
    q.time = stamp && *stamp > 0 && *stamp < 4e9 ? static_cast<std::time_t>(*stamp) : 0;
    if (!q.isIndex)
        FillLimitPrices(q);
    SettleNoTrade(q);
    return true;
}

// The reply: a JSON list of the codes it knows; the others are unknown.
bool ReadQuoteList(const std::string& text, const UpstreamCodes& codes, SourceReply& out)
{
    Json::CharReaderBuilder builder;
    builder["failIfExtra"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string error;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &error) || !root.isObject() ||
        !root["rc"].isInt() || root["rc"].asInt() != 0) {
        out.error = "reply is not a quote list";
        return false;
    }
    std::map<std::string, bool> answered;
    const Json::Value& diff = root["data"].isObject() ? root["data"]["diff"] : Json::Value();
    // The list comes as an array, or as an object keyed "0", "1", ...
    if (diff.isArray() || diff.isObject()) {
        for (const Json::Value& item : diff) {
            if (!item.isObject() || !item["f12"].isString() || !Number(item["f13"]))
                continue;
            const std::string secid = std::to_string(static_cast<int>(*Number(item["f13"]))) + "." +
                                      item["f12"].asString();
            const auto it = codes.keyOf.find(secid);
            if (it == codes.keyOf.end())
                continue;
            // Listed, so known, even when the item cannot be read this time.
            answered[it->second] = true;
            Quote q;
            if (MapItem(item, it->second, q))
                out.quotes.push_back(std::move(q));
        }
    } else if (!diff.isNull()) {
        out.error = "reply is not a quote list";
        return false;
    }
    // The list names every code it knows; the others are unknown.
    for (const auto& [secid, key] : codes.keyOf)
        if (!answered.count(key))
            out.unknown.push_back(key);
    return true;
}

class EastmoneyQuoteSource : public QuoteSource
{
public:
    explicit EastmoneyQuoteSource(std::string base) : m_base(std::move(base)) {}
    const char* name() const override { return "eastmoney"; }
    std::size_t batchLimit() const override { return kBatch; }

    SourceReply fetch(const std::vector<std::string>& keys, std::time_t) override
    {
        UpstreamFetch how;
        how.nameOf = SecId; // "1.600000"
        how.urlOf = [this](const std::string& list) {
            return m_base + "/api/qt/ulist.np/get?fltt=2&invt=2&fields=" + kFields +
                   "&secids=" + list;
        };
        how.gb18030 = false;
        how.read = ReadQuoteList;
        return FetchUpstream(keys, how, m_stop);
    }

private:
    std::string m_base;
};

} // namespace

std::unique_ptr<QuoteSource> MakeEastmoneySource(const std::string& base)
{
    return std::make_unique<EastmoneyQuoteSource>(base.empty() ? kDefaultBase : base);
}
