// The mail control as a host uses it: created through the registry after
// registration, started on a work directory, its failures in "log.txt" of
// the current directory, the store saved when a started control ends (and
// only then), its events through the connection point, the composer it
// hands out, its fixed size and picture, and the hosting contract.
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/classes.h"
#include "host/conformance/conformance.h"
#include "host/events.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "postdesk/tests/loopback.h"
#include "postdesk/tests/store_fixture.h"
#include "runtime/tests/golden.h"
#include "runtime/tests/placed_control.h"

namespace postdesk {
namespace {

namespace fs = std::filesystem;
using host::ComPtr;
using host::IDispatch;
using host::Variant;
using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;

constexpr char16_t kProgId[] = u"PostDesk1.PostDesk";

// A port on 127.0.0.1 where nothing listens: bound, never listening.
class ClosedPort {
  public:
    ClosedPort() : fd_(LoopbackSocket(port_, false)) {}
    // Closing the socket gives the port up, so the object has to live for as long as a test counts
    // on the connection being refused.
    ~ClosedPort() { ::close(fd_); }
    std::string port() const { return std::to_string(port_); }

  private:
    // Must stay declared before fd_. Members are initialised in this order, so the 0 is stored
    // first and LoopbackSocket, called for fd_, then sets the port; the other way round the 0
    // would overwrite it.
    uint16_t port_ = 0;
    int fd_;
};

// The control's events, one line each, in the order they came.
class Events {
  public:
    // Asks the control's own class description for its default event interface and sets a handler
    // for each event listed there. An event added to the control is thus recorded without a change
    // here.
    explicit Events(IDispatch* control) {
        const host::CoClassInfo* cls =
            ComPtr<IDispatch>(control).As<host::IProvideClassInfo>()->GetClassInfo();
        sink_ = host::MakeObject<host::EventSink>(*cls->defaultSource);
        for (const host::MemberInfo& event : cls->defaultSource->members) {
            std::u16string name = event.name;
            // The name is captured by value because the variable ends with each round of the loop.
            // `this` is captured too, so the object must stay in place while the sink can still be
            // called.
            sink_->On(name, [this, name](std::span<Variant> args) {
                std::string line = Utf16ToUtf8(name);
                // An argument may arrive by reference, hence Deref. An event with one argument
                // gives a line like "WinsockError WSAECONNREFUSED".
                for (Variant& arg : args) line += " " + Utf16ToUtf8(arg.Deref().Str());
                seen.push_back(line);
            });
        }
        // Connects last, when every handler is in place.
        EXPECT_TRUE(host::Advise(control, cls->defaultSource->iid, sink_->Unknown()));
    }
    // Open to the tests, which clear it between two exchanges.
    std::vector<std::string> seen;

  private:
    ComPtr<host::EventSink> sink_;
};

// Each test in a fresh folder that is also the current directory, where
// the error log goes.
class ControlTest : public WorkDirectoryTest {
  protected:
    void SetUp() override {
        WorkDirectoryTest::SetUp();
        // Must be read before the change of directory on the next line, since TearDown returns to
        // it.
        oldDirectory_ = fs::current_path();
        fs::current_path(dir_);
        // The tests create the control by its ProgID, which works only once the library is
        // registered.
        ASSERT_EQ(host::testing::RunRegsvr32(host::testing::BuildPath("lib/PostDesk.ocx")), 0);
    }
    void TearDown() override {
        // Leaves the test's folder before the base class finishes with it, so that the next test
        // starts from the directory this one found.
        fs::current_path(oldDirectory_);
        WorkDirectoryTest::TearDown();
    }

