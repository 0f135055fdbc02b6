// Recordset over a real table: positions and moves, bookmarks, fields,
// adding, editing and deleting, rollback, reading in blocks, and a query's
// read-only rows.
#include "platform/data/recordset.h"

#include <cmath>

#include "data_fixture.h"

namespace platform::data {
namespace {

// Drives a Recordset on the People table through connection_ while the fixture's second SQLite
// connection seeds rows and checks what was stored. A test usually adds rows, calls Open, moves or
// edits through rs_, then compares both rs_ and a Query result. Query runs on the other
// connection, so it shows what was committed and not an edit that rs_ still holds. Name and Code
// turn results into plain text and numbers, so an unexpected failure shows up in a comparison.
class RecordsetTest : public testing::DatabaseTest {
  protected:
    // A failed ASSERT_TRUE here leaves just this helper, not the calling test: the failure is
    // recorded and the test body goes on with a recordset that did not open.
    void Open(const std::string& source = "People", SourceKind kind = SourceKind::Unknown) {
        ASSERT_TRUE(rs_.Open(connection_.session(), source, kind));
    }
    // Reads column 1, which is name in People. An error or a Null comes back as text that differs
    // from the names the tests use; a value of another type makes std::get throw.
    std::string Name() {
        Result<Value> v = rs_.Field(1);
        if (!v) return "error " + std::to_string(v.error().code);
        if (std::holds_alternative<std::monostate>(*v)) return "Null";
        return std::get<std::string>(*v);
    }
    // Gives 0 for success, so comparing with an error constant also fails when the call
    // unexpectedly succeeds.
    static long Code(const Status& s) { return s ? 0 : s.error().code; }
    template <class T>
    static long Code(const Result<T>& r) {
        return r ? 0 : r.error().code;
    }

