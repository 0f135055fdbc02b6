#include "postdesk/store/mail_table.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cassert>

#include "platform/text.h"

namespace postdesk {

namespace {

// How long a change waits for another connection's write to finish before
// it fails as locked.
constexpr int kBusyTimeoutMs = 1000;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS Mails (ID INTEGER PRIMARY KEY AUTOINCREMENT,"
    " Mails TEXT NOT NULL DEFAULT '', Account TEXT)";

// Resets a statement and clears its bindings when the scope ends.
class Use {
  public:
    explicit Use(sqlite3_stmt* s) : s_(s) {}
    ~Use() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

  private:
    sqlite3_stmt* s_;
};

// Binds the text in place: it must stay put until the statement is reset
// (the Use around each step), which spares a copy of every message.
void BindText(sqlite3_stmt* s, int index, const std::u16string& text) {
    sqlite3_bind_text16(s, index, text.data(), static_cast<int>(text.size() * sizeof(char16_t)),
                        SQLITE_STATIC);
}

std::u16string ColumnText(sqlite3_stmt* s, int column) {
    const void* p = sqlite3_column_text16(s, column);
    if (!p) return {};
    int bytes = sqlite3_column_bytes16(s, column);
    return std::u16string(static_cast<const char16_t*>(p),
                          static_cast<size_t>(bytes) / sizeof(char16_t));
}

host::AutomationError Closed() {
    return host::RuntimeError(kErrObjectClosed, u"Object invalid or no longer set.");
}

host::AutomationError NoMailsTable() {
    return host::RuntimeError(3011, u"The database engine could not find the object 'Mails'.");
}

// Closes the connection when the scope ends.
class Connection {
  public:
    ~Connection() { sqlite3_close_v2(db); }
    sqlite3* db = nullptr;
};

// Steps `sql` on `db` and hands each row to `row`.
template <class Row>
host::Status EachRow(sqlite3* db, const char* sql, Row row) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) row(s);
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) return EngineError(rc);
    return {};
}

// Checks that the file at `path` holds the table "Mails" as kSchema makes it:
// the columns ID, Mails and Account, and ID the key the rows are stored by
// (so that no two rows share an ID). Read on a connection that cannot write,
// so that a file refused here is left byte for byte as it was. Errors: 3011
// without such a table, 3049 for another table by that name or a file that
// is no database, the engine's errors when the file cannot be read.
host::Status CheckSchema(const std::string& path) {
    Connection read;
    int rc = sqlite3_open_v2(path.c_str(), &read.db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) return EngineError(rc);
    sqlite3_extended_result_codes(read.db, 1);
    sqlite3_busy_timeout(read.db, kBusyTimeoutMs);
    std::string type;
    host::Status s =
        EachRow(read.db, "SELECT type FROM sqlite_schema WHERE name = 'Mails' COLLATE NOCASE",
                [&](sqlite3_stmt* row) {
                    type = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
                });
    if (!s) return s;
    if (type.empty()) return NoMailsTable();
    // Each of the three columns once, ID the only key column.
    int id = 0, mails = 0, account = 0, others = 0, keys = 0;
    s = EachRow(read.db, "SELECT name, pk FROM pragma_table_info('Mails')", [&](sqlite3_stmt* row) {
        std::string_view name = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
        bool key = sqlite3_column_int(row, 1) != 0;
        if (platform::EqualsNoCase(name, "ID")) {
            id += key ? 1 : 0;
        } else {
            keys += key ? 1 : 0;
            (platform::EqualsNoCase(name, "Mails")     ? mails
             : platform::EqualsNoCase(name, "Account") ? account
                                                       : others) += 1;
        }
    });
    if (!s) return s;
    // A key stored apart from the rows (an index of origin "pk") is one
    // other than the row's own number: a table without row numbers, or a
    // key that is not a plain INTEGER ascending.
    int keyIndexes = 0;
    s = EachRow(read.db, "SELECT 1 FROM pragma_index_list('Mails') WHERE origin = 'pk'",
                [&](sqlite3_stmt*) { ++keyIndexes; });
    if (!s) return s;
    if (type != "table" || id != 1 || mails != 1 || account != 1 || others != 0 || keys != 0 ||
        keyIndexes != 0)
        return EngineError(SQLITE_CORRUPT);
    return {};
}

}  // namespace

