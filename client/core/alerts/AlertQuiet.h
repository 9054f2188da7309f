#pragma once

#include "client/core/alerts/AlertRules.h"

#include <optional>

struct AlertOptions;

// One refresh of a stock's quiet state: advances its counters and picks the alert to announce,
// or none. With the default options this is the classic rule: after any alert the whole stock
// is quiet until its counter reaches the period. Quiet per condition keeps a counter per kind of
// alert instead; limit moves that are always announced keep their own counter, so a limit-up
// breaks through the stock's quiet once, not on every refresh.
std::optional<MetRule> ChooseAlert(CenterData::SelfStocksInfo& stock, const AlertOptions& options);

// The stock announced an alert of that kind: it turns quiet.
void MarkAlerted(CenterData::SelfStocksInfo& stock, AlertKind kind, const AlertOptions& options);

// Changed or cleared conditions: every rule of the stock is armed again.
void ArmAll(CenterData::SelfStocksInfo& stock);
