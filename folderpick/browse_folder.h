// Asking the user for a folder through the shell's folder-browse dialog, as
// the folder-picker control does:
//
//   1. the browse record: owner `owner`, title `title` (Windows-1252),
//      flags BIF_RETURNONLYFSDIRS; no root, display-name buffer or callback;
//   2. Cancel gives an empty text;
//   3. otherwise the item's path is read into a 260-character buffer, the
//      item list is freed with the task allocator and the buffer is cut at
//      its first zero (an item without a file-system path gives an empty
//      text);
//   4. the text comes back without leading and trailing blanks.
#pragma once

#include <string>

#include "platform/handles.h"

namespace folderpick {

std::u16string BrowseForFolder(platform::HWND owner, std::u16string_view title);

}  // namespace folderpick
