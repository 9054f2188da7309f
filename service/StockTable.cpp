/*
 * Loads a stock list from a CSV file into a vector plus a key-to-index map, answers lookups by
 * key, and writes the list into a new SQLite file for code, spell and name search. load must
 * succeed before find or BuildStockDatabase see any rows. BuildStockDatabase reads the table
 * through all() and builds under a temporary name, renaming it over dbPath only when every step
 * worked. limitFraction picks a daily price-limit fraction from a stock's flags, name and code.
 */
#include "service/StockTable.h"

#include "base/files/AtomicFile.h"

#include <sqlite3.h>

#include <cstdio>
#include <sstream>
#include <unistd.h>

namespace {

// True only for exactly six ASCII digits; load skips rows whose code fails this.
bool IsSixDigits(const std::string& s)
{
    if (s.size() != 6)
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Splits on every comma with no quote handling, so a quoted field holding a comma becomes two
// fields. Carriage returns are dropped wherever they appear, which strips CRLF endings; "a,,b"
// gives three fields and an empty line gives one empty field.
std::vector<std::string> SplitCsvLine(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    for (char c : line) {
        if (c == ',') {
            fields.push_back(field);
            field.clear();
        } else if (c != '\r') {
            field += c;
        }
    }
    fields.push_back(field);
    return fields;
}

bool Exec(sqlite3* db, const char* sql, std::string& error)
{
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        // The message is copied into error before sqlite3_free releases it; a failure without a
        // message gets a generic text.
        error = msg ? msg : "sqlite error";
        sqlite3_free(msg);
        return false;
    }
    return true;
}

} // namespace

double StockInfo::limitFraction() const
{
    // Checks run in order and the first match wins: an index has no limit, and a name containing
    // "ST" gets 0.05 whatever its code. Only then do code prefixes decide, e.g. "300750" gives
    // 0.20, "830799" gives 0.30 and "600000" falls through to 0.10.
    if (isIndex)
        return 0.0;
    if (name.find("ST") != std::string::npos)
        return 0.05;
    const std::string p3 = code.substr(0, 3);
    if (p3 == "300" || p3 == "301" || p3 == "688" || p3 == "689")
        return 0.20;
    if (board == "北交所" || code[0] == '8' || code[0] == '4' || code.compare(0, 2, "92") == 0)
        return 0.30;
    return 0.10;
}

bool StockTable::load(const std::string& csvPath, std::string& error)
{
    std::string text;
    if (!ReadWholeFile(csvPath, text)) {
        error = "cannot read " + csvPath;
        return false;
    }
    // Cleared only after the read succeeded, so an unreadable file keeps the previous table; a
    // readable file with no valid rows leaves it empty.
    m_stocks.clear();
    m_byKey.clear();
    std::istringstream in(text);
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        if (header) {
            header = false;
            continue;
        }
        const auto f = SplitCsvLine(line);
        // A row needs at least six fields, a six-digit code and a name; f[4] is never read.
        if (f.size() < 6 || !IsSixDigits(f[0]) || f[1].empty())
            continue;
        StockInfo s;
        s.code = f[0];
        s.name = f[1];
        s.spell = f[2];
        s.board = f[3];
        s.isIndex = f[5] == "index";
        // On a duplicate key the first row wins. The index is taken before push_back, so it equals
        // the new element's position.
        if (m_byKey.count(s.key()))
            continue;
        m_byKey.emplace(s.key(), m_stocks.size());
        m_stocks.push_back(std::move(s));
    }
    if (m_stocks.empty()) {
        error = "no stocks in " + csvPath;
        return false;
    }
    return true;
}

const StockInfo* StockTable::find(const std::string& key) const
{
    const auto it = m_byKey.find(key);
    // The pointer points into m_stocks, so it is invalid once the next load clears the vector.
    return it == m_byKey.end() ? nullptr : &m_stocks[it->second];
}

bool BuildStockDatabase(const StockTable& table, const std::string& dbPath, std::string& error)
{
    // The process id keeps builders in different processes apart; a leftover file of that name
    // from an earlier run is removed first.
    const std::string tmp = dbPath + ".building." + std::to_string(::getpid());
    std::remove(tmp.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(tmp.c_str(), &db) != SQLITE_OK) {
        // sqlite3_open can hand back a handle even on failure, so its message is read before the
        // handle is closed.
        error = db ? sqlite3_errmsg(db) : "cannot open database";
        sqlite3_close(db);
        return false;
    }
    // LIKE is case-insensitive by default, which rules out plain indexes for prefix search;
    // NOCASE columns let SQLite turn "x LIKE 'abc%'" into an index range.
    bool ok = Exec(db,
                   "PRAGMA journal_mode=DELETE;"
                   "CREATE TABLE stockname(codename TEXT NOT NULL COLLATE NOCASE,"
                   " spell TEXT NOT NULL COLLATE NOCASE, code TEXT NOT NULL COLLATE NOCASE,"
                   " name TEXT NOT NULL COLLATE NOCASE);"
                   "BEGIN;",
                   error);
    sqlite3_stmt* insert = nullptr;
    if (ok && sqlite3_prepare_v2(db, "INSERT INTO stockname VALUES(?,?,?,?)", -1, &insert,
                                 nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        ok = false;
    }
    for (const StockInfo& s : table.all()) {
        if (!ok)
            break;
        const std::string codename = s.code + " " + s.name;
        sqlite3_bind_text(insert, 1, codename.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, s.spell.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, s.code.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, s.name.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            error = sqlite3_errmsg(db);
            ok = false;
        }
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // Indexes are built only after the rows are committed, and ANALYZE stores statistics for the
    // query planner; any earlier failure skips this step.
    ok = ok && Exec(db,
                    "COMMIT;"
                    "CREATE INDEX stockname_code ON stockname(code);"
                    "CREATE INDEX stockname_spell ON stockname(spell);"
                    "CREATE INDEX stockname_name ON stockname(name);"
                    "CREATE INDEX stockname_codename ON stockname(codename);"
                    "ANALYZE;",
                    error);
    if (sqlite3_close(db) != SQLITE_OK && ok) {
        error = "cannot close database";
        ok = false;
    }
    // DELETE journal mode leaves no side files, so the rename moves one self-contained file into
    // place. On any failure the temporary file is removed and dbPath keeps its previous content.
    if (ok && std::rename(tmp.c_str(), dbPath.c_str()) != 0) {
        error = "cannot put " + dbPath + " in place";
        ok = false;
    }
    if (!ok)
        std::remove(tmp.c_str());
    return ok;
}
