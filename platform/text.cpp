/*
 * Converts text between Windows-1252, UTF-16 and UTF-8 and folds case for comparison. Decoding
 * never fails: what cannot be read becomes U+FFFD, and what Windows-1252 cannot hold becomes a
 * question mark. Both directions of the Windows-1252 mapping use the one table kHigh, so they
 * agree with each other. Case folding comes in a simple form, one unit for one unit, and in a full
 * Unicode form through ICU for UTF-8 names.
 */
#include "platform/text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <array>
#include <cctype>

namespace platform {

namespace {

// Writes one code point in the shortest form: U+00E9 gives 0xC0 | 3 = C3 and 0x80 | 0x29 = A9. It
// does not check for surrogates; its callers pass none, since CodePointAt replaces lone ones.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Bytes 0x80..0x9F of Windows-1252; 0 marks the five undefined positions,
// which map to the C1 control of the same number as the system does.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    // Enough for any input, as no sequence gives more units than it has bytes: four bytes become
    // at most two units.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        char32_t cp;
        size_t len;
        if (c < 0x80) {
            cp = c, len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F, len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F, len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07, len = 4;
        } else {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        // A sequence cut short, overlong, for a surrogate or beyond U+10FFFF
        // is malformed: its first byte becomes U+FFFD and reading resumes at
        // the next byte, so no character after it is lost.
        bool bad = i + len > s.size();
        // Stopping at the first bad byte, or at once when the sequence runs past the end, keeps
        // s[i + k] within the text.
        for (size_t k = 1; k < len && !bad; ++k) {
            unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80) bad = true;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Indexed by the length of the sequence: the least code point that needs that many bytes.
        // C0 AF decodes to 0x2F, which is below 0x80 and so overlong.
        constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!bad) bad = cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000);
        if (bad) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            // For U+1F600 the remainder is 0xF600: its upper ten bits give D83D and its lower ten
            // DE00.
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

// Reads the code point at *i, which must be inside the text. For a surrogate pair it moves *i to
// the second unit, so that the caller's own increment steps past both. A surrogate without its
// partner gives U+FFFD.
char32_t CodePointAt(std::u16string_view s, size_t* i) {
    char32_t cp = s[*i];
    if (cp >= 0xD800 && cp < 0xDC00 && *i + 1 < s.size() && s[*i + 1] >= 0xDC00 &&
        s[*i + 1] < 0xE000) {
        ++*i;
        return 0x10000 + ((cp - 0xD800) << 10) + (s[*i] - 0xDC00);
    }
    return cp >= 0xD800 && cp < 0xE000 ? 0xFFFD : cp;
}

std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out;
    // Only a first guess, exact for ASCII; other units can take up to three bytes and the string
    // then grows.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) AppendUtf8(out, CodePointAt(s, &i));
    return out;
}

char16_t AnsiCharToUtf16(unsigned char c) {
    // An undefined position holds 0 in the table and falls through, so 0x81 becomes U+0081.
    if (c >= 0x80 && c < 0xA0 && kHigh[c - 0x80] != 0) return kHigh[c - 0x80];
    return c;
}

unsigned char Utf16CharToAnsi(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
    // Searches the table backwards from value to position: U+20AC is found at index 0 and gives
    // 0x80.
    for (size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == c && c != 0) return static_cast<unsigned char>(0x80 + i);
    }
    // The undefined positions return to their own byte. U+0080 does not, because byte 0x80 belongs
    // to the euro sign, and it becomes a question mark.
    if (c >= 0x80 && c < 0xA0 && kHigh[c - 0x80] == 0) return static_cast<unsigned char>(c);
    return '?';
}

// ASCII is the same in both forms: the loops below convert it directly and
// look up only the rest.
std::u16string AnsiToUtf16(std::string_view s) {
    std::u16string out;
    AnsiToUtf16(s, out);
    return out;
}

void AnsiToUtf16(std::string_view s, std::u16string& out) {
    // Every byte gives exactly one unit, so the size is known beforehand and the old content of
    // out is fully overwritten.
    out.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        out[i] = c < 0x80 ? c : AnsiCharToUtf16(c);
    }
}

void AnsiToUtf8(std::string_view s, std::string& out) {
    // Since out is emptied first, s must not be a view into it.
    out.clear();
    for (size_t i = 0; i < s.size();) {
        size_t ascii = i;
        while (ascii < s.size() && static_cast<unsigned char>(s[ascii]) < 0x80) ++ascii;
        // A whole run of ASCII is copied at once, and then the one high byte that ended it is
        // converted.
        out.append(s, i, ascii - i);
        if (ascii == s.size()) break;
        AppendUtf8(out, AnsiCharToUtf16(static_cast<unsigned char>(s[ascii])));
        i = ascii + 1;
    }
}

std::string Utf16ToAnsi(std::u16string_view s) {
    // One byte for each unit, so a character stored as a surrogate pair becomes two question
    // marks.
    std::string out(s.size(), '\0');
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        out[i] = static_cast<char>(c < 0x80 ? c : Utf16CharToAnsi(c));
    }
    return out;
}

char16_t FoldCase(char16_t c) {
    if (c >= u'A' && c <= u'Z') return c + 32;
    // Latin-1 capitals also lie 32 below their small letters. 0xD7 is the multiplication sign in
    // the middle of that range and has no case.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    return c;
}

std::u16string FoldCase(std::u16string_view s) {
    std::u16string folded(s);
    for (char16_t& c : folded) c = FoldCase(c);
    return folded;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    // Folding here never changes the length, so texts of different length cannot be equal; ß does
    // not match ss in this comparison.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    }
    return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The cast is needed because std::tolower is undefined for negative values, which a plain
        // char above 0x7F may have. How such bytes fold depends on the C locale.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string ToLowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Gives the key under which names that differ only in case are equal. Pure ASCII is finished after
// one pass; other text goes through UTF-16 for full folding, where Straße and STRASSE both give
// strasse.
std::string FoldCaseUtf8(std::string_view utf8) {
    std::string out(utf8);
    bool ascii = true;
    for (char& c : out) {
        // ASCII is folded in out itself, so each early return below still ignores ASCII case:
        // Bad\xC3 gives bad\xC3.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    }
    if (ascii) return out;
    // Strict conversion: a malformed sequence fails rather than becoming
    // U+FFFD, which would make different names fold alike.
    std::u16string wide(out.size(), u'\0');
    int32_t wideLength = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The buffer has one unit for each byte, which always suffices. If it is filled exactly, ICU
    // only warns about the missing terminator, and U_FAILURE does not count a warning.
    u_strFromUTF8(wide.data(), static_cast<int32_t>(wide.size()), &wideLength, out.data(),
                  static_cast<int32_t>(out.size()), &status);
    if (U_FAILURE(status)) return out;
    // Full folding makes a character at most three.
    std::u16string folded(static_cast<size_t>(wideLength) * 3, u'\0');
    int32_t foldedLength = u_strFoldCase(folded.data(), static_cast<int32_t>(folded.size()),
                                         wide.data(), wideLength, U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) return out;
    // Three bytes per unit are enough: a single unit takes at most three, and a surrogate pair
    // takes four for its two.
    std::string result(static_cast<size_t>(foldedLength) * 3, '\0');
    int32_t resultLength = 0;
    u_strToUTF8(result.data(), static_cast<int32_t>(result.size()), &resultLength, folded.data(),
                foldedLength, &status);
    if (U_FAILURE(status)) return out;
    // Cuts off the unused zeros, which would otherwise become part of the name.
    result.resize(static_cast<size_t>(resultLength));
    return result;
}

}  // namespace platform
