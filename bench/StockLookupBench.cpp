// One prefix lookup of the search box as the user types: open the database read-only, run
// the bound query, close it. On the database the page server ships (built from its stock
// list) and on a generated one of 100 000 rows. Before measuring, every text is checked to
// give the same rows as the query with the text pasted into the SQL, for texts without quotes.
#include "client/core/model/StockLookup.h"
#include "service/StockTable.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The texts cycled through by every benchmark. None holds a quote, which pastedQuery relies on
// because it pastes the text into the SQL as is.
const char* const kTexts[] = {"pf", "600", "6", "zgpa", "浦发", "3007", "i", "xyz"};

std::string tempFolder()
{
    // The static initializer makes the folder once per process, and mkdtemp fills in the X's of
    // tmpl in place. Failure aborts because both database paths are built inside this folder.
    static std::string dir = [] {
        char tmpl[] = "/tmp/meridex-bench-XXXXXX";
        if (::mkdtemp(tmpl) == nullptr)
            std::abort();
        return std::string(tmpl);
    }();
    return dir;
}

std::string shippedDb()
{
    // Built on the first call only, so later benchmarks reuse the same file. A failed CSV load or
    // database build prints the error and aborts instead of measuring an empty table.
    static std::string path = [] {
        StockTable table;
        std::string error;
        const std::string db = tempFolder() + "/meridex.db";
        if (!table.load(std::string(MERIDEX_SOURCE_DIR_TEXT) + "/service/data/stocks.csv", error) ||
            !BuildStockDatabase(table, db, error)) {
            std::fprintf(stderr, "cannot build the stock database: %s\n", error.c_str());
            std::abort();
        }
        return db;
    }();
    return path;
}

std::string largeDb()
{
    // Built on the first call only. The BEGIN at the end of the create statement and the COMMIT
    // below wrap all 100 000 inserts in one transaction.
    static std::string path = [] {
        const std::string db = tempFolder() + "/large.db";
        sqlite3* h = nullptr;
        sqlite3_open(db.c_str(), &h);
        sqlite3_exec(h,
                     "CREATE TABLE stockname(codename TEXT COLLATE NOCASE, spell TEXT COLLATE "
                     "NOCASE, code TEXT COLLATE NOCASE, name TEXT COLLATE NOCASE); BEGIN;",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(h, "INSERT INTO stockname VALUES(?,?,?,?)", -1, &ins, nullptr);
        const char* letters = "abcdefghijklmnopqrstuvwxyz";
        for (int i = 0; i < 100000; ++i) {
            char code[8];
            // The code is (i * 7919) mod 1 000 000, zero-padded to six digits. For example, i = 1
            // gives "007919" and i = 200 gives "583800". An 8-byte buffer holds the six digits and
            // the terminator.
            std::snprintf(code, sizeof code, "%06d", (i * 7919) % 1000000);
            std::string spell;
            // The k-th letter comes from the k-th base-26 digit of i shifted by 7k. For example, i
            // = 0 gives "ahov" and i = 1 gives "bhov".
            for (int k = 0, v = i; k < 4; ++k, v /= 26)
                spell += letters[(v + k * 7) % 26];
            const std::string name = "股票" + std::to_string(i);
            const std::string codename = std::string(code) + " " + name;
            sqlite3_bind_text(ins, 1, codename.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 2, spell.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 3, code, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 4, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        // The indexes are created after the commit, so the inserts do not maintain them. ANALYZE
        // then gives the planner statistics for the three indexed columns.
        sqlite3_exec(h,
                     "COMMIT; CREATE INDEX s1 ON stockname(spell); CREATE INDEX s2 ON "
                     "stockname(code); CREATE INDEX s3 ON stockname(name); ANALYZE;",
                     nullptr, nullptr, nullptr);
        sqlite3_close(h);
        return db;
    }();
    return path;
}

// The rows of the query with the text pasted in, as the search box once built it.
std::vector<std::string> pastedQuery(const std::string& db, const std::string& text)
{
    // The text is concatenated into three LIKE prefixes, so a quote inside it would change the
    // statement itself.
    const std::string sql = "SELECT codename FROM stockname where spell like '" + text +
                            "%' or code like '" + text + "%' or name like '" + text + "%'";
    std::vector<std::string> rows;
    sqlite3* h = nullptr;
    sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(
        h, sql.c_str(),
        [](void* out, int, char** values, char**) {
            // Rows past StockLookup::kMaxItems are dropped. Each kept codename is wrapped as a
            // space, the text and a newline so it compares equal to ByPrefix items, and a NULL
            // codename becomes empty. Returning 0 keeps sqlite3_exec stepping through every row.
            auto& r = *static_cast<std::vector<std::string>*>(out);
            if (r.size() < StockLookup::kMaxItems)
                r.push_back(" " + std::string(values[0] ? values[0] : "") + "\n");
            return 0;
        },
        &rows, nullptr);
    sqlite3_close(h);
    return rows;
}

bool sameMatches(const std::string& db)
{
    bool same = true;
    for (const char* text : kTexts) {
        // Vector equality compares element by element, so both queries must list the same rows in
        // the same order.
        if (StockLookup::ByPrefix(db, text).items != pastedQuery(db, text)) {
            std::fprintf(stderr, "different rows for \"%s\" in %s\n", text, db.c_str());
            same = false;
        }
    }
    return same;
}

void lookups(benchmark::State& state, const std::string& db)
{
    // The check runs before the timed loop, so it is not measured. A mismatch marks the benchmark
    // as errored and skips the loop.
    if (!sameMatches(db)) {
        state.SkipWithError("the bound query lists other rows than the pasted one");
        return;
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const StockLookup::Result r =
            StockLookup::ByPrefix(db, kTexts[i++ % (sizeof kTexts / sizeof *kTexts)]);
        // DoNotOptimize keeps the result in use, so the lookup call cannot be optimised away.
        benchmark::DoNotOptimize(r.items.size());
    }
}

void BM_PrefixLookupShipped(benchmark::State& state)
{
    lookups(state, shippedDb());
}
void BM_PrefixLookup100k(benchmark::State& state)
{
    lookups(state, largeDb());
}

// The query with the text pasted in, for comparison.
void BM_PastedQueryShipped(benchmark::State& state)
{
    // This benchmark calls shippedDb() inside the timed loop, and it does not run the row check.
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            pastedQuery(shippedDb(), kTexts[i++ % (sizeof kTexts / sizeof *kTexts)]).size());
}

} // namespace

// All three use five repetitions and report only the aggregates. Registration order makes the
// pasted query run first.
BENCHMARK(BM_PastedQueryShipped)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_PrefixLookupShipped)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_PrefixLookup100k)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK_MAIN();
