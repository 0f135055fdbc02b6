// The mail control's two exchanges with mail servers: DownloadMails fetches
// every message waiting on an account's POP3 server into the Inbox, and
// SendMails sends the account's messages of the Outbox through its SMTP
// server, moving each accepted one to "Sent mails". Both run synchronously
// on the caller's thread over the socket layer (postdesk/net) and report
// their progress through TransferEvents, whose members are the control's
// events in the order the exchange reaches them.
//
// How each exchange ends:
//   - with an event: WinsockError (a socket step failed) or ResponseError (a
//     server refused a step). The function still returns success, since the
//     host has been told;
//   - with a failure of its own (an account index out of range, a folder
//     that cannot be read or written, a file in the work directory that
//     cannot be written): the function returns an error whose description
//     is the whole line for the control's error log, its prefix included
//     ("Sub DownloadMails failed: ...", "Sub ExtractMessage failed: ...",
//     "Sub SendMails failed: ..."), and no event is raised for it.
// In every case the socket is released before the function returns, so no
// connection outlives the call.
//
// Both functions use channel 0 of the socket layer and need it started
// (StartWinsock). Call from the thread that owns the store; an event
// handler must not start another exchange on the same control.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/errors.h"
#include "postdesk/store/store.h"

namespace postdesk {

// The events of the control's event interface __PostDesk, ids 1 to 10.
// Each is called on the thread that runs the exchange.
class TransferEvents {
  public:
    virtual ~TransferEvents() = default;

