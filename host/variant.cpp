#include "host/variant.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "host/dispatch.h"
#include "platform/text.h"

namespace host {

// ---- storage ---------------------------------------------------------------

Variant::Variant(const ComPtr<IDispatch>& v) : Variant(v.get()) {}

Variant::Variant(IDispatch* v) : vt_(VT_DISPATCH) {
    u_.unknown = v;
    if (v) v->AddRef();
}

Variant::Variant(SafeArray array) : vt_(array.elementType | VT_ARRAY) {
    u_.array = new SafeArray(std::move(array));
}

Variant Variant::Null() {
    Variant v;
    v.vt_ = VT_NULL;
    return v;
}

Variant Variant::Error(HRESULT scode) {
    Variant v;
    v.vt_ = VT_ERROR;
    v.u_.scode = scode;
    return v;
}

Variant Variant::Unknown(const ComPtr<IUnknown>& p) {
    Variant v;
    v.vt_ = VT_UNKNOWN;
    v.u_.unknown = p.get();
    if (p) p->AddRef();
    return v;
}

Variant Variant::Boolean(VARIANT_BOOL b) {
    Variant v;
    v.vt_ = VT_BOOL;
    v.u_.boolean = b;
    return v;
}

Variant Variant::MakeRef(VarType t, void* p) {
    assert(p && "a by-reference variant needs storage");
    Variant v;
    v.vt_ = t | VT_BYREF;
    v.u_.ref = p;
    return v;
}

Variant::Variant(const Variant& o) {
    CopyFrom(o);
}

Variant::Variant(Variant&& o) noexcept : vt_(o.vt_), u_(o.u_) {
    o.vt_ = VT_EMPTY;
}

Variant& Variant::operator=(const Variant& o) {
    if (this != &o) {
        Variant copy(o);
        *this = std::move(copy);
    }
    return *this;
}

Variant& Variant::operator=(Variant&& o) noexcept {
    if (this != &o) {
        Clear();
        vt_ = o.vt_;
        u_ = o.u_;
        o.vt_ = VT_EMPTY;
    }
    return *this;
}

void Variant::Release() {
    if (vt_ & VT_ARRAY) {
        delete u_.array;
    } else if (vt_ == VT_BSTR) {
        delete u_.str;
    } else if (u_.unknown) {
        u_.unknown->Release();
    }
}

void Variant::CopyFrom(const Variant& o) {
    vt_ = o.vt_;
    u_ = o.u_;
    if (vt_ & VT_BYREF) return;
    if (vt_ & VT_ARRAY) {
        u_.array = new SafeArray(*o.u_.array);
    } else if (vt_ == VT_BSTR) {
        u_.str = new std::u16string(*o.u_.str);
    } else if ((vt_ == VT_DISPATCH || vt_ == VT_UNKNOWN) && u_.unknown) {
        u_.unknown->AddRef();
    }
}

const Variant::Storage& Variant::Check(VarType t) const {
    assert(vt_ == t && "variant read as a type it does not hold");
    (void)t;
    return u_;
}

bool Variant::IsNumeric() const {
    switch (vt_ & VT_TYPEMASK) {
        case VT_I2:
        case VT_I4:
        case VT_R4:
        case VT_R8:
        case VT_CY:
        case VT_UI1:
        case VT_BOOL:
        case VT_DATE: return !(vt_ & VT_ARRAY);
        default: return false;
    }
}

ComPtr<IDispatch> Variant::Dispatch() const {
    return ComPtr<IDispatch>(static_cast<IDispatch*>(Check(VT_DISPATCH).unknown));
}

ComPtr<IUnknown> Variant::UnknownValue() const {
    assert((vt_ == VT_UNKNOWN || vt_ == VT_DISPATCH) && "not an object variant");
    return ComPtr<IUnknown>(u_.unknown);
}

const SafeArray& Variant::Array() const {
    assert(IsArray() && !IsByRef() && "not an array variant");
    return *u_.array;
}

SafeArray& Variant::Array() {
    assert(IsArray() && !IsByRef() && "not an array variant");
    return *u_.array;
}

void* Variant::RefPointer() const {
    assert(IsByRef() && "not a by-reference variant");
    return u_.ref;
}

Variant Variant::Deref() const {
    if (!IsByRef()) return *this;
    void* p = u_.ref;
    switch (vt_ & ~VT_BYREF) {
        case VT_I2: return Variant(*static_cast<int16_t*>(p));
        case VT_I4: return Variant(*static_cast<int32_t*>(p));
        case VT_R4: return Variant(*static_cast<float*>(p));
        case VT_R8: return Variant(*static_cast<double*>(p));
        case VT_CY: return Variant(*static_cast<Currency*>(p));
        case VT_DATE: return Variant(*static_cast<Date*>(p));
        case VT_BSTR: return Variant(*static_cast<std::u16string*>(p));
        case VT_BOOL: return Boolean(*static_cast<VARIANT_BOOL*>(p));
        case VT_UI1: return Variant(*static_cast<uint8_t*>(p));
        case VT_ERROR: return Error(*static_cast<HRESULT*>(p));
        case VT_VARIANT: return static_cast<Variant*>(p)->Deref();
        case VT_DISPATCH: return Variant(*static_cast<ComPtr<IDispatch>*>(p));
        default: assert(false && "by-reference variant of an unsupported type"); return {};
    }
}

Status Variant::AssignThrough(const Variant& value) const {
    assert(IsByRef() && "AssignThrough needs a by-reference variant");
    VarType target = static_cast<VarType>(vt_ & ~VT_BYREF);
    void* p = u_.ref;
    if (target == VT_VARIANT) {
        *static_cast<Variant*>(p) = value.Deref();
        return {};
    }
    Result<Variant> c = ChangeType(value, target);
    if (!c) return c.error();
    const Variant& v = *c;
    switch (target) {
        case VT_I2: *static_cast<int16_t*>(p) = v.I2(); break;
        case VT_I4: *static_cast<int32_t*>(p) = v.I4(); break;
        case VT_R4: *static_cast<float*>(p) = v.R4(); break;
        case VT_R8: *static_cast<double*>(p) = v.R8(); break;
        case VT_CY: *static_cast<Currency*>(p) = v.Cy(); break;
        case VT_DATE: *static_cast<Date*>(p) = v.DateValue(); break;
        case VT_BSTR: *static_cast<std::u16string*>(p) = v.Str(); break;
        case VT_BOOL: *static_cast<VARIANT_BOOL*>(p) = v.Bool(); break;
        case VT_UI1: *static_cast<uint8_t*>(p) = v.UI1(); break;
        case VT_ERROR: *static_cast<HRESULT*>(p) = v.Scode(); break;
        case VT_DISPATCH: *static_cast<ComPtr<IDispatch>*>(p) = v.Dispatch(); break;
        default: return RuntimeError(kErrTypeMismatch);
    }
    return {};
}

bool operator==(const Variant& a0, const Variant& b0) {
    Variant a = a0.Deref(), b = b0.Deref();
    if (a.vt_ != b.vt_) return false;
    if (a.IsArray()) {
        return a.u_.array->lowerBound == b.u_.array->lowerBound &&
               a.u_.array->elements == b.u_.array->elements;
    }
    switch (a.vt_) {
        case VT_EMPTY:
        case VT_NULL: return true;
        case VT_I2: return a.u_.i2 == b.u_.i2;
        case VT_I4: return a.u_.i4 == b.u_.i4;
        case VT_R4: return a.u_.r4 == b.u_.r4;
        case VT_R8: return a.u_.r8 == b.u_.r8;
        case VT_CY: return a.u_.cy == b.u_.cy;
        case VT_DATE: return a.u_.date == b.u_.date;
        case VT_BOOL: return a.u_.boolean == b.u_.boolean;
        case VT_UI1: return a.u_.ui1 == b.u_.ui1;
        case VT_ERROR: return a.u_.scode == b.u_.scode;
        case VT_BSTR: return *a.u_.str == *b.u_.str;
        case VT_DISPATCH:
        case VT_UNKNOWN: return a.u_.unknown == b.u_.unknown;
        default: return false;
    }
}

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

std::u16string_view TrimBlanks(std::u16string_view t) {
    while (!t.empty() && (t.front() == u' ' || t.front() == u'\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == u' ' || t.back() == u'\t')) t.remove_suffix(1);
    return t;
}

}  // namespace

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
constexpr double kMinDate = -657434.0;         // 1 January 100
constexpr double kMaxDate = 2958465.99999999;  // 31 December 9999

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

// ---- conversions -----------------------------------------------------------

namespace {

Result<Variant> DefaultValueOf(IDispatch* object) {
    if (!object) return RuntimeError(kErrObjectNotSet);
    DISPPARAMS none{};
    Variant result;
    EXCEPINFO info;
    HRESULT hr = object->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET | DISPATCH_METHOD,
                                &none, &result, &info, nullptr);
    if (hr == DISP_E_EXCEPTION)
        return AutomationError{info.scode, ErrorNumberOf(info.scode), info.description,
                               info.source};
    if (Failed(hr)) return RuntimeError(kErrTypeMismatch);
    return result;
}

// A source value as a number: either an exact 64-bit integer scaled by
// 10,000 (currency) or a double, whichever the source is.
struct Number {
    bool isCurrency = false;
    int64_t scaled = 0;
    double real = 0;
    double AsReal() const { return isCurrency ? static_cast<double>(scaled) / 10000.0 : real; }
};

Result<Number> NumberOf(const Variant& v) {
    switch (v.vt()) {
        case VT_EMPTY: return Number{};
        case VT_NULL: return RuntimeError(kErrInvalidUseOfNull);
        case VT_I2: return Number{false, 0, static_cast<double>(v.I2())};
        case VT_I4: return Number{false, 0, static_cast<double>(v.I4())};
        case VT_R4: return Number{false, 0, static_cast<double>(v.R4())};
        case VT_R8: return Number{false, 0, v.R8()};
        case VT_CY: return Number{true, v.Cy().scaled, 0};
        case VT_DATE: return Number{false, 0, v.DateValue().days};
        case VT_BOOL: return Number{false, 0, static_cast<double>(v.Bool())};
        case VT_UI1: return Number{false, 0, static_cast<double>(v.UI1())};
        case VT_BSTR: {
            const std::u16string& s = v.Str();
            std::u16string_view t = TrimBlanks(s);
            if (platform::EqualsNoCase(t, std::u16string_view(u"True")))
                return Number{false, 0, -1};
            if (platform::EqualsNoCase(t, std::u16string_view(u"False")))
                return Number{false, 0, 0};
            Result<double> d = ParseNumber(s);
            if (!d) return d.error();
            return Number{false, 0, *d};
        }
        case VT_DISPATCH: {
            Result<Variant> inner = DefaultValueOf(v.Dispatch().get());
            if (!inner) return inner.error();
            if (inner->vt() == VT_DISPATCH) return RuntimeError(kErrTypeMismatch);
            return NumberOf(*inner);
        }
        default: return RuntimeError(kErrTypeMismatch);
    }
}

Result<int64_t> ToInteger(const Number& n, double lo, double hi) {
    double r;
    if (n.isCurrency) {
        int64_t q = n.scaled / 10000, rem = n.scaled % 10000;
        int64_t arem = rem < 0 ? -rem : rem;
        if (arem > 5000 || (arem == 5000 && (q % 2 != 0))) q += rem < 0 ? -1 : 1;
        r = static_cast<double>(q);
    } else {
        if (std::isnan(n.real)) return RuntimeError(kErrOverflow);
        r = RoundHalfEven(n.real);
    }
    if (r < lo || r > hi)
        return AutomationError{
            DISP_E_OVERFLOW, kErrOverflow, StandardDescription(kErrOverflow), {}};
    return static_cast<int64_t>(r);
}

AutomationError Overflow() {
    return AutomationError{DISP_E_OVERFLOW, kErrOverflow, StandardDescription(kErrOverflow), {}};
}

AutomationError Mismatch() {
    return AutomationError{
        DISP_E_TYPEMISMATCH, kErrTypeMismatch, StandardDescription(kErrTypeMismatch), {}};
}

std::u16string CurrencyText(int64_t scaled) {
    bool neg = scaled < 0;
    uint64_t a = neg ? static_cast<uint64_t>(-(scaled + 1)) + 1 : static_cast<uint64_t>(scaled);
    std::string s = std::to_string(a / 10000);
    uint64_t frac = a % 10000;
    if (frac) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04llu", static_cast<unsigned long long>(frac));
        std::string f = buf;
        while (f.back() == '0') f.pop_back();
        s += "." + f;
    }
    return platform::Utf8ToUtf16((neg ? "-" : "") + s);
}

Result<std::u16string> TextOf(const Variant& v) {
    switch (v.vt()) {
        case VT_EMPTY: return std::u16string();
        case VT_NULL: return RuntimeError(kErrInvalidUseOfNull);
        case VT_BSTR: return v.Str();
        case VT_I2: return platform::Utf8ToUtf16(std::to_string(v.I2()));
        case VT_I4: return platform::Utf8ToUtf16(std::to_string(v.I4()));
        case VT_UI1: return platform::Utf8ToUtf16(std::to_string(v.UI1()));
        case VT_R4: {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(v.R4()));
            // Reuse the exponent spelling of doubles by reparsing the rounded text.
            return FormatDouble(std::strtod(buf, nullptr));
        }
        case VT_R8: return FormatDouble(v.R8());
        case VT_CY: return CurrencyText(v.Cy().scaled);
        case VT_DATE: return FormatDate(v.DateValue());
        case VT_BOOL: return std::u16string(v.Bool() ? u"True" : u"False");
        case VT_DISPATCH: {
            Result<Variant> inner = DefaultValueOf(v.Dispatch().get());
            if (!inner) return inner.error();
            if (inner->vt() == VT_DISPATCH) return Mismatch();
            return TextOf(*inner);
        }
        default: return Mismatch();
    }
}

}  // namespace

