/*
 * ChooseAlert is one refresh. It advances the stock-wide counter and each active per-kind counter
 * by kQuietStep, clearing any that reach QuietLimit. It then returns the first rule from MetRules
 * that the options let through. MarkAlerted always starts the stock-wide quiet, and a per-kind
 * quiet only when keptByKind allows it; ArmAll clears both.
 */
#include "client/core/alerts/AlertQuiet.h"

#include "client/core/alerts/AlertOptions.h"
#include "client/core/alerts/AlertRecords.h"

namespace {

constexpr int kQuietStep = 10; // one refresh, about ten seconds

bool keptByKind(AlertKind kind, const AlertOptions& o)
{
    return o.bQuietPerCondition != 0 || (o.bLimitAlways != 0 && IsLimitMove(kind));
}

} // namespace

std::optional<MetRule> ChooseAlert(CenterData::SelfStocksInfo& stock, const AlertOptions& o)
{
    const int limit = o.QuietLimit();
    bool stockQuiet = false;
    if (stock.bAlerted == 1) {
        // With the default 480 minutes the limit is 28800. After 2880 refreshes the counter
        // reaches it, and the stock is armed again.
        stock.nQuiet += kQuietStep;
        if (stock.nQuiet < limit) {
            stockQuiet = true;
        } else {
            stock.bAlerted = 0;
            stock.nQuiet = 0;
        }
    }
    for (KindQuiet& q : stock.kindQuiet) {
        if (!q.quiet)
            continue;
        q.n += kQuietStep;
        if (q.n >= limit)
            q = {};
    }
    // With default options a quiet stock skips the rule scan entirely.
    if (stockQuiet && o.bQuietPerCondition == 0 && o.bLimitAlways == 0)
        return std::nullopt;

    for (MetRule& rule : MetRules(stock)) {
        const bool kindQuiet = stock.kindQuiet[static_cast<std::size_t>(rule.kind)].quiet;
        bool blocked = false;
        // Per condition, only the kind's own quiet blocks and the stock-wide quiet is ignored.
        // Otherwise, while the stock is quiet, only a limit move with bLimitAlways set and no
        // quiet of its own passes, once per period.
        if (o.bQuietPerCondition != 0)
            blocked = kindQuiet;
        else if (stockQuiet)
            blocked = !(o.bLimitAlways != 0 && IsLimitMove(rule.kind) && !kindQuiet);
        if (!blocked)
            return std::move(rule);
    }
    return std::nullopt;
}

void MarkAlerted(CenterData::SelfStocksInfo& stock, AlertKind kind, const AlertOptions& o)
{
    stock.bAlerted = 1;
    stock.nQuiet = 0;
    if (keptByKind(kind, o))
        stock.kindQuiet[static_cast<std::size_t>(kind)] = {true, 0};
}

void ArmAll(CenterData::SelfStocksInfo& stock)
{
    stock.bAlerted = 0;
    stock.kindQuiet = {};
}