host::AutomationError EngineError(int sqliteCode) {
    switch (sqliteCode & 0xff) {
        case SQLITE_FULL: return host::RuntimeError(3026, u"Not enough space on disk.");
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return host::RuntimeError(3218, u"Could not update; currently locked.");
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return host::RuntimeError(3049,
                                      u"Cannot open database. It may not be a database that your "
                                      u"application recognizes, or the file may be corrupt.");
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return host::RuntimeError(
                3051,
                u"The database engine cannot open the file. It is already opened "
                u"exclusively by another user, or you need permission to view its data.");
        case SQLITE_READONLY:
            return host::RuntimeError(3027, u"Cannot update. Database or object is read-only.");
        case SQLITE_IOERR: return host::RuntimeError(3043, u"Disk or network error.");
        case SQLITE_NOMEM: return host::RuntimeError(host::kErrOutOfMemory);
        case SQLITE_TOOBIG:
            return host::RuntimeError(3163,
                                      u"The field is too small to accept the amount of data "
                                      u"you attempted to add.");
        default: {
            const char* text = sqlite3_errstr(sqliteCode);
            std::u16string description = u"Database engine error: ";
            for (const char* c = text; *c; ++c) description += static_cast<char16_t>(*c);
            return host::RuntimeError(3000, description);
        }
    }
}

host::Result<std::shared_ptr<MailTable>> MailTable::Open(const std::string& path, bool create) {
    struct stat st {};
    bool exists = ::stat(path.c_str(), &st) == 0;
    // An empty file holds nothing to lose: it is made a folder like a
    // missing one.
    bool fresh = !exists || st.st_size == 0;
    if (fresh && !create) return host::RuntimeError(kErrCouldNotFindFile, u"Could not find file.");

    // A file made elsewhere is looked at before anything may write to it.
    if (!fresh) {
        if (host::Status s = CheckSchema(path); !s) return s.error();
    }

    std::shared_ptr<MailTable> table(new MailTable());
    int flags = SQLITE_OPEN_READWRITE | (exists ? 0 : SQLITE_OPEN_CREATE);
    int rc = sqlite3_open_v2(path.c_str(), &table->db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        host::AutomationError error = EngineError(rc);
        table->Close();
        return error;
    }
    sqlite3_extended_result_codes(table->db_, 1);
    sqlite3_busy_timeout(table->db_, kBusyTimeoutMs);
    // A new file gets pages of 16 KB: a message of a few KB then fits one
    // page, or spills into one more, where 4 KB pages chain three or more.
    // A file made earlier keeps the page size it has.
    host::Status opened = fresh ? table->Exec("PRAGMA page_size=16384") : host::Status();
    if (opened) opened = table->Exec("PRAGMA journal_mode=WAL");
    if (opened && fresh) opened = table->Exec(kSchema);
    if (opened) opened = table->Prepare();
    if (opened) opened = table->Refresh();
    if (!opened) {
        table->Close();
        return opened.error();
    }
    return table;
}

MailTable::~MailTable() {
    Close();
}

