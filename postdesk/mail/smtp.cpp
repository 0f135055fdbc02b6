// The SMTP send: each Outbox message of the account over a connection of
// its own (greeting, HELO, MAIL FROM, RCPT TO, DATA, the text, QUIT), moved
// to "Sent mails" once the server has taken it, and the host told of each
// step by the control's events.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/text.h"
#include "postdesk/mail/exchange.h"
#include "postdesk/mail/text_lines.h"
#include "postdesk/mail/transfer.h"
#include "postdesk/net/socket_layer.h"
#include "postdesk/store/work_files.h"
#include "postdesk/trap.h"

namespace postdesk {

using mail::Step;
using mail::Stopped;

namespace {

constexpr std::u16string_view kPrefix = u"Sub SendMails failed: ";
// QUIT is sent once, and again at most this many times while refused.
constexpr int kQuitRepeats = 3;

// How one message's exchange ended.
enum class Sent {
    Moved,    // taken by the server and moved to "Sent mails"
    Kept,     // refused: the message stays in the Outbox
    StopAll,  // a socket step failed: no further message is tried
};

// A message's envelope: the bare addresses of its sender and recipients,
// from its own header lines.
struct Envelope {
    std::u16string from;
    std::vector<std::u16string> to;
};

// Reads the envelope of `message`. An address holding a CR or LF would put
// a command of its own on the wire after MAIL FROM or RCPT TO: such a
// message fails with "Invalid procedure call or argument" (5).
host::Result<Envelope> EnvelopeOf(Mail& message) {
    auto breaksLine = [](std::u16string_view address) {
        return address.find_first_of(u"\r\n") != std::u16string_view::npos;
    };
    host::Result<std::u16string> from = message.MailFrom(1);
    if (!from) return from.error();
    host::Result<std::vector<std::u16string>> to = message.Recipients(1);
    if (!to) return to.error();
    if (breaksLine(*from) || std::any_of(to->begin(), to->end(), breaksLine))
        return host::RuntimeError(host::kErrInvalidCall);
    return Envelope{std::move(*from), std::move(*to)};
}

// One message's connection.
class Sender {
  public:
    Sender(const Store& store, const Account& account, Folder& outbox, TransferEvents& events,
           uint16_t port, const MailLimits& limits)
        : store_(store),
          account_(account),
          outbox_(outbox),
          events_(events),
          port_(port),
          limits_(limits) {}

    // Sends message `index` of the Outbox. An error is a failure of the
    // run time, without the call's prefix.
    host::Result<Sent> Send(int32_t index, Mail& message);

  private:
    // Everything from the greeting to the accepted end of the data.
    host::Result<Step> Transfer(const Envelope& envelope, Mail& message);
    // The text, from the file it is written to, with leading dots doubled.
    host::Result<Step> Upload(Mail& message);
    // QUIT until the server answers 221, then the socket released with
    // Disconnected. After kQuitRepeats refused repeats it gives up (Ok):
    // the socket is closed without Disconnected.
    host::Result<Step> Close();

