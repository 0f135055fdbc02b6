/*
 * Runs a mail control on one store that all MailDesk objects in the process share. Start brings up
 * the sockets, makes the work folder and publishes the store; the property getters and the mail
 * exchanges then read it, and Terminate saves it. Errors are not returned to the caller: they
 * become lines in a log file, and a getter answers with a default value. Start has to come first,
 * since the getters and exchanges only log an error until it has been called.
 */
#include "postdesk/desk.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"
#include "platform/text.h"
#include "postdesk/net/socket_layer.h"
#include "postdesk/store/work_files.h"
#include "postdesk/trap.h"

namespace postdesk {

namespace {

// Null until some Start gets as far as creating a store. Each later Start that gets that far
// replaces it for every MailDesk.
std::shared_ptr<Store>& TheSharedStore() {
    static std::shared_ptr<Store> store;
    return store;
}

host::AutomationError NotStarted() {
    return host::RuntimeError(kErrTrapped, u"Control not started");
}

// MkDir of one folder unless it exists: 76 when its parent is missing, 75
// otherwise.
host::Status MakeFolder(const std::string& path) {
    struct stat st;
    // An existing folder is a success. A plain file of that name falls through to mkdir, whose
    // failure then supplies the error. Only the last folder of the path is created.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    if (::mkdir(path.c_str(), 0777) == 0) return {};
    return CreateError(errno);
}

}  // namespace

void AppendToErrorLog(std::u16string_view prefix, std::u16string_view description) {
    std::string line = platform::Utf16ToAnsi(std::u16string(prefix) + std::u16string(description));
    line += "\r\n";
    int fd = ::open(kErrorLogName, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // When the log cannot be opened the line is dropped and the caller is not told.
    if (fd < 0) return;
    // One write of the whole line: appends from other processes do not
    // land inside it.
    (void)!::write(fd, line.data(), line.size());
    ::close(fd);
}

std::shared_ptr<Store> SharedStore() {
    return TheSharedStore();
}

void MailDesk::Start(std::u16string_view workDir) {
    static constexpr char16_t kPrefix[] = u"Sub Start failed: ";
    // Set before anything can fail, so a Start that stops early still counts as started. Getters
    // then return defaults without logging, and exchanges log the missing object instead of "not
    // started".
    started_ = true;
    host::Result<bool> winsock = StartWinsock();
    if (!winsock) return AppendToErrorLog(kPrefix, winsock.error().description);
    // There are three outcomes: an error has already ended Start, true is counted so that
    // Terminate can balance it, and false only raises an event while the store is still loaded.
    if (*winsock)
        ++winsockStarts_;
    else
        events_.WinsockError(ErrorString());

    if (workDir.empty())
        return AppendToErrorLog(kPrefix, host::RuntimeError(host::kErrInvalidCall).description);
    std::u16string directory(workDir);
    // back() needs a non-empty string, which the check above ensures. "C:\Mail" becomes
    // "C:\Mail\", and a name already ending in a backslash stays as it is.
    if (directory.back() != u'\\') directory += u'\\';
    const std::string native = platform::NativePath(platform::Utf16ToUtf8(directory));
    if (host::Status made = MakeFolder(native); !made)
        return AppendToErrorLog(kPrefix, made.error().description);

    auto store = std::make_shared<Store>(directory);
    host::Status loaded = store->Load();
    // The store is published whether or not Load succeeded; a failed load only adds a log line.
    TheSharedStore() = std::move(store);
    if (!loaded) AppendToErrorLog(kPrefix, loaded.error().description);
}

// Both failures give T(), an empty string or a null list, but only a call before Start is logged.
// A missing store after Start is silent.
template <class T, class Get>
T MailDesk::FromStore(std::u16string_view prefix, Get get) const {
    if (!started_) {
        AppendToErrorLog(prefix, NotStarted().description);
        return T();
    }
    const std::shared_ptr<Store>& store = TheSharedStore();
    return store ? T(get(*store)) : T();
}

std::u16string MailDesk::WorkDirectory() {
    return FromStore<std::u16string>(u"Property WorkDirectory failed: ",
                                     [](const Store& s) { return s.WorkDirectory(); });
}

std::shared_ptr<FolderList> MailDesk::Folders() {
    return FromStore<std::shared_ptr<FolderList>>(u"Property Folders failed: ",
                                                  [](const Store& s) { return s.Folders(); });
}

std::shared_ptr<AccountList> MailDesk::Accounts() {
    return FromStore<std::shared_ptr<AccountList>>(u"Property Accounts failed: ",
                                                   [](const Store& s) { return s.Accounts(); });
}

template <class Run>
void MailDesk::Exchange(std::u16string_view prefix, Run run) {
    if (!started_) return AppendToErrorLog(prefix, NotStarted().description);
    // This is a copy, unlike the reference in FromStore, so the store outlives the exchange even
    // if another Start replaces the shared one meanwhile.
    const std::shared_ptr<Store> store = TheSharedStore();
    if (!store)
        return AppendToErrorLog(prefix, host::RuntimeError(host::kErrObjectNotSet).description);
    // Ports and limits are resolved anew for each exchange, and a failure in either ends it before
    // run is called.
    host::Result<MailPorts> ports = ResolveMailPorts();
    if (!ports) return AppendToErrorLog(prefix, ports.error().description);
    host::Result<MailLimits> limits = ResolveMailLimits();
    if (!limits) return AppendToErrorLog(prefix, limits.error().description);
    // The exchange's failures carry their whole line, prefix included.
    if (host::Status done = run(*store, *ports, *limits); !done)
        AppendToErrorLog(u"", done.error().description);
}

void MailDesk::DownloadMails(int16_t accountIndex) {
    Exchange(u"Sub DownloadMails failed: ", [&](const Store& store, const MailPorts& ports,
                                                const MailLimits& limits) {
        return postdesk::DownloadMails(store, accountIndex, download_, events_, ports.pop3, limits);
    });
}

void MailDesk::SendMails(int16_t accountIndex) {
    Exchange(u"Sub SendMails failed: ",
             [&](const Store& store, const MailPorts& ports, const MailLimits& limits) {
                 return postdesk::SendMails(store, accountIndex, events_, ports.smtp, limits);
             });
}

void MailDesk::Terminate() {
    // Releases each counted socket start, even ones from a Start that failed later. The count ends
    // at 0, so a second Terminate releases nothing more, though it saves the store again because
    // started_ and the shared store are left as they were.
    for (; winsockStarts_ > 0; --winsockStarts_) WSACleanup();
    if (!started_) return;
    std::shared_ptr<Store> store = TheSharedStore();
    if (!store) return;
    if (host::Status saved = store->Save(); !saved)
        AppendToErrorLog(u"Sub Termiante failed: ", saved.error().description);
}

}  // namespace postdesk
