/*
 * Serves stock quotes either straight from a local source or, when the first source is remote,
 * from a cache that a background thread keeps fresh. Callers of quotes register wanted codes under
 * m_mutex and may wait briefly for a first fetch; run picks due codes with dueLocked, and refresh
 * fetches them in batches, trying sources in order, pacing each source's requests and backing off
 * one that fails. storeLocked and failLocked update the shared entries, source health and serving
 * name under the lock, and m_done wakes waiting callers. The market phase comes from the calendar,
 * corrected by the date of the newest quote to catch closures the calendar does not list.
 */
#include "service/QuoteFeed.h"

#include <algorithm>
#include <cstdio>

namespace {

// 09:31 in seconds, a minute into the session; before it, quotes dated earlier are not taken as a
// sign of a closure.
constexpr int kHolidayCheckFrom = 9 * 3600 + 31 * 60;

// The same China date as t at the given second of the day, e.g. 34260 gives 09:31:00.
std::time_t ChinaTimeOnDay(std::time_t t, int seconds)
{
    const ChinaTime c = ToChinaTime(t);
    return FromChinaTime(c.year, c.month, c.day, seconds / 3600, seconds / 60 % 60, seconds % 60);
}

} // namespace

const char* QuoteStateName(QuoteState state)
{
    switch (state) {
    case QuoteState::Open:
        return "open";
    case QuoteState::Auction:
        return "auction";
    case QuoteState::Break:
        return "break";
    case QuoteState::Halted:
        return "halted";
    case QuoteState::Stale:
        return "stale";
    case QuoteState::Closed:
        break;
    }
    return "closed";
}

QuoteState StateOfQuote(const Quote& q, MarketState market, std::time_t now)
{
    // A quote without a trade gets its state from the market phase alone, never Stale.
    if (q.noTrade) {
        // No trade yet in the auction; while the market is closed there is nothing to tell.
        if (market == MarketState::Auction)
            return QuoteState::Auction;
        return market == MarketState::Closed ? QuoteState::Closed : QuoteState::Halted;
    }
    switch (market) {
    case MarketState::Open:
        // During the session a quote whose time lags now by more than kStaleSeconds is Stale.
        return now - q.time > kStaleSeconds ? QuoteState::Stale : QuoteState::Open;
    case MarketState::Auction:
        return QuoteState::Auction;
    case MarketState::Break:
        return QuoteState::Break;
    case MarketState::Closed:
        break;
    }
    return QuoteState::Closed;
}

// m_remote and m_health read m_sources after it was moved in, so they depend on m_sources being
// declared before them.
QuoteFeed::QuoteFeed(std::string name, std::vector<std::unique_ptr<QuoteSource>> sources,
                     const MarketCalendar& calendar, QuoteSimulator& fixedValues,
                     ServiceClock& clock, FeedOptions options)
    : m_name(std::move(name)), m_sources(std::move(sources)), m_calendar(calendar),
      m_fixedValues(fixedValues), m_clock(clock), m_options(options),
      m_remote(!m_sources.empty() && m_sources.front()->remote()), m_health(m_sources.size())
{
    m_serving = m_sources.empty() ? m_name : m_sources.front()->name();
    for (auto& source : m_sources)
        source->stopWith(&m_stopFetch);
    // Only a remote first source starts the worker; otherwise quotes answers synchronously through
    // localQuotes.
    if (m_remote)
        m_thread = std::thread([this] { run(); });
}

QuoteFeed::~QuoteFeed()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // m_stop is set under the lock so no waiter can miss it between its check and its sleep;
        // both condition variables are woken because run and pace wait on m_work and callers of
        // quotes on m_done.
        m_stop = true;
    }
    m_stopFetch = true;
    m_work.notify_all();
    m_done.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

MarketState QuoteFeed::marketAt(std::time_t now)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return marketLocked(now);
}

MarketState QuoteFeed::marketLocked(std::time_t now) const
{
    const MarketState state = m_calendar.stateAt(now);
    // Local feeds and phases outside the session take the calendar as it is.
    if (!m_remote || (state != MarketState::Open && state != MarketState::Break))
        return state;
    // An unlisted closure: well into the session every quote still carries an earlier date.
    const std::time_t checkFrom = ChinaTimeOnDay(now, kHolidayCheckFrom);
    // Needs a successful fetch after 09:31 today: e.g. at 10:00 on a calendar trading day, with
    // the last success at 09:45 and the newest quote dated the day before, the day is reported
    // Closed. m_newestQuote > 0 rules out having no data yet.
    if (now >= checkFrom && m_lastSuccess >= checkFrom && m_newestQuote > 0 &&
        ToChinaTime(m_newestQuote).dateKey() < ToChinaTime(now).dateKey())
        return MarketState::Closed;
    return state;
}

