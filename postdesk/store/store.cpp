/*
 * Turns the account and folder lists into the bytes of the accounts file and back. Load makes
 * fresh lists and passes the whole file to Read, which takes it field by field through a Reader;
 * Save emits the same fields in the same order through AppendText and AppendCount, so both sides
 * have to change together. loadFailed_ carries a failed Load over to the next Save, which then
 * calls KeepDamagedFile before it writes. Load has to run before Save: without it the lists are
 * empty and no failure is noted, so Save would replace an existing file without keeping it.
 */
#include "postdesk/store/store.h"

#include <errno.h>
#include <unistd.h>

#include <cassert>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "postdesk/store/functions.h"
#include "postdesk/store/work_files.h"

namespace postdesk {

namespace {

constexpr std::string_view kMagic = "PKSF";
constexpr int kMaxDamagedCopies = 1000;
constexpr uint8_t kFlagChecked = 1;
constexpr uint8_t kFlagDeleteOnServer = 2;
// Used only when there is no accounts file; a file that lists zero folders loads with none.
constexpr const char16_t* kStandardFolders[] = {u"Inbox", u"Outbox", u"Sent mails"};

// Reads the file's fields in order; a field past the end is error 62.
class Reader {
  public:
    // Holds only a view, so the bytes must outlive the Reader.
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    host::Result<uint8_t> Byte() {
        if (pos_ >= bytes_.size()) return host::RuntimeError(host::kErrInputPastEnd);
        return static_cast<uint8_t>(bytes_[pos_++]);
    }
    host::Result<int32_t> Count() {
        // pos_ never passes the end, so this unsigned subtraction cannot wrap around.
        if (bytes_.size() - pos_ < 2) return host::RuntimeError(host::kErrInputPastEnd);
        host::Result<int32_t> n = Cvi(platform::AnsiToUtf16(bytes_.substr(pos_, 2)));
        pos_ += 2;
        return n;
    }
    host::Result<std::u16string> Text() {
        host::Result<uint8_t> length = Byte();
        if (!length) return length.error();
        if (bytes_.size() - pos_ < *length) {
            // Moving to the end makes later reads fail too, instead of taking the rest of a cut
            // text for new fields: with length 5 and 3 bytes left, those 3 are skipped.
            pos_ = bytes_.size();
            return host::RuntimeError(host::kErrInputPastEnd);
        }
        std::u16string text = platform::AnsiToUtf16(bytes_.substr(pos_, *length));
        pos_ += *length;
        return text;
    }

    bool AtEnd() const { return pos_ == bytes_.size(); }