    // A failed creation is recorded and gives null, which the caller has to expect.
    static ComPtr<IDispatch> NewControl() {
        host::Result<ComPtr<IDispatch>> created = host::CreateObject(kProgId);
        EXPECT_TRUE(created);
        return created ? *created : nullptr;
    }
    // A failed read is recorded against the member's name and gives an empty Variant, so the test
    // runs on to its next check.
    static Variant Get(IDispatch* object, const char16_t* name, std::vector<Variant> args = {}) {
        host::Result<Variant> value = host::GetProperty(object, name, std::move(args));
        EXPECT_TRUE(value) << Utf16ToUtf8(name);
        return value ? *value : Variant();
    }
    // For members whose result does not matter. On failure the message shows the control's own
    // error text.
    static void Call(IDispatch* object, const char16_t* name, std::vector<Variant> args = {}) {
        host::Result<Variant> done = host::CallMethod(object, name, std::move(args));
        EXPECT_TRUE(done) << Utf16ToUtf8(name) << ": "
                          << (done ? "" : Utf16ToUtf8(done.error().description));
    }
    // Adds an account reached on 127.0.0.1; returns it.
    static ComPtr<IDispatch> AddAccount(IDispatch* control, const char16_t* name) {
        // Add goes through Get because the new account is needed and Call drops its result. The
        // Accounts object is a temporary that lives until the end of this statement, long enough
        // for the raw pointer passed on.
        ComPtr<IDispatch> account =
            Get(Get(control, u"Accounts").Dispatch().get(), u"Add").Dispatch();
        EXPECT_TRUE(account);
        // Both servers are on the local machine, so no test leaves it. The ports come from
        // environment variables where a test needs them.
        for (const char16_t* server : {u"popServer", u"smtpServer"})
            EXPECT_TRUE(host::PutProperty(account.get(), server, Variant(u"127.0.0.1")));
        EXPECT_TRUE(host::PutProperty(account.get(), u"AccountName", Variant(name)));
        EXPECT_TRUE(host::PutProperty(account.get(), u"EmailAdress", Variant(u"me@example.org")));
        return account;
    }
    std::string Log() const { return ReadFile("log.txt"); }