Result<Variant> ChangeType(const Variant& value0, VarType to) {
    if (!value0.IsByRef() && (to == VT_VARIANT || value0.vt() == to)) return value0;
    Variant value = value0.Deref();
    if (to == VT_VARIANT || value.vt() == to) return value;
    if (value.IsArray() || (to & VT_ARRAY)) return Mismatch();
    switch (to) {
        case VT_EMPTY: return Variant();
        case VT_NULL: return Mismatch();
        case VT_BSTR: {
            Result<std::u16string> t = TextOf(value);
            if (!t) return t.error();
            return Variant(std::move(*t));
        }
        case VT_DISPATCH: {
            if (value.vt() == VT_EMPTY) return Variant(static_cast<IDispatch*>(nullptr));
            if (value.vt() == VT_UNKNOWN) {
                ComPtr<IDispatch> d = value.UnknownValue().As<IDispatch>();
                if (d || !value.UnknownValue()) return Variant(d);
            }
            return Mismatch();
        }
        case VT_UNKNOWN:
            if (value.vt() == VT_DISPATCH)
                return Variant::Unknown(ComPtr<IUnknown>(value.Dispatch().get()));
            if (value.vt() == VT_EMPTY) return Variant::Unknown(nullptr);
            return Mismatch();
        case VT_ERROR: return Mismatch();
        default: break;
    }
    if (to == VT_DATE && value.vt() == VT_BSTR) {
        Result<Date> d = ParseDate(value.Str());
        if (d) return Variant(*d);
    }
    Result<Number> n = NumberOf(value);
    if (!n) {
        if (n.error().number == kErrTypeMismatch) return Mismatch();
        return n.error();
    }
    switch (to) {
        case VT_I2: {
            Result<int64_t> i = ToInteger(*n, -32768, 32767);
            if (!i) return i.error();
            return Variant(static_cast<int16_t>(*i));
        }
        case VT_I4: {
            Result<int64_t> i = ToInteger(*n, -2147483648.0, 2147483647.0);
            if (!i) return i.error();
            return Variant(static_cast<int32_t>(*i));
        }
        case VT_UI1: {
            Result<int64_t> i = ToInteger(*n, 0, 255);
            if (!i) return i.error();
            return Variant(static_cast<uint8_t>(*i));
        }
        case VT_BOOL: return Variant::Boolean(n->AsReal() != 0 ? VARIANT_TRUE : VARIANT_FALSE);
        case VT_R8: return Variant(n->AsReal());
        case VT_R4: {
            double d = n->AsReal();
            if (std::fabs(d) > std::numeric_limits<float>::max() && !std::isinf(d))
                return Overflow();
            return Variant(static_cast<float>(d));
        }
        case VT_CY: {
            if (n->isCurrency) return Variant(Currency{n->scaled});
            double scaled = RoundHalfEven(n->real * 10000.0);
            if (!(std::fabs(scaled) < 9.2233720368547758e18)) return Overflow();
            return Variant(Currency{static_cast<int64_t>(scaled)});
        }
        case VT_DATE: {
            double d = n->AsReal();
            if (!(d >= kMinDate && d <= kMaxDate)) return Overflow();
            return Variant(Date{d});
        }
        default: return Mismatch();
    }
}

