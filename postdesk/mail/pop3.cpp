// The POP3 download: one connection per call (greeting, USER, PASS, STAT,
// RETR for each message, the DELEs, QUIT), each message handed as it
// arrives to a MailAppender that stores it in the Inbox while the next ones
// are fetched, and the host told of each step by the control's events.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/text.h"
#include "postdesk/mail/exchange.h"
#include "postdesk/mail/transfer.h"
#include "postdesk/net/socket_layer.h"
#include "postdesk/store/functions.h"
#include "postdesk/store/mail_appender.h"
#include "postdesk/store/work_files.h"
#include "postdesk/trap.h"

namespace postdesk {

using mail::Step;
using mail::Stopped;

namespace {

constexpr std::u16string_view kDownloadPrefix = u"Sub DownloadMails failed: ";
constexpr std::u16string_view kExtractPrefix = u"Sub ExtractMessage failed: ";
constexpr std::u16string_view kAccepted = u"+OK";

// A message number as commands carry it: a blank, then the digits, after
// the command's own blank ("RETR  7").
std::u16string Numbered(std::u16string_view command, int32_t number) {
    return std::u16string(command) + u"  " + platform::AnsiToUtf16(std::to_string(number));
}

// The message count of a STAT reply: the number from its fifth character
// up to the next blank, as a 16-bit number.
host::Result<int16_t> MessageCount(std::u16string_view reply) {
    size_t blank = reply.size() > 4 ? reply.find(u' ', 4) : std::u16string_view::npos;
    if (blank == std::u16string_view::npos) return host::RuntimeError(host::kErrInvalidCall);
    std::u16string_view digits = reply.substr(4, blank - 4);
    if (digits.empty()) return host::RuntimeError(host::kErrTypeMismatch);
    int32_t count = 0;
    for (char16_t c : digits) {
        if (c < u'0' || c > u'9') return host::RuntimeError(host::kErrTypeMismatch);
        count = count * 10 + (c - u'0');
        if (count > INT16_MAX) return host::RuntimeError(host::kErrOverflow);
    }
    return static_cast<int16_t>(count);
}

// The size a RETR reply announces ("+OK 5120 octets"), as room to make
// for the message before its lines arrive; 0 when the reply names none.
// A server's figure is a hint only: it is capped, so that a false one
// cannot make the download hold much more memory than the messages need.
size_t AnnouncedSize(std::u16string_view reply) {
    constexpr size_t kMostReserved = 1 << 20;
    size_t size = 0;
    for (size_t i = kAccepted.size() + 1; i < reply.size() && reply[i] >= u'0' && reply[i] <= u'9';
         ++i) {
        size = size * 10 + static_cast<size_t>(reply[i] - u'0');
        if (size > kMostReserved) return kMostReserved;
    }
    return size;
}

// Makes the file open on `fd` hold exactly `bytes`, written from its start;
// `size` is what it held before and becomes its new size.
host::Status Replace(int fd, std::string_view bytes, size_t& size) {
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            return host::RuntimeError(errno == ENOSPC ? host::kErrDiskFull : host::kErrDeviceIo);
        done += static_cast<size_t>(n);
    }
    if (bytes.size() < size && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        return host::RuntimeError(host::kErrDeviceIo);
    size = bytes.size();
    return {};
}

// How the fetching of one message ended.
enum class Extracted {
    Complete,  // the whole message is in the file
    Event,     // WinsockError or ResponseError was raised: the download ends
};

// Fetches messages one after another into the work file "RetrieveMail.tmp":
// sends "RETR" and the number with two blanks in front of its digits, then
// reads every line up to the line "." and keeps it with CR LF after it, a
// leading "." removed, in the caller's `message`, in the bytes it came in
// (the code page of the control's text); once the "." line has
// arrived, the file is made to hold that text and nothing else. A line or
// a message beyond the limits fails with the prefix "Sub ExtractMessage
// failed: " before the message grows past them. The file is
// made (emptied when it exists) for the first message and removed when the
// extractor is destroyed, so that between messages it holds the message
// fetched last and no file outlives the fetching; a file that cannot be
// made or written fails with the prefix "Sub ExtractMessage failed: ". One
// file for the whole download spares the file system an inode made and
// freed for every message, which costs as much as the rest of the
// fetching. When the caller names the message that comes next, its RETR
// goes out as soon as the "." line of this one has arrived, before this
// one is written to the file, so that the server prepares the next message
// while this one is saved. The wire still carries one command, its whole
// reply, then the next command. A RETR that cannot go out early is sent
// again in its own turn, after its DownloadStart, where its failure is
// reported as ever.
class Extractor {
  public:
    Extractor(int32_t socket, const std::u16string& workDirectory, const MailLimits& limits,
              TransferEvents& events)
        : socket_(socket),
          path_(WorkFilePath(workDirectory, kRetrieveFileName)),
          limits_(limits),
          events_(events) {}
    ~Extractor() {
        if (fd_ < 0) return;
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    Extractor(const Extractor&) = delete;
    Extractor& operator=(const Extractor&) = delete;

    // Fetches message `number`, then sends the early RETR of `next` unless
    // it is 0.
    host::Result<Extracted> Extract(int32_t number, int32_t next, std::string& message);

  private:
    const int32_t socket_;
    const std::string path_;
    const MailLimits& limits_;
    TransferEvents& events_;
    int fd_ = -1;            // the file, once made
    size_t fileSize_ = 0;    // the bytes it holds
    int32_t requested_ = 0;  // the message whose RETR went out early, or 0
    std::u16string reply_;   // the reply to RETR
    std::string line_;       // a line of the message, as it came
};

host::Result<Extracted> Extractor::Extract(int32_t number, int32_t next, std::string& message) {
    if (fd_ < 0) {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd_ < 0) return Trapped(kExtractPrefix, CreateError(errno));
    }
    auto abandon = [](const host::Result<Step>& step) -> host::Result<Extracted> {
        if (!step) return Trapped(kExtractPrefix, step.error());
        return Extracted::Event;
    };

