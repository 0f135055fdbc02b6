// Numbers and dates as text: the run time's rounding, number and date
// formatting and parsing, and the calendar arithmetic under dates.
#include <cmath>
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

Result<double> ParseNumber(std::u16string_view text) {
    std::u16string_view t = TrimBlanks(text);
    if (t.empty()) return RuntimeError(kErrTypeMismatch);
    if (t.size() > 2 && t[0] == u'&' &&
        (t[1] == u'H' || t[1] == u'h' || t[1] == u'O' || t[1] == u'o')) {
        int base = (t[1] == u'H' || t[1] == u'h') ? 16 : 8;
        uint64_t value = 0;
        size_t digits = 0;
        for (char16_t c : t.substr(2)) {
            int d;
            if (c >= u'0' && c <= u'9')
                d = c - u'0';
            else if (base == 16 && c >= u'a' && c <= u'f')
                d = c - u'a' + 10;
            else if (base == 16 && c >= u'A' && c <= u'F')
                d = c - u'A' + 10;
            else if (c == u'&' && &c == &t.back())
                break;  // a trailing Long marker
            else
                return RuntimeError(kErrTypeMismatch);
            if (d >= base) return RuntimeError(kErrTypeMismatch);
            value = value * base + d;
            if (value > 0xFFFFFFFFull) return RuntimeError(kErrOverflow);
            ++digits;
        }
        if (digits == 0) return RuntimeError(kErrTypeMismatch);
        // Up to 16 bits reads as an Integer, up to 32 as a Long, both signed.
        if (value <= 0xFFFF && (base == 16 ? digits <= 4 : value <= 0177777))
            return static_cast<double>(static_cast<int16_t>(value));
        return static_cast<double>(static_cast<int32_t>(value));
    }
    std::string ascii;
    size_t i = 0;
    if (t[i] == u'+' || t[i] == u'-') ascii += static_cast<char>(t[i++]);
    bool digits = false;
    for (; i < t.size() && ((t[i] >= u'0' && t[i] <= u'9') || t[i] == u','); ++i) {
        if (t[i] != u',') ascii += static_cast<char>(t[i]), digits = true;
    }
    if (i < t.size() && t[i] == u'.') {
        ascii += '.';
        for (++i; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i)
            ascii += static_cast<char>(t[i]), digits = true;
    }
    if (!digits) return RuntimeError(kErrTypeMismatch);
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E' || t[i] == u'd' || t[i] == u'D')) {
        ascii += 'e';
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ascii += static_cast<char>(t[i++]);
        bool expDigits = false;
        for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i)
            ascii += static_cast<char>(t[i]), expDigits = true;
        if (!expDigits) return RuntimeError(kErrTypeMismatch);
    }
    if (i != t.size()) return RuntimeError(kErrTypeMismatch);
    double v = std::strtod(ascii.c_str(), nullptr);
    if (std::isinf(v)) return RuntimeError(kErrOverflow);
    return v;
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
