/*
 * Reads and writes private-profile files as lists of text lines, and keeps per-user settings in
 * the registry. A write loads the whole file under a lock, edits the lines in memory and replaces
 * the file; a read scans the lines and returns the first match. Both sides share the SectionOf and
 * KeyOf parsers, so they agree on what counts as a header or a key. The settings functions don't
 * touch these files: they build a registry path from application and section.
 */
#include "platform/profile.h"

#include <vector>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace platform {

namespace {

// Returns a view into the caller's text, which must outlive the result.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        // Steps past the newline, so a final line break adds no empty line: "a\r\nb\r\n" gives "a"
        // and "b".
        pos = end + 1;
    }
    return lines;
}

// The section name of a "[Name]" line, or nullopt for any other line.
std::optional<std::string_view> SectionOf(std::string_view line) {
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[') return std::nullopt;
    size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // Text after the bracket is ignored and blanks inside are trimmed, so "[ Main ] x" names
    // "Main".
    return Trim(line.substr(1, close - 1));
}

// The key of a "key=value" line, or nullopt.
std::optional<std::string_view> KeyOf(std::string_view line) {
    size_t eq = line.find('=');
    // A header may contain an equals sign: "[a=b]" is a section, not a key.
    if (eq == std::string_view::npos || SectionOf(line)) return std::nullopt;
    return Trim(line.substr(0, eq));
}

// A section's lines: its header at `header`, its keys up to `end`.
struct SectionLines {
    size_t header;
    // One past the section's last line: the index of the next header, or the number of lines.
    size_t end;
};

// Any header closes the open section, even one of the same name. For the lines "[A]", "x=1",
// "[B]", "[a]", a search for "A" gives {0, 2} and {3, 4}.
std::vector<SectionLines> SectionsNamed(const std::vector<std::string>& lines,
                                        std::string_view section) {
    std::vector<SectionLines> found;
    bool inSection = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        auto s = SectionOf(lines[i]);
        if (!s) continue;
        if (inSection) found.back().end = i;
        inSection = EqualsNoCase(*s, section);
        if (inSection) found.push_back({i, lines.size()});
    }
    return found;
}

constexpr const char* kSettingsKey = "Software\\Program Settings";

}  // namespace

std::string ProfilePath(std::string_view file) {
    if (HasDirectory(file)) return NativePath(file);
    return WindowsFolder() + "/" + std::string(file);
}

