// The download and the send against real servers: Dovecot for POP3 and
// OpenSMTPD for SMTP, started once for this program by mailservers.sh on
// 127.0.0.1 and stopped by process id at the end. Skipped when the
// servers cannot run here (not root, not installed).
#include <poll.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "postdesk/tests/mail_servers.h"
#include "postdesk/tests/transfer_fixture.h"

namespace postdesk {
namespace {

namespace fs = std::filesystem;

// The limit in milliseconds for one poll in WaitForDelivery; each file event starts it afresh, so
// it bounds the gap between events and not the whole wait.
constexpr int kDeliveryWatchdogMs = 20000;

// The servers of this program, started before the first test and stopped
// after the last.
struct Servers {
    // Empty means the servers can run. In that case SetUp of the environment fills `running`;
    // otherwise `running` stays null, so test `skip` before using the pointer.
    std::string skip;  // why the servers cannot run here
    std::unique_ptr<testing::MailServers> running;
};
Servers g_servers;

// googletest calls SetUp once before the first test and TearDown once after the last, so all tests
// here share one pair of servers and the two users alice and bob. Registration passes ownership of
// the object to googletest, which deletes it.
class ServersEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        g_servers.skip = testing::WhyMailServersCannotRun();
        if (g_servers.skip.empty())
            g_servers.running = std::make_unique<testing::MailServers>(
                std::vector<std::string>{"alice:secret", "bob:secret"});
    }
    void TearDown() override {
        // TearDown also runs when the tests were skipped, and then there is nothing to stop.
        if (!g_servers.running) return;
        // A start that failed has already failed each test through the fixture's SetUp, so a clean
        // stop is expected just for servers that came up.
        if (g_servers.running->error().empty()) {
            EXPECT_TRUE(g_servers.running->Stop());
        }
        g_servers.running.reset();
    }
};
::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ServersEnvironment);

// Gives each test both maildirs emptied of what an earlier test left, since the servers outlive
// the single test. Most tests then fill a mailbox or the Outbox, run one transfer and compare the
// event log, the local folders and the maildirs.
class ServerTest : public TransferTest {
  protected:
    void SetUp() override {
        TransferTest::SetUp();
        // This has to come before the next line: with a skip reason set, `running` is null.
        // GTEST_SKIP returns from SetUp, and googletest then leaves out the test body.
        if (!g_servers.skip.empty()) GTEST_SKIP() << g_servers.skip;
        ASSERT_TRUE(g_servers.running->error().empty()) << g_servers.running->error();
        for (const char* user : {"alice", "bob"})
            for (const char* sub : {"new", "cur", "tmp"})
                for (const fs::directory_entry& file : fs::directory_iterator(Mailbox(user) / sub))
                    fs::remove(file.path());
    }

    static fs::path Mailbox(const std::string& user) { return g_servers.running->Mailbox(user); }
    // Puts a message into a user's maildir as a delivery would.
    static void Deliver(const std::string& user, const std::string& name, std::string_view text) {
        // A fatal failure in a static helper returns from the helper alone; the calling test goes
        // on, though it is marked as failed.
        ASSERT_TRUE(g_servers.running->Deliver(user, name, text));
    }
    // The messages a user has on the server, read or not, in name order.
    static std::vector<std::string> OnServer(const std::string& user) {
        std::vector<fs::path> files;
        for (const char* sub : {"new", "cur"})
            for (const fs::directory_entry& file : fs::directory_iterator(Mailbox(user) / sub))
                files.push_back(file.path());
        // Whole paths are sorted, so files in "cur" come before those in "new", and names decide
        // within each folder.
        std::sort(files.begin(), files.end());
        std::vector<std::string> texts;
        for (const fs::path& file : files) {
            std::ifstream in(file, std::ios::binary);
            texts.emplace_back(std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>{});
        }
        return texts;
    }
    // Waits until `count` messages have been delivered to the user's "new"
    // folder, or the watchdog runs out.
    static void WaitForDelivery(const std::string& user, size_t count) {
        fs::path folder = Mailbox(user) / "new";
        int watch = ::inotify_init1(IN_CLOEXEC);
        // The watch is set before the first count. A message arriving before the count is counted,
        // and one arriving after it raises an event, so no delivery can slip between the two. Both
        // masks are needed because a file can be renamed into the folder or created there
        // directly.
        ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO | IN_CREATE), 0);
        auto delivered = [&] {
            return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
        };
        while (delivered() < count) {
            pollfd event{watch, POLLIN, 0};
            // A result other than 1 is a timeout or an error; the loop ends and the final count
            // decides whether the wait failed.
            if (::poll(&event, 1, kDeliveryWatchdogMs) != 1) break;
            // Reading takes the pending events off the queue, else the next poll would return at
            // once. What they say does not matter, as the folder is counted again each round.
            char buffer[4096];
            (void)::read(watch, buffer, sizeof buffer);
        }
        ::close(watch);
        // The count must match exactly, so a surplus message fails the wait as well as a missing
        // one.
        ASSERT_EQ(delivered(), count) << "the server did not deliver in time";
    }

    host::Status DownloadFromServer() { return Download(g_servers.running->pop3()); }
    host::Status SendToServer() { return Send(g_servers.running->smtp()); }
};

