/*
 * Builds and runs the single HTTP server behind every route group. start() prepares the data
 * folder, the account store and demo accounts, the stock list and its database, the calendar,
 * simulator and quote feed, and an optional start clock and scenario. It then configures a
 * BoundedServer with a body limit, logging and error and exception handlers, registers the routes
 * and binds. run() blocks serving until stop() is called. Handlers reach the shared state through
 * the accessors; quoteTime applies due scenario steps to the simulator before returning the
 * clock's time.
 */
#include "service/WebService.h"

#include "service/BoundedServer.h"
#include "service/HttpHelpers.h"

#include <httplib.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace {

// The 64 KiB body limit is handed to BoundedServer; the error handler turns a request over it into
// 413.
constexpr std::size_t kMaxPayload = 64 * 1024;

// The demo watch list: stocks of several boards and two indexes.
const std::vector<std::string> kDemoWatchList = {"600000", "000001",  "300750",
                                                 "688981", "i000001", "i399001"};

// One line per request goes to stderr: time, remote address, method, path, status and body size.
void LogRequest(const httplib::Request& req, const httplib::Response& res)
{
    // The path only: queries carry passwords and access keys.
    std::string line = FormatChinaTime(std::time(nullptr)) + " " + req.remote_addr + " " +
                       req.method + " " + req.path + " " + std::to_string(res.status) + " " +
                       std::to_string(res.body.size()) + "\n";
    std::fputs(line.c_str(), stderr);
}

} // namespace

WebService::WebService(ServiceConfig config) : m_config(std::move(config)) {}

// Without the explicit resets, reverse declaration order would destroy m_clock and m_scenario
// before m_feed, whose reader still uses the clock. The server goes first so that no handler runs
// while the feed goes.
WebService::~WebService()
{
    // The feed's reader uses the clock and the simulator: it ends first.
    m_server.reset();
    m_feed.reset();
}

// This is plain concatenation: filesDir "/srv/files" and "data/stocks.csv" give
// "/srv/files/data/stocks.csv".
std::string WebService::filesPath(const std::string& relative) const
{
    return m_config.filesDir + "/" + relative;
}

std::string WebService::stockDbPath() const
{
    return m_config.dataDir + "/meridex.db";
}

// This needs m_simulator, which exists only after prepareQuotes. Each call applies whatever
// scenario steps have come due by now.
std::time_t WebService::quoteTime()
{
    const std::time_t now = m_clock.now();
    m_scenario.applyDue(now, *m_simulator);
    return now;
}

// An empty key is refused before any store lookup. An unknown session, or one expired at the
// service clock's now, gives nullopt, as does a uid with no account.
std::optional<Account> WebService::accountOfKey(const std::string& accessKey)
{
    if (accessKey.empty())
        return std::nullopt;
    const auto uid = m_store.sessionUid(accessKey, m_clock.now());
    return uid ? m_store.accountById(*uid) : std::nullopt;
}

// An existing "demo" account skips seeding, so restarts do not add duplicates. The two accounts
// differ only in their third argument.
bool WebService::seedDemoAccounts(std::string& error)
{
    if (m_store.findAccount("demo"))
        return true;
    const int demo = m_store.createAccount("demo", "meridex", false);
    const int adUser = m_store.createAccount("guest", "meridex", true);
    // createAccount returning 0 is taken as failure, and so is a failed watch-list write.
    if (demo == 0 || adUser == 0 || !m_store.writeWatchList(demo, kDemoWatchList)) {
        error = "cannot seed the demo accounts";
        return false;
    }
    return true;
}

bool WebService::prepareQuotes(std::string& error)
{
    // The calendar must load first because the simulator and the feed are both built on it.
    if (!m_calendar.load(filesPath("data/holidays.txt"), error))
        return false;
    m_simulator = std::make_unique<QuoteSimulator>(m_stocks, m_config.seed, m_calendar);
    std::vector<std::unique_ptr<QuoteSource>> sources;
    const std::string& mode = m_config.quotes;
    auto base = [this](const char* name) {
        const auto it = m_config.quoteBase.find(name);
        return it == m_config.quoteBase.end() ? std::string() : it->second;
    };
    // "auto" adds all three network sources in this order, while a named mode adds just that one.
    // Any other mode leaves the list empty, and the simulator becomes the only source. base()
    // gives the configured address for a source, or an empty string.
    if (mode == "tencent" || mode == "auto")
        sources.push_back(MakeTencentSource(base("tencent")));
    if (mode == "eastmoney" || mode == "auto")
        sources.push_back(MakeEastmoneySource(base("eastmoney")));
    if (mode == "sina" || mode == "auto")
        sources.push_back(MakeSinaSource(base("sina")));
    if (sources.empty())
        sources.push_back(MakeSimulatedSource(*m_simulator));
    FeedOptions options;
    // The TTL converts from seconds to milliseconds, so 5 becomes 5000.
    options.ttlMs = m_config.quoteTtlSeconds * 1000;
    m_feed = std::make_unique<QuoteFeed>(mode, std::move(sources), m_calendar, *m_simulator,
                                         m_clock, options);
    return true;
}

