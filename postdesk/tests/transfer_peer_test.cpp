// The download and the send against a scripted server on 127.0.0.1, for
// the wire format and the replies real servers do not give: a refused
// greeting, a continued HELO reply, a refused QUIT, a connection cut in the
// middle of a message, a server that sends without end. Also the run-time
// failures and the settings for ports and limits.
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/profile.h"
#include "postdesk/tests/loopback.h"
#include "postdesk/tests/transfer_fixture.h"

namespace postdesk {
namespace {

// How long the peer waits for a connection or a line before it gives up,
// closes, and so lets a client that waits for it fail instead of hanging.
constexpr int kWatchdogMs = 10000;

// One move of the peer's side of a conversation. A test strings steps into a Script, hands it to
// ScriptedServer::Play, which runs it on a thread of its own, and calls Download or Send on the
// test thread meanwhile. The steps run strictly in order, so a Hear for a line the client does not
// send holds the peer until the client closes or the watchdog runs out.
struct Step {
    enum Kind { Say, Hear, Cut, Flood } kind;
    std::string text;  // Say: sent as is; Flood: sent over and over
    size_t bytes = 0;  // Flood: how much in all
};
// Adds the CR LF itself, so callers pass a reply line without one.
Step Say(std::string line) {
    return {Step::Say, line + "\r\n"};
}
// Adds nothing, for message text that brings its own line ends or has to stop in the middle of a
// line.
Step SayRaw(std::string bytes) {
    return {Step::Say, std::move(bytes)};
}
// Stands for one line, not one command: the text after DATA needs a Hear for each line and one
// more for the lone dot.
Step Hear() {
    return {Step::Hear, {}};
}
// Belongs at the end of a script: PlayOne leaves its step loop here, and looks at the last step to
// decide whether to go on reading.
Step Cut() {
    return {Step::Cut, {}};
}
// Sends `pattern` again and again, `bytes` in all or until the client
// stops taking them: a server that does not stop.
Step Flood(std::string pattern, size_t bytes) {
    // `pattern` must not be empty, or FloodWith would never fill its block.
    return {Step::Flood, std::move(pattern), bytes};
}
using Script = std::vector<Step>;

// A server that takes one connection per script, in order, and plays it:
// Say sends, Hear reads one line into the transcript, Cut closes at once,
// Flood sends until its bytes are gone or the client has closed.
// After a script's last step it reads on until the client closes
// ("<closed>") and records any line that still comes.
class ScriptedServer {
  public:
    // LoopbackSocket writes the port it got into `port_`. The call stands in the body because
    // `port_` is declared after `listener_`: in an initializer list it would run first, and the
    // default 0 would then overwrite the port.
    ScriptedServer() { listener_ = LoopbackSocket(port_, true); }
    ~ScriptedServer() {
        // The thread polls and accepts on `listener_`, so it has to end before the socket is
        // closed. A std::thread destroyed while still joinable would also terminate the program,
        // for instance when an ASSERT leaves the test early.
        Join();
        ::close(listener_);
    }

    // Set before the thread starts and not changed afterwards, so the test thread may read it
    // while a script plays.
    uint16_t port() const { return port_; }
    // Call it once per server: assigning to a `thread_` that is still joinable terminates the
    // program.
    void Play(std::vector<Script> scripts) {
        // The thread owns its scripts, since callers pass temporaries that are gone when Play
        // returns. It also holds `this`, so the server must stay where it is until Join.
        thread_ = std::thread([this, scripts = std::move(scripts)] {
            for (const Script& script : scripts)
                if (!PlayOne(script)) return;
        });
    }
    // The lines received, once every script has been played.
    const std::vector<std::string>& Transcript() {
        // `transcript_` has no lock. Joining first makes the thread's writes visible here and
        // ensures that nothing is added while the test compares. The call therefore waits until
        // the client has closed or the watchdog ends the script.
        Join();
        return transcript_;
    }

