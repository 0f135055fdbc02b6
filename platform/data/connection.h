// The database side of the record navigation bar: a connection to an SQLite
// database file in the manner of the classic data objects (open by a
// connection string, nested transactions, statements run for the host), the
// values that cross it, and the error numbers and texts its users see.
//
// A Connection and the recordsets opened on it share one Session. Closing the
// connection closes the session; a recordset that outlives it fails its
// calls with "Operation is not allowed when the object is closed." (3704).
// Everything here runs on one thread, the host's user-interface thread; no
// member takes a lock.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/result.h"

namespace platform::data {

// Error numbers and their texts. Numbers below 65536 are the classic data
// engine's; a failure SQLite reports without a classic counterpart carries
// the status code 0x80040E14 and SQLite's own message.
enum DataError : long {
    kErrInvalidArgument = 3001,
    kErrNoCurrentRecord = 3021,
    kErrDuplicateValue = 3022,
    kErrFileMissing = 3024,
    kErrNoTransaction = 3034,
    kErrCannotOpen = 3051,
    kErrNoSuchTable = 3078,
    kErrRelatedRecordRequired = 3201,
    kErrLocked = 3218,
    kErrNotAllowedHere = 3219,
    kErrNotUpdatable = 3251,
    kErrItemNotFound = 3265,
    kErrValueRequired = 3314,
    kErrRuleViolated = 3317,
    kErrBadFormat = 3343,
    kErrWrongValueType = 3421,
    kErrObjectClosed = 3704,
    kErrObjectOpen = 3705,
    kErrOperationCancelled = 3712,
    kErrRowDeleted = static_cast<long>(0x80040E23),
    kErrCommand = static_cast<long>(0x80040E14),
};

// The error with its classic text; `detail` fills the one blank some texts
// have (a file or field name).
Error DataFailure(long number, std::string_view detail = {});

// A value as SQLite stores it: Null, a 64-bit integer, a double, UTF-8 text
// or bytes.
using Blob = std::vector<uint8_t>;
using Value = std::variant<std::monostate, int64_t, double, std::string, Blob>;

// A field's type, in the classic data type numbers, from its declared column
// type by SQLite's affinity rules ("BOOL" first, then "INT", "CHAR"/"CLOB"/
// "TEXT", "BLOB", "REAL"/"FLOA"/"DOUB"; anything else is numeric; a column
// without a declared type, such as an expression, is a variant).
enum class FieldType : int32_t {
    Integer = 3,
    Double = 5,
    Boolean = 11,
    Variant = 12,
    Numeric = 131,
    Text = 202,
    Binary = 205,
};
FieldType FieldTypeOf(const char* declaredType);

// What a connection and its recordsets share. `changes` counts writes made
// through the session and `rollbacks` the transactions rolled back, so that
// a recordset knows when its cached rows or its key list are stale.
struct Session {
    sqlite3* db = nullptr;
    int transactionLevel = 0;
    uint64_t changes = 0;
    uint64_t rollbacks = 0;

    ~Session();
    bool IsOpen() const { return db != nullptr; }
    // Closes the database, rolling back an open transaction.
    void Close();
};

// A prepared statement, finalized with its owner.
class Statement {
  public:
    Statement() = default;
    explicit Statement(sqlite3_stmt* s) : stmt_(s) {}
    Statement(Statement&& o) noexcept : stmt_(o.stmt_) { o.stmt_ = nullptr; }
    Statement& operator=(Statement&& o) noexcept;
    ~Statement() { sqlite3_finalize(stmt_); }
    sqlite3_stmt* get() const { return stmt_; }
    explicit operator bool() const { return stmt_ != nullptr; }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Prepares one statement of `sql`; `tail` (optional) receives the rest. Text
// with a NUL in it fails with 3001 (SQLite would read only up to the NUL).
Result<Statement> Prepare(sqlite3* db, std::string_view sql, std::string_view* tail = nullptr);
// Binds `value` as parameter `index` (1-based).
void Bind(sqlite3_stmt* stmt, int index, const Value& value);
// Column `index` of the statement's current row.
Value ColumnValue(sqlite3_stmt* stmt, int index);
// The error for a failed SQLite call on `db` with result code `rc`.
Error SqliteFailure(sqlite3* db, int rc);
// A name as an SQL identifier, in double quotes with inner quotes doubled.
std::string QuoteIdentifier(std::string_view name);

class Connection {
  public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    // Opens the database file named by the connection string's "Data Source"
    // (";"-separated "key=value" pairs, keys compared without regard to case,
    // other keys ignored). The file must exist: a missing file is 3024, a
    // file that is no database 3343, another failure 3051. An open
    // connection fails with 3705; a string without "Data Source", or whose
    // file name holds a NUL, with 3001. The name is always a plain file name:
    // one that starts "file:" names a file so called, not a URI.
    Status Open(std::string_view connectionString);
    Status Close();
    bool IsOpen() const { return session_ && session_->IsOpen(); }
    const std::string& ConnectionString() const { return connectionString_; }

    // Transactions nest: BeginTrans returns the new level (1 for the
    // outermost); CommitTrans and RollbackTrans end the innermost. Without a
    // transaction they fail with 3034; on a closed connection with 3704.
    Result<int32_t> BeginTrans();
    Status CommitTrans();
    Status RollbackTrans();

    // Runs every statement of `sql` in turn (rows a statement returns are
    // passed over) and returns the number of rows changed. The first failing
    // statement stops the run; statements before it keep their effect unless
    // a transaction is rolled back. Text with a NUL in it fails with 3001
    // before any statement runs.
    Result<int64_t> Execute(std::string_view sql);
    // Whether the first statement of `sql` returns rows (a query).
    Result<bool> ReturnsRows(std::string_view sql);

    const std::shared_ptr<Session>& session() const { return session_; }

  private:
    Status Run(const std::string& sql);

    std::shared_ptr<Session> session_;
    std::string connectionString_;
};

}  // namespace platform::data
