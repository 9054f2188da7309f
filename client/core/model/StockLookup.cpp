/*
 * Runs the two search-box lookups. The typed text loses its spaces, becomes a LIKE prefix pattern
 * or stays as it is, and is bound as the single parameter of a fixed query. Each run opens,
 * queries and closes the database by itself and returns at most kMaxItems rows.
 */
#include "client/core/model/StockLookup.h"

#include <sqlite3.h>

namespace StockLookup {
namespace {

// The column names are the table's; every lookup names all three so that the planner can
// take one index per column.
const char kPrefixQuery[] = "SELECT codename FROM stockname WHERE spell LIKE ?1 ESCAPE '\\'"
                            " OR code LIKE ?1 ESCAPE '\\' OR name LIKE ?1 ESCAPE '\\'";
const char kExactQuery[] =
    "SELECT codename FROM stockname WHERE spell = ?1 OR code = ?1 OR name = ?1";

std::string likePrefix(const std::string& text)
{
    std::string pattern;
    pattern.reserve(text.size() + 2);
    for (char c : text) {
        // Each wildcard gets a backslash to match ESCAPE '\\': "6%_" becomes "6\%\_%".
        if (c == '\\' || c == '%' || c == '_')
            pattern += '\\';
        pattern += c;
    }
    return pattern + '%';
}

Result run(const std::string& dbPath, const char* sql, const std::string& parameter)
{
    Result result;
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    // Each step runs only when every earlier one succeeded, so the first failure skips the rest
    // and marks the result unsound.
    bool sound = sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    sound = sound && sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK;
    sound =
        sound && sqlite3_bind_text(stmt, 1, parameter.data(), static_cast<int>(parameter.size()),
                                   SQLITE_STATIC) == SQLITE_OK;
    // Stepping stops after kMaxItems rows, so a larger match costs no more.
    while (sound && result.items.size() < kMaxItems) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            sound = false;
            break;
        }
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        // A NULL codename gives " \n".
        result.items.push_back(" " + std::string(text ? text : "") + "\n");
    }
    // Runs on every path. The connection is closed even when opening failed, as SQLite requires,
    // and finalizing a null statement does nothing.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    if (!sound) {
        result.databaseSound = false;
        // A failure partway through discards the rows already read, so callers never see a partial
        // list.
        result.items.clear();
    }
    return result;
}

} // namespace

std::string RemoveSpaces(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // Only the space character is removed; tabs and other whitespace stay.
    for (char c : text)
        if (c != ' ')
            out += c;
    return out;
}

Result ByPrefix(const std::string& dbPath, const std::string& text)
{
    const std::string typed = RemoveSpaces(text);
    if (typed.empty())
        return Result{};
    // "60 0" becomes the pattern "600%".
    return run(dbPath, kPrefixQuery, likePrefix(typed));
}

Result Exact(const std::string& dbPath, const std::string& text)
{
    const std::string typed = RemoveSpaces(text);
    if (typed.empty())
        return Result{};
    // Exact matching uses "=", so the text needs no escaping.
    return run(dbPath, kExactQuery, typed);
}

} // namespace StockLookup
