// The folder list: its rows, numbering and painting.
#include "runtime/controls/dir_list_box.h"

#include "runtime/classic.h"
#include "runtime/controls/file_system.h"

namespace runtime {

using namespace platform;

namespace {

// A folder glyph, 16 x 12: a tab on top, open folders with their front
// flap dropped.
void FolderGlyph(HDC dc, int x, int y, bool open) {
    COLORREF edge = RGB(128, 128, 0), face = RGB(255, 255, 0), light = RGB(255, 255, 255);
    classic::FillColor(dc, RECT{x + 1, y, x + 6, y + 2}, edge);
    // Each folder part is an edge-coloured block with a smaller face block painted over it, which
    // leaves an outline one pixel wide, so the order of the fills matters.
    classic::FillColor(dc, RECT{x, y + 2, x + 15, y + 12}, edge);
    classic::FillColor(dc, RECT{x + 1, y + 3, x + 14, y + 11}, face);
    classic::FillColor(dc, RECT{x + 1, y + 3, x + 14, y + 4}, light);
    if (!open) return;
    classic::FillColor(dc, RECT{x + 3, y + 6, x + 16, y + 12}, edge);
    classic::FillColor(dc, RECT{x + 4, y + 7, x + 15, y + 11}, face);
}

}  // namespace

DirListBox::DirListBox(Form& form, std::u16string name, int16_t index)
    : ListBox(form, std::move(name), index), path_(filesystem::CurrentFolder()) {
    Reload();
}

// path_ changes only once FolderPath has succeeded, so a failure keeps the old path and rows.
// Setting the same path still reads the folder again, but Change is raised only for a different
// one, after the rows are rebuilt.
host::Status DirListBox::SetPath(std::u16string_view path) {
    auto folder = filesystem::FolderPath(path);
    if (!folder) return folder.error();
    bool changed = *folder != path_;
    path_ = std::move(*folder);
    Reload();
    if (changed) Raise(events.Change);
    return {};
}

// Rebuilds items_, fullPaths_ and data_, which run in parallel with one entry per row: the drive,
// each folder down to path_, then the subfolders of path_.
void DirListBox::Reload() {
    items_.clear();
    data_.clear();
    fullPaths_.clear();
    // The rows from the top down to Path.
    items_.push_back(filesystem::kDrive);
    fullPaths_.push_back(filesystem::kDrive);
    for (size_t at = 0; path_ != filesystem::kDrive && at != std::u16string::npos;) {
        // For "/a/b" the first pass finds the slash at 2 and adds "a" with full path "/a"; the
        // second finds none and adds "b" with "/a/b", and npos ends the loop.
        size_t slash = path_.find(u'/', at + 1);
        items_.push_back(path_.substr(at + 1, slash == path_.npos ? slash : slash - at - 1));
        fullPaths_.push_back(path_.substr(0, slash));
        at = slash;
    }
    // depth_ is the row of path_ itself, taken before the subfolders are added: 2 for "/a/b".
    depth_ = int32_t(items_.size()) - 1;
    std::u16string prefix = path_ == filesystem::kDrive ? path_ : path_ + u"/";
    for (auto& name : filesystem::Entries(path_, true, false)) {
        fullPaths_.push_back(prefix + name);
        items_.push_back(std::move(name));
    }
    data_.assign(items_.size(), 0);
    listIndex_ = depth_;
    SetTopIndex(0);
    Refresh();
}

// Callers count from path_, not from the top row: -1 is path_, -2 its parent and 0 the first
// subfolder. With depth_ 2, index 0 is row 3.
host::Result<std::u16string> DirListBox::List(int32_t index) const {
    int32_t row = index + depth_ + 1;
    if (row < 0 || row >= int32_t(fullPaths_.size())) {
        return host::RuntimeError(381, u"Invalid property array index");
    }
    return fullPaths_[size_t(row)];
}

// Takes the same numbering as List and hands the base class a plain row. Selecting leaves path_
// alone; OpenItem is what changes it.
host::Status DirListBox::SetListIndex(int32_t index) {
    int32_t row = index + depth_ + 1;
    if (row < 0 || row >= int32_t(items_.size())) {
        return host::RuntimeError(host::kErrInvalidPropertyValue);
    }
    (void)ListBox::SetListIndex(row);
    return {};
}

// List returns its own copy of the path, so the text stays valid while SetPath clears and refills
// fullPaths_.
host::Status DirListBox::OpenItem(int32_t index) {
    auto path = List(index);
    if (!path) return path.error();
    return SetPath(*path);
}

void DirListBox::PaintItem(HDC dc, const RECT& row, int32_t index) {
    // Here index is a plain row. With depth_ 2, rows 0 to 2 are indented by 0, 8 and 16 pixels,
    // and all subfolders share 24.
    int level = std::min(index, depth_ + 1);
    int x = row.left + 2 + level * 8;
    FolderGlyph(dc, x, row.top + (row.Height() - 12) / 2, index <= depth_);
    RECT text{x + 19, row.top, row.right, row.bottom};
    DrawText(dc, items_[size_t(index)], &text, DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
}

}  // namespace runtime
