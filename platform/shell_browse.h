// The shell's folder-browse dialog and the item lists it returns, with the
// task allocator that frees them.
//
// SHBrowseForFolderA asks one service for the folder, as message boxes do
// (platform/msgbox.h), in this order:
//   1. a responder installed by the calling program (tests install one that
//      answers, or that drives the run time's dialog form);
//   2. a presenter that shows a real dialog (the run time installs one),
//      while a display backend runs and DESKSUITE_BROWSE_FOLDER is unset;
//   3. headless: the request is printed to standard error and answered from
//      the environment variable DESKSUITE_BROWSE_FOLDER, the path of the
//      folder to choose for every dialog; without it the dialog is
//      cancelled.
//
// An answer is a native path (UTF-8); an empty path stands for an item
// outside the file system (the desktop, a printer), which has no path.
//
// Threads: any thread; the service's locks guard the installed functions
// and the count of live task allocations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/handles.h"
#include "platform/messages.h"

struct ITEMIDLIST;

namespace platform {

using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using BFFCALLBACK = int (*)(HWND, uint32_t, LPARAM, LPARAM);

// What the dialog is asked to show. No root folder, display-name buffer or
// callback is supported: those members must be null.
struct BROWSEINFOA {
    HWND hwndOwner = nullptr;
    PIDLIST_ABSOLUTE pidlRoot = nullptr;
    char* pszDisplayName = nullptr;
    const char* lpszTitle = nullptr;  // Windows-1252
    uint32_t ulFlags = 0;
    BFFCALLBACK lpfn = nullptr;
    LPARAM lParam = 0;
    int iImage = 0;
};

inline constexpr uint32_t BIF_RETURNONLYFSDIRS = 0x0001;
inline constexpr int MAX_PATH = 260;

struct FolderBrowseRequest {
    HWND owner = nullptr;
    std::u16string title;
    uint32_t flags = 0;
};

// The chosen folder, or nullopt when the user cancels.
using FolderBrowseAnswerer =
    std::function<std::optional<std::string>(const FolderBrowseRequest& request)>;

// Shows the dialog: the chosen item's list (free it with CoTaskMemFree), or
// null when the user cancels or `info` is null or asks for a root, a
// display-name buffer or a callback.
PIDLIST_ABSOLUTE SHBrowseForFolderA(const BROWSEINFOA* info);
// Writes the item's file-system path, in Windows-1252 and zero-terminated,
// into `path` (MAX_PATH characters). False, with `path` empty, for an item
// without a path, a path of MAX_PATH characters or more, or one with a
// character that Windows-1252 lacks (its ANSI form would name another
// folder).
bool SHGetPathFromIDListA(PIDLIST_ABSOLUTE list, char* path);

// The task allocator: memory handed between the system and its callers.
// CoTaskMemFree of null does nothing.
void* CoTaskMemAlloc(size_t bytes);
void CoTaskMemFree(void* block);
// Blocks from CoTaskMemAlloc not yet freed (for tests that prove nothing
// leaks).
long TaskMemoryInUse();

FolderBrowseAnswerer SetFolderBrowseResponder(FolderBrowseAnswerer responder);
FolderBrowseAnswerer SetFolderBrowsePresenter(FolderBrowseAnswerer presenter);

class ScopedFolderBrowseResponder {
  public:
    explicit ScopedFolderBrowseResponder(FolderBrowseAnswerer r)
        : previous_(SetFolderBrowseResponder(std::move(r))) {}
    ~ScopedFolderBrowseResponder() { SetFolderBrowseResponder(std::move(previous_)); }
    ScopedFolderBrowseResponder(const ScopedFolderBrowseResponder&) = delete;
    ScopedFolderBrowseResponder& operator=(const ScopedFolderBrowseResponder&) = delete;

  private:
    FolderBrowseAnswerer previous_;
};

}  // namespace platform
