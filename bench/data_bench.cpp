// Recordset speed over an SQLite table of 100,000 rows (and 1,000, to show
// the cost per row does not grow): a pass of MoveNext reading two fields of
// every row, against stepping a prepared SELECT over the same table and
// reading the same columns; and bookmark round trips (assign a bookmark,
// read it back and read a field) at random rows, against looking the row up
// by its key with a prepared statement. Prints each ratio after the runs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/data/recordset.h"
#include "ratio.h"

namespace {

using namespace platform::data;

// Lookups per timed iteration; both key benchmarks multiply by it to report items.
constexpr int kLookups = 1000;

// A scratch database per row count, made once and removed at exit.
class Table {
  public:
    explicit Table(int rows) {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/databench-XXXXXX";
        folder_ = ::mkdtemp(pattern.data());
        path_ = folder_ + "/bench.db";
        sqlite3* db = nullptr;
        sqlite3_open(path_.c_str(), &db);
        // BEGIN opens one transaction around all the inserts. Without it SQLite would commit each
        // row separately, and filling 100,000 rows would be very slow.
        sqlite3_exec(db,
                     "CREATE TABLE Orders (id INTEGER PRIMARY KEY, customer TEXT, amount REAL);"
                     "BEGIN",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        // The id is left out, so SQLite numbers the rows itself from 1: row i of the loop gets id
        // i + 1. RandomKeys relies on the ids running from 1 to `rows` without gaps.
        sqlite3_prepare_v2(db, "INSERT INTO Orders (customer, amount) VALUES (?1, ?2)", -1, &insert,
                           nullptr);
        for (int i = 0; i < rows; ++i) {
            const std::string name = "Customer " + std::to_string(i);
            // SQLITE_TRANSIENT makes SQLite take its own copy, as `name` is gone at the end of
            // this pass of the loop.
            sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 2, i * 1.25);
            sqlite3_step(insert);
            // A stepped statement must be reset before it can be bound again; this keeps the
            // prepared statement for the next row.
            sqlite3_reset(insert);
        }
        // Statements are finalized before the close, since sqlite3_close refuses a connection that
        // still has one open.
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    ~Table() { std::filesystem::remove_all(folder_); }
    const std::string& path() const { return path_; }

    // Both tables are filled on the first call, whichever size is asked for, and any count other
    // than 1000 gets the large one. The benchmarks call this before their timed loops, so the
    // filling is not measured.
    static const Table& Of(int rows) {
        static Table small(1000), large(100000);
        return rows == 1000 ? small : large;
    }

  private:
    std::string folder_, path_;
};

// The fixed seed gives both key benchmarks the same rows in the same order. The range includes
// both ends, matching the ids, and a key may occur more than once.
std::vector<int64_t> RandomKeys(int rows) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int64_t> key(1, rows);
    std::vector<int64_t> keys(kLookups);
    for (int64_t& k : keys) k = key(random);
    return keys;
}

// The recordset is opened once, outside the timing; each iteration goes back to the first row and
// walks to the end. Fields count from zero, so 1 and 2 are customer and amount, the columns the
// baseline reads.
void BM_RecordsetMoveNext(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    Connection connection;
    if (!connection.Open("Data Source=" + Table::Of(rows).path())) state.SkipWithError("open");
    Recordset rs;
    if (!rs.Open(connection.session(), "Orders", SourceKind::Table)) state.SkipWithError("rs");
    for (auto _ : state) {
        (void)rs.MoveFirst();
        int seen = 0;
        while (!*rs.Eof()) {
            benchmark::DoNotOptimize(rs.Field(1));
            benchmark::DoNotOptimize(rs.Field(2));
            (void)rs.MoveNext();
            ++seen;
        }
        // A pass that ended early would look fast, so a wrong row count marks the run as failed.
        if (seen != rows) state.SkipWithError("missed rows");
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_RecordsetMoveNext)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_StatementStepBaseline(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    sqlite3* db = nullptr;
    sqlite3_open_v2(Table::Of(rows).path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, customer, amount FROM Orders", -1, &stmt, nullptr);
    for (auto _ : state) {
        int seen = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // Copied into a string because SQLite's pointer lasts only until the next step or
            // reset.
            std::string customer(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                                 static_cast<size_t>(sqlite3_column_bytes(stmt, 1)));
            benchmark::DoNotOptimize(customer);
            benchmark::DoNotOptimize(sqlite3_column_double(stmt, 2));
            ++seen;
        }
        // Rewinds the statement so that the next iteration runs the SELECT from its first row
        // again.
        sqlite3_reset(stmt);
        if (seen != rows) state.SkipWithError("missed rows");
    }
    state.SetItemsProcessed(state.iterations() * rows);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
BENCHMARK(BM_StatementStepBaseline)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_BookmarkRoundTrip(benchmark::State& state) {
    Connection connection;
    if (!connection.Open("Data Source=" + Table::Of(100000).path())) state.SkipWithError("open");
    Recordset rs;
    if (!rs.Open(connection.session(), "Orders", SourceKind::Table)) state.SkipWithError("rs");
    const std::vector<int64_t> keys = RandomKeys(100000);
    for (auto _ : state) {
        // The drawn ids are handed over directly as bookmarks, so each one should land on the row
        // that the baseline finds by `id = ?1`.
        for (int64_t key : keys) {
            (void)rs.SetBookmark(key);
            benchmark::DoNotOptimize(rs.Bookmark());
            benchmark::DoNotOptimize(rs.Field(1));
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_BookmarkRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_KeyLookupBaseline(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(Table::Of(100000).path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, customer, amount FROM Orders WHERE id = ?1", -1, &stmt,
                       nullptr);
    const std::vector<int64_t> keys = RandomKeys(100000);
    for (auto _ : state) {
        for (int64_t key : keys) {
            sqlite3_bind_int64(stmt, 1, key);
            // The id is the primary key, so at most one row matches and a single step is enough.
            // The reset below ends the query before the next key is bound.
            if (sqlite3_step(stmt) == SQLITE_ROW) {
                std::string customer(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                                     static_cast<size_t>(sqlite3_column_bytes(stmt, 1)));
                benchmark::DoNotOptimize(customer);
            }
            sqlite3_reset(stmt);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
BENCHMARK(BM_KeyLookupBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    std::printf("goal: each ratio within 3\n");
    // The names are those the benchmark library gives the runs: Arg(1000) adds "/1000", while the
    // bookmark pair takes no argument and has no suffix.
    return bench::RunWithRatios(argc, argv,
                                {{"BM_RecordsetMoveNext/1000", "BM_StatementStepBaseline/1000"},
                                 {"BM_RecordsetMoveNext/100000", "BM_StatementStepBaseline/100000"},
                                 {"BM_BookmarkRoundTrip", "BM_KeyLookupBaseline"}});
}
