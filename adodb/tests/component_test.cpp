// ADODB.Connection and ADODB.Recordset as a host sees them: registered by the
// registration tool, created by their programmatic names and called
// late-bound over a real database file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "host/classes.h"
#include "host/conformance/conformance.h"
#include "host/data_source.h"
#include "host/events.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"

namespace adodb {
namespace {

using host::ComPtr;
using host::IDispatch;
using host::Variant;
using host::conformance::Conformance;

std::string BuildPath(const std::string& relative) {
    return std::string(SUITE_BUILD_DIR) + "/" + relative;
}

// The ids and member numbers are written out here and not taken from the library, so that an
// accidental change to them fails the test.
host::conformance::ComponentCase ConnectionCase() {
    host::conformance::ComponentCase c;
    c.name = "Connection";
    c.library = "lib/adodb.dll";
    c.progId = u"ADODB.Connection";
    c.clsid = host::Guid("{B293D2B5-865D-4ADB-BBCD-80101A5B1015}");
    c.members = {
        {u"ConnectionString", 0}, {u"State", 1},       {u"Open", 2},          {u"Close", 3},
        {u"BeginTrans", 4},       {u"CommitTrans", 5}, {u"RollbackTrans", 6}, {u"Execute", 7}};
    return c;
}

// The member numbers must match those in RecordsetObject::Interface, including the single id 7 for
// reading and assigning ActiveConnection.
host::conformance::ComponentCase RecordsetCase() {
    host::conformance::ComponentCase c;
    c.name = "Recordset";
    c.library = "lib/adodb.dll";
    c.progId = u"ADODB.Recordset";
    c.clsid = host::Guid("{EF316A70-9600-4C73-B8A5-95B22FBC467A}");
    c.members = {{u"Fields", 0},        {u"State", 1},
                 {u"Open", 2},          {u"Close", 3},
                 {u"BOF", 4},           {u"EOF", 5},
                 {u"Bookmark", 6},      {u"ActiveConnection", 7},
                 {u"RecordCount", 8},   {u"AbsolutePosition", 9},
                 {u"EditMode", 10},     {u"MoveFirst", 11},
                 {u"MoveLast", 12},     {u"MoveNext", 13},
                 {u"MovePrevious", 14}, {u"AddNew", 15},
                 {u"Update", 16},       {u"CancelUpdate", 17},
                 {u"Cancel", 18},       {u"Delete", 19},
                 {u"UpdateBatch", 20}};
    // The events a sink can expect from the class's source interface; raiseEvent below gives the
    // suite a way to provoke some of them without a database.
    c.events = {u"WillChangeRecord", u"RecordChangeComplete", u"WillMove", u"MoveComplete"};
    // A move of a closed recordset fails, but is announced all the same.
    c.raiseEvent = [](IDispatch* rs) { (void)host::CallMethod(rs, u"MoveFirst"); };
    return c;
}

INSTANTIATE_TEST_SUITE_P(Adodb, Conformance, ::testing::Values(ConnectionCase(), RecordsetCase()),
                         host::conformance::CaseName);

// Each test starts from a fresh table of three rows, an open connection and a recordset open on
// that table and standing on its first row. All calls go by name, as a script's would.
class Component : public ::testing::Test {
  protected:
    void SetUp() override {
        // Registration runs in a process of its own, and its exit code is checked, since Create
        // below finds the classes by the names it registers.
        platform::Result<platform::Process> p = platform::Process::Start(
            BuildPath("bin/regsvr32") + " /s " + BuildPath("lib/adodb.dll"));
        ASSERT_TRUE(p);
        ASSERT_EQ(p->Wait(), 0);
        path_ = platform::PlatformRoot() + "/shop.db";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
        // The columns serve particular checks: the unique title provokes the duplicate error, the
        // REAL price receives text, and the BOOLEAN column must come back as a Boolean although it
        // stores 1 and 0.
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE Items (id INTEGER PRIMARY KEY, title TEXT UNIQUE, "
                               "price REAL, stocked BOOLEAN);"
                               "INSERT INTO Items VALUES (1, 'Pen', 1.5, 1), (2, 'Ink', 4, 0), "
                               "(3, 'Pad', 2.25, 1);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // The table is made with SQLite directly, and this handle is closed before the component
        // opens the file, so the tests see only what the component itself does.
        sqlite3_close(db);
        conn_ = Create(u"ADODB.Connection");
        ASSERT_TRUE(conn_);
        ASSERT_TRUE(Call(conn_, u"Open", {Variant(platform::Utf8ToUtf16("Data Source=" + path_))}));
        rs_ = Create(u"ADODB.Recordset");
        // The source is a table name with no Options, so the recordset has to recognise it as a
        // table by itself.
        ASSERT_TRUE(Call(rs_, u"Open", {Variant(u"Items"), Variant(conn_)}));
    }

    // A class that cannot be created gives a null pointer, which the caller is to assert on.
    static ComPtr<IDispatch> Create(std::u16string_view progId) {
        host::Result<ComPtr<IDispatch>> made = host::CreateObject(progId);
        return made ? *made : ComPtr<IDispatch>();
    }
    static host::Result<Variant> Call(const ComPtr<IDispatch>& o, std::u16string_view name,
                                      std::vector<Variant> args = {}) {
        return host::CallMethod(o.get(), name, std::move(args));
    }
    static host::Result<Variant> Get(const ComPtr<IDispatch>& o, std::u16string_view name,
                                     std::vector<Variant> args = {}) {
        return host::GetProperty(o.get(), name, std::move(args));
    }
    // The Field object of the recordset named or numbered by `index`.
    ComPtr<IDispatch> Field(Variant index) {
        host::Result<Variant> fields = Get(rs_, u"Fields");
        EXPECT_TRUE(fields);
        host::Result<Variant> field = Get(fields->Dispatch(), u"Item", {index});
        EXPECT_TRUE(field);
        return field ? field->Dispatch() : ComPtr<IDispatch>();
    }
    // A failed read turns into text such as "error 3021", so that a comparison in a test prints
    // the number on a mismatch.
    Variant Value(std::u16string_view name) {
        host::Result<Variant> v = Get(Field(Variant(name)), u"Value");
        return v ? *v
                 : Variant(u"error " + platform::Utf8ToUtf16(std::to_string(v.error().number)));
    }

    std::string path_;
    ComPtr<IDispatch> conn_;
    ComPtr<IDispatch> rs_;
};

TEST_F(Component, AHostReadsMovesAndKeepsItsPlaceByBookmark) {
    EXPECT_EQ(*Get(rs_, u"RecordCount"), Variant(int32_t{3}));
    EXPECT_EQ(*Get(rs_, u"BOF"), Variant(false));
    EXPECT_EQ(Value(u"title"), Variant(u"Pen"));
    EXPECT_EQ(Value(u"stocked"), Variant(true));
    // Ordinals start at 0, so 2 is the third column. The object is kept across the MoveNext below
    // to show that it reads the row current at that time.
    ComPtr<IDispatch> price = Field(Variant(int32_t{2}));
    EXPECT_EQ(*Get(price, u"Name"), Variant(u"price"));
    EXPECT_EQ(*Get(price, u"Type"), Variant(int32_t{5}));
    ASSERT_TRUE(Call(rs_, u"MoveNext"));
    EXPECT_EQ(*Get(price, u"Value"), Variant(4.0)) << "a field follows the current row";
    // Taken on the second row, Ink. After moving to the last row, setting it must lead back there.
    host::Result<Variant> mark = Get(rs_, u"Bookmark");
    ASSERT_TRUE(mark);
    ASSERT_TRUE(Call(rs_, u"MoveLast"));
    EXPECT_EQ(*Get(rs_, u"AbsolutePosition"), Variant(int32_t{3}));
    ASSERT_TRUE(host::PutProperty(rs_.get(), u"Bookmark", *mark));
    EXPECT_EQ(Value(u"title"), Variant(u"Ink"));
    ASSERT_TRUE(Call(rs_, u"MoveLast"));
    // Stepping past the last row succeeds and sets EOF; only reading a value there is an error.
    ASSERT_TRUE(Call(rs_, u"MoveNext"));
    EXPECT_EQ(*Get(rs_, u"EOF"), Variant(true));

    // Row ids past 2^53 are as far apart as ids go, yet each bookmark finds
    // its own row.
    ASSERT_TRUE(Call(conn_, u"Execute",
                     {Variant(u"INSERT INTO Items (id, title) VALUES (9007199254740992, 'Far'), "
                              u"(9007199254740993, 'Farther')")}));
    // The open recordset does not take in the two new rows, so it is closed and opened again.
    ASSERT_TRUE(Call(rs_, u"Close"));
    ASSERT_TRUE(Call(rs_, u"Open", {Variant(u"Items"), Variant(conn_)}));
    ASSERT_TRUE(Call(rs_, u"MoveLast"));
    // The last row has id 9007199254740993, one past 2^53, so its bookmark must travel as text. As
    // a Double it would be equal to that of the row before, and the title found below would be
    // Far.
    host::Result<Variant> far = Get(rs_, u"Bookmark");
    ASSERT_TRUE(far);
    ASSERT_TRUE(Call(rs_, u"MoveFirst"));
    ASSERT_TRUE(host::PutProperty(rs_.get(), u"Bookmark", *far));
    EXPECT_EQ(Value(u"title"), Variant(u"Farther"));
    ASSERT_TRUE(Call(rs_, u"MoveLast"));
    // Leaves the recordset past its end, so that the next read has no current row.
    ASSERT_TRUE(Call(rs_, u"MoveNext"));

    host::Result<Variant> none = Get(Field(Variant(u"title")), u"Value");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().number, 3021);
    // The status is 0x800A0000 plus the number: 3021 is 0xBCD.
    EXPECT_EQ(none.error().scode, static_cast<host::HRESULT>(0x800A0BCD));
    EXPECT_EQ(none.error().description,
              u"Either BOF or EOF is True, or the current record has been deleted. Requested "
              u"operation requires a current record.");
    host::Result<Variant> fields = Get(rs_, u"Fields");
    host::Result<Variant> missing = Get(fields->Dispatch(), u"Item", {Variant(u"nope")});
    ASSERT_FALSE(missing);
    // An unknown column name gives the number for an item not found in the collection.
    EXPECT_EQ(missing.error().number, 3265);
}

TEST_F(Component, AHostAddsEditsAndDeletesInATransaction) {
    // BeginTrans returns the nesting level, 1 for the outermost transaction.
    ASSERT_EQ(*Call(conn_, u"BeginTrans"), Variant(int32_t{1}));
    ASSERT_TRUE(Call(rs_, u"AddNew"));
    EXPECT_EQ(*Get(rs_, u"EditMode"), Variant(int32_t{2}));
    // Pen already exists in the unique column, so the Update that follows must fail with the
    // duplicate number 3022.
    ASSERT_TRUE(host::PutProperty(Field(Variant(u"title")).get(), u"Value", Variant(u"Pen")));
    host::Result<Variant> duplicate = Call(rs_, u"Update");
    ASSERT_FALSE(duplicate);
    EXPECT_EQ(duplicate.error().number, 3022);
    // The failed Update has left the new row pending. Correcting the title is enough, with no
    // second AddNew.
    ASSERT_TRUE(host::PutProperty(Field(Variant(u"title")).get(), u"Value", Variant(u"Clip")));
    ASSERT_TRUE(host::PutProperty(Field(Variant(u"price")).get(), u"Value", Variant(u"0.5")));
    ASSERT_TRUE(Call(rs_, u"Update"));
    EXPECT_EQ(Value(u"price"), Variant(0.5)) << "text stored in a REAL column reads as a number";
    ASSERT_TRUE(Call(rs_, u"MoveFirst"));
    // Called without an argument, Delete takes its default and removes the current row alone,
    // which is Pen after MoveFirst.
    ASSERT_TRUE(Call(rs_, u"Delete"));
    // No edit is pending at this point, and the call must succeed all the same.
    ASSERT_TRUE(Call(rs_, u"UpdateBatch"));
    ASSERT_TRUE(Call(conn_, u"CommitTrans"));

    Variant affected;
    // The inner query orders by id, so the joined text shows the final state in one value: Pen is
    // gone and Clip comes last.
    host::Result<Variant> counted =
        Call(conn_, u"Execute",
             {Variant(u"SELECT group_concat(title) FROM (SELECT title FROM Items ORDER BY id)"),
              Variant::ByRef(&affected)});
    ASSERT_TRUE(counted);
    ComPtr<IDispatch> query = counted->Dispatch();
    host::Result<Variant> fields = Get(query, u"Fields");
    host::Result<Variant> first = Get(fields->Dispatch(), u"Item", {Variant(int32_t{0})});
    EXPECT_EQ(platform::Utf16ToUtf8(Get(first->Dispatch(), u"Value")->Str()), "Ink,Pad,Clip");
    host::Result<Variant> readOnly = Call(query, u"AddNew");
    ASSERT_FALSE(readOnly);
    // The row of an aggregate query has no table row behind it, so adding to it is refused with
    // 3251.
    EXPECT_EQ(readOnly.error().number, 3251);

    ASSERT_TRUE(Call(conn_, u"Execute",
                     {Variant(u"UPDATE Items SET price = price * 2"), Variant::ByRef(&affected)}));
    // Three rows began, one was added and one deleted, so the update changes three. The count
    // comes back through the reference passed as the second argument.
    EXPECT_EQ(affected, Variant(int32_t{3}));
}

TEST_F(Component, ARecordsetKeepsItsConnectionOrMakesOneFromAString) {
    host::Result<Variant> active = Get(rs_, u"ActiveConnection");
    ASSERT_TRUE(active);
    // Compares pointers: the recordset must return the same connection object, not a copy of it.
    EXPECT_EQ(active->Dispatch(), conn_);

    ComPtr<IDispatch> own = Create(u"ADODB.Recordset");
    // Option 2 declares the source to be a table. The connection is given as a string, so the
    // recordset has to open one of its own.
    ASSERT_TRUE(Call(own, u"Open",
                     {Variant(u"Items"), Variant(platform::Utf8ToUtf16("Data Source=" + path_)),
                      Variant::Missing(), Variant::Missing(), Variant(int32_t{2})}));
    host::Result<Variant> made = Get(own, u"ActiveConnection");
    ASSERT_TRUE(made);
    EXPECT_EQ(*Get(made->Dispatch(), u"State"), Variant(int32_t{1}));

    ComPtr<IDispatch> stranger = Create(u"ADODB.Recordset");
    ComPtr<IDispatch> other = Create(u"ADODB.Recordset");
    // A recordset is a valid dispatch object but no connection of this library, so it is refused
    // as an invalid argument, 3001.
    host::Result<Variant> wrong = Call(other, u"Open", {Variant(u"Items"), Variant(stranger)});
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().number, 3001);

