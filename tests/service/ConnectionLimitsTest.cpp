// What one client may cost the service: idle and slow connections, big heads and bodies.
// The bounds below are waits for an expected outcome, set well above what the service needs
// and below what the faults they catch take (a worker held for the 5 s keep-alive time).

#include "ServiceTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Sends `head`, then `piece` until `total` bytes or until the service stops taking them, then
// `tail`, and reads what it answers. `taken`: the bytes it took.
std::string Flood(int port, const std::string& head, const std::string& piece, std::size_t total,
                  const std::string& tail, std::size_t& taken)
{
    taken = 0;
    const int fd = ConnectTo(port);
    if (fd < 0)
        return {};
    bool open = ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) > 0;
    while (open && taken < total) {
        pollfd pfd{fd, POLLOUT, 0};
        open = ::poll(&pfd, 1, 3000) > 0 && !(pfd.revents & (POLLERR | POLLHUP));
        const ssize_t n = open ? ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) : -1;
        open = n > 0;
        taken += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    if (open)
        ::send(fd, tail.data(), tail.size(), MSG_NOSIGNAL);
    std::string reply;
    char buf[4096];
    pollfd pfd{fd, POLLIN, 0};
    while (::poll(&pfd, 1, 10000) > 0) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        reply.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return reply;
}

// Reads one reply of a keep-alive connection (its head, in lower case, into `head`); bytes
// read beyond it stay in `rest`. False when the connection ends or stays silent first.
bool ReadReply(int fd, std::string& rest, std::string& head)
{
    auto fill = [&] {
        pollfd pfd{fd, POLLIN, 0};
        char buf[4096];
        const ssize_t n = ::poll(&pfd, 1, 10000) > 0 ? ::recv(fd, buf, sizeof buf, 0) : -1;
        if (n > 0)
            rest.append(buf, static_cast<std::size_t>(n));
        return n > 0;
    };
    std::size_t end;
    while ((end = rest.find("\r\n\r\n")) == std::string::npos)
        if (!fill())
            return false;
    head = rest.substr(0, end + 2);
    std::string lower = head;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto at = lower.find("\r\ncontent-length:");
    const std::size_t length =
        at == std::string::npos ? 0 : std::strtoul(head.c_str() + at + 17, nullptr, 10);
    while (rest.size() < end + 4 + length)
        if (!fill())
            return false;
    rest.erase(0, end + 4 + length);
    head = lower;
    return true;
}

// A client whose answer must come while the others hold their connections.
bool AnsweredPromptly(const ServiceProcess& service)
{
    httplib::Client c("127.0.0.1", service.port());
    c.set_connection_timeout(4);
    c.set_read_timeout(4);
    auto r = c.Get("/soft/lastversion.txt");
    return r && r->status == 200;
}

class ConnectionLimitsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_service.running()); }
    ServiceProcess m_service;
};

TEST_F(ConnectionLimitsTest, IdleKeepAliveConnectionsDoNotHoldUpOthers)
{
    std::vector<int> idle;
    for (int i = 0; i < 60; ++i) {
        const int fd = ConnectTo(m_service.port());
        ASSERT_GE(fd, 0);
        if (i % 2 == 0) { // half of them after one exchange, as a browser leaves them
            const std::string req = "GET /soft/lastversion.txt HTTP/1.1\r\nHost: x\r\n\r\n";
            ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
        }
        idle.push_back(fd);
    }
    EXPECT_TRUE(AnsweredPromptly(m_service));
    for (int fd : idle)
        ::close(fd);
}

