// Loopback load and abuse runs against a real meridex-service process. Every run is bounded
// in time and ends by itself; the figures go to stdout, one line each.
//
//   bench_service_load [--service BIN] [--seconds N] [--only NAME]
//
// Runs: keepalive (50 keep-alive clients), idle (50 idle connections, then one request),
// slow (8 one-byte-a-second clients, then SIGTERM), headers (a header flood), chunked
// (a large chunked body). Peak memory is the service's VmHWM.

#include "bench/BenchSupport.h"
#include "tests/support/ServiceProcess.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A blocking loopback socket with TCP_NODELAY, so small requests and one-byte writes leave at
// once. Returns -1 when connect fails, and callers check fd >= 0.
int Connect(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Advances over partial sends until all bytes are out. Any error or zero return gives false.
// MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
bool SendAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Reads one reply with Content-Length; false on close, error or when `timeoutMs` passes.
// `closing`: the reply announced that the service closes the connection.
bool ReadReply(int fd, int timeoutMs, std::string& pending, bool* closing = nullptr)
{
    const auto start = Clock::now();
    for (;;) {
        // pending can already hold the next reply's bytes from an earlier recv. Content-Length is
        // taken only inside the head, 16 is the length of "Content-Length: ", and a missing header
        // means an empty body. For example, with the head ending at 100 and a length of 50, the
        // reply is complete at 154 bytes, which are erased while the rest stays.
        const std::size_t headEnd = pending.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            std::size_t length = 0;
            const std::size_t cl = pending.find("Content-Length: ");
            if (cl != std::string::npos && cl < headEnd)
                length = std::strtoul(pending.c_str() + cl + 16, nullptr, 10);
            if (pending.size() >= headEnd + 4 + length) {
                if (closing)
                    *closing = pending.find("Connection: close") < headEnd;
                pending.erase(0, headEnd + 4 + length);
                return true;
            }
        }
        // The time left is recomputed on each pass, so timeoutMs covers the whole reply rather
        // than each recv.
        const int left = timeoutMs - static_cast<int>(MsSince(start));
        pollfd pfd{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&pfd, 1, left) <= 0)
            return false;
        char buf[16384];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        pending.append(buf, static_cast<std::size_t>(n));
    }
}

const std::string kRequest = "GET /soft/quotes?codes=600000,000001,300750,i000001 HTTP/1.1\r\n"
                             "Host: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n";

struct Latencies
{
    std::vector<double> ms;
    int timeouts = 0;
    // Nearest rank at index floor(p·n), capped at the last element. Sorts ms in place.
    double percentile(double p)
    {
        if (ms.empty())
            return -1;
        std::sort(ms.begin(), ms.end());
        return ms[std::min(ms.size() - 1, static_cast<std::size_t>(p * ms.size()))];
    }
};

// `clients` keep-alive clients request as fast as they can for `seconds`; a reply later
// than 2 s counts as a time-out and the client reconnects.
Latencies RunClients(int port, int clients, double seconds)
{
    // Each thread writes only its own entry, and entries are merged after join, so no lock is
    // needed.
    std::vector<Latencies> each(static_cast<std::size_t>(clients));
    std::vector<std::thread> threads;
    const auto end = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            Latencies& mine = each[static_cast<std::size_t>(i)];
            int fd = -1;
            std::string pending;
            while (Clock::now() < end) {
                // After a time-out or a closing reply, a new connection is opened and leftover
                // bytes from the old one are dropped.
                if (fd < 0) {
                    fd = Connect(port);
                    pending.clear();
                }
                // start is taken after connecting, so latency covers only the send and the reply.
                // A failed connect counts as a time-out and is retried at once.
                const auto start = Clock::now();
                bool closing = false;
                if (fd >= 0 && SendAll(fd, kRequest.data(), kRequest.size()) &&
                    ReadReply(fd, 2000, pending, &closing)) {
                    mine.ms.push_back(MsSince(start));
                    if (closing) { // the keep-alive count is used up: a new connection
                        ::close(fd);
                        fd = -1;
                    }
                    continue;
                }
                ++mine.timeouts;
                if (fd >= 0)
                    ::close(fd);
                fd = -1;
            }
            if (fd >= 0)
                ::close(fd);
        });
    for (std::thread& t : threads)
        t.join();
    Latencies all;
    for (Latencies& l : each) {
        all.ms.insert(all.ms.end(), l.ms.begin(), l.ms.end());
        all.timeouts += l.timeouts;
    }
    return all;
}

