// Failures at each database step: a full disk (a file-system layer under
// the database that refuses writes), a database another connection holds
// locked, a damaged folder file, and one another program made. Each gives the
// member's prefixed error and loses nothing already stored.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>

#include "postdesk/store/store.h"
#include "store_fixture.h"

namespace postdesk {
namespace {

// ---- a file-system layer that can refuse writes ---------------------------

std::atomic<bool> g_diskFull{false};
// Set once in FaultVfs::SetUp, before the first test opens a database; FaultOpen hands every open
// on to it.
sqlite3_vfs* g_realVfs = nullptr;

// SQLite allocates one block per open file, and this header sits at its start with the real
// layer's own file right behind it. `base` has to stay the first member, because SQLite knows the
// block only as a sqlite3_file and F() casts that pointer back.
struct FaultFile {
    sqlite3_file base;
    // `this + 1` is the first byte after the header, which is where the real layer's part of the
    // block begins.
    sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

FaultFile* F(sqlite3_file* f) {
    return reinterpret_cast<FaultFile*>(f);
}

// Calls the same method on the wrapped file and passes that file, not the wrapper, as its first
// argument. It relies on the lambda's parameter being called `f`; the `##` drops the comma for
// methods without further arguments, such as xClose.
#define FORWARD(name, ...) F(f)->Real()->pMethods->name(F(f)->Real(), ##__VA_ARGS__)

// clang-format off
const sqlite3_io_methods kFaultMethods = {
    3,
    [](sqlite3_file* f) { return FORWARD(xClose); },
    [](sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return FORWARD(xRead, p, n, o); },
    [](sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
        // Writes are the one operation that fails while the flag is set. Reads, locks and syncs
        // still reach the real file, so a test can check that reading works on a full disk.
        return g_diskFull ? SQLITE_FULL : FORWARD(xWrite, p, n, o);
    },
    [](sqlite3_file* f, sqlite3_int64 size) { return FORWARD(xTruncate, size); },
    [](sqlite3_file* f, int flags) { return FORWARD(xSync, flags); },
    [](sqlite3_file* f, sqlite3_int64* size) { return FORWARD(xFileSize, size); },
    [](sqlite3_file* f, int lock) { return FORWARD(xLock, lock); },
    [](sqlite3_file* f, int lock) { return FORWARD(xUnlock, lock); },
    [](sqlite3_file* f, int* out) { return FORWARD(xCheckReservedLock, out); },
    [](sqlite3_file* f, int op, void* arg) { return FORWARD(xFileControl, op, arg); },
    [](sqlite3_file* f) { return FORWARD(xSectorSize); },
    [](sqlite3_file* f) { return FORWARD(xDeviceCharacteristics); },
    [](sqlite3_file* f, int pg, int sz, int ext, void volatile** p) {
        // The table declares version 3, so SQLite may call the shared-memory methods and
        // xFetch/xUnfetch too; each of them needs an entry here.
        return FORWARD(xShmMap, pg, sz, ext, p);
    },
    [](sqlite3_file* f, int offset, int n, int flags) { return FORWARD(xShmLock, offset, n, flags); },
    [](sqlite3_file* f) { FORWARD(xShmBarrier); },
    [](sqlite3_file* f, int del) { return FORWARD(xShmUnmap, del); },
    [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return FORWARD(xFetch, o, n, p); },
    [](sqlite3_file* f, sqlite3_int64 o, void* p) { return FORWARD(xUnfetch, o, p); },
};
// clang-format on
#undef FORWARD

// Opens the real file in the space behind the header. The real xOpen gets g_realVfs, its own
// layer, in place of the one SQLite passed in.
int FaultOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    FaultFile* f = F(file);
    int rc = g_realVfs->xOpen(g_realVfs, name, f->Real(), flags, outFlags);
    // SQLite calls xClose after a failed open as well if pMethods is set. The wrapper therefore
    // copies the real file's state: null there stays null here, and otherwise the close is
    // forwarded.
    f->base.pMethods = f->Real()->pMethods ? &kFaultMethods : nullptr;
    return rc;
}

// Makes the layer the default for every connection of the test program.
class FaultVfs : public ::testing::Environment {
  public:
    void SetUp() override {
        // Looked up before the registration below. Afterwards the default would be this layer
        // itself, and FaultOpen would call itself without end.
        g_realVfs = sqlite3_vfs_find(nullptr);
        // Starting from a copy keeps the real layer's other functions, such as deleting files and
        // resolving paths; only the name, the file size and xOpen change.
        vfs_ = *g_realVfs;
        vfs_.zName = "postdesk-fault";
        // SQLite allocates this many bytes per file, so the size must cover the header and the
        // real file together; with the real size alone the real layer would write past the block.
        vfs_.szOsFile = static_cast<int>(sizeof(FaultFile)) + g_realVfs->szOsFile;
        vfs_.xOpen = FaultOpen;
        // The 1 makes this layer the default, so connections opened without naming a layer, the
        // store's and the tests' own, pass through it.
        sqlite3_vfs_register(&vfs_, 1);
    }

