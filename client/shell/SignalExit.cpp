/*
 * Turns SIGTERM, SIGINT and SIGHUP into one call of the callback from the event loop through a
 * self-pipe: the handler writes a byte, and a QSocketNotifier on the read end drains the pipe and
 * calls the callback.
 */
#include "client/shell/SignalExit.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Shared by all instances and created once, so a later SignalExit reuses the open pipe.
int g_pipe[2] = {-1, -1};

void onSignal(int)
{
    // write can change errno, which the interrupted code may be reading.
    const int saved = errno;
    const char byte = 1;
    (void)!::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

SignalExit::SignalExit(std::function<void()> callback, QObject* parent)
    : QObject(parent), m_onSignal(std::move(callback))
{
    // If the pipe cannot be made, no handlers are installed and the signals keep their earlier
    // action.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char buf[16];
        // Draining every byte makes several quick signals cost one callback.
        while (::read(g_pipe[0], buf, sizeof buf) > 0) {
        }
        if (m_onSignal)
            m_onSignal();
    });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}

SignalExit::~SignalExit()
{
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}
