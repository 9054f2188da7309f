/*
 * Sends alerts to one push service. SendPush makes one message with bounded, retried tries, and
 * PushChannel queues alerts under a mutex for a worker thread that batches them into messages.
 * Push adds alerts from any thread, Retire stops the worker and hands back what it had not
 * started, and the destructor calls Retire and then joins.
 */
#include "client/core/push/PushChannel.h"

#include <chrono>

PushOutcome SendPush(PushKind kind, const PushTarget& target, const PushNote& note,
                     const PushTiming& timing, const std::atomic<bool>* stop,
                     const std::function<bool(long ms)>& pause)
{
    PushOutcome outcome;
    outcome.kind = kind;
    HttpRequest request;
    std::string problem;
    long pauseMs = timing.firstPauseMs;
    // With the default timing, a failure that may pass later is followed by a 1000 ms pause, the
    // next by a 2000 ms pause, and the third try's answer is returned as it is.
    for (int attempt = 1; attempt <= timing.tries; ++attempt) {
        // Built again for each try: a signature carries its time.
        if (!BuildPushRequest(kind, target, note, PushClockMs(), request, problem)) {
            outcome.text = problem;
            return outcome;
        }
        request.connectMs = timing.connectMs;
        request.totalMs = timing.tryMs;
        request.stop = stop;
        const HttpReply reply = HttpExchange(request);
        const PushAnswer answer = ReadPushReply(kind, target, reply);
        outcome.tries = attempt;
        outcome.ok = answer.ok;
        outcome.text = answer.text;
        // A stop that arrives during the try overrides whatever the reply said.
        if (stop != nullptr && stop->load()) {
            outcome.ok = false;
            outcome.text = "发送被中断";
            return outcome;
        }
        // Ends on success, on an answer that rules out another try, or after the last try.
        if (answer.ok || !answer.retry || attempt == timing.tries)
            return outcome;
        // Without a pause function, the next try starts at once.
        if (pause && !pause(pauseMs)) {
            outcome.text += "，发送被中断";
            return outcome;
        }
        pauseMs *= 2;
    }
    return outcome;
}

PushOutcome NotSent(PushKind kind, std::string reason)
{
    PushOutcome outcome;
    outcome.kind = kind;
    outcome.text = std::move(reason);
    return outcome;
}

long long PushClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

PushChannel::PushChannel(PushKind kind, PushTarget target, PushTiming timing, Done done)
    : m_kind(kind), m_target(std::move(target)), m_timing(timing), m_done(std::move(done)),
      m_worker([this] { run(); })
{
}

PushChannel::~PushChannel()
{
    // Retire sets the abort flag, so a try under way ends early and join does not wait out its
    // time limit; the unsent alerts are reported only after the worker is gone.
    std::vector<PushAlert> unsent = Retire();
    m_worker.join();
    if (!unsent.empty()) {
        m_done(unsent, NotSent(m_kind, "程序退出，未发送"));
    }
}

void PushChannel::Push(PushAlert alert)
{
    std::vector<PushAlert> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // After Retire, the alert is dropped without reaching `done`.
        if (m_stop)
            return;
        m_waiting.push_back(std::move(alert));
        // The oldest alerts make room: the 101st waiting alert pushes out the first.
        while (m_waiting.size() > kMaxWaiting) {
            dropped.push_back(std::move(m_waiting.front()));
            m_waiting.pop_front();
        }
    }
    m_wake.notify_all();
    if (!dropped.empty()) {
        // `done` runs outside the lock, so it can call back into the channel without deadlock.
        m_done(dropped, NotSent(m_kind, "待发送的预警过多，未发送"));
    }
}

std::vector<PushAlert> PushChannel::Retire()
{
    std::vector<PushAlert> unsent;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_abort = true;
        // Moved out under the lock, so the worker cannot take any of them into a batch afterwards.
        unsent.assign(std::make_move_iterator(m_waiting.begin()),
                      std::make_move_iterator(m_waiting.end()));
        m_waiting.clear();
    }
    m_wake.notify_all();
    return unsent;
}

void PushChannel::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The pause waits on the same condition variable, so Retire wakes it at once, and it returns
    // false when stopped. It takes its own lock because the worker's lock is released while
    // sending.
    auto pause = [this](long ms) {
        std::unique_lock<std::mutex> waitLock(m_mutex);
        return !m_wake.wait_for(waitLock, std::chrono::milliseconds(ms), [this] { return m_stop; });
    };
    for (;;) {
        // m_stop is checked before the queue, so alerts still waiting at a stop are left for
        // Retire to hand back.
        m_wake.wait(lock, [this] { return m_stop || !m_waiting.empty(); });
        if (m_stop)
            break;
        std::vector<PushAlert> batch;
        // Up to kPerMessage alerts leave in one message; the rest wait for the next round.
        while (!m_waiting.empty() && batch.size() < kPerMessage) {
            batch.push_back(std::move(m_waiting.front()));
            m_waiting.pop_front();
        }
        // Unlocked while sending, so a slow service never holds up Push or Retire.
        lock.unlock();
        const PushOutcome outcome =
            SendPush(m_kind, m_target, NoteOfAlerts(batch), m_timing, &m_abort, pause);
        m_done(batch, outcome);
        lock.lock();
    }
    m_ended = true;
}
