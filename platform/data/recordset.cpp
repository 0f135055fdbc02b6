// Recordset: positions, key list, row cache and the statements that write.
#include "platform/data/recordset.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cmath>
#include <cstring>

#include "platform/text.h"

namespace platform::data {

namespace {

// Resets a statement when it goes out of scope, so that no statement holds
// a read lock between calls.
struct ResetOnExit {
    // Borrowed, not owned: FetchBlock points this at selectOne_ or selectRange_, which stay
    // prepared for the next call.
    sqlite3_stmt* stmt;
    ~ResetOnExit() {
        // The result is ignored because sqlite3_reset only repeats the failure of the last step,
        // which FetchBlock has already seen.
        sqlite3_reset(stmt);
        // A reset keeps the bound values, so they are cleared apart from it.
        sqlite3_clear_bindings(stmt);
    }
};

// What a name stands for in the database. Names compare without regard to
// case, as the engine resolves them in statements.
enum class Named { Nothing, Table, View };
// The name is bound as a value, so it needs no quoting here. Open also passes whole query texts
// through this, which match no name and come back as Nothing.
Result<Named> Lookup(sqlite3* db, std::string_view name) {
    Result<Statement> stmt = Prepare(db,
                                     "SELECT type FROM sqlite_master WHERE type IN ('table', "
                                     "'view') AND name = ?1 COLLATE NOCASE");
    if (!stmt) return stmt.error();
    Bind(stmt->get(), 1, std::string(name));
    const int rc = sqlite3_step(stmt->get());
    // A failed step, such as on a locked database, must not pass for a name that does not exist.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return SqliteFailure(db, rc);
    if (rc == SQLITE_DONE) return Named::Nothing;
    return std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(stmt->get(), 0))) ==
                   "view"
               ? Named::View
               : Named::Table;
}

// A source of one word, with nothing of a statement in it: meant as the
// name of a table or query, never as SQL.
bool IsBareName(std::string_view source) {
    // An empty source is no name, so with SourceKind::Unknown Open goes on to treat it as a query.
    if (source.empty()) return false;
    // With SourceKind::Unknown, a mistyped "Peple" is a bare name and Open reports a missing
    // table, while "SELECT * FROM People" has spaces and is prepared as SQL. An existing table
    // with a space in its name never gets this far, since Lookup finds it first.
    return std::none_of(source.begin(), source.end(), [](char c) {
        return std::isspace(static_cast<unsigned char>(c)) || std::strchr("(),;=<>'*", c);
    });
}

// Reads names and declared types from a prepared statement, which need not have been stepped. The
// names are copied into the columns, since SQLite's own strings do not outlive the statement.
std::vector<Column> ColumnsOf(sqlite3_stmt* stmt, int first) {
    std::vector<Column> columns;
    // The declared type is null for a column that is an expression, such as count(*), so
    // FieldTypeOf is handed null for those.
    for (int i = first; i < sqlite3_column_count(stmt); ++i)
        columns.push_back(
            {sqlite3_column_name(stmt, i), FieldTypeOf(sqlite3_column_decltype(stmt, i))});
    return columns;
}

}  // namespace