    fs::path oldDirectory_;
};

// `use` touches one member of a control that was never started, and `logged` is how that member
// names itself in the log.
struct NotStartedCase {
    const char* name;
    std::function<Variant(IDispatch*)> use;
    std::string logged;
};

class NotStartedTest : public ControlTest, public ::testing::WithParamInterface<NotStartedCase> {};

TEST_P(NotStartedTest, LogsAndGivesNothing) {
    ComPtr<IDispatch> control = NewControl();
    Variant result = GetParam().use(control.get());
    // The whole log is compared, so creating the control must not have written anything and the
    // member must write exactly one line.
    EXPECT_EQ(Log(), GetParam().logged + " failed: Control not started\r\n");
    // A member that gives an object gives a null one, and a text member gives "". The two methods
    // have no result to check.
    if (result.vt() == host::VT_DISPATCH) {
        EXPECT_EQ(result.Dispatch(), nullptr);
    }
    if (result.vt() == host::VT_BSTR) {
        EXPECT_EQ(result.Str(), u"");
    }
    // Dropping the last reference ends the control, which is the moment a started one would save
    // its store.
    control = nullptr;
    EXPECT_FALSE(Exists("PostDesk.pks")) << "a control never started writes no store";
}

// Each lambda dereferences the host's result directly: using a control before Start is not an
// error for the caller, only a line in the log.
INSTANTIATE_TEST_SUITE_P(
    Members, NotStartedTest,
    ::testing::Values(
        NotStartedCase{"Folders", [](IDispatch* c) { return *host::GetProperty(c, u"Folders"); },
                       "Property Folders"},
        NotStartedCase{"Accounts", [](IDispatch* c) { return *host::GetProperty(c, u"Accounts"); },
                       "Property Accounts"},
        NotStartedCase{"WorkDirectory",
                       [](IDispatch* c) { return *host::GetProperty(c, u"WorkDirectory"); },
                       "Property WorkDirectory"},
        NotStartedCase{"DownloadMails",
                       [](IDispatch* c) {
                           return *host::CallMethod(c, u"DownloadMails", {Variant(int16_t{1})});
                       },
                       "Sub DownloadMails"},
        NotStartedCase{
            "SendMails",
            [](IDispatch* c) { return *host::CallMethod(c, u"SendMails", {Variant(int16_t{1})}); },
            "Sub SendMails"}),
    [](const ::testing::TestParamInfo<NotStartedCase>& info) { return info.param.name; });

// "mail" does not exist beforehand, so Start has to make it. The path is given without a final
// backslash and read back with one.
TEST_F(ControlTest, StartMakesTheFolderWithTheStandardFoldersAndEndsItsPathInABackslash) {
    ComPtr<IDispatch> control = NewControl();
    std::u16string given = Utf8ToUtf16(Path("mail"));
    Call(control.get(), u"Start", {Variant(given)});
    EXPECT_EQ(Get(control.get(), u"WorkDirectory").Str(), given + u"\\");
    ComPtr<IDispatch> folders = Get(control.get(), u"Folders").Dispatch();
    ASSERT_TRUE(folders);
    EXPECT_EQ(Get(folders.get(), u"Count").I2(), 3);
    for (const char* file : {"mail/Inbox.pkf", "mail/Outbox.pkf", "mail/Sent mails.pkf"})
        EXPECT_TRUE(Exists(file)) << file;
    EXPECT_FALSE(Exists("log.txt"));

    // The store is saved when the started control ends, with what was added.
    AddAccount(control.get(), u"home");
    // The file is written only when the control ends, so the reference has to go before the file
    // is read.
    control = nullptr;
    std::string saved = ReadFile("mail/PostDesk.pks");
    // The length 6 is given because the text contains a NUL, at which a plain literal would stop.
    EXPECT_EQ(saved.substr(0, 6), std::string("PKSF\x01\x00", 6));
    // In the file the name follows a byte with its length, 4 for "home".
    EXPECT_NE(saved.find("\x04home"), std::string::npos);
}

TEST_F(ControlTest, StartingAgainReplacesTheStoreAndTheOldObjectsKeepTheirs) {
    ComPtr<IDispatch> control = NewControl();
    Call(control.get(), u"Start", {Variant(Utf8ToUtf16(Path("first")))});
    AddAccount(control.get(), u"first");
    // Taken from the first store before the second Start, to show that an object already handed
    // out outlives the replacement.
    ComPtr<IDispatch> oldInbox =
        Get(Get(control.get(), u"Folders").Dispatch().get(), u"Item", {Variant(int16_t{1})})
            .Dispatch();
    // This path already ends in a backslash, and the check below makes sure that no second one is
    // added.
    Call(control.get(), u"Start", {Variant(Utf8ToUtf16(Path("second") + "\\"))});
    EXPECT_EQ(Get(control.get(), u"WorkDirectory").Str(), Utf8ToUtf16(Path("second")) + u"\\");
    // The account added to the first store must not appear in the second.
    EXPECT_EQ(Get(Get(control.get(), u"Accounts").Dispatch().get(), u"Count").I2(), 0);
    EXPECT_EQ(Get(oldInbox.get(), u"Count").I2(), 0) << "the old folder still answers";
    control = nullptr;
    EXPECT_TRUE(Exists("second/PostDesk.pks")) << "the store in use is saved";
    // Starting again does not save the store it replaces. Only the one in use at the end is
    // written.
    EXPECT_FALSE(Exists("first/PostDesk.pks"));
    EXPECT_FALSE(Exists("log.txt"));
}

struct StartFailure {
    const char* name;
    std::string workDir;   // relative to the test's folder; "" stays empty
    std::string accounts;  // written to <workDir>/PostDesk.pks unless empty
    std::string logged;
};

class StartFailureTest : public ControlTest, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(StartFailureTest, IsLoggedAndTheControlCountsAsStarted) {
    const StartFailure& c = GetParam();
    if (!c.accounts.empty()) {
        // The folder is made in advance only for cases that need a damaged store file in it. The
        // others leave it to Start.
        fs::create_directories(Path(c.workDir));
        WriteFile(c.workDir + "/PostDesk.pks", c.accounts);
    }
    ComPtr<IDispatch> control = NewControl();
    Call(control.get(), u"Start",
         {Variant(c.workDir.empty() ? u"" : Utf8ToUtf16(Path(c.workDir)))});
    EXPECT_EQ(Log(), "Sub Start failed: " + c.logged + "\r\n");
    // Started: the members run without "Control not started".
    (void)Get(control.get(), u"Folders");
    EXPECT_EQ(Log(), "Sub Start failed: " + c.logged + "\r\n");
}

// Start makes the last folder of a path but not its parents, so "no/such/folder" fails. The
// EndsEarly file is nine bytes long: its length byte promises a name of four characters and only
// "ho" follows. Its size is given because the content includes a NUL.
INSTANTIATE_TEST_SUITE_P(
    Failures, StartFailureTest,
    ::testing::Values(StartFailure{"EmptyWorkDir", "", "", "Invalid procedure call or argument"},
                      StartFailure{"ParentMissing", "no/such/folder", "", "Path not found"},
                      StartFailure{"WrongMagic", "mail", "PKSX\x00\x00", "file error"},
                      StartFailure{"EndsEarly", "mail", std::string("PKSF\x01\x00\x04ho", 9),
                                   "Input past end of file"}),
    [](const ::testing::TestParamInfo<StartFailure>& info) { return info.param.name; });

TEST_F(ControlTest, AStoreThatCannotBeSavedIsLoggedAtTheEnd) {
    ComPtr<IDispatch> control = NewControl();
    Call(control.get(), u"Start", {Variant(Utf8ToUtf16(Path("mail")))});
    // Switched on after Start, so that making the folder files succeeds and only the save at the
    // end fails. The log line still gets through while it is on.
    platform::testing::FailWritesAfter(0);
    control = nullptr;
    // Turned off again at once, because the switch would otherwise go on to affect later tests.
    platform::testing::FailWritesAfter(-1);
    EXPECT_EQ(Log(), "Sub Termiante failed: Disk full\r\n");
    EXPECT_FALSE(Exists("mail/PostDesk.pks"));
}

// Covers two things at once: which events a refused connection raises, and that the end of one
// control does not shut down sockets another still uses.
TEST_F(ControlTest, EventsOfAnUnreachableServerAndAnotherControlsEndLeavesTheSocketsAlone) {
    ClosedPort closed;
    ::setenv("POSTDESK_POP3_PORT", closed.port().c_str(), 1);
    ::setenv("POSTDESK_SMTP_PORT", closed.port().c_str(), 1);
    ComPtr<IDispatch> control = NewControl();
    Call(control.get(), u"Start", {Variant(Utf8ToUtf16(Path("mail")))});
    AddAccount(control.get(), u"home");
    // A control that was never started ends: the started one's sockets
    // still work.
    NewControl() = nullptr;
    // Connected only now, so that just the exchanges below are recorded.
    Events events(control.get());
    Call(control.get(), u"DownloadMails", {Variant(int16_t{1})});
    EXPECT_EQ(events.seen,
              (std::vector<std::string>{"Connecting", "WinsockError WSAECONNREFUSED"}));

    // The send tries the Outbox's message of the account and stops at the
    // first socket failure.
    ComPtr<IDispatch> creator = Get(control.get(), u"MailCreator").Dispatch();
    ASSERT_TRUE(host::PutProperty(creator.get(), u"AccountIndex", Variant(int16_t{1})));
    Call(creator.get(), u"Compose");
    // Two messages wait in the Outbox, yet the list below has a single Connecting: the second is
    // not tried after the first has failed.
    Call(creator.get(), u"Compose");
    events.seen.clear();
    Call(control.get(), u"SendMails", {Variant(int16_t{1})});
    EXPECT_EQ(events.seen,
              (std::vector<std::string>{"Connecting", "WinsockError WSAECONNREFUSED"}));
    ::unsetenv("POSTDESK_POP3_PORT");
    ::unsetenv("POSTDESK_SMTP_PORT");
    // A refused connection is reported through events alone. The log is for failures of the
    // members themselves.
    EXPECT_FALSE(Exists("log.txt"));
}

// A setting of the exchanges that cannot be used: the exchange is logged
// with the setting named, and does not start.
struct BadSetting {
    const char* name;
    const char* variable;
    const char* value;
    const char16_t* method;
    // Only the start of the log line, up to the error text. That the rest names the variable is
    // checked separately.
    const char* logged;
};

class BadSettingTest : public ControlTest, public ::testing::WithParamInterface<BadSetting> {};

TEST_P(BadSettingTest, IsLogged) {
    const BadSetting& c = GetParam();
    ::setenv(c.variable, c.value, 1);
    ComPtr<IDispatch> control = NewControl();
    Call(control.get(), u"Start", {Variant(Utf8ToUtf16(Path("mail")))});
    AddAccount(control.get(), u"home");
    Events events(control.get());
    // The exchange is where the bad value shows. Start and the changes to the account have already
    // gone through with the variable set.
    Call(control.get(), c.method, {Variant(int16_t{1})});
    ::unsetenv(c.variable);
    EXPECT_TRUE(Log().starts_with(c.logged)) << Log();
    EXPECT_NE(Log().find(c.variable), std::string::npos) << Log();
    // Not even Connecting is raised, so the setting is checked before the exchange begins.
    EXPECT_TRUE(events.seen.empty());
}

// "pop" is no number, "64K" is one with a suffix that is not accepted, and "0" is a number but no
// usable limit. The last case goes through SendMails, so both exchanges are covered.
INSTANTIATE_TEST_SUITE_P(
    Settings, BadSettingTest,
    ::testing::Values(BadSetting{"Pop3Port", "POSTDESK_POP3_PORT", "pop", u"DownloadMails",
                                 "Sub DownloadMails failed: Invalid port"},
                      BadSetting{"MaxLine", "POSTDESK_MAX_LINE", "64K", u"DownloadMails",
                                 "Sub DownloadMails failed: Invalid limit"},
                      BadSetting{"MaxReply", "POSTDESK_MAX_REPLY", "0", u"SendMails",
                                 "Sub SendMails failed: Invalid limit"}),
    [](const ::testing::TestParamInfo<BadSetting>& info) { return info.param.name; });

// The composer is fetched before Start and used after it, which shows that it finds the store the
// control has at that moment.
TEST_F(ControlTest, TheComposerFilesInTheSharedOutboxAndCanBeSwapped) {
    ComPtr<IDispatch> control = NewControl();
    ComPtr<IDispatch> creator = Get(control.get(), u"MailCreator").Dispatch();
    ASSERT_TRUE(creator);
    // Without an account (and before any Start, without an Outbox) the
    // failure reaches the caller.
    host::Result<Variant> early = host::CallMethod(creator.get(), u"Compose");
    ASSERT_FALSE(early);
    EXPECT_EQ(early.error().number, 2);

    Call(control.get(), u"Start", {Variant(Utf8ToUtf16(Path("mail")))});
    AddAccount(control.get(), u"home");
    ASSERT_TRUE(host::PutProperty(creator.get(), u"AccountIndex", Variant(int16_t{1})));
    ASSERT_TRUE(host::PutProperty(creator.get(), u"Recipient", Variant(u"ann@example.org")));
    // Adding a file that does not exist succeeds. The file is first looked for when the message is
    // composed.
    Call(creator.get(), u"AddAttachment", {Variant(u"no such file"), Variant(int16_t{1})});
    host::Result<Variant> failed = host::CallMethod(creator.get(), u"Compose");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().description,
              u"Sub MailCreator.Compose failed: Sub MailCreator.EncodeFileBase64 failed: File "
              u"not found");
    Call(creator.get(), u"Reset");
    // Reset has cleared the account index along with the attachment, so it must be set again
    // before composing.
    ASSERT_TRUE(host::PutProperty(creator.get(), u"AccountIndex", Variant(int16_t{1})));
    Call(creator.get(), u"Compose");
    ComPtr<IDispatch> outbox =
        Get(Get(control.get(), u"Folders").Dispatch().get(), u"Item", {Variant(int16_t{2})})
            .Dispatch();
    // Only the last Compose counts. The two failed ones filed nothing.
    EXPECT_EQ(Get(outbox.get(), u"Count").I2(), 1);
    EXPECT_FALSE(Exists("log.txt")) << "the composer's failures are not the control's";