bool WebService::prepareData(std::string& error)
{
    std::error_code ec;
    // Password hashes and live access keys are kept there: a new folder is the owner's only.
    if (!fs::exists(m_config.dataDir, ec) && fs::create_directories(m_config.dataDir, ec))
        fs::permissions(m_config.dataDir, fs::perms::owner_all, ec);
    // ec carries a failure from exists or create_directories into the message.
    if (ec || !fs::is_directory(m_config.dataDir, ec)) {
        error = "cannot create " + m_config.dataDir + ": " + ec.message();
        return false;
    }
    if (!m_store.open(m_config.dataDir + "/service.db", error) || !seedDemoAccounts(error))
        return false;
    const std::string csv = filesPath("data/stocks.csv");
    if (!m_stocks.load(csv, error))
        return false;
    // Rebuilt when missing or older than the list it comes from.
    const std::string db = stockDbPath();
    // The database counts as stale when it is missing or its write time is older than the CSV's.
    const bool stale =
        !fs::exists(db, ec) || fs::last_write_time(db, ec) < fs::last_write_time(csv, ec);
    if (stale && !BuildStockDatabase(m_stocks, db, error))
        return false;
    if (!prepareQuotes(error))
        return false;
    if (!m_config.clock.empty()) {
        std::time_t start = 0;
        // The clock string is parsed against the real current time before the service clock is
        // moved to it.
        if (!ServiceClock::parse(m_config.clock, std::time(nullptr), start)) {
            error = "bad clock: " + m_config.clock;
            return false;
        }
        m_clock.startAt(start);
    }
    // The scenario loads after the clock is set because it takes the clock's now as its reference.
    if (!m_config.scenarioFile.empty() &&
        !m_scenario.load(m_config.scenarioFile, m_clock.now(), error))
        return false;
    return true;
}

int WebService::start(std::string& error)
{
    if (!prepareData(error))
        return 0;
    ServerLimits limits;
    limits.maxBodyBytes = kMaxPayload;
    m_server = std::make_unique<BoundedServer>(limits);
    BoundedServer& s = *m_server;
    s.set_logger(LogRequest);
    // A request without Content-Length or chunked encoding has an empty body (RFC 9112), but
    // this httplib waits for the connection to close and then answers 400. The client's API
    // calls are POSTs without a body, so say so for them before the body is read. The
    // request object is not const inside the server; the handler type only presents it so.
    s.set_pre_routing_handler([&s](const httplib::Request& req, httplib::Response& res) {
        // Requests over the limits are answered here, before routing, so no handler sees them.
        if (s.refuseOverLimits(req, res))
            return httplib::Server::HandlerResponse::Handled;
        if (!req.has_header("Content-Length") && !req.has_header("Transfer-Encoding"))
            const_cast<httplib::Request&>(req).set_header("Content-Length", "0");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // A body over the limit replaces whatever status was set with 413 and an empty body. An empty
    // body then gets a short text: 404 gives "404 Not Found\n", and 500 gives "500 Error\n".
    s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (BoundedServer::bodyWentOverLimit()) {
            res.status = 413;
            res.body.clear();
        }
        if (res.body.empty())
            res.set_content(std::to_string(res.status) +
                                (res.status == 404 ? " Not Found\n" : " Error\n"),
                            "text/plain; charset=utf-8");
    });
    // The exception itself is dropped; the client sees only a generic 500.
    s.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            res.status = 500;
            res.set_content("500 Internal Server Error\n", "text/plain; charset=utf-8");
        });
    // Routes are added after the handlers are set and before binding.
    registerRoutes();
    const int port = s.bindTo(m_config.bind, m_config.port);
    if (port <= 0) {
        error = "cannot listen on " + m_config.bind + ":" + std::to_string(m_config.port);
        return 0;
    }
    // m_port keeps what bindTo returned; port() hands it to the route groups, and OwnHost uses it
    // for packet addresses.
    m_port = port;
    return port;
}

bool WebService::run()
{
    // run() returns false when start() never made the server or when listening fails.
    return m_server && m_server->listen_after_bind();
}

void WebService::stop()
{
    if (m_server)
        m_server->stop();
}

// httplib tries the handlers of a method in the order they were added, so a pattern in an earlier
// group is matched before one in a later group.
void WebService::registerRoutes()
{
    RegisterAccountRoutes(*m_server, *this);
    RegisterWatchListRoutes(*m_server, *this);
    RegisterPageRoutes(*m_server, *this);
    RegisterQuoteRoutes(*m_server, *this);
    RegisterUpdateRoutes(*m_server, *this);
    RegisterSiteRoutes(*m_server, *this);
    RegisterAdminRoutes(*m_server, *this);
}