  private:
    std::string_view bytes_;
    size_t pos_ = 0;
};

// The length byte counts UTF-16 units while the bytes come from Utf16ToAnsi, so a reader finds the
// next field only if each unit becomes one byte.
host::Status AppendText(std::string& out, std::u16string_view text) {
    if (text.size() > kMaxFieldLength) return host::RuntimeError(host::kErrInvalidPropertyValue);
    out += static_cast<char>(text.size());
    out += platform::Utf16ToAnsi(text);
    return {};
}

host::Status AppendCount(std::string& out, int32_t n) {
    host::Result<std::u16string> two = Mki(n);
    if (!two) return two.error();
    out += platform::Utf16ToAnsi(*two);
    return {};
}

}  // namespace

Store::Store(std::u16string workDirectory)
    : workDirectory_(std::move(workDirectory)),
      accounts_(std::make_shared<AccountList>()),
      folders_(FolderList::Create(workDirectory_)) {}

std::string Store::AccountsFilePath() const {
    return WorkFilePath(workDirectory_, kAccountsFileName);
}

host::Status Store::Load() {
    // New lists replace the old ones, so a caller that copied the pointer from Accounts() or
    // Folders() before still holds the earlier list.
    accounts_ = std::make_shared<AccountList>();
    folders_ = FolderList::Create(workDirectory_);
    loadFailed_ = false;
    const std::string path = AccountsFilePath();
    if (!platform::FileExists(path)) {
        for (const char16_t* name : kStandardFolders) {
            host::Result<std::shared_ptr<Folder>> added = folders_->Add(name);
            if (!added) return added.error();
        }
        return {};
    }
    host::Result<std::string> bytes = ReadFileBytes(path);
    if (!bytes) {
        // A file that cannot be read counts as failed as well, so the next Save keeps it aside.
        loadFailed_ = true;
        return bytes.error();
    }
    host::Status read = Read(*bytes);
    loadFailed_ = !read;
    return read;
}

host::Status Store::Read(std::string_view bytes) {
    // Fewer than four bytes also fail here, as substr then yields a shorter view; past this check
    // the substr below starts within the bytes.
    if (bytes.substr(0, kMagic.size()) != kMagic)
        return host::RuntimeError(host::kErrInvalidFileFormat, u"file error");
    Reader in(bytes.substr(kMagic.size()));
    host::Result<int32_t> accountCount = in.Count();
    if (!accountCount) return accountCount.error();
    for (int32_t i = 0; i < *accountCount; ++i) {
        host::Result<std::shared_ptr<Account>> account = accounts_->Add();
        if (!account) return account.error();
        for (size_t field = 0; field < kAccountTexts; ++field) {
            host::Result<std::u16string> text = in.Text();
            if (!text) return text.error();
            // A length byte cannot exceed what SetText takes.
            (void)(*account)->SetText(static_cast<AccountText>(field), std::move(*text));
        }
        host::Result<uint8_t> flags = in.Byte();
        if (!flags) return flags.error();
        // Flags 3 leaves the account checked and sets DeleteOnServer, 2 sets it on an unchecked
        // account. Other bits are ignored, and the next Save drops them.
        if (!(*flags & kFlagChecked)) (*account)->SetChecked(false);
        if (*flags & kFlagDeleteOnServer) (*account)->SetDeleteOnServer(true);
    }
    host::Result<int32_t> folderCount = in.Count();
    if (!folderCount) return folderCount.error();
    for (int32_t i = 0; i < *folderCount; ++i) {
        host::Result<std::u16string> name = in.Text();
        if (!name) return name.error();
        host::Result<std::shared_ptr<Folder>> added = folders_->Add(*name);
        if (!added) return added.error();
        // A name already listed, in any case: the list holds one folder for
        // both, and the next save would drop the other one's messages.
        if (!*added) return host::RuntimeError(host::kErrInvalidFileFormat, u"file error");
    }
    // Bytes after the lists mean a count was damaged: what they hold would
    // be lost with the next save.
    if (!in.AtEnd()) return host::RuntimeError(host::kErrInvalidFileFormat, u"file error");
    return {};
}

// Gives the file a second name by a hard link and leaves the first in place, so it is still there
// if the write that follows fails. The names tried are ".damaged", ".damaged2" and so on.
host::Status Store::KeepDamagedFile() {
    const std::string path = AccountsFilePath();
    if (!platform::FileExists(path)) return {};
    for (int n = 1; n <= kMaxDamagedCopies; ++n) {
        std::string kept = path + ".damaged" + (n == 1 ? std::string() : std::to_string(n));
        // link refuses a name that exists, so no earlier copy is replaced and no separate check is
        // needed. Only EEXIST moves on to the next name; another error ends the save.
        if (::link(path.c_str(), kept.c_str()) == 0) return {};
        if (errno != EEXIST) return host::RuntimeError(host::kErrPathFileAccess);
    }
    return host::RuntimeError(host::kErrFileAlreadyExists);
}

// All bytes are built in memory first, so a text or count that cannot be encoded returns before
// the disk is touched.
host::Status Store::Save() {
    std::string out(kMagic);
    if (host::Status s = AppendCount(out, accounts_->Count()); !s) return s;
    for (int16_t i = 1; i <= accounts_->Count(); ++i) {
        const Account& account = **accounts_->Item(i);
        for (size_t field = 0; field < kAccountTexts; ++field)
            if (host::Status s = AppendText(out, account.Text(static_cast<AccountText>(field))); !s)
                return s;
        uint8_t flags = (account.checked() ? kFlagChecked : 0) |
                        (account.DeleteOnServer() ? kFlagDeleteOnServer : 0);
        out += static_cast<char>(flags);
    }
    if (host::Status s = AppendCount(out, folders_->Count()); !s) return s;
    for (int16_t i = 1; i <= folders_->Count(); ++i)
        if (host::Status s = AppendText(out, (*folders_->Item(i))->Foldername()); !s) return s;

    if (loadFailed_) {
        if (host::Status kept = KeepDamagedFile(); !kept) return kept;
        // Cleared before the write: if that fails, the next Save does not make another copy of the
        // same file.
        loadFailed_ = false;
    }
    platform::Status written = platform::WriteFileAtomically(AccountsFilePath(), out, 0600);
    if (!written)
        return host::RuntimeError(written.error().code == 112 ? host::kErrDiskFull
                                                              : host::kErrPathFileAccess);
    return {};
}

}  // namespace postdesk
