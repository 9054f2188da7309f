#include "client/core/alerts/AlertRules.h"

#include "base/text/DecimalText.h"
#include "client/core/alerts/AlertRecords.h"

#include <cstdio>
#include <string_view>

namespace {

bool startsWith(const std::string& text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Volume-ratio choices 0 to 5. Choices 4 and 5 compare with 64-bit constants, so a ratio of
// exactly 0.4 (or 0.3) as a 32-bit float lies just above and does not fire.
bool volumeRatioMet(int choice, float ratio)
{
    switch (choice) {
    case 0:
        return ratio >= 2.0f;
    case 1:
        return ratio >= 3.0f;
    case 2:
        return ratio >= 5.0f;
    case 3:
        return ratio <= 0.5f;
    case 4:
        return static_cast<double>(ratio) <= 0.4;
    case 5:
        return static_cast<double>(ratio) <= 0.3;
    default:
        return false;
    }
}

} // namespace

PriceLimitBoard BoardOfCode(const std::string& code)
{
    if (startsWith(code, "i"))
        return PriceLimitBoard::Index;
    if (startsWith(code, "300") || startsWith(code, "301") || startsWith(code, "688") ||
        startsWith(code, "689"))
        return PriceLimitBoard::Growth;
    if (startsWith(code, "4") || startsWith(code, "8") || startsWith(code, "92"))
        return PriceLimitBoard::Beijing;
    return PriceLimitBoard::Main;
}

std::optional<std::string> LimitRuleText(const std::string& code, const std::string& name,
                                         float fChange)
{
    const double change = fChange;
    switch (BoardOfCode(code)) {
    case PriceLimitBoard::Main: {
        // 64-bit limits: +9.80 as a 32-bit float lies just above 9.8 and fires.
        const double limit = name.find("ST") != std::string::npos ? 4.9 : 9.8;
        if (change >= limit)
            return std::string("涨停");
        if (change <= -limit)
            return std::string("跌停");
        break;
    }
    case PriceLimitBoard::Growth:
    case PriceLimitBoard::Beijing: {
        // 32-bit limits, so a change received as exactly 19.60 or 29.40 fires as 9.80 does
        // on the main board (29.4 as a 64-bit constant lies above 29.40 as a 32-bit float).
        const float limit = BoardOfCode(code) == PriceLimitBoard::Growth ? 19.6f : 29.4f;
        if (fChange >= limit)
            return std::string("涨停");
        if (fChange <= -limit)
            return std::string("跌停");
        break;
    }
    case PriceLimitBoard::Index:
        break;
    }
    if (fChange >= 5.0f)
        return std::string("涨幅达到：5%");
    if (fChange <= -5.0f)
        return std::string("跌幅达到：-5%");
    return std::nullopt;
}

std::vector<MetRule> MetRules(const CenterData::SelfStocksInfo& s)
{
    std::vector<MetRule> met;
    if (!s.strPercent.empty() && s.fChange >= DecimalToFloat(s.strPercent))
        met.push_back({AlertKind::Percent, "涨跌幅达到：" + s.strChange});
    if (!s.strHigh.empty() && s.fPrice >= DecimalToFloat(s.strHigh))
        met.push_back({AlertKind::High, "价格达到：" + s.strPrice});
    if (!s.strLow.empty() && s.fPrice <= DecimalToFloat(s.strLow))
        met.push_back({AlertKind::Low, "价格达到：" + s.strPrice});
    // A source without turnover or volume ratio sends the field empty: no value, which a
    // condition must not read as 0 ("%" is the empty turnover with its sign).
    if (!s.strCrossoverate.empty() && s.strTurnover != "%" &&
        s.fTurnover >= DecimalToFloat(s.strCrossoverate))
        met.push_back({AlertKind::Crossoverate, "换手率达到：" + s.strTurnover});
    if (!s.strVolumeRatio.empty() && volumeRatioMet(s.nVolumeRatio, s.fVolumeRatio))
        met.push_back({AlertKind::VolumeRatio, "量比达到：" + s.strVolumeRatio});
    if (auto limit = LimitRuleText(s.strCode, s.strName, s.fChange)) {
        const AlertKind kind = *limit == "涨停"             ? AlertKind::LimitUp
                               : *limit == "跌停"           ? AlertKind::LimitDown
                               : startsWith(*limit, "涨幅") ? AlertKind::RiseFive
                                                            : AlertKind::FallFive;
        met.push_back({kind, std::move(*limit)});
    }
    return met;
}

std::optional<std::string> FirstAlertText(const CenterData::SelfStocksInfo& s)
{
    std::vector<MetRule> met = MetRules(s);
    if (met.empty())
        return std::nullopt;
    return std::move(met.front().text);
}

std::string FormatAlertTime(const LocalTime& t)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%4d-%02d-%02d   %02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute);
    return buf;
}
