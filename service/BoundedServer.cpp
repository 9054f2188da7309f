#include "service/BoundedServer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using SteadyClock = std::chrono::steady_clock;

namespace {

// How often a wait looks whether the server is stopping.
constexpr int kSliceMs = 100;
// A connection closed over a refused request first takes (and drops) what the client still
// sends, within these bounds, so that the client reads the answer instead of a reset.
constexpr int kLingerMs = 2000;
constexpr std::size_t kLingerBytes = 1024 * 1024;

int MsUntil(SteadyClock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

bool HeadComplete(const std::string& bytes, std::size_t from)
{
    return bytes.find("\r\n\r\n", from) != std::string::npos ||
           bytes.find("\n\n", from) != std::string::npos;
}

} // namespace

// One client connection; closed when the last reference goes.
struct ServerConnection
{
    ServerConnection(int socket, std::atomic<std::size_t>& count) : fd(socket), open(count)
    {
        ++open;
        // A reply goes out in two writes (head, body); Nagle would hold the second back
        // until the client's delayed acknowledgement.
        int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    }
    ~ServerConnection()
    {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        --open;
    }
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // Bytes received and not yet taken by the parser start at `taken`.
    bool headWaiting() const { return HeadComplete(buffer, taken); }
    void dropTaken()
    {
        buffer.erase(0, taken);
        taken = 0;
    }
    // A request has begun once its first byte is here; its time runs from then.
    void noteArrival()
    {
        if (!started && buffer.size() > taken) {
            started = true;
            requestStart = SteadyClock::now();
        }
    }
    SteadyClock::time_point deadline(const ServerLimits& limits) const
    {
        if (lingering)
            return idleSince + std::chrono::milliseconds(kLingerMs);
        return started ? requestStart + std::chrono::seconds(limits.requestSeconds)
                       : idleSince + std::chrono::seconds(limits.keepAliveSeconds);
    }

    const int fd;
    std::atomic<std::size_t>& open;
    std::string buffer;
    std::size_t taken = 0;
    bool started = false;
    SteadyClock::time_point requestStart;
    SteadyClock::time_point idleSince = SteadyClock::now();
    std::size_t served = 0;
    bool lingering = false;
    std::size_t dropped = 0;
};

// The workers, and the one thread that watches connections between requests.
class ConnectionPool : public httplib::TaskQueue
{
public:
    explicit ConnectionPool(BoundedServer& server) : m_server(server)
    {
        if (::pipe(m_wake) != 0)
            m_wake[0] = m_wake[1] = -1;
        for (std::size_t i = 0; i < std::max<std::size_t>(1, server.limits().workers); ++i)
            m_workers.emplace_back([this] { work(); });
        m_watcher = std::thread([this] { watch(); });
    }
    ~ConnectionPool() override
    {
        for (int fd : m_wake)
            if (fd >= 0)
                ::close(fd);
    }

    void enqueue(std::function<void()> fn) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_jobs.push_back(std::move(fn));
        }
        m_jobReady.notify_one();
    }

    // Queued jobs still run (each closes its connection at once); waits in progress end
    // within one slice.
    void shutdown() override
    {
        m_stopping = true;
        m_jobReady.notify_all();
        wake();
        m_watcher.join();
        for (std::thread& t : m_workers)
            t.join();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_arriving.clear(); // parked by a worker after the watcher had ended
    }

    bool stopping() const { return m_stopping; }
    std::atomic<std::size_t>& openCount() { return m_open; }

    void park(std::shared_ptr<ServerConnection> connection)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_arriving.push_back(std::move(connection));
        }
        wake();
    }