FeedAnswer QuoteFeed::localQuotes(const std::vector<std::string>& keys, std::time_t now)
{
    // Local path: no cache and no lock; every call fetches from the first source and passes its
    // unknown codes through.
    FeedAnswer out;
    out.source = m_serving;
    out.market = m_calendar.stateAt(now);
    if (m_sources.empty())
        return out;
    SourceReply reply = m_sources.front()->fetch(keys, now);
    for (Quote& q : reply.quotes) {
        const QuoteState state = StateOfQuote(q, out.market, now);
        out.quotes.push_back({std::move(q), state});
    }
    out.unknown = std::move(reply.unknown);
    return out;
}

FeedAnswer QuoteFeed::quotes(const std::vector<std::string>& keys, std::time_t now)
{
    if (!m_remote)
        return localQuotes(keys, now);
    FeedAnswer out;
    std::vector<std::string> wanted;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const Steady::time_point t = Steady::now();
        bool fresh = false;
        for (const std::string& key : keys) {
            // Codes ExchangeCodeOf rejects are neither stored nor fetched; the loop below reports
            // them unknown.
            if (!ExchangeCodeOf(key))
                continue;
            auto it = m_entries.find(key);
            if (it == m_entries.end()) {
                if (m_entries.size() >= m_options.maxCodes)
                    continue; // answered as pending; the table makes room within minutes
                it = m_entries.emplace(key, Entry()).first;
            }
            // askedAt keeps the entry alive; dueLocked drops entries not asked for within
            // forgetAfterMs.
            it->second.askedAt = t;
            // Any code never attempted makes the call fresh, which wakes the worker and may wait.
            fresh = fresh || !it->second.attempted;
            wanted.push_back(key);
        }
        if (fresh) {
            m_wake = true;
            m_work.notify_one();
        }
        // At most maxWaiting callers block at once, each up to firstWaitMs until every wanted code
        // is attempted or erased or the feed stops; others answer at once with those codes
        // pending.
        if (fresh && m_waiting < m_options.maxWaiting) {
            ++m_waiting;
            m_done.wait_until(lock, t + std::chrono::milliseconds(m_options.firstWaitMs), [&] {
                return m_stop || std::all_of(wanted.begin(), wanted.end(), [&](const auto& k) {
                           const auto it = m_entries.find(k);
                           return it == m_entries.end() || it->second.attempted;
                       });
            });
            --m_waiting;
        }
        // Entries are read again after the wait since they may have changed; the Closed state is
        // replaced after unlocking.
        for (const std::string& key : keys) {
            const auto it = m_entries.find(key);
            if (!ExchangeCodeOf(key) || (it != m_entries.end() && it->second.unknown))
                out.unknown.push_back(key);
            else if (it != m_entries.end() && it->second.quote)
                out.quotes.push_back({*it->second.quote, QuoteState::Closed});
            else
                out.pending.push_back(key);
        }
        out.source = m_serving;
        out.failingSince = m_failingSince;
        out.market = marketLocked(now);
    }
    // Done outside the lock on copies; the override is applied first so the state is judged on the
    // overridden values.
    for (FeedQuote& fq : out.quotes) {
        m_fixedValues.applyOverride(fq.quote);
        fq.state = StateOfQuote(fq.quote, out.market, now);
    }
    return out;
}

std::vector<std::string> QuoteFeed::dueLocked(Steady::time_point now, Steady::time_point& next)
{
    const auto ttl = std::chrono::milliseconds(m_options.ttlMs);
    const auto forget = std::chrono::milliseconds(m_options.forgetAfterMs);
    std::vector<std::pair<Steady::time_point, std::string>> due;
    // The worker sleeps at most a second, less when an entry's time-to-live ends sooner.
    next = now + std::chrono::seconds(1);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        Entry& e = it->second;
        if (now - e.askedAt > forget) {
            it = m_entries.erase(it);
            continue;
        }
        // Never-attempted codes get the minimum time so sorting puts them ahead of expired ones,
        // which follow oldest fetch first.
        if (!e.attempted)
            due.emplace_back(Steady::time_point::min(), it->first); // new codes first
        else if (e.fetchedAt + ttl <= now)
            due.emplace_back(e.fetchedAt, it->first);
        else
            next = std::min(next, e.fetchedAt + ttl);
        ++it;
    }
    std::sort(due.begin(), due.end());
    // A round takes a few batches, so codes asked meanwhile wait little.
    const std::size_t round = 4 * m_sources.front()->batchLimit();
    if (due.size() > round) {
        due.resize(round);
        // next = now makes run start another round at once for the codes cut off.
        next = now;
    }
    std::vector<std::string> keys;
    keys.reserve(due.size());
    for (auto& d : due)
        keys.push_back(std::move(d.second));
    return keys;
}

void QuoteFeed::run()
{
    // The lock is held except during refresh, so quotes can register codes while fetches run.
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        Steady::time_point next;
        const std::vector<std::string> due = dueLocked(Steady::now(), next);
        // Cleared after dueLocked under the lock, so a code added later sets it again and the wait
        // below returns at once.
        m_wake = false;
        if (due.empty()) {
            m_work.wait_until(lock, next, [this] { return m_stop || m_wake; });
            continue;
        }
        lock.unlock();
        refresh(due);
        lock.lock();
    }
}

