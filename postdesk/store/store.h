// Store: the mail control's work directory with its account list and its
// folder list, and the accounts file "PostDesk.pks" that keeps both.
//
// "PostDesk.pks", a byte sequence without separators or padding; a text is
// a length byte L and L Windows-1252 bytes, a count two bytes low first:
//
//   "PKSF"                          magic, 4 bytes
//   N                               number of accounts, 2 bytes
//   N x account                     AccountName, FriendlyName, EmailAdress,
//                                   popServer, smtpServer, UserName,
//                                   Password (texts), then a flags byte:
//                                   1 checked, 2 DeleteOnServer
//   M                               number of folders, 2 bytes
//   M x folder name                 texts, in list order
//
// The file holds passwords as they are, so it is written for its owner only
// (mode 0600), and whole or not at all (a temporary file renamed over it).
// A file that failed to load (wrong magic, ending early or going on after
// its folder names, a folder name that is refused or that an earlier one
// matches without regard to case) is kept: the first save
// afterwards renames it to "PostDesk.pks.damaged" (or
// "PostDesk.pks.damaged<n>", never replacing one) before writing the lists,
// so nothing of the user's is overwritten unread; with a thousand such
// copies there, the save fails instead (58).
// Call from one thread.
#pragma once

#include <memory>
#include <string>

#include "host/errors.h"
#include "postdesk/store/accounts.h"
#include "postdesk/store/folders.h"

namespace postdesk {

inline constexpr char16_t kAccountsFileName[] = u"PostDesk.pks";

class Store {
  public:
    // `workDirectory` ends with "\" (or "/") and exists. The lists start
    // empty.
    explicit Store(std::u16string workDirectory);

    const std::u16string& WorkDirectory() const { return workDirectory_; }
    const std::shared_ptr<AccountList>& Accounts() const { return accounts_; }
    const std::shared_ptr<FolderList>& Folders() const { return folders_; }

    // Fresh lists read from "PostDesk.pks", or, when there is no such file,
    // the three standard folders. Errors: "file error" (321) for a wrong
    // magic, bytes after the folder names or a folder name listed twice
    // (compared without regard to case), "Input past end of file" (62)
    // for a file that ends before its counts say, a refused folder name from
    // Folders.Add, 53/75 when the file cannot be read. What was read before
    // a failure stays listed.
    host::Status Load();
    // Writes both lists to "PostDesk.pks" (see above). Errors: 380 for a
    // text too long for its length byte (cannot happen through Account),
    // 61/75 when the file cannot be written; the old file then stays whole.
    host::Status Save();

    std::string AccountsFilePath() const;

  private:
    host::Status Read(std::string_view bytes);
    host::Status KeepDamagedFile();

    std::u16string workDirectory_;
    std::shared_ptr<AccountList> accounts_;
    std::shared_ptr<FolderList> folders_;
    bool loadFailed_ = false;
};

}  // namespace postdesk