private:
    void wake()
    {
        const char byte = 0;
        if (m_wake[1] >= 0 && ::write(m_wake[1], &byte, 1) < 0) {
            // A full pipe already wakes the watcher.
        }
    }

    void work()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_jobReady.wait(lock, [this] { return !m_jobs.empty() || m_stopping; });
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

    // Reads what a parked connection sent; true when it is to stay parked.
    bool readMore(const std::shared_ptr<ServerConnection>& c)
    {
        const ServerLimits& limits = m_server.limits();
        char chunk[4096];
        if (c->lingering) {
            const ssize_t n = ::recv(c->fd, chunk, sizeof chunk, MSG_DONTWAIT);
            c->dropped += n > 0 ? static_cast<std::size_t>(n) : 0;
            return (n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) &&
                   c->dropped < kLingerBytes;
        }
        const std::size_t room = limits.maxHeadBytes + 1 > c->buffer.size() - c->taken
                                     ? limits.maxHeadBytes + 1 - (c->buffer.size() - c->taken)
                                     : 0;
        const ssize_t n = ::recv(c->fd, chunk, std::min(room, sizeof chunk), MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return false; // closed by the client: nothing to answer
        if (n > 0) {
            c->buffer.append(chunk, static_cast<std::size_t>(n));
            c->noteArrival();
        }
        // A head over the limit goes to a worker too, which refuses it.
        if (c->headWaiting() || c->buffer.size() - c->taken > limits.maxHeadBytes) {
            enqueue([this, c] { m_server.serve(c); });
            return false;
        }
        return true;
    }

    void watch()
    {
        std::vector<std::shared_ptr<ServerConnection>> parked;
        std::vector<pollfd> fds;
        while (!m_stopping) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (auto& c : m_arriving)
                    parked.push_back(std::move(c));
                m_arriving.clear();
            }
            fds.assign(1, pollfd{m_wake[0], POLLIN, 0});
            for (const auto& c : parked)
                fds.push_back(pollfd{c->fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), kSliceMs) < 0 && errno != EINTR)
                break;
            if (fds[0].revents & POLLIN) {
                char drain[64];
                while (::read(m_wake[0], drain, sizeof drain) == sizeof drain) {
                }
            }
            const auto now = SteadyClock::now();
            std::vector<std::shared_ptr<ServerConnection>> still;
            for (std::size_t i = 0; i < parked.size(); ++i) {
                const auto& c = parked[i];
                const bool ready = fds[i + 1].revents != 0;
                if (ready ? readMore(c) : now < c->deadline(m_server.limits()))
                    still.push_back(c);
            }
            parked.swap(still);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_arriving.clear();
    }

    BoundedServer& m_server;
    std::atomic<bool> m_stopping{false};
    std::atomic<std::size_t> m_open{0};
    std::mutex m_mutex;
    std::condition_variable m_jobReady;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::shared_ptr<ServerConnection>> m_arriving;
    std::vector<std::thread> m_workers;
    std::thread m_watcher;
    int m_wake[2] = {-1, -1};
};

namespace {

// The parser's view of one request of a connection: the bytes already received first, then
// the socket, within the request's byte budget and time.
class ConnectionStream : public httplib::Stream
{
public:
    ConnectionStream(ServerConnection& connection, const ConnectionPool& pool,
                     const ServerLimits& limits)
        : m_c(connection), m_pool(pool), m_limits(limits),
          m_budget(connection.taken + limits.maxHeadBytes),
          m_readDeadline(connection.deadline(limits))
    {
    }

    bool is_readable() const override
    {
        return m_c.buffer.size() > m_c.taken || wait(POLLIN, m_readDeadline);
    }
    bool is_writable() const override { return wait(POLLOUT, writeDeadline()); }

