// Connection, Session and the SQLite helpers the recordset shares.
#include "platform/data/connection.h"

#include <cassert>
#include <cstring>
#include <optional>

#include "platform/paths.h"
#include "platform/text.h"

namespace platform::data {

// Only some texts have a place for `detail`; for the others it is ignored. A number without a
// case, such as kErrCommand, uses `detail` as the whole message, which is how SQLite's own text
// reaches the user.
Error DataFailure(long number, std::string_view detail) {
    const std::string d(detail);
    switch (number) {
        case kErrInvalidArgument:
            return {number,
                    "Arguments are of the wrong type, are out of acceptable range, or are in "
                    "conflict with one another."};
        case kErrNoCurrentRecord:
            return {number,
                    "Either BOF or EOF is True, or the current record has been deleted. Requested "
                    "operation requires a current record."};
        case kErrDuplicateValue:
            return {number,
                    "The changes you requested to the table were not successful because they "
                    "would create duplicate values in the index, primary key, or relationship. "
                    "Change the data in the field or fields that contain duplicate data, remove "
                    "the index, or redefine the index to permit duplicate entries and try again."};
        case kErrFileMissing: return {number, "Could not find file '" + d + "'."};
        case kErrNoTransaction:
            return {number,
                    "You tried to commit or rollback a transaction without first beginning a "
                    "transaction."};
        case kErrCannotOpen:
            return {number, "The database engine cannot open the file '" + d +
                                "'. It is already opened exclusively by another user, or you "
                                "need permission to view its data."};
        case kErrNoSuchTable:
            return {number, "The database engine cannot find the input table or query '" + d +
                                "'. Make sure it exists and that its name is spelled correctly."};
        case kErrRelatedRecordRequired:
            return {number,
                    "You cannot add or change a record because a related record is required."};
        case kErrLocked: return {number, "Could not update; currently locked."};
        case kErrNotAllowedHere: return {number, "Operation is not allowed in this context."};
        case kErrNotUpdatable:
            return {number,
                    "Current Recordset does not support updating. This may be a limitation of "
                    "the provider, or of the selected locktype."};
        case kErrItemNotFound:
            return {number,
                    "Item cannot be found in the collection corresponding to the requested name "
                    "or ordinal."};
        case kErrValueRequired:
            return {number, "The field '" + d +
                                "' cannot contain a Null value because the Required property for "
                                "this field is set to True. Enter a value in this field."};
        case kErrRuleViolated:
            return {number, "One or more values are prohibited by the validation rule '" + d +
                                "' set for the table. Enter a value that the expression for "
                                "this field can accept."};
        case kErrBadFormat: return {number, "Unrecognized database format '" + d + "'."};
        case kErrWrongValueType:
            return {number,
                    "Application uses a value of the wrong type for the current operation."};
        case kErrObjectClosed:
            return {number, "Operation is not allowed when the object is closed."};
        case kErrObjectOpen: return {number, "Operation is not allowed when the object is open."};
        case kErrOperationCancelled: return {number, "Operation has been cancelled by the user."};
        case kErrRowDeleted:
            return {number, "Row handle referred to a deleted row or a row marked for deletion."};
        default: return {number, d};
    }
}

// The order of the tests decides when a name matches several: "CHARINT" is Integer, not Text, and
// "FLOATING POINT" is Integer because of the "int" in "point". A name that matches none, such as
// "DATETIME", is Numeric. A null pointer gives Variant, while an empty string gives Binary.
FieldType FieldTypeOf(const char* declaredType) {
    if (!declaredType) return FieldType::Variant;
    const std::string t = ToLowerAscii(declaredType);
    auto has = [&](const char* part) { return t.find(part) != std::string::npos; };
    if (has("bool")) return FieldType::Boolean;
    if (has("int")) return FieldType::Integer;
    if (has("char") || has("clob") || has("text")) return FieldType::Text;
    if (has("blob") || t.empty()) return FieldType::Binary;
    if (has("real") || has("floa") || has("doub")) return FieldType::Double;
    return FieldType::Numeric;
}

Session::~Session() {
    Close();
}

void Session::Close() {
    // Makes a second call harmless: Connection closes the session explicitly, and the destructor
    // calls this again when the last owner lets go.
    if (!db) return;
    // Needed before the close: with statements still alive, sqlite3_close_v2 only defers the
    // closing, and the open transaction would linger with its locks. A plain ROLLBACK ends the
    // nested savepoints as well.
    if (transactionLevel > 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    transactionLevel = 0;
    // Statements of recordsets still alive are finalized with them; the
    // database goes when the last one does.
    sqlite3_close_v2(db);
    // Everyone sharing the session now sees IsOpen() as false.
    db = nullptr;
}

Statement& Statement::operator=(Statement&& o) noexcept {
    // Without this test a self-assignment would finalize the statement it is meant to keep.
    // Finalizing a null statement does nothing, so an empty target needs no test.
    if (this != &o) {
        sqlite3_finalize(stmt_);
        stmt_ = o.stmt_;
        o.stmt_ = nullptr;
    }
    return *this;
}

Result<Statement> Prepare(sqlite3* db, std::string_view sql, std::string_view* tail) {
    // SQLite stops reading at a NUL, so the text after one would be dropped
    // silently: a WHERE clause lost turns an update of one row into one of
    // every row.
    if (sql.find('\0') != std::string_view::npos) return DataFailure(kErrInvalidArgument);
    sqlite3_stmt* stmt = nullptr;
    const char* rest = nullptr;
    // The length is passed because a string_view need not end in a NUL.
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, &rest);
    if (rc != SQLITE_OK) return SqliteFailure(db, rc);
    // For "BEGIN; COMMIT" the tail is " COMMIT". `sql` is a copy of the view, so a caller may pass
    // the same variable as text and tail, as Execute does.
    if (tail) *tail = sql.substr(static_cast<size_t>(rest - sql.data()));
    // Blank text or a lone comment prepares without error but gives a null statement, so callers
    // must test the Statement as well as the Result.
    return Statement(stmt);
}

// std::visit picks the overload for the type the value holds; a type added to Value needs an
// overload here or the code does not compile.
void Bind(sqlite3_stmt* stmt, int index, const Value& value) {
    struct Binder {
        sqlite3_stmt* s;
        int i;
        void operator()(std::monostate) const { sqlite3_bind_null(s, i); }
        void operator()(int64_t v) const { sqlite3_bind_int64(s, i, v); }
        void operator()(double v) const { sqlite3_bind_double(s, i, v); }
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the value may go away before the
        // statement is stepped. The explicit length keeps NULs inside the text.
        void operator()(const std::string& v) const {
            sqlite3_bind_text64(s, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        void operator()(const Blob& v) const {
            // An empty vector's data() may be null, which SQLite binds as Null.
            if (v.empty())
                sqlite3_bind_zeroblob(s, i, 0);
            else
                sqlite3_bind_blob64(s, i, v.data(), v.size(), SQLITE_TRANSIENT);
        }
    };
    std::visit(Binder{stmt, index}, value);
}

// Asks for the type before reading, because a read that converts the column would make a later
// type query unreliable. Text and bytes are copied out, since SQLite's pointers last only until
// the next step, reset or finalize.
Value ColumnValue(sqlite3_stmt* stmt, int index) {
    switch (sqlite3_column_type(stmt, index)) {
        case SQLITE_INTEGER: return int64_t{sqlite3_column_int64(stmt, index)};
        case SQLITE_FLOAT: return sqlite3_column_double(stmt, index);
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
            // The length is asked for after the text, so it counts the bytes of the UTF-8 form,
            // including any NULs inside.
            return std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, index)));
        }
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(stmt, index));
            // A blob of no bytes comes back as a null pointer with length 0, which makes an empty
            // Blob and so stays distinct from Null.
            return Blob(bytes, bytes + sqlite3_column_bytes(stmt, index));
        }
        default: return std::monostate{};
    }
}

