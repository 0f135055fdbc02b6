/*
 * Wraps the socket layer's calls so that each comes back as a Step or an error, with the host's
 * event already raised where one is due. Checked does this translation for the calls that create,
 * connect, send, read and release; the larger steps chain such calls and return at the first that
 * is Stopped. Callers therefore only pass a stopped step on and must not raise the event again.
 * The socket number lives in the caller's variable, where 0 means that nothing is open, and
 * ReleaseAndReport and SocketCloser both rely on that.
 */
#include "postdesk/mail/exchange.h"

#include <string>

#include "platform/text.h"
#include "postdesk/net/socket_layer.h"
#include "postdesk/store/functions.h"

namespace postdesk::mail {

namespace {

// Turns a socket-layer result into a step: False raises WinsockError.
host::Result<Step> Checked(host::Result<bool> done, TransferEvents& events) {
    // An error passes through without an event; it is left to the caller to report.
    if (!done) return done.error();
    if (*done) return Step::Ok;
    events.WinsockError(ErrorString());
    return Step::Failed;
}

// Checked for a line read on channel 0 with the limit `maxLine`, where
// the socket layer fails only for a line longer than that: LineTooLong.
host::Result<Step> CheckedLine(host::Result<bool> done, size_t maxLine, TransferEvents& events) {
    if (!done) return LineTooLong(maxLine);
    return Checked(done, events);
}

// Keeps the overflow error number but replaces its text, for example "Message 7 is longer than the
// limit MaxMessage (1000 bytes)".
host::AutomationError TooLong(std::string what, std::string_view setting, size_t limit) {
    return host::RuntimeError(
        host::kErrOverflow,
        platform::AnsiToUtf16(what + " is longer than the limit " + std::string(setting) + " (" +
                              std::to_string(limit) + " bytes)"));
}

}  // namespace

host::AutomationError LineTooLong(size_t maxLine) {
    return TooLong("A line from the server", "MaxLine", maxLine);
}

host::AutomationError ReplyTooLong(size_t maxReply) {
    return TooLong("A reply from the server", "MaxReply", maxReply);
}

host::AutomationError MessageTooLong(int32_t number, size_t maxMessage) {
    return TooLong("Message " + std::to_string(number), "MaxMessage", maxMessage);
}

host::Result<Step> Connect(std::u16string_view server, uint16_t port, int32_t& socket,
                           TransferEvents& events) {
    int32_t address = 0;
    if (host::Result<bool> found = GetIPAdress(address, server); !found) return found.error();
    // Runs before Connecting is raised, so a socket that cannot be created gives WinsockError
    // alone.
    host::Result<Step> step = Checked(CreateSocket(socket, 0), events);
    if (Stopped(step)) return step;
    events.Connecting();
    step = Checked(ConnectSocket(socket, address, port), events);
    if (Stopped(step)) return step;
    // Must come before the first read, which would otherwise take leftover text for this server's
    // greeting.
    DiscardPending(0);
    events.Connected();
    return Step::Ok;
}

host::Result<Step> SendLine(int32_t socket, std::u16string_view line, TransferEvents& events) {
    return Checked(SendSocket(socket, line, 0), events);
}

host::Result<Step> ReadReply(int32_t socket, size_t maxLine, std::u16string& reply,
                             TransferEvents& events) {
    return CheckedLine(ReceiveSocket(socket, reply, 0, maxLine), maxLine, events);
}

host::Result<Step> ReadReply(int32_t socket, size_t maxLine, std::string& reply,
                             TransferEvents& events) {
    return CheckedLine(ReceiveLine(socket, reply, 0, maxLine), maxLine, events);
}

// Also used without Command, for a greeting or for a reply whose command was sent earlier. `reply`
// keeps the line read, accepted or refused, so callers can take figures from it.
host::Result<Step> ReadAccepted(int32_t socket, size_t maxLine, std::u16string_view expected,
                                std::u16string& reply, TransferEvents& events) {
    host::Result<Step> step = ReadReply(socket, maxLine, reply, events);
    if (Stopped(step)) return step;
    if (ResAcc(reply, expected)) return Step::Ok;
    events.ResponseError(reply);
    return Step::Refused;
}

host::Result<Step> Command(int32_t socket, size_t maxLine, std::u16string_view line,
                           std::u16string_view expected, std::u16string& reply,
                           TransferEvents& events) {
    host::Result<Step> step = SendLine(socket, line, events);
    // When the send stops, nothing is read and `reply` still holds the previous answer.
    if (Stopped(step)) return step;
    return ReadAccepted(socket, maxLine, expected, reply, events);
}

host::Result<Step> ReleaseAndReport(int32_t& socket, TransferEvents& events) {
    host::Result<bool> released = ReleaseSocket(socket);
    // Cleared before the result is looked at, so that a SocketCloser on the same variable does not
    // release the socket a second time, even after a refusal.
    socket = 0;
    host::Result<Step> step = Checked(released, events);
    if (step && *step == Step::Ok) events.Disconnected();
    return step;
}

// Reads the variable at the end of the scope, so the closer can be set up before Connect fills it
// in. The result of the release is dropped and no event is raised.
SocketCloser::~SocketCloser() {
    if (socket_ == 0) return;
    (void)ReleaseSocket(socket_);
    socket_ = 0;
}

}  // namespace postdesk::mail