    ssize_t read(char* ptr, std::size_t size) override
    {
        if (m_failed)
            return -1;
        if (m_c.taken >= m_budget) {
            m_overLimit = m_failed = true;
            return -1;
        }
        if (m_c.buffer.size() == m_c.taken) {
            char chunk[16384];
            const std::size_t want = std::min(sizeof chunk, m_budget - m_c.taken);
            ssize_t n = -1;
            while (n < 0 && wait(POLLIN, m_readDeadline)) {
                n = ::recv(m_c.fd, chunk, want, MSG_DONTWAIT);
                if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    break;
            }
            if (n <= 0) {
                m_failed = true;
                return -1;
            }
            m_c.buffer.append(chunk, static_cast<std::size_t>(n));
        }
        const std::size_t n = std::min({size, m_c.buffer.size() - m_c.taken, m_budget - m_c.taken});
        m_c.buffer.copy(ptr, n, m_c.taken);
        m_c.taken += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, std::size_t size) override
    {
        if (!m_writing) {
            m_writing = true;
            m_writeStart = SteadyClock::now();
        }
        while (wait(POLLOUT, writeDeadline())) {
            const ssize_t n = ::send(m_c.fd, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n >= 0) {
                m_written += static_cast<std::size_t>(n);
                return n;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                break;
        }
        m_failed = true;
        return -1;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (::getpeername(m_c.fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            Describe(addr, len, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (::getsockname(m_c.fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            Describe(addr, len, ip, port);
    }
    socket_t socket() const override { return m_c.fd; }

    // The head has been read: the body may still take `body` bytes.
    void allowBody(std::size_t body) { m_budget = m_c.taken + body; }
    void closeAfter() { m_closeAfter = true; }
    bool overLimit() const { return m_overLimit; }
    bool keepsConnection() const { return !m_failed && !m_closeAfter; }

private:
    static void Describe(const sockaddr_storage& addr, socklen_t len, std::string& ip, int& port)
    {
        char host[NI_MAXHOST];
        char serv[NI_MAXSERV];
        if (::getnameinfo(reinterpret_cast<const sockaddr*>(&addr), len, host, sizeof host, serv,
                          sizeof serv, NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
            ip = host;
            port = std::atoi(serv);
        }
    }

    SteadyClock::time_point writeDeadline() const
    {
        // A large reply (a release packet, read by an updater that paces itself) earns time
        // as it goes out; one that does not move still ends after writeSeconds.
        const auto earned = static_cast<long long>(m_written / m_limits.replyBytesPerExtraSecond);
        return (m_writing ? m_writeStart : SteadyClock::now()) +
               std::chrono::seconds(m_limits.writeSeconds + earned);
    }

    // Waits in slices, so that a stopping server is noticed within one.
    bool wait(short events, SteadyClock::time_point deadline) const
    {
        for (;;) {
            if (m_pool.stopping())
                return false;
            const int left = MsUntil(deadline);
            pollfd pfd{m_c.fd, events, 0};
            const int r = ::poll(&pfd, 1, std::min(left, kSliceMs));
            if (r > 0)
                return (pfd.revents & (events | POLLHUP | POLLERR)) != 0;
            if ((r < 0 && errno != EINTR) || left == 0)
                return false;
        }
    }

    ServerConnection& m_c;
    const ConnectionPool& m_pool;
    const ServerLimits& m_limits;
    std::size_t m_budget;
    SteadyClock::time_point m_readDeadline;
    SteadyClock::time_point m_writeStart;
    bool m_writing = false;
    std::size_t m_written = 0;
    bool m_failed = false;
    bool m_overLimit = false;
    bool m_closeAfter = false;
};

thread_local ConnectionStream* t_stream = nullptr;

void RefuseAndClose(const httplib::Request& req, httplib::Response& res, int status,
                    const char* text)
{
    res.status = status;
    res.set_content(std::to_string(status) + " " + text + "\n", "text/plain; charset=utf-8");
    // The rest of the request is not read, so the connection cannot carry another one.
    auto& headers = const_cast<httplib::Request&>(req).headers;
    headers.erase("Connection");
    headers.emplace("Connection", "close");
    t_stream->closeAfter();
}

} // namespace

BoundedServer::BoundedServer(ServerLimits limits) : m_limits(limits)
{
    new_task_queue = [this] {
        m_pool = new ConnectionPool(*this);
        return m_pool;
    };
    // Rebinding after a restart is fine; sharing the port with a running service (httplib's
    // default SO_REUSEPORT) would split the clients between two stores.
    set_socket_options([this](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        m_listenSocket = sock;
    });
    set_payload_max_length(m_limits.maxBodyBytes);
}

BoundedServer::~BoundedServer() = default;

int BoundedServer::bindTo(const std::string& host, int port)
{
    if (port == 0)
        port = bind_to_any_port(host);
    else if (!bind_to_port(host, port))
        port = -1;
    // The library listens with a backlog of 5, which drops connections of a burst of clients.
    if (port > 0 && m_listenSocket >= 0)
        ::listen(m_listenSocket, SOMAXCONN);
    return port;
}

bool BoundedServer::process_and_close_socket(socket_t sock)
{
    auto connection = std::make_shared<ServerConnection>(sock, m_pool->openCount());
    if (m_pool->stopping() || m_pool->openCount() > m_limits.maxConnections)
        return false; // closed here
    m_pool->park(std::move(connection));
    return true;
}

void BoundedServer::serve(const std::shared_ptr<ServerConnection>& connection)
{
    ServerConnection& c = *connection;
    while (!m_pool->stopping()) {
        if (!c.headWaiting()) {
            if (!c.started)
                c.idleSince = SteadyClock::now();
            m_pool->park(connection);
            return;
        }
        ConnectionStream stream(c, *m_pool, m_limits);
        t_stream = &stream;
        const bool last = ++c.served >= m_limits.keepAliveRequests;
        bool closed = false;
        const bool ok = process_request(stream, last, closed, nullptr);
        t_stream = nullptr;
        if (ok && !stream.keepsConnection()) {
            ::shutdown(c.fd, SHUT_WR); // the answer is complete
            c.lingering = true;
            c.idleSince = SteadyClock::now();
            m_pool->park(connection);
            return;
        }
        if (!ok || closed || last)
            return;
        c.dropTaken();
        c.started = false;
        c.noteArrival();
    }
}

bool BoundedServer::refuseOverLimits(const httplib::Request& req, httplib::Response& res) const
{
    if (!t_stream)
        return false;
    if (req.headers.size() > m_limits.maxHeaders) {
        RefuseAndClose(req, res, 431, "Request Header Fields Too Large");
        return true;
    }
    // A compressed body would be unpacked by the library without a bound.
    const std::string encoding = req.get_header_value("Content-Encoding");
    if (!encoding.empty() && encoding != "identity") {
        RefuseAndClose(req, res, 415, "Unsupported Media Type");
        return true;
    }
    if (req.has_header("Transfer-Encoding")) {
        // Chunk sizes and line ends take room on the wire as well.
        t_stream->allowBody(2 * m_limits.maxBodyBytes + 1024);
        return false;
    }
    const std::string length = req.get_header_value("Content-Length");
    char* end = nullptr;
    const unsigned long long declared = std::strtoull(length.c_str(), &end, 10);
    if (!length.empty() &&
        (length.find_first_not_of("0123456789") != std::string::npos || *end != '\0')) {
        RefuseAndClose(req, res, 400, "Bad Request");
        return true;
    }
    if (declared > m_limits.maxBodyBytes) {
        RefuseAndClose(req, res, 413, "Payload Too Large");
        return true;
    }
    t_stream->allowBody(static_cast<std::size_t>(declared));
    return false;
}

bool BoundedServer::bodyWentOverLimit()
{
    return t_stream && t_stream->overLimit();
}
