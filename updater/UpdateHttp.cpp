/*
 * Parses and rebuilds http and https URLs with libcurl's URL API, and builds the updater's
 * request. parseHttpUrl is the common gate: it returns an owned handle only for a non-empty URL
 * that libcurl accepts with scheme http or https. SplitHttpUrl reads the parts from that handle,
 * and ReplaceUrlObject rewrites the path and query on it. UrlHandle frees the handle on every
 * return path.
 */
#include "updater/UpdateHttp.h"

#include <curl/curl.h>
#include <memory>

namespace {

struct UrlDeleter
{
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// Copies libcurl's allocated string into a std::string and frees the original. Gives nullopt when
// the part is absent or cannot be read.
std::optional<std::string> urlPart(CURLU* url, CURLUPart part, unsigned flags = 0)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK)
        return std::nullopt;
    std::string value(text);
    curl_free(text);
    return value;
}

UrlHandle parseHttpUrl(const std::string& url)
{
    UrlHandle handle(curl_url());
    if (!handle || url.empty() ||
        curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return nullptr;
    auto scheme = urlPart(handle.get(), CURLUPART_SCHEME);
    if (!scheme || (*scheme != "http" && *scheme != "https"))
        return nullptr;
    return handle;
}

} // namespace

std::optional<HttpTarget> SplitHttpUrl(const std::string& url)
{
    UrlHandle handle = parseHttpUrl(url);
    if (!handle)
        return std::nullopt;
    HttpTarget target;
    target.scheme = urlPart(handle.get(), CURLUPART_SCHEME).value_or("");
    target.host = urlPart(handle.get(), CURLUPART_HOST).value_or("");
    long port = std::stol(urlPart(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT).value_or("0"));
    target.port = static_cast<unsigned short>(port);
    target.object = urlPart(handle.get(), CURLUPART_PATH).value_or("/");
    if (auto query = urlPart(handle.get(), CURLUPART_QUERY))
        target.object += "?" + *query;
    if (target.host.empty())
        return std::nullopt;
    return target;
}

std::string ReplaceUrlObject(const std::string& url, const std::string& object)
{
    UrlHandle handle = parseHttpUrl(url);
    if (!handle)
        return {};
    // The object is split at its first "?": "/p/q.exe?v=2" gives the path "/p/q.exe" and the query
    // "v=2". Without "?" the query is cleared, and the fragment is always cleared; the scheme,
    // host and port of `url` stay.
    auto mark = object.find('?');
    std::string path = object.substr(0, mark);
    curl_url_set(handle.get(), CURLUPART_PATH, path.empty() ? "/" : path.c_str(), 0);
    curl_url_set(handle.get(), CURLUPART_QUERY,
                 mark == std::string::npos ? nullptr : object.c_str() + mark + 1, 0);
    curl_url_set(handle.get(), CURLUPART_FRAGMENT, nullptr, 0);
    return urlPart(handle.get(), CURLUPART_URL).value_or("");
}

HttpRequest UpdaterRequest(const std::string& url, bool followRedirects, HttpBodySink& sink,
                           const std::atomic<bool>& stop, long long maxBodyBytes)
{
    HttpRequest request;
    request.url = url;
    request.agent = "Update";
    request.connectMs = 2000;
    request.totalMs = 0;
    request.lowSpeedBytes = 1;
    request.lowSpeedSeconds = 30;
    request.maxRedirects = followRedirects ? 10 : 0;
    request.useCookies = false;
    request.maxBodyBytes = maxBodyBytes;
    request.sink = &sink;
    request.stop = &stop;
    return request;
}
