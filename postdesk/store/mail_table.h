// MailTable: one folder file, an SQLite database holding the table "Mails"
// ("ID" integer primary key counting up, "Mails" the whole message text,
// "Account" the account's name), opened shared in write-ahead-log mode.
//
// Messages are numbered 1..Count in ascending "ID" order. The table keeps
// the IDs in that order in memory, so finding the n-th message is an index
// into that array, not a walk over n rows; a change committed by another
// connection to the same file (seen through the database's data version)
// makes it read the IDs again before it answers.
//
// Failures are the database engine's errors, with its numbers and texts:
// 3021 "No current record." for an index outside 1..Count, 3024 for a file
// that does not exist, 3049 for a damaged file, 3026 for a full disk, 3218
// for a database another connection holds locked, 3420 once the table is
// closed. A failed change is rolled back whole: nothing stored is lost.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/errors.h"

struct sqlite3;
struct sqlite3_stmt;

namespace postdesk {

inline constexpr int32_t kErrNoCurrentRecord = 3021;
inline constexpr int32_t kErrCouldNotFindFile = 3024;
inline constexpr int32_t kErrObjectClosed = 3420;

// The engine's error for an SQLite result code.
host::AutomationError EngineError(int sqliteCode);

struct MailRecord {
    std::u16string account;
    std::u16string text;
};

// A record as a download receives it: the text in Windows-1252, one byte a
// character, stored as the same characters.
struct AnsiMailRecord {
    std::u16string account;
    std::string text;
};

class MailTable {
  public:
    // Opens the folder file at `path` (a native path). With `create`, a
    // file that does not exist (or is empty) is made with an empty table;
    // without it such a file fails with 3024. Any other file is first read
    // on a connection that cannot write: one that is no database (3049),
    // holds no table "Mails" (3011), or holds one that is not as this class
    // makes it (other columns, or "ID" not the key its rows are stored by:
    // 3049) fails and is left byte for byte as it was.
    static host::Result<std::shared_ptr<MailTable>> Open(const std::string& path, bool create);

    ~MailTable();
    MailTable(const MailTable&) = delete;
    MailTable& operator=(const MailTable&) = delete;

    // Finalises the statements and closes the database; every later call
    // fails with 3420.
    void Close();
    bool IsOpen() const { return db_ != nullptr; }

    // The number of messages.
    host::Result<int64_t> Count();
    // The ID of message Index (1..Count), else 3021.
    host::Result<int64_t> IdAt(int64_t index);
    // The record with this ID, or nothing when no record has it.
    host::Result<std::optional<MailRecord>> Find(int64_t id);
    // Appends one record and returns its new ID.
    host::Result<int64_t> Append(const MailRecord& record);
    // Appends records in one transaction: all of them or none.
    host::Result<std::vector<int64_t>> AppendAll(std::span<const MailRecord> records);
    host::Result<std::vector<int64_t>> AppendAll(std::span<const AnsiMailRecord> records);
    // Deletes the record with this ID (3021 when there is none).
    host::Status Delete(int64_t id);
    // Copies what the write-ahead log holds into the database file as far
    // as no reader still needs it, without waiting for any lock (a passive
    // checkpoint). Committed changes are durable either way: this only
    // spares the copy to whoever closes the file last.
    host::Status Checkpoint();
    // Keeps at most about `kibibytes` of the file's pages in memory; a
    // change larger than that writes its pages to the log as it goes, where
    // the commit would write them anyway.
    host::Status LimitCache(int kibibytes);

  private:
    MailTable() = default;
    host::Status Prepare();
    // Reads the IDs again when another connection has committed since.
    host::Status Refresh();
    template <class Record>
    host::Result<std::vector<int64_t>> AppendRecords(std::span<const Record> records);
    host::Result<int64_t> InsertOne(const MailRecord& record);
    host::Result<int64_t> InsertOne(const AnsiMailRecord& record);
    // Runs the insert statement, its values bound.
    host::Result<int64_t> Insert();
    host::Status Exec(const char* sql);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* dataVersion_ = nullptr;
    sqlite3_stmt* selectIds_ = nullptr;
    sqlite3_stmt* selectRecord_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    std::vector<int64_t> ids_;  // ascending
    int64_t knownVersion_ = -1;
    std::string utf8_;  // the text of an AnsiMailRecord being inserted
};

}  // namespace postdesk
