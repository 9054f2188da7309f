#pragma once

#include "client/core/push/PushRequests.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// How long a push may take: each try is bounded, and tries that may pass later are repeated
// after a pause that grows.
struct PushTiming
{
    long connectMs = 3000;
    long tryMs = 5000;
    int tries = 3;
    long firstPauseMs = 1000; // doubles after each further failure
};

// How a push went, in words the trader reads (secrets masked).
struct PushOutcome
{
    PushKind kind = PushKind::Json;
    bool ok = false;
    int tries = 0;
    std::string text;
};

// The outcome of alerts that were never sent, with the reason.
PushOutcome NotSent(PushKind kind, std::string reason);

// Sends one message to one service now, trying again while the answer says another try may
// pass. `pause` waits between tries and returns false when the push is to stop; setting `stop`
// also ends a try under way.
PushOutcome SendPush(PushKind kind, const PushTarget& target, const PushNote& note,
                     const PushTiming& timing, const std::atomic<bool>* stop,
                     const std::function<bool(long ms)>& pause);

// The current time for signatures, in milliseconds since the epoch.
long long PushClockMs();

// One service's own worker: alerts queue here and go out in order, those that wait together
// in one message, so a slow or dead service holds up nobody else. `done` runs on the worker
// (or on the caller of Push when the queue overflows) once for each message's alerts.
class PushChannel
{
public:
    using Done = std::function<void(const std::vector<PushAlert>& alerts, const PushOutcome&)>;
    static constexpr std::size_t kMaxWaiting = 100;
    static constexpr std::size_t kPerMessage = 10;

    PushChannel(PushKind kind, PushTarget target, PushTiming timing, Done done);
    // Stops at once: a try under way is cut off, and what was not sent is reported as such.
    ~PushChannel();
    PushChannel(const PushChannel&) = delete;
    PushChannel& operator=(const PushChannel&) = delete;

    void Push(PushAlert alert);
    // Stops the worker without waiting for it and hands back the alerts it had not started.
    std::vector<PushAlert> Retire();
    // The worker has ended (after Retire), so destroying the channel does not wait.
    bool Ended() const { return m_ended.load(); }
    const PushTarget& Target() const { return m_target; }

private:
    void run();

    const PushKind m_kind;
    const PushTarget m_target;
    const PushTiming m_timing;
    const Done m_done;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<PushAlert> m_waiting;
    bool m_stop = false;
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_ended{false};
    std::thread m_worker; // last: starts when everything else is there
};
