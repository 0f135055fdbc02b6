// The folder-browse dialog form.
#include "runtime/folder_dialog.h"

#include <algorithm>
#include <system_error>

#include "platform/text.h"

namespace runtime {

namespace fs = std::filesystem;

namespace {

// Shows a folder tree as an indented flat list that opens along the selected path. A click or
// Select sets selected_, and Fill rebuilds the rows from it, keeping shown_ parallel to the list
// so that a row number finds its path. OK copies the selection into the answer and Cancel clears
// it; both mark the dialog closed and hide the form, after which the answer can be read.
constexpr int kIndent = 3;  // blanks per level

std::u16string NameOf(const fs::path& folder) {
    std::string name = folder.filename().string();
    if (name.empty()) name = folder.string();  // the file system's root
    return platform::Utf8ToUtf16(name);
}

// The visible folders directly in `folder`, sorted without regard to case.
std::vector<fs::path> Children(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    // The error-code forms don't throw for an unreadable folder: it simply lists nothing, and a
    // failure midway keeps what was found.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        // A separate code for each entry lets one bad entry be skipped without ending the loop.
        // Links to folders count as folders.
        if (!it->is_directory(kind) || kind) continue;
        if (it->path().filename().string().starts_with(".")) continue;
        found.push_back(it->path());
    }
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return platform::ToLowerAscii(a.filename().string()) <
               platform::ToLowerAscii(b.filename().string());
    });
    return found;
}

}  // namespace

FolderDialog::FolderDialog(const platform::FolderBrowseRequest& request, fs::path root)
    : form_(u"frmBrowseForFolder"), root_(std::move(root)) {
    form_.SetCaption(u"Browse for Folder");
    form_.SetBorderStyle(3);
    form_.SetClientSize(4680, 5160);
    title_ = *form_.Add<Label>(u"lblTitle");
    title_->SetWordWrap(true);
    title_->SetUseMnemonic(false);
    title_->Move(180, 120, 4320, 615);
    title_->SetCaption(request.title);
    list_ = *form_.Add<ListBox>(u"lstFolders");
    list_->Move(180, 840, 4320, 3540);
    list_->SetBackColor(vbWindowBackground);
    list_->SetForeColor(vbWindowText);
    list_->events.Click = [this] {
        // Fill changes the list itself; without this guard a click raised by that would enter
        // Chosen and Fill again.
        if (!filling_) Chosen(list_->ListIndex());
    };
    ok_ = *form_.Add<CommandButton>(u"cmdOK");
    ok_->SetCaption(u"OK");
    ok_->SetDefault(true);
    ok_->Move(2040, 4560, 1155, 375);
    ok_->events.Click = [this] {
        if (!selected_) return;
        answer_ = selected_->string();
        closed_ = true;
        form_.Hide();
    };
    cancel_ = *form_.Add<CommandButton>(u"cmdCancel");
    cancel_->SetCaption(u"Cancel");
    cancel_->SetCancel(true);
    cancel_->Move(3345, 4560, 1155, 375);
    cancel_->events.Click = [this] {
        answer_.reset();
        closed_ = true;
        form_.Hide();
    };
    Fill();
}

// Both paths are resolved first, so links and ".." are settled before the test against the root.
// On failure the earlier selection stays.
host::Status FolderDialog::Select(const fs::path& folder) {
    std::error_code ec;
    fs::path full = fs::weakly_canonical(folder, ec);
    fs::path base = fs::weakly_canonical(root_, ec);
    if (!fs::is_directory(full, ec)) return host::RuntimeError(host::kErrPathNotFound);
    // Compares whole path elements, not characters: under root /a/b, /a/b/c passes and /a/bc does
    // not.
    auto [rootEnd, fullAt] = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
    if (rootEnd != base.end()) return host::RuntimeError(host::kErrPathNotFound);
    // The folder as the root's path plus its names below the root, as listed.
    fs::path listed = root_;
    // Rows are built from root_ as given, so the selection must be too. If root_ is /lnk,
    // resolving to /srv, then /srv/x becomes /lnk/x and matches its row.
    for (auto it = fullAt; it != full.end(); ++it)
        if (!it->empty()) listed /= *it;
    selected_ = listed;
    Fill();
    return {};
}

std::optional<fs::path> FolderDialog::Selected() const {
    return selected_;
}

void FolderDialog::Chosen(int32_t index) {
    if (index < 0 || size_t(index) >= shown_.size()) return;
    selected_ = shown_[size_t(index)];
    Fill();
}

void FolderDialog::Fill() {
    // The folders from the root down to the selected one: each is open.
    std::vector<fs::path> chain{root_};
    if (selected_) {
        // For root / and selection /usr/lib the chain becomes /, /usr, /usr/lib. Selecting the
        // root itself yields ".", which is skipped.
        for (const fs::path& part : selected_->lexically_relative(root_)) {
            if (part.empty() || part == ".") continue;
            chain.push_back(chain.back() / part);
        }
    }
    // The root, then the folders of each open one, the next open one's
    // folders right under it.
    std::vector<std::pair<fs::path, int>> rows{{root_, 0}};
    // Recurses right after adding the next open folder, so its children follow it directly. In
    // that example the children of /usr/lib get level 3, indented by 9 blanks.
    std::function<void(size_t)> open = [&](size_t at) {
        for (const fs::path& child : Children(chain[at])) {
            rows.push_back({child, int(at) + 1});
            if (at + 1 < chain.size() && child == chain[at + 1]) open(at + 1);
        }
    };
    open(0);
    filling_ = true;
    list_->Clear();
    shown_.clear();
    // Stays -1 when nothing is selected or the selected folder has no row, as with a hidden one.
    int32_t selectedRow = -1;
    for (const auto& [folder, level] : rows) {
        if (selected_ && folder == *selected_) selectedRow = int32_t(shown_.size());
        (void)list_->AddItem(std::u16string(size_t(level * kIndent), u' ') + NameOf(folder));
        shown_.push_back(folder);
    }
    (void)list_->SetListIndex(selectedRow);
    filling_ = false;
    ok_->SetEnabled(selected_.has_value());
}

// Makes a new dialog for each request and reads the answer as soon as `drive` returns, so `drive`
// must press a button before then and must not keep the reference.
platform::FolderBrowseAnswerer FolderDialogResponder(fs::path root,
                                                     std::function<void(FolderDialog&)> drive) {
    return [root = std::move(root),
            drive = std::move(drive)](const platform::FolderBrowseRequest& request) {
        FolderDialog dialog(request, root);
        dialog.form().Show();
        drive(dialog);
        return dialog.Answer();
    };
}

}  // namespace runtime