// A maildir message (LF line ends) and how the download stores it.
const std::string kDotted = "Subject: dots\n\n.\n..\n.x\nend\n";
// Lines that start with a dot are the hard case: POP3 and SMTP send them with one more dot and end
// the message with a lone one. On the wire ".", ".." and ".x" become "..", "..." and "..x", and a
// slip in undoing that would change or cut the text.
const std::string kDottedStored = Lines({"Subject: dots", "", ".", "..", ".x", "end"});
const std::string kPlain = "Subject: plain\n\nhello\n";
const std::string kPlainStored = Lines({"Subject: plain", "", "hello"});

TEST_F(ServerTest, AnEmptyMailboxGivesTheLoginEventsAndNoDownloadStart) {
    ASSERT_TRUE(DownloadFromServer());

    // The second "Connected" follows the login. With no messages there is no "DownloadStart" line
    // at all, and the download still counts as a success.
    EXPECT_EQ(log_.events,
              (std::vector<std::string>{"Connecting", "Connected", "Login", "Connected",
                                        "Disconnecting", "Disconnected"}));
    EXPECT_TRUE(Texts(1).empty());
}

// The parameter is the account's delete-on-server setting.
class DeleteOnServerTest : public ServerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DeleteOnServerTest, TwoMessagesAreStoredWholeAndLeaveTheServerOnlyWhenAsked) {
    account_->SetDeleteOnServer(GetParam());
    Deliver("alice", "1.first", kDotted);
    Deliver("alice", "2.second", kPlain);

    ASSERT_TRUE(DownloadFromServer());

