/*
 * Sends the two watch-list writes through the API calls, counting only a return of 1 as success.
 */
#include "client/adapters/ApiWatchListServer.h"

#include "client/api/WatchListApi.h"

bool ApiWatchListServer::WriteWatchList(const std::string& list)
{
    return ::ApiWriteWatchList(list, m_ctx) == 1;
}

bool ApiWatchListServer::DeleteWatchList(const std::string& entry)
{
    return ::ApiDeleteWatchList(entry, m_ctx) == 1;
}
