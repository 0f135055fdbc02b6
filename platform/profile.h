// Private-profile ("INI") files and the per-user settings store.
//
// A profile file is a sequence of [Section] lines, each followed by
// key=value lines. Section and key names compare without regard to case.
// A file name without a folder means the file of that name in the platform's
// Windows folder. Reading is lenient, as the original is: lines that are
// neither a section nor a key are kept as they are and otherwise ignored.
// A section name that heads more than one section reads as one section: a
// key comes from the first line that holds it. Writing a key sets it in the
// first of them; deleting a key or the section removes it from all of them,
// so that nothing deleted reads again.
// Writing creates the file when missing, takes the file lock and replaces the
// file atomically.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform {

// Where a profile file named `file` lives.
std::string ProfilePath(std::string_view file);

// Writes key=value in section. A null `value` deletes the key; a null `key`
// deletes the whole section (a missing section is no error).
Status WritePrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                                 std::optional<std::string_view> value, std::string_view file);
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::string_view file);

// The per-user settings store of the host run time: application, section and
// key name a text. Kept in the registry under HKEY_CURRENT_USER.
Status SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                   std::string_view value);
std::string GetSetting(std::string_view app, std::string_view section, std::string_view key,
                       std::string_view defaultValue = {});
// Deletes a key, or a whole section when `key` is null.
Status DeleteSetting(std::string_view app, std::string_view section,
                     std::optional<std::string_view> key = std::nullopt);

}  // namespace platform
