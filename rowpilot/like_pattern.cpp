// The like-pattern matcher: a backtracking walk over text and pattern.
#include "rowpilot/like_pattern.h"

#include <optional>
#include <string>

namespace rowpilot {

namespace {

// Matches `c` against the class that starts after the "[" at pattern[at];
// moves `at` past the closing "]". Nothing when the class is malformed.
std::optional<bool> MatchClass(char16_t c, std::u16string_view pattern, size_t& at) {
    size_t i = at + 1;
    bool invert = false;
    if (i < pattern.size() && pattern[i] == u'!') {
        invert = true;
        ++i;
    }
    bool found = false;
    while (i < pattern.size() && pattern[i] != u']') {
        const char16_t low = pattern[i];
        if (i + 2 < pattern.size() && pattern[i + 1] == u'-' && pattern[i + 2] != u']') {
            const char16_t high = pattern[i + 2];
            if (high < low) return std::nullopt;
            found = found || (c >= low && c <= high);
            i += 3;
        } else {
            found = found || c == low;
            ++i;
        }
    }
    if (i >= pattern.size()) return std::nullopt;
    at = i + 1;
    return found != invert;
}

// Checks the pattern's classes once, so that a malformed one is an error
// whatever the text.
bool WellFormed(std::u16string_view pattern) {
    for (size_t i = 0; i < pattern.size();) {
        if (pattern[i] != u'[') {
            ++i;
            continue;
        }
        if (pattern.substr(i, 2) == u"[]") {  // an empty class matches nothing
            i += 2;
            continue;
        }
        if (!MatchClass(u'\0', pattern, i)) return false;
    }
    return true;
}

bool Match(std::u16string_view text, std::u16string_view pattern) {
    size_t t = 0, p = 0;
    size_t starP = std::u16string_view::npos, starT = 0;
    while (t < text.size()) {
        bool step = false;
        if (p < pattern.size()) {
            const char16_t pc = pattern[p];
            if (pc == u'*') {
                starP = p++;
                starT = t;
                continue;
            }
            size_t next = p + 1;
            if (pc == u'?') {
                step = true;
            } else if (pc == u'#') {
                step = text[t] >= u'0' && text[t] <= u'9';
            } else if (pc == u'[') {
                if (pattern.substr(p, 2) == u"[]") {
                    // A zero-length class: matches no character; the pattern
                    // goes on after it.
                    p += 2;
                    continue;
                }
                next = p;
                step = *MatchClass(text[t], pattern, next);
            } else {
                step = text[t] == pc;
            }
            if (step) {
                ++t;
                p = next;
                continue;
            }
        }
        if (starP == std::u16string_view::npos) return false;
        p = starP + 1;
        t = ++starT;
    }
    while (p < pattern.size() && (pattern[p] == u'*' || pattern.substr(p, 2) == u"[]"))
        p += pattern[p] == u'*' ? 1 : 2;
    return p == pattern.size();
}

}  // namespace

host::Result<bool> Like(std::u16string_view text, std::u16string_view pattern) {
    if (!WellFormed(pattern)) return host::RuntimeError(host::kErrInvalidPattern);
    return Match(text, pattern);
}

host::Result<bool> HasFlag(std::u16string_view tag, char16_t letter) {
    const std::u16string pattern = u"[" + std::u16string(tag) + u"]";
    return Like(std::u16string_view(&letter, 1), pattern);
}

}  // namespace rowpilot