// Works in three stages: settles whether the source is a table or a query, loads everything into a
// local recordset, and takes that over only when nothing failed. A failure at any stage leaves
// this recordset closed, as it was.
Status Recordset::Open(std::shared_ptr<Session> session, std::string_view source, SourceKind kind) {
    if (open_) return DataFailure(kErrObjectOpen);
    if (!session || !session->IsOpen()) return DataFailure(kErrObjectClosed);
    // SQLite reads SQL text only up to the first NUL, so what follows one would be silently lost.
    if (source.find('\0') != std::string_view::npos) return DataFailure(kErrInvalidArgument);
    sqlite3* db = session->db;
    // A view is read as the query it is; a name that is neither a table
    // nor a view, read as a statement, would fail as SQL that says nothing
    // of the name.
    std::string viewQuery;
    // An explicit Query skips the lookup and is taken as SQL as it stands. Table and Unknown are
    // settled here, so that below this block kind is either Table or Query.
    if (kind != SourceKind::Query) {
        Result<Named> named = Lookup(db, source);
        if (!named) return named.error();
        if (*named == Named::View) {
            viewQuery = "SELECT * FROM " + QuoteIdentifier(source);
            // From here source points into viewQuery, which is why that string is declared outside
            // this block and must live until the query is prepared.
            source = viewQuery;
            kind = SourceKind::Query;
        } else if (*named == Named::Table) {
            kind = SourceKind::Table;
        } else if (kind == SourceKind::Table || IsBareName(source)) {
            return DataFailure(kErrNoSuchTable, source);
        } else {
            kind = SourceKind::Query;
        }
    }

    // The local also frees its statements and rows by itself on each early return below.
    Recordset opened;
    opened.session_ = session;
    if (kind == SourceKind::Table) {
        opened.table_ = QuoteIdentifier(source);
        // Prepared only to learn the columns; it is never stepped, so no row is read.
        Result<Statement> shape = Prepare(db, "SELECT * FROM " + opened.table_);
        if (!shape) return shape.error();
        opened.columns_ = ColumnsOf(shape->get(), 0);
        // The row id under a name no column of the table hides.
        for (const char* name : {"rowid", "_rowid_", "oid"}) {
            // In SQLite a real column called rowid takes that name over, and selecting it would
            // give the column's values instead of the row id. A table with such a column is read
            // through _rowid_ instead.
            const bool hidden = std::any_of(
                opened.columns_.begin(), opened.columns_.end(),
                [&](const Column& c) { return EqualsNoCase(c.name, std::string_view(name)); });
            if (!hidden) {
                opened.rowidName_ = name;
                break;
            }
        }
        // With all three names taken by columns there is no way left to address a row by its id.
        if (opened.rowidName_.empty()) return DataFailure(kErrNotUpdatable);
        const std::string rowid = opened.rowidName_;
        // The row id comes first and the table's columns after it; FetchBlock relies on this and
        // reads table column c at position c + 1.
        const std::string select = "SELECT " + rowid + ", * FROM " + opened.table_;
        Result<Statement> one = Prepare(db, select + " WHERE " + rowid + " = ?1");
        if (!one) return one.error();
        // Both bounds are included, and the order matches that of keys_, so FetchBlock can walk
        // rows and keys side by side.
        Result<Statement> range =
            Prepare(db, select + " WHERE " + rowid + " BETWEEN ?1 AND ?2 ORDER BY " + rowid);
        if (!range) return range.error();
        opened.selectOne_ = std::move(*one);
        opened.selectRange_ = std::move(*range);
        opened.open_ = true;
        // Needs session_, table_ and rowidName_ to be set already. On this new recordset there is
        // no current row to keep, so the position stays 0.
        Status keys = opened.ReadKeys();
        if (!keys) return keys;
    } else {
        std::string_view tail;
        Result<Statement> query = Prepare(db, source, &tail);
        if (!query) return query.error();
        // Text with no statement in it, such as a lone comment, prepares to null, and a plain
        // INSERT has no columns. Both are refused before the first step, so the refused statement
        // has not run.
        if (!*query || sqlite3_column_count(query->get()) == 0)
            return DataFailure(kErrInvalidArgument);
        opened.columns_ = ColumnsOf(query->get(), 0);
        const int n = static_cast<int>(opened.columns_.size());
        int rc;
        // All rows are copied out now, so nothing is read from the database later and a rollback
        // does not alter them.
        while ((rc = sqlite3_step(query->get())) == SQLITE_ROW) {
            std::vector<Value> row;
            row.reserve(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) row.push_back(ColumnValue(query->get(), i));
            opened.rows_.push_back(std::move(row));
        }
        // An error partway drops the rows read so far; a query is never opened with only some of
        // its rows.
        if (rc != SQLITE_DONE) return SqliteFailure(db, rc);
    }

    // Moved member by member because the deleted copy operations leave the class without a move
    // assignment.
    session_ = std::move(opened.session_);
    table_ = std::move(opened.table_);
    rowidName_ = std::move(opened.rowidName_);
    columns_ = std::move(opened.columns_);
    keys_ = std::move(opened.keys_);
    rows_ = std::move(opened.rows_);
    selectOne_ = std::move(opened.selectOne_);
    selectRange_ = std::move(opened.selectRange_);
    // The keys are as new as this rollback count, so Ready has nothing to re-read until the next
    // rollback.
    seenRollbacks_ = session_->rollbacks;
    // Position 0 is the first row, or BOF and EOF together when there are no rows.
    pos_ = 0;
    deletedHere_ = false;
    mode_ = EditMode::None;
    pending_.clear();
    // An empty cache counts as stale in CurrentRow, which then sets the block size and cache range
    // anew, so those fields need no reset here.
    cache_.clear();
    open_ = true;
    return {};
}

