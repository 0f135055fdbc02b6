// The folder-browse call and the clean-up of its answer.
#include "folderpick/browse_folder.h"

#include <cstring>

#include "platform/shell_browse.h"
#include "platform/text.h"

namespace folderpick {

using namespace platform;

// Shows the shell's folder dialog with the title converted to ANSI and returns the chosen path as
// trimmed UTF-16, or an empty text when there is none.
std::u16string BrowseForFolder(HWND owner, std::u16string_view title) {
    std::string ansiTitle = Utf16ToAnsi(title);
    BROWSEINFOA info;
    info.hwndOwner = owner;
    info.lpszTitle = ansiTitle.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderA(&info);
    if (!chosen) return u"";
    char buffer[MAX_PATH] = {};
    SHGetPathFromIDListA(chosen, buffer);
    CoTaskMemFree(chosen);
    std::u16string path = AnsiToUtf16(std::string_view(buffer, std::strlen(buffer)));
    size_t first = path.find_first_not_of(u' ');
    // Catches an empty or all-blank path; substr would throw if given npos as its start.
    if (first == std::u16string::npos) return u"";
    return path.substr(first, path.find_last_not_of(u' ') - first + 1);
}

}  // namespace folderpick
