// The steps the POP3 download and the SMTP send share: connect to a server
// with the events around it, send a command line, read a reply and check
// its code. Each step either goes on (Step::Ok) or has told the host why it
// cannot: WinsockError (Step::Failed) or ResponseError (Step::Refused); a
// failure of
// the socket layer itself (a text too long to send) is an error
// carrying that layer's prefix. Channel 0 of the socket layer carries every reply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/errors.h"
#include "postdesk/mail/transfer.h"

namespace postdesk::mail {

enum class Step {
    Ok,
    Failed,   // WinsockError raised
    Refused,  // ResponseError raised
};

// Whether the exchange cannot go on: an error, or an event raised.
inline bool Stopped(const host::Result<Step>& step) {
    return !step || *step != Step::Ok;
}

// Resolves `server`, creates a socket into `socket` and connects it to
// `port`, raising Connecting before the connect and Connected after it;
// text an earlier connection left pending on channel 0 is dropped. A
// failed step raises WinsockError; the socket it may have made stays in
// `socket` for the caller's SocketCloser.
host::Result<Step> Connect(std::u16string_view server, uint16_t port, int32_t& socket,
                           TransferEvents& events);
// Sends `line` with CR LF; WinsockError when the send fails.
host::Result<Step> SendLine(int32_t socket, std::u16string_view line, TransferEvents& events);
// Reads one reply line of at most `maxLine` bytes (without its CR LF);
// WinsockError when the read fails. A longer line raises no event: it is
// the failure LineTooLong(maxLine), the rest of it left unread.
host::Result<Step> ReadReply(int32_t socket, size_t maxLine, std::u16string& reply,
                             TransferEvents& events);
// The same with the line's bytes as they came.
host::Result<Step> ReadReply(int32_t socket, size_t maxLine, std::string& reply,
                             TransferEvents& events);
// Reads one reply line and checks that it starts with `expected`;
// ResponseError with the line when it does not.
host::Result<Step> ReadAccepted(int32_t socket, size_t maxLine, std::u16string_view expected,
                                std::u16string& reply, TransferEvents& events);
// SendLine, then ReadAccepted.
host::Result<Step> Command(int32_t socket, size_t maxLine, std::u16string_view line,
                           std::u16string_view expected, std::u16string& reply,
                           TransferEvents& events);

// The failures of a server that sends more than MailLimits allows ("A line
// from the server is longer than the limit MaxLine (65536 bytes)"), each
// "Overflow" (6) with a text naming the limit's setting.
host::AutomationError LineTooLong(size_t maxLine);
host::AutomationError ReplyTooLong(size_t maxReply);
host::AutomationError MessageTooLong(int32_t number, size_t maxMessage);
// Closes the socket with ReleaseSocket and raises Disconnected, or raises
// WinsockError when the system refuses. `socket` is 0 afterwards.
host::Result<Step> ReleaseAndReport(int32_t& socket, TransferEvents& events);

// Closes the socket it watches, if one is still open, when it goes out of
// scope: every way out of an exchange leaves no connection behind.
class SocketCloser {
  public:
    explicit SocketCloser(int32_t& socket) : socket_(socket) {}
    ~SocketCloser();
    SocketCloser(const SocketCloser&) = delete;
    SocketCloser& operator=(const SocketCloser&) = delete;

  private:
    int32_t& socket_;
};

}  // namespace postdesk::mail
