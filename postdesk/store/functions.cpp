/*
 * Splits mail text into header fields and converts addresses and 16-bit counts. GetHeader refills
 * the shared line list, resets the cursor, then walks the list through NextLine, which peeks, and
 * GetLine, which advances. Each call therefore discards the position left by the one before. The
 * other functions work on their arguments alone.
 */
#include "postdesk/store/functions.h"

#include <vector>

#include "platform/text.h"
#include "postdesk/trap.h"

namespace postdesk {

namespace {

constexpr int32_t kMaxCursor = 32767;

// The header-line list and its cursor (the number of lines taken).
std::vector<std::u16string> g_headerLines;
int32_t g_cursor = 0;

// Strips spaces only; a tab at either end stays.
std::u16string_view TrimBlanks(std::u16string_view s) {
    size_t begin = s.find_first_not_of(u' ');
    if (begin == std::u16string_view::npos) return {};
    size_t end = s.find_last_not_of(u' ');
    return s.substr(begin, end - begin + 1);
}

}  // namespace

host::Result<std::u16string> GetHeader(std::u16string_view text, std::u16string_view label) {
    g_headerLines.clear();
    std::u16string_view rest = text;
    for (;;) {
        size_t end = rest.find(u"\r\n");
        std::u16string_view lineText = rest.substr(0, end);
        // Without the npos test, end + 2 would wrap round to 1 and the last line would be split
        // again.
        rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end + 2);
        g_headerLines.emplace_back(lineText);
        // The empty line is stored before the loop stops, so the body is never split and NextLine
        // returns empty there.
        if (lineText.empty() || rest.empty()) break;
    }
    g_cursor = 0;

    std::vector<std::u16string> fields;
    while (!NextLine().empty()) {
        host::Result<std::u16string> field = Trap(u"Function GetHeader failed: ", GetLine());
        if (!field) return field.error();
        // A continuation keeps its leading blank and loses only the CR LF: "Subject: a" followed
        // by " b" becomes "Subject: a b".
        while (SpaceBegin(NextLine())) {
            host::Result<std::u16string> more = Trap(u"Function GetHeader failed: ", GetLine());
            if (!more) return more.error();
            *field += *more;
        }
        fields.push_back(std::move(*field));
    }
    // The first match wins, even if its value is empty; the comparison is case-sensitive.
    for (const std::u16string& field : fields)
        if (HeaderLabel(field) == label) return HeaderValue(field);
    return std::u16string();
}

bool ResAcc(std::u16string_view reply, std::u16string_view expected) {
    // substr shortens the count to what is there, so a reply shorter than Expected compares
    // unequal.
    return reply.substr(0, expected.size()) == expected;
}

std::u16string Friendly(std::u16string_view address) {
    if (address.empty()) return {};
    size_t open = address.find(u'<');
    std::u16string_view inner =
        open == std::u16string_view::npos ? address : address.substr(open + 1);
    if (!inner.empty() && inner.back() == u'>') inner.remove_suffix(1);
    // For "<>" nothing is left once the brackets are gone, so the whole address is returned.
    return std::u16string(inner.empty() ? address : inner);
}

std::u16string UnFriendly(std::u16string_view address) {
    return std::u16string(address.substr(0, address.find(u'<')));
}

std::u16string HeaderLabel(std::u16string_view line) {
    size_t colon = line.find(u':');
    if (colon == std::u16string_view::npos) return {};
    return std::u16string(TrimBlanks(line.substr(0, colon)));
}

std::u16string HeaderValue(std::u16string_view line) {
    size_t colon = line.find(u':');
    if (colon == std::u16string_view::npos) return {};
    return std::u16string(TrimBlanks(line.substr(colon + 1)));
}

bool SpaceBegin(std::u16string_view line) {
    return !line.empty() && (line[0] == u' ' || line[0] == u'\t');
}

std::u16string NextLine() {
    if (static_cast<size_t>(g_cursor) < g_headerLines.size())
        return g_headerLines[static_cast<size_t>(g_cursor)];
    return {};
}

host::Result<std::u16string> GetLine() {
    // Tested before the list's end, so a cursor at 32,767 gives overflow whether or not a line
    // follows.
    if (g_cursor >= kMaxCursor)
        return Trapped(u"Function GetLine failed: ", host::RuntimeError(host::kErrOverflow));
    if (static_cast<size_t>(g_cursor) >= g_headerLines.size())
        return Trapped(u"Function GetLine failed: ",
                       host::RuntimeError(host::kErrSubscriptOutOfRange));
    return g_headerLines[static_cast<size_t>(g_cursor++)];
}

host::Result<int32_t> Cvi(std::u16string_view text) {
    if (text.size() < 2)
        return Trapped(u"Function Cvi failed: ", host::RuntimeError(host::kErrInvalidCall));
    return platform::Utf16CharToAnsi(text[0]) + 256 * platform::Utf16CharToAnsi(text[1]);
}

host::Result<std::u16string> Mki(int32_t n) {
    if (n < 0) return Trapped(u"Function Mki failed: ", host::RuntimeError(host::kErrInvalidCall));
    if (n > 32767) return Trapped(u"Function Mki failed: ", host::RuntimeError(host::kErrOverflow));
    std::u16string out;
    // Low byte first, as Cvi reads it: 300 gives codes 44 and 1, and 44 + 256 * 1 is 300 again.
    out += platform::AnsiCharToUtf16(static_cast<unsigned char>(n % 256));
    out += platform::AnsiCharToUtf16(static_cast<unsigned char>(n / 256));
    return out;
}

}  // namespace postdesk
