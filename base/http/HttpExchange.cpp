/*
 * Runs one HTTP exchange per call on a new libcurl handle configured from an HttpRequest, then
 * judges whether the reply is complete. libcurl drives three callbacks that share one Transfer
 * record on the caller's stack. onHeader collects the final reply's headers, onBody keeps or
 * streams the body under a size cap, and onProgress polls the stop flag. Stored cookies are copied
 * into the handle before curl_easy_perform and merged back after it. DownloadToFile wraps the
 * exchange with a sink that writes a 2xx body to an open file.
 */
#include "base/http/HttpExchange.h"

#include "base/files/AtomicFile.h"
#include "base/http/CookieStore.h"

#include <cerrno>
#include <cstdio>
#include <curl/curl.h>
#include <fcntl.h>
#include <memory>
#include <strings.h>
#include <unistd.h>

namespace {

// The handle and header list are freed on every return path of HttpExchange. The header list is
// kept until then because libcurl uses the list it was given, not a copy.
struct CurlDeleter
{
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct SlistDeleter
{
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using CurlPtr = std::unique_ptr<CURL, CurlDeleter>;
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

// State shared by the callbacks of one transfer; it lives on HttpExchange's stack for the whole
// curl_easy_perform.
struct Transfer
{
    const HttpRequest& request;
    HttpReply& reply;
    CURL* handle;
    // Set when a headersOnly transfer stopped itself at the end of the headers.
    bool headersDone = false;
    bool sinkTold = false;
    bool sinkRefused = false;
    bool tooLarge = false;

    // Tells the sink about the final reply once; false when the sink wants no more.
    bool tellSink()
    {
        // With no sink this always agrees to go on; sinkTold keeps onReply to a single call,
        // whichever of onBody or HttpExchange comes first.
        if (request.sink == nullptr || sinkTold)
            return true;
        sinkTold = true;
        // The status is read from the handle here because reply.status is otherwise only filled in
        // after the transfer ends.
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
        if (!request.sink->onReply(reply.status, reply.contentLength))
            sinkRefused = true;
        return !sinkRefused;
    }
};

std::string trim(const std::string& s)
{
    // Strips spaces, tabs, CR and LF at both ends; a line of only those, such as "\r\n", gives an
    // empty string.
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool headerIs(const std::string& line, const char* name, std::string& value)
{
    const std::size_t n = std::char_traits<char>::length(name);
    // The name is matched without regard to case and must be followed directly by a colon. For
    // example, "content-length: 42\r\n" yields "42", while "Content-Length-X: 1" is rejected at
    // line[n].
    if (line.size() <= n || line[n] != ':' || strncasecmp(line.c_str(), name, n) != 0)
        return false;
    value = trim(line.substr(n + 1));
    return true;
}

long long parseLength(const std::string& text)
{
    // At most 18 digits keeps stoll below its overflow. Signs, spaces or other text give -1; for
    // example, "1048576" gives 1048576, while "12abc" and "-5" give -1.
    if (text.empty() || text.size() > 18 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoll(text);
}

size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    // libcurl hands over one header line at a time, with its line ending. Returning anything other
    // than size * count aborts the transfer.
    const std::string line(data, size * count);
    HttpReply& reply = t->reply;
    // This clears the fields a new status line replaces; reply.status itself is read from the
    // handle later.
    if (line.compare(0, 5, "HTTP/") == 0) {
        // A new status line (after a 100 Continue or a followed redirect): only the final
        // reply counts.
        reply.setCookies.clear();
        reply.hasContentLength = false;
        reply.contentLengthText.clear();
        reply.contentLength = -1;
        return size * count;
    }
    std::string value;
    if (headerIs(line, "Set-Cookie", value)) {
        reply.setCookies.push_back(value);
    } else if (headerIs(line, "Content-Length", value)) {
        reply.hasContentLength = true;
        reply.contentLengthText = value;
        reply.contentLength = parseLength(value);
    } else if (trim(line).empty() && t->request.headersOnly) {
        t->headersDone = true;
        return 0; // ends the transfer; the caller asked for nothing more
    }
    return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // The first piece of body is where the sink learns the status.
    if (!t->tellSink())
        return 0;
    // The cap is checked before counting. With a 1,048,576 cap, 1,048,000 bytes already in and a
    // 1,000-byte piece, the total 1,049,000 is over, so nothing of that piece is kept.
    if (t->reply.bodyBytes + static_cast<long long>(n) > t->request.maxBodyBytes) {
        t->tooLarge = true;
        return 0; // over the cap: abort rather than take an unbounded reply
    }
    t->reply.bodyBytes += static_cast<long long>(n);
    if (t->request.sink == nullptr) {
        t->reply.body.append(data, n);
        return n;
    }
    if (!t->request.sink->onBody(data, n)) {
        t->sinkRefused = true;
        return 0;
    }
    return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* stop = static_cast<Transfer*>(user)->request.stop;
    // A nonzero return makes libcurl abort. This callback is only enabled when a stop flag exists.
    return stop != nullptr && stop->load() ? 1 : 0;
}

std::string describe(CURLcode rc, const char* errorBuffer)
{
    // libcurl's error buffer is preferred because it is more specific; it is empty when libcurl
    // wrote nothing there.
    return errorBuffer[0] != '\0' ? std::string(errorBuffer) : std::string(curl_easy_strerror(rc));
}

// The rule of completion; see the header.
bool completed(const Transfer& t, CURLcode rc)
{
    const HttpReply& reply = t.reply;
    // Transfers ended by this code (sink refusal, size cap, stop flag) are never complete, even
    // when libcurl's result code looks like success.
    if (t.sinkRefused || t.tooLarge || (t.request.stop != nullptr && t.request.stop->load()))
        return false;
    // Here rc is the write error caused by onHeader returning 0, so only the status is checked.
    if (t.request.headersOnly && t.headersDone)
        return reply.status > 0;
    if (rc != CURLE_OK || reply.status <= 0)
        return false;
    // These carry no body whatever their headers say.
    if (reply.status == 204 || reply.status == 304)
        return true;
    // A Content-Length that is present but not a number makes the body impossible to check.
    if (reply.hasContentLength && reply.contentLength < 0)
        return false; // a length that is no number cannot be checked
    // Example: Content-Length 100 with 100 bytes is complete, 99 bytes is not, and no header (-1)
    // accepts any length.
    return reply.contentLength < 0 || reply.bodyBytes == reply.contentLength;
}

} // namespace

HttpReply HttpExchange(const HttpRequest& request)
{
    HttpReply reply;
    CurlPtr handle(curl_easy_init());
    if (!handle) {
        reply.error = "out of memory";
        return reply;
    }
    CURL* h = handle.get();
    // Emptied first so describe() can tell whether libcurl wrote a message; it must outlive
    // curl_easy_perform.
    char errorBuffer[CURL_ERROR_SIZE];
    errorBuffer[0] = '\0';
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    // libcurl must not use signals for its timeouts in a threaded program.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Redirects are limited to http and https as well, not only the first URL.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, request.connectMs);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    // With totalMs 0 no overall timeout is set, and only the low-speed bound, if any, can end a
    // stalled transfer.
    if (request.totalMs > 0)
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, request.totalMs);
    if (request.lowSpeedBytes > 0 && request.lowSpeedSeconds > 0) {
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, request.lowSpeedBytes);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, request.lowSpeedSeconds);
    }
    // With 0 redirects the 3xx reply itself is returned.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, request.maxRedirects);
    // libcurl refuses a reply whose announced size is over the cap; onBody enforces the cap when
    // no size is announced.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
    curl_easy_setopt(h, CURLOPT_USERAGENT, request.agent.c_str());
    if (request.post) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // The body size is given explicitly so that bytes after an embedded NUL are sent too.
        // libcurl reads the string during the transfer, so request.body must stay unchanged until
        // the call returns.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.c_str());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
    }
    // The requests carry no accept types, a body type only with a body, and never wait for a
    // "100 Continue" that a small server may not send.
    const std::string contentType = request.post && !request.contentType.empty()
                                        ? "Content-Type: " + request.contentType
                                        : std::string("Content-Type:");
    SlistPtr headerList;
    auto append = [&headerList](const std::string& line) {
        // On append failure the line is dropped and the list kept. Once the list exists
        // curl_slist_append returns the same head, so release() comes first to stop reset() from
        // freeing the list it then takes.
        if (curl_slist* longer = curl_slist_append(headerList.get(), line.c_str())) {
            headerList.release();
            headerList.reset(longer);
        }
    };
    // A header name with nothing after the colon removes libcurl's own header of that name.
    append("Accept:");
    append(contentType);
    append("Expect:");
    for (const std::string& line : request.headers)
        append(line);
    curl_slist* headers = headerList.get();
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    // Sent in addition to the cookies loaded from the store.
    if (!request.extraCookie.empty())
        curl_easy_setopt(h, CURLOPT_COOKIE, request.extraCookie.c_str());

    Transfer transfer{request, reply, h};
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    // The progress callback is enabled only when there is a stop flag to poll.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, request.stop != nullptr ? 0L : 1L);

    CookieStore& cookies = CookieStore::instance();
    CookieStore::Loaded loaded;
    // `loaded` records which cookies went in, so takeFrom can tell deletions apart from cookies
    // other threads added.
    if (request.useCookies)
        loaded = cookies.loadInto(h);
    const CURLcode rc = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
    if (request.useCookies)
        cookies.takeFrom(h, loaded);

    reply.replied = reply.status > 0;
    // A reply without a body still reaches the sink.
    if (reply.replied && !request.headersOnly && rc == CURLE_OK)
        transfer.tellSink();
    reply.answered = completed(transfer, rc);
    // A timeout is only reported when it left the reply incomplete.
    reply.timedOut = !reply.answered && rc == CURLE_OPERATION_TIMEDOUT;
    if (!reply.answered) {
        if (transfer.tooLarge)
            reply.error = "reply larger than allowed";
        else if (reply.replied && rc == CURLE_OK)
            reply.error = "reply cut short";
        else
            reply.error = describe(rc, errorBuffer);
    }
    return reply;
}

