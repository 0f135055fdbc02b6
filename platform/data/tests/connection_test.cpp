// Connection: opening by connection string, nested transactions, running the
// host's statements, and the classic errors SQLite's failures become.
#include <filesystem>
#include <fstream>

#include "data_fixture.h"

namespace platform::data {
namespace {

using testing::DatabaseTest;

// One Connection is used for all three attempts, so each failure must also leave it closed, or the
// next Open would fail as already open.
TEST(ConnectionOpen, NamesWhatIsWrongWithTheFile) {
    const std::string missing = PlatformRoot() + "/none.db";
    const std::string garbage = PlatformRoot() + "/garbage.db";
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // Open reads them. They do not begin with SQLite's file header.
    std::ofstream(garbage) << std::string(4096, 'x');

    Connection c;
    Status s = c.Open("Data Source=" + missing);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().code, kErrFileMissing);
    EXPECT_EQ(s.error().message, "Could not find file '" + missing + "'.");
    EXPECT_FALSE(FileExists(missing)) << "opening must not create the file";

    s = c.Open("Data Source=" + garbage);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().code, kErrBadFormat);

    // A connection string with no Data Source names no file at all, which is an invalid argument
    // and not a missing file.
    s = c.Open("Provider=x;User ID=y");
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().code, kErrInvalidArgument);
    EXPECT_FALSE(c.IsOpen());
}

TEST_F(DatabaseTest, TheDataSourceNamesExactlyOneFile) {
    Connection c;
    // The length is given because a plain literal would end at its first NUL: one NUL and the four
    // characters of ".bak" make 5.
    Status s = c.Open("Data Source=" + path_ + std::string("\0.bak", 5));
    ASSERT_FALSE(s) << "the name before the NUL must not be opened";
    EXPECT_EQ(s.error().code, kErrInvalidArgument);
    EXPECT_FALSE(c.IsOpen());

    // A file whose name looks like a URI is that file, not the one the URI
    // would name: "file:test.db" beside test.db holds its own table.
    const std::string lookalike = PlatformRoot() + "/file:test.db";
    {
        sqlite3* db = nullptr;
        // Created through its full path, which does not begin with "file:", so SQLite takes the
        // name literally here.
        ASSERT_EQ(sqlite3_open_v2(lookalike.c_str(), &db,
                                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE Lookalike (x)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const std::filesystem::path before = std::filesystem::current_path();
    // Only a relative name can begin with "file:", so the test has to run Open from inside the
    // directory.
    std::filesystem::current_path(PlatformRoot());
    Status opened = c.Open("Data Source=file:test.db");
    // Restored before the assertion, since a failing ASSERT_TRUE returns at once and would leave
    // later tests in the wrong directory.
    std::filesystem::current_path(before);
    ASSERT_TRUE(opened);
    // The two queries tell the files apart: only the lookalike lacks People and has Lookalike.
    EXPECT_FALSE(c.Execute("SELECT * FROM People"));
    EXPECT_TRUE(c.Execute("SELECT * FROM Lookalike"));
}

// Also checks that Execute on a closed connection reports the closed object.
TEST_F(DatabaseTest, OpenTwiceAndCloseTwiceFail) {
    Status again = connection_.Open("Data Source=" + path_);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().code, kErrObjectOpen);
    ASSERT_TRUE(connection_.Close());
    Status closed = connection_.Close();
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error().code, kErrObjectClosed);
    Result<int64_t> run = connection_.Execute("DELETE FROM People");
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error().code, kErrObjectClosed);
}

// BeginTrans returns the depth it has reached, 1 and then 2. RollbackTrans undoes only the inner
// level, so the single CommitTrans that follows ends the outer one.
TEST_F(DatabaseTest, TransactionsNestAndAnInnerRollbackKeepsTheOuterWork) {
    EXPECT_EQ(*connection_.BeginTrans(), 1);
    ASSERT_TRUE(connection_.Execute("INSERT INTO People (name) VALUES ('outer')"));
    EXPECT_EQ(*connection_.BeginTrans(), 2);
    ASSERT_TRUE(connection_.Execute("INSERT INTO People (name) VALUES ('inner')"));
    ASSERT_TRUE(connection_.RollbackTrans());
    // The outer row is already inserted at this point, so a count of 0 shows that Query reads from
    // outside the transaction.
    EXPECT_EQ(Query("SELECT count(*) FROM People"), "0") << "nothing visible before the commit";
    ASSERT_TRUE(connection_.CommitTrans());
    EXPECT_EQ(Query("SELECT group_concat(name) FROM People"), "outer");

    // Both levels are closed by now, so a further commit or rollback has nothing to act on.
    Status none = connection_.CommitTrans();
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().code, kErrNoTransaction);
    EXPECT_FALSE(connection_.RollbackTrans());
}