  private:
    // SQLite keeps a pointer to this struct and does not copy it, so it has to live as long as
    // connections use it.
    sqlite3_vfs vfs_{};
};

// GoogleTest takes ownership of the environment and runs its SetUp before the first test, so
// nothing here deletes it.
const ::testing::Environment* const kFaultVfs = ::testing::AddGlobalTestEnvironment(new FaultVfs);

// ---- the tests --------------------------------------------------------------

class StoreFaults : public LoadedStoreTest {
  protected:
    // Puts messages 1 and 2 into the Inbox while the disk still takes writes; ExpectNothingLost
    // looks for exactly these two.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(LoadedStoreTest::SetUp());
        ASSERT_TRUE(Inbox()->Append(MailRecord{u"home", u"Subject: kept\r\n\r\n"}));
        ASSERT_TRUE(Inbox()->Append(MailRecord{u"home", u"Subject: also\r\n\r\n"}));
    }
    void TearDown() override {
        // Cleared before the store closes, and also when a failed assertion ended the test early,
        // so that the next test does not start with a full disk.
        g_diskFull = false;
        LoadedStoreTest::TearDown();
    }
    std::shared_ptr<Folder> Inbox() { return FolderAt(1); }
    // Both messages still there, read through a fresh store.
    void ExpectNothingLost() {
        // A second store has its own connections, so it sees what was really committed and not
        // something store_ still holds in memory.
        Store fresh(workDir_);
        ASSERT_TRUE(fresh.Load());
        std::shared_ptr<Folder> inbox = *fresh.Folders()->Item(1);
        ASSERT_EQ(*inbox->Count(), 2);
        EXPECT_EQ(*(*inbox->Mail(1))->Subject(), u"kept");
        EXPECT_EQ(*(*inbox->Mail(2))->Subject(), u"also");
        // Folder 3 is the target of the failed moves; a copy left there would mean that a move had
        // stopped half way.
        EXPECT_EQ(*(*fresh.Folders()->Item(3))->Count(), 0);
    }
    // "Work.pkf" as another program makes it with `sql`.
    void MakeWorkFile(const char* sql) {
        // Called before Folders()->Add(u"Work"), so that Add meets a file that already exists.
        // Closing the connection leaves the finished file to the store.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(Path("Work.pkf").c_str(), &other), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
    }
    // For members that put their own prefix before the cause and report number 2. Append and Count
    // pass on the engine's number instead, such as 3026 or 3049, and are checked directly.
    void ExpectFailure(const host::Status& s, std::u16string_view description) {
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error().number, 2);
        EXPECT_EQ(s.error().description, description);
    }
};

TEST_F(StoreFaults, AFullDiskFailsEachChangeAndLosesNothing) {
    g_diskFull = true;
    host::Result<int64_t> appended = Inbox()->Append(MailRecord{u"home", u"lost"});
    ASSERT_FALSE(appended);
    EXPECT_EQ(appended.error().number, 3026);
    ExpectFailure(Inbox()->Delete(1), u"Sub Folder.Delete failed: Not enough space on disk.");
    ExpectFailure(Inbox()->MoveMail(1, 3),
                  u"Sub Folder.MoveMail failed: Not enough space on disk.");
    // Two messages in one call: neither may stay behind, which the count of 2 below confirms.
    host::Result<std::vector<int64_t>> batch =
        (*Inbox()->Table())
            ->AppendAll(std::vector<MailRecord>{MailRecord{u"a", u"x"}, MailRecord{u"a", u"y"}});
    EXPECT_FALSE(batch);
    // Reading still works, and the folder's numbering is unchanged.
    EXPECT_EQ(*Inbox()->Count(), 2);
    // Message 2 is still "also", so the refused Delete(1) and MoveMail(1, 3) did not shift the
    // numbering.
    EXPECT_EQ(*(*Inbox()->Mail(2))->Subject(), u"also");
    g_diskFull = false;
    ExpectNothingLost();
}

TEST_F(StoreFaults, AFullDiskWhileCreatingAFolderLeavesItWithoutATable) {
    g_diskFull = true;
    // Add succeeds although the table cannot be written; the failure shows up only when a member
    // needs the table.
    std::shared_ptr<Folder> work = *store_->Folders()->Add(u"Work");
    g_diskFull = false;
    // There is room again by now, yet Mail still reports the full disk: the folder keeps the error
    // from its creation.
    host::Result<std::shared_ptr<Mail>> mail = work->Mail(1);
    ASSERT_FALSE(mail);
    EXPECT_EQ(mail.error().description, u"Property Folder.Mail failed: Not enough space on disk.");
    ExpectNothingLost();
}

