/*
 * Generates deterministic simulated quotes. Each stock's trading day is a 241-mark minute path
 * drawn from random streams seeded only by the seed, the stock's key and the date. makePath
 * combines a per-day market factor from marketReturns with the stock's own shocks and clamps the
 * result to the daily limits; path and marketReturns cache these for a few recent days. makeQuote
 * interpolates within the current minute and then applies any override, and the public readers
 * hold m_mutex around the caches and overrides. The free functions map wall time to trading
 * seconds and back, and format prices.
 */
#include "service/QuoteSimulator.h"

#include "service/ServiceClock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kMinutes = 240;
constexpr int kTradingSeconds = kMinutes * 60;

std::uint64_t Mix(std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

std::uint64_t HashText(std::uint64_t h, const std::string& s)
{
    // Folding each byte through Mix makes the hash depend on order, so codes with the same
    // characters in another order get different seeds.
    for (unsigned char c : s)
        h = Mix(h ^ c);
    return h;
}

// splitmix64: small, fast and identical on every platform.
class Random
{
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    // The top 53 bits of the next value, scaled into [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double normal()
    {
        // A Box-Muller draw from two uniforms. u1 is floored at 1e-12 because log(0) would be
        // infinite.
        const double u1 = std::max(uniform(), 1e-12);
        const double u2 = uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }

private:
    std::uint64_t next()
    {
        m_state += 0x9e3779b97f4a7c15ULL;
        return Mix(m_state - 0x9e3779b97f4a7c15ULL);
    }
    std::uint64_t m_state;
};

double Round2(double v)
{
    return std::round(v * 100.0) / 100.0;
}

double IndexBase(const std::string& code)
{
    if (code == "000001")
        return 3300.0;
    if (code == "399001")
        return 10500.0;
    if (code == "399300")
        return 3900.0;
    return 1000.0;
}

} // namespace

TradingMoment TradingMomentAt(std::time_t t, const MarketCalendar& calendar)
{
    const ChinaTime c = ToChinaTime(t);
    // Seconds since midnight China time: 10:00 gives 36000, which is 1800 seconds after the 09:30
    // open.
    const int secs = c.hour * 3600 + c.minute * 60 + c.second;
    const int open1 = 9 * 3600 + 30 * 60, close1 = 11 * 3600 + 30 * 60;
    const int open2 = 13 * 3600, close2 = 15 * 3600;
    // On a non-trading day, or before 09:30, the previous trading day's close stands, with all
    // 14400 seconds elapsed.
    if (!calendar.isTradingDay(c.dateKey()) || secs < open1)
        return {calendar.previousTradingDay(c.dateKey()), kTradingSeconds};
    // The lunch break holds at 7200, and from 15:00 the full day counts; 14:00 gives 7200 plus
    // 3600, which is 10800.
    int elapsed = kTradingSeconds;
    if (secs < close1)
        elapsed = secs - open1;
    else if (secs < open2)
        elapsed = close1 - open1;
    else if (secs < close2)
        elapsed = (close1 - open1) + (secs - open2);
    return {c.dateKey(), elapsed};
}

std::time_t TradingMomentTime(const TradingMoment& at)
{
    const int morning = 2 * 3600;
    // Up to 7200, elapsed time counts from 09:30, so exactly 7200 maps to 11:30 rather than 13:00.
    // Beyond that it counts from 13:00, so 10800 gives 14:00 and 14400 gives 15:00.
    const int secs = at.elapsed <= morning ? 9 * 3600 + 30 * 60 + at.elapsed
                                           : 13 * 3600 + (at.elapsed - morning);
    return FromChinaTime(at.dateKey / 10000, at.dateKey / 100 % 100, at.dateKey % 100, secs / 3600,
                         secs / 60 % 60, secs % 60);
}

std::string FormatPrice(double v)
{
    char buf[32];
    // Negative zero compares equal to 0.0 and is replaced by it, so it prints as 0.00 rather than
    // -0.00.
    std::snprintf(buf, sizeof buf, "%.2f", v == 0.0 ? 0.0 : v);
    return buf;
}