    const Store& store_;
    const Account& account_;
    Folder& outbox_;
    TransferEvents& events_;
    uint16_t port_;
    const MailLimits& limits_;
    int32_t socket_ = 0;
    std::u16string reply_;
};

host::Result<Sent> Sender::Send(int32_t index, Mail& message) {
    host::Result<Envelope> envelope = EnvelopeOf(message);
    if (!envelope) return envelope.error();
    socket_ = 0;
    mail::SocketCloser closer(socket_);
    host::Result<Step> step = mail::Connect(account_.smtpServer(), port_, socket_, events_);
    if (!step) return step.error();
    if (*step != Step::Ok) return Sent::StopAll;
    step = Transfer(*envelope, message);
    if (!step) return step.error();
    if (*step == Step::Failed) return Sent::StopAll;
    bool accepted = *step == Step::Ok;
    if (accepted)
        if (host::Status moved = outbox_.MoveMail(index, FolderList::kSentMails); !moved)
            return moved.error();
    step = Close();
    if (!step) return step.error();
    if (*step == Step::Failed) return Sent::StopAll;
    return accepted ? Sent::Moved : Sent::Kept;
}

host::Result<Step> Sender::Transfer(const Envelope& envelope, Mail& message) {
    const size_t maxLine = limits_.line;
    host::Result<Step> step = mail::ReadAccepted(socket_, maxLine, u"220", reply_, events_);
    if (Stopped(step)) return step;
    step = mail::SendLine(socket_, u"HELO default", events_);
    if (Stopped(step)) return step;
    // The continued reply's lines and their CR LFs, as they came.
    size_t replyBytes = 0;
    do {
        step = mail::ReadAccepted(socket_, maxLine, u"250", reply_, events_);
        if (Stopped(step)) return step;
        replyBytes += reply_.size() + 2;
        if (replyBytes > limits_.reply) return mail::ReplyTooLong(limits_.reply);
    } while (reply_.size() > 3 && reply_[3] == u'-');

    step = mail::Command(socket_, maxLine, u"MAIL FROM:<" + envelope.from + u">", u"250", reply_,
                         events_);
    if (Stopped(step)) return step;
    for (const std::u16string& recipient : envelope.to) {
        step = mail::Command(socket_, maxLine, u"RCPT TO:<" + recipient + u">", u"250", reply_,
                             events_);
        if (Stopped(step)) return step;
    }
    step = mail::Command(socket_, maxLine, u"DATA", u"354", reply_, events_);
    if (Stopped(step)) return step;
    step = Upload(message);
    if (Stopped(step)) return step;
    return mail::Command(socket_, maxLine, u".", u"250", reply_, events_);
}

host::Result<Step> Sender::Upload(Mail& message) {
    if (host::Status written = message.WriteToFile(kOutputFileName); !written)
        return written.error();
    host::Result<std::string> text =
        ReadFileBytes(WorkFilePath(store_.WorkDirectory(), kOutputFileName));
    if (!text) return text.error();
    events_.UploadStart();
    host::Result<Step> step = Step::Ok;
    mail::ForEachLine(*text, [&](std::string_view line) {
        if (Stopped(step)) return;
        std::u16string out = line.starts_with('.') ? u"." : u"";
        out += platform::AnsiToUtf16(line);
        step = mail::SendLine(socket_, out, events_);
    });
    return step;
}

host::Result<Step> Sender::Close() {
    for (int attempt = 0; attempt <= kQuitRepeats; ++attempt) {
        events_.Disconnecting();
        host::Result<Step> step =
            mail::Command(socket_, limits_.line, u"QUIT", u"221", reply_, events_);
        if (!step || *step == Step::Failed) return step;
        if (*step == Step::Ok) return mail::ReleaseAndReport(socket_, events_);
    }
    return Step::Ok;
}

}  // namespace

host::Status SendMails(const Store& store, int16_t accountIndex, TransferEvents& events,
                       uint16_t port, const MailLimits& limits) {
    host::Result<std::shared_ptr<Account>> account = store.Accounts()->Item(accountIndex);
    if (!account) return Trapped(kPrefix, account.error());
    host::Result<std::shared_ptr<Folder>> outbox = store.Folders()->Item(FolderList::kOutbox);
    if (!outbox) return Trapped(kPrefix, outbox.error());
    const std::u16string name = (*account)->AccountName();
    Sender sender(store, **account, **outbox, events, port, limits);
    // A message moved to "Sent mails" leaves the Outbox, so the next one
    // takes its number.
    for (int32_t index = 1;;) {
        host::Result<int16_t> count = (*outbox)->Count();
        if (!count) return Trapped(kPrefix, count.error());
        if (index > *count) return {};
        host::Result<std::shared_ptr<Mail>> mail = (*outbox)->Mail(index);
        if (!mail) return Trapped(kPrefix, mail.error());
        host::Result<std::u16string> owner = (*mail)->Account();
        if (!owner) return Trapped(kPrefix, owner.error());
        if (*owner != name) {
            ++index;
            continue;
        }
        host::Result<Sent> sent = sender.Send(index, **mail);
        if (!sent) return Trapped(kPrefix, sent.error());
        if (*sent == Sent::StopAll) return {};
        if (*sent == Sent::Kept) ++index;
    }
}

}  // namespace postdesk