TEST_F(StoreFaults, ALockedDatabaseFailsChangesButNotReads) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(Path("Inbox.pkf").c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once and the open transaction holds it. Other
    // connections can still read but cannot change anything.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO Mails (Mails) VALUES ('x')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    host::Result<int64_t> appended = Inbox()->Append(MailRecord{u"home", u"late"});
    ASSERT_FALSE(appended);
    EXPECT_EQ(appended.error().number, 3218);
    ExpectFailure(Inbox()->Delete(2),
                  u"Sub Folder.Delete failed: Could not update; currently locked.");
    ExpectFailure(Inbox()->MoveMail(2, 3),
                  u"Sub Folder.MoveMail failed: Could not update; currently locked.");
    EXPECT_EQ(*(*Inbox()->Mail(1))->Subject(), u"kept");
    // Takes back the inserted 'x' as well; had it been committed, the Inbox would hold three
    // messages and ExpectNothingLost would fail.
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    ExpectNothingLost();
    // The same folder object can write again once the lock is gone, so the earlier failures left
    // it usable.
    EXPECT_TRUE(Inbox()->Append(MailRecord{u"home", u"now"}));
}

TEST_F(StoreFaults, ADamagedFolderFileIsReportedAndLeftAsItIs) {
    // 4096 bytes that do not begin with SQLite's file header, so the engine does not take them for
    // a database.
    const std::string garbage(4096, '\x5A');
    WriteFile("Work.pkf", garbage);
    std::shared_ptr<Folder> work = *store_->Folders()->Add(u"Work");
    const std::u16string damaged =
        u"Cannot open database. It may not be a database that your application recognizes, or "
        u"the file may be corrupt.";
    host::Result<std::shared_ptr<Mail>> mail = work->Mail(1);
    ASSERT_FALSE(mail);
    EXPECT_EQ(mail.error().description, u"Property Folder.Mail failed: " + damaged);
    host::Result<int16_t> count = work->Count();
    ASSERT_FALSE(count);
    EXPECT_EQ(count.error().number, 3049);
    // Work is folder 4, after the three standard ones. The move fails at its target, and message 1
    // must stay in the Inbox.
    ExpectFailure(Inbox()->MoveMail(1, 4), u"Sub Folder.MoveMail failed: " + damaged);
    EXPECT_EQ(ReadFile("Work.pkf"), garbage);
    ExpectNothingLost();
}

TEST_F(StoreFaults, AnEmptyFolderFileIsMadeAFolder) {
    // SQLite treats a file of zero bytes as a new, empty database, so the store can create its
    // table there. A database that has other tables but no Mails is refused instead, as the
    // NoTableMails case shows.
    WriteFile("Work.pkf", "");
    std::shared_ptr<Folder> work = *store_->Folders()->Add(u"Work");
    ASSERT_TRUE(work->Append(MailRecord{u"a", u"x"}));
    EXPECT_EQ(*work->Count(), 1);
}

TEST_F(StoreFaults, RenamingAFolderAnotherConnectionHoldsIsRefused) {
    Store other(workDir_);
    ASSERT_TRUE(other.Load());
    EXPECT_EQ(*(*other.Folders()->Item(1))->Count(), 2);
    // The other store has read Inbox.pkf and still holds it open, so moving the file would take it
    // away from under that connection.
    ExpectFailure(Inbox()->SetFoldername(u"Mail"),
                  u"Property Folder.Foldername failed: Could not update; currently locked.");
    EXPECT_EQ(Inbox()->Foldername(), u"Inbox");
    EXPECT_FALSE(Exists("Mail.pkf"));
    EXPECT_EQ(*(*Inbox()->Mail(2))->Subject(), u"also");
    EXPECT_TRUE(Inbox()->Append(MailRecord{u"home", u"after"}));
    // Two messages from SetUp and the one just appended: both stores still work on the same file.
    EXPECT_EQ(*(*other.Folders()->Item(1))->Count(), 3);
}

// A folder file made by another program: the SQL that made it, and the
// error every member then fails with.
struct ForeignCase {
    const char* name;
    // Several cases differ from the store's table only in the key. In IdNotTheKey three rows share
    // ID 7, so an ID does not pick out one message; INTEGER PRIMARY KEY DESC is a known SQLite
    // exception in which the column does not become the row number.
    const char* sql;
    // As Count reports it; the description below is the text Delete puts after its own prefix.
    int32_t number;
    std::u16string description;
};
// GoogleTest finds this by the argument's type and prints the case name instead of the struct's
// bytes.
void PrintTo(const ForeignCase& c, std::ostream* os) {
    *os << c.name;
}

