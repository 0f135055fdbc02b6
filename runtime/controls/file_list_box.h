// The file list: the files of Path whose names match Pattern, sorted, hidden
// files (names starting with ".") only with Hidden. Changing Path raises
// PathChange, changing Pattern PatternChange; both read the folder again.
//
// Threads: the user-interface thread only, as for every control.
#pragma once

#include <functional>

#include "host/errors.h"
#include "runtime/controls.h"

namespace runtime {

class FileListBox : public ListBox {
  public:
    FileListBox(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "FileListBox"; }

    const std::u16string& Path() const { return path_; }
    // Error 76 "Path not found" when it is not a folder.
    host::Status SetPath(std::u16string_view path);
    const std::u16string& Pattern() const { return pattern_; }
    void SetPattern(std::u16string pattern);
    bool Hidden() const { return hidden_; }
    void SetHidden(bool value);
    // The chosen file's name, or an empty text.
    std::u16string FileName() const;
    // Reads the folder again; the chosen file stays chosen while it is there.
    void Reload();

    std::function<void()> PathChange;
    std::function<void()> PatternChange;

  private:
    std::u16string path_, pattern_ = u"*.*";
    bool hidden_ = false;
};

}  // namespace runtime
