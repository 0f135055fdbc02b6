// The folder list: the folders from the top of the tree down to Path, each
// drawn as an open folder one step further in, then Path's own folders as
// closed folders. Items are numbered as the classic control numbers them:
// List(-1) is Path, List(-2) its parent and so on up to the top, List(0) to
// List(ListCount - 1) the folders in Path (full paths). ListIndex is -1
// while Path itself is selected; choosing another item raises Click and
// leaves Path alone until OpenItem (a double click) or a new Path.
//
// Threads: the user-interface thread only, as for every control.
#pragma once

#include "host/errors.h"
#include "runtime/controls.h"

namespace runtime {

class DirListBox : public ListBox {
  public:
    DirListBox(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "DirListBox"; }

    const std::u16string& Path() const { return path_; }
    // Reads the folder and raises Change when Path changes. Error 76 "Path
    // not found" when it is not a folder.
    host::Status SetPath(std::u16string_view path);
    // Reads Path's folders again.
    void Reload();
    // The folders in Path.
    int32_t ListCount() const { return int32_t(items_.size()) - depth_ - 1; }
    // Error 381 "Invalid property array index" outside -(depth + 1) to
    // ListCount - 1.
    host::Result<std::u16string> List(int32_t index) const;
    int32_t ListIndex() const { return listIndex_ - depth_ - 1; }
    // Error 380 "Invalid property value" outside the items.
    host::Status SetListIndex(int32_t index);
    // Makes the item Path, as a double click on it does.
    host::Status OpenItem(int32_t index);

  protected:
    void PaintItem(platform::HDC dc, const platform::RECT& row, int32_t index) override;

  private:
    std::u16string path_;
    std::vector<std::u16string> fullPaths_;  // of each row
    int32_t depth_ = 0;                      // rows above Path's own row
};

}  // namespace runtime
