/*
 * Keeps a day-by-day history of fired alerts in an SQLite file and turns records into CSV for a
 * spreadsheet. Callers of AlertHistory only push jobs onto a deque guarded by a mutex. The worker
 * thread runs those jobs in order, and consecutive writes go into one AlertHistoryStore::Append
 * transaction. Records that fail to write are held in m_unwritten, capped at kMaxPending. They are
 * tried again before any later job, and every kRetryAfter while the worker is idle. The worker
 * opens the store only when it first needs it, and each successful open prunes days before
 * keepFrom.
 */
#include "client/core/alerts/AlertHistory.h"

#include "client/core/alerts/AlertRecords.h"
#include "client/core/alerts/CivilDate.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <future>

namespace {

// How long SQLite waits on another connection's lock before a statement gives up; the batch is
// then kept for a retry.
constexpr int kBusyMs = 1000;
// The idle pause between retries of unwritten records, cut short by any new job.
constexpr auto kRetryAfter = std::chrono::seconds(2);

// The day column holds the first ten characters of time, so Day and PruneBefore compare whole
// days, and the index serves both. Both statements run in one sqlite3_exec.
const char kSchema[] = "CREATE TABLE IF NOT EXISTS alerts("
                       "id INTEGER PRIMARY KEY, time TEXT NOT NULL, day TEXT NOT NULL,"
                       "code TEXT, name TEXT, text TEXT, price TEXT, change TEXT, how TEXT);"
                       "CREATE INDEX IF NOT EXISTS alerts_day ON alerts(day, time);";

// A prepared statement that finalises itself.
struct Statement
{
    // A failed prepare leaves stmt null. Every user checks stmt before stepping, and
    // sqlite3_finalize ignores null.
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary such as r.time.substr(0, 10) may
    // die right after the call.
    void bind(int i, const std::string& text)
    {
        sqlite3_bind_text(stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    // Reads by byte count rather than up to the first NUL; an SQL NULL comes back as an empty
    // string.
    std::string column(int i)
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)))
                    : std::string();
    }
    sqlite3_stmt* stmt = nullptr;
};