    host::Result<Step> step =
        requested_ == number ? mail::ReadAccepted(socket_, limits_.line, kAccepted, reply_, events_)
                             : mail::Command(socket_, limits_.line, Numbered(u"RETR", number),
                                             kAccepted, reply_, events_);
    requested_ = 0;
    if (Stopped(step)) return abandon(step);
    message.clear();
    message.reserve(AnnouncedSize(reply_));
    for (;;) {
        step = mail::ReadReply(socket_, limits_.line, line_, events_);
        if (Stopped(step)) return abandon(step);
        if (line_ == ".") break;
        std::string_view text = line_;
        if (!text.empty() && text.front() == '.') text.remove_prefix(1);
        if (message.size() + text.size() + 2 > limits_.message)
            return Trapped(kExtractPrefix, mail::MessageTooLong(number, limits_.message));
        (message += text) += "\r\n";
    }
    if (next != 0) {
        host::Result<bool> sent = SendSocket(socket_, Numbered(u"RETR", next), 0);
        if (sent && *sent) requested_ = next;
    }
    if (host::Status written = Replace(fd_, message, fileSize_); !written)
        return Trapped(kExtractPrefix, written.error());
    return Extracted::Complete;
}

// One download in progress: the account, its connection, and the appender
// storing the messages fetched.
class Download {
  public:
    Download(const Store& store, Account& account, DownloadState& state, const MailLimits& limits,
             TransferEvents& events)
        : store_(store), account_(account), state_(state), limits_(limits), events_(events) {}

    // Runs the exchange. An error is the line for the error log.
    host::Status Run(uint16_t port);

  private:
    host::Result<Step> LogIn();
    // Fetches messages 1 to `count` and hands each to appender_; `ended`
    // tells whether an event ended the fetching. An error is the line for
    // the error log.
    host::Status Fetch(int16_t count, bool& ended);
    // Waits until every message fetched is stored.
    host::Status StoreFetched();
    host::Result<Step> DeleteStored();
    host::Result<Step> Quit();