  private:
    // Does nothing when Play was not called or the thread is already joined, so Transcript can be
    // called repeatedly and the destructor can still follow.
    void Join() {
        if (thread_.joinable()) thread_.join();
    }
    // Plays one connection from accept to close. False means that no client came, which ends
    // Play's loop, so the remaining scripts do not each wait out the watchdog. A client that
    // leaves early still gives true, and the next script gets its turn.
    bool PlayOne(const Script& script) {
        // accept alone would block without limit if the client never connects; poll returns 0 once
        // the time is up and -1 on an error, and both count as no connection.
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, kWatchdogMs) != 1) {
            transcript_.push_back("<no connection>");
            return false;
        }
        int conn = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        // 10000 ms become 10 whole seconds. After that recv and send return -1, which ReadLine and
        // FloodWith treat like a connection that has ended.
        timeval watchdog{kWatchdogMs / 1000, 0};
        ::setsockopt(conn, SOL_SOCKET, SO_RCVTIMEO, &watchdog, sizeof watchdog);
        ::setsockopt(conn, SOL_SOCKET, SO_SNDTIMEO, &watchdog, sizeof watchdog);
        // Bytes received beyond the current line. It lives as long as the connection, because one
        // recv can bring several lines and the next Hear must find the rest here.
        std::string pending;
        // Cleared when the client leaves during a Hear, so the transcript gets "<closed early>"
        // and not "<closed>" as well.
        bool open = true;
        for (const Step& step : script) {
            // The result of send is not looked at: a client that has gone shows up at the next
            // read. MSG_NOSIGNAL keeps a write to a closed connection from ending the whole test
            // program with SIGPIPE.
            if (step.kind == Step::Say) {
                ::send(conn, step.text.data(), step.text.size(), MSG_NOSIGNAL);
            } else if (step.kind == Step::Flood) {
                FloodWith(conn, step.text, step.bytes);
            } else if (step.kind == Step::Hear) {
                std::string line;
                // The client closed, or stayed silent too long, where the script still expected a
                // line; the steps left over are dropped.
                if (!ReadLine(conn, pending, line)) {
                    transcript_.push_back("<closed early>");
                    open = false;
                    break;
                }
                transcript_.push_back(line);
            } else {
                // Cut: leaves the loop over the steps, and the condition below then skips the
                // reading, so the connection closes at once.
                break;
            }
        }
        // The test for an empty script comes first because back() on an empty vector is undefined.
        // After a Cut neither further lines nor "<closed>" are recorded, so such a transcript ends
        // with the last line heard.
        if (open && (script.empty() || script.back().kind != Step::Cut)) {
            // Lines the script did not foresee go into the transcript too, which is how a test
            // notices a command too many, such as an unwanted DELE or QUIT.
            std::string line;
            while (ReadLine(conn, pending, line)) transcript_.push_back(line);
            transcript_.push_back("<closed>");
        }
        ::close(conn);
        return true;
    }
    // Sends whole copies of the pattern from a block of at least 64 KiB, so that a flood takes few
    // calls. "endless\r\n" has 9 bytes, so 7282 copies make a block of 65538.
    static void FloodWith(int conn, const std::string& pattern, size_t bytes) {
        std::string block;
        while (block.size() < (64 << 10)) block += pattern;
        // send may take less than it was offered, so the position comes from the bytes really
        // sent. The smaller of the block's rest and the flood's rest keeps the total at `bytes`,
        // even if that ends inside a pattern.
        for (size_t sent = 0; sent < bytes;) {
            // From where the last send stopped, so the pattern stays whole.
            size_t from = sent % block.size();
            ssize_t n = ::send(conn, block.data() + from,
                               std::min(block.size() - from, bytes - sent), MSG_NOSIGNAL);
            // The client closed or stopped taking data until the timeout. For a flood this is an
            // expected end, so nothing is recorded.
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }
    // Takes the next line out of `pending` and receives more only when no complete line is there.
    // False means the connection ended or timed out; an unfinished line then stays in `pending`
    // and is not reported.
    static bool ReadLine(int conn, std::string& pending, std::string& line) {
        for (;;) {
            // Only CR LF ends a line; a lone CR or LF stays inside it and would show in the
            // transcript. As the search covers all of `pending`, a CR and LF that arrive in
            // separate reads are still found.
            if (size_t end = pending.find("\r\n"); end != std::string::npos) {
                line = pending.substr(0, end);
                // The 2 removes the CR LF together with the line.
                pending.erase(0, end + 2);
                return true;
            }
            char buffer[4096];
            ssize_t n = ::recv(conn, buffer, sizeof buffer, 0);
            // 0 is an orderly close, -1 a reset or the receive timeout; callers do not tell them
            // apart.
            if (n <= 0) return false;
            pending.append(buffer, static_cast<size_t>(n));
        }
    }

    int listener_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    // Written by the server's thread while it runs; the test reads it through Transcript, after
    // the join.
    std::vector<std::string> transcript_;
};

// The server's side of a POP3 login and STAT for `count` messages.
Script Pop3Opening(int count) {
    // The three Hears take USER, PASS and STAT. The script ends with a reply, so what follows
    // normally starts with a Hear. For a count of 2 the last line is "+OK 2 100"; the 100 stays
    // the same whatever the messages weigh.
    return {Say("+OK ready"),
            Hear(),
            Say("+OK"),
            Hear(),
            Say("+OK logged in"),
            Hear(),
            Say("+OK " + std::to_string(count) + " 100")};
}
// `more` must not be `list` itself, since vector::insert does not allow a range from the vector it
// changes.
template <class T>
void Append(std::vector<T>& list, const std::vector<T>& more) {
    list.insert(list.end(), more.begin(), more.end());
}

// The server's side of an SMTP exchange up to the DATA reply, for
// `recipients` RCPT TO lines.
Script SmtpOpening(int recipients) {
    // The Hears take HELO and MAIL FROM, then one RCPT TO per recipient, then DATA: four for one
    // recipient. The caller adds a Hear for each text line and for the closing dot, then the reply
    // to the text.
    Script script{Say("220 ready"), Hear(), Say("250 hello"), Hear(), Say("250 ok")};
    for (int i = 0; i < recipients; ++i) Append<Step>(script, {Hear(), Say("250 ok")});
    Append<Step>(script, {Hear(), Say("354 go on")});
    return script;
}

using PeerTest = TransferTest;

// On the wire a text line that begins with a dot carries one more: ".." is stored as ".", "...x"
// as "..x" and ".y" as "y". Only the line that is a single dot ends the message, so the blank line
// before it still belongs to the text.
TEST_F(PeerTest, ADownloadSendsTheCommandsAndUndoesTheDotStuffing) {
    account_->SetDeleteOnServer(true);
    ScriptedServer server;
    Script script = Pop3Opening(2);
    // Both messages are fetched before the first is deleted: two RETR, then two DELE, then QUIT.
    Append<Step>(script,
                 {Hear(), Say("+OK"), SayRaw("Subject: one\r\n\r\n..\r\n...x\r\n.y\r\n\r\n.\r\n"),
                  Hear(), Say("+OK"), SayRaw("Subject: two\r\n\r\nlast\r\n.\r\n"), Hear(),
                  Say("+OK"), Hear(), Say("+OK"), Hear(), Say("+OK bye")});
    server.Play({script});

    ASSERT_TRUE(Download(server.port()));

    // The comparison is exact, including the blank after STAT and QUIT and the two blanks before
    // the message numbers.
    EXPECT_EQ(server.Transcript(),
              (std::vector<std::string>{"USER alice", "PASS secret", "STAT ", "RETR  1", "RETR  2",
                                        "DELE  1", "DELE  2", "QUIT ", "<closed>"}));
    // "Connected" comes twice, after connecting and again once the login is through.
    EXPECT_EQ(log_.events, (std::vector<std::string>{
                               "Connecting", "Connected", "Login", "Connected", "DownloadStart 1/2",
                               "DownloadStart 2/2", "Disconnecting", "Disconnected"}));
    EXPECT_EQ(Texts(1), (std::vector<std::string>{Lines({"Subject: one", "", ".", "..x", "y", ""}),
                                                  Lines({"Subject: two", "", "last"})}));
    EXPECT_EQ(Accounts(1), (std::vector<std::string>{"home", "home"}));
    EXPECT_FALSE(Exists("RetrieveMail.tmp"));
    // 0 means that no connection is held.
    EXPECT_EQ(state_.socket, 0);
}

TEST_F(PeerTest, ARefusedGreetingEndsTheDownloadAndClosesTheConnection) {
    ScriptedServer server;
    server.Play({{Say("-ERR busy")}});

    // The refusal is reported through an event; the call itself still succeeds.
    ASSERT_TRUE(Download(server.port()));

    EXPECT_EQ(log_.events,
              (std::vector<std::string>{"Connecting", "Connected", "ResponseError -ERR busy"}));
    // Nothing but the close arrives: neither USER nor QUIT is sent to a server that refused.
    EXPECT_EQ(server.Transcript(), (std::vector<std::string>{"<closed>"}));
}

TEST_F(PeerTest, AConnectionCutInAMessageKeepsTheMessagesBeforeItAndSpoilsNoLaterDownload) {
    account_->SetDeleteOnServer(true);
    ScriptedServer server;
    Script script = Pop3Opening(2);
    // The second text stops inside a line, without CR LF or closing dot, so the client can take it
    // neither as a line nor as a message.
    Append<Step>(script, {Hear(), Say("+OK"), SayRaw("Subject: whole\r\n\r\nbody\r\n.\r\n"), Hear(),
                          Say("+OK"), SayRaw("Subject: cut\r\n\r\nhalf a li"), Cut()});
    server.Play({script});

    ASSERT_TRUE(Download(server.port()));

    // No DELE for the first message, although deleting is switched on and that message is stored.
    // "<closed>" is absent because the peer cut the connection itself.
    EXPECT_EQ(server.Transcript(), (std::vector<std::string>{"USER alice", "PASS secret", "STAT ",
                                                             "RETR  1", "RETR  2"}));
    // An ASSERT, because the lines below index the vector: four events up to the login, two
    // DownloadStart and the error make 7.
    ASSERT_EQ(log_.events.size(), 7u);
    EXPECT_EQ(log_.events[5], "DownloadStart 2/2");
    // Just the event's kind is checked, not the name of the socket error after it.
    EXPECT_TRUE(log_.events[6].starts_with("WinsockError ")) << log_.events[6];
    EXPECT_EQ(Texts(1), (std::vector<std::string>{Lines({"Subject: whole", "", "body"})}));
    EXPECT_FALSE(Exists("RetrieveMail.tmp"));

    // The half line cut off is not taken for the next server's greeting.
    log_.events.clear();
    // The second download uses the same `state_` as the first, which is where leftover input could
    // carry over. Had "half a li" survived, it would stand in front of this server's "+OK ready".
    ScriptedServer next;
    Script empty = Pop3Opening(0);
    Append<Step>(empty, {Hear(), Say("+OK bye")});
    next.Play({empty});
    ASSERT_TRUE(Download(next.port()));
    EXPECT_EQ(log_.events.back(), "Disconnected");
}

// The message file holds the message fetched last, in the bytes it came
// in, and nothing else: a shorter message after a longer one keeps nothing
// of the longer. The Inbox holds the same characters.
TEST_F(PeerTest, TheMessageFileHoldsTheLastMessageOnlyAndGoesWithTheFetching) {
    ScriptedServer server;
    Script script = Pop3Opening(3);
    // The bytes E9 and 80 are sent raw, one per character, and must reach the Inbox as "é" and
    // "€". The blank after \xE9 also ends the escape, which would otherwise take in any hex digits
    // that follow.
    Append<Step>(script, {Hear(), Say("+OK"), SayRaw("Subject: caf\xE9 \x80\r\n\r\nbody\r\n.\r\n"),
                          Hear(), Say("+OK"), SayRaw("Subject: two\r\n.\r\n"), Hear(), Say("+OK"),
                          SayRaw("Subject: three\r\n.\r\n"), Hear(), Say("+OK bye")});
    server.Play({script});
    std::vector<std::string> held;
    // The handler runs inside the download, at the moment of the event. DownloadStart n comes
    // before message n is fetched, so the file then still holds message n-1.
    log_.onEvent = [&](const std::string& event) {
        if (event.starts_with("DownloadStart ")) held.push_back(ReadFile("RetrieveMail.tmp"));
        if (event == "Disconnecting") {
            EXPECT_FALSE(Exists("RetrieveMail.tmp"));
        }
    };

    ASSERT_TRUE(Download(server.port()));

    // Nothing is held at the first event. The third message does not appear here, as no
    // DownloadStart follows it; the Inbox check below covers it.
    EXPECT_EQ(held, (std::vector<std::string>{"", Lines({"Subject: caf\xE9 \x80", "", "body"}),
                                              Lines({"Subject: two"})}));
    EXPECT_EQ(Texts(1),
              (std::vector<std::string>{Lines({"Subject: café €", "", "body"}),
                                        Lines({"Subject: two"}), Lines({"Subject: three"})}));
    EXPECT_EQ(log_.events.back(), "Disconnected");
}

TEST_F(PeerTest, AConnectionCutBetweenMessagesIsReportedAfterTheNextDownloadStart) {
    ScriptedServer server;
    Script script = Pop3Opening(2);
    // The peer closes right after the first message's closing dot, so the client finds out only
    // when it turns to the second.
    Append<Step>(script,
                 {Hear(), Say("+OK"), SayRaw("Subject: whole\r\n\r\nbody\r\n.\r\n"), Cut()});
    server.Play({script});

    ASSERT_TRUE(Download(server.port()));

    ASSERT_EQ(log_.events.size(), 7u);
    EXPECT_EQ(log_.events[4], "DownloadStart 1/2");
    // The event for the second message comes although its RETR gets no reply; it announces the
    // attempt, not a message received.
    EXPECT_EQ(log_.events[5], "DownloadStart 2/2");
    EXPECT_TRUE(log_.events[6].starts_with("WinsockError ")) << log_.events[6];
    EXPECT_EQ(Texts(1), (std::vector<std::string>{Lines({"Subject: whole", "", "body"})}));
    EXPECT_EQ(state_.socket, 0);
}

// The size a RETR reply announces is a hint for the buffer only: too large,
// too small, absent or no number, the message is stored as it came.
TEST_F(PeerTest, TheSizeARetrReplyAnnouncesDoesNotChangeTheMessage) {
    // The first number has more digits than a 64-bit integer can hold. The second is far below the
    // real size: subject, blank line and 300 letters with their line ends make 316 bytes.
    const std::vector<std::string> replies = {"+OK 99999999999999999999999 octets", "+OK 3 octets",
                                              "+OK", "+OK message follows"};
    ScriptedServer server;
    Script script = Pop3Opening(static_cast<int>(replies.size()));
    std::vector<std::string> expected;
    for (size_t i = 0; i < replies.size(); ++i) {
        // A subject of its own for each message, so a mix-up or a leftover of the one before shows
        // in the comparison.
        std::string subject = "Subject: " + std::to_string(i);
        Append<Step>(script, {Hear(), Say(replies[i]),
                              SayRaw(subject + "\r\n\r\n" + std::string(300, 'x') + "\r\n.\r\n")});
        expected.push_back(Lines({subject, "", std::string(300, 'x')}));
    }
    Append<Step>(script, {Hear(), Say("+OK bye")});
    server.Play({script});

    ASSERT_TRUE(Download(server.port()));

    EXPECT_EQ(Texts(1), expected);
    EXPECT_EQ(log_.events.back(), "Disconnected");
}

// An account without a password: InvalidPassword is raised once, and the
// download logs in only when the host has set the account's Password by
// then; otherwise (no handler, a handler that does nothing, or CANCEL) it
// goes straight to QUIT with the cancel flag set.
struct MissingPasswordCase {
    const char* name;
    // Null stands for no handler at all, which is a different case from a handler that does
    // nothing.
    std::function<void(Account& account, std::u16string& password, bool& cancel)> answer;
    // Chooses both the script the peer plays and the transcript and events expected.
    bool logsIn;
};

class MissingPasswordTest : public PeerTest,
                            public ::testing::WithParamInterface<MissingPasswordCase> {};

TEST_P(MissingPasswordTest, IsAskedForOnceAndEndsTheDownloadUnlessTheHostSetsIt) {
    // Replaces the "secret" that the fixture's SetUp has stored.
    Set(AccountText::Password, u"");
    // An empty std::function tests false, and the log then has no handler to call. The capture by
    // reference stays valid beyond this statement, because it refers to the function inside the
    // test's parameter.
    if (const auto& answer = GetParam().answer)
        log_.onInvalidPassword = [&](std::u16string& password, bool& cancel) {
            answer(*account_, password, cancel);
        };
    ScriptedServer server;
    if (GetParam().logsIn) {
        Script script = Pop3Opening(0);
        Append<Step>(script, {Hear(), Say("+OK bye")});
        server.Play({script});
    } else {
        // There is a reply for USER and one for QUIT, none for a PASS. A client that logged in
        // anyway would show its PASS in the transcript.
        server.Play({{Say("+OK ready"), Hear(), Say("+OK"), Hear(), Say("+OK bye")}});
    }

    ASSERT_TRUE(Download(server.port()));

    if (GetParam().logsIn) {
        EXPECT_EQ(server.Transcript(), (std::vector<std::string>{"USER alice", "PASS late", "STAT ",
                                                                 "QUIT ", "<closed>"}));
        // "InvalidPassword " ends in a blank because the password handed to the event is empty.
        // With no messages waiting there is no DownloadStart.
        EXPECT_EQ(log_.events,
                  (std::vector<std::string>{"Connecting", "Connected", "Login", "InvalidPassword ",
                                            "Connected", "Disconnecting", "Disconnected"}));
    } else {
        EXPECT_EQ(server.Transcript(),
                  (std::vector<std::string>{"USER alice", "QUIT ", "<closed>"}));
        EXPECT_EQ(log_.events,
                  (std::vector<std::string>{"Connecting", "Connected", "Login", "InvalidPassword ",
                                            "Disconnecting", "Disconnected"}));
        // Holds for the cases without a handler or without a change too, not just where the host
        // set `cancel` itself.
        EXPECT_TRUE(state_.cancel);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, MissingPasswordTest,
    ::testing::Values(
        MissingPasswordCase{"NoHandler", nullptr, false},
        MissingPasswordCase{"NothingChanged", [](Account&, std::u16string&, bool&) {}, false},
        // Only the account's Password counts, not the event's argument.
        MissingPasswordCase{
            "OnlyTheArgumentSet",
            [](Account&, std::u16string& password, bool&) { password = u"not used"; }, false},
        MissingPasswordCase{"Cancelled",
                            [](Account&, std::u16string&, bool& cancel) { cancel = true; }, false},
        MissingPasswordCase{"PasswordSet",
                            [](Account& account, std::u16string&, bool&) {
                                // An ASSERT inside a lambda works only if the lambda returns void,
                                // as this one does.
                                ASSERT_TRUE(account.SetText(AccountText::Password, u"late"));
                            },
                            true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PeerTest, ARunTimeFailureEndsTheDownloadWithoutQuitAndKeepsNothingPartial) {
    account_->SetDeleteOnServer(true);
    // The message's file cannot be written: a folder has its name.
    ASSERT_EQ(::mkdir(Path("RetrieveMail.tmp").c_str(), 0755), 0);
    ScriptedServer server;
    // The script stops after the STAT reply: the file fails before RETR is sent, as the transcript
    // below confirms with "<closed>" straight after "STAT ".
    server.Play({Pop3Opening(1)});

    host::Status status = Download(server.port());

    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().description, u"Sub ExtractMessage failed: Path/File access error");
    EXPECT_EQ(server.Transcript(),
              (std::vector<std::string>{"USER alice", "PASS secret", "STAT ", "<closed>"}));
    EXPECT_EQ(log_.events.back(), "DownloadStart 1/1");
    EXPECT_TRUE(Texts(1).empty());
}

TEST_F(PeerTest, AnInboxLockedByAnotherConnectionKeepsTheMessagesOnTheServer) {
    account_->SetDeleteOnServer(true);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(FolderAt(1)->FilePath().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without changing anything, so the store's
    // own write to the Inbox fails for as long as this transaction is open.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    ScriptedServer server;
    Script script = Pop3Opening(2);
    // Both messages come through in full; the failure arises only when they are to be stored.
    Append<Step>(script, {Hear(), Say("+OK"), SayRaw("Subject: one\r\n\r\n.\r\n"), Hear(),
                          Say("+OK"), SayRaw("Subject: two\r\n\r\n.\r\n")});
    server.Play({script});

    host::Status status = Download(server.port());
    // Lock and handle are released before the checks, so an ASSERT that ends the test early leaves
    // neither behind, and Texts(1) below reads an unlocked file.
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().description,
              u"Sub DownloadMails failed: Could not update; currently locked.");
    // Neither DELE nor QUIT: the server keeps both messages.
    EXPECT_EQ(server.Transcript(), (std::vector<std::string>{"USER alice", "PASS secret", "STAT ",
                                                             "RETR  1", "RETR  2", "<closed>"}));
    EXPECT_EQ(log_.events.back(), "DownloadStart 2/2");
    EXPECT_TRUE(Texts(1).empty());
    EXPECT_FALSE(Exists("RetrieveMail.tmp"));
    EXPECT_EQ(state_.socket, 0);
}

TEST_F(PeerTest, AStatReplyWithoutABlankAfterTheCountIsARunTimeFailure) {
    ScriptedServer server;
    Script script = Pop3Opening(0);
    // Replaces the STAT reply, the last step of the opening, with one that stops after the count.
    script.back() = Say("+OK 2");
    server.Play({script});

    host::Status status = Download(server.port());

    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().description,
              u"Sub DownloadMails failed: Invalid procedure call or argument");
    EXPECT_EQ(server.Transcript().back(), "<closed>");
    // The failure falls between the login and the first DownloadStart.
    EXPECT_EQ(log_.events.back(), "Connected");
}

TEST_F(PeerTest, ASendReadsAContinuedHeloReplyAndSendsBareAddressesAndDoubledDots) {
    Queue(Lines({"From: Me <me@example.org>", "To: Alice Doe <alice@example.org>, bob@example.org",
                 "Subject: dots", "", ".", "..", ".x", "end"}));
    ScriptedServer server;
    // Three lines answer the one HELO. A hyphen after 250 says that more follow and a blank marks
    // the last, so the client must read all three before MAIL FROM, or each later reply would be
    // matched to the wrong command.
    Script script{Say("220 ready"), Hear(), Say("250-first"), Say("250-second"),
                  Say("250 last"),  Hear(), Say("250 ok"),    Hear(),
                  Say("250 ok"),    Hear(), Say("250 ok"),    Hear(),
                  Say("354 go on")};
    // Eight text lines and the closing dot make nine.
    for (int i = 0; i < 9; ++i) script.push_back(Hear());
    Append<Step>(script, {Say("250 queued"), Hear(), Say("221 bye")});
    server.Play({script});

    ASSERT_TRUE(Send(server.port()));

    // RCPT TO carries the bare address, while the To line goes out with the name as written. Each
    // text line that begins with a dot gains one: "." becomes "..", ".." becomes "..." and ".x"
    // becomes "..x"; the single "." after "end" is the end of the data.
    EXPECT_EQ(server.Transcript(),
              (std::vector<std::string>{
                  "HELO default", "MAIL FROM:<me@example.org>", "RCPT TO:<alice@example.org>",
                  "RCPT TO:<bob@example.org>", "DATA", "From: Me <me@example.org>",
                  "To: Alice Doe <alice@example.org>, bob@example.org", "Subject: dots", "", "..",
                  "...", "..x", "end", ".", "QUIT", "<closed>"}));
    EXPECT_EQ(log_.events, (std::vector<std::string>{"Connecting", "Connected", "UploadStart",
                                                     "Disconnecting", "Disconnected"}));
    EXPECT_TRUE(Texts(2).empty());
    // The message has moved from the Outbox, folder 2, to folder 3.
    EXPECT_EQ(Texts(3).size(), 1u);
}

TEST_F(PeerTest, ALoneLineFeedInTheTextEndsTheLineOnTheWire) {
    // Sent unchanged, this line could look like the end of the data followed by a QUIT command to
    // a server that accepts a lone LF.
    Queue(Lines({"From: me@example.org", "To: a@example.org", "", "x\n.\nQUIT"}));
    ScriptedServer server;
    Script script = SmtpOpening(1);
    // Two header lines, the blank one, three lines made from the last one, and the closing dot.
    for (int i = 0; i < 7; ++i) script.push_back(Hear());
    Append<Step>(script, {Say("250 queued"), Hear(), Say("221 bye")});
    server.Play({script});

    ASSERT_TRUE(Send(server.port()));

    // The peer splits at CR LF only, so "x", ".." and "QUIT" as separate entries prove that each
    // LF went out as CR LF and that the dot was doubled afterwards. The first QUIT is text, the
    // second the command.
    EXPECT_EQ(server.Transcript(),
              (std::vector<std::string>{"HELO default", "MAIL FROM:<me@example.org>",
                                        "RCPT TO:<a@example.org>", "DATA", "From: me@example.org",
                                        "To: a@example.org", "", "x", "..", "QUIT", ".", "QUIT",
                                        "<closed>"}));
    EXPECT_EQ(Texts(3).size(), 1u);
}

// A message whose sender or recipient holds a line break, which would
// carry a command of its own to the server.
struct BrokenAddress {
    const char* name;
    // A whole header line with its field name, as is `to`; the test puts both straight into the
    // message.
    const char* from;
    const char* to;
};

class BrokenAddressTest : public TransferTest,
                          public ::testing::WithParamInterface<BrokenAddress> {};

TEST_P(BrokenAddressTest, FailsBeforeAnythingIsSentAndStaysInTheOutbox) {
    Queue(Lines({GetParam().from, GetParam().to, "", "text"}));

    host::Status sent = Send(1);  // nothing listens there; nothing is tried

    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error().description,
              u"Sub SendMails failed: Invalid procedure call or argument");
    // Not even "Connecting": the addresses are checked before a connection is tried.
    EXPECT_TRUE(log_.events.empty());
    EXPECT_EQ(Texts(2).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, BrokenAddressTest,
    ::testing::Values(BrokenAddress{"LineFeedInARecipient", "From: me@example.org",
                                    "To: a@example.org\nDATA"},
                      BrokenAddress{"CarriageReturnInTheSender", "From: me@example.org\rRSET",
                                    "To: a@example.org"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PeerTest, ARefusedQuitIsRepeatedThreeTimesAndTheNextMessageStillGoes) {
    Queue(Lines({"To: a@example.org", "", "one"}));
    Queue(Lines({"To: a@example.org", "", "two"}));
    // The text's three lines and the end of the data.
    Script text{Hear(), Hear(), Hear(), Hear(), Say("250 queued")};
    ScriptedServer server;
    Script stubborn = SmtpOpening(1);
    Append(stubborn, text);
    // The first QUIT and its three repeats, each refused.
    for (int i = 0; i < 4; ++i) Append<Step>(stubborn, {Hear(), Say("500 not now")});
    Script plain = SmtpOpening(1);
    Append(plain, text);
    Append<Step>(plain, {Hear(), Say("221 bye")});
    // Two scripts because each message goes over a connection of its own.
    server.Play({stubborn, plain});

    // A refused QUIT does not make the call fail: the text was already accepted with "250 queued".
    ASSERT_TRUE(Send(server.port()));

    std::vector<std::string> events{"Connecting", "Connected", "UploadStart"};
    // Each attempt raises its own "Disconnecting"; "Disconnected" is absent, since no QUIT was
    // accepted.
    for (int i = 0; i < 4; ++i)
        Append<std::string>(events, {"Disconnecting", "ResponseError 500 not now"});
    Append<std::string>(
        events, {"Connecting", "Connected", "UploadStart", "Disconnecting", "Disconnected"});
    EXPECT_EQ(log_.events, events);
    // The queued texts have no From line, so the sender goes out as the empty "<>".
    std::vector<std::string> sent{"HELO default",
                                  "MAIL FROM:<>",
                                  "RCPT TO:<a@example.org>",
                                  "DATA",
                                  "To: a@example.org",
                                  "",
                                  "one",
                                  ".",
                                  "QUIT",
                                  "QUIT",
                                  "QUIT",
                                  "QUIT",
                                  "<closed>",
                                  "HELO default",
                                  "MAIL FROM:<>",
                                  "RCPT TO:<a@example.org>",
                                  "DATA",
                                  "To: a@example.org",
                                  "",
                                  "two",
                                  ".",
                                  "QUIT",
                                  "<closed>"};
    EXPECT_EQ(server.Transcript(), sent);
    EXPECT_TRUE(Texts(2).empty());
    // The first message counts as sent too, despite its refused QUITs.
    EXPECT_EQ(Texts(3).size(), 2u);
}

TEST_F(PeerTest, ASendLeavesTheMessagesOfOtherAccountsAloneWithoutAnEvent) {
    // The store's one account is "home", so a message of "work" matches no account that Send(1)
    // serves.
    Queue(Lines({"From: x@example.org", "To: y@example.org", "", "not ours"}), u"work");

    ASSERT_TRUE(Send(1));  // nothing listens there; nothing is tried

    EXPECT_TRUE(log_.events.empty());
    EXPECT_EQ(Accounts(2), (std::vector<std::string>{"work"}));
}

// An unreachable server: a port bound on 127.0.0.1 with nobody listening.
struct Unreachable {
    const char* name;
    // A pointer to member lets one test body run either exchange. It is formed outside the
    // fixture, which is why Download and Send have to be public there.
    host::Status (TransferTest::*run)(uint16_t);
};

class UnreachableTest : public TransferTest, public ::testing::WithParamInterface<Unreachable> {};

TEST_P(UnreachableTest, RaisesConnectingThenConnectionRefusedAndTriesNothingMore) {
    // Two messages, so that a second attempt after the refusal would show as another "Connecting".
    Queue(Lines({"From: me@example.org", "To: a@example.org", "", "one"}));
    Queue(Lines({"From: me@example.org", "To: a@example.org", "", "two"}));
    uint16_t port = 0;
    // The socket stays open during the call to keep the port taken: no other program can start
    // listening there, and the refusal is certain.
    int closed = LoopbackSocket(port, false);

    ASSERT_TRUE((this->*GetParam().run)(port));
    ::close(closed);

    EXPECT_EQ(log_.events,
              (std::vector<std::string>{"Connecting", "WinsockError WSAECONNREFUSED"}));
    EXPECT_EQ(Texts(2).size(), 2u);
    EXPECT_EQ(state_.socket, 0);
}

INSTANTIATE_TEST_SUITE_P(Exchanges, UnreachableTest,
                         ::testing::Values(Unreachable{"Download", &TransferTest::Download},
                                           Unreachable{"Send", &TransferTest::Send}),
                         [](const auto& info) { return std::string(info.param.name); });

// A server that sends more than the limits allow, against small limits:
// the exchange ends with a failure naming the limit as soon as the bytes
// show it, keeps what was stored before, deletes nothing and quits
// nothing: no DELE, no QUIT, the Outbox message still there.
constexpr MailLimits kSmallLimits{.line = 1000, .reply = 4000, .message = 10000};
// 16 MiB, more than 1600 times the largest of the small limits, so the client has to stop because
// of a limit and not because the data ran out.
constexpr size_t kFloodBytes = 16 << 20;

// A message of exactly kSmallLimits.message bytes as stored, with a line
// of exactly kSmallLimits.line.
std::string MessageAtTheLimits() {
    std::string text = "Subject: one\r\n\r\n" + std::string(kSmallLimits.line, 'y') + "\r\n";
    // Fills up with lines of 98 letters and CR LF, 100 bytes each: 89 of them lead to 9918, and a
    // last one of 80 letters ends at exactly 10000. With other limits the rest must not come down
    // to a single byte, as the subtraction of 2 would wrap around and the text would overshoot.
    while (text.size() < kSmallLimits.message)
        text +=
            std::string(std::min<size_t>(98, kSmallLimits.message - text.size() - 2), 'w') + "\r\n";
    return text;
}

struct Overflow {
    const char* name;
    host::Status (TransferTest::*run)(uint16_t);
    // A plain function pointer, which a lambda without captures converts to; the script is built
    // only when its test runs.
    Script (*script)();
    // The complete description, with the name and value of the limit that was hit.
    const char16_t* failure;
    std::vector<std::string> transcript;
    std::vector<std::string> events;
    // What folder 1 must hold after the failure: the messages completed before it.
    std::vector<std::string> inbox;
};

class OverflowTest : public TransferTest, public ::testing::WithParamInterface<Overflow> {
  protected:
    void SetUp() override {
        // A failed ASSERT in the base SetUp returns only from that function; without this check
        // the next lines would go on with an `account_` that may be null.
        ASSERT_NO_FATAL_FAILURE(TransferTest::SetUp());
        limits_ = kSmallLimits;
        // With deleting switched on, a missing DELE is the effect of the failure and not of the
        // setting.
        account_->SetDeleteOnServer(true);
    }
};

TEST_P(OverflowTest, EndsTheExchangeKeepingWhatWasStoredAndDeletingNothing) {
    const Overflow& c = GetParam();
    // Queued for the download cases as well. For the send cases it is the message that must stay
    // in the Outbox.
    Queue(Lines({"From: me@example.org", "To: a@example.org", "", "waiting"}));
    ScriptedServer server;
    server.Play({c.script()});

    host::Status status = (this->*c.run)(server.port());

    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().description, c.failure);
    // The expected transcripts end in "<closed>" with no QUIT before it: the client drops the
    // connection while the peer is still sending.
    EXPECT_EQ(server.Transcript(), c.transcript);
    EXPECT_EQ(log_.events, c.events);
    EXPECT_EQ(Texts(1), c.inbox);
    EXPECT_EQ(Texts(2).size(), 1u);
    EXPECT_TRUE(Texts(3).empty());
    EXPECT_FALSE(Exists("RetrieveMail.tmp"));
    EXPECT_EQ(state_.socket, 0);
}

const std::vector<std::string> kPop3Login{"USER alice", "PASS secret", "STAT "};
const std::vector<std::string> kPop3Events{"Connecting", "Connected", "Login", "Connected"};

INSTANTIATE_TEST_SUITE_P(
    Limits, OverflowTest,
    ::testing::Values(
        Overflow{"Pop3GreetingWithoutLineEnd",
                 &TransferTest::Download,
                 [] { return Script{Flood("+OK ", kFloodBytes)}; },
                 u"Sub DownloadMails failed: A line from the server is longer than the limit "
                 u"MaxLine (1000 bytes)",
                 {"<closed>"},
                 {"Connecting", "Connected"},
                 {}},
        Overflow{"MessageThatNeverEnds",
                 &TransferTest::Download,
                 [] {
                     Script script = Pop3Opening(2);
                     // The first message has exactly the allowed size and an allowed longest line,
                     // and must be stored, so the limits themselves are still permitted. The
                     // endless one consists of short lines, so MaxMessage stops it and not
                     // MaxLine.
                     Append<Step>(script,
                                  {Hear(), Say("+OK"), SayRaw(MessageAtTheLimits() + ".\r\n"),
                                   Hear(), Say("+OK"), Flood("endless\r\n", kFloodBytes)});
                     return script;
                 },
                 u"Sub ExtractMessage failed: Message 2 is longer than the limit MaxMessage "
                 u"(10000 bytes)",
                 {"USER alice", "PASS secret", "STAT ", "RETR  1", "RETR  2", "<closed>"},
                 {"Connecting", "Connected", "Login", "Connected", "DownloadStart 1/2",
                  "DownloadStart 2/2"},
                 {MessageAtTheLimits()}},
        Overflow{"MessageLineThatNeverEnds",
                 &TransferTest::Download,
                 [] {
                     Script script = Pop3Opening(1);
                     // One line without an end passes 1000 bytes long before the message reaches
                     // 10000, so here MaxLine is the limit named.
                     Append<Step>(script, {Hear(), Say("+OK"), SayRaw("Subject: long\r\n\r\n"),
                                           Flood("z", kFloodBytes)});
                     return script;
                 },
                 u"Sub ExtractMessage failed: A line from the server is longer than the limit "
                 u"MaxLine (1000 bytes)",
                 {"USER alice", "PASS secret", "STAT ", "RETR  1", "<closed>"},
                 {"Connecting", "Connected", "Login", "Connected", "DownloadStart 1/1"},
                 {}},
        Overflow{"SmtpGreetingWithoutLineEnd",
                 &TransferTest::Send,
                 [] { return Script{Flood("220 ", kFloodBytes)}; },
                 u"Sub SendMails failed: A line from the server is longer than the limit MaxLine "
                 u"(1000 bytes)",
                 {"<closed>"},
                 {"Connecting", "Connected"},
                 {}},
        Overflow{"ContinuedReplyThatNeverEnds",
                 &TransferTest::Send,
                 [] {
                     // Each line has 10 bytes and a hyphen that promises another, so no single
                     // line is too long; the reply as a whole passes 4000 bytes after about 400 of
                     // them.
                     return Script{Say("220 ready"), Hear(), Flood("250-more\r\n", kFloodBytes)};
                 },
                 u"Sub SendMails failed: A reply from the server is longer than the limit "
                 u"MaxReply (4000 bytes)",
                 {"HELO default", "<closed>"},
                 {"Connecting", "Connected"},
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PeerTest, AnAccountIndexOutOfRangeIsTheLogLineOfEachExchange) {
    // The store has one account, so 2 lies just above the valid range and the 0 below just under
    // it.
    host::Status download = DownloadMails(*store_, 2, state_, log_, 1);
    host::Status send = SendMails(*store_, 0, log_, 1);

    ASSERT_FALSE(download);
    ASSERT_FALSE(send);
    EXPECT_EQ(download.error().description,
              u"Sub DownloadMails failed: Invalid procedure call or argument");
    EXPECT_EQ(send.error().description,
              u"Sub SendMails failed: Invalid procedure call or argument");
    EXPECT_TRUE(log_.events.empty());
}

// The server ports: environment over setting over the standard port.
struct PortCase {
    const char* name;
    const char* setting;      // Pop3Port, or null for none
    const char* environment;  // POSTDESK_POP3_PORT, or null for none
    int expected;             // 0: refused
};

class PortTest : public ::testing::TestWithParam<PortCase> {
  protected:
    // The environment belongs to the whole process, so a variable left set would override the
    // setting in later cases.
    void TearDown() override { ::unsetenv("POSTDESK_POP3_PORT"); }
};

TEST_P(PortTest, ResolvesThePop3Port) {
    const PortCase& c = GetParam();
    if (c.setting) {
        ASSERT_TRUE(platform::SaveSetting("PostDesk", "Servers", "Pop3Port", c.setting));
    }
    // Null leaves the variable unset, while "" sets it to an empty value; the cases need both. The
    // final 1 overwrites a value already there.
    if (c.environment) ::setenv("POSTDESK_POP3_PORT", c.environment, 1);

    host::Result<MailPorts> ports = ResolveMailPorts();

    // 0 can stand for a refusal because it is not an accepted port itself, as the case "Zero"
    // shows.
    if (c.expected == 0) {
        ASSERT_FALSE(ports);
        EXPECT_EQ(ports.error().number, host::kErrInvalidPropertyValue);
        return;
    }
    ASSERT_TRUE(ports);
    EXPECT_EQ(ports->pop3, c.expected);
    // The cases touch only the POP3 port, so SMTP must keep its standard value.
    EXPECT_EQ(ports->smtp, 25);
}

// 65536 is the first number that no longer fits the 16 bits of a port.
INSTANTIATE_TEST_SUITE_P(
    Sources, PortTest,
    ::testing::Values(PortCase{"Standard", nullptr, nullptr, 110},
                      PortCase{"Setting", "1110", nullptr, 1110},
                      PortCase{"EnvironmentOverSetting", "1110", "2110", 2110},
                      PortCase{"EmptyEnvironmentLeavesSetting", "1110", "", 1110},
                      PortCase{"NotANumber", "pop", nullptr, 0}, PortCase{"Zero", nullptr, "0", 0},
                      PortCase{"TooLarge", nullptr, "65536", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The limits: environment over setting over the standard value, each
// limit on its own.
struct LimitCase {
    const char* name;
    const char* key;       // the setting
    const char* variable;  // the environment variable
    // Selects the member under test, so one test body covers all three limits.
    size_t MailLimits::*limit;
    const char* setting;      // or null for none
    const char* environment;  // or null for none
    size_t expected;          // 0: refused
};

class LimitTest : public ::testing::TestWithParam<LimitCase> {
  protected:
    // The variable differs from case to case, so its name comes from the parameter.
    void TearDown() override { ::unsetenv(GetParam().variable); }
};

TEST_P(LimitTest, ResolvesTheLimit) {
    const LimitCase& c = GetParam();
    if (c.setting) {
        ASSERT_TRUE(platform::SaveSetting("PostDesk", "Limits", c.key, c.setting));
    }
    if (c.environment) ::setenv(c.variable, c.environment, 1);

    host::Result<MailLimits> limits = ResolveMailLimits();

    if (c.expected == 0) {
        ASSERT_FALSE(limits);
        EXPECT_EQ(limits.error().number, host::kErrInvalidPropertyValue);
        // The text names the value and the place it came from: "64K" is reported as in "the
        // setting MaxReply", the "0" as in POSTDESK_MAX_LINE. If both are given, the environment
        // is the one expected.
        EXPECT_EQ(
            limits.error().description,
            platform::AnsiToUtf16(
                std::string("Invalid limit \"") + (c.environment ? c.environment : c.setting) +
                "\" in " + (c.environment ? c.variable : "the setting " + std::string(c.key))));
        return;
    }
    ASSERT_TRUE(limits);
    // Starts from the standard values and changes only the limit under test, so the comparisons
    // also show that the other two are unaffected.
    MailLimits expected;
    expected.*c.limit = c.expected;
    EXPECT_EQ(limits->line, expected.line);
    EXPECT_EQ(limits->reply, expected.reply);
    EXPECT_EQ(limits->message, expected.message);
}

// In each pair the setting's key comes first and the environment variable second.
constexpr const char* kLine[] = {"MaxLine", "POSTDESK_MAX_LINE"};
constexpr const char* kReply[] = {"MaxReply", "POSTDESK_MAX_REPLY"};
constexpr const char* kMessage[] = {"MaxMessage", "POSTDESK_MAX_MESSAGE"};

// The standard line limit is 64 << 10, or 65536 bytes. The two cases around one gibibyte fix the
// upper bound: 1073741824 is accepted and one more is refused. "64K" shows that a number with a
// suffix is refused rather than read as 64.
INSTANTIATE_TEST_SUITE_P(
    Sources, LimitTest,
    ::testing::Values(
        LimitCase{"Standard", kLine[0], kLine[1], &MailLimits::line, nullptr, nullptr, 64 << 10},
        LimitCase{"LineSetting", kLine[0], kLine[1], &MailLimits::line, "512", nullptr, 512},
        LimitCase{"ReplyEnvironmentOverSetting", kReply[0], kReply[1], &MailLimits::reply, "512",
                  "2048", 2048},
        LimitCase{"MessageOfOneGibibyte", kMessage[0], kMessage[1], &MailLimits::message, nullptr,
                  "1073741824", size_t{1} << 30},
        LimitCase{"MessageAboveOneGibibyte", kMessage[0], kMessage[1], &MailLimits::message,
                  "1073741825", nullptr, 0},
        LimitCase{"Zero", kLine[0], kLine[1], &MailLimits::line, nullptr, "0", 0},
        LimitCase{"NotAWholeNumber", kReply[0], kReply[1], &MailLimits::reply, "64K", nullptr, 0},
        LimitCase{"Negative", kMessage[0], kMessage[1], &MailLimits::message, nullptr, "-1", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace postdesk