// "=SUM(A1)" becomes "'=SUM(A1)" and "-abc" becomes "'-abc", while "-1.5%" stays as it is. A cell
// holding a comma, quote, CR or LF is then quoted with its inner quotes doubled: a"b,c becomes
// "a""b,c".
std::string csvCell(const std::string& value)
{
    std::string cell = value;
    const char first = cell.empty() ? '\0' : cell[0];
    const bool signedNumber = (first == '+' || first == '-') && cell.size() > 1 &&
                              cell.find_first_not_of("0123456789.%", 1) == std::string::npos;
    if (first == '=' || first == '@' || first == '\t' || first == '\r' ||
        ((first == '+' || first == '-') && !signedNumber))
        cell.insert(cell.begin(), '\'');
    if (cell.find_first_of(",\"\r\n") == std::string::npos)
        return cell;
    std::string quoted = "\"";
    for (char c : cell) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

// The fields are zero-padded, so text order is time order; ORDER BY time and the ten-character day
// prefix in Append rely on this.
AlertRecord RecordOfAlert(const WarningMsgInfo& msg, const std::string& how, const LocalTime& now)
{
    char time[32];
    std::snprintf(time, sizeof time, "%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day,
                  now.hour, now.minute, now.second);
    return {time, msg.strCode, msg.strName, msg.strText, msg.strPrice, msg.strChange, how};
}

// Goes through day numbers, so counting back from the first of a month lands on the last day of
// the month before. A negative count goes forward.
std::string DayBefore(const LocalTime& now, int days)
{
    const LocalTime d = CivilFromDays(DaysFromCivil(now.year, now.month, now.day) - days);
    char day[16];
    std::snprintf(day, sizeof day, "%04d-%02d-%02d", d.year, d.month, d.day);
    return day;
}

// The byte-order mark lets a spreadsheet read the UTF-8 header. The last cell is found by address,
// so `how` ends the row with CRLF.
std::string AlertHistoryCsv(const std::vector<AlertRecord>& records)
{
    std::string csv = "\xEF\xBB\xBF时间,代码,名称,预警内容,价格,涨跌幅,提醒方式\r\n";
    for (const AlertRecord& r : records) {
        for (const std::string* cell :
             {&r.time, &r.code, &r.name, &r.text, &r.price, &r.change, &r.how}) {
            csv += csvCell(*cell);
            csv += cell == &r.how ? "\r\n" : ",";
        }
    }
    return csv;
}

AlertHistoryStore::AlertHistoryStore(std::string path) : m_path(std::move(path)) {}

AlertHistoryStore::~AlertHistoryStore()
{
    close();
}

// Closing with nothing open does nothing; resetting m_db makes IsOpen false.
void AlertHistoryStore::close()
{
    sqlite3_close(m_db);
    m_db = nullptr;
}

bool AlertHistoryStore::exec(const char* sql)
{
    return m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Makes at most two tries. If the schema fails with NOTADB or CORRUPT, the file is renamed aside
// and the second try creates a fresh one. Any older aside copy is removed first, because rename
// onto an existing file may fail. Other errors leave the file alone and return false, and the
// worker tries again later.
bool AlertHistoryStore::Open()
{
    if (m_db)
        return true;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (sqlite3_open_v2(m_path.c_str(), &m_db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            close();
            return false;
        }
        sqlite3_busy_timeout(m_db, kBusyMs);
        if (exec(kSchema) && exec("PRAGMA synchronous=NORMAL"))
            return true;
        const int error = sqlite3_errcode(m_db);
        close();
        if (error != SQLITE_NOTADB && error != SQLITE_CORRUPT)
            return false; // locked or unwritable: tried again later
        // Damaged: kept aside for whoever wants to look, and a fresh history begins.
        const std::string aside = m_path + ".damaged";
        std::remove(aside.c_str());
        if (std::rename(m_path.c_str(), aside.c_str()) != 0)
            return false;
    }
    return false;
}

// BEGIN IMMEDIATE takes the write lock first, so a busy database fails before any insert. Any
// failed step rolls back the whole batch, and the caller then keeps all of it.
bool AlertHistoryStore::Append(const std::vector<AlertRecord>& records)
{
    if (!m_db || !exec("BEGIN IMMEDIATE"))
        return false;
    Statement insert(m_db, "INSERT INTO alerts(time, day, code, name, text, price, change, how)"
                           " VALUES(?,?,?,?,?,?,?,?)");
    bool ok = insert.stmt != nullptr;
    for (const AlertRecord& r : records) {
        if (!ok)
            break;
        // Reset lets the statement be stepped again for the next row; the new binds replace the
        // old ones.
        sqlite3_reset(insert.stmt);
        insert.bind(1, r.time);
        insert.bind(2, r.time.substr(0, 10));
        insert.bind(3, r.code);
        insert.bind(4, r.name);
        insert.bind(5, r.text);
        insert.bind(6, r.price);
        insert.bind(7, r.change);
        insert.bind(8, r.how);
        ok = sqlite3_step(insert.stmt) == SQLITE_DONE;
    }
    if (ok && exec("COMMIT"))
        return true;
    exec("ROLLBACK");
    return false;
}

// out is cleared first, so a failure leaves only rows read before the error. id DESC orders alerts
// of the same second, latest inserted first.
bool AlertHistoryStore::Day(const std::string& day, std::vector<AlertRecord>& out)
{
    out.clear();
    if (!m_db)
        return false;
    Statement query(m_db, "SELECT time, code, name, text, price, change, how FROM alerts"
                          " WHERE day = ? ORDER BY time DESC, id DESC");
    if (!query.stmt)
        return false;
    query.bind(1, day);
    int rc;
    while ((rc = sqlite3_step(query.stmt)) == SQLITE_ROW)
        out.push_back({query.column(0), query.column(1), query.column(2), query.column(3),
                       query.column(4), query.column(5), query.column(6)});
    return rc == SQLITE_DONE;
}

// Plain string comparison orders days correctly because they are zero-padded YYYY-MM-DD.
bool AlertHistoryStore::PruneBefore(const std::string& day)
{
    if (!m_db)
        return false;
    Statement prune(m_db, "DELETE FROM alerts WHERE day < ?");
    if (!prune.stmt)
        return false;
    prune.bind(1, day);
    return sqlite3_step(prune.stmt) == SQLITE_DONE;
}

// m_worker is declared last, so run() starts only after every other member is built.
AlertHistory::AlertHistory(std::string path, std::string keepFrom)
    : m_store(std::move(path)), m_keepFrom(std::move(keepFrom)), m_worker([this] { run(); })
{
}

// The worker runs every job already queued before it sees m_stop, then makes one last write try.
// join waits for this, and m_store closes after it.
AlertHistory::~AlertHistory()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_worker.join();
}

void AlertHistory::Record(AlertRecord record)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Job job{Job::Write, std::move(record), {}, {}, {}};
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_all();
}

