// The run time's folder-browse dialog: a form with the caller's title above
// a list of the folders under a root, and OK and Cancel. The list shows the
// root, the folders on the way to the selected one and the selected one's
// own folders, each indented under its parent; selecting a folder opens it.
// Folders whose names begin with "." are left out; names sort without
// regard to case.
//
// Tests answer SHBrowseForFolderA with FolderDialogResponder, which shows
// this dialog for each request and lets the test act on it.
//
// Threads: the user-interface thread only, as every form.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/errors.h"
#include "platform/shell_browse.h"
#include "runtime/controls.h"
#include "runtime/form.h"

namespace runtime {

class FolderDialog {
  public:
    FolderDialog(const platform::FolderBrowseRequest& request, std::filesystem::path root);
    FolderDialog(const FolderDialog&) = delete;
    FolderDialog& operator=(const FolderDialog&) = delete;

    Form& form() { return form_; }
    ListBox& folders() { return *list_; }
    // Opens the folders down to `folder` and selects it. Error 76 "Path not
    // found" for anything that is not a folder at or under the root (the
    // selection is then unchanged).
    host::Status Select(const std::filesystem::path& folder);
    std::optional<std::filesystem::path> Selected() const;
    // The buttons, as a click on them: OK answers the selected folder
    // (disabled while none is selected), Cancel answers nothing.
    void ClickOk() { form_.Click(*ok_); }
    void ClickCancel() { form_.Click(*cancel_); }
    bool Closed() const { return closed_; }
    // The answer once a button closed the dialog; nullopt while it is open
    // or after Cancel.
    std::optional<std::string> Answer() const { return answer_; }

  private:
    void Fill();
    void Chosen(int32_t index);

    Form form_;
    Label* title_;
    ListBox* list_;
    CommandButton *ok_, *cancel_;
    std::filesystem::path root_;
    std::vector<std::filesystem::path> shown_;  // the folder of each list item
    std::optional<std::filesystem::path> selected_;
    std::optional<std::string> answer_;
    bool closed_ = false, filling_ = false;
};

// A folder-browse answerer that builds a FolderDialog for each request over
// `root`, shows it and hands it to `drive`, which selects and clicks as a
// person would; the answer is the dialog's (Cancel when `drive` closes
// nothing).
platform::FolderBrowseAnswerer FolderDialogResponder(
    std::filesystem::path root, std::function<void(FolderDialog& dialog)> drive);

}  // namespace runtime