    Recordset rs_;
};

TEST_F(RecordsetTest, AnEmptyTableIsAtBofAndEofAndHasNoCurrentRecord) {
    Open();
    EXPECT_TRUE(*rs_.Bof());
    EXPECT_TRUE(*rs_.Eof());
    EXPECT_EQ(*rs_.RecordCount(), 0);
    EXPECT_EQ(*rs_.AbsolutePosition(), kPositionBof);
    for (Status s : {rs_.MoveFirst(), rs_.MoveLast(), rs_.MoveNext(), rs_.MovePrevious()})
        EXPECT_EQ(Code(s), kErrNoCurrentRecord);
    Result<int64_t> mark = rs_.Bookmark();
    ASSERT_FALSE(mark);
    EXPECT_EQ(mark.error().message,
              "Either BOF or EOF is True, or the current record has been deleted. Requested "
              "operation requires a current record.");
    EXPECT_EQ(Code(rs_.Field(0)), kErrNoCurrentRecord);
}

TEST_F(RecordsetTest, FieldsHaveTheirNamesTypesAndStoredValues) {
    // 5000000000 does not fit in 32 bits, and the blob starts with a zero byte, so a narrowed
    // integer or a blob read as a C string would show up below.
    Sql("INSERT INTO People VALUES (7, 'Ann', 5000000000, 2.5, x'0001ff', 1)");
    Open();
    const std::vector<Column>& c = rs_.Columns();
    ASSERT_EQ(c.size(), 6u);
    EXPECT_EQ(c[1].name, "name");
    const std::vector<FieldType> types = {FieldType::Integer, FieldType::Text,
                                          FieldType::Integer, FieldType::Double,
                                          FieldType::Binary,  FieldType::Boolean};
    for (size_t i = 0; i < types.size(); ++i) EXPECT_EQ(c[i].type, types[i]) << c[i].name;
    EXPECT_EQ(*rs_.ColumnIndex("NAME"), 1u);
    EXPECT_EQ(Code(rs_.ColumnIndex("nobody")), kErrItemNotFound);
    EXPECT_EQ(*rs_.Field(0), Value(int64_t{7}));
    EXPECT_EQ(*rs_.Field(2), Value(int64_t{5000000000}));
    EXPECT_EQ(*rs_.Field(3), Value(2.5));
    EXPECT_EQ(*rs_.Field(4), Value(Blob{0, 1, 255}));
    EXPECT_EQ(Code(rs_.Field(6)), kErrItemNotFound);
}

TEST_F(RecordsetTest, MovesStopAtBofAndEof) {
    AddPeople(3);
    Open();
    EXPECT_EQ(Name(), "P1");
    EXPECT_EQ(*rs_.AbsolutePosition(), 1);
    ASSERT_TRUE(rs_.MoveNext());
    ASSERT_TRUE(rs_.MoveNext());
    EXPECT_EQ(Name(), "P3");
    // Stepping off the last row succeeds and lands on EOF; it is the next MoveNext, made from EOF,
    // that fails. BOF behaves the same way at the other end.
    ASSERT_TRUE(rs_.MoveNext());
    EXPECT_TRUE(*rs_.Eof());
    EXPECT_FALSE(*rs_.Bof());
    EXPECT_EQ(*rs_.AbsolutePosition(), kPositionEof);
    EXPECT_EQ(Code(rs_.MoveNext()), kErrNoCurrentRecord);
    ASSERT_TRUE(rs_.MovePrevious());
    EXPECT_EQ(Name(), "P3");
    ASSERT_TRUE(rs_.MoveFirst());
    ASSERT_TRUE(rs_.MovePrevious());
    EXPECT_TRUE(*rs_.Bof());
    EXPECT_EQ(Code(rs_.MovePrevious()), kErrNoCurrentRecord);
    ASSERT_TRUE(rs_.MoveLast());
    EXPECT_EQ(Name(), "P3");
    EXPECT_EQ(*rs_.RecordCount(), 3);
}

TEST_F(RecordsetTest, BookmarksSurviveMovesAndTheDeletionOfOtherRows) {
    AddPeople(6);
    Open();
    ASSERT_TRUE(rs_.MoveNext());
    ASSERT_TRUE(rs_.MoveNext());
    ASSERT_TRUE(rs_.MoveNext());
    ASSERT_TRUE(rs_.MoveNext());
    const int64_t fifth = *rs_.Bookmark();
    ASSERT_TRUE(rs_.MoveFirst());
    ASSERT_TRUE(rs_.MoveNext());
    const int64_t second = *rs_.Bookmark();
    ASSERT_TRUE(rs_.Delete(kAffectCurrent));
    ASSERT_TRUE(rs_.MoveLast());
    ASSERT_TRUE(rs_.SetBookmark(fifth));
    EXPECT_EQ(Name(), "P5");
    // With P2 gone the rows are P1, P3, P4, P5 and P6, so P5 is now fourth, yet its bookmark still
    // finds it: a bookmark identifies the row and not its position.
    EXPECT_EQ(*rs_.AbsolutePosition(), 4);
    EXPECT_EQ(Code(rs_.SetBookmark(second)), kErrInvalidArgument);
    EXPECT_EQ(Name(), "P5") << "a failed assignment does not move";
}

TEST_F(RecordsetTest, ADeletedRowIsCurrentUntilTheNextMove) {
    AddPeople(3);
    Open();
    ASSERT_TRUE(rs_.MoveNext());
    ASSERT_TRUE(rs_.Delete(kAffectCurrent));
    EXPECT_EQ(Query("SELECT group_concat(name) FROM People"), "P1,P3");
    // The deleted row still holds the position: there is nothing to read, mark or delete again,
    // but the recordset is not at EOF either, and its mode says Delete.
    EXPECT_EQ(Code(rs_.Field(1)), kErrNoCurrentRecord);
    EXPECT_EQ(Code(rs_.Bookmark()), kErrNoCurrentRecord);
    EXPECT_EQ(*rs_.Mode(), EditMode::Delete);
    EXPECT_EQ(Code(rs_.Delete(kAffectCurrent)), kErrNoCurrentRecord);
    EXPECT_FALSE(*rs_.Eof());
    // The move starts from the deleted row's place, so it reaches P3 rather than skipping it.
    ASSERT_TRUE(rs_.MoveNext());
    EXPECT_EQ(Name(), "P3");
    ASSERT_TRUE(rs_.Delete(kAffectCurrent));
    ASSERT_TRUE(rs_.MovePrevious());
    EXPECT_EQ(Name(), "P1");
    EXPECT_EQ(Code(rs_.Delete(kAffectAll)), kErrInvalidArgument);
}

TEST_F(RecordsetTest, DeletingTheOnlyRowLeavesAnEmptyRecordset) {
    AddPeople(1);
    Open();
    ASSERT_TRUE(rs_.Delete(kAffectCurrent));
    ASSERT_TRUE(rs_.UpdateBatch(kAffectAll));
    EXPECT_TRUE(*rs_.Bof());
    EXPECT_TRUE(*rs_.Eof());
    EXPECT_EQ(*rs_.RecordCount(), 0);
    EXPECT_EQ(Code(rs_.MoveFirst()), kErrNoCurrentRecord);
    EXPECT_EQ(Query("SELECT count(*) FROM People"), "0");
}

TEST_F(RecordsetTest, AnAddedRowIsWrittenOnUpdateAndBecomesCurrent) {
    AddPeople(2);
    Open();
    ASSERT_TRUE(rs_.AddNew());
    EXPECT_EQ(*rs_.Mode(), EditMode::Add);
    EXPECT_FALSE(*rs_.Bof());
    EXPECT_FALSE(*rs_.Eof());
    EXPECT_EQ(Name(), "Null");
    EXPECT_EQ(Code(rs_.Bookmark()), kErrNoCurrentRecord);
    ASSERT_TRUE(rs_.SetField(1, std::string("New")));
    ASSERT_TRUE(rs_.SetField(2, int64_t{40}));
    EXPECT_EQ(Name(), "New");
    EXPECT_EQ(Query("SELECT count(*) FROM People"), "2") << "nothing written before Update";
    ASSERT_TRUE(rs_.Update());
    EXPECT_EQ(*rs_.Mode(), EditMode::None);
    EXPECT_EQ(Query("SELECT age FROM People WHERE name = 'New'"), "40");
    EXPECT_EQ(*rs_.AbsolutePosition(), 3);
    // No id was set, so SQLite assigns one more than the largest, 2 + 1 = 3. The bookmark is that
    // id, which here happens to equal the position.
    EXPECT_EQ(*rs_.Bookmark(), 3);
    EXPECT_EQ(*rs_.RecordCount(), 3);
}

TEST_F(RecordsetTest, AWrittenValueReadsBackOrFailsWithoutAnEdit) {
    Sql("INSERT INTO People (name, score, photo) VALUES ('Ann', 1.5, x'01')");
    Open();
    // An empty byte array is bytes, not Null.
    ASSERT_TRUE(rs_.SetField(4, Blob{}));
    ASSERT_TRUE(rs_.Update());
    EXPECT_EQ(*rs_.Field(4), Value(Blob{}));
    // Query returns "" for Null as well as for an empty blob, so typeof is what tells the two
    // apart.
    EXPECT_EQ(Query("SELECT typeof(photo) FROM People"), "blob");

    // SQLite would store a NaN as Null.
    Status nan = rs_.SetField(3, std::nan(""));
    ASSERT_FALSE(nan);
    EXPECT_EQ(nan.error().code, kErrInvalidArgument);
    // The refusal comes from SetField itself, before an edit begins, so there is nothing to cancel
    // and the old score still reads.
    EXPECT_EQ(*rs_.Mode(), EditMode::None);
    EXPECT_EQ(*rs_.Field(3), Value(1.5));
}

TEST_F(RecordsetTest, EditingTheRowIdMovesTheRowToItsNewPlace) {
    AddPeople(3);
    Open();
    // id is INTEGER PRIMARY KEY, which SQLite uses as the row id, so this changes both the row's
    // bookmark and its place in the order: ids 1, 2, 3 become 2, 3, 100, and P1 goes from position
    // 1 to 3.
    ASSERT_TRUE(rs_.SetField(0, int64_t{100}));
    ASSERT_TRUE(rs_.Update());
    EXPECT_EQ(*rs_.Field(0), Value(int64_t{100}));
    EXPECT_EQ(Name(), "P1");
    EXPECT_EQ(*rs_.Bookmark(), 100);
    EXPECT_EQ(*rs_.AbsolutePosition(), 3);
    ASSERT_TRUE(rs_.MoveFirst());
    EXPECT_EQ(Name(), "P2");
    EXPECT_EQ(Code(rs_.SetBookmark(1)), kErrInvalidArgument);
    ASSERT_TRUE(rs_.SetBookmark(100));
    EXPECT_EQ(Name(), "P1");
    ASSERT_TRUE(rs_.MovePrevious());
    EXPECT_EQ(Name(), "P3");
}

TEST_F(RecordsetTest, AnEditOfARowARollbackTookAwayWritesNothing) {
    AddPeople(3);
    // Leaves a gap between ids 1 and 3 that the transaction below fills, so that the row to be
    // rolled back has another row after it.
    Sql("DELETE FROM People WHERE id = 2");
    Open();
    ASSERT_TRUE(connection_.BeginTrans());
    ASSERT_TRUE(rs_.AddNew());
    ASSERT_TRUE(rs_.SetField(0, int64_t{2}));
    ASSERT_TRUE(rs_.SetField(1, std::string("Temp")));
    ASSERT_TRUE(rs_.Update());
    // This edit is held by the recordset and is not yet part of the transaction, so it is still
    // pending after the rollback has removed its row.
    ASSERT_TRUE(rs_.SetField(1, std::string("Edited")));
    ASSERT_TRUE(connection_.RollbackTrans());
    // The row after the vanished one, P3, now sits at its position.
    EXPECT_EQ(Code(rs_.Update()), kErrRowDeleted);
    EXPECT_EQ(Code(rs_.MoveFirst()), kErrRowDeleted) << "a move updates first";
    EXPECT_EQ(Query("SELECT name FROM People WHERE id = 3"), "P3");
    // While the edit is pending a move would try it again and fail, so it must be cancelled before
    // moving on.
    ASSERT_TRUE(rs_.CancelUpdate());
    ASSERT_TRUE(rs_.MoveNext());
    EXPECT_EQ(Name(), "P3");

    // The last row gone the same way leaves no row at its position at all.
    ASSERT_TRUE(connection_.BeginTrans());
    // No id is set this time, so the new row gets the highest one and comes last.
    ASSERT_TRUE(rs_.AddNew());
    ASSERT_TRUE(rs_.SetField(1, std::string("Last")));
    ASSERT_TRUE(rs_.Update());
    ASSERT_TRUE(rs_.SetField(1, std::string("Edited")));
    ASSERT_TRUE(connection_.RollbackTrans());
    EXPECT_EQ(Code(rs_.Update()), kErrRowDeleted);
    ASSERT_TRUE(rs_.CancelUpdate());
    EXPECT_EQ(Query("SELECT count(*) FROM People WHERE name = 'Edited'"), "0");
}

TEST_F(RecordsetTest, CancellingAnAddReturnsToTheFormerPosition) {
    AddPeople(3);
    Open();
    ASSERT_TRUE(rs_.MoveNext());
    ASSERT_TRUE(rs_.AddNew());
    ASSERT_TRUE(rs_.SetField(1, std::string("dropped")));
    ASSERT_TRUE(rs_.CancelUpdate());
    EXPECT_EQ(Name(), "P2");
    EXPECT_EQ(Query("SELECT count(*) FROM People"), "3");

    // With no rows there is no former record to return to, so cancelling must bring back the state
    // with both BOF and EOF true.
    Recordset empty;
    Sql("CREATE TABLE Blank (x)");
    ASSERT_TRUE(empty.Open(connection_.session(), "Blank", SourceKind::Table));
    ASSERT_TRUE(empty.AddNew());
    ASSERT_TRUE(empty.CancelUpdate());
    EXPECT_TRUE(*empty.Bof());
    EXPECT_TRUE(*empty.Eof());
}

TEST_F(RecordsetTest, AnEditWaitsForUpdateAndAFailedUpdateKeepsIt) {
    AddPeople(2);
    Open();
    ASSERT_TRUE(rs_.SetField(1, std::string("P2")));  // a duplicate name
    EXPECT_EQ(*rs_.Mode(), EditMode::InProgress);
    EXPECT_EQ(Name(), "P2");
    // Another row already holds P2 and name is UNIQUE, so the write fails. The edit stays pending
    // with its value, ready to be corrected or cancelled.
    EXPECT_EQ(Code(rs_.Update()), kErrDuplicateValue);
    EXPECT_EQ(*rs_.Mode(), EditMode::InProgress);
    EXPECT_EQ(Code(rs_.MoveNext()), kErrDuplicateValue) << "a move updates first";
    EXPECT_EQ(*rs_.AbsolutePosition(), 1);
    ASSERT_TRUE(rs_.SetField(1, std::string("Renamed")));
    ASSERT_TRUE(rs_.MoveNext());
    EXPECT_EQ(Query("SELECT name FROM People WHERE id = 1"), "Renamed");

    ASSERT_TRUE(rs_.SetField(2, int64_t{99}));
    ASSERT_TRUE(rs_.CancelUpdate());
    EXPECT_EQ(*rs_.Field(2), Value(int64_t{2}));
    EXPECT_EQ(Query("SELECT age FROM People WHERE id = 2"), "2");
}

TEST_F(RecordsetTest, ValuesAreBoundNotSpliced) {
    // The table name contains one double quote, written doubled inside an SQL identifier. Open
    // below gets the plain name, so the recordset has to do that doubling itself.
    Sql("CREATE TABLE \"odd \"\"name\" (t TEXT)");
    Recordset odd;
    ASSERT_TRUE(odd.Open(connection_.session(), "odd \"name", SourceKind::Unknown));
    ASSERT_TRUE(odd.Updatable());
    // Pasted into an INSERT statement, this text would close the string and drop People. Bound as
    // a value it is stored unchanged, which the two queries below check.
    const std::string text = "x'); DROP TABLE People; --";
    ASSERT_TRUE(odd.AddNew());
    ASSERT_TRUE(odd.SetField(0, text));
    ASSERT_TRUE(odd.Update());
    EXPECT_EQ(Query("SELECT t FROM \"odd \"\"name\""), text);
    EXPECT_EQ(Query("SELECT count(*) FROM sqlite_master WHERE name = 'People'"), "1");
}

TEST_F(RecordsetTest, ARollbackTakesBackAddedRowsAndBringsBackDeletedOnes) {
    AddPeople(3);
    Open();
    ASSERT_TRUE(rs_.MoveLast());
    ASSERT_TRUE(connection_.BeginTrans());
    // Deleting P3 leaves 2 as the largest id, so SQLite gives id 3 to the temporary row added
    // below. The count is thus 3 both before and after the rollback, and it is the name read at
    // the end that shows which row is there.
    ASSERT_TRUE(rs_.Delete(kAffectCurrent));
    ASSERT_TRUE(rs_.MoveFirst());
    ASSERT_TRUE(rs_.AddNew());
    ASSERT_TRUE(rs_.SetField(1, std::string("temporary")));
    ASSERT_TRUE(rs_.Update());
    EXPECT_EQ(*rs_.RecordCount(), 3);
    ASSERT_TRUE(rs_.MoveFirst());
    ASSERT_TRUE(rs_.MoveNext());
    ASSERT_TRUE(connection_.RollbackTrans());
    EXPECT_EQ(*rs_.RecordCount(), 3);
    EXPECT_EQ(Name(), "P2") << "the current row stays current";
    ASSERT_TRUE(rs_.MoveLast());
    EXPECT_EQ(Name(), "P3");
}

TEST_F(RecordsetTest, ReadingOnInBlocksSeesEveryRowAndRowsOthersDeleted) {
    // Three full blocks and five more rows, so the walk crosses block borders and ends in a partly
    // filled block. Row 70 exists only if kBlockRows is at least 22, since 3 * 22 + 5 = 71 but 3 *
    // 21 + 5 = 68.
    const int n = 3 * static_cast<int>(Recordset::kBlockRows) + 5;
    AddPeople(n);
    Open();
    // Deleted after Open through the other connection: the recordset keeps a place for the row, so
    // later positions do not shift, and reading it reports kErrRowDeleted.
    Sql("DELETE FROM People WHERE age = 70");
    for (int i = 1; i <= n; ++i) {
        if (i == 70)
            EXPECT_EQ(Name(), "error " + std::to_string(kErrRowDeleted));
        else
            ASSERT_EQ(Name(), "P" + std::to_string(i));
        ASSERT_TRUE(rs_.MoveNext());
    }
    EXPECT_TRUE(*rs_.Eof());
    for (int i = n; i >= 1; --i) {
        ASSERT_TRUE(rs_.MovePrevious());
        if (i != 70) {
            ASSERT_EQ(Name(), "P" + std::to_string(i));
        }
    }
    ASSERT_TRUE(rs_.MovePrevious());
    EXPECT_TRUE(*rs_.Bof());
}

TEST_F(RecordsetTest, AQueryGivesReadOnlyRowsWithOrdinalBookmarks) {
    AddPeople(4);
    Open("SELECT name, age * 2 AS twice FROM People WHERE age > 1 ORDER BY age DESC");
    EXPECT_FALSE(rs_.Updatable());
    EXPECT_EQ(*rs_.RecordCount(), 3);
    EXPECT_EQ(rs_.Columns()[1].name, "twice");
    EXPECT_EQ(rs_.Columns()[1].type, FieldType::Variant);
    EXPECT_EQ(*rs_.Field(0), Value(std::string("P4")));
    ASSERT_TRUE(rs_.MoveLast());
    // Ages 4, 3 and 2 pass the filter, in that order. A query's rows are marked by ordinal, so the
    // last one has bookmark 3 although it is P2 with id 2, and twice is 2 * 2 = 4.
    EXPECT_EQ(*rs_.Bookmark(), 3);
    EXPECT_EQ(*rs_.Field(1), Value(int64_t{4}));
    ASSERT_TRUE(rs_.SetBookmark(1));
    EXPECT_EQ(*rs_.Field(0), Value(std::string("P4")));
    EXPECT_EQ(Code(rs_.AddNew()), kErrNotUpdatable);
    EXPECT_EQ(Code(rs_.SetField(0, std::string("x"))), kErrNotUpdatable);
    EXPECT_EQ(Code(rs_.Delete(kAffectCurrent)), kErrNotUpdatable);

    Recordset bad;
    Status s = bad.Open(connection_.session(), "SELECT * FROM Nowhere", SourceKind::Unknown);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().code, kErrCommand);
    EXPECT_FALSE(bad.IsOpen());

