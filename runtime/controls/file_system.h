// What the drive, folder and file lists share: the folders of the platform's
// file system, read with the errors the host run time gives for them.
//
// This platform has one tree of folders, so there is one drive, "/".
#pragma once

#include <string>
#include <vector>

#include "host/errors.h"

namespace runtime::filesystem {

inline constexpr char16_t kDrive[] = u"/";
inline constexpr int32_t kErrDeviceUnavailable = 68;

// The folder a path names, absolute and without "." or ".." or a final "/"
// (relative paths start at the current folder). Error 76 "Path not found"
// when it is not a folder.
host::Result<std::u16string> FolderPath(std::u16string_view path);
// The process's current folder.
std::u16string CurrentFolder();
// The names of the folders (or files) in a folder, without the hidden ones
// (names starting with ".") unless `hidden`, sorted without regard to case.
// An unreadable folder has none.
std::vector<std::u16string> Entries(const std::u16string& folder, bool folders, bool hidden);
// Whether a file name matches a pattern list such as "*.frm;*.txt" (* any
// run, ? one character, without regard to case; "*.*" matches every name).
bool MatchesPattern(std::u16string_view name, std::u16string_view patterns);

}  // namespace runtime::filesystem
