// The socket layer against a scripted peer on 127.0.0.1: a thread that
// accepts one connection and plays a script of sends, waits and a close.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "postdesk/net/socket_layer.h"
#include "postdesk/tests/loopback.h"

namespace postdesk {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kWatchdog = std::chrono::seconds(20);

// The peer: listens on an ephemeral loopback port; Run plays `script` on
// the accepted connection in its own thread, then closes the connection.
class ScriptedPeer {
  public:
    ScriptedPeer() { listener_ = LoopbackSocket(port_, true); }
    // The thread uses the listener and this object, so it must end first. It sits in accept until
    // a client comes, so a test that calls Run must also connect.
    ~ScriptedPeer() {
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }

    int port() const { return port_; }
    void Run(std::function<void(int conn)> script) {
        thread_ = std::thread([this, script] {
            int conn = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            script(conn);
            ::close(conn);
        });
    }
    // After this the script's bytes and the close are already queued at the client, which makes
    // its next reads predictable. The destructor then finds nothing to join.
    void Join() { thread_.join(); }

  private:
    int listener_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
};

// MSG_NOSIGNAL turns a send to a closed connection into a failed check rather than a SIGPIPE that
// ends the program. A failed ASSERT leaves only this helper; the script goes on.
void Send(int fd, std::string_view bytes) {
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
}

// Waits until the client has taken every byte sent to it so far, so that
// what the peer sends next arrives in a later read. On loopback a send has
// queued its bytes at the receiver by the time it returns.
void WaitUntilRead(const std::atomic<int>& clientSocket) {
    auto deadline = Clock::now() + kWatchdog;
    int queued = 0;
    do {
        // Set to 1 anew each round, so the loop goes on while the client has no socket yet (-1) or
        // the ioctl fails; only a reported 0 ends it.
        queued = 1;
        if (clientSocket >= 0) ::ioctl(clientSocket, FIONREAD, &queued);
        ASSERT_LT(Clock::now(), deadline) << "the client never read";
        std::this_thread::yield();
    } while (queued != 0);
}

std::string ReceiveAll(int fd, size_t count) {
    std::string got;
    char buffer[4096];
    while (got.size() < count) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
    }
    return got;
}

class SocketLayer : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(*StartWinsock()); }
    void TearDown() override {
        // 0 means no socket: a test that releases its own sets socket_ to 0 so that it is not
        // released twice.
        if (socket_ > 0) (void)ReleaseSocket(socket_);
        testing::LimitSendSize(0);
        WSACleanup();
    }

    // Creates and connects a socket to the peer.
    void Connect(const ScriptedPeer& peer) {
        int32_t address = 0;
        ASSERT_TRUE(*GetIPAdress(address, u"127.0.0.1"));
        ASSERT_TRUE(*CreateSocket(socket_, 0));
        ASSERT_TRUE(*ConnectSocket(socket_, address, peer.port())) << ErrorString().size();
    }
    std::u16string Line(int32_t channel = 0) {
        std::u16string line = u"unset";
        host::Result<bool> ok = ReceiveSocket(socket_, line, channel);
        EXPECT_TRUE(ok && *ok) << "no line";
        return line;
    }

    int32_t socket_ = 0;
};

TEST_F(SocketLayer, ALineSplitAcrossReadsComesWhole) {
    ScriptedPeer peer;
    // Stays -1 until Connect has returned, which holds the peer in its first wait.
    std::atomic<int> client{-1};
    peer.Run([&](int conn) {
        Send(conn, "+OK hel");
        WaitUntilRead(client);
        Send(conn, "lo\r");
        WaitUntilRead(client);
        Send(conn, "\n");
    });
    Connect(peer);
    client = socket_;
    EXPECT_EQ(Line(), u"+OK hello");
}