QuoteSimulator::QuoteSimulator(const StockTable& table, std::uint64_t seed,
                               const MarketCalendar& calendar)
    : m_table(table), m_seed(seed), m_calendar(calendar)
{
}

const std::vector<double>& QuoteSimulator::marketReturns(int dateKey)
{
    auto it = m_market.find(dateKey);
    if (it != m_market.end())
        return it->second;
    // The factor depends only on the seed and the date, so every stock of one day shares the same
    // minute returns.
    Random rng(Mix(m_seed ^ Mix(static_cast<std::uint64_t>(dateKey))));
    // Daily volatility lies between 0.6% and 1.4%, spread over 240 minutes by the square root so
    // the whole day has that size. The drift moves the day by at most half a per cent either way.
    const double sigma = (0.006 + 0.008 * rng.uniform()) / std::sqrt(double(kMinutes));
    const double drift = 0.01 * (rng.uniform() - 0.5) / kMinutes;
    // Entry 0 stays zero because minute 0 is the open, which makePath sets without the market
    // factor.
    std::vector<double> r(kMinutes + 1, 0.0);
    for (int m = 1; m <= kMinutes; ++m)
        r[static_cast<std::size_t>(m)] = drift + sigma * rng.normal();
    // At most five days are kept; the smallest date key is erased, which is the oldest while days
    // advance.
    if (m_market.size() > 4)
        m_market.erase(m_market.begin());
    return m_market.emplace(dateKey, std::move(r)).first->second;
}

QuoteSimulator::DayPath QuoteSimulator::makePath(const StockInfo& stock, int dateKey)
{
    const std::uint64_t stockHash = HashText(Mix(m_seed), stock.key());
    Random traits(stockHash);
    Random rng(Mix(stockHash ^ Mix(static_cast<std::uint64_t>(dateKey) * 31 + 7)));

    // Per stock, stable across days: price level, volatility, beta, usual turnover.
    const double base = stock.isIndex ? IndexBase(stock.code)
                                      : std::exp(std::log(3.0) + traits.uniform() * std::log(25.0));
    // Stocks draw daily volatility between 1.2% and 3.7% and beta between 0.5 and 1.5. Indices
    // move with the market at beta 1, with low volatility.
    const double dailyVol = stock.isIndex ? 0.009 : 0.012 + 0.025 * traits.uniform();
    const double beta = stock.isIndex ? 1.0 : 0.5 + traits.uniform();
    // Usual turnover is log-uniform between 0.3 and 7.5 per cent a day, just as the stock's price
    // level is log-uniform between 3 and 75.
    const double usualTurnover =
        stock.isIndex ? 1.0 : std::exp(std::log(0.3) + traits.uniform() * std::log(25.0));

    DayPath p;
    p.prevClose = Round2(base * std::exp(0.2 * (rng.uniform() - 0.5)));
    const double limit = stock.limitFraction();
    // A board without a limit gets 1e12 and 0 as bounds, so the clamp below never binds.
    p.limitUp = limit > 0 ? Round2(p.prevClose * (1 + limit)) : 1e12;
    p.limitDown = limit > 0 ? Round2(p.prevClose * (1 - limit)) : 0.0;

    // A few stocks a day run to a limit, so the built-in limit alerts fire in a demo.
    const double pick = rng.uniform();
    double moverDrift = 0;
    int moverStart = 0, moverEnd = 0;
    // About 0.6% of limited stocks run each day, two thirds of them up. The drift of log(1 + 1.2 ×
    // limit) over the window overshoots the limit, so the clamp pins the price there. On a 10%
    // board that is log 1.12 spread over 20 to 59 minutes, starting before minute 180, so the run
    // ends by minute 238.
    if (limit > 0 && pick < 0.006) {
        moverStart = static_cast<int>(rng.uniform() * 180);
        moverEnd = moverStart + 20 + static_cast<int>(rng.uniform() * 40);
        moverDrift =
            (pick < 0.004 ? 1.0 : -1.0) * std::log(1 + limit * 1.2) / (moverEnd - moverStart);
    }

    const std::vector<double>& market = marketReturns(dateKey);
    const double sigma = dailyVol / std::sqrt(double(kMinutes));
    const double perMinute = usualTurnover / kMinutes;
    p.usualPerMinute = perMinute * (0.7 + 0.6 * rng.uniform());
    p.price.resize(kMinutes + 1);
    p.turnover.resize(kMinutes + 1);

    auto clamp = [&p](double v) { return std::clamp(v, p.limitDown, p.limitUp); };
    double level = clamp(p.prevClose * std::exp(0.3 * sigma * 8 * rng.normal()));
    p.price[0] = level;
    double cumulative = perMinute * 2 * rng.uniform(); // the opening auction
    p.turnover[0] = cumulative;
    for (int m = 1; m <= kMinutes; ++m) {
        const double drift = (m > moverStart && m <= moverEnd) ? moverDrift : 0.0;
        const double shock = sigma * rng.normal();
        const double next = clamp(level * std::exp(beta * market[static_cast<std::size_t>(m)] +
                                                   (stock.isIndex ? 0.3 : 1.0) * shock + drift));
        // Trading is busier near the open and the close and when the price moves.
        const double shape = 1.6 - 1.2 * std::sin(3.141592653589793 * m / kMinutes);
        // Shape runs from 1.6 at the open and close down to 0.4 at minute 120. Move is the
        // minute's absolute log return in units of sigma, so a flat minute trades 0.6 times the
        // shaped amount.
        const double move = std::fabs(std::log(next / level)) / std::max(sigma, 1e-9);
        cumulative += perMinute * shape * (0.6 + 0.4 * move) * (0.5 + rng.uniform());
        level = next;
        p.price[static_cast<std::size_t>(m)] = level;
        p.turnover[static_cast<std::size_t>(m)] = cumulative;
    }
    p.high.resize(kMinutes + 1);
    p.low.resize(kMinutes + 1);
    for (std::size_t m = 0; m <= kMinutes; ++m) {
        const double v = Round2(p.price[m]);
        p.high[m] = m ? std::max(p.high[m - 1], v) : v;
        p.low[m] = m ? std::min(p.low[m - 1], v) : v;
    }
    return p;
}