namespace {

// The part of an SQLite constraint message after its colon: the column or
// constraint it names.
std::string NamedInMessage(const char* message) {
    // "NOT NULL constraint failed: orders.qty" gives "orders.qty". A message without a colon gives
    // an empty name.
    const char* colon = std::strchr(message, ':');
    if (!colon) return {};
    std::string_view rest(colon + 1);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    return std::string(rest);
}

}  // namespace

// Call it straight after the failing call: the message and extended code are read from the handle,
// which another call on `db` may overwrite. Without a handle, `rc` alone supplies both.
Error SqliteFailure(sqlite3* db, int rc) {
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    // The low byte of an extended code is the primary code: 2067 (unique constraint) & 0xFF is 19,
    // SQLITE_CONSTRAINT. Only constraint failures go on to the second switch, which needs the full
    // code to tell them apart.
    switch (extended & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return DataFailure(kErrLocked);
        case SQLITE_CONSTRAINT: break;
        default: return DataFailure(kErrCommand, message);
    }
    switch (extended) {
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY:
        case SQLITE_CONSTRAINT_ROWID: return DataFailure(kErrDuplicateValue);
        case SQLITE_CONSTRAINT_NOTNULL:
            return DataFailure(kErrValueRequired, NamedInMessage(message));
        case SQLITE_CONSTRAINT_FOREIGNKEY: return DataFailure(kErrRelatedRecordRequired);
        default: return DataFailure(kErrRuleViolated, NamedInMessage(message));
    }
}

