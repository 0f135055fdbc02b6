// The download and the send against real servers: Dovecot for POP3 and
// OpenSMTPD for SMTP, started once for this program by mailservers.sh on
// 127.0.0.1 and stopped by process id at the end. Skipped when the
// servers cannot run here (not root, not installed).
#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "postdesk/tests/transfer_fixture.h"

namespace postdesk {
namespace {

namespace fs = std::filesystem;

constexpr int kDeliveryWatchdogMs = 20000;
constexpr uid_t kMailUser = 65534;

// The servers of this program, started before the first test and stopped
// after the last.
struct Servers {
    std::string dir;
    std::string skip;   // why the servers cannot run here
    std::string error;  // why they did not start
    uint16_t pop3 = 0;
    uint16_t smtp = 0;
};
Servers g_servers;

std::string Script() {
    return std::string(POSTDESK_TESTS_DIR) + "/mailservers.sh";
}

class ServersEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (::geteuid() != 0) {
            g_servers.skip = "the mail servers need root";
            return;
        }
        if (!fs::exists("/usr/sbin/dovecot") || !fs::exists("/usr/sbin/smtpd")) {
            g_servers.skip = "dovecot or opensmtpd is not installed (scripts/install-deps.sh)";
            return;
        }
        std::string pattern = fs::temp_directory_path().string() + "/postdesk-servers-XXXXXX";
        g_servers.dir = ::mkdtemp(pattern.data());
        std::string command =
            "bash '" + Script() + "' start '" + g_servers.dir + "' alice:secret bob:secret";
        if (std::system(command.c_str()) != 0) {
            g_servers.error = "mailservers.sh start failed";
            return;
        }
        std::map<std::string, std::string> env;
        std::ifstream in(g_servers.dir + "/servers.env");
        for (std::string line; std::getline(in, line);)
            if (size_t eq = line.find('='); eq != std::string::npos)
                env[line.substr(0, eq)] = line.substr(eq + 1);
        g_servers.pop3 = static_cast<uint16_t>(std::stoi(env["POP3_PORT"]));
        g_servers.smtp = static_cast<uint16_t>(std::stoi(env["SMTP_PORT"]));
    }
    void TearDown() override {
        if (g_servers.dir.empty()) return;
        if (g_servers.error.empty()) {
            std::string command = "bash '" + Script() + "' stop '" + g_servers.dir + "'";
            EXPECT_EQ(std::system(command.c_str()), 0);
        }
        std::error_code ec;
        fs::remove_all(g_servers.dir, ec);
    }
};
::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ServersEnvironment);

class ServerTest : public TransferTest {
  protected:
    void SetUp() override {
        TransferTest::SetUp();
        if (!g_servers.skip.empty()) GTEST_SKIP() << g_servers.skip;
        ASSERT_TRUE(g_servers.error.empty()) << g_servers.error;
        for (const char* user : {"alice", "bob"})
            for (const char* sub : {"new", "cur", "tmp"})
                for (const fs::directory_entry& file : fs::directory_iterator(Mailbox(user) / sub))
                    fs::remove(file.path());
    }

    static fs::path Mailbox(const std::string& user) {
        return fs::path(g_servers.dir) / "mail" / user;
    }
    // Puts a message into a user's maildir as a delivery would.
    static void Deliver(const std::string& user, const std::string& name, std::string_view text) {
        fs::path tmp = Mailbox(user) / "tmp" / name;
        std::ofstream(tmp, std::ios::binary) << text;
        ASSERT_EQ(::chown(tmp.c_str(), kMailUser, kMailUser), 0);
        fs::rename(tmp, Mailbox(user) / "new" / name);
    }
    // The messages a user has on the server, read or not, in name order.
    static std::vector<std::string> OnServer(const std::string& user) {
        std::vector<fs::path> files;
        for (const char* sub : {"new", "cur"})
            for (const fs::directory_entry& file : fs::directory_iterator(Mailbox(user) / sub))
                files.push_back(file.path());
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
        ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO | IN_CREATE), 0);
        auto delivered = [&] {
            return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
        };
        while (delivered() < count) {
            pollfd event{watch, POLLIN, 0};
            if (::poll(&event, 1, kDeliveryWatchdogMs) != 1) break;
            char buffer[4096];
            (void)::read(watch, buffer, sizeof buffer);
        }
        ::close(watch);
        ASSERT_EQ(delivered(), count) << "the server did not deliver in time";
    }

    host::Status DownloadFromServer() { return Download(g_servers.pop3); }
    host::Status SendToServer() { return Send(g_servers.smtp); }
};