bool QuoteFeed::pace(std::size_t source)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Waits until requestGapMs after this source's last request; false on stop makes refresh give
    // up.
    const auto at =
        m_health[source].lastRequest + std::chrono::milliseconds(m_options.requestGapMs);
    m_work.wait_until(lock, at, [this] { return m_stop; });
    m_health[source].lastRequest = Steady::now();
    return !m_stop;
}

void QuoteFeed::refresh(const std::vector<std::string>& keys)
{
    std::vector<std::string> remaining = keys;
    // Sources are tried in order, each getting the codes earlier ones left; a source still in
    // backoff is skipped.
    for (std::size_t s = 0; s < m_sources.size() && !remaining.empty(); ++s) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_health[s].retryAt > Steady::now())
                continue;
        }
        QuoteSource& source = *m_sources[s];
        // A batch limit of 0 is taken as 1 so the loop advances.
        const std::size_t limit = std::max<std::size_t>(source.batchLimit(), 1);
        std::size_t from = 0;
        // On failure the break leaves from at the failed batch's start and only keys before it are
        // removed: with limit 50 and 120 keys, a failing second batch leaves 70 keys for the next
        // source.
        for (; from < remaining.size(); from += limit) {
            const std::vector<std::string> batch(
                remaining.begin() + static_cast<std::ptrdiff_t>(from),
                remaining.begin() +
                    static_cast<std::ptrdiff_t>(std::min(from + limit, remaining.size())));
            if (!pace(s))
                return;
            // Fetched without the lock; m_done after each batch lets waiting callers see partial
            // progress.
            const SourceReply reply = source.fetch(batch, m_clock.now());
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!reply.ok) {
                failLocked(s, reply.error);
                break;
            }
            storeLocked(reply, batch, source);
            // A success resets the backoff, so the next failure starts again from backoffStartMs.
            m_health[s].backoffMs = 0;
            m_done.notify_all();
        }
        remaining.erase(remaining.begin(), remaining.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                   from, remaining.size())));
    }
    if (remaining.empty())
        return;
    // Every source failed or waits: these codes are tried again after the time-to-live.
    std::lock_guard<std::mutex> lock(m_mutex);
    // Marking them attempted releases waiting callers, who get them as pending, and stops
    // refetching before the time-to-live.
    const Steady::time_point t = Steady::now();
    for (const std::string& key : remaining) {
        const auto it = m_entries.find(key);
        if (it != m_entries.end()) {
            it->second.attempted = true;
            it->second.fetchedAt = t;
        }
    }
    // Kept from the first failure of an outage until a later success clears it.
    if (m_failingSince == 0)
        m_failingSince = m_clock.now();
    m_done.notify_all();
}

void QuoteFeed::storeLocked(const SourceReply& reply, const std::vector<std::string>& batch,
                            const QuoteSource& source)
{
    const Steady::time_point t = Steady::now();
    const std::time_t now = m_clock.now();
    // Every key in the batch counts as attempted, even one the reply leaves out, so it waits a
    // time-to-live before another fetch.
    for (const std::string& key : batch) {
        const auto it = m_entries.find(key);
        if (it != m_entries.end()) {
            it->second.attempted = true;
            it->second.fetchedAt = t;
        }
    }
    // Quotes for codes no longer in the table are dropped.
    for (const Quote& q : reply.quotes) {
        const auto it = m_entries.find(q.key);
        if (it == m_entries.end())
            continue;
        it->second.quote = q;
        it->second.unknown = false;
        // A source that gives no time of its own: the quote is as old as the fetch.
        if (it->second.quote->time == 0)
            it->second.quote->time = now;
        // Only grows; marketLocked compares its date with today's.
        m_newestQuote = std::max(m_newestQuote, it->second.quote->time);
    }
    for (const std::string& key : reply.unknown) {
        const auto it = m_entries.find(key);
        if (it != m_entries.end()) {
            // Clears any earlier quote so callers get the code as unknown rather than an old
            // price.
            it->second.unknown = true;
            it->second.quote.reset();
        }
    }
    // Logs only on recovery or a change of source, not on every batch.
    if (m_failingSince != 0 || m_serving != source.name())
        std::fprintf(stderr, "meridex-service: quotes from %s\n", source.name());
    m_serving = source.name();
    m_failingSince = 0;
    m_lastSuccess = now;
}

void QuoteFeed::failLocked(std::size_t source, const std::string& error)
{
    Health& h = m_health[source];
    // Doubles from backoffStartMs up to backoffMaxMs: with 5000 and 60000 the waits run 5, 10, 20,
    // 40, 60, 60 s; the log shows whole seconds, cut down.
    h.backoffMs = h.backoffMs == 0 ? m_options.backoffStartMs
                                   : std::min(2 * h.backoffMs, m_options.backoffMaxMs);
    h.retryAt = Steady::now() + std::chrono::milliseconds(h.backoffMs);
    std::fprintf(stderr, "meridex-service: quote source %s failed (%s); next try in %d s\n",
                 m_sources[source]->name(), error.c_str(), h.backoffMs / 1000);
}
