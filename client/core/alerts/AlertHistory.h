#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;
struct LocalTime;
struct WarningMsgInfo;

// One alert as the history keeps it.
struct AlertRecord
{
    std::string time; // "YYYY-MM-DD HH:MM:SS", local
    std::string code;
    std::string name;
    std::string text;
    std::string price;
    std::string change;
    std::string how; // how it was announced: 弹窗, 托盘 ...
};

// The record of a fired alert at `now`.
AlertRecord RecordOfAlert(const WarningMsgInfo& msg, const std::string& how, const LocalTime& now);
// "YYYY-MM-DD" of the day `days` before `now`'s.
std::string DayBefore(const LocalTime& now, int days);
// The records as CSV for a spreadsheet: UTF-8 with a byte-order mark, CRLF line ends, a header
// row; a cell a spreadsheet would take for a formula starts with an apostrophe.
std::string AlertHistoryCsv(const std::vector<AlertRecord>& records);

// The history database, used by one thread at a time.
class AlertHistoryStore
{
public:
    explicit AlertHistoryStore(std::string path);
    ~AlertHistoryStore();
    AlertHistoryStore(const AlertHistoryStore&) = delete;
    AlertHistoryStore& operator=(const AlertHistoryStore&) = delete;

    // Opens or creates the database. A file that is not a database (damaged) is kept aside
    // as "<path>.damaged" and a new one is made. False when none can be used now.
    bool Open();
    bool IsOpen() const { return m_db != nullptr; }
    // All in one transaction; false (nothing written) when the database is locked or fails.
    bool Append(const std::vector<AlertRecord>& records);
    // The alerts of one day ("YYYY-MM-DD"), newest first.
    bool Day(const std::string& day, std::vector<AlertRecord>& out);
    // Removes the alerts of days before `day`.
    bool PruneBefore(const std::string& day);

private:
    bool exec(const char* sql);
    void close();

    std::string m_path;
    sqlite3* m_db = nullptr;
};

// The history on a worker thread: recording only queues, so neither a slow disk nor a damaged
// or locked database holds up an alert. What cannot be written now is tried again a little
// later (at most kMaxPending alerts are held; beyond that the oldest go).
class AlertHistory
{
public:
    static constexpr std::size_t kMaxPending = 5000;
    using DayDone = std::function<void(std::vector<AlertRecord> records, bool ok)>;

    // `keepFrom`: alerts of days before it are removed when the database opens.
    AlertHistory(std::string path, std::string keepFrom);
    // Writes what is queued (one try), then ends the worker.
    ~AlertHistory();
    AlertHistory(const AlertHistory&) = delete;
    AlertHistory& operator=(const AlertHistory&) = delete;

    void Record(AlertRecord record);
    // `done` runs on the worker thread once the alerts queued before have been tried.
    void QueryDay(std::string day, DayDone done);
    // Waits until every alert recorded so far has been tried once (tests, exit).
    void Flush();
    // How many alerts wait to be written.
    std::size_t Pending() const;

private:
    struct Job
    {
        enum Kind
        {
            Write,
            Query,
            Barrier
        } kind;
        AlertRecord record;
        std::string day;
        DayDone done;
        std::function<void()> barrier;
    };
    void run();
    void writePending(std::unique_lock<std::mutex>& lock);

    AlertHistoryStore m_store;
    std::string m_keepFrom;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::vector<AlertRecord> m_unwritten; // failed to write; tried again first
    bool m_stop = false;
    bool m_opened = false;
    std::thread m_worker; // last: starts when everything else is there
};