void AlertHistory::QueryDay(std::string day, DayDone done)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back({Job::Query, {}, std::move(day), std::move(done), {}});
    }
    m_wake.notify_all();
}

// The promise lives on this stack and the lambda refers to it; that holds because this call waits
// until the barrier fires. The worker retries unwritten records before a barrier runs. Called on
// the worker thread, for example inside a DayDone, it would wait forever on itself.
void AlertHistory::Flush()
{
    std::promise<void> passed;
    auto future = passed.get_future();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back({Job::Barrier, {}, {}, {}, [&passed] { passed.set_value(); }});
    }
    m_wake.notify_all();
    future.wait();
}

// A batch the worker is writing at this moment is in neither container, so it is not counted.
std::size_t AlertHistory::Pending() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::size_t n = m_unwritten.size();
    for (const Job& job : m_jobs)
        n += job.kind == Job::Write ? 1 : 0;
    return n;
}

// Entered and left with the lock held. The lock is dropped around the database work, so Record and
// Pending never wait on the disk. Older failures go first, which keeps insertion order.
void AlertHistory::writePending(std::unique_lock<std::mutex>& lock)
{
    // Consecutive writes at the front go in one transaction, after those that failed before.
    std::vector<AlertRecord> batch;
    while (!m_jobs.empty() && m_jobs.front().kind == Job::Write) {
        batch.push_back(std::move(m_jobs.front().record));
        m_jobs.pop_front();
    }
    // A moved-from vector is left in an unspecified state; clear makes it empty for certain.
    std::vector<AlertRecord> all = std::move(m_unwritten);
    m_unwritten.clear();
    all.insert(all.end(), std::make_move_iterator(batch.begin()),
               std::make_move_iterator(batch.end()));
    // With nothing to write, the database is not opened.
    if (all.empty())
        return;
    lock.unlock();
    if (!m_opened && m_store.Open()) {
        m_opened = true;
        m_store.PruneBefore(m_keepFrom);
    }
    const bool written = m_opened && m_store.Append(all);
    lock.lock();
    if (written)
        return;
    // Kept for the next try, newest first to survive the bound.
    if (all.size() > kMaxPending)
        all.erase(all.begin(), all.end() - static_cast<std::ptrdiff_t>(kMaxPending));
    m_unwritten = std::move(all);
    // If the store is no longer open, the next write or query opens it again and prunes.
    if (m_opened && !m_store.IsOpen())
        m_opened = false;
}

void AlertHistory::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_jobs.empty()) {
            if (m_stop)
                break;
            // With nothing unwritten the worker sleeps until a job or stop arrives. Otherwise it
            // retries only when the wait times out with no job; a new job is handled at the top of
            // the loop instead.
            if (m_unwritten.empty())
                m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            else if (!m_wake.wait_for(lock, kRetryAfter,
                                      [this] { return m_stop || !m_jobs.empty(); }))
                writePending(lock); // the retry
            continue;
        }
        if (m_jobs.front().kind == Job::Write) {
            writePending(lock);
            continue;
        }
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Failed writes get another try before a query or barrier, so the query can see them and
        // Flush covers them.
        if (!m_unwritten.empty())
            writePending(lock);
        // The callback runs unlocked, so it may call Record or QueryDay without deadlock.
        lock.unlock();
        if (job.kind == Job::Barrier) {
            job.barrier();
        } else {
            if (!m_opened && m_store.Open()) {
                m_opened = true;
                m_store.PruneBefore(m_keepFrom);
            }
            std::vector<AlertRecord> records;
            // If the database cannot be opened, done gets an empty list and false.
            const bool ok = m_opened && m_store.Day(job.day, records);
            job.done(std::move(records), ok);
        }
        lock.lock();
    }
    // At the end: one last try for what is still unwritten.
    if (!m_unwritten.empty())
        writePending(lock);
}
