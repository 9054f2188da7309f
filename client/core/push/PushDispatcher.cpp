/*
 * Keeps one PushChannel per push kind in step with the settings file, which is read again on every
 * Active and Push call. A channel whose target changed is retired rather than destroyed, and its
 * unsent alerts move to the replacement.
 */
#include "client/core/push/PushDispatcher.h"

#include <algorithm>

PushDispatcher::PushDispatcher(std::string settingsPath, PushChannel::Done done, PushTiming timing)
    : m_path(std::move(settingsPath)), m_done(std::move(done)), m_timing(timing)
{
}

PushDispatcher::~PushDispatcher() = default;

bool PushDispatcher::Active()
{
    refresh();
    return m_settings.AnyEnabled();
}

bool PushDispatcher::Push(const PushAlert& alert)
{
    refresh();
    // True when at least one enabled channel took a copy of the alert.
    bool taken = false;
    for (auto& channel : m_channels) {
        if (channel) {
            channel->Push(alert);
            taken = true;
        }
    }
    return taken;
}

void PushDispatcher::refresh()
{
    // Retired channels are freed only once their worker has ended, so destroying them never waits
    // on a try under way.
    m_retired.erase(std::remove_if(m_retired.begin(), m_retired.end(),
                                   [](const auto& channel) { return channel->Ended(); }),
                    m_retired.end());
    const PushSettings now = PushSettings::Load(m_path);
    for (PushKind kind : kAllPushKinds) {
        auto& channel = m_channels[static_cast<std::size_t>(kind)];
        const PushTarget& target = now[kind];
        // An unchanged target keeps its channel and its queue.
        if (channel && channel->Target() == target)
            continue;
        std::vector<PushAlert> waiting;
        if (channel) {
            waiting = channel->Retire();
            m_retired.push_back(std::move(channel));
        }
        if (target.enabled)
            channel = std::make_unique<PushChannel>(kind, target, m_timing, m_done);
        if (waiting.empty())
            continue;
        // Alerts the old channel had not started go to the new one in their order, or are reported
        // unsent when that kind is now switched off.
        if (channel) {
            for (PushAlert& alert : waiting)
                channel->Push(std::move(alert));
        } else {
            m_done(waiting, NotSent(kind, "推送已关闭，未发送"));
        }
    }
    m_settings = now;
}