Status Recordset::Close() {
    if (!open_) return DataFailure(kErrObjectClosed);
    // A pending edit that was never updated is dropped with the recordset.
    selectOne_ = Statement();
    // The statements go before the session, since SQLite wants a connection's statements finalized
    // before the connection is closed.
    selectRange_ = Statement();
    keys_.clear();
    rows_.clear();
    cache_.clear();
    pending_.clear();
    columns_.clear();
    table_.clear();
    mode_ = EditMode::None;
    session_.reset();
    open_ = false;
    return {};
}

// Reads the whole key list anew and finds the current row again by its id, not by its position.
// The new list is built aside, so a failure leaves the old one in place.
Status Recordset::ReadKeys() {
    const bool onRow = HasCurrent();
    const bool atBof = pos_ < 0;
    // Taken before keys_ is replaced, since afterwards pos_ may index another row.
    const int64_t current = onRow ? keys_[static_cast<size_t>(pos_)] : 0;
    Result<Statement> stmt = Prepare(
        session_->db, "SELECT " + rowidName_ + " FROM " + table_ + " ORDER BY " + rowidName_);
    if (!stmt) return stmt.error();
    std::vector<int64_t> keys;
    int rc;
    while ((rc = sqlite3_step(stmt->get())) == SQLITE_ROW)
        keys.push_back(sqlite3_column_int64(stmt->get(), 0));
    if (rc != SQLITE_DONE) return SqliteFailure(session_->db, rc);

    keys_ = std::move(keys);
    // Set only after a successful read, so that after a failure the next Ready tries again.
    seenRollbacks_ = session_->rollbacks;
    cache_.clear();
    if (onRow) {
        // With keys 3, 5, 9 and row 5 current, a rollback that leaves 3, 9 puts pos_ at 1, where 9
        // now is, and sets deletedHere_. The state is the same as after Delete, so MoveNext goes
        // to 9 and MovePrevious to 3.
        auto at = std::lower_bound(keys_.begin(), keys_.end(), current);
        pos_ = at - keys_.begin();
        deletedHere_ = at == keys_.end() || *at != current;
    } else if (!atBof) {
        pos_ = static_cast<ptrdiff_t>(std::min(static_cast<size_t>(pos_), keys_.size()));
    }
    posBeforeAdd_ = std::min(posBeforeAdd_, static_cast<ptrdiff_t>(keys_.size()));
    return {};
}

// Called first by the members that depend on the position or the session. A rollback is noticed
// here, at the next call, by comparing counts. A query's rows are in memory and need no
// re-reading.
Status Recordset::Ready() {
    if (!open_ || !session_->IsOpen()) return DataFailure(kErrObjectClosed);
    if (Updatable() && session_->rollbacks != seenRollbacks_) return ReadKeys();
    return {};
}

Result<bool> Recordset::Bof() {
    if (Status s = Ready(); !s) return s.error();
    // The Add check comes first because an AddNew on an empty recordset still has Count() == 0.
    return mode_ != EditMode::Add && (Count() == 0 || pos_ < 0);
}

Result<bool> Recordset::Eof() {
    if (Status s = Ready(); !s) return s.error();
    return mode_ != EditMode::Add && (Count() == 0 || pos_ >= static_cast<ptrdiff_t>(Count()));
}

Result<int32_t> Recordset::RecordCount() {
    if (Status s = Ready(); !s) return s.error();
    // A new row counts only once Update has written it.
    return static_cast<int32_t>(Count());
}