// Doubling inner quotes keeps the name from ending early: a"b becomes "a""b".
std::string QuoteIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

namespace {

// The value of `key` in a "key=value;key=value" string, or nothing.
std::optional<std::string> ConnectionStringValue(std::string_view text, std::string_view key) {
    while (!text.empty()) {
        const size_t end = text.find(';');
        std::string_view pair = text.substr(0, end);
        // Moves on before the pair is examined, so the `continue` below cannot loop forever on a
        // piece without '='.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const size_t eq = pair.find('=');
        if (eq == std::string_view::npos) continue;
        auto trim = [](std::string_view s) {
            while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
            while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
            return s;
        };
        if (EqualsNoCase(trim(pair.substr(0, eq)), key))
            return std::string(trim(pair.substr(eq + 1)));
    }
    return std::nullopt;
}

}  // namespace

Connection::~Connection() {
    // Dropping the pointer alone would not close the database while a recordset still shares the
    // session.
    if (session_) session_->Close();
}

Status Connection::Open(std::string_view connectionString) {
    if (IsOpen()) return DataFailure(kErrObjectOpen);
    std::optional<std::string> source = ConnectionStringValue(connectionString, "Data Source");
    // A NUL would cut the name short when it is passed on as a C string, and another file could be
    // opened.
    if (!source || source->empty() || source->find('\0') != std::string::npos)
        return DataFailure(kErrInvalidArgument);
    std::string path = NativePath(*source);
    // Tested separately so that a missing file gets its own error; the message shows the name as
    // the caller wrote it.
    if (!FileExists(path)) return DataFailure(kErrFileMissing, *source);
    // SQLite reads a name starting "file:" as a URI (another file, or options
    // such as an in-memory database); "./" keeps a relative name a file name.
    if (path.front() != '/') path.insert(0, "./");

    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE, a file that vanishes after the test above is not created anew as
    // an empty database.
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        // The schema is read here so that a file that is no database fails
        // now rather than at the first recordset.
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        const bool notDatabase = rc == SQLITE_NOTADB;
        // SQLite usually hands back a handle even when opening fails, and it must be closed; a
        // null one is accepted.
        sqlite3_close_v2(db);
        return DataFailure(notDatabase ? kErrBadFormat : kErrCannotOpen, *source);
    }
    // The members are set only after every check has passed, so a failed Open leaves the
    // connection closed and the previous connection string in place.
    session_ = std::make_shared<Session>();
    session_->db = db;
    connectionString_ = std::string(connectionString);
    return {};
}

Status Connection::Close() {
    if (!IsOpen()) return DataFailure(kErrObjectClosed);
    // Recordsets may hold the session too, so it is closed for all of them before this owner lets
    // go. The connection string stays readable afterwards.
    session_->Close();
    session_.reset();
    return {};
}

// Needs an open session; the callers check that. The message copy from sqlite3_exec is freed at
// once on both paths, because SqliteFailure reads its text from the handle.
Status Connection::Run(const std::string& sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(session_->db, sql.c_str(), nullptr, nullptr, &message);
    sqlite3_free(message);
    if (rc != SQLITE_OK) return SqliteFailure(session_->db, rc);
    return {};
}