    // Another control's composer may take this one's place; nothing else.
    ComPtr<IDispatch> other = NewControl();
    ComPtr<IDispatch> theirs = Get(other.get(), u"MailCreator").Dispatch();
    ASSERT_TRUE(host::PutProperty(control.get(), u"MailCreator", Variant(theirs)));
    EXPECT_EQ(Get(control.get(), u"MailCreator").Dispatch(), theirs);
    // A folder is an object as well, but not a composer, so the property refuses it by its class.
    host::Status refused = host::PutProperty(control.get(), u"MailCreator", Variant(outbox));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().number, host::kErrTypeMismatch);
}

// One Move asks for more than the picture's size and one for a width far below it. Both leave the
// control at 480 by 480.
TEST_F(ControlTest, KeepsThePicturesSizeOnAForm) {
    runtimetest::PlacedControl placed("lib/PostDesk.ocx", kProgId, u"PostDesk1");
    placed.hosted().Move(120, 120, 4800, 2160);
    EXPECT_EQ(placed.hosted().Width(), 480);
    EXPECT_EQ(placed.hosted().Height(), 480);
    placed.hosted().Move(120, 120, 15, 9000);
    EXPECT_EQ(placed.hosted().Width(), 480);
    EXPECT_EQ(placed.hosted().Height(), 480);
    runtime::Form& form = placed.form();
    // The control stands at 120, 120 and is 480 wide and high, so a client area of 720 leaves an
    // even margin of 120 on every side. The border is removed before Show, so that no frame gets
    // into the compared picture.
    form.SetClientSize(720, 720);
    form.SetBorderStyle(0);
    form.Show();
    EXPECT_TRUE(runtimetest::MatchesGolden(form.Picture(), "postdesk"));
}

