#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

// The one HTTP exchange of the client and the updater: a fresh libcurl handle per call,
// HTTP/1.1, only http and https (certificates verified), the proxy settings of the
// environment, bounded in time and size. Options cover what the callers differ in.
//
// Completion has one rule for every caller: a reply is complete only when libcurl finished
// the transfer with success and, when the reply sent a Content-Length, the whole body
// arrived. A transfer that broke off, stalled or was stopped is never complete, whatever
// part of it arrived.

// Takes a reply's body as it arrives instead of keeping it in HttpReply::body.
class HttpBodySink
{
public:
    virtual ~HttpBodySink() = default;
    // The final reply's status and headers are in; `contentLength` is -1 without that
    // header. Called once, before the first piece of body. False ends the transfer.
    virtual bool onReply(long status, long long contentLength) = 0;
    // A piece of the body. False ends the transfer.
    virtual bool onBody(const char* data, std::size_t size) = 0;
};

struct HttpRequest
{
    std::string url;
    bool post = false;
    // With `post`: the request's body, sent as it is under `contentType` (none: an empty body
    // without a type).
    std::string body;
    std::string contentType;
    std::string agent = "my brower"; // the service relies on this exact, misspelled agent
    long connectMs = 5000;
    long totalMs = 10000; // whole exchange; 0 for none (downloads rely on the rate bound)
    // The transfer is broken when it stays below `lowSpeedBytes` a second for
    // `lowSpeedSeconds`; 0 turns the bound off.
    long lowSpeedBytes = 0;
    long lowSpeedSeconds = 0;
    // 0: a redirect reply is the reply; otherwise redirects are followed this many times.
    long maxRedirects = 0;
    // The process's cookie store is handed to the call and taken back afterwards.
    bool useCookies = true;
    // Sent in the Cookie header besides the stored cookies; empty for none.
    std::string extraCookie;
    // More request header lines ("Referer: https://..."), sent as given.
    std::vector<std::string> headers;
    // Stop as soon as the reply's headers are in: the caller only wants to know that the
    // server answered. Such a reply is complete once its headers are.
    bool headersOnly = false;
    // Bound of the body, kept or streamed; a larger body ends the transfer (not complete).
    long long maxBodyBytes = 1024 * 1024;
    // Streams the body here instead of keeping it; not owned.
    HttpBodySink* sink = nullptr;
    // Setting it ends the transfer soon after (not complete); not owned.
    const std::atomic<bool>* stop = nullptr;
};

struct HttpReply
{
    bool replied = false;                // a status line and headers arrived
    bool answered = false;               // a complete reply, by the rule above
    long status = 0;                     // 0 when no reply header arrived
    std::vector<std::string> setCookies; // values of the Set-Cookie headers, in order
    bool hasContentLength = false;
    std::string contentLengthText; // as sent
    long long contentLength = -1;  // its value; -1 when absent or not a number
    long long bodyBytes = 0;       // body bytes that arrived
    std::string body;              // what arrived (empty with a sink); whole only when answered
    std::string error;             // libcurl's description when not answered
    bool timedOut = false;         // not answered because a time bound ran out
};

HttpReply HttpExchange(const HttpRequest& request);

struct DownloadRequest
{
    std::string url;
    std::string path; // created or truncated; left for the caller to install or remove
    long connectMs = 5000;
    long lowSpeedBytes = 1024;
    long lowSpeedSeconds = 30;
    long long maxBytes = 512LL * 1024 * 1024;
    long totalMs = 0; // 0: only the rate bound applies
    // Setting it ends the download soon after (a failed download); not owned.
    const std::atomic<bool>* stop = nullptr;
};

// Whole-file download, following redirects as a browser download does. True only for a
// complete reply with a 2xx status, flushed to disk.
bool DownloadToFile(const DownloadRequest& request);
