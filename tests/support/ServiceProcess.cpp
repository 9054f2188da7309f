/*
 * Runs the service binary as a child process for end-to-end tests, and talks to it. The
 * constructor forks the service with port 0 and a data folder inside its own temporary folder. It
 * sends the child's stdout into a pipe and its stderr into a log file, then reads the port from
 * the first line the child prints. stop() and the destructor end the child with SIGTERM, then
 * SIGKILL. The free functions send requests through httplib or over raw loopback sockets.
 */
#include "tests/support/ServiceProcess.h"

#include "tests/support/EndWithTheTest.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

ServiceProcess::ServiceProcess(std::vector<std::string> extraArgs, std::string program)
{
    int out[2];
    // A failed pipe leaves m_pid at -1 and m_port at 0, so running() is false and stop() does
    // nothing.
    if (::pipe(out) != 0)
        return;
    // Port 0; the real port is taken from the line the service prints.
    std::vector<std::string> args = {std::move(program), "--port", "0", "--data",
                                     m_folder.file("data")};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    const std::string log = m_folder.file("service.log");
    // Made before the fork: the test may have threads (a browser's), and a child that
    // allocates while one of them held the allocator's lock would wait for ever.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t test = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        EndWithTheTest(test); // a service left behind would run on for good
        ::dup2(out[1], STDOUT_FILENO);
        // stderr goes to service.log in the test's folder; if that cannot be opened, stderr stays
        // the test's own.
        const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err >= 0)
            ::dup2(err, STDERR_FILENO);
        ::close(out[0]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // The first line names the port: "listening on http://127.0.0.1:PORT".
    std::string line;
    pollfd pfd{out[0], POLLIN, 0};
    // Each poll waits up to 60 s. Reading stops at the first newline, at end of file, or on
    // silence.
    while (line.find('\n') == std::string::npos && ::poll(&pfd, 1, 60000) > 0) {
        char buf[256];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0)
            break;
        line.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    const std::size_t colon = line.rfind(':');
    if (line.rfind("listening on http://", 0) == 0 && colon != std::string::npos)
        m_port = std::atoi(line.c_str() + colon + 1);
}

ServiceProcess::~ServiceProcess()
{
    stop();
}

std::unique_ptr<httplib::Client> ServiceProcess::client() const
{
    // Waits 5 s to connect and 30 s for each read.
    auto c = std::make_unique<httplib::Client>("127.0.0.1", m_port);
    c->set_connection_timeout(5);
    c->set_read_timeout(30);
    return c;
}

int ServiceProcess::stop(int waitSeconds)
{
    if (m_pid <= 0)
        return -1;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    // waitSeconds * 50 checks, 20 ms apart; for example, 30 s gives 1500 checks.
    for (int i = 0; i < waitSeconds * 50; ++i) {
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            // A normal exit gives its status; death by a signal gives -1.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        ::usleep(20 * 1000);
    }
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    return -1;
}

httplib::Result PostEmpty(httplib::Client& client, const std::string& path,
                          const httplib::Headers& headers)
{
    // An empty body sent with the form content type.
    return client.Post(path.c_str(), headers, "", 0, "application/x-www-form-urlencoded");
}

int ConnectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // When socket() fails, -1 goes straight back to the caller.
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string RawExchange(int port, const std::string& request)
{
    const int fd = ConnectTo(port);
    std::string reply;
    // MSG_NOSIGNAL makes a peer that has already closed give a send error instead of a SIGPIPE
    // that would end the test. A partial send reads nothing and returns an empty string.
    if (fd >= 0 && ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                       static_cast<ssize_t>(request.size())) {
        pollfd pfd{fd, POLLIN, 0};
        char buf[4096];
        // Reads until the server closes, a read fails, or 30 s pass with nothing to read.
        while (::poll(&pfd, 1, 30000) > 0) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0)
                break;
            reply.append(buf, static_cast<std::size_t>(n));
        }
    }
    if (fd >= 0)
        ::close(fd);
    return reply;
}