Result<int32_t> Recordset::AbsolutePosition() {
    if (Status s = Ready(); !s) return s.error();
    // A deleted row has no number, although pos_ still holds the index of the row after it.
    if (mode_ == EditMode::Add || deletedHere_) return kPositionUnknown;
    if (Count() == 0 || pos_ < 0) return kPositionBof;
    if (pos_ >= static_cast<ptrdiff_t>(Count())) return kPositionEof;
    // Positions are 0-based inside and 1-based for the caller, so pos_ 0 is reported as 1.
    return static_cast<int32_t>(pos_ + 1);
}

Result<EditMode> Recordset::Mode() {
    if (Status s = Ready(); !s) return s.error();
    // A pending edit takes precedence, so an AddNew begun on a deleted row reports Add.
    if (mode_ == EditMode::None && deletedHere_) return EditMode::Delete;
    return mode_;
}

Result<int64_t> Recordset::Bookmark() {
    if (Status s = Ready(); !s) return s.error();
    if (mode_ == EditMode::Add || !HasCurrent()) return DataFailure(kErrNoCurrentRecord);
    return Updatable() ? keys_[static_cast<size_t>(pos_)] : pos_ + 1;
}

// Turns a bookmark back into a position: an ordinal is checked against the row count and lowered
// by one, a row id is found by binary search in the ascending keys_.
std::optional<size_t> Recordset::PositionOf(int64_t bookmark) const {
    if (!Updatable()) {
        if (bookmark < 1 || static_cast<uint64_t>(bookmark) > rows_.size()) return std::nullopt;
        return static_cast<size_t>(bookmark - 1);
    }
    auto at = std::lower_bound(keys_.begin(), keys_.end(), bookmark);
    if (at == keys_.end() || *at != bookmark) return std::nullopt;
    return static_cast<size_t>(at - keys_.begin());
}

Status Recordset::SetBookmark(int64_t bookmark) {
    if (Status s = Ready(); !s) return s;
    if (Status s = SettleEdit(); !s) return s;
    // Looked up only after the edit is settled, since that Update may insert or move a key and
    // shift the positions.
    std::optional<size_t> at = PositionOf(bookmark);
    if (!at) return DataFailure(kErrInvalidArgument);
    return MoveTo(static_cast<ptrdiff_t>(*at));
}

// Succeeds at once when nothing is pending. The moves, SetBookmark and AddNew call it before they
// use pos_, which Update may change.
Status Recordset::SettleEdit() {
    return mode_ == EditMode::None ? Status() : Update();
}

// Clearing deletedHere_ makes the row at this position readable again. The caller has checked the
// range, which runs from -1 (BOF) to Count() (EOF).
Status Recordset::MoveTo(ptrdiff_t position) {
    pos_ = position;
    deletedHere_ = false;
    return {};
}

Status Recordset::MoveFirst() {
    if (Status s = Ready(); !s) return s;
    if (Status s = SettleEdit(); !s) return s;
    // Checked after the edit is settled: an AddNew pending on an empty recordset has by then been
    // written, so the count is 1 and the move succeeds.
    if (Count() == 0) return DataFailure(kErrNoCurrentRecord);
    return MoveTo(0);
}

Status Recordset::MoveLast() {
    if (Status s = Ready(); !s) return s;
    if (Status s = SettleEdit(); !s) return s;
    if (Count() == 0) return DataFailure(kErrNoCurrentRecord);
    return MoveTo(static_cast<ptrdiff_t>(Count()) - 1);
}

Status Recordset::MoveNext() {
    if (Status s = Ready(); !s) return s;
    if (Status s = SettleEdit(); !s) return s;
    // From a deleted row the next row already sits at its position.
    if (deletedHere_) return MoveTo(pos_);
    // A step from the last row to EOF is allowed and a step beyond EOF fails. With three rows,
    // pos_ goes from 2 to 3, and the next call fails.
    if (Count() == 0 || pos_ >= static_cast<ptrdiff_t>(Count()))
        return DataFailure(kErrNoCurrentRecord);
    return MoveTo(pos_ + 1);
}

Status Recordset::MovePrevious() {
    if (Status s = Ready(); !s) return s;
    if (Status s = SettleEdit(); !s) return s;
    if (Count() == 0 || pos_ < 0) return DataFailure(kErrNoCurrentRecord);
    // From the first row this gives -1, which is BOF. From a deleted row it gives the row before
    // it, since pos_ is already the index of the row after.
    return MoveTo(pos_ - 1);
}