// A maildir message (LF line ends) and how the download stores it.
const std::string kDotted = "Subject: dots\n\n.\n..\n.x\nend\n";
const std::string kDottedStored = Lines({"Subject: dots", "", ".", "..", ".x", "end"});
const std::string kPlain = "Subject: plain\n\nhello\n";
const std::string kPlainStored = Lines({"Subject: plain", "", "hello"});

TEST_F(ServerTest, AnEmptyMailboxGivesTheLoginEventsAndNoDownloadStart) {
    ASSERT_TRUE(DownloadFromServer());

    EXPECT_EQ(log_.events,
              (std::vector<std::string>{"Connecting", "Connected", "Login", "Connected",
                                        "Disconnecting", "Disconnected"}));
    EXPECT_TRUE(Texts(1).empty());
}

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
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<std::string>{kDottedStored, kPlainStored}));
    EXPECT_EQ(Accounts(1), (std::vector<std::string>{"home", "home"}));
    EXPECT_EQ(OnServer("alice").size(), GetParam() ? 0u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Servers, DeleteOnServerTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Delete" : "Keep"; });

TEST_F(ServerTest, ARefusedPasswordLeftCancelledEndsWithQuit) {
    Set(AccountText::Password, u"wrong");
    Deliver("alice", "1.first", kPlain);

    ASSERT_TRUE(DownloadFromServer());

    EXPECT_EQ(log_.events,
              (std::vector<std::string>{"Connecting", "Connected", "Login", "InvalidPassword wrong",
                                        "Disconnecting", "Disconnected"}));
    EXPECT_TRUE(Texts(1).empty());
}

TEST_F(ServerTest, ARefusedPasswordReplacedByTheHostLogsInAgainOnTheSameConnection) {
    Set(AccountText::Password, u"wrong");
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
        if (texts.size() == 1) Queue(Lines({"To: bob@example.org", "", "other"}), u"work");
    }

    ASSERT_TRUE(SendToServer());

    std::vector<std::string> events;
    for (int i = 0; i < 3; ++i)
        events.insert(events.end(),
                      {"Connecting", "Connected", "UploadStart", "Disconnecting", "Disconnected"});
    EXPECT_EQ(log_.events, events);
    EXPECT_EQ(Texts(3), texts);
    EXPECT_EQ(Accounts(2), (std::vector<std::string>{"work"}));
    WaitForDelivery("alice", 3);
}

TEST_F(ServerTest, ARefusedRecipientKeepsItsMessageAndTheNextIsSent) {
    std::string refused = Lines({"From: me@example.org", "To: refused@example.org", "", "no"});
    std::string accepted = Lines({"From: me@example.org", "To: alice@example.org", "", "yes"});
    Queue(refused);
    Queue(accepted);

    ASSERT_TRUE(SendToServer());

    ASSERT_EQ(log_.events.size(), 10u);
    EXPECT_TRUE(log_.events[2].starts_with("ResponseError 5")) << log_.events[2];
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
    Queue(Lines({"From: Me <me@example.org>", "To: Alice <alice@example.org>, bob@example.org",
                 "Subject: dots", "", ".", "..", ".x", "end"}));

    ASSERT_TRUE(SendToServer());
    WaitForDelivery("alice", 1);
    WaitForDelivery("bob", 1);
    ASSERT_TRUE(DownloadFromServer());

    std::vector<std::string> inbox = Texts(1);
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_NE(inbox[0].find("\r\n\r\n.\r\n..\r\n.x\r\nend\r\n"), std::string::npos) << inbox[0];
}

}  // namespace
}  // namespace postdesk
