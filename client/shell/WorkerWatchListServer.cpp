#include "client/shell/WorkerWatchListServer.h"

#include <QMetaObject>

WorkerWatchListServer::WorkerWatchListServer(Call write, Call remove, QObject* parent)
    : QObject(parent), m_write(std::move(write)), m_remove(std::move(remove))
{
}

WorkerWatchListServer::~WorkerWatchListServer()
{
    *m_alive = false;
    if (m_worker.joinable())
        m_worker.join();
}

void WorkerWatchListServer::ApiWriteWatchList(const std::string& list, Done done)
{
    start(m_write, list, std::move(done));
}

void WorkerWatchListServer::ApiDeleteWatchList(const std::string& entry, Done done)
{
    start(m_remove, entry, std::move(done));
}

void WorkerWatchListServer::start(const Call& call, const std::string& argument, Done done)
{
    // The previous call has posted its answer already (the model waits for it), so this
    // join does not block.
    if (m_worker.joinable())
        m_worker.join();
    auto alive = m_alive;
    // The destructor joins the worker, so `this` outlives it.
    m_worker = std::thread([this, alive, call, argument, done = std::move(done)]() mutable {
        const bool ok = call(argument) == 1;
        QMetaObject::invokeMethod(
            this,
            [alive, ok, done = std::move(done)] {
                if (*alive)
                    done(ok);
            },
            Qt::QueuedConnection);
    });
}