TEST_F(DatabaseTest, ClosingRollsBackAnOpenTransaction) {
    ASSERT_TRUE(connection_.BeginTrans());
    ASSERT_TRUE(connection_.Execute("INSERT INTO People (name) VALUES ('lost')"));
    ASSERT_TRUE(connection_.Close());
    // Query still works after connection_ is closed, so it can check what reached the file.
    EXPECT_EQ(Query("SELECT count(*) FROM People"), "0");
}

TEST_F(DatabaseTest, ExecuteRunsEveryStatementAndCountsChangedRows) {
    AddPeople(3);
    Result<int64_t> changed =
        connection_.Execute("UPDATE People SET age = 0; DELETE FROM People WHERE id = 1; -- end");
    ASSERT_TRUE(changed);
    // Three rows updated and one deleted make 4; the trailing comment adds nothing and is not an
    // error.
    EXPECT_EQ(*changed, 4);
    EXPECT_TRUE(*connection_.ReturnsRows("SELECT * FROM People"));
    EXPECT_FALSE(*connection_.ReturnsRows("DELETE FROM People"));

    // The text after a NUL is never dropped: here it is what limits the
    // update to one row.
    Result<int64_t> cut =
        connection_.Execute(std::string("UPDATE People SET age = 9\0 WHERE id = 2", 40));
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().code, kErrInvalidArgument);
    // Rows 2 and 3 are still there, so a count of 0 shows that the text was refused before any
    // part of it ran.
    EXPECT_EQ(Query("SELECT count(*) FROM People WHERE age = 9"), "0");
    // The ninth character is the NUL itself, so even one with nothing after it is refused.
    EXPECT_FALSE(connection_.ReturnsRows(std::string("SELECT 1\0", 9)));

    Result<int64_t> bad = connection_.Execute("SELEKT 1");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().code, kErrCommand);
    // SQLite's own wording has to survive in the message, as the code alone does not say what is
    // wrong.
    EXPECT_NE(bad.error().message.find("syntax error"), std::string::npos);
}

TEST_F(DatabaseTest, AWriteOnADatabaseAnotherConnectionIsWritingFailsAsLocked) {
    // Takes the write lock at once, and the open transaction holds it until the ROLLBACK below.
    Sql("BEGIN IMMEDIATE");
    Sql("INSERT INTO People (name) VALUES ('theirs')");
    Result<int64_t> blocked = connection_.Execute("INSERT INTO People (name) VALUES ('ours')");
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().code, kErrLocked);
    EXPECT_EQ(blocked.error().message, "Could not update; currently locked.");
    Sql("ROLLBACK");
    // The same statement succeeds once the lock is gone, so the failure left the connection
    // usable.
    EXPECT_TRUE(connection_.Execute("INSERT INTO People (name) VALUES ('ours')"));
}

// One violating statement with the error it must become; name also serves as the suffix of the
// test's name.
struct ConstraintCase {
    const char* name;
    const char* sql;
    long code;
    const char* text;  // the start of the message
};

// GoogleTest finds this by argument lookup when it prints a parameter; without it a failure would
// show the struct's raw bytes.
void PrintTo(const ConstraintCase& c, std::ostream* os) {
    *os << c.name;
}

class Constraints : public DatabaseTest, public ::testing::WithParamInterface<ConstraintCase> {};

// The one row added first has id 1 and name P1, which the Unique and Key cases collide with.
TEST_P(Constraints, AViolationBecomesItsClassicError) {
    AddPeople(1);
    Result<int64_t> r = connection_.Execute(GetParam().sql);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, GetParam().code);
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(r.error().message.rfind(GetParam().text, 0), 0u) << r.error().message;
    EXPECT_EQ(Query("SELECT count(*) FROM People"), "1");
}

// Each statement breaks a single constraint. The Key case repeats id 1 but has a new name, and the
// Check case has a valid name, so that only the negative age is at fault.
INSTANTIATE_TEST_SUITE_P(
    Data, Constraints,
    ::testing::Values(
        ConstraintCase{"Unique", "INSERT INTO People (name) VALUES ('P1')", kErrDuplicateValue,
                       "The changes you requested to the table were not successful"},
        ConstraintCase{"Key", "INSERT INTO People (id, name) VALUES (1, 'x')", kErrDuplicateValue,
                       "The changes you requested"},
        ConstraintCase{"NotNull", "INSERT INTO People (age) VALUES (3)", kErrValueRequired,
                       "The field 'People.name' cannot contain a Null value"},
        ConstraintCase{"Check", "INSERT INTO People (name, age) VALUES ('x', -1)", kErrRuleViolated,
                       "One or more values are prohibited by the validation rule "
                       "'age_not_negative'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::data
