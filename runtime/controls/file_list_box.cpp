// The file list.
#include "runtime/controls/file_list_box.h"

#include "runtime/controls/file_system.h"

namespace runtime {

// Keeps the inherited list's rows in step with a folder, a pattern and a hidden flag. Each setter
// stores its value and calls Reload, which rebuilds the rows from filesystem::Entries. The change
// events are raised last, so a handler already sees the new rows.
FileListBox::FileListBox(Form& form, std::u16string name, int16_t index)
    : ListBox(form, std::move(name), index), path_(filesystem::CurrentFolder()) {
    Reload();
}

host::Status FileListBox::SetPath(std::u16string_view path) {
    auto folder = filesystem::FolderPath(path);
    if (!folder) return folder.error();
    bool changed = *folder != path_;
    path_ = std::move(*folder);
    Reload();
    if (changed) Raise(PathChange);
    return {};
}

void FileListBox::SetPattern(std::u16string pattern) {
    bool changed = pattern != pattern_;
    pattern_ = std::move(pattern);
    Reload();
    if (changed) Raise(PatternChange);
}

void FileListBox::SetHidden(bool value) {
    hidden_ = value;
    Reload();
}

std::u16string FileListBox::FileName() const {
    return listIndex_ >= 0 ? items_[size_t(listIndex_)] : std::u16string();
}

void FileListBox::Reload() {
    // Saved before the rows are cleared, because FileName looks the name up in items_.
    std::u16string chosen = FileName();
    items_.clear();
    data_.clear();
    listIndex_ = -1;
    for (auto& name : filesystem::Entries(path_, false, hidden_)) {
        if (!filesystem::MatchesPattern(name, pattern_)) continue;
        // Names that fail the pattern are not counted, so the current size is the row this name is
        // about to get.
        if (name == chosen) listIndex_ = int32_t(items_.size());
        items_.push_back(std::move(name));
    }
    data_.assign(items_.size(), 0);
    SetTopIndex(std::max(0, listIndex_));
    Refresh();
}

}  // namespace runtime
