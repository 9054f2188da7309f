// Fan-in of the page server's quotes: many simulated clients each ask /soft/quotes for their
// watch list at a steady pace, while the service reads a fake Tencent upstream of our own on
// loopback. Prints what the upstream was asked, the latency of /soft/quotes and the
// service's peak memory.
//
//   bench_quote_fanin [--service BIN] [--clients 1000] [--codes 30] [--every 10]
//                     [--seconds 60] [--pool 1000] [--ttl 3] [--threads 64]
//
// Each client picks its codes at random from the first `pool` stocks of the reference list
// and asks every `every` seconds, the clients' first requests spread over the first period.

#include "base/text/LocalText.h"
#include "bench/BenchSupport.h"
#include "service/ServiceClock.h"
#include "tests/support/ServiceProcess.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Keeps the first field when it is exactly six digits and the line lacks the text searched for
// below. File order is kept, so the pool takes the first entries.
std::vector<std::string> StockCodes()
{
    std::ifstream in(std::string(MERIDEX_SOURCE_DIR_TEXT) + "/service/data/stocks.csv");
    std::vector<std::string> codes;
    std::string line;
    while (std::getline(in, line)) {
        const std::string code = line.substr(0, line.find(','));
        if (code.size() == 6 && code.find_first_not_of("0123456789") == std::string::npos &&
            line.find("指数") == std::string::npos)
            codes.push_back(code);
    }
    return codes;
}

// A Tencent record for "sh600000" stamped now, so nothing turns stale.
std::string Record(const std::string& var, const std::string& stamp, std::mt19937& rng)
{
    // A record of 53 fields joined by '~', most of them empty. prev lies from 5.00 to 54.99, and
    // price moves it by -5 % to +4.95 %. For example, rng() % 5000 = 1000 gives 15.00, and rng() %
    // 200 = 140 gives 15.30 and a change of 2.00.
    std::vector<std::string> f(53);
    const double prev = 5 + static_cast<double>(rng() % 5000) / 100.0;
    const double price = prev * (1 + (static_cast<double>(rng() % 200) - 100) / 2000.0);
    char num[32];
    f[0] = "1";
    // var has a two-letter prefix before the code, as in "sh600000". substr(2) drops it, giving
    // the code and a name built from it.
    f[1] = "股票" + var.substr(2);
    f[2] = var.substr(2);
    std::snprintf(num, sizeof num, "%.2f", price);
    f[3] = num;
    std::snprintf(num, sizeof num, "%.2f", prev);
    f[4] = num;
    // num still holds prev here, so fields 4 and 5 both carry it.
    f[5] = num;
    f[30] = stamp;
    std::snprintf(num, sizeof num, "%.2f", (price - prev) / prev * 100);
    f[32] = num;
    f[33] = f[3];
    f[34] = f[3];
    f[38] = "0.50";
    f[49] = "1.10";
    std::string body;
    for (std::size_t i = 0; i < f.size(); ++i)
        body += (i ? "~" : "") + f[i];
    // One line per code in the shape v_<var>="fields";
    return "v_" + var + "=\"" + body + "\";\n";
}

struct Options
{
    std::string service = MERIDEX_SERVICE_BIN;
    int clients = 1000, codes = 30, every = 10, seconds = 60, pool = 1000, ttl = 3, threads = 64;
};

