/*
 * Keeps each folder's messages in a SQLite file of its own and gives the host messages and folders
 * by number. FolderList owns the folders, and a Folder refers back to it weakly, which it needs
 * for renaming and moving. A Folder opens its table when built and hands the same table to the
 * Mail objects it makes; these look their record up again on every read. An open failure is stored
 * and comes out at the next use of the table. Errors gain the name of the failing member on their
 * way to the host.
 */
#include "postdesk/store/folders.h"

#include <errno.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "postdesk/store/accounts.h"
#include "postdesk/store/functions.h"
#include "postdesk/store/work_files.h"
#include "postdesk/trap.h"

namespace postdesk {

namespace {

std::string FolderFile(std::u16string_view workDirectory, std::u16string_view name) {
    return WorkFilePath(workDirectory, std::u16string(name) + u".pkf");
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The run time's error for a failed file-system call on a folder file.
host::AutomationError FileError(int error) {
    // Codes without a case of their own, such as a link across file systems, end as the general
    // path or file error.
    switch (error) {
        case ENOENT: return host::RuntimeError(host::kErrFileNotFound);
        case EEXIST:
        case ENOTEMPTY: return host::RuntimeError(host::kErrFileAlreadyExists);
        case EACCES:
        case EPERM:
        case EROFS: return host::RuntimeError(host::kErrPermissionDenied);
        case ENOSPC: return host::RuntimeError(host::kErrDiskFull);
        default: return host::RuntimeError(host::kErrPathFileAccess);
    }
}

// SQLite's write-ahead log and its shared-memory index. They are often absent, so failures are
// ignored; one left behind would lie beside a later folder file of the same name.
void RemoveSideFiles(const std::string& path) {
    ::unlink((path + "-wal").c_str());
    ::unlink((path + "-shm").c_str());
}

}  // namespace

// ---- Mail -------------------------------------------------------------------

host::Result<std::u16string> Mail::Field(std::u16string_view prefix, bool account) {
    // Reads the table anew each time and keeps no copy. A message whose record is gone gives an
    // empty text, not an error; a missing table and a failed search are errors, and carry the
    // SeekRec prefix as well as the caller's.
    host::Result<std::optional<MailRecord>> found =
        table_ ? table_->Find(id_)
               : host::Result<std::optional<MailRecord>>(
                     host::RuntimeError(kErrObjectClosed, u"Object invalid or no longer set."));
    if (!found) return Trapped(prefix, Trapped(u"Sub Mail.SeekRec failed: ", found.error()));
    if (!*found) return std::u16string();
    return account ? (*found)->account : (*found)->text;
}

host::Result<std::u16string> Mail::Account() {
    return Field(u"Property Mail.Account failed: ", true);
}

host::Result<std::u16string> Mail::MailContent() {
    return Field(u"Sub Mail.MailContent failed: ", false);
}

host::Result<std::u16string> Mail::Subject() {
    constexpr std::u16string_view kPrefix = u"Sub Mail.Subject failed: ";
    host::Result<std::u16string> text = Field(kPrefix, false);
    if (!text) return text;
    return Trap(kPrefix, GetHeader(*text, u"Subject"));
}

host::Result<std::u16string> Mail::MailFrom(int16_t what) {
    constexpr std::u16string_view kPrefix = u"Sub Mail.MailFrom failed: ";
    host::Result<std::u16string> text = Field(kPrefix, false);
    if (!text) return text;
    host::Result<std::u16string> from = Trap(kPrefix, GetHeader(*text, u"From"));
    if (!from) return from;
    if (what == 1) return Friendly(*from);
    if (what == 2) return UnFriendly(*from);
    return from;
}

host::Result<std::u16string> Mail::MailTo(int16_t what) {
    constexpr std::u16string_view kPrefix = u"Sub Mail.MailTo failed: ";
    // The raw header is read here directly, which is what ends the circle: MailTo(1) calls
    // Recipients(0), which calls MailTo(0), which calls neither.
    if (what != 1 && what != 2) {
        host::Result<std::u16string> text = Field(kPrefix, false);
        if (!text) return text;
        return Trap(kPrefix, GetHeader(*text, u"To"));
    }
    host::Result<std::vector<std::u16string>> items = Recipients(0);
    if (!items) return Trapped(kPrefix, items.error());
    std::u16string joined;
    for (size_t i = 0; i < items->size(); ++i) {
        if (i > 0) joined += u", ";
        joined += what == 1 ? Friendly((*items)[i]) : UnFriendly((*items)[i]);
    }
    return joined;
}

host::Result<std::vector<std::u16string>> Mail::Recipients(int16_t what) {
    host::Result<std::u16string> to = MailTo(0);
    if (!to) return Trapped(u"Sub Mail.Recipients failed: ", to.error());
    std::u16string_view rest = *to;
    std::vector<std::u16string> items;
    // Takes one item per round, up to the next comma, after dropping leading blanks. "a, b" gives
    // "a" and "b"; the comma at the end of "a, b," adds no empty item because nothing is left
    // after it. An empty header still gives one item, the empty text, so the result never has zero
    // items.
    for (;;) {
        rest.remove_prefix(std::min(rest.find_first_not_of(u' '), rest.size()));
        size_t comma = rest.find(u',');
        std::u16string_view item = rest.substr(0, comma);
        rest = comma == std::u16string_view::npos ? std::u16string_view() : rest.substr(comma + 1);
        std::u16string taken = what == 1   ? Friendly(item)
                               : what == 2 ? UnFriendly(item)
                                           : std::u16string(item);
        items.push_back(taken);
        if (taken.empty() || rest.empty()) break;
    }
    return items;
}

host::Status Mail::WriteToFile(std::u16string_view fileName) {
    constexpr std::u16string_view kPrefix = u"Sub Mail.WriteToFile failed: ";
    host::Result<std::u16string> text = Field(kPrefix, false);
    if (!text) return text.error();
    // A zero character would end the path early in the system call and so name another file.
    if (fileName.empty() || fileName.find(u'\0') != std::u16string_view::npos)
        return Trapped(kPrefix, host::RuntimeError(host::kErrBadFileNameOrNumber));
    // A relative name is in the work directory; an absolute one is where
    // the host says.
    std::string path = platform::NativePath(platform::Utf16ToUtf8(fileName));
    if (!path.starts_with('/')) path = WorkFilePath(workDirectory_, fileName);
    platform::Status written = platform::WriteFileAtomically(path, platform::Utf16ToAnsi(*text));
    if (!written) {
        host::AutomationError error = host::RuntimeError(
            written.error().code == 2 ? host::kErrPathNotFound : host::kErrPathFileAccess);
        error.description += u": '" + platform::Utf8ToUtf16(path) + u"'";
        return Trapped(kPrefix, error);
    }
    return {};
}

// ---- Folder -----------------------------------------------------------------

host::Status CheckFolderName(std::u16string_view name) {
    // The accounts file keeps the name in Windows-1252: a name it cannot
    // hold would come back as another name, and its messages with it.
    bool bad = name == u".." || name.size() > kMaxFieldLength ||
               name.find_first_of(std::u16string_view(u"\\/\0", 3)) != std::u16string_view::npos ||
               platform::AnsiToUtf16(platform::Utf16ToAnsi(name)) != name;
    // The forbidden characters are given with their length, 3, because the last is the zero
    // character, at which a plain literal would end. Separators are refused since the name becomes
    // part of a path. The length limit is that of the accounts file's fields.
    if (bad) return host::RuntimeError(host::kErrBadFileNameOrNumber);
    return {};
}

Folder::Folder(std::u16string name, std::u16string workDirectory, std::weak_ptr<FolderList> owner)
    : name_(std::move(name)), workDirectory_(std::move(workDirectory)), owner_(std::move(owner)) {
    // A constructor returns no result, so the folder exists even if its file cannot be opened;
    // Table() reports the stored error later.
    OpenFolder();
}

std::string Folder::FilePath() const {
    return FolderFile(workDirectory_, name_);
}

void Folder::OpenFolder() {
    host::Result<std::shared_ptr<MailTable>> opened = MailTable::Open(FilePath(), true);
    if (opened) {
        table_ = *opened;
    } else {
        table_.reset();
        openError_ = opened.error();
    }
}

void Folder::Close() {
    // Closed outright, because Mail objects may share the table and dropping this reference alone
    // would leave the file open. The error set below is what Table() returns until OpenFolder
    // succeeds.
    if (table_) table_->Close();
    table_.reset();
    openError_ = host::RuntimeError(kErrObjectClosed, u"Object invalid or no longer set.");
}

host::Result<std::shared_ptr<MailTable>> Folder::Table() const {
    if (!table_) return openError_;
    return table_;
}

host::Status Folder::SetFoldername(std::u16string_view name) {
    constexpr std::u16string_view kPrefix = u"Property Folder.Foldername failed: ";
    if (host::Status ok = CheckFolderName(name); !ok) return Trapped(kPrefix, ok.error());
    // Another folder of the list by that name, in another case, has a file
    // of its own here, but the list and the accounts file would take the two
    // for one folder and drop the second.
    if (std::shared_ptr<FolderList> owner = owner_.lock()) {
        std::shared_ptr<Folder> named = owner->Named(name);
        // Finding itself is allowed, so that a folder can change the case of its own name, say
        // from "work" to "Work".
        if (named && named.get() != this)
            return Trapped(kPrefix, host::RuntimeError(host::kErrFileAlreadyExists));
    }
    const std::string from = FilePath();
    const std::string to = FolderFile(workDirectory_, name);
    // Must come before the test for a log: SQLite removes the log when the last connection closes,
    // so only after this does a remaining one point to another user of the file.
    Close();
    host::AutomationError failure;
    bool failed = false;
    // The file is moved by link and unlink, not rename, because link fails when the target exists,
    // where rename would silently replace that folder's messages. name_ changes only after the
    // link has succeeded. An unchanged name merely closes and reopens the file.
    if (from != to) {
        // A log left beside the file belongs to another connection still
        // open on it; the file without it would lose its latest changes.
        if (Exists(from + "-wal")) {
            failure = EngineError(SQLITE_BUSY);
            failed = true;
        } else if (::link(from.c_str(), to.c_str()) != 0) {
            failure = FileError(errno);
            failed = true;
        } else {
            ::unlink(from.c_str());
            RemoveSideFiles(from);
            name_ = name;
        }
    }
    // Runs on failure too. The path comes from name_, so this opens the new file after a move and
    // the old one after a refusal, and the folder stays usable either way.
    OpenFolder();
    if (failed) return Trapped(kPrefix, failure);
    return {};
}

host::Result<int16_t> Folder::Count() {
    host::Result<std::shared_ptr<MailTable>> table = Table();
    if (!table) return table.error();
    host::Result<int64_t> count = (*table)->Count();
    if (!count) return count.error();
    // The host's count is 16-bit; 32,768 messages would otherwise read as -32,768.
    if (*count > 32767) return host::RuntimeError(host::kErrOverflow);
    return static_cast<int16_t>(*count);
}

host::Result<std::shared_ptr<Mail>> Folder::Mail(int32_t index) {
    constexpr std::u16string_view kPrefix = u"Property Folder.Mail failed: ";
    host::Result<std::shared_ptr<MailTable>> table = Table();
    if (!table) return Trapped(kPrefix, table.error());
    host::Result<int64_t> id = (*table)->IdAt(index);
    if (!id) return Trapped(kPrefix, id.error());
    // The Mail is tied to the record's id, not its position, so deleting an earlier message does
    // not make it show another one. The type is written with its namespace because Folder::Mail
    // hides the name here.
    return std::make_shared<postdesk::Mail>(*table, *id, workDirectory_);
}

host::Status Folder::Delete(int32_t index) {
    constexpr std::u16string_view kPrefix = u"Sub Folder.Delete failed: ";
    host::Result<std::shared_ptr<MailTable>> table = Table();
    if (!table) return Trapped(kPrefix, table.error());
    host::Result<int64_t> id = (*table)->IdAt(index);
    if (!id) return Trapped(kPrefix, id.error());
    return Trap(kPrefix, (*table)->Delete(*id));
}

host::Status Folder::MoveMail(int32_t index, int16_t folderIndex) {
    constexpr std::u16string_view kPrefix = u"Sub Folder.MoveMail failed: ";
    host::Result<std::shared_ptr<MailTable>> table = Table();
    if (!table) return Trapped(kPrefix, table.error());
    host::Result<int64_t> id = (*table)->IdAt(index);
    if (!id) return Trapped(kPrefix, id.error());
    host::Result<std::optional<MailRecord>> record = (*table)->Find(*id);
    if (!record) return Trapped(kPrefix, record.error());
    if (!*record)
        return Trapped(kPrefix, host::RuntimeError(kErrNoCurrentRecord, u"No current record."));
    std::shared_ptr<FolderList> owner = owner_.lock();
    if (!owner) return Trapped(kPrefix, host::RuntimeError(host::kErrObjectNotSet));
    host::Result<std::shared_ptr<Folder>> target = owner->Item(folderIndex);
    if (!target) return Trapped(kPrefix, target.error());
    host::Result<std::shared_ptr<MailTable>> targetTable = (*target)->Table();
    if (!targetTable) return Trapped(kPrefix, targetTable.error());
    // The copy is written before the original is deleted, so a failure between the two steps
    // cannot lose the message. If the deletion fails the copy is taken back, and that first error
    // is the one reported, whatever the second deletion does.
    host::Result<int64_t> copy = (*targetTable)->Append(**record);
    if (!copy) return Trapped(kPrefix, copy.error());
    if (host::Status deleted = (*table)->Delete(*id); !deleted) {
        (void)(*targetTable)->Delete(*copy);
        return Trapped(kPrefix, deleted.error());
    }
    return {};
}

host::Result<int64_t> Folder::Append(const MailRecord& record) {
    host::Result<std::shared_ptr<MailTable>> table = Table();
    if (!table) return table.error();
    return (*table)->Append(record);
}

// ---- FolderList -------------------------------------------------------------

std::shared_ptr<FolderList> FolderList::Create(std::u16string workDirectory) {
    // The list has to be owned by a shared_ptr before Add runs: weak_from_this would otherwise
    // give the folders an empty owner, and MoveMail would find no list.
    return std::shared_ptr<FolderList>(new FolderList(std::move(workDirectory)));
}

host::Result<std::shared_ptr<Folder>> FolderList::Item(int16_t index) const {
    if (index < 1 || index > Count()) return host::RuntimeError(host::kErrInvalidCall);
    return folders_[static_cast<size_t>(index - 1)];
}

std::shared_ptr<Folder> FolderList::Named(std::u16string_view name) const {
    for (const std::shared_ptr<Folder>& f : folders_)
        if (platform::EqualsNoCase(f->Foldername(), name)) return f;
    return nullptr;
}

host::Result<std::shared_ptr<Folder>> FolderList::Add(std::u16string_view name) {
    constexpr std::u16string_view kPrefix = u"Function Folders.Add failed: ";
    // A name already in the list, in whatever case, is no error: the result succeeds but holds a
    // null pointer, so callers must test both.
    if (Named(name)) return std::shared_ptr<Folder>();
    if (host::Status ok = CheckFolderName(name); !ok) return Trapped(kPrefix, ok.error());
    if (folders_.size() >= kMaxCount)
        return Trapped(kPrefix, host::RuntimeError(host::kErrOverflow));
    folders_.push_back(
        std::make_shared<Folder>(std::u16string(name), workDirectory_, weak_from_this()));
    return folders_.back();
}

host::Status FolderList::Remove(int16_t index) {
    constexpr std::u16string_view kPrefix = u"Sub Folders.Remove failed: ";
    // The standard folders stand at the head of the list and cannot be removed. Asking for it
    // succeeds without effect, as does an index of zero or below.
    if (index <= kStandardFolders) return {};
    host::Result<std::shared_ptr<Folder>> folder = Item(index);
    if (!folder) return Trapped(kPrefix, folder.error());
    // The file goes first: should the system refuse, nothing has changed.
    const std::string path = (*folder)->FilePath();
    // POSIX lets an open file be unlinked, so the table can stay open until this has succeeded. A
    // file already missing counts as removed.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return Trapped(kPrefix, FileError(errno));
    (*folder)->Close();
    // After Close, since an open connection may still be using its log.
    RemoveSideFiles(path);
    // Later folders move down by one number. A Folder the host still holds lives on, but its table
    // calls fail with the error set by Close.
    folders_.erase(folders_.begin() + (index - 1));
    return {};
}

}  // namespace postdesk
