#pragma once

#include "service/MarketCalendar.h"
#include "service/QuoteSource.h"
#include "service/ServiceClock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

struct FeedOptions
{
    int ttlMs = 3000;       // a code is fetched at most once in this time
    int requestGapMs = 250; // between two requests to one source
    // At most this many requests wait at once: the others are answered at once, their new
    // codes listed as pending, so a crowd of new codes never holds all of the server's workers.
    int maxWaiting = 4;
    int firstWaitMs = 1000;       // a request waits this long for codes never fetched before
    int backoffStartMs = 5000;    // after a failed fetch, doubling ...
    int backoffMaxMs = 300000;    // ... up to this
    int forgetAfterMs = 120000;   // codes nobody asked for this long are no longer fetched
    std::size_t maxCodes = 20000; // codes kept at most
};

// Per quote, what a trader may make of it.
enum class QuoteState
{
    Open,
    Auction,
    Break,
    Closed,
    Halted,
    Stale,
};
const char* QuoteStateName(QuoteState state);
// During trading a quote whose own time is older than this is stale.
constexpr int kStaleSeconds = 60;
QuoteState StateOfQuote(const Quote& q, MarketState market, std::time_t now);

struct FeedQuote
{
    Quote quote;
    QuoteState state = QuoteState::Closed;
};

struct FeedAnswer
{
    std::vector<FeedQuote> quotes;    // in the order asked
    std::vector<std::string> unknown; // codes no source knows
    std::vector<std::string> pending; // known to be asked, no quote yet (the source fails)
    std::string source;               // the source that answered last
    MarketState market = MarketState::Closed;
    std::time_t failingSince = 0; // service clock time of the first failed fetch; 0 when well
};

// Quotes for the service's clients from one source or a chain of them.
//
// The simulator is asked at every request. Remote sources are read by one thread of the
// feed: every code some client asked for in the last two minutes is fetched in batches once
// per time-to-live, so a code asked by a thousand clients costs one upstream request per
// time-to-live, and clients are answered from the cache. A source that fails backs off
// (doubling) and the next source of the chain takes the codes meanwhile; the first source
// is tried again when its back-off ends. The scenario's fixed values are put over every
// source's quotes.
class QuoteFeed
{
public:
    QuoteFeed(std::string name, std::vector<std::unique_ptr<QuoteSource>> sources,
              const MarketCalendar& calendar, QuoteSimulator& fixedValues, ServiceClock& clock,
              FeedOptions options = {});
    ~QuoteFeed();
    QuoteFeed(const QuoteFeed&) = delete;
    QuoteFeed& operator=(const QuoteFeed&) = delete;

    const std::string& name() const { return m_name; }
    bool remote() const { return m_remote; }
    FeedAnswer quotes(const std::vector<std::string>& keys, std::time_t now);
    MarketState marketAt(std::time_t now);

private:
    using Steady = std::chrono::steady_clock;
    struct Entry
    {
        std::optional<Quote> quote;
        bool unknown = false;
        bool attempted = false;
        Steady::time_point fetchedAt{};
        Steady::time_point askedAt{};
    };
    struct Health
    {
        Steady::time_point retryAt{};
        Steady::time_point lastRequest{};
        int backoffMs = 0;
    };

    FeedAnswer localQuotes(const std::vector<std::string>& keys, std::time_t now);
    MarketState marketLocked(std::time_t now) const;
    void run();
    std::vector<std::string> dueLocked(Steady::time_point now, Steady::time_point& next);
    void refresh(const std::vector<std::string>& keys);
    // Waits until the source may be asked again; false when the feed stops meanwhile.
    bool pace(std::size_t source);
    void storeLocked(const SourceReply& reply, const std::vector<std::string>& batch,
                     const QuoteSource& source);
    void failLocked(std::size_t source, const std::string& error);

    const std::string m_name;
    std::vector<std::unique_ptr<QuoteSource>> m_sources;
    const MarketCalendar& m_calendar;
    QuoteSimulator& m_fixedValues;
    ServiceClock& m_clock;
    const FeedOptions m_options;
    const bool m_remote;

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::unordered_map<std::string, Entry> m_entries;
    std::vector<Health> m_health;
    bool m_stop = false;
    std::atomic<bool> m_stopFetch{false}; // ends a fetch under way when the feed goes
    bool m_wake = false;
    int m_waiting = 0;
    std::string m_serving;
    std::time_t m_failingSince = 0;
    std::time_t m_lastSuccess = 0; // service clock
    std::time_t m_newestQuote = 0; // the newest own time of any quote fetched
    std::thread m_thread;
};