TEST_F(SocketLayer, SeveralLinesInOneReadComeOnePerCall) {
    ScriptedPeer peer;
    peer.Run([](int conn) { Send(conn, "one\r\n\r\nthree\r\n"); });
    Connect(peer);
    // With everything queued, one read can take all three lines; the later calls must then be
    // served from what it left pending.
    peer.Join();
    EXPECT_EQ(Line(), u"one");
    EXPECT_EQ(Line(), u"");  // CR LF alone
    // The peer has closed: these lines come without a read.
    EXPECT_EQ(Line(), u"three");
}

TEST_F(SocketLayer, ALineStartedAfterLinesTakenIsCompletedByTheNextRead) {
    ScriptedPeer peer;
    std::atomic<int> client{-1};
    peer.Run([&](int conn) {
        Send(conn, "one\r\ntw");
        WaitUntilRead(client);
        Send(conn, "o\r");
        WaitUntilRead(client);
        Send(conn, "\nthree\r\n");
    });
    Connect(peer);
    EXPECT_EQ(Line(), u"one");
    // Set only now, when "one" has been returned and "tw" is pending: "two" then needs two more
    // reads, one for "o" with its CR and one for the LF.
    client = socket_;
    EXPECT_EQ(Line(), u"two");
    EXPECT_EQ(Line(), u"three");
}

TEST_F(SocketLayer, ManyLinesInFewReadsComeInOrder) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\r\n";
    ScriptedPeer peer;
    peer.Run([&](int conn) { Send(conn, text); });
    Connect(peer);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(Line(), u"line " + platform::Utf8ToUtf16(std::to_string(i))) << i;
}

TEST_F(SocketLayer, TextLeftOverIsReturnedOnTheNextConnection) {
    {
        ScriptedPeer peer;
        peer.Run([](int conn) { Send(conn, "first\r\nleft over\r\n"); });
        Connect(peer);
        peer.Join();
        EXPECT_EQ(Line(3), u"first");
        // Pending text belongs to the channel, not to the socket, so "left over" survives the
        // release on channel 3 and comes before the new connection's line.
        ASSERT_TRUE(*ReleaseSocket(socket_));
        socket_ = 0;
    }
    ScriptedPeer second;
    second.Run([](int conn) { Send(conn, "second\r\n"); });
    Connect(second);
    EXPECT_EQ(Line(3), u"left over");
    EXPECT_EQ(Line(3), u"second");
}

TEST_F(SocketLayer, APeerClosingMidLineEndsTheReadAndKeepsThePart) {
    {
        ScriptedPeer peer;
        peer.Run([](int conn) { Send(conn, "+OK par"); });
        Connect(peer);
        peer.Join();
        std::u16string line = u"unset";
        host::Result<bool> ok = ReceiveSocket(socket_, line, 5);
        // A close in mid-line is no error: the result holds false and the line is emptied, while
        // "+OK par" stays on channel 5 and the next connection's "tial" completes it.
        ASSERT_TRUE(ok);
        EXPECT_FALSE(*ok);
        EXPECT_EQ(line, u"");
        (void)ReleaseSocket(socket_);
        socket_ = 0;
    }
    ScriptedPeer next;
    next.Run([](int conn) { Send(conn, "tial\r\n"); });
    Connect(next);
    EXPECT_EQ(Line(5), u"+OK partial");
}

TEST_F(SocketLayer, LinesAsBytesComeAsTheyCameFromTheSameChannel) {
    ScriptedPeer peer;
    peer.Run([](int conn) { Send(conn, "caf\xE9\r\n\x80 two\r\nthr"); });
    Connect(peer);
    peer.Join();
    std::string bytes = "unset";
    ASSERT_TRUE(*ReceiveLine(socket_, bytes, 0));
    EXPECT_EQ(bytes, "caf\xE9");
    // Byte 0x80 is the euro sign in Windows-1252: ReceiveSocket converts the text, ReceiveLine
    // hands out the bytes. Both take from the same pending text of channel 0.
    EXPECT_EQ(Line(), u"\u20AC two");
    host::Result<bool> cut = ReceiveLine(socket_, bytes, 0);
    ASSERT_TRUE(cut);
    EXPECT_FALSE(*cut);
    EXPECT_EQ(bytes, "");
    // "thr" would otherwise begin the first line of a later test on channel 0.
    DiscardPending(0);
}