Result<int32_t> Connection::BeginTrans() {
    if (!IsOpen()) return DataFailure(kErrObjectClosed);
    const int level = session_->transactionLevel + 1;
    // The outer transaction is deferred: it takes the write lock at its first
    // write, so a database another connection is writing fails the write
    // (3218), which the caller may retry, rather than the begin.
    Status begun = Run(level == 1 ? "BEGIN" : "SAVEPOINT level" + std::to_string(level));
    if (!begun) return begun.error();
    // Raised only once the statement has succeeded, so the level matches what SQLite has open. The
    // first call runs BEGIN, the second SAVEPOINT level2.
    session_->transactionLevel = level;
    return level;
}

Status Connection::CommitTrans() {
    if (!IsOpen()) return DataFailure(kErrObjectClosed);
    const int level = session_->transactionLevel;
    if (level == 0) return DataFailure(kErrNoTransaction);
    // Releasing level2 only folds its changes into the transaction around it; a later outer
    // rollback still undoes them. Just the COMMIT at level 1 makes them permanent.
    Status done = Run(level == 1 ? "COMMIT" : "RELEASE level" + std::to_string(level));
    // The level stays as it was on failure, so after a busy COMMIT the caller can try again or
    // roll back.
    if (!done) return done;
    session_->transactionLevel = level - 1;
    return {};
}

Status Connection::RollbackTrans() {
    if (!IsOpen()) return DataFailure(kErrObjectClosed);
    const int level = session_->transactionLevel;
    if (level == 0) return DataFailure(kErrNoTransaction);
    const std::string name = "level" + std::to_string(level);
    // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE must follow to
    // remove it. At level 2 this runs "ROLLBACK TO level2; RELEASE level2".
    Status done = Run(level == 1 ? "ROLLBACK" : "ROLLBACK TO " + name + "; RELEASE " + name);
    if (!done) return done;
    session_->transactionLevel = level - 1;
    // Both counters move, because a rollback can bring back or remove rows as well as alter their
    // values.
    ++session_->rollbacks;
    ++session_->changes;
    return {};
}

// Prepares and runs one statement at a time, since a later one may depend on an earlier one, such
// as an INSERT into a table just created. It opens no transaction of its own.
Result<int64_t> Connection::Execute(std::string_view sql) {
    if (!IsOpen()) return DataFailure(kErrObjectClosed);
    sqlite3* db = session_->db;
    int64_t changed = 0;
    std::string_view rest = sql;
    while (!rest.empty()) {
        Result<Statement> stmt = Prepare(db, rest, &rest);
        if (!stmt) return stmt.error();
        if (!*stmt) break;  // only blanks or comments were left
        int rc;
        while ((rc = sqlite3_step(stmt->get())) == SQLITE_ROW) {
        }
        // Counted before `rc` is examined: a statement that fails can still have changed rows, as
        // with INSERT OR FAIL. Queries move the counter too.
        ++session_->changes;
        if (rc != SQLITE_DONE) return SqliteFailure(db, rc);
        // A SELECT leaves sqlite3_changes64 at the count of the statement before it. Without the
        // test, an UPDATE of 3 rows followed by a SELECT would report 6 instead of 3.
        if (sqlite3_stmt_readonly(stmt->get()) == 0) changed += sqlite3_changes64(db);
        // A COMMIT or ROLLBACK written in the text ends the transactions the
        // level counts; recordsets then re-read their keys, as after a
        // rollback, since they cannot tell which it was.
        if (session_->transactionLevel > 0 && sqlite3_get_autocommit(db)) {
            session_->transactionLevel = 0;
            ++session_->rollbacks;
        }
    }
    return changed;
}

// Only prepares the statement and never steps it, so nothing is run or changed.
Result<bool> Connection::ReturnsRows(std::string_view sql) {
    if (!IsOpen()) return DataFailure(kErrObjectClosed);
    Result<Statement> stmt = Prepare(session_->db, sql);
    if (!stmt) return stmt.error();
    // Blank text gives a null statement and so false. The test is for result columns, not for the
    // word SELECT, so an INSERT with RETURNING counts as returning rows.
    return *stmt && sqlite3_column_count(stmt->get()) > 0;
}

}  // namespace platform::data
