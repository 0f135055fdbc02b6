// Recordset: the rows of a table or a query on a Connection, with a current
// position, bookmarks and editing in the manner of the classic data objects.
//
// Opened on a table, the recordset keeps only the table's row ids, in row-id
// order, and reads a row by its id when a field is read: a move costs an
// index step, and reading on row after row fetches blocks with one range
// query each, the first of kBlockRows rows, each next one twice the last up
// to kMaxBlockRows. A bookmark is the row's id, so it stays valid across
// moves and across the deletion of other rows. Changes are written when
// made: Update inserts or updates the row with bound values, Delete deletes
// it.
// Opened on a query, the recordset holds the query's rows in memory, its
// bookmarks are their ordinals, and it cannot be changed (3251).
//
// Position: before the first row (BOF), on a row, after the last (EOF), or on
// a row just deleted (fields fail with 3021 until the next move; MoveNext
// goes to the row after it, MovePrevious to the row before). An empty
// recordset is at BOF and EOF at once. During AddNew the new row is current:
// neither BOF nor EOF.
//
// Editing: assigning a field value starts an edit of the current row
// (EditMode 1), AddNew one of a new row (EditMode 2); the values wait in a
// buffer until Update writes them or CancelUpdate drops them. An edit of a
// table's INTEGER PRIMARY KEY column gives the row a new id: it moves to the
// new id's place, stays current, and the new id is its bookmark. A failed Update
// keeps the edit and its buffer, so that it can be tried again. A move or a
// bookmark assignment with an edit pending updates first, as the classic
// objects do; if that update fails the move does not happen.
//
// Rolling back a transaction of the connection re-reads the row ids, so that
// rows added in the transaction go and rows deleted in it come back; the
// current row stays current when it still exists. A pending edit of a row
// that went so fails its Update with 0x80040E23 until CancelUpdate drops it.
//
// Failures: every member of a closed recordset fails with 3704; a member
// that needs a current row fails with 3021 when there is none; a change to
// a query's recordset fails with 3251; SQLite's failures map as in
// connection.h (3218 locked, 3022 duplicate, 3314 required, ...). A failure
// changes nothing. One thread, the host's, calls every member.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/connection.h"

namespace platform::data {

enum class SourceKind { Unknown, Table, Query };  // how Open reads its source
enum class EditMode : int32_t { None = 0, InProgress = 1, Add = 2, Delete = 4 };
inline constexpr int32_t kAffectCurrent = 1;
inline constexpr int32_t kAffectAll = 3;
inline constexpr int32_t kPositionBof = -2;
inline constexpr int32_t kPositionEof = -3;
inline constexpr int32_t kPositionUnknown = -1;

struct Column {
    std::string name;
    FieldType type = FieldType::Variant;
};

class Recordset {
  public:
    static constexpr size_t kBlockRows = 64;
    static constexpr size_t kMaxBlockRows = 4096;

    Recordset() = default;
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // Opens `source` on the session: a table name or a query. With
    // SourceKind::Unknown an existing table's name is a table and any other
    // text a query. A table without row ids, or a query that fails, fails
    // with its SQLite error; an open recordset fails with 3705.
    Status Open(std::shared_ptr<Session> session, std::string_view source, SourceKind kind);
    Status Close();
    bool IsOpen() const { return open_; }
    bool Updatable() const { return !table_.empty(); }
    const std::shared_ptr<Session>& session() const { return session_; }

    Result<bool> Bof();
    Result<bool> Eof();
    Result<int32_t> RecordCount();
    Result<int32_t> AbsolutePosition();
    Result<EditMode> Mode();

    // The current row's bookmark (its row id, or a query row's ordinal).
    // Assigning one that is not in the recordset fails with 3001.
    Result<int64_t> Bookmark();
    Status SetBookmark(int64_t bookmark);

    Status MoveFirst();
    Status MoveLast();
    Status MoveNext();
    Status MovePrevious();

    const std::vector<Column>& Columns() const { return columns_; }
    // The column's index for a name compared without regard to case; 3265
    // when there is none.
    Result<size_t> ColumnIndex(std::string_view name) const;
    // A field of the current row: the pending value while it is edited.
    Result<Value> Field(size_t column);
    // Assigns a field, starting an edit; a NaN, which SQLite cannot store,
    // fails with 3001.
    Status SetField(size_t column, Value value);

    Status AddNew();
    Status Update();
    Status CancelUpdate();
    // Stops a pending asynchronous operation. This recordset runs none, so
    // there is nothing to stop; it only checks that the recordset is open.
    Status Cancel();
    // Deletes the current row (kAffectCurrent only; others are 3001).
    Status Delete(int32_t affect);
    // Writes what is pending (kAffectCurrent or kAffectAll): changes are
    // written when made, so this is the pending edit's Update, if any.
    Status UpdateBatch(int32_t affect);

  private:
    size_t Count() const { return Updatable() ? keys_.size() : rows_.size(); }
    bool HasCurrent() const {
        return pos_ >= 0 && static_cast<size_t>(pos_) < Count() && !deletedHere_;
    }
    // Open, and in step with the session (re-reads keys after a rollback).
    Status Ready();
    Status ReadKeys();
    Status Checked(int rc);
    // Updates a pending edit before the position changes.
    Status SettleEdit();
    Status MoveTo(ptrdiff_t position);
    Result<const std::vector<Value>*> CurrentRow();
    Status FetchBlock(size_t first, size_t count);
    std::optional<size_t> PositionOf(int64_t bookmark) const;
    // Puts a row id that is not listed into keys_, in order, and makes its
    // row the current one.
    void ListAsCurrent(int64_t id);

    bool open_ = false;
    std::shared_ptr<Session> session_;
    std::string table_;  // quoted; empty for a query
    std::string rowidName_;
    std::vector<Column> columns_;
    std::vector<int64_t> keys_;             // a table's row ids, ascending
    std::vector<std::vector<Value>> rows_;  // a query's rows

    ptrdiff_t pos_ = 0;
    bool deletedHere_ = false;

    EditMode mode_ = EditMode::None;
    std::vector<std::optional<Value>> pending_;
    ptrdiff_t posBeforeAdd_ = 0;
    bool deletedBeforeAdd_ = false;

    // Rows fetched for positions [cacheFirst_, cacheFirst_ + cache_.size()),
    // valid while the session's change count is cacheChanges_; a row that
    // vanished is an empty vector.
    size_t cacheFirst_ = 0;
    std::vector<std::vector<Value>> cache_;
    uint64_t cacheChanges_ = 0;
    size_t blockRows_ = kBlockRows;  // the size of the next block read onward
    uint64_t seenRollbacks_ = 0;

    Statement selectOne_;
    Statement selectRange_;
};

}  // namespace platform::data