TEST_F(ConnectionLimitsTest, SlowClientsAreCutOffStarveNoOneAndDoNotDelayStopping)
{
    std::atomic<bool> stop{false};
    std::atomic<int> cutOff{0};
    std::vector<std::thread> slow;
    for (int i = 0; i < 12; ++i)
        slow.emplace_back([&] {
            while (!stop) {
                const int fd = ConnectTo(m_service.port());
                if (fd < 0)
                    return;
                const std::string head = "GET /soft/lastversion.txt HTTP/1.1\r\nX-Slow: ";
                bool open = ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) > 0;
                while (open && !stop) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(250));
                    open = ::send(fd, "a", 1, MSG_NOSIGNAL) == 1;
                    char byte;
                    const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
                    open = open && n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
                }
                if (!open)
                    ++cutOff;
                ::close(fd);
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // let them take their places
    EXPECT_TRUE(AnsweredPromptly(m_service));
    // Each gets a bounded time for its request, however steadily it trickles.
    for (int i = 0; i < 300 && cutOff < 12; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GE(cutOff, 12);
    // Stopping does not wait for them (they trickle on while it stops).
    EXPECT_EQ(m_service.stop(3), 0);
    stop = true;
    for (std::thread& t : slow)
        t.join();
}

// One connection serves a hundred requests: the hundredth answer says that it closes, and it
// does; none before it does.
TEST_F(ConnectionLimitsTest, AConnectionEndsAfterItsHundredthRequest)
{
    const int fd = ConnectTo(m_service.port());
    ASSERT_GE(fd, 0);
    const std::string request = "GET /soft/lastversion.txt HTTP/1.1\r\nHost: x\r\n\r\n";
    std::string rest;
    std::string head;
    int answered = 0;
    while (answered < 101 &&
           ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(request.size()) &&
           ReadReply(fd, rest, head)) {
        ++answered;
        EXPECT_EQ(head.rfind("http/1.1 200", 0), 0u) << answered;
        EXPECT_EQ(head.find("connection: close") != std::string::npos, answered == 100) << answered;
    }
    ::close(fd);
    EXPECT_EQ(answered, 100);
}

TEST_F(ConnectionLimitsTest, HeadsAndBodiesOverTheirBoundsAreRefused)
{
    const int port = m_service.port();
    std::size_t taken = 0;
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += "X-" + std::to_string(i) + ": 1\r\n";
    const std::string manyHeaders =
        RawExchange(port, "GET /soft/lastversion.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" +
                              many + "\r\n");
    EXPECT_EQ(manyHeaders.rfind("HTTP/1.1 431", 0), 0u) << manyHeaders.substr(0, 80);

    // A flood of header lines, each within the line limit: cut off, never answered as a request.
    std::string lines;
    for (int i = 0; i < 100; ++i)
        lines += "X-Flood: " + std::string(80, 'a') + "\r\n";
    const std::string flood =
        Flood(port, "GET /soft/lastversion.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n", lines,
              16u << 20, "\r\n", taken);
    EXPECT_NE(flood.rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_LT(taken, 16u << 20);

    // A chunked body that would be good JSON when taken whole.
    const std::string chunk = "1000\r\n" + std::string(0x1000, ' ') + "\r\n";
    const std::string chunked =
        Flood(port,
              "POST /admin/quotes HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
              "Transfer-Encoding: chunked\r\n\r\n"
              "d\r\n{\"quotes\":[]}\r\n",
              chunk, 1u << 20, "0\r\n\r\n", taken);
    EXPECT_NE(chunked.rfind("HTTP/1.1 200", 0), 0u) << chunked.substr(0, 80);

    struct Case
    {
        const char* request;
        const char* status;
    } cases[] = {
        // The library would unpack it without a bound.
        {"POST /admin/quotes HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Encoding: gzip\r\n"
         "Content-Length: 4\r\n\r\nabcd",
         "HTTP/1.1 415"},
        {"POST /admin/quotes HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
         "Content-Encoding: deflate\r\nContent-Length: 4\r\n\r\nabcd",
         "HTTP/1.1 415"},
        {"POST /admin/quotes HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Encoding: br\r\n"
         "Content-Length: 4\r\n\r\nabcd",
         "HTTP/1.1 415"},
        {"POST /admin/quotes HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: "
         "10000000000\r\n\r\n",
         "HTTP/1.1 413"},
        {"POST /admin/quotes HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: "
         "-1\r\n\r\n",
         "HTTP/1.1 400"},
        {"POST /admin/quotes HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
         "Transfer-Encoding: chunked\r\n\r\nd\r\n{\"quotes\":[]}\r\n0\r\n\r\n",
         "HTTP/1.1 200"},
    };
    for (const Case& c : cases) {
        const std::string reply = RawExchange(port, std::string(c.request));
        EXPECT_EQ(reply.rfind(c.status, 0), 0u) << c.request << "\n" << reply.substr(0, 80);
    }
    EXPECT_TRUE(AnsweredPromptly(m_service));
}

} // namespace
