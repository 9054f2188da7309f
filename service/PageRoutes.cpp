/*
 * Registers the HTTP routes a client fetches under /soft: the version announcement, the stock
 * database, a usage-log endpoint, and three page templates with their scripts and style sheets
 * from the service's files folder. Every handler captures the WebService by reference, so the
 * service must outlive the server. UsageLog stores each table parameter through the service's
 * store; a request carrying neither gets the newest records as an HTML table instead.
 */
#include "service/HttpHelpers.h"
#include "service/UpdateChannel.h"
#include "service/WebService.h"

#include <httplib.h>

namespace {

// Byte limit for one stored record; longer input is cut to it.
constexpr std::size_t kMaxUsageRecord = 2048;
constexpr int kListedUsageRecords = 50;

// Picks the type from the suffix alone; anything not ending in ".js" or ".css" is served as HTML,
// which the page route's ".html" files rely on.
const char* ContentTypeOf(const std::string& name)
{
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".js") == 0)
        return "application/javascript; charset=utf-8";
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".css") == 0)
        return "text/css; charset=utf-8";
    return "text/html; charset=utf-8";
}

void NotFound(httplib::Response& res)
{
    res.status = 404;
    res.set_content("404 Not Found\n", "text/plain; charset=utf-8");
}

// Every client-supplied field (peer, record) is HTML-escaped; the time and table number come from
// the service itself.
void UsageLogList(WebService& service, httplib::Response& res)
{
    std::string rows;
    for (const UsageRecord& r : service.store().latestUsageRecords(kListedUsageRecords))
        rows += "<tr><td>" + FormatChinaTime(r.received) + "</td><td>" + HtmlEscape(r.peer) +
                "</td><td>table" + std::to_string(r.table) + "</td><td>" + HtmlEscape(r.record) +
                "</td></tr>\n";
    ReplyHtml(res, "使用记录",
              "<h1>最近的使用记录</h1><table><tr><th>时间</th><th>来源</th><th>表</th>"
              "<th>记录</th></tr>\n" +
                  rows + "</table>");
}

void UsageLog(WebService& service, const httplib::Request& req, httplib::Response& res)
{
    // Counts stored tables; zero means a plain visit, answered with the listing.
    int stored = 0;
    for (int table = 1; table <= 2; ++table) {
        const std::string name = "table" + std::to_string(table);
        // table1 and table2 are each optional and stored one after the other; a store failure on
        // table2 answers 500 even though table1 is already kept.
        if (!req.has_param(name.c_str()))
            continue;
        // Table 1 arrives unencoded in the client's local code page; keep it readable.
        std::string record = TextAsUtf8(req.get_param_value(name.c_str()));
        // The cut is by bytes, so it can split a multi-byte character, which the next line deals
        // with.
        if (record.size() > kMaxUsageRecord)
            record.resize(kMaxUsageRecord);
        record = TextAsUtf8(record); // a cut inside a character is dropped
        // The peer is the raw remote address and the time comes from the service clock, not the
        // client.
        if (!service.store().addUsageRecord(table, record, req.remote_addr,
                                            service.clock().now())) {
            res.status = 500;
            res.set_content("error\n", "text/plain");
            return;
        }
        ++stored;
    }
    if (stored == 0) {
        UsageLogList(service, res);
        return;
    }
    res.set_content("ok\n", "text/plain");
}

} // namespace

void RegisterPageRoutes(httplib::Server& server, WebService& service)
{
    server.Get(
        "/soft/lastversion.txt", [&service](const httplib::Request&, httplib::Response& res) {
            // Built on each request from the current configuration.
            res.set_content(
                UpdateChannel::VersionFile(UpdateChannel::AnnouncedVersion(service.config())),
                "text/plain; charset=gb18030");
        });
    server.Get("/soft/StockDB/meridex.db",
               [&service](const httplib::Request&, httplib::Response& res) {
                   // A missing or unreadable database answers 404 rather than an error status.
                   if (!ReplyFile(res, service.stockDbPath(), "application/x-sqlite3"))
                       NotFound(res);
               });
    server.Get("/soft/userlog.php",
               [&service](const httplib::Request& req, httplib::Response& res) {
                   UsageLog(service, req, res);
               });
    // The three pages, whatever version the client asks for; their scripts and style sheet
    // sit next to them.
    server.Get(R"(/soft/[0-9.]{1,16}/htmls/(stockmy|stocktop|stocksingle)\.php)",
               [&service](const httplib::Request& req, httplib::Response& res) {
                   // The version segment of the path is ignored; only the captured page name,
                   // which the pattern limits to three names, picks the file.
                   const std::string file =
                       service.filesPath("pages/" + std::string(req.matches[1]) + ".html");
                   if (!ReplyFile(res, file, ContentTypeOf(file)))
                       NotFound(res);
                   // no-cache is set on the 404 too, so clients ask again rather than keep an old
                   // answer.
                   res.set_header("Cache-Control", "no-cache");
               });
    server.Get(R"(/soft/[0-9.]{1,16}/htmls/([a-z][a-z0-9-]{0,40}\.(js|css)))",
               [&service](const httplib::Request& req, httplib::Response& res) {
                   // The pattern allows a lowercase letter then letters, digits and hyphens ending
                   // in ".js" or ".css", so no "/" or ".." reaches filesPath.
                   const std::string name = req.matches[1];
                   if (!ReplyFile(res, service.filesPath("pages/" + name), ContentTypeOf(name)))
                       NotFound(res);
                   res.set_header("Cache-Control", "no-cache");
               });
}