// When a query returns the same name twice, the first column wins.
Result<size_t> Recordset::ColumnIndex(std::string_view name) const {
    if (!open_) return DataFailure(kErrObjectClosed);
    for (size_t i = 0; i < columns_.size(); ++i)
        if (EqualsNoCase(columns_[i].name, name)) return i;
    return DataFailure(kErrItemNotFound);
}

// Fills cache_ with the rows for keys_[first] onward, clipped to the end of the list. first must
// be less than keys_.size(), or the subtraction would wrap around.
Status Recordset::FetchBlock(size_t first, size_t count) {
    count = std::min(count, keys_.size() - first);
    assert(count > 0 && "a block holds at least the row asked for");
    sqlite3_stmt* stmt = count == 1 ? selectOne_.get() : selectRange_.get();
    ResetOnExit reset{stmt};
    sqlite3_bind_int64(stmt, 1, keys_[first]);
    // The bounds are row ids, not positions, so the range may also return rows that are not in
    // keys_.
    if (count > 1) sqlite3_bind_int64(stmt, 2, keys_[first + count - 1]);

    const int n = static_cast<int>(columns_.size());
    cache_.resize(count);
    size_t i = 0;
    int rc;
    // The rows come in row-id order, as the keys are; a row another
    // connection deleted leaves its slot empty, one it added is passed over.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW && i < count) {
        // Say the keys are 3, 5, 9 and the rows 3, 7, 9 come back. Row 3 fills slot 0; row 7
        // empties slot 1, as key 5 was passed, and is skipped because the next key is 9; row 9
        // fills slot 2.
        const int64_t id = sqlite3_column_int64(stmt, 0);
        while (i < count && keys_[first + i] < id) cache_[i++].clear();
        if (i == count || keys_[first + i] != id) continue;
        std::vector<Value>& row = cache_[i++];
        row.resize(static_cast<size_t>(n));
        for (int c = 0; c < n; ++c) row[static_cast<size_t>(c)] = ColumnValue(stmt, c + 1);
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        // The slots may be half filled, so all are dropped and the next read starts afresh.
        cache_.clear();
        return SqliteFailure(session_->db, rc);
    }
    while (i < count) cache_[i++].clear();
    cacheFirst_ = first;
    // Update and Delete raise the session's count, so a write through any recordset of this
    // session makes the block stale.
    cacheChanges_ = session_->changes;
    return {};
}

// Needs a current row, which Field checks first. The pointer is good only until the cache or rows_
// next change, so Field copies the value out.
Result<const std::vector<Value>*> Recordset::CurrentRow() {
    const size_t p = static_cast<size_t>(pos_);
    if (!Updatable()) return &rows_[p];
    const bool fresh = !cache_.empty() && cacheChanges_ == session_->changes;
    const size_t end = cacheFirst_ + cache_.size();
    if (!fresh || p < cacheFirst_ || p >= end) {
        // Reading on from the cached block fetches the next block in that
        // direction, twice as large as the last up to kMaxBlockRows, since
        // each query costs a lock of the file; a jump fetches the one row.
        const bool onward = fresh && (p == end || p + 1 == cacheFirst_);
        blockRows_ = onward ? std::min(blockRows_ * 2, kMaxBlockRows) : kBlockRows;
        Status fetched;
        if (onward && p == end) {
            fetched = FetchBlock(p, blockRows_);
        } else if (onward) {
            // The block ends at p, so that further steps back find their rows cached. With a block
            // of 128 and p = 299 it starts at 172; with p = 9 it starts at 0 and holds 10 rows.
            const size_t first = p + 1 >= blockRows_ ? p + 1 - blockRows_ : 0;
            fetched = FetchBlock(first, p + 1 - first);
        } else {
            fetched = FetchBlock(p, 1);
        }
        if (!fetched) return fetched.error();
    }
    return &cache_[p - cacheFirst_];
}