const std::u16string kNoTable = u"The database engine could not find the object 'Mails'.";
const std::u16string kDamaged =
    u"Cannot open database. It may not be a database that your application recognizes, or the "
    u"file may be corrupt.";

class ForeignFolderFile : public StoreFaults, public ::testing::WithParamInterface<ForeignCase> {};

TEST_P(ForeignFolderFile, IsRefusedAndLeftByteForByte) {
    ASSERT_NO_FATAL_FAILURE(MakeWorkFile(GetParam().sql));
    const std::string before = ReadFile("Work.pkf");
    std::shared_ptr<Folder> work = *store_->Folders()->Add(u"Work");
    // The table is checked before the message is looked up; otherwise a table without rows would
    // give "No current record." here.
    host::Status deleted = work->Delete(1);
    ASSERT_FALSE(deleted);
    EXPECT_EQ(deleted.error().description, u"Sub Folder.Delete failed: " + GetParam().description);
    host::Result<int16_t> count = work->Count();
    ASSERT_FALSE(count);
    EXPECT_EQ(count.error().number, GetParam().number);
    EXPECT_FALSE(work->Append(MailRecord{u"home", u"x"}));
    // Closes the store's connections first, so that anything they would still write on closing is
    // in the file before the bytes are compared. TearDown resets store_ again, which does nothing
    // on an empty pointer.
    store_.reset();
    EXPECT_EQ(ReadFile("Work.pkf"), before);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Tables, ForeignFolderFile, ::testing::Values(
    ForeignCase{"NoTableMails", "CREATE TABLE Notes (x)", 3011, kNoTable},
    ForeignCase{"IdNotTheKey",
                "CREATE TABLE Mails (ID INTEGER, Mails TEXT, Account TEXT);"
                "INSERT INTO Mails VALUES (7, 'a', 'x'), (7, 'b', 'x'), (7, 'c', 'x')",
                3049, kDamaged},
    ForeignCase{"IdKeyDescending",
                "CREATE TABLE Mails (ID INTEGER PRIMARY KEY DESC, Mails TEXT, Account TEXT)",
                3049, kDamaged},
    ForeignCase{"IdKeyOfText", "CREATE TABLE Mails (ID TEXT PRIMARY KEY, Mails TEXT, Account TEXT)",
                3049, kDamaged},
    ForeignCase{"KeyOfTwoColumns",
                "CREATE TABLE Mails (ID INTEGER, Mails TEXT, Account TEXT, PRIMARY KEY (ID, Account))",
                3049, kDamaged},
    ForeignCase{"WithoutRowNumbers",
                "CREATE TABLE Mails (ID INTEGER PRIMARY KEY, Mails TEXT, Account TEXT) WITHOUT ROWID",
                3049, kDamaged},
    ForeignCase{"NoAccountColumn", "CREATE TABLE Mails (ID INTEGER PRIMARY KEY, Mails TEXT)",
                3049, kDamaged},
    ForeignCase{"AnotherColumn",
                "CREATE TABLE Mails (ID INTEGER PRIMARY KEY, Mails TEXT, Account TEXT, Seen INTEGER)",
                3049, kDamaged},
    ForeignCase{"AView",
                "CREATE TABLE T (ID INTEGER PRIMARY KEY, Mails TEXT, Account TEXT);"
                "CREATE VIEW Mails AS SELECT * FROM T",
                3049, kDamaged}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The check goes by what the table is, not by how its statement is spelt.
TEST_F(StoreFaults, AFolderFileMadeElsewhereWithTheStoresTableOpens) {
    // Lower-case names, untyped columns and account before mails, but the key is still the row
    // number, and that is enough. The subject read below shows that the swapped column order does
    // not mix up the two fields.
    ASSERT_NO_FATAL_FAILURE(MakeWorkFile(
        "CREATE TABLE mails (id integer primary key, account, mails);"
        "INSERT INTO mails (mails, account) VALUES ('Subject: made elsewhere\r\n\r\n', 'a')"));
    std::shared_ptr<Folder> work = *store_->Folders()->Add(u"Work");
    ASSERT_EQ(*work->Count(), 1);
    EXPECT_EQ(*(*work->Mail(1))->Subject(), u"made elsewhere");
    EXPECT_TRUE(work->Append(MailRecord{u"home", u"x"}));
    EXPECT_EQ(*work->Count(), 2);
}

}  // namespace
}  // namespace postdesk
