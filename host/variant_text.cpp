// Numbers and dates as text: the run time's rounding, number and date
// formatting and parsing, and the calendar arithmetic under dates.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "host/variant.h"
#include "host/variant_internal.h"
#include "platform/text.h"

namespace host {

using detail::kMaxDate;
using detail::kMinDate;
using detail::TrimBlanks;

// ---- numbers and text ------------------------------------------------------

double RoundHalfEven(double x) {
    double r = std::nearbyint(x);  // the default rounding mode is to nearest, ties to even
    return r;
}

std::u16string FormatDouble(double v) {
    if (v == 0) return u"0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", v);
    std::string s = buf;
    // Exponents are written without leading zeros: "1E+20", "1E-10".
    size_t e = s.find('E');
    if (e != std::string::npos) {
        std::string mant = s.substr(0, e), exp = s.substr(e + 2);
        while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
        s = mant + "E" + s[e + 1] + exp;
    }
    return platform::Utf8ToUtf16(s);
}

namespace {

// The digits of an "&H" or "&O" literal after its prefix, read in `base` as
// far as they go. `end` is where reading stopped; a "&" there (the Long
// marker) is the caller's to take or refuse. Overflow past 32 bits.
struct RadixDigits {
    uint64_t value = 0;
    size_t count = 0;
};
Result<RadixDigits> ScanRadix(std::u16string_view t, int base, size_t& end) {
    RadixDigits r;
    for (end = 0; end < t.size(); ++end) {
        const char16_t c = t[end];
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            break;
        if (d >= base) break;
        r.value = r.value * base + d;
        if (r.value > 0xFFFFFFFFull) return RuntimeError(kErrOverflow);
        ++r.count;
    }
    return r;
}

// The base of a text that starts "&H" or "&O" (either case), else 0.
int RadixPrefix(std::u16string_view t) {
    if (t.size() < 2 || t[0] != u'&') return 0;
    if (t[1] == u'H' || t[1] == u'h') return 16;
    if (t[1] == u'O' || t[1] == u'o') return 8;
    return 0;
}

// Up to 16 bits (at most four hexadecimal digits) reads as an Integer, up
// to 32 as a Long, both signed.
double SignedRadix(const RadixDigits& r, int base) {
    if (r.value <= 0xFFFF && (base != 16 || r.count <= 4))
        return static_cast<double>(static_cast<int16_t>(r.value));
    return static_cast<double>(static_cast<int32_t>(r.value));
}

// The decimal number at the start of `t` as far as it goes: a sign, digits
// (with thousands commas where `commas`), a fraction, and an exponent (E or
// D, with digits) — copied to `ascii` for strtod. Returns where it stopped;
// `digits` tells whether the number has a digit before its exponent.
size_t ScanDecimal(std::u16string_view t, bool commas, std::string& ascii, bool& digits) {
    auto isDigit = [&](size_t i) { return i < t.size() && t[i] >= u'0' && t[i] <= u'9'; };
    size_t i = 0;
    digits = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ascii += static_cast<char>(t[i++]);
    for (; isDigit(i) || (commas && i < t.size() && t[i] == u','); ++i) {
        if (t[i] != u',') ascii += static_cast<char>(t[i]), digits = true;
    }
    if (i < t.size() && t[i] == u'.') {
        ascii += '.';
        for (++i; isDigit(i); ++i) ascii += static_cast<char>(t[i]), digits = true;
    }
    if (!digits || i >= t.size()) return i;
    if (t[i] != u'e' && t[i] != u'E' && t[i] != u'd' && t[i] != u'D') return i;
    size_t e = i + 1;
    std::string exponent = "e";
    if (e < t.size() && (t[e] == u'+' || t[e] == u'-')) exponent += static_cast<char>(t[e++]);
    if (!isDigit(e)) return i;  // no exponent after all
    for (; isDigit(e); ++e) exponent += static_cast<char>(t[e]);
    ascii += exponent;
    return e;
}

Result<double> Decimal(const std::string& ascii) {
    double v = std::strtod(ascii.c_str(), nullptr);
    if (std::isinf(v)) return RuntimeError(kErrOverflow);
    return v;
}

}  // namespace

Result<double> ParseNumber(std::u16string_view text) {
    std::u16string_view t = TrimBlanks(text);
    if (t.empty()) return RuntimeError(kErrTypeMismatch);
    if (const int base = RadixPrefix(t); base != 0 && t.size() > 2) {
        size_t end = 0;
        Result<RadixDigits> r = ScanRadix(t.substr(2), base, end);
        if (!r) return r.error();
        // A trailing Long marker is allowed, nothing else.
        if (end + 2 == t.size() - 1 && t.back() == u'&') ++end;
        if (r->count == 0 || end + 2 != t.size()) return RuntimeError(kErrTypeMismatch);
        return SignedRadix(*r, base);
    }
    std::string ascii;
    bool digits = false;
    const size_t end = ScanDecimal(t, true, ascii, digits);
    if (!digits || end != t.size()) return RuntimeError(kErrTypeMismatch);
    return Decimal(ascii);
}