    // Neither a query nor a table name is cut at a NUL.
    for (SourceKind kind : {SourceKind::Unknown, SourceKind::Query, SourceKind::Table}) {
        // The length is given because constructing from a C string would stop at the NUL. A source
        // cut there would be a valid query on People, so opening it would succeed and lose the
        // WHERE.
        s = bad.Open(connection_.session(), std::string("SELECT * FROM People\0 WHERE id = 1", 35),
                     kind);
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error().code, kErrInvalidArgument);
        s = bad.Open(connection_.session(), std::string("People\0", 7), kind);
        ASSERT_FALSE(s);
        EXPECT_FALSE(bad.IsOpen());
    }
}

// A source named without a statement: a table (its name in any case), a
// view (read as its query), or neither, which fails naming it rather than
// as SQL that does not parse.
struct NamedSource {
    const char* source;
    // Decides how source is taken: "Clients" is a missing table as Unknown or Table, but as Query
    // it is SQL that fails with kErrCommand.
    SourceKind kind;
    long code;       // 0: it opens
    bool updatable;  // when it opens
};

class NamedSourceTest : public RecordsetTest, public ::testing::WithParamInterface<NamedSource> {};

TEST_P(NamedSourceTest, OpensWhatTheNameStandsForOrSaysItIsNotThere) {
    AddPeople(3);
    Sql("CREATE VIEW Adults AS SELECT name FROM People WHERE age > 1");
    const NamedSource& c = GetParam();

    Status s = rs_.Open(connection_.session(), c.source, c.kind);

    ASSERT_EQ(Code(s), c.code);
    if (c.code == kErrNoSuchTable) {
        EXPECT_EQ(s.error().message,
                  std::string("The database engine cannot find the input table or query '") +
                      c.source + "'. Make sure it exists and that its name is spelled correctly.");
    }
    if (c.code != 0) return;
    EXPECT_EQ(rs_.Updatable(), c.updatable);
    EXPECT_GE(*rs_.RecordCount(), 1);
}