const QuoteSimulator::DayPath& QuoteSimulator::path(const StockInfo& stock, int dateKey)
{
    // Only the last few trading days are ever asked for; older ones are dropped.
    while (m_paths.size() > 3 && m_paths.begin()->first != dateKey)
        m_paths.erase(m_paths.begin());
    // Indexing here may add a fourth day after the loop trimmed the older ones. Element references
    // in the inner unordered_map stay valid as later stocks are inserted.
    auto& day = m_paths[dateKey];
    auto it = day.find(stock.key());
    if (it != day.end())
        return it->second;
    return day.emplace(stock.key(), makePath(stock, dateKey)).first->second;
}

Quote QuoteSimulator::makeQuote(const StockInfo& stock, const TradingMoment& at)
{
    const DayPath& p = path(stock, at.dateKey);
    // Elapsed seconds split into a minute mark and a fraction of the next minute. Elapsed 90 gives
    // mark 1 and frac 0.5, a price halfway between marks 1 and 2; at 14400 the mark is 240 with
    // frac 0, so j never passes the last mark.
    const int m = std::min(at.elapsed / 60, kMinutes);
    const double frac = m < kMinutes ? (at.elapsed % 60) / 60.0 : 0.0;
    const std::size_t i = static_cast<std::size_t>(m);
    const std::size_t j = std::min<std::size_t>(i + 1, kMinutes);

    Quote q;
    q.key = stock.key();
    q.name = stock.name;
    q.isIndex = stock.isIndex;
    q.prevClose = p.prevClose;
    q.limitUp = stock.isIndex ? 0.0 : p.limitUp;
    q.limitDown = stock.isIndex ? 0.0 : p.limitDown;
    q.price = Round2(p.price[i] + (p.price[j] - p.price[i]) * frac);
    q.open = Round2(p.price[0]);
    // The interpolated price can sit outside the marks' high and low, so both are widened to
    // include it.
    q.high = std::max(p.high[i], q.price);
    q.low = std::min(p.low[i], q.price);
    q.change = Round2((q.price - p.prevClose) / p.prevClose * 100.0);
    const double turnover = p.turnover[i] + (p.turnover[j] - p.turnover[i]) * frac;
    q.turnover = Round2(turnover);
    // Minutes are floored at one so the ratio stays finite at the open. The ratio compares
    // turnover per minute so far with the stock's usual rate.
    const double minutes = std::max(at.elapsed / 60.0, 1.0);
    q.volumeRatio = p.usualPerMinute > 0 ? Round2(turnover / minutes / p.usualPerMinute) : 0.0;

    q.time = TradingMomentTime(at);
    // Overrides go on last, over the simulated values; every caller holds m_mutex here.
    applyOverrideLocked(q);
    return q;
}

