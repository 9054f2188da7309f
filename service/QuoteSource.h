#pragma once

#include "service/QuoteSimulator.h"

#include <atomic>
#include <cstddef>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What one fetch from a quote source brought.
struct SourceReply
{
    bool ok = false;   // false: the source failed as a whole (down, refusing, garbage)
    std::string error; // why, when not ok
    std::vector<Quote> quotes;
    std::vector<std::string> unknown; // codes the source says it does not know
};

// One place quotes come from: the simulator or a public quote service. A source only reads
// and maps; caching, pacing, back-off and failover are the feed's.
class QuoteSource
{
public:
    virtual ~QuoteSource() = default;
    virtual const char* name() const = 0;
    // Codes one fetch may carry.
    virtual std::size_t batchLimit() const = 0;
    // True for a source across the network, whose answers are cached and paced.
    virtual bool remote() const { return true; }
    // Quotes for watch-list keys ("600000", "i000001"), at most batchLimit() of them; `now`
    // is the service clock (only the simulator reads it).
    virtual SourceReply fetch(const std::vector<std::string>& keys, std::time_t now) = 0;

    // Setting the flag ends a fetch under way soon after (a failed fetch); not owned.
    void stopWith(const std::atomic<bool>* flag) { m_stop = flag; }

protected:
    const std::atomic<bool>* m_stop = nullptr;
};

// The exchange a code trades on as the public services name it, and its six digits.
struct ExchangeCode
{
    std::string exchange; // "sh", "sz" or "bj"
    std::string digits;
    std::string text() const { return exchange + digits; }
};
// Shanghai: 6xxxxx, 9xxxxx and the indexes i000xxx; Shenzhen: 0/2/3xxxxx and i399xxx;
// Beijing: 4x, 8x, 92xxxx and i899xxx. Nothing for a key that is not a watch-list entry.
std::optional<ExchangeCode> ExchangeCodeOf(const std::string& key);

// The codes of one fetch under the names a source gives them ("sh600000", "1.600000"): what
// a reply's names stand for, and the comma-separated list to ask for.
struct UpstreamCodes
{
    std::multimap<std::string, std::string> keyOf; // upstream name -> watch-list key
    std::string list;
};

// The daily limit as a fraction of the previous close by the board rule: main board 10 %,
// ST 5 %, ChiNext and STAR 20 %, Beijing 30 %; 0 for indexes.
double BoardLimitFraction(const std::string& key, const std::string& name);
// Rounded half-up to the fen.
double RoundFen(double v);
// Limit prices from the previous close where the source gave none.
void FillLimitPrices(Quote& q);
// A price of 0 means no trade yet (before the open, in the call auction) or a suspended
// stock: the quote shows the previous close, unchanged, and says so.
void SettleNoTrade(Quote& q);

// A whole decimal number, nothing else; nullopt for empty or malformed text.
std::optional<double> StrictNumber(const std::string& text);

// One GET to a public quote service with the bounds and traps every source shares: connect
// 2 s, whole request 4 s; anything but a complete 200 reply, "FAILED", the ban page, or a
// body that is not GB18030 text (when `gb18030`) fails the fetch. The body as UTF-8.
struct UpstreamText
{
    bool ok = false;
    std::string text;
    std::string error;
};
UpstreamText UpstreamGet(const std::string& url, const std::vector<std::string>& headers,
                         bool gb18030, const std::atomic<bool>* stop);

// The course of every public source's fetch: the keys under the source's names (keys on no
// exchange are unknown at once), one GET of `urlOf(list)` unless no code is left, and `read` of
// the reply's text into the reply, false (with `error` set) when the text is no quote reply.
struct UpstreamFetch
{
    std::function<std::string(const ExchangeCode&)> nameOf;
    std::function<std::string(const std::string& list)> urlOf;
    std::vector<std::string> headers;
    bool gb18030 = true;
    std::function<bool(const std::string& text, const UpstreamCodes& codes, SourceReply& out)> read;
};
SourceReply FetchUpstream(const std::vector<std::string>& keys, const UpstreamFetch& how,
                          const std::atomic<bool>* stop);

// Reads a reply of script records (Tencent's v_, Sina's hq_str_): each record's body, split at
// `separator`, mapped by `map`; an empty body names an unknown code, and a "pv_none_match"
// record (Tencent) says every code not listed is unknown. False, with `error` set, when the
// reply holds no record at all.
bool ReadScriptRecords(const std::string& text, const std::string& prefix, char separator,
                       const UpstreamCodes& codes,
                       const std::function<bool(const std::vector<std::string>& fields,
                                                const std::string& key, Quote& q)>& map,
                       SourceReply& out);

// The sources by name; nullptr for an unknown name. `base` replaces the default base URL
// when not empty.
std::unique_ptr<QuoteSource> MakeTencentSource(const std::string& base);
std::unique_ptr<QuoteSource> MakeEastmoneySource(const std::string& base);
std::unique_ptr<QuoteSource> MakeSinaSource(const std::string& base);
std::unique_ptr<QuoteSource> MakeSimulatedSource(QuoteSimulator& simulator);
