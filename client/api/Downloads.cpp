/*
 * Fetches the stock database and the updater into temporary files in the program folder and
 * installs each one only after its checks pass. Both use a request built from the context's limits
 * and abort flag, and both unlink the temporary file whether or not the install succeeded. The
 * database must begin with the SQLite header and pass a read-only quick_check. Only then are the
 * old database's journal files removed and the file installed as meridex.db. The updater is
 * installed with mode 0755 and, on success, sets num in the update section of Set.ini.
 */
#include "client/api/Downloads.h"

#include "base/files/AtomicFile.h"
#include "base/http/HttpExchange.h"
#include "base/ini/IniFile.h"

#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// Copies the context's connect, low-speed and size bounds and its abort flag. totalMs keeps its
// default of 0, so only the rate bound limits how long the download may take.
DownloadRequest downloadRequest(const ApiContext& ctx, std::string url, std::string path)
{
    DownloadRequest r;
    r.url = std::move(url);
    r.path = std::move(path);
    r.connectMs = ctx.limits.connectMs;
    r.lowSpeedBytes = ctx.limits.lowSpeedBytes;
    r.lowSpeedSeconds = ctx.limits.lowSpeedSeconds;
    r.maxBytes = ctx.limits.maxDownloadBytes;
    r.stop = ctx.abort;
    return r;
}

// SQLite URIs give "%", "?" and "#" a meaning of their own.
std::string sqliteUri(const std::string& path)
{
    std::string uri = "file:";
    for (char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            char buf[4];
            // Percent-encodes the byte as two upper-case hex digits, so a path holding '#' becomes
            // '%23' in the URI.
            std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
            uri += buf;
        } else {
            uri += c;
        }
    }
    // Immutable: the check neither locks nor creates journal or WAL files next to it.
    return uri + "?immutable=1";
}

} // namespace

bool IsSoundSqliteDatabase(const std::string& path)
{
    // sizeof kHeader is 16 because it counts the terminating zero, so the comparison covers the
    // full 16-byte SQLite header. A shorter file fails the read-length test before SQLite opens
    // it.
    static const char kHeader[] = "SQLite format 3";
    char header[sizeof kHeader] = {};
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    const size_t n = std::fread(header, 1, sizeof header, f);
    std::fclose(f);
    if (n != sizeof header || std::memcmp(header, kHeader, sizeof kHeader) != 0)
        return false;

    sqlite3* db = nullptr;
    bool sound = false;
    if (sqlite3_open_v2(sqliteUri(path).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            sound = text != nullptr && std::strcmp(reinterpret_cast<const char*>(text), "ok") == 0;
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return sound;
}

bool DownloadStockDb(const ApiContext& ctx)
{
    const std::string temp = ctx.file("meridex1.db");
    const std::string target = ctx.file("meridex.db");
    bool installed = false;
    if (DownloadToFile(
            downloadRequest(ctx, ctx.pageBaseUrl() + "/soft/StockDB/meridex.db", temp)) &&
        IsSoundSqliteDatabase(temp)) {
        // Journal and WAL files of the old database would be applied to the new one; they
        // go first, so a reader in between still sees the old database whole.
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            ::unlink((target + suffix).c_str());
        installed = InstallFile(temp, target, 0644);
    }
    ::unlink(temp.c_str());
    return installed;
}

bool DownloadUpdater(const ApiContext& ctx)
{
    const std::string temp = ctx.file("Change.db");
    bool installed = false;
    if (DownloadToFile(downloadRequest(ctx, ctx.apiBaseUrl() + "/soft/Update/Update.exe", temp)) &&
        InstallFile(temp, ctx.file("Update"), 0755))
        installed = Ini::WriteString(ctx.setIniPath(), "update", "num", "1");
    ::unlink(temp.c_str());
    return installed;
}