// Names match in any case, for tables and views alike. "Order Lines" contains a blank but is
// opened as a Table, so it is reported as a missing name and not parsed as SQL.
INSTANTIATE_TEST_SUITE_P(
    Sources, NamedSourceTest,
    ::testing::Values(NamedSource{"people", SourceKind::Unknown, 0, true},
                      NamedSource{"PEOPLE", SourceKind::Table, 0, true},
                      NamedSource{"adults", SourceKind::Unknown, 0, false},
                      NamedSource{"Adults", SourceKind::Table, 0, false},
                      NamedSource{"Clients", SourceKind::Unknown, kErrNoSuchTable, false},
                      NamedSource{"Clients", SourceKind::Table, kErrNoSuchTable, false},
                      NamedSource{"Order Lines", SourceKind::Table, kErrNoSuchTable, false},
                      // Text that is a statement stays one, with the engine's own message.
                      NamedSource{"SELECT * FROM Clients", SourceKind::Unknown, kErrCommand, false},
                      NamedSource{"Clients", SourceKind::Query, kErrCommand, false}));

TEST_F(RecordsetTest, EveryCallOnAClosedRecordsetOrConnectionFails) {
    AddPeople(1);
    Open();
    // Closing the connection makes reads and moves on the open recordset fail, but the recordset
    // itself still has to be closed and accepts that once.
    ASSERT_TRUE(connection_.Close());
    EXPECT_EQ(Code(rs_.MoveFirst()), kErrObjectClosed);
    EXPECT_EQ(Code(rs_.Field(0)), kErrObjectClosed);
    ASSERT_TRUE(rs_.Close());
    EXPECT_EQ(Code(rs_.Close()), kErrObjectClosed);
    EXPECT_EQ(Code(rs_.Bof()), kErrObjectClosed);
    EXPECT_EQ(Code(rs_.Open(connection_.session(), "People", SourceKind::Table)), kErrObjectClosed);
}

}  // namespace
}  // namespace platform::data