// A line of the limit's length comes even when its CR arrives in one read
// and its LF in the next; a longer one is an overflow as soon as its bytes
// show it, without waiting for its end, and stays pending.
TEST_F(SocketLayer, ALineLongerThanTheLimitFailsAndStaysPending) {
    // Made before the peer, so that they outlive its thread.
    std::promise<void> checked;
    std::future<void> allChecked = checked.get_future();
    ScriptedPeer peer;
    std::atomic<int> client{-1};
    peer.Run([&](int conn) {
        // Six bytes are pending against a limit of 5, but the last is a CR that may belong to the
        // line end, so the read must go on.
        Send(conn, "fits5\r");
        WaitUntilRead(client);
        Send(conn, "\nsix666\r\nseven77");
        // The connection stays open: the last line ends only by its length.
        EXPECT_EQ(allChecked.wait_for(kWatchdog), std::future_status::ready);
    });
    Connect(peer);
    client = socket_;
    std::string line = "unset";

    ASSERT_TRUE(*ReceiveLine(socket_, line, 0, 5));
    EXPECT_EQ(line, "fits5");
    // "six666" has 6 characters, one too many for 5. As it stays pending, the same call with 6
    // returns it.
    host::Result<bool> tooLong = ReceiveLine(socket_, line, 0, 5);
    ASSERT_FALSE(tooLong);
    EXPECT_EQ(tooLong.error().description, u"Function ReceiveSocket failed: Overflow");
    EXPECT_EQ(line, "");
    ASSERT_TRUE(*ReceiveLine(socket_, line, 0, 6));
    EXPECT_EQ(line, "six666");
    std::u16string wide = u"unset";
    tooLong = ReceiveSocket(socket_, wide, 0, 6);
    // Set before the checks, as a failed ASSERT would leave the test with the peer still waiting,
    // and its destructor would join that thread only after the watchdog.
    checked.set_value();
    ASSERT_FALSE(tooLong);
    EXPECT_EQ(tooLong.error().description, u"Function ReceiveSocket failed: Overflow");
    EXPECT_EQ(wide, u"");
    DiscardPending(0);
}

TEST_F(SocketLayer, PartialSendsAreCompleted) {
    ScriptedPeer peer;
    std::string text(20000, 'x');
    // 777 is no multiple of 26, so each piece starts at another letter than the one before (the
    // second at 'x') and a lost or repeated piece shows.
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    std::string got;
    peer.Run([&](int conn) { got = ReceiveAll(conn, text.size() + 2); });
    Connect(peer);
    // The 20002 bytes, line end included, then need at least 26 sends.
    testing::LimitSendSize(777);
    std::u16string wide(text.begin(), text.end());
    ASSERT_TRUE(*SendSocket(socket_, wide, 0));
    peer.Join();
    EXPECT_EQ(got, text + "\r\n");
}

TEST_F(SocketLayer, SendingTextAndItsLimits) {
    ScriptedPeer peer;
    std::string got;
    peer.Run([&](int conn) { got = ReceiveAll(conn, 9); });
    Connect(peer);
    // A last argument of 0 adds CR LF, so empty text sends a bare line end; 1 sends the text
    // alone, so "raw" runs into the next line.
    ASSERT_TRUE(*SendSocket(socket_, u"", 0));
    ASSERT_TRUE(*SendSocket(socket_, u"raw", 1));
    ASSERT_TRUE(*SendSocket(socket_, u"\u00e9t\u00e9", 0));
    peer.Join();
    EXPECT_EQ(got, "\r\nraw\xE9t\xE9\r\n");

    // With its CR LF this makes 32768, one more than a signed 16-bit count holds.
    host::Result<bool> tooLong = SendSocket(socket_, std::u16string(32766, u'x'), 0);
    ASSERT_FALSE(tooLong);
    EXPECT_EQ(tooLong.error().number, 2);
    EXPECT_EQ(tooLong.error().description, u"Function SendSocket failed: Overflow");
}