void QuoteSimulator::applyOverrideLocked(Quote& q) const
{
    const auto o = m_overrides.find(q.key);
    if (o == m_overrides.end())
        return;
    const QuoteOverride& v = o->second;
    q.fixed = true;
    q.noTrade = false;
    if (v.price)
        q.price = *v.price;
    // Given only a price, change follows from the previous close; given only a change, the price
    // does, so prevClose 10.00 and change 5 give 10.50. Given both, each stands as set.
    if (v.change)
        q.change = *v.change;
    else if (v.price && q.prevClose > 0)
        q.change = Round2((q.price - q.prevClose) / q.prevClose * 100.0);
    if (v.change && !v.price)
        q.price = Round2(q.prevClose * (1 + *v.change / 100.0));
    if (v.volumeRatio) {
        q.volumeRatio = *v.volumeRatio;
        q.hasVolumeRatio = true;
    }
    if (v.turnover) {
        q.turnover = *v.turnover;
        q.hasTurnover = true;
    }
    q.high = std::max(q.high, q.price);
    // A low of 0 counts as none, so the fixed price becomes the low.
    q.low = q.low > 0 ? std::min(q.low, q.price) : q.price;
}

bool QuoteSimulator::applyOverride(Quote& q)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    applyOverrideLocked(q);
    return q.fixed;
}

std::optional<Quote> QuoteSimulator::quote(const std::string& key, std::time_t now)
{
    const StockInfo* stock = m_table.find(key);
    if (!stock)
        return std::nullopt;
    std::lock_guard<std::mutex> lock(m_mutex);
    return makeQuote(*stock, TradingMomentAt(now, m_calendar));
}

std::vector<Quote> QuoteSimulator::allQuotes(std::time_t now)
{
    const TradingMoment at = TradingMomentAt(now, m_calendar);
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Quote> out;
    out.reserve(m_table.all().size());
    for (const StockInfo& s : m_table.all())
        out.push_back(makeQuote(s, at));
    return out;
}

std::vector<double> QuoteSimulator::intraday(const std::string& key, std::time_t now)
{
    const StockInfo* stock = m_table.find(key);
    if (!stock)
        return {};
    const TradingMoment at = TradingMomentAt(now, m_calendar);
    std::lock_guard<std::mutex> lock(m_mutex);
    const DayPath& p = path(*stock, at.dateKey);
    std::vector<double> out;
    // One rounded price per minute mark up to the current one. Then the current interpolated,
    // override-adjusted price is appended unless it equals the last mark, so at elapsed 90 that is
    // marks 0 and 1 plus the price halfway to mark 2.
    for (int m = 0; m <= at.elapsed / 60 && m <= kMinutes; ++m)
        out.push_back(Round2(p.price[static_cast<std::size_t>(m)]));
    const Quote q = makeQuote(*stock, at);
    if (out.empty() || out.back() != q.price)
        out.push_back(q.price);
    return out;
}

void QuoteSimulator::setOverride(const std::string& key, const QuoteOverride& values)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_overrides[key] = values;
}

bool QuoteSimulator::clearOverride(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_overrides.erase(key) > 0;
}

void QuoteSimulator::clearOverrides()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_overrides.clear();
}