Status WritePrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                                 std::optional<std::string_view> value, std::string_view file) {
    std::string path = ProfilePath(file);
    // Taken before the read and kept until the function returns, so another writer using this lock
    // can't change the file between the read and the replacement.
    FileLock lock(path);
    if (!lock.locked()) return Error{5, "cannot lock " + path};
    Result<std::string> text = ReadWholeFile(path);
    // A missing file counts as empty and is created by the write. Any other read error must stop
    // here, or the unread contents would be replaced.
    if (!text && text.error().code != kErrorFileNotFound) return text.error();
    std::vector<std::string> lines = SplitLines(text ? *text : std::string());

    // Every section of that name, as the reader sees them: it takes a key
    // from whichever of them holds it first.
    std::vector<SectionLines> sections = SectionsNamed(lines, section);
    // No key means the whole section goes, header included, in each place it occurs.
    if (!key) {
        if (sections.empty()) return {};  // deleting a missing section is no error
        // Works from the last section to the first, because erasing lines shifts the indexes of
        // everything behind them.
        for (auto it = sections.rbegin(); it != sections.rend(); ++it)
            lines.erase(lines.begin() + it->header, lines.begin() + it->end);
    } else if (!value) {
        // Every line of the key goes, so that no later copy of it reads again.
        bool deleted = false;
        for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
            for (size_t i = it->end; i-- > it->header + 1;) {
                auto k = KeyOf(lines[i]);
                if (k && EqualsNoCase(*k, *key)) {
                    lines.erase(lines.begin() + i);
                    deleted = true;
                }
            }
        }
        // Nothing matched, so the file isn't rewritten.
        if (!deleted) return {};
    } else {
        if (sections.empty()) {
            // Sets the new section off with a blank line, unless the file is empty or already ends
            // in one.
            if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
            lines.push_back("[" + std::string(section) + "]");
            // Describes the new section as a header without keys, so the code below can add the
            // key as it would to an existing section.
            sections.push_back({lines.size() - 1, lines.size()});
        }
        // The first section gets the key, which the reader then finds first.
        const size_t header = sections.front().header, end = sections.front().end;
        // Stays equal to end when the key isn't found, which selects the insertion below.
        size_t at = end;
        for (size_t i = header + 1; i < end; ++i) {
            auto k = KeyOf(lines[i]);
            if (k && EqualsNoCase(*k, *key)) {
                at = i;
                break;
            }
        }
        if (at != end) {
            // The key keeps the spelling it was first written with.
            lines[at] = std::string(*KeyOf(lines[at])) + "=" + std::string(*value);
        } else {
            std::string line = std::string(*key) + "=" + std::string(*value);
            // After the section's last key, before any blank lines that follow it.
            size_t insert = end;
            while (insert > header + 1 && Trim(lines[insert - 1]).empty()) --insert;
            // With "[A]" at 0, "x=1" at 1, a blank line at 2 and "[B]" at 3, end is 3 and the new
            // line goes in at 2, keeping the blank line before "[B]".
            lines.insert(lines.begin() + insert, line);
        }
    }
    std::string out;
    // Every line is written with CR LF, so a file that had bare line feeds is converted by its
    // first change.
    for (const std::string& l : lines) out += l + "\r\n";
    return WriteFileAtomically(path, out);
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::string_view file) {
    Result<std::string> text = ReadWholeFile(ProfilePath(file));
    // Any read error gives the default, not just a missing file.
    if (!text) return std::string(defaultValue);
    bool inSection = false;
    for (const std::string& line : SplitLines(*text)) {
        if (auto s = SectionOf(line)) {
            inSection = EqualsNoCase(*s, section);
            continue;
        }
        if (!inSection) continue;
        auto k = KeyOf(line);
        if (k && EqualsNoCase(*k, key)) {
            // Splits at the first equals sign, as KeyOf does, so "a=b=c" reads as "b=c". A key
            // with nothing after the sign returns an empty string, not the default. Trimming comes
            // before the quotes are removed, so blanks inside quotes survive.
            std::string_view v = Trim(std::string_view(line).substr(line.find('=') + 1));
            // A value in matching quotes is returned without them.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            return std::string(v);
        }
    }
    return std::string(defaultValue);
}

Status SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                   std::string_view value) {
    std::string path =
        std::string(kSettingsKey) + "\\" + std::string(app) + "\\" + std::string(section);
    return Registry::SetValue(Hive::CurrentUser, path, key, value);
}

std::string GetSetting(std::string_view app, std::string_view section, std::string_view key,
                       std::string_view defaultValue) {
    std::string path =
        std::string(kSettingsKey) + "\\" + std::string(app) + "\\" + std::string(section);
    Result<std::string> v = Registry::QueryValue(Hive::CurrentUser, path, key);
    // Any failed query gives the default, so a caller can't tell a missing value from a registry
    // error.
    return v ? *v : std::string(defaultValue);
}

Status DeleteSetting(std::string_view app, std::string_view section,
                     std::optional<std::string_view> key) {
    std::string path =
        std::string(kSettingsKey) + "\\" + std::string(app) + "\\" + std::string(section);
    if (key) return Registry::DeleteValue(Hive::CurrentUser, path, *key);
    // The path ends at the section, so the application's other sections lie outside the deleted
    // tree.
    return Registry::DeleteTree(Hive::CurrentUser, path);
}

}  // namespace platform