Result<Value> Recordset::Field(size_t column) {
    if (Status s = Ready(); !s) return s.error();
    if (column >= columns_.size()) return DataFailure(kErrItemNotFound);
    // The mode is tested first because pending_ may be empty when no edit is under way.
    if (mode_ != EditMode::None && pending_[column]) return *pending_[column];
    if (mode_ == EditMode::Add) return Value{};
    if (!HasCurrent()) return DataFailure(kErrNoCurrentRecord);
    Result<const std::vector<Value>*> row = CurrentRow();
    if (!row) return row.error();
    // A table has at least one column, so an empty vector can only mean that the row was gone when
    // its block was read.
    if ((*row)->empty()) return DataFailure(kErrRowDeleted);
    return (**row)[column];
}

// Only buffers the value; Update writes it. The checks come before the edit starts, so a refused
// value does not leave the recordset in an edit.
Status Recordset::SetField(size_t column, Value value) {
    if (Status s = Ready(); !s) return s;
    if (!Updatable()) return DataFailure(kErrNotUpdatable);
    if (column >= columns_.size()) return DataFailure(kErrItemNotFound);
    // SQLite stores a NaN as Null, so it could never read back.
    if (const double* d = std::get_if<double>(&value); d && std::isnan(*d))
        return DataFailure(kErrInvalidArgument);
    if (mode_ == EditMode::None) {
        if (!HasCurrent()) return DataFailure(kErrNoCurrentRecord);
        mode_ = EditMode::InProgress;
        pending_.assign(columns_.size(), std::nullopt);
    }
    // A second assignment to the same column replaces the first. Columns left as nullopt are not
    // mentioned in the SQL.
    pending_[column] = std::move(value);
    return {};
}

Status Recordset::AddNew() {
    if (Status s = Ready(); !s) return s;
    if (!Updatable()) return DataFailure(kErrNotUpdatable);
    if (Status s = SettleEdit(); !s) return s;
    // Saved after the earlier edit is settled, since that may have moved the position. pos_ itself
    // stays put until Update lists the new row.
    posBeforeAdd_ = pos_;
    deletedBeforeAdd_ = deletedHere_;
    mode_ = EditMode::Add;
    pending_.assign(columns_.size(), std::nullopt);
    return {};
}

// Builds one INSERT or UPDATE from the assigned columns only, so that an insert leaves the others
// to their defaults and an edit leaves them as they are. Ready may re-read the keys first, which
// is how a row lost to a rollback shows up in the check below.
Status Recordset::Update() {
    if (Status s = Ready(); !s) return s;
    if (mode_ == EditMode::None) return {};
    // A rollback took the edited row away (it was added in the transaction):
    // its position now holds the next row, which the edit must not reach.
    if (mode_ == EditMode::InProgress && !HasCurrent()) return DataFailure(kErrRowDeleted);
    std::string names, values;
    std::vector<const Value*> bound;
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (!pending_[i]) continue;
        // Parameters are numbered by assigned columns, not by table columns. An edit of name and
        // age gives name = ?1, age = ?2 and the row id as ?3.
        const std::string n = std::to_string(bound.size() + 1);
        if (!bound.empty()) {
            names += ", ";
            values += ", ";
        }
        if (mode_ == EditMode::Add) {
            names += QuoteIdentifier(columns_[i].name);
            values += "?" + n;
        } else {
            names += QuoteIdentifier(columns_[i].name) + " = ?" + n;
        }
        // Points into pending_, so pending_ must stay unchanged until the statement has run.
        bound.push_back(&*pending_[i]);
    }
    if (mode_ == EditMode::InProgress && bound.empty()) {
        mode_ = EditMode::None;
        return {};
    }
    sqlite3* db = session_->db;
    const std::string key = std::to_string(bound.size() + 1);
    std::string sql;
    if (mode_ == EditMode::Add)
        sql = bound.empty() ? "INSERT INTO " + table_ + " DEFAULT VALUES"
                            : "INSERT INTO " + table_ + " (" + names + ") VALUES (" + values + ")";
    else  // the row id comes back, since an edit may change it
        sql = "UPDATE " + table_ + " SET " + names + " WHERE " + rowidName_ + " = ?" + key +
              " RETURNING " + rowidName_;
    Result<Statement> stmt = Prepare(db, sql);
    if (!stmt) return stmt.error();
    for (size_t i = 0; i < bound.size(); ++i) Bind(stmt->get(), static_cast<int>(i + 1), *bound[i]);
    if (mode_ == EditMode::InProgress)
        sqlite3_bind_int64(stmt->get(), static_cast<int>(bound.size() + 1),
                           keys_[static_cast<size_t>(pos_)]);
    // SQLite makes the whole change in the first step; a RETURNING row
    // follows only when the row was there to update.
    int rc = sqlite3_step(stmt->get());
    std::optional<int64_t> updatedId;
    if (rc == SQLITE_ROW) {
        updatedId = sqlite3_column_int64(stmt->get(), 0);
        // Stepping on to SQLITE_DONE finishes the statement, and outside a transaction that is
        // when SQLite commits.
        rc = sqlite3_step(stmt->get());
    }
    // Returns with mode_ and pending_ untouched, so the caller can correct a value and call Update
    // again.
    if (rc != SQLITE_DONE) return SqliteFailure(db, rc);
    // Raised before the keys shift below, since the cached rows are found by position and would no
    // longer line up.
    ++session_->changes;

    if (mode_ == EditMode::Add) {
        ListAsCurrent(sqlite3_last_insert_rowid(db));
        deletedHere_ = false;
    } else if (!updatedId) {
        // The row went away under us; the edit stays for the caller to drop.
        return DataFailure(kErrRowDeleted);
    } else if (*updatedId != keys_[static_cast<size_t>(pos_)]) {
        // A new row id (its INTEGER PRIMARY KEY column was edited) is a new
        // place in the key list, and the row stays current there.
        keys_.erase(keys_.begin() + pos_);
        // The old key has to go first. With keys 1, 4, 9 and row 4 renumbered to 12, the list
        // becomes 1, 9 and then 1, 9, 12, with pos_ at 2.
        ListAsCurrent(*updatedId);
    }
    mode_ = EditMode::None;
    pending_.clear();
    return {};
}