Result<double> Val(std::u16string_view text) {
    std::u16string t;
    for (char16_t c : text)
        if (c != u' ' && c != u'\t' && c != u'\n') t += c;
    if (const int base = RadixPrefix(t); base != 0) {
        size_t end = 0;
        Result<RadixDigits> r = ScanRadix(std::u16string_view(t).substr(2), base, end);
        if (!r) return r.error();
        if (end + 2 < t.size() && t[end + 2] == u'&')
            return static_cast<double>(static_cast<int32_t>(r->value));
        return SignedRadix(*r, base);
    }
    std::string ascii;
    bool digits = false;
    ScanDecimal(t, false, ascii, digits);
    if (!digits) return 0.0;
    return Decimal(ascii);
}

// ---- dates -----------------------------------------------------------------

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

const int64_t kEpochOffset = DaysFromCivil(1899, 12, 30);

bool ValidDay(int y, int m, int d) {
    if (m < 1 || m > 12 || d < 1 || y < 100 || y > 9999) return false;
    static const int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= len[m - 1] + (m == 2 && leap);
}

}  // namespace

Date DateFromParts(int year, int month, int day, int hour, int minute, int second) {
    double days = static_cast<double>(DaysFromCivil(year, month, day) - kEpochOffset);
    double time = (hour * 3600 + minute * 60 + second) / 86400.0;
    // Before the epoch the whole part counts back and the time still counts forward.
    return Date{days < 0 ? days - time : days + time};
}

std::u16string FormatDate(Date date) {
    double whole = std::trunc(date.days);
    double frac = std::fabs(date.days - whole);
    long secs = std::lround(frac * 86400.0);
    if (secs >= 86400) secs = 86399;
    std::string out;
    char buf[64];
    if (whole != 0) {
        int y, m, d;
        CivilFromDays(static_cast<int64_t>(whole) + kEpochOffset, y, m, d);
        std::snprintf(buf, sizeof buf, "%d/%d/%d", m, d, y);
        out = buf;
    }
    if (secs != 0 || whole == 0) {
        int h = static_cast<int>(secs / 3600), mi = static_cast<int>(secs / 60 % 60),
            s = static_cast<int>(secs % 60);
        std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", h % 12 == 0 ? 12 : h % 12, mi, s,
                      h < 12 ? "AM" : "PM");
        if (!out.empty()) out += ' ';
        out += buf;
    }
    return platform::Utf8ToUtf16(out);
}

Result<Date> ParseDate(std::u16string_view text) {
    std::string s = platform::Utf16ToUtf8(TrimBlanks(text));
    int y = 0, m = 0, d = 0, h = 0, mi = 0, sec = 0, n = 0;
    char ampm[3] = {};
    bool haveDate = false, haveTime = false;
    const char* p = s.c_str();
    if (std::sscanf(p, "%d-%d-%d%n", &y, &m, &d, &n) == 3 && y >= 100) {
        haveDate = true;
    } else if (std::sscanf(p, "%d/%d/%d%n", &m, &d, &y, &n) == 3) {
        haveDate = true;
        if (y < 30)
            y += 2000;
        else if (y < 100)
            y += 1900;
    } else {
        n = 0;
    }
    p += n;
    while (*p == ' ' || *p == 'T') ++p;
    if (*p) {
        n = 0;
        int got = std::sscanf(p, "%d:%d%n", &h, &mi, &n);
        if (got != 2) return RuntimeError(kErrTypeMismatch);
        p += n;
        if (*p == ':') {
            if (std::sscanf(p, ":%d%n", &sec, &n) != 1) return RuntimeError(kErrTypeMismatch);
            p += n;
        }
        while (*p == ' ') ++p;
        if (*p) {
            if (std::sscanf(p, "%2s%n", ampm, &n) != 1) return RuntimeError(kErrTypeMismatch);
            p += n;
            std::string ap = platform::ToLowerAscii(ampm);
            if ((ap != "am" && ap != "pm") || h < 1 || h > 12)
                return RuntimeError(kErrTypeMismatch);
            h = h % 12 + (ap == "pm" ? 12 : 0);
        }
        if (*p || h > 23 || mi > 59 || sec > 59 || h < 0 || mi < 0 || sec < 0)
            return RuntimeError(kErrTypeMismatch);
        haveTime = true;
    }
    if (!haveDate && !haveTime) return RuntimeError(kErrTypeMismatch);
    if (haveDate && !ValidDay(y, m, d)) return RuntimeError(kErrTypeMismatch);
    if (!haveDate) return Date{(h * 3600 + mi * 60 + sec) / 86400.0};
    return DateFromParts(y, m, d, h, mi, sec);
}

}  // namespace host