// Describes the control to the host's shared conformance tests: its library, class id, members
// with their dispatch ids, its events, and an action that makes it raise some. An id changed in
// the control has to be changed here too.
host::conformance::ComponentCase PostDeskCase() {
    host::conformance::ComponentCase c{
        "PostDesk",
        "lib/PostDesk.ocx",
        kProgId,
        host::Guid("{D3F1CCA2-787C-492A-BEDE-3B359B1BD9A6}"),
        {{u"MailCreator", static_cast<host::DISPID>(0x40030000u)},
         {u"WorkDirectory", static_cast<host::DISPID>(0x68030002u)},
         {u"Folders", static_cast<host::DISPID>(0x68030001u)},
         {u"Accounts", static_cast<host::DISPID>(0x68030000u)},
         {u"DownloadMails", static_cast<host::DISPID>(0x60030004u)},
         {u"SendMails", static_cast<host::DISPID>(0x60030006u)},
         {u"Start", static_cast<host::DISPID>(0x60030007u)}},
        {},
        {u"WinsockError", u"ResponseError", u"InvalidPassword", u"Connecting", u"Connected",
         u"Login", u"DownloadStart", u"UploadStart", u"Disconnecting", u"Disconnected"},
        // An account on a port where nothing listens: Connecting, then
        // WinsockError.
        [](IDispatch* control) {
            // Static, because the lambda captures nothing and may run for more than one test. The
            // port then stays taken until the process ends.
            static ClosedPort closed;
            ::setenv("POSTDESK_POP3_PORT", closed.port().c_str(), 1);
            // The test's own platform root, removed with it.
            std::u16string dir = Utf8ToUtf16(platform::PlatformRoot() + "/mail");
            (void)host::CallMethod(control, u"Start", {Variant(dir)});
            ComPtr<IDispatch> accounts = host::GetProperty(control, u"Accounts")->Dispatch();
            // The new account is the only one in the fresh store, hence the index 1 passed to
            // DownloadMails below. It needs a server address but no user name, since the
            // connection is refused before any login.
            ComPtr<IDispatch> account = host::CallMethod(accounts.get(), u"Add")->Dispatch();
            (void)host::PutProperty(account.get(), u"popServer", Variant(u"127.0.0.1"));
            (void)host::CallMethod(control, u"DownloadMails", {Variant(int16_t{1})});
            ::unsetenv("POSTDESK_POP3_PORT");
        },
        true};
    return c;
}

using host::conformance::Conformance;
// The tests themselves belong to the host and run here with this one case.
INSTANTIATE_TEST_SUITE_P(PostDesk, Conformance, ::testing::Values(PostDeskCase()),
                         host::conformance::CaseName);

}  // namespace
}  // namespace postdesk