void Recordset::ListAsCurrent(int64_t id) {
    const auto at = std::lower_bound(keys_.begin(), keys_.end(), id);
    // Taken before the insert, which invalidates the iterator.
    pos_ = at - keys_.begin();
    keys_.insert(at, id);
}

// Drops the buffer without touching the database, and succeeds when nothing is pending.
Status Recordset::CancelUpdate() {
    if (Status s = Ready(); !s) return s;
    if (mode_ == EditMode::Add) {
        pos_ = posBeforeAdd_;
        deletedHere_ = deletedBeforeAdd_;
    }
    mode_ = EditMode::None;
    pending_.clear();
    return {};
}

Status Recordset::Cancel() {
    return Ready();
}

// Deletes at once, with no Update to follow. A pending edit is dropped only after the delete has
// succeeded, and an AddNew has to be written or cancelled first.
Status Recordset::Delete(int32_t affect) {
    if (Status s = Ready(); !s) return s;
    if (affect != kAffectCurrent) return DataFailure(kErrInvalidArgument);
    if (!Updatable()) return DataFailure(kErrNotUpdatable);
    if (mode_ == EditMode::Add) return DataFailure(kErrNotAllowedHere);
    if (!HasCurrent()) return DataFailure(kErrNoCurrentRecord);
    sqlite3* db = session_->db;
    Result<Statement> stmt =
        Prepare(db, "DELETE FROM " + table_ + " WHERE " + rowidName_ + " = ?1");
    if (!stmt) return stmt.error();
    sqlite3_bind_int64(stmt->get(), 1, keys_[static_cast<size_t>(pos_)]);
    const int rc = sqlite3_step(stmt->get());
    if (rc != SQLITE_DONE) return SqliteFailure(db, rc);
    ++session_->changes;
    // An edit of the deleted row has nothing left to write.
    mode_ = EditMode::None;
    pending_.clear();
    // pos_ stays as it is. Deleting 5 from 3, 5, 9 leaves 3, 9 with pos_ at 1, the index of 9;
    // deletedHere_ hides that row until a move.
    keys_.erase(keys_.begin() + pos_);
    deletedHere_ = true;
    return {};
}

Status Recordset::UpdateBatch(int32_t affect) {
    if (Status s = Ready(); !s) return s;
    if (affect != kAffectCurrent && affect != kAffectAll) return DataFailure(kErrInvalidArgument);
    return Update();
}

}  // namespace platform::data
