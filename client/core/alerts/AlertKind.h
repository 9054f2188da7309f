#pragma once

#include <array>
#include <cstddef>

// What an alert was about: one kind per condition and per row of the limit rule. Quiet per
// condition and limit moves that break through a quiet stock are kept by kind.
enum class AlertKind
{
    Percent,
    High,
    Low,
    Crossoverate,
    VolumeRatio,
    LimitUp,
    LimitDown,
    RiseFive,
    FallFive,
};
constexpr std::size_t kAlertKindCount = 9;

constexpr bool IsLimitMove(AlertKind kind)
{
    return kind == AlertKind::LimitUp || kind == AlertKind::LimitDown;
}

// The quiet state of one kind of alert of one stock: like bAlerted and nQuiet of the record.
struct KindQuiet
{
    bool quiet = false;
    int n = 0;
};
using KindQuietStates = std::array<KindQuiet, kAlertKindCount>;