void MailTable::Close() {
    for (sqlite3_stmt** s : {&dataVersion_, &selectIds_, &selectRecord_, &insert_, &delete_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    ids_.clear();
    knownVersion_ = -1;
}

host::Status MailTable::Exec(const char* sql) {
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return EngineError(rc);
    return {};
}

host::Status MailTable::Prepare() {
    struct Statement {
        sqlite3_stmt** slot;
        const char* sql;
    };
    const Statement statements[] = {
        {&dataVersion_, "PRAGMA data_version"},
        {&selectIds_, "SELECT ID FROM Mails ORDER BY ID"},
        {&selectRecord_, "SELECT Mails, Account FROM Mails WHERE ID = ?1"},
        {&insert_, "INSERT INTO Mails (Mails, Account) VALUES (?1, ?2)"},
        {&delete_, "DELETE FROM Mails WHERE ID = ?1"},
    };
    for (const Statement& s : statements) {
        int rc = sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.slot, nullptr);
        // The table went between the check and here: another program
        // changed the file.
        if (rc == SQLITE_ERROR) return NoMailsTable();
        if (rc != SQLITE_OK) return EngineError(rc);
    }
    return {};
}

host::Status MailTable::Refresh() {
    if (!db_) return Closed();
    int64_t version;
    {
        Use use(dataVersion_);
        int rc = sqlite3_step(dataVersion_);
        if (rc != SQLITE_ROW) return EngineError(rc);
        version = sqlite3_column_int64(dataVersion_, 0);
    }
    if (version == knownVersion_) return {};
    std::vector<int64_t> ids;
    Use use(selectIds_);
    int rc;
    while ((rc = sqlite3_step(selectIds_)) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(selectIds_, 0));
    if (rc != SQLITE_DONE) return EngineError(rc);
    ids_ = std::move(ids);
    knownVersion_ = version;
    return {};
}

host::Result<int64_t> MailTable::Count() {
    if (host::Status s = Refresh(); !s) return s.error();
    return static_cast<int64_t>(ids_.size());
}

host::Result<int64_t> MailTable::IdAt(int64_t index) {
    if (host::Status s = Refresh(); !s) return s.error();
    if (index < 1 || index > static_cast<int64_t>(ids_.size()))
        return host::RuntimeError(kErrNoCurrentRecord, u"No current record.");
    return ids_[static_cast<size_t>(index - 1)];
}

host::Result<std::optional<MailRecord>> MailTable::Find(int64_t id) {
    if (!db_) return Closed();
    Use use(selectRecord_);
    sqlite3_bind_int64(selectRecord_, 1, id);
    int rc = sqlite3_step(selectRecord_);
    if (rc == SQLITE_DONE) return std::optional<MailRecord>();
    if (rc != SQLITE_ROW) return EngineError(rc);
    return std::optional<MailRecord>(
        MailRecord{ColumnText(selectRecord_, 1), ColumnText(selectRecord_, 0)});
}

host::Result<int64_t> MailTable::InsertOne(const MailRecord& record) {
    Use use(insert_);
    BindText(insert_, 1, record.text);
    BindText(insert_, 2, record.account);
    return Insert();
}

// The database holds its text as UTF-8: text converted to that form here
// is stored as it is, where UTF-16 would be converted by the engine.
host::Result<int64_t> MailTable::InsertOne(const AnsiMailRecord& record) {
    platform::AnsiToUtf8(record.text, utf8_);
    Use use(insert_);
    sqlite3_bind_text(insert_, 1, utf8_.data(), static_cast<int>(utf8_.size()), SQLITE_STATIC);
    BindText(insert_, 2, record.account);
    return Insert();
}

host::Result<int64_t> MailTable::Insert() {
    int rc = sqlite3_step(insert_);
    if (rc != SQLITE_DONE) return EngineError(rc);
    return sqlite3_last_insert_rowid(db_);
}

host::Result<int64_t> MailTable::Append(const MailRecord& record) {
    host::Result<std::vector<int64_t>> ids = AppendAll(std::span(&record, 1));
    if (!ids) return ids.error();
    return ids->front();
}

host::Result<std::vector<int64_t>> MailTable::AppendAll(std::span<const MailRecord> records) {
    return AppendRecords(records);
}

host::Result<std::vector<int64_t>> MailTable::AppendAll(std::span<const AnsiMailRecord> records) {
    return AppendRecords(records);
}

template <class Record>
host::Result<std::vector<int64_t>> MailTable::AppendRecords(std::span<const Record> records) {
    if (!db_) return Closed();
    if (host::Status s = Exec("BEGIN IMMEDIATE"); !s) return s.error();
    // Under the write lock no other connection can add IDs before these.
    if (host::Status s = Refresh(); !s) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return s.error();
    }
    std::vector<int64_t> added;
    added.reserve(records.size());
    for (const Record& record : records) {
        host::Result<int64_t> id = InsertOne(record);
        if (!id) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return id.error();
        }
        added.push_back(*id);
    }
    if (host::Status s = Exec("COMMIT"); !s) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return s.error();
    }
    // IDs count up, so the new ones follow every ID known.
    ids_.insert(ids_.end(), added.begin(), added.end());
    return added;
}

host::Status MailTable::Checkpoint() {
    if (!db_) return Closed();
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK) return EngineError(rc);
    return {};
}

host::Status MailTable::LimitCache(int kibibytes) {
    if (!db_) return Closed();
    std::string pragma = "PRAGMA cache_size=-" + std::to_string(kibibytes);
    return Exec(pragma.c_str());
}

host::Status MailTable::Delete(int64_t id) {
    if (!db_) return Closed();
    {
        Use use(delete_);
        sqlite3_bind_int64(delete_, 1, id);
        int rc = sqlite3_step(delete_);
        if (rc != SQLITE_DONE) return EngineError(rc);
    }
    if (sqlite3_changes(db_) == 0)
        return host::RuntimeError(kErrNoCurrentRecord, u"No current record.");
    auto at = std::lower_bound(ids_.begin(), ids_.end(), id);
    if (at != ids_.end() && *at == id) ids_.erase(at);
    return {};
}

}  // namespace postdesk
