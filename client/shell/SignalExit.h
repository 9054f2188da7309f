#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (the session ending, the updater, a terminal) turn into one call
// on the user-interface thread. The handler only writes a byte to a pipe.
class SignalExit : public QObject
{
public:
    explicit SignalExit(std::function<void()> onSignal, QObject* parent = nullptr);
    ~SignalExit() override;

private:
    std::function<void()> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
};
