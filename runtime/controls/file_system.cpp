// Folders and files of the platform for the file-system lists.
#include "runtime/controls/file_system.h"

#include <algorithm>
#include <filesystem>

#include "platform/text.h"

namespace runtime::filesystem {

namespace fs = std::filesystem;
using platform::FoldCase;

namespace {

// Turns the platform's folders into sorted UTF-16 name lists and filters names by wildcard. Paths
// go to the standard library as UTF-8 and come back converted. File system failures arrive in
// error codes instead of exceptions: FolderPath returns an error, CurrentFolder falls back to "/",
// and Entries returns the names read so far.
bool Match(std::u16string_view name, std::u16string_view pattern) {
    // Greedy wildcard match with one backtracking point for the last "*".
    size_t n = 0, p = 0, star = std::u16string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == u'?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = n;
        } else if (star != std::u16string_view::npos) {
            // On a mismatch the last star takes one more character and matching restarts behind
            // it. With "a.b.c" against "*.c", the first "." matches but "b" does not, so the retry
            // starts at "b" and succeeds from the second ".".
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    // The name is used up here, so the pattern matches only if nothing but stars, which may stand
    // for no characters, was left of it.
    return p == pattern.size();
}

}  // namespace

host::Result<std::u16string> FolderPath(std::u16string_view path) {
    std::error_code ec;
    fs::path full = fs::absolute(fs::path(platform::Utf16ToUtf8(path)), ec).lexically_normal();
    if (ec || !fs::is_directory(full, ec)) {
        return host::RuntimeError(host::kErrPathNotFound);
    }
    // Normalizing keeps a final "/", so it is stripped here; the size test leaves the root "/"
    // itself whole.
    std::string text = full.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return platform::Utf8ToUtf16(text);
}

std::u16string CurrentFolder() {
    std::error_code ec;
    fs::path here = fs::current_path(ec);
    return platform::Utf8ToUtf16(ec ? std::string("/") : here.string());
}

std::vector<std::u16string> Entries(const std::u16string& folder, bool folders, bool hidden) {
    std::vector<std::u16string> names;
    std::error_code ec;
    for (fs::directory_iterator it(platform::Utf16ToUtf8(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!hidden && name.starts_with('.')) continue;
        // A separate code, so that one entry whose type cannot be read is skipped without ending
        // the loop, which stops on ec.
        std::error_code typeError;
        bool isFolder = it->is_directory(typeError);
        if (typeError || isFolder != folders) continue;
        // Leaves out entries that are neither folders nor regular files, such as sockets.
        if (!folders && !it->is_regular_file(typeError)) continue;
        names.push_back(platform::Utf8ToUtf16(name));
    }
    // Names that differ only in case compare as equal, so their order among themselves is not
    // fixed.
    std::sort(names.begin(), names.end(), [](const std::u16string& a, const std::u16string& b) {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(),
            [](char16_t x, char16_t y) { return FoldCase(x) < FoldCase(y); });
    });
    return names;
}

bool MatchesPattern(std::u16string_view name, std::u16string_view patterns) {
    size_t start = 0;
    for (;;) {
        size_t end = patterns.find(u';', start);
        std::u16string_view one = patterns.substr(start, end == patterns.npos ? end : end - start);
        // "*.*" is tested apart because Match would demand a dot and so refuse "README". Empty
        // parts, as in "*.frm;;*.txt", match nothing.
        if (one == u"*.*" || (!one.empty() && Match(name, one))) return true;
        if (end == patterns.npos) return false;
        start = end + 1;
    }
}

}  // namespace runtime::filesystem