TEST_F(SocketLayer, RawReadsTakeWhatArrivedAndLeaveThePendingText) {
    ScriptedPeer peer;
    peer.Run([](int conn) { Send(conn, "A\r\nB"); });
    Connect(peer);
    peer.Join();
    std::u16string block;
    // Channel -1 returns the bytes that arrived as one block, line ends included, without waiting
    // for a complete line.
    ASSERT_TRUE(*ReceiveSocket(socket_, block, -1));
    EXPECT_EQ(block, u"A\r\nB");
}

TEST_F(SocketLayer, ChannelsAboveTenAndSocketZero) {
    std::u16string line;
    host::Result<bool> bad = ReceiveSocket(7, line, 11);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().description, u"Function ReceiveSocket failed: Subscript out of range");
    // Socket 0 reads nothing (it would be the program's input).
    host::Result<bool> none = ReceiveSocket(0, line, 9);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
}

TEST_F(SocketLayer, ErrorsHaveTheirWindowsSocketsNames) {
    EXPECT_EQ(SocketError(0), u"OK");
    EXPECT_EQ(SocketError(12345), u"UNKNOWN ERROR CODE");
    EXPECT_EQ(SocketError(11001), u"WSAEWSA_HOST_NOT_FOUND");
    EXPECT_EQ(SocketError(WsaCodeFromErrno(ETIMEDOUT)), u"WSAETIMEDOUT");
    EXPECT_EQ(SocketError(WsaCodeFromErrno(ECONNRESET)), u"WSAECONNRESET");
    EXPECT_EQ(SocketError(WsaCodeFromErrno(EPIPE)), u"WSAECONNRESET");
    EXPECT_EQ(SocketError(WsaCodeFromErrno(EIO)), u"UNKNOWN ERROR CODE");
    EXPECT_EQ(SocketError(WsaCodeFromLookup(EAI_NONAME, 0)), u"WSAEWSA_HOST_NOT_FOUND");
    EXPECT_EQ(SocketError(WsaCodeFromLookup(EAI_AGAIN, 0)), u"WSATRY_AGAIN");
}

TEST_F(SocketLayer, ARefusedConnectionIsNamed) {
    int port;
    {
        ScriptedPeer closed;  // a port nobody listens on once it is gone
        // The system picked this port for the peer, whose destructor closes the listener, so a
        // connect there is refused. Without Run there is no thread to join.
        port = closed.port();
    }
    int32_t address = 0;
    ASSERT_TRUE(*GetIPAdress(address, u"127.0.0.1"));
    ASSERT_TRUE(*CreateSocket(socket_, 0));
    EXPECT_FALSE(*ConnectSocket(socket_, address, port));
    EXPECT_EQ(ErrorString(), u"WSAECONNREFUSED");
}

TEST_F(SocketLayer, AnUnknownHostKeepsTheAddressAndTheConnectFails) {
    int32_t address = 0;
    // The .invalid domain is reserved and never resolves. A failed lookup still reports true and
    // leaves the address as it was; the failure shows only at the connect, where ErrorString names
    // the lookup's error.
    ASSERT_TRUE(*GetIPAdress(address, u"no-such-host.invalid"));
    EXPECT_EQ(address, 0);
    ASSERT_TRUE(*CreateSocket(socket_, 0));
    EXPECT_FALSE(*ConnectSocket(socket_, address, 110));
    EXPECT_EQ(ErrorString(), u"WSAEWSA_HOST_NOT_FOUND");
}

// No fixture here, as its SetUp would start the layer. Tests run earlier in the same process have
// undone their start in TearDown.
TEST(SocketLayerStopped, CallsBeforeTheStartFail) {
    int32_t s = 0;
    EXPECT_FALSE(*CreateSocket(s, 0));
    EXPECT_EQ(ErrorString(), u"WSANOTINITIALIZED");
    EXPECT_EQ(WSACleanup(), -1);
}

}  // namespace
}  // namespace postdesk
