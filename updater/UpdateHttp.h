#pragma once

#include "base/http/HttpExchange.h"

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>

// The parts of an http or https URL; nullopt for any other URL.
struct HttpTarget
{
    std::string scheme;
    std::string host;
    unsigned short port = 0;
    std::string object; // path and query
};
std::optional<HttpTarget> SplitHttpUrl(const std::string& url);

// `url` with its path and query replaced by those of `object` ("/path?query").
std::string ReplaceUrlObject(const std::string& url, const std::string& object);

// The updater's request on the one HTTP exchange: a 2000 ms connect time-out, no cookies,
// no bound on the whole transfer, but one that stalls for 30 s counts as broken. Redirects
// are followed only when asked. Setting `stop` ends the transfer soon after.
HttpRequest UpdaterRequest(const std::string& url, bool followRedirects, HttpBodySink& sink,
                           const std::atomic<bool>& stop, long long maxBodyBytes);
