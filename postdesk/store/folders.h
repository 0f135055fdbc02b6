// The mail folders: Mail (a handle on one stored message), Folder (one
// folder file and its messages, numbered from 1 in the order they were
// appended) and FolderList (the ordered list the host sees as Folders; the
// first three are "Inbox", "Outbox" and "Sent mails").
//
// A folder named N keeps its messages in the file "N.pkf" in the work
// directory (a MailTable). A name with a path separator ("\" or "/"), ".."
// or a NUL character is refused with "Bad file name or number" (52), so
// that no folder file lands outside the work directory; so is a name the
// accounts file cannot hold as it is (longer than 255 characters, or with a
// character outside Windows-1252), which would reopen as another folder.
//
// Members that trap their failures raise error 2 with their prefix in
// front of the description ("Property Folder.Mail failed: No current
// record."); Count, the list's Item and Count have no trap. Call from one
// thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/errors.h"
#include "postdesk/store/mail_table.h"

namespace postdesk {

class FolderList;

// A message as the host holds it: its folder's table and its "ID". Every
// member reads the record again; once the record is gone (deleted or
// moved) the texts are empty and Recipients holds one empty item.
class Mail {
  public:
    Mail(std::shared_ptr<MailTable> table, int64_t id, std::u16string workDirectory)
        : table_(std::move(table)), id_(id), workDirectory_(std::move(workDirectory)) {}

    int64_t Id() const { return id_; }

    host::Result<std::u16string> Account();
    host::Result<std::u16string> MailContent();
    host::Result<std::u16string> Subject();
    // The From field; what 1: its bare address, 2: its display name.
    host::Result<std::u16string> MailFrom(int16_t what);
    // The To field; what 1 and 2: the items of Recipients(0), each taken
    // as for MailFrom, joined with ", ".
    host::Result<std::u16string> MailTo(int16_t what);
    // The items of the To field, split at commas with the blanks in front
    // of each item removed, each taken as for MailFrom; the list ends after
    // the first empty item.
    host::Result<std::vector<std::u16string>> Recipients(int16_t what);
    // Writes exactly the stored text (Windows-1252) to FileName, replacing
    // it whole: a relative name ("\\" or "/" between folders) in the work
    // directory, an absolute one where it points; folders of the path that
    // are missing are made. A file that cannot be written is error 75
    // "Path/File access error" (76 "Path not found" when the system says so),
    // the path named after the text; no file is left half written.
    host::Status WriteToFile(std::u16string_view fileName);

  private:
    host::Result<std::u16string> Field(std::u16string_view prefix, bool account);

    std::shared_ptr<MailTable> table_;
    int64_t id_;
    std::u16string workDirectory_;
};

class Folder {
  public:
    // Opens the folder file, creating it when missing. A failure to open is
    // kept: every member that needs the table then fails with it.
    Folder(std::u16string name, std::u16string workDirectory, std::weak_ptr<FolderList> owner);

    const std::u16string& Foldername() const { return name_; }
    // Renames the folder file and opens it under the new name. Refused,
    // with the folder reopened under its old name, for a bad name, a name
    // whose file exists already or that another folder of the list has in
    // any case ("File already exists", 58), or a folder file another
    // connection holds open.
    host::Status SetFoldername(std::u16string_view name);

    // The number of messages; overflow (6) above 32,767.
    host::Result<int16_t> Count();
    // Message Index (1..Count, else 3021).
    host::Result<std::shared_ptr<postdesk::Mail>> Mail(int32_t index);
    host::Status Delete(int32_t index);
    // Appends message Index to folder FolderIndex of this folder's list,
    // then deletes it here. Should the delete fail, the copy is taken back
    // out of the target, so the message is in exactly one folder.
    host::Status MoveMail(int32_t index, int16_t folderIndex);

    // Appending (untrapped: the engine's errors as they are).
    host::Result<int64_t> Append(const MailRecord& record);

    // The open table, or the failure that left the folder without one.
    host::Result<std::shared_ptr<MailTable>> Table() const;
    // Closes the folder file; members then fail until it is opened again.
    void Close();
    // The folder file's native path.
    std::string FilePath() const;

  private:
    void OpenFolder();

    std::u16string name_;
    std::u16string workDirectory_;
    std::weak_ptr<FolderList> owner_;
    std::shared_ptr<MailTable> table_;
    host::AutomationError openError_;
};

// Checks a folder name for Folders.Add and renaming (52 when refused).
host::Status CheckFolderName(std::u16string_view name);

class FolderList : public std::enable_shared_from_this<FolderList> {
  public:
    static constexpr int32_t kMaxCount = 32767;
    static constexpr int16_t kStandardFolders = 3;
    // The standard folders' indexes.
    static constexpr int16_t kInbox = 1, kOutbox = 2, kSentMails = 3;

    // `workDirectory` ends with "\".
    static std::shared_ptr<FolderList> Create(std::u16string workDirectory);

    int16_t Count() const { return static_cast<int16_t>(folders_.size()); }
    // Folder Index (1..Count), else "Invalid procedure call or argument" (5).
    host::Result<std::shared_ptr<Folder>> Item(int16_t index) const;
    // The folder of that name, compared without regard to case; null when
    // there is none.
    std::shared_ptr<Folder> Named(std::u16string_view name) const;
    // Opens or creates the folder and appends it; returns null (and changes
    // nothing) when a folder of that name, compared in upper case, exists.
    host::Result<std::shared_ptr<Folder>> Add(std::u16string_view name);
    // Takes folder Index out of the list and deletes its file; the three
    // standard folders (Index below 4) stay.
    host::Status Remove(int16_t index);

    const std::u16string& WorkDirectory() const { return workDirectory_; }

  private:
    explicit FolderList(std::u16string workDirectory) : workDirectory_(std::move(workDirectory)) {}

    std::u16string workDirectory_;
    std::vector<std::shared_ptr<Folder>> folders_;
};

}  // namespace postdesk