void KeepAlive(ServiceProcess& s, double seconds)
{
    Latencies l = RunClients(s.port(), 50, seconds);
    // Requests per second divides by the requested seconds, not the measured time.
    std::printf("keepalive: clients=50 seconds=%.0f requests/s=%.0f timeouts=%d p50=%.1fms "
                "p99=%.1fms\n",
                seconds, static_cast<double>(l.ms.size()) / seconds, l.timeouts, l.percentile(0.5),
                l.percentile(0.99));
}

// One request on a fresh connection: its time (ms), or -1 after `capMs`.
double OneRequest(int port, int capMs)
{
    // Here the time includes connecting. -1 means the connect or send failed or no complete reply
    // came within capMs.
    const auto start = Clock::now();
    const int fd = Connect(port);
    std::string pending;
    const bool ok =
        fd >= 0 && SendAll(fd, kRequest.data(), kRequest.size()) && ReadReply(fd, capMs, pending);
    if (fd >= 0)
        ::close(fd);
    return ok ? MsSince(start) : -1;
}

void Idle(ServiceProcess& s)
{
    // Each idle connection has had one exchange (a browser's page, the client, the updater)
    // and stays open; the replies are read in a second pass so that they may come late.
    std::vector<int> idle;
    for (int i = 0; i < 50; ++i) {
        const int fd = Connect(s.port());
        if (fd >= 0 && SendAll(fd, kRequest.data(), kRequest.size()))
            idle.push_back(fd);
    }
    const auto start = Clock::now();
    int answered = 0;
    for (int fd : idle) {
        std::string pending;
        // Each connection waits up to 100 ms in turn, so the pass can last about 5 s for 50
        // connections. The connections stay open afterwards.
        answered += ReadReply(fd, 100, pending) ? 1 : 0;
    }
    const double firstMs = MsSince(start);
    // A fresh request while the 50 connections stay open, capped at 10 s.
    const double ms = OneRequest(s.port(), 10000);
    std::printf("idle: idle-connections=%zu answered-within-first-pass=%d (%.0fms) "
                "next-request=%.1fms%s\n",
                idle.size(), answered, firstMs, ms, ms < 0 ? " (no reply within 10 s)" : "");
    for (int fd : idle)
        if (fd >= 0)
            ::close(fd);
}

void Slow(ServiceProcess& s)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> slow;
    for (int i = 0; i < 8; ++i)
        slow.emplace_back([&] {
            const std::string text = "GET /soft/lastversion.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                     "X-Slow: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n\r\n";
            int fd = -1;
            std::size_t at = 0;
            while (!stop) {
                if (fd < 0) {
                    fd = Connect(s.port());
                    at = 0;
                }
                // Sends one byte about every second, in ten 100 ms sleeps so stop takes effect
                // quickly. at % size repeats the request text after it is complete. A failed send
                // reconnects at once and restarts at the first byte.
                if (fd < 0 || !SendAll(fd, text.data() + at % text.size(), 1)) {
                    if (fd >= 0)
                        ::close(fd);
                    fd = -1;
                    continue;
                }
                ++at;
                for (int t = 0; t < 10 && !stop; ++t)
                    ::usleep(100 * 1000);
            }
            if (fd >= 0)
                ::close(fd);
        });
    ::usleep(1500 * 1000);
    Latencies l = RunClients(s.port(), 4, 10);
    std::printf("slow: slow-clients=8 others: requests=%zu timeouts=%d p50=%.1fms p99=%.1fms\n",
                l.ms.size(), l.timeouts, l.percentile(0.5), l.percentile(0.99));
    const auto stopStart = Clock::now();
    // The time to exit is measured while the slow clients still hold their connections, because
    // stop is set only afterwards. A nonzero result is reported as killed after 30 s.
    const bool stopped = s.stop(30) == 0;
    std::printf("slow: SIGTERM to exit=%.0fms%s\n", MsSince(stopStart),
                stopped ? "" : " (killed after 30 s)");
    stop = true;
    for (std::thread& t : slow)
        t.join();
}