bool Parse(int argc, char** argv, Options& o)
{
    // Arguments are read as flag and value pairs, and an unknown flag fails. argc % 2 == 1 rejects
    // a trailing flag without a value. atoi gives 0 for non-numbers, which the positivity checks
    // reject.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const int v = std::atoi(argv[i + 1]);
        if (a == "--service")
            o.service = argv[i + 1];
        else if (a == "--clients")
            o.clients = v;
        else if (a == "--codes")
            o.codes = v;
        else if (a == "--every")
            o.every = v;
        else if (a == "--seconds")
            o.seconds = v;
        else if (a == "--pool")
            o.pool = v;
        else if (a == "--ttl")
            o.ttl = v;
        else if (a == "--threads")
            o.threads = v;
        else
            return false;
    }
    return argc % 2 == 1 && o.clients > 0 && o.codes > 0 && o.every > 0 && o.seconds > 0 &&
           o.pool > 0 && o.ttl > 0 && o.threads > 0;
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    // Nearest rank at index floor(p·n), capped at n − 1. With 200 values, p = 0.99 gives index
    // 198, and p = 1.0 gives 200 capped to 199, the maximum. An empty list gives -1.
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: bench_quote_fanin [--service BIN] [--clients N] [--codes N] "
                             "[--every SEC] [--seconds N] [--pool N] [--ttl SEC] [--threads N]\n");
        return 2;
    }
    std::vector<std::string> stocks = StockCodes();
    // The pool must fit in the reference list, and each client must be able to draw `codes`
    // distinct codes from it.
    if (stocks.size() < static_cast<std::size_t>(o.pool) || o.codes > o.pool) {
        std::fprintf(stderr, "the reference list has %zu stocks\n", stocks.size());
        return 2;
    }
    stocks.resize(static_cast<std::size_t>(o.pool));

    // The fake upstream.
    httplib::Server upstream;
    std::atomic<long> upstreamRequests{0}, upstreamCodes{0};
    std::mutex seenMutex;
    std::set<std::string> seen;
    // Everything after "/q=" is split on commas into variable names. The handler can run on
    // several server threads, so the counters are atomic and seen is guarded by a mutex.
    upstream.Get(R"(/q=(.*))", [&](const httplib::Request& req, httplib::Response& res) {
        ++upstreamRequests;
        // Seeded from the request count, so successive requests get different prices.
        std::mt19937 rng(static_cast<unsigned>(upstreamRequests.load()));
        const ChinaTime c = ToChinaTime(std::time(nullptr));
        char stamp[16];
        std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", c.year, c.month, c.day,
                      c.hour, c.minute, c.second);
        std::string body;
        std::stringstream list(req.matches[1].str());
        std::string var;
        while (std::getline(list, var, ',')) {
            ++upstreamCodes;
            body += Record(var, stamp, rng);
            std::lock_guard<std::mutex> lock(seenMutex);
            seen.insert(var);
        }
        // The body is built as UTF-8 and converted with Utf8ToLocal before it is sent.
        res.set_content(Utf8ToLocal(body), "text/plain");
    });
    // Binds a free loopback port and listens on its own thread. main polls every millisecond until
    // the server runs, so the service never starts before its upstream.
    const int upstreamPort = upstream.bind_to_any_port("127.0.0.1");
    std::thread upstreamThread([&] { upstream.listen_after_bind(); });
    while (!upstream.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    ServiceProcess service({"--quotes", "tencent", "--quote-base",
                            "tencent=http://127.0.0.1:" + std::to_string(upstreamPort),
                            "--quote-ttl", std::to_string(o.ttl)},
                           o.service);
    if (!service.running()) {
        std::fprintf(stderr, "the service did not start\n");
        upstream.stop();
        upstreamThread.join();
        return 1;
    }

    // The clients' watch lists and their first instants, spread over one period.
    std::mt19937 rng(20261210);
    std::vector<std::string> paths(static_cast<std::size_t>(o.clients));
    for (std::string& path : paths) {
        // Each client shuffles a copy of the whole pool and takes the first `codes` entries, so a
        // client never repeats a code.
        std::vector<std::string> pick = stocks;
        std::shuffle(pick.begin(), pick.end(), rng);
        path = "/soft/quotes?codes=";
        for (int k = 0; k < o.codes; ++k)
            path += (k ? "," : "") + pick[static_cast<std::size_t>(k)];
    }
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(o.seconds);
    const double period = o.every * 1000.0;
    std::mutex resultMutex;
    std::vector<double> all, warm; // ms; warm: after the first period
    std::atomic<long> failures{0}, incomplete{0};
    std::vector<std::thread> workers;
    // Clients are dealt round-robin. With 64 threads and 1000 clients, worker 0 serves 0, 64, …
    // 960 (16 clients) and worker 63 serves 63 … 959 (15 clients).
    for (int w = 0; w < o.threads; ++w)
        workers.emplace_back([&, w] {
            std::vector<double> mine, mineWarm;
            std::vector<std::pair<double, int>> due; // ms since start, client
            for (int c = w; c < o.clients; c += o.threads)
                due.emplace_back(period * c / o.clients, c);
            while (!due.empty()) {
                // Sorting brings the earliest due client to the front, and serving it moves its
                // time one period later. The loop stops once the earliest time reaches end, since
                // every other client is due later.
                std::sort(due.begin(), due.end());
                auto [at, client] = due.front();
                const auto when = start + std::chrono::microseconds(static_cast<long>(at * 1000));
                if (when >= end)
                    break;
                // A worker serves its clients one at a time, so a slow reply delays its other
                // clients behind schedule.
                std::this_thread::sleep_until(when);
                // A new connection for every request with keep-alive off, a 5 s connect timeout
                // and a 10 s read timeout.
                httplib::Client cli("127.0.0.1", service.port());
                cli.set_keep_alive(false);
                cli.set_connection_timeout(5);
                cli.set_read_timeout(10);
                const auto t0 = Clock::now();
                auto r = cli.Get(paths[static_cast<std::size_t>(client)].c_str());
                const double ms =
                    std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                // No response or a non-200 status counts as a failure. A 200 reply whose body
                // lacks an empty "pending" list counts as incomplete. Both still record their
                // latency.
                if (!r || r->status != 200)
                    ++failures;
                else if (r->body.find("\"pending\":[]") == std::string::npos)
                    ++incomplete;
                mine.push_back(ms);
                // The warm set leaves out each client's first request, which comes while the
                // service's cache is still cold.
                if (at >= period)
                    mineWarm.push_back(ms);
                due.front().first = at + period;
            }
            std::lock_guard<std::mutex> lock(resultMutex);
            all.insert(all.end(), mine.begin(), mine.end());
            warm.insert(warm.end(), mineWarm.begin(), mineWarm.end());
        });
    for (auto& t : workers)
        t.join();
    // Measured wall time, which can exceed o.seconds because workers finish their requests in
    // flight.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Read before stop, while the service process still exists.
    const double peak = PeakMb(service.pid());
    service.stop();
    upstream.stop();
    upstreamThread.join();

    // The upstream thread has been joined, so seen is read without the lock.
    const long distinct = static_cast<long>(seen.size());
    // Rounds up to batches of 60 codes, for example 1000 distinct codes give 17. It then
    // multiplies by the ttl periods: 60.0 s at ttl 3 gives (60 + 2) / 3 truncated to 20, so the
    // bound is 340.
    const long batchesPerTtl = (distinct + 59) / 60;
    const long target = batchesPerTtl * static_cast<long>((seconds + o.ttl - 1) / o.ttl);
    std::printf("clients %d x %d codes every %d s for %.0f s (pool %d, ttl %d s)\n", o.clients,
                o.codes, o.every, seconds, o.pool, o.ttl);
    std::printf("requests to /soft/quotes %zu (%.0f/s), failed %ld, with codes pending %ld\n",
                all.size(), static_cast<double>(all.size()) / seconds, failures.load(),
                incomplete.load());
    std::printf("latency ms: p50 %.1f  p99 %.1f  max %.1f; after the first period: p99 %.1f\n",
                Percentile(all, 0.5), Percentile(all, 0.99), Percentile(all, 1.0),
                Percentile(warm, 0.99));
    std::printf("upstream requests %ld (%.1f/s), codes fetched %ld, distinct codes %ld; "
                "bound (batches of the distinct codes once per ttl) %ld\n",
                upstreamRequests.load(), static_cast<double>(upstreamRequests.load()) / seconds,
                upstreamCodes.load(), distinct, target);
    std::printf("service peak memory %.1f MB\n", peak);
    return 0;
}