    // Closing the connection closes the recordsets open on it too, so the move below reports a
    // closed object.
    ASSERT_TRUE(Call(conn_, u"Close"));
    host::Result<Variant> closed = Call(rs_, u"MoveNext");
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error().number, 3704);
    EXPECT_EQ(closed.error().description, u"Operation is not allowed when the object is closed.");
}

// The events bound controls follow: each names its reason, each Complete
// event its outcome, and a sink that cancels a Will event stops the
// operation.
TEST_F(Component, ARecordsetAnnouncesMovesAndChangesAndHonoursACancel) {
    std::vector<std::string> log;
    // The sink writes this into each WillMove. It is captured by reference, so changing it further
    // down alters the sink's answer without connecting another.
    int32_t answer = host::adStatusOK;
    auto sink = host::MakeObject<host::EventSink>(host::RecordsetEvents());
    // The status arrives by reference, so it is dereferenced before the conversion.
    auto number = [](const Variant& v) { return std::to_string(*host::ToI4(v.Deref())); };
    sink->On(u"WillMove", [&](std::span<Variant> a) {
        log.push_back("WillMove " + number(a[0]));
        // Writes into the recordset's own status variable, the same way a script handler's
        // assignment to the argument would.
        ASSERT_TRUE(a[1].AssignThrough(Variant(answer)));
        EXPECT_EQ(a[2].Dispatch(), rs_);
    });
    sink->On(u"MoveComplete", [&](std::span<Variant> a) {
        log.push_back("MoveComplete " + number(a[0]) + " " + number(a[2]));
    });
    sink->On(u"WillChangeRecord",
             [&](std::span<Variant> a) { log.push_back("WillChangeRecord " + number(a[0])); });
    sink->On(u"RecordChangeComplete", [&](std::span<Variant> a) {
        // The status is the fourth argument here, after reason, record count and error object; in
        // MoveComplete it is the third.
        log.push_back("RecordChangeComplete " + number(a[0]) + " " + number(a[3]));
    });
    ASSERT_TRUE(host::Advise(rs_.get(), host::RecordsetEvents().iid, sink->Unknown()));

    ASSERT_TRUE(Call(rs_, u"MoveNext"));
    // A bookmark is a plain Double for small row ids, so 3.0 leads to the row with id 3, Pad.
    ASSERT_TRUE(host::PutProperty(rs_.get(), u"Bookmark", Variant(3.0)));
    ASSERT_TRUE(Call(rs_, u"AddNew"));
    ASSERT_TRUE(Call(rs_, u"CancelUpdate"));
    // Assigning a field starts an edit but leaves no line in the log; the change is announced at
    // Update.
    ASSERT_TRUE(host::PutProperty(Field(Variant(u"price")).get(), u"Value", Variant(9.5)));
    ASSERT_TRUE(Call(rs_, u"Update"));
    // The data layer refuses this AffectRecords value. The Will event has gone out by then, so the
    // Complete event must follow and carry the failure.
    ASSERT_FALSE(Call(rs_, u"Delete", {Variant(int32_t{2})}));
    // The first number is the reason: 13 MoveNext, 10 a bookmark move, 1 AddNew, 5 an undone
    // AddNew, 3 Update, 2 Delete. The second, in the Complete events, is the outcome: 1 for
    // success and 2 for errors, as in the last entry.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "WillMove 13", "MoveComplete 13 1", "WillMove 10", "MoveComplete 10 1",
                       "WillChangeRecord 1", "RecordChangeComplete 1 1", "WillChangeRecord 5",
                       "RecordChangeComplete 5 1", "WillChangeRecord 3", "RecordChangeComplete 3 1",
                       "WillChangeRecord 2", "RecordChangeComplete 2 2"}));

    // From here on the sink cancels each move it is asked about.
    answer = host::adStatusCancel;
    host::Result<Variant> cancelled = Call(rs_, u"MoveFirst");
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().number, 3712);
    EXPECT_EQ(cancelled.error().description, u"Operation has been cancelled by the user.");
    // Pad is the row the bookmark led to. Had MoveFirst run in spite of the cancel, the title
    // would be Pen.
    EXPECT_EQ(Value(u"title"), Variant(u"Pad")) << "the cancelled move did not happen";
    EXPECT_EQ(log.back(), "WillMove 12") << "no MoveComplete after a cancel";
}

}  // namespace
}  // namespace adodb