    // 1: a socket step failed; `socketError` is its name ("WSAECONNREFUSED").
    virtual void WinsockError(const std::u16string& socketError) = 0;
    // 2: the server refused a step; `response` is its reply line.
    virtual void ResponseError(const std::u16string& response) = 0;
    // 3: the account's password is missing or was refused. What the handler
    // writes into `password` is not used: it supplies a password by setting
    // the account's Password, or gives up by setting `cancel` to true.
    virtual void InvalidPassword(std::u16string& password, bool& cancel) = 0;
    virtual void Connecting() = 0;  // 4: before the TCP connect
    virtual void Connected() = 0;   // 5: after the connect; in a download also after login
    virtual void Login() = 0;       // 6: the greeting was accepted
    // 7: message `index` of `total` is about to be fetched.
    virtual void DownloadStart(int16_t index, int16_t total) = 0;
    virtual void UploadStart() = 0;    // 8: the message text is about to be sent
    virtual void Disconnecting() = 0;  // 9: before QUIT
    virtual void Disconnected() = 0;   // 10: QUIT accepted and the socket released
};

// The per-control state a download uses: the control's socket (0 when no
// connection is open) and its cancel flag, the CANCEL of InvalidPassword.
struct DownloadState {
    int32_t socket = 0;
    bool cancel = false;
};

// The server ports the control connects to.
struct MailPorts {
    uint16_t pop3 = 110;
    uint16_t smtp = 25;
};

// The ports to use: the per-user settings "Pop3Port" and "SmtpPort"
// (application "PostDesk", section "Servers"), each overridden by the
// environment variable POSTDESK_POP3_PORT or POSTDESK_SMTP_PORT, else 110
// and 25. A value that is not a whole number from 1 to 65535 is refused
// with "Invalid property value" (380) naming its source.
host::Result<MailPorts> ResolveMailPorts();

// How much a server may send before the exchange gives up on it, in bytes
// as they come over the wire: a line (of a reply or of a message, without
// its CR LF), a reply of several lines (the continued lines of an SMTP
// reply, with their CR LFs) and a downloaded message (as it is stored:
// dot-stuffing removed, each line ended by CR LF). A server that sends
// more ends the exchange with a run-time failure naming the limit, with
// the socket closed at once and nothing more sent: neither DELE nor QUIT.
struct MailLimits {
    size_t line = 64 << 10;
    size_t reply = 1 << 20;
    size_t message = 256 << 20;
};

// The limits to use: the per-user settings "MaxLine", "MaxReply" and
// "MaxMessage" (application "PostDesk", section "Limits"), each
// overridden by the environment variable POSTDESK_MAX_LINE,
// POSTDESK_MAX_REPLY or POSTDESK_MAX_MESSAGE, else MailLimits' own. A
// value that is not a whole number of bytes from 1 to 1,073,741,824 (1 GiB)
// is refused with "Invalid property value" (380) naming its source.
host::Result<MailLimits> ResolveMailLimits();

// Fetches every message of account `accountIndex` (1-based) from its
// popServer on `port` into folder 1 ("Inbox"), each as one record with the
// account's AccountName, the message's dot-stuffing removed and every line
// ended by CR LF. Events, for a mailbox of n messages: Connecting,
// Connected, Login, Connected, DownloadStart(1, n) ... DownloadStart(n, n),
// Disconnecting, Disconnected. An empty Password raises InvalidPassword
// once; unless the host has set the account's Password by its return, the
// download ends as on a cancel (QUIT, cancel set). A refused PASS raises it once with
// the password the download started with, and unless the handler clears
// `cancel` the download goes on to QUIT; when it does clear it, USER and
// PASS are sent again on the same connection with the account's current
// Password.
//
// Each message, once complete, goes to a thread of the download's own that
// appends it to the Inbox while the next ones are fetched, about half a
// million characters a transaction (MailAppender); the call returns only
// when every complete message is stored (also when the download ends
// early). Only then, with DeleteOnServer, is DELE sent for each stored
// message; should storing fail, the download ends with neither DELE nor
// QUIT, so the server keeps every message. A message cut off by the server
// is never stored.
//
// The RETR of each message but the first goes out as soon as the previous
// message has arrived whole, before that one is written to
// "RetrieveMail.tmp": the server prepares the next message while the last
// is saved, and the wire still carries each command after the whole reply
// to the one before.
//
// A line or a message beyond `limits` ends the download with a failure
// ("Sub DownloadMails failed: A line from the server is longer than ...",
// "Sub ExtractMessage failed: Message 3 is longer than ..."); the messages
// before it are stored as above, none is deleted on the server, and the
// message that broke the limit is not kept.
host::Status DownloadMails(const Store& store, int16_t accountIndex, DownloadState& state,
                           TransferEvents& events, uint16_t port, const MailLimits& limits = {});

// The file each message of a download passes through, in the work
// directory: it holds the message fetched last and is removed when the
// fetching ends, whole or cut short.
inline constexpr char16_t kRetrieveFileName[] = u"RetrieveMail.tmp";
// The file SendMails writes each message to before sending it.
inline constexpr char16_t kOutputFileName[] = u"Output.tmp";

// Sends, in Outbox order, every message of folder 2 ("Outbox") whose
// Account equals the AccountName of account `accountIndex`, each over its
// own connection to the account's smtpServer on `port`: greeting 220, HELO
// (every line of a continued reply read), MAIL FROM with the bare address
// of the From field, RCPT TO for each bare address of the To field, DATA,
// the text with leading dots doubled, ".", QUIT. A message the server
// accepts moves to folder 3 ("Sent mails"); events: Connecting, Connected,
// UploadStart, Disconnecting, Disconnected. A refused step raises
// ResponseError, closes with QUIT, leaves the message in the Outbox and
// goes on with the next one. A socket failure raises WinsockError and ends
// the call. A refused QUIT raises ResponseError and is sent again, at most
// three times more; after the last refusal the socket is released without
// Disconnected and the walk goes on. A reply line or a continued reply
// beyond `limits` ends the call with a failure ("Sub SendMails failed: A
// reply from the server is longer than ..."), the message in the Outbox.
host::Status SendMails(const Store& store, int16_t accountIndex, TransferEvents& events,
                       uint16_t port, const MailLimits& limits = {});

}  // namespace postdesk
