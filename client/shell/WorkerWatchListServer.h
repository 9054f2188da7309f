#pragma once

#include "client/core/alerts/AlertPorts.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <thread>

// The watch-list server calls of the client: each runs on a worker thread, so a slow server
// never freezes the windows, and its answer comes back as a queued call on the
// user-interface thread. The model sends one call at a time.
class WorkerWatchListServer : public QObject, public IWatchListServer
{
public:
    // A call returns the API result: 1 success, anything else failure.
    using Call = std::function<int(const std::string& argument)>;
    WorkerWatchListServer(Call write, Call remove, QObject* parent = nullptr);
    // Waits for a call still on its way; its answer is dropped.
    ~WorkerWatchListServer() override;

    void ApiWriteWatchList(const std::string& list, Done done) override;
    void ApiDeleteWatchList(const std::string& entry, Done done) override;

private:
    void start(const Call& call, const std::string& argument, Done done);

    Call m_write;
    Call m_remove;
    std::thread m_worker;
    // Read and cleared on the user-interface thread only.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