    EXPECT_EQ(log_.events, (std::vector<std::string>{
                               "Connecting", "Connected", "Login", "Connected", "DownloadStart 1/2",
                               "DownloadStart 2/2", "Disconnecting", "Disconnected"}));
    std::vector<std::string> stored = Texts(1);
    // Sorted so that the test does not depend on the order of storing; "Subject: dots" sorts
    // before "Subject: plain", which is the order expected below.
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<std::string>{kDottedStored, kPlainStored}));
    EXPECT_EQ(Accounts(1), (std::vector<std::string>{"home", "home"}));
    EXPECT_EQ(OnServer("alice").size(), GetParam() ? 0u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Servers, DeleteOnServerTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Delete" : "Keep"; });

// Large messages downloaded while another connection holds the Inbox
// locked for writing, so that the store falls behind and the download
// waits for room in its queue: each message either reaches the Inbox or
// stays on the server, and the download neither waits for ever nor reports
// a success that left messages behind. The lock is let go while the
// messages arrive (the store may still have given up on it by then, on a
// slow machine) or held until the store gives up.
class HeldInboxTest : public ServerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HeldInboxTest, EveryMessageIsStoredOrKeptOnTheServer) {
    // The event text "DownloadStart 8/40" below contains this number, so change both together.
    constexpr int kMessages = 40;
    account_->SetDeleteOnServer(true);
    // Each line is 77 bytes with its line end, so the loop stops after 9091 lines at 700,007
    // bytes. Forty such bodies make about 28 MB.
    const std::string body = [] {
        std::string line(76, 'x');
        std::string lines;
        while (lines.size() < 700'000) (lines += line) += '\n';
        return lines;
    }();
    std::set<std::string> subjects;
    for (int i = 1; i <= kMessages; ++i) {
        std::string subject = "Subject: big " + std::to_string(i);
        // The leading zero makes name order follow the numbers: "02.big" sorts before "10.big",
        // while "2.big" would not. The subject is the first line and differs for each message, so
        // it identifies the message later.
        Deliver("alice", (i < 10 ? "0" : "") + std::to_string(i) + ".big", subject + "\n\n" + body);
        subjects.insert(subject);
    }
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(FolderAt(1)->FilePath().c_str(), &holder), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without a write having to happen first.
    // Other connections cannot write to this file until the transaction ends.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const bool letGo = GetParam();
    if (letGo) {
        // The lock is released from inside the download, at its eighth message, so the store has
        // to catch up while the rest still arrive.
        log_.onEvent = [&](const std::string& event) {
            if (event == "DownloadStart 8/40") {
                ASSERT_EQ(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
            }
        };
    }

    // The download runs on its own thread so that this one can put a limit on the wait.
    std::future<host::Status> download =
        std::async(std::launch::async, [&] { return DownloadFromServer(); });
    if (download.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
        ADD_FAILURE() << "the download waits for ever";
        // Returning would not help: the destructor of a future from std::async blocks until its
        // task ends, so the test would hang there. Aborting ends the program instead.
        std::abort();
    }
    const host::Status downloaded = download.get();
    // Rolled back after the download has finished, so the lock was held throughout. In the other
    // case COMMIT has normally ended the transaction; if that event did not come, sqlite3_close
    // rolls it back.
    if (!letGo) {
        ASSERT_EQ(sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3_close(holder);

    // A multiset keeps duplicates, so a message both stored and left on the server shows up twice,
    // and a lost one is absent. Stored texts end their first line with CRLF, maildir files with
    // LF, hence the two searches.
    std::multiset<std::string> found;
    for (const std::string& text : Texts(1)) found.insert(text.substr(0, text.find("\r\n")));
    // Taken before the server's messages join the same set, so it counts the Inbox alone.
    const size_t stored = found.size();
    for (const std::string& text : OnServer("alice")) found.insert(text.substr(0, text.find('\n')));
    EXPECT_EQ(found, std::multiset<std::string>(subjects.begin(), subjects.end()))
        << "messages lost or stored twice";
    if (downloaded) {
        EXPECT_TRUE(letGo) << "the store cannot have taken every message";
        EXPECT_EQ(stored, static_cast<size_t>(kMessages));
    } else {
        // A failed download is accepted in both cases, provided its description names the lock as
        // the cause.
        const std::string why = platform::Utf16ToUtf8(downloaded.error().description);
        EXPECT_NE(why.find("currently locked"), std::string::npos) << why;
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, HeldInboxTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "LetGo" : "Held"; });

TEST_F(ServerTest, ARefusedPasswordLeftCancelledEndsWithQuit) {
    Set(AccountText::Password, u"wrong");
    Deliver("alice", "1.first", kPlain);

    // No handler for the refused password is set here, so the login is given up. That still
    // returns success; the refusal shows in the events.
    ASSERT_TRUE(DownloadFromServer());

    EXPECT_EQ(log_.events,
              (std::vector<std::string>{"Connecting", "Connected", "Login", "InvalidPassword wrong",
                                        "Disconnecting", "Disconnected"}));
    EXPECT_TRUE(Texts(1).empty());
}

TEST_F(ServerTest, ARefusedPasswordReplacedByTheHostLogsInAgainOnTheSameConnection) {
    Set(AccountText::Password, u"wrong");
    // The new password goes into the account and not into the string passed in, and clearing
    // `cancel` asks for another try. A single "Connecting" in the events below shows that the
    // connection was kept.
    log_.onInvalidPassword = [&](std::u16string&, bool& cancel) {
        Set(AccountText::Password, u"secret");
        cancel = false;
    };
    Deliver("alice", "1.first", kPlain);

    ASSERT_TRUE(DownloadFromServer());

    EXPECT_EQ(log_.events, (std::vector<std::string>{
                               "Connecting", "Connected", "Login", "InvalidPassword wrong",
                               "Connected", "DownloadStart 1/1", "Disconnecting", "Disconnected"}));
    EXPECT_EQ(Texts(1), (std::vector<std::string>{kPlainStored}));
}

TEST_F(ServerTest, ThreeMessagesAreSentInOutboxOrderAndMovedToSentMails) {
    std::vector<std::string> texts;
    for (const char* subject : {"one", "two", "three"}) {
        texts.push_back(Lines({"From: Me <me@example.org>", "To: alice@example.org",
                               std::string("Subject: ") + subject, "", subject}));
        Queue(texts.back());
        // Queued between "one" and "two" under another account, so the send has to pass over it;
        // it is expected to remain in the Outbox, folder 2.
        if (texts.size() == 1) Queue(Lines({"To: bob@example.org", "", "other"}), u"work");
    }

    ASSERT_TRUE(SendToServer());

    std::vector<std::string> events;
    // Each message has a connection of its own, so the five events repeat three times.
    for (int i = 0; i < 3; ++i)
        events.insert(events.end(),
                      {"Connecting", "Connected", "UploadStart", "Disconnecting", "Disconnected"});
    EXPECT_EQ(log_.events, events);
    EXPECT_EQ(Texts(3), texts);
    EXPECT_EQ(Accounts(2), (std::vector<std::string>{"work"}));
    // The server may deliver after it has accepted a message. Waiting also keeps late mail from
    // landing in the mailbox of the next test.
    WaitForDelivery("alice", 3);
}

TEST_F(ServerTest, ARefusedRecipientKeepsItsMessageAndTheNextIsSent) {
    std::string refused = Lines({"From: me@example.org", "To: refused@example.org", "", "no"});
    std::string accepted = Lines({"From: me@example.org", "To: alice@example.org", "", "yes"});
    Queue(refused);
    Queue(accepted);

    // A refused recipient does not make the whole send fail; it is reported as an event.
    ASSERT_TRUE(SendToServer());

    // Five events for each of the two messages. This is an ASSERT because the next lines index
    // into the list.
    ASSERT_EQ(log_.events.size(), 10u);
    EXPECT_TRUE(log_.events[2].starts_with("ResponseError 5")) << log_.events[2];
    // The rest of the reply is the server's own wording, so it is cut to the bare name before the
    // exact comparison. The leading 5 checked above marks a permanent SMTP refusal.
    log_.events[2] = "ResponseError";
    EXPECT_EQ(log_.events,
              (std::vector<std::string>{"Connecting", "Connected", "ResponseError", "Disconnecting",
                                        "Disconnected", "Connecting", "Connected", "UploadStart",
                                        "Disconnecting", "Disconnected"}));
    EXPECT_EQ(Texts(2), (std::vector<std::string>{refused}));
    EXPECT_EQ(Texts(3), (std::vector<std::string>{accepted}));
    WaitForDelivery("alice", 1);
}

TEST_F(ServerTest, DotLinesAndBothRecipientsSurviveASendAndADownload) {
    // One message with two recipients: both must get a copy, while the download afterwards fetches
    // the one delivered to alice.
    Queue(Lines({"From: Me <me@example.org>", "To: Alice <alice@example.org>, bob@example.org",
                 "Subject: dots", "", ".", "..", ".x", "end"}));

    ASSERT_TRUE(SendToServer());
    WaitForDelivery("alice", 1);
    WaitForDelivery("bob", 1);
    ASSERT_TRUE(DownloadFromServer());

    std::vector<std::string> inbox = Texts(1);
    ASSERT_EQ(inbox.size(), 1u);
    // A search and not a full comparison, since mail servers add header lines on the way. The
    // pattern starts with the blank line that ends the header, so the body must begin with the
    // lone dot.
    EXPECT_NE(inbox[0].find("\r\n\r\n.\r\n..\r\n.x\r\nend\r\n"), std::string::npos) << inbox[0];
}

}  // namespace
}  // namespace postdesk