namespace {

// ChangeType to `vt`, then the typed read of the converted value.
template <class T, VarType Vt, auto Read>
Result<T> ConvertAndRead(const Variant& v) {
    if (v.vt() == Vt) return static_cast<T>((v.*Read)());  // the common case, without a copy
    Result<Variant> c = ChangeType(v, Vt);
    if (!c) return c.error();
    return static_cast<T>(((*c).*Read)());
}

}  // namespace

Result<int16_t> ToI2(const Variant& v) {
    return ConvertAndRead<int16_t, VT_I2, &Variant::I2>(v);
}
Result<int32_t> ToI4(const Variant& v) {
    return ConvertAndRead<int32_t, VT_I4, &Variant::I4>(v);
}
Result<double> ToR8(const Variant& v) {
    return ConvertAndRead<double, VT_R8, &Variant::R8>(v);
}
Result<bool> ToBool(const Variant& v) {
    Result<VARIANT_BOOL> b = ConvertAndRead<VARIANT_BOOL, VT_BOOL, &Variant::Bool>(v);
    if (!b) return b.error();
    return *b != 0;
}
Result<std::u16string> ToStr(const Variant& v) {
    return ConvertAndRead<std::u16string, VT_BSTR, &Variant::Str>(v);
}

const char* VarTypeName(VarType t) {
    switch (t & VT_TYPEMASK) {
        case VT_EMPTY: return "Empty";
        case VT_NULL: return "Null";
        case VT_I2: return "Integer";
        case VT_I4: return "Long";
        case VT_R4: return "Single";
        case VT_R8: return "Double";
        case VT_CY: return "Currency";
        case VT_DATE: return "Date";
        case VT_BSTR: return "String";
        case VT_DISPATCH: return "Object";
        case VT_ERROR: return "Error";
        case VT_BOOL: return "Boolean";
        case VT_VARIANT: return "Variant";
        case VT_UNKNOWN: return "Unknown";
        case VT_UI1: return "Byte";
        case VT_VOID: return "Void";
        default: return "Unsupported";
    }
}

}  // namespace host
