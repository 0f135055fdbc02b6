// MailDesk: what one mail control does, apart from its automation binding:
// its start (the socket layer and the store of a work directory), the
// download and the send, its termination (the store saved), and the error
// log that every failure of these members ends in.
//
// The store is process-wide: every control of the process shares the one
// the last successful Start loaded, and each started control saves it when
// it terminates.
//
// Error log: a failing member appends one line to "log.txt" in the
// process's current directory (created when missing) and returns normally.
// The line is the member's prefix ("Sub Start failed: ", "Property Folders
// failed: ", ...) and the failure's description, which may carry prefixes
// of its own, then CR LF, in Windows-1252.
//
// Call from one thread, the host's; the download and the send block it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "postdesk/mail/transfer.h"
#include "postdesk/store/store.h"

namespace postdesk {

inline constexpr char kErrorLogName[] = "log.txt";

// Appends prefix + description + CR LF to "log.txt" in the current
// directory. A log that cannot be written loses the line.
void AppendToErrorLog(std::u16string_view prefix, std::u16string_view description);

// The store the last successful Start loaded, or null before any.
std::shared_ptr<Store> SharedStore();

class MailDesk {
  public:
    // `events` receives the events of the download and the send; it must
    // outlive the desk.
    explicit MailDesk(TransferEvents& events) : events_(events) {}
    MailDesk(const MailDesk&) = delete;
    MailDesk& operator=(const MailDesk&) = delete;

    // Marks the control started (for good), starts the socket layer
    // (WinsockError when it refuses), takes WorkDir with a "\" added unless
    // it ends with one as the work directory, makes that folder (one
    // level) when missing, and loads the store from it. A store that loads
    // only in part is still shared, with what was read. Failures are
    // logged under "Sub Start failed: ": an empty WorkDir (5), a folder
    // that cannot be made (76 without its parent, 75), a damaged accounts
    // file; the shared store then stays as it was unless the load began.
    void Start(std::u16string_view workDir);

    // The work directory, the folder list and the account list of the
    // shared store; empty or null when there is none. Before Start, each
    // logs "Control not started" under its prefix.
    std::u16string WorkDirectory();
    std::shared_ptr<FolderList> Folders();
    std::shared_ptr<AccountList> Accounts();

    // The download and the send on the ports of ResolveMailPorts, with the
    // limits of ResolveMailLimits; every failure that raises no event is
    // logged ("Sub DownloadMails failed: ", "Sub SendMails failed: ",
    // "Sub ExtractMessage failed: ").
    void DownloadMails(int16_t accountIndex);
    void SendMails(int16_t accountIndex);

    // Undoes this control's starts of the socket layer and, when the
    // control was started, saves the shared store ("Sub Termiante failed:
    // " when that fails). Call once, when the control ends.
    void Terminate();

  private:
    // get(the shared store), or T() when there is none; before Start,
    // "Control not started" logged under `prefix`.
    template <class T, class Get>
    T FromStore(std::u16string_view prefix, Get get) const;
    // Runs an exchange on the shared store with the resolved ports and
    // limits, logging under `prefix` what keeps it from running and
    // whatever it fails with.
    template <class Run>
    void Exchange(std::u16string_view prefix, Run run);

    TransferEvents& events_;
    bool started_ = false;
    // How many of this control's StartWinsock calls succeeded: each wants
    // one WSACleanup, and only those, so that one control's end does not
    // stop the socket layer under another.
    int winsockStarts_ = 0;
    DownloadState download_;
};

}  // namespace postdesk