namespace {

// Streams a 2xx body into an open file.
class FileSink : public HttpBodySink
{
public:
    explicit FileSink(int fd) : m_fd(fd) {}

    // A non-2xx status is refused, so an error page never lands in the file.
    bool onReply(long status, long long) override { return status >= 200 && status < 300; }
    bool onBody(const char* data, std::size_t size) override { return WriteAll(m_fd, data, size); }

private:
    int m_fd;
};

} // namespace

bool DownloadToFile(const DownloadRequest& request)
{
    // The file is truncated before anything is fetched; after a failure it holds whatever arrived.
    const int fd = ::open(request.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    FileSink sink(fd);
    HttpRequest r;
    r.url = request.url;
    r.connectMs = request.connectMs;
    r.totalMs = request.totalMs;
    r.lowSpeedBytes = request.lowSpeedBytes;
    r.lowSpeedSeconds = request.lowSpeedSeconds;
    r.maxRedirects = 5;
    r.maxBodyBytes = request.maxBytes;
    r.sink = &sink;
    r.stop = request.stop;
    // useCookies keeps its default, so downloads share the process's cookies.
    const HttpReply reply = HttpExchange(r);

    bool ok = reply.answered && reply.status >= 200 && reply.status < 300;
    // fsync and close run whatever the exchange's result, so the descriptor is always closed.
    if (::fsync(fd) != 0)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    return ok;
}
