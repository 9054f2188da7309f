#pragma once

#include <httplib.h>

#include <cstddef>
#include <memory>
#include <string>

// What one client may cost the service.
struct ServerLimits
{
    std::size_t workers = 16;
    std::size_t maxConnections = 500;
    std::size_t keepAliveRequests = 100;
    int keepAliveSeconds = 5; // idle time between two requests of a connection
    int requestSeconds = 5;   // from a request's first byte to its last
    int writeSeconds = 10;    // for a whole reply, plus one second for every
    std::size_t replyBytesPerExtraSecond = 128 * 1024; // of these sent
    std::size_t maxHeadBytes = 32 * 1024;
    std::size_t maxHeaders = 100;
    std::size_t maxBodyBytes = 64 * 1024;
};

class ConnectionPool;
struct ServerConnection;

// httplib's server with its connection handling replaced: a connection waiting for its next
// request sits in one poller thread instead of holding a worker, a request is handed to a
// worker only once its head has arrived, and head, body (however it is sent), read and write
// times are bounded. httplib's own settings do not reach that far (its header count, chunked
// bodies and the total time of a request have no limit) and some are compiled into the
// system library (thread count, listen backlog).
class BoundedServer : public httplib::Server
{
public:
    explicit BoundedServer(ServerLimits limits = {});
    ~BoundedServer() override;
    BoundedServer(const BoundedServer&) = delete;
    BoundedServer& operator=(const BoundedServer&) = delete;

    // Binds and listens with a full backlog; the port (`port` 0 picks one), or -1.
    int bindTo(const std::string& host, int port);

    // For the pre-routing handler: answers and closes a request whose head is over the
    // limits or whose body cannot be bounded, and bounds the body still to be read. True
    // when the request was answered here.
    bool refuseOverLimits(const httplib::Request& req, httplib::Response& res) const;
    // For the error handler: the request's body went over its bound while it was read.
    static bool bodyWentOverLimit();

    const ServerLimits& limits() const { return m_limits; }

private:
    friend class ConnectionPool;
    bool process_and_close_socket(socket_t sock) override;
    void serve(const std::shared_ptr<ServerConnection>& connection);

    ServerLimits m_limits;
    ConnectionPool* m_pool = nullptr; // made by listen, alive while it runs
    int m_listenSocket = -1;
};