    const postdesk::Store& store_;
    Account& account_;
    DownloadState& state_;
    const MailLimits& limits_;
    TransferEvents& events_;
    std::u16string startPassword_ = account_.Password();
    bool loggedIn_ = false;
    std::unique_ptr<MailAppender> appender_;
    int32_t fetched_ = 0;  // messages handed to appender_
    std::u16string reply_;
};

host::Status Download::Run(uint16_t port) {
    state_.socket = 0;
    mail::SocketCloser closer(state_.socket);
    auto failure = [](const host::Result<Step>& step) -> host::Status {
        if (!step) return Trapped(kDownloadPrefix, step.error());
        return {};
    };

    host::Result<Step> step = mail::Connect(account_.popServer(), port, state_.socket, events_);
    if (Stopped(step)) return failure(step);
    step = mail::ReadAccepted(state_.socket, limits_.line, kAccepted, reply_, events_);
    if (Stopped(step)) return failure(step);
    events_.Login();
    step = LogIn();
    if (Stopped(step)) return failure(step);
    if (loggedIn_) {
        events_.Connected();
        step = mail::Command(state_.socket, limits_.line, u"STAT ", kAccepted, reply_, events_);
        if (Stopped(step)) return failure(step);
        host::Result<int16_t> count = MessageCount(reply_);
        if (!count) return Trapped(kDownloadPrefix, count.error());
        // Whatever ends the fetching, the messages fetched whole are kept;
        // a failure of the fetching itself is the one reported.
        bool ended = false;
        host::Status fetched = Fetch(*count, ended);
        host::Status stored = StoreFetched();
        if (!fetched) return fetched;
        if (!stored) return Trapped(kDownloadPrefix, stored.error());
        if (ended) return {};
        step = DeleteStored();
        if (Stopped(step)) return failure(step);
    }
    return failure(Quit());
}

// USER and PASS, asking the host for a password while the account has
// none, and again when the server refuses it. Ends with Step::Ok and the
// host either logged in or gave up (loggedIn_ tells which).
host::Result<Step> Download::LogIn() {
    for (;;) {
        host::Result<Step> step =
            mail::Command(state_.socket, limits_.line, u"USER " + account_.UserName(), kAccepted,
                          reply_, events_);
        if (Stopped(step)) return step;
        state_.cancel = false;
        if (account_.Password().empty()) {
            std::u16string offered = account_.Password();
            events_.InvalidPassword(offered, state_.cancel);
            // A host that neither set the account's password nor cancelled
            // would be asked again for ever, on its own thread: that answer
            // ends the download as a cancel does.
            if (account_.Password().empty()) state_.cancel = true;
        }
        if (state_.cancel) return Step::Ok;
        state_.cancel = true;  // the answer to InvalidPassword unless the host clears it
        step = mail::SendLine(state_.socket, u"PASS " + account_.Password(), events_);
        if (Stopped(step)) return step;
        step = mail::ReadReply(state_.socket, limits_.line, reply_, events_);
        if (Stopped(step)) return step;
        if (ResAcc(reply_, kAccepted)) {
            loggedIn_ = true;
            return Step::Ok;
        }
        events_.InvalidPassword(startPassword_, state_.cancel);
        if (state_.cancel) return Step::Ok;
    }
}

host::Status Download::Fetch(int16_t count, bool& ended) {
    if (count <= 0) return {};
    host::Result<std::shared_ptr<Folder>> inbox = store_.Folders()->Item(FolderList::kInbox);
    if (!inbox) return Trapped(kDownloadPrefix, inbox.error());
    // The folder's own connection first: it makes a missing file and
    // reports a damaged one as the folder does everywhere else.
    if (host::Result<std::shared_ptr<MailTable>> table = (*inbox)->Table(); !table)
        return Trapped(kDownloadPrefix, table.error());
    host::Result<std::unique_ptr<MailAppender>> appender = MailAppender::Open((*inbox)->FilePath());
    if (!appender) return Trapped(kDownloadPrefix, appender.error());
    appender_ = std::move(*appender);

    Extractor extractor(state_.socket, store_.WorkDirectory(), limits_, events_);
    std::string message;
    for (int32_t n = 1; n <= count; ++n) {
        events_.DownloadStart(static_cast<int16_t>(n), count);
        host::Result<Extracted> extracted = extractor.Extract(n, n < count ? n + 1 : 0, message);
        if (!extracted) return extracted.error();
        if (*extracted == Extracted::Event) {
            ended = true;
            return {};
        }
        // The text goes to the appender. A buffer the server's announced
        // size left much larger than its text is copied to one that fits.
        if (message.capacity() > message.size() + message.size() / 4) message.shrink_to_fit();
        if (host::Status queued = appender_->Add({account_.AccountName(), std::move(message)});
            !queued)
            return Trapped(kDownloadPrefix, queued.error());
        ++fetched_;
    }
    return {};
}

host::Status Download::StoreFetched() {
    if (!appender_) return {};
    return appender_->Finish();
}

host::Result<Step> Download::DeleteStored() {
    if (!account_.DeleteOnServer()) return Step::Ok;
    for (int32_t n = 1; n <= fetched_; ++n) {
        host::Result<Step> step = mail::Command(state_.socket, limits_.line, Numbered(u"DELE", n),
                                                kAccepted, reply_, events_);
        if (Stopped(step)) return step;
    }
    return Step::Ok;
}

host::Result<Step> Download::Quit() {
    events_.Disconnecting();
    host::Result<Step> step =
        mail::Command(state_.socket, limits_.line, u"QUIT ", kAccepted, reply_, events_);
    if (Stopped(step)) return step;
    return mail::ReleaseAndReport(state_.socket, events_);
}

}  // namespace

host::Status DownloadMails(const Store& store, int16_t accountIndex, DownloadState& state,
                           TransferEvents& events, uint16_t port, const MailLimits& limits) {
    host::Result<std::shared_ptr<Account>> account = store.Accounts()->Item(accountIndex);
    if (!account) return Trapped(kDownloadPrefix, account.error());
    return Download(store, **account, state, limits, events).Run(port);
}

}  // namespace postdesk