// Sends `head` and then `total` bytes made by `piece` until the service closes or refuses;
// returns the bytes it took.
std::size_t Flood(int port, const std::string& head, const std::string& piece, std::size_t total)
{
    const int fd = Connect(port);
    if (fd < 0)
        return 0;
    std::size_t sent = 0;
    if (SendAll(fd, head.data(), head.size()))
        while (sent < total) {
            // Waits up to 10 s for the socket to accept more, so a service that stops reading but
            // keeps the connection ends the flood. EAGAIN goes back to poll. The count covers
            // bytes the kernel accepted and can pass total by up to one piece.
            pollfd pfd{fd, POLLOUT, 0};
            if (::poll(&pfd, 1, 10000) <= 0 || (pfd.revents & (POLLERR | POLLHUP)))
                break;
            const ssize_t n = ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno == EAGAIN)
                continue;
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
    ::close(fd);
    return sent;
}

void Headers(ServiceProcess& s)
{
    std::string piece;
    // 1000 header lines of 53 to 55 bytes each. The head never gets its blank line, so the header
    // block never ends. 200u << 20 is 200 MiB.
    for (int i = 0; i < 1000; ++i)
        piece += "X-Flood-" + std::to_string(i) + ": " + std::string(40, 'a') + "\r\n";
    const std::size_t taken =
        Flood(s.port(), "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n", piece, 200u << 20);
    std::printf("headers: sent=%.1fMB of 200MB peak-rss=%.0fMB next-request=%.1fms\n",
                static_cast<double>(taken) / (1 << 20), PeakMb(s.pid()),
                OneRequest(s.port(), 10000));
}

void Chunked(ServiceProcess& s)
{
    // One chunk of hex size 10000, which is 65536 'x' bytes, repeated. The body is never closed by
    // a zero-size chunk, and the flood stops at 256 MiB.
    std::string piece = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
    const std::size_t taken = Flood(s.port(),
                                    "POST /admin/quotes HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                    "Transfer-Encoding: chunked\r\n\r\n",
                                    piece, 256u << 20);
    std::printf("chunked: sent=%.1fMB of 256MB peak-rss=%.0fMB next-request=%.1fms\n",
                static_cast<double>(taken) / (1 << 20), PeakMb(s.pid()),
                OneRequest(s.port(), 10000));
}

} // namespace

int main(int argc, char** argv)
{
    std::string bin = MERIDEX_SERVICE_BIN;
    std::string only;
    double seconds = 30;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--service" && i + 1 < argc)
            bin = argv[++i];
        else if (a == "--seconds" && i + 1 < argc)
            seconds = std::max(1.0, std::min(300.0, std::atof(argv[++i])));
        else if (a == "--only" && i + 1 < argc)
            only = argv[++i];
        else {
            std::fprintf(stderr, "usage: bench_service_load [--service BIN] [--seconds N] "
                                 "[--only keepalive|idle|slow|headers|chunked]\n");
            return 2;
        }
    }
    // A write to a closed connection outside SendAll and Flood then returns an error instead of
    // ending the program.
    std::signal(SIGPIPE, SIG_IGN);
    struct Run
    {
        const char* name;
        // Captureless lambdas convert to this pointer, adapting every run to one signature. Only
        // keepalive uses the seconds.
        void (*run)(ServiceProcess&, double);
    };
    const Run runs[] = {
        {"keepalive", [](ServiceProcess& s, double sec) { KeepAlive(s, sec); }},
        {"idle", [](ServiceProcess& s, double) { Idle(s); }},
        {"slow", [](ServiceProcess& s, double) { Slow(s); }},
        {"headers", [](ServiceProcess& s, double) { Headers(s); }},
        {"chunked", [](ServiceProcess& s, double) { Chunked(s); }},
    };
    int status = 0;
    for (const Run& r : runs) {
        // An --only name matching no run starts nothing and exits with status 0.
        if (!only.empty() && only != r.name)
            continue;
        ServiceProcess s({}, bin); // a fresh process each, so the peak memory is the run's own
        if (!s.running()) {
            std::fprintf(stderr, "bench_service_load: cannot start %s\n", bin.c_str());
            status = 1;
            // A service that fails to start skips the remaining runs and makes the exit status 1.
            break;
        }
        r.run(s, seconds);
        // Flushed after each run, so its line appears even if a later run hangs or is killed.
        std::fflush(stdout);
    }
    return status;
}
