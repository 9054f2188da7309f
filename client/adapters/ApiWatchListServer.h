#pragma once

#include "client/api/ApiContext.h"
#include "client/core/alerts/AlertPorts.h"

// The watch-list operations' server port answered by the account's list on the web service,
// synchronously: for the engine without windows and the tests. The client runs the same
// calls on a worker.
class ApiWatchListServer : public ImmediateWatchListServer
{
public:
    explicit ApiWatchListServer(ApiContext ctx = DefaultApiContext()) : m_ctx(std::move(ctx)) {}

protected:
    bool WriteWatchList(const std::string& list) override;
    bool DeleteWatchList(const std::string& entry) override;

private:
    ApiContext m_ctx;
};
