/*
 * Turns named values into a line-based text form and back, and gives controls the bag and stream
 * they save into. On the way out, PropertyBag::Write reduces a foreign object to a nested bag,
 * AppendText writes one line per entry, and SaveToFile puts the finished text on disk. On the way
 * in, LoadFromFile hands the text to Parser, which rebuilds bags line by line through the same
 * Write. Nested objects recurse in both directions, and NestedObjectLevel counts those levels per
 * thread, even when the recursion passes through an object's own Save. MemoryStream is a separate
 * byte buffer with a position.
 */
#include "host/persist.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <type_traits>

#include "platform/atomic_file.h"
#include "platform/text.h"

namespace host {

const GUID IID_IPropertyBag = Guid("{55272A00-42CB-11CE-8135-00AA004BB851}");
const GUID IID_IStream = Guid("{0000000C-0000-0000-C000-000000000046}");
const GUID IID_IPersistPropertyBag = Guid("{37D84F60-42CB-11CE-8135-00AA004BB851}");
const GUID IID_IPersistStreamInit = Guid("{7FD52380-4E07-101B-AE2D-08002B2EC713}");
const GUID IID_IPropertyNotifySink = Guid("{9BFBBC02-EFF1-101A-84ED-00AA00341D07}");

namespace {

// A nested bag is stored in its parent as an object variant holding the bag.
PropertyBag* AsBag(const Variant& v) {
    // The pointer returned below carries no reference of its own, so the variant must go on
    // holding the object for as long as the caller uses it.
    if (v.vt() != VT_UNKNOWN && v.vt() != VT_DISPATCH) return nullptr;
    ComPtr<IUnknown> unknown = v.UnknownValue();
    // An object may offer IPropertyBag and still be another implementation. The dynamic_cast then
    // gives null, and Write treats it like any other object that has to save itself.
    return dynamic_cast<PropertyBag*>(static_cast<IPropertyBag*>(unknown.As<IPropertyBag>().get()));
}

// Tells whether a bag can hold the value as it stands. A type added here also needs an entry in
// kTypes and a case in both Literal and ParseValue, or a bag holding it could be saved but not
// loaded.
bool Storable(const Variant& v) {
    switch (v.vt()) {
        case VT_EMPTY:
        case VT_NULL:
        case VT_I2:
        case VT_I4:
        case VT_R4:
        case VT_R8:
        case VT_CY:
        case VT_DATE:
        case VT_BSTR:
        case VT_BOOL:
        case VT_UI1: return true;
        default: return AsBag(v) != nullptr;
    }
}

// Produces the quoted form that ParseString reads back. Escaping the line ends matters most: the
// parser works line by line, so a raw newline would cut the string in two.
std::string Quote(const std::u16string& s) {
    std::string out = "\"";
    for (char16_t c : s) {
        switch (c) {
            case u'"': out += "\\\""; break;
            case u'\\': out += "\\\\"; break;
            case u'\n': out += "\\n"; break;
            case u'\r': out += "\\r"; break;
            case u'\t': out += "\\t"; break;
            default:
                if (c < 0x20 || (c >= 0xD800 && c < 0xE000)) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
                    out += buf;
                } else {
                    out += platform::Utf16ToUtf8(std::u16string_view(&c, 1));
                }
        }
    }
    return out + "\"";
}

// Gives the shorter text that still reads back as the same double. 0.1 passes at 15 digits as
// "0.1"; the sum 0.1 + 0.2 gives "0.3" at 15, which is a different double, so it is written with
// 17 as 0.30000000000000004.
std::string ExactDouble(double d) {
    char buf[40];
    for (int precision : {15, 17}) {
        std::snprintf(buf, sizeof buf, "%.*G", precision, d);
        if (std::strtod(buf, nullptr) == d) break;
    }
    return buf;
}

// The text has to stay within what ParseCurrency accepts: an optional minus, digits, and at most
// four digits after a point.
std::string CurrencyLiteral(int64_t scaled) {
    Variant v{Currency{scaled}};
    return platform::Utf16ToUtf8(*ToStr(v));
}

// Gives the part after '=' in a form that ParseValue reads for the same type. Empty, Null and
// objects yield an empty string here, because AppendText writes those without calling this.
std::string Literal(const Variant& v) {
    switch (v.vt()) {
        case VT_I2: return std::to_string(v.I2());
        case VT_I4: return std::to_string(v.I4());
        case VT_UI1: return std::to_string(v.UI1());
        case VT_R4: {
            char buf[32];
            // Seven digits are tried first, and nine are enough for any finite Single. One third
            // reads back wrongly from 0.3333333 and is written as 0.333333343.
            for (int precision : {7, 9}) {
                std::snprintf(buf, sizeof buf, "%.*G", precision, static_cast<double>(v.R4()));
                if (std::strtof(buf, nullptr) == v.R4()) break;
            }
            return buf;
        }
        case VT_R8: return ExactDouble(v.R8());
        case VT_CY: return CurrencyLiteral(v.Cy().scaled);
        case VT_DATE: {
            std::u16string text = FormatDate(v.DateValue());
            Result<Date> back = ParseDate(text);
            // The readable date is used when parsing it returns exactly the same day count.
            // Otherwise the bare number is written, and the missing '#' marks tell ParseValue
            // which of the two forms it has.
            if (back && back->days == v.DateValue().days)
                return "#" + platform::Utf16ToUtf8(text) + "#";
            return ExactDouble(v.DateValue().days);
        }
        case VT_BSTR: return Quote(v.Str());
        case VT_BOOL: return v.Bool() ? "True" : "False";
        default: return {};
    }
}

struct TypeName {
    const char* name;
    VarType type;
};
// The words that may begin a property line, matched with regard to case. AppendText takes its
// words from VarTypeName, apart from "Object", so the two sets of names must agree.
constexpr TypeName kTypes[] = {{"Empty", VT_EMPTY},  {"Null", VT_NULL}, {"Integer", VT_I2},
                               {"Long", VT_I4},      {"Single", VT_R4}, {"Double", VT_R8},
                               {"Currency", VT_CY},  {"Date", VT_DATE}, {"String", VT_BSTR},
                               {"Boolean", VT_BOOL}, {"Byte", VT_UI1},  {"Object", VT_UNKNOWN}};

// Parses "123.4500" to the amount times 10,000 without passing through a double.
std::optional<int64_t> ParseCurrency(std::string_view s) {
    bool neg = !s.empty() && s[0] == '-';
    if (neg) s.remove_prefix(1);
    size_t dot = s.find('.');
    // Without a point, dot is npos: whole takes the entire text and frac is empty, so "5" and "5."
    // both give 50000. ".5" is refused because digits are required before the point.
    std::string_view whole = s.substr(0, dot),
                     frac = dot == std::string_view::npos ? "" : s.substr(dot + 1);
    if (whole.empty() || frac.size() > 4) return std::nullopt;
    __int128 v = 0;
    for (char c : whole) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
        // Checking after each digit keeps the 128-bit value far from overflow however long the
        // text is, and leaves room for the multiplication by 10,000 below.
        if (v > static_cast<__int128>(INT64_MAX)) return std::nullopt;
    }
    v *= 10000;
    int64_t f = 0;
    // Missing decimals count as zeros. For "1.5" the digits are 5, 0, 0, 0, so f is 5000 and the
    // result is 10000 + 5000 = 15000.
    for (size_t i = 0; i < 4; ++i) {
        char c = i < frac.size() ? frac[i] : '0';
        if (c < '0' || c > '9') return std::nullopt;
        f = f * 10 + (c - '0');
    }
    v += f;
    // The sign is applied before the range test because the negative range reaches one unit
    // further: -922337203685477.5808 fits, while the same amount without the minus does not.
    if (neg) v = -v;
    if (v > INT64_MAX || v < INT64_MIN) return std::nullopt;
    return static_cast<int64_t>(v);
}

// Holds views into the text and a reference to the file name, so both must outlive the parser.
// FromText meets this by using a temporary within a single expression.
class Parser {
  public:
    Parser(std::string_view text, const std::string& file) : text_(text), file_(file) {}

    // The lines up to the End of a nested bag, or to the end of the text.
    Result<ComPtr<PropertyBag>> ParseBag(GUID clsid, bool nested) {
        auto bag = MakeObject<PropertyBag>(clsid);
        // Nested calls share the read position. An inner ParseBag consumes lines through its own
        // End, and the outer loop carries on with the line after it.
        while (NextLine()) {
            std::string_view line = Trim(line_);
            if (line.empty() || line[0] == ';') continue;
            // This test has to come before the search for a space, since End stands alone and
            // would otherwise be reported as a malformed line.
            if (line == "End") {
                if (!nested) return Fail("'End' without an Object");
                return bag;
            }
            size_t sp = line.find(' ');
            if (sp == std::string_view::npos) return Fail("expected 'Type Name = value'");
            std::string_view typeName = line.substr(0, sp);
            const TypeName* type = nullptr;
            for (const TypeName& t : kTypes) {
                if (typeName == t.name) type = &t;
            }
            if (!type) return Fail("unknown type '" + std::string(typeName) + "'");
            std::string_view rest = Trim(line.substr(sp + 1));
            // The first '=' ends the name, and later ones belong to the value, as in String Text =
            // "a=b". With no '=' at all, eq is npos and the name is the whole rest of the line.
            size_t eq = rest.find('=');
            std::string_view name = Trim(rest.substr(0, eq));
            if (name.empty()) return Fail("missing property name");
            std::u16string name16 = platform::Utf8ToUtf16(name);
            bool noValue = type->type == VT_EMPTY || type->type == VT_NULL;
            // True in both wrong cases: Empty or Null followed by '=', and any other type without
            // one.
            if (noValue != (eq == std::string_view::npos))
                return Fail(noValue ? "Empty and Null take no value" : "expected '=' and a value");
            std::string_view literal = noValue ? "" : Trim(rest.substr(eq + 1));
            Result<Variant> value = ParseValue(type->type, literal);
            if (!value) return value.error();
            // Write replaces an entry of the same name, so when a name occurs twice in the text
            // the later line wins.
            bag->Write(name16, *value);
        }
        if (nested) return Fail("Object without 'End'");
        return bag;
    }

  private:
    // Reads one literal as exactly the type named on its line. For an object the literal is the
    // class identifier, and the lines that follow are consumed as well.
    Result<Variant> ParseValue(VarType type, std::string_view literal) {
        // The strto functions need a terminated string, while the literal is a slice from the
        // middle of the text.
        std::string s(literal);
        char* end = nullptr;
        switch (type) {
            case VT_EMPTY: return Variant();
            case VT_NULL: return Variant::Null();
            case VT_I2:
            case VT_I4:
            case VT_UI1: {
                // strtoll reports a number too large for long long through errno and does not
                // clear it on success, so an old value would make a good number fail.
                errno = 0;
                long long v = std::strtoll(s.c_str(), &end, 10);
                long long lo = type == VT_I2 ? -32768 : type == VT_I4 ? INT32_MIN : 0;
                long long hi = type == VT_I2 ? 32767 : type == VT_I4 ? INT32_MAX : 255;
                // An empty string needs its own test, because end then points at the terminator as
                // it does after a full parse. A nonzero *end means trailing text, as in "12x".
                if (s.empty() || *end || errno || v < lo || v > hi)
                    return Fail("bad whole number '" + s + "'");
                if (type == VT_I2) return Variant(static_cast<int16_t>(v));
                if (type == VT_I4) return Variant(static_cast<int32_t>(v));
                return Variant(static_cast<uint8_t>(v));
            }
            case VT_R4: {
                std::optional<float> v = ParseReal<float>(s);
                if (!v) return Fail("bad number '" + s + "'");
                return Variant(*v);
            }
            case VT_R8: {
                std::optional<double> v = ParseReal<double>(s);
                if (!v) return Fail("bad number '" + s + "'");
                return Variant(*v);
            }
            case VT_CY: {
                std::optional<int64_t> v = ParseCurrency(s);
                if (!v) return Fail("bad currency amount '" + s + "'");
                return Variant(Currency{*v});
            }
            case VT_DATE: {
                if (s.size() >= 2 && s.front() == '#' && s.back() == '#') {
                    Result<Date> d = ParseDate(platform::Utf8ToUtf16(s.substr(1, s.size() - 2)));
                    if (!d) return Fail("bad date '" + s + "'");
                    return Variant(*d);
                }
                std::optional<double> v = ParseReal<double>(s);
                if (!v) return Fail("bad date '" + s + "'");
                // Going through ChangeType, rather than building a Date directly, is what rejects
                // day numbers outside the range of dates.
                Result<Variant> date = ChangeType(Variant(*v), VT_DATE);
                if (!date) return Fail("date out of range '" + s + "'");
                return date;
            }
            case VT_BOOL:
                if (s == "True") return Variant(true);
                if (s == "False") return Variant(false);
                return Fail("expected True or False");
            case VT_BSTR: return ParseString(literal);
            case VT_UNKNOWN: {
                platform::Result<GUID> clsid = GuidFromString(s);
                if (!clsid) return Fail("bad class identifier '" + s + "'");
                // The level is entered before the recursion and held until the inner bag is
                // complete, so text with endless Object lines is refused at the limit and cannot
                // use up the stack.
                NestedObjectLevel level;
                if (level.TooDeep()) return Fail(NestedObjectLevel::kRefusal);
                Result<ComPtr<PropertyBag>> inner = ParseBag(*clsid, true);
                // The inner error is passed on unchanged, as it already names the line where the
                // damage was found.
                if (!inner) return inner.error();
                return Variant::Unknown(ComPtr<IUnknown>(static_cast<IPropertyBag*>(inner->get())));
            }
            default: return Fail("unsupported type");
        }
    }

    // A real number as strtof / strtod read it; nullopt for other text and
    // for a number too large for the type (which they would make infinite).
    template <class T>
    static std::optional<T> ParseReal(const std::string& s) {
        errno = 0;
        char* end = nullptr;
        T v;
        if constexpr (std::is_same_v<T, float>) {
            v = std::strtof(s.c_str(), &end);
        } else {
            v = std::strtod(s.c_str(), &end);
        }
        // ERANGE is also set for numbers too small to hold normally. Those are kept as the tiny
        // value or zero that was read, so a denormal number survives saving and loading. The
        // written word INF sets no ERANGE and is kept too.
        if (s.empty() || *end || (errno == ERANGE && std::isinf(v))) return std::nullopt;
        return v;
    }

    Result<Variant> ParseString(std::string_view s) {
        if (s.size() < 2 || s.front() != '"' || s.back() != '"')
            return Fail("expected a quoted string");
        std::string_view body = s.substr(1, s.size() - 2);
        std::u16string out;
        for (size_t i = 0; i < body.size(); ++i) {
            char c = body[i];
            if (c == '"') return Fail("unescaped quote in string");
            if (c != '\\') {
                // A run of plain characters is converted in one piece, because a UTF-8 character
                // can span several bytes and would be broken if converted byte by byte.
                size_t j = i;
                while (j < body.size() && body[j] != '\\' && body[j] != '"') ++j;
                out += platform::Utf8ToUtf16(body.substr(i, j - i));
                // The loop adds one to i, so this makes the next pass begin at j, the backslash or
                // quote that ended the run.
                i = j - 1;
                continue;
            }
            // Catches text such as "\" whose last quote is itself escaped: the body is then a lone
            // backslash with nothing after it.
            if (++i >= body.size()) return Fail("backslash at the end of a string");
            switch (body[i]) {
                case '"': out += u'"'; break;
                case '\\': out += u'\\'; break;
                case 'n': out += u'\n'; break;
                case 'r': out += u'\r'; break;
                case 't': out += u'\t'; break;
                case 'u': {
                    // i is at the 'u' here and the digits take i + 1 to i + 4, so the last of
                    // these must still lie inside the body.
                    if (i + 4 >= body.size()) return Fail("short \\u escape");
                    std::string hex(body.substr(i + 1, 4));
                    // Four hexadecimal digits, nothing strtoul would also
                    // take (a sign, blanks, "0x").
                    if (!std::all_of(hex.begin(), hex.end(),
                                     [](unsigned char c) { return std::isxdigit(c); }))
                        return Fail("bad \\u escape");
                    unsigned long v = std::strtoul(hex.c_str(), nullptr, 16);
                    out += static_cast<char16_t>(v);
                    i += 4;
                    break;
                }
                default: return Fail("unknown escape in string");
            }
        }
        return Variant(std::move(out));
    }

    // Moves to the next line, and returns false at the end of the text. For "a\nb" the position
    // goes 0, 2, 4 and then stops; a newline at the very end starts no further line.
    bool NextLine() {
        if (pos_ >= text_.size()) return false;
        size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        line_ = text_.substr(pos_, end - pos_);
        // CR LF ends a line, and so does CR CR LF, as a file gets that had
        // its line ends converted twice: no CR stays on a name or a value.
        while (!line_.empty() && line_.back() == '\r') line_.remove_suffix(1);
        pos_ = end + 1;
        // Counted as the line is taken, so the first line is 1 and Fail names the line being
        // parsed. A missing End is reported against the last line of the text.
        ++lineNo_;
        return true;
    }

    static std::string_view Trim(std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
        return s;
    }

    // Builds messages such as "panel.txt:3: missing property name", all under the one error number
    // for damaged text.
    AutomationError Fail(const std::string& what) const {
        std::string message = file_ + ":" + std::to_string(lineNo_) + ": " + what;
        return RuntimeError(kErrTypeMismatch, platform::Utf8ToUtf16(message));
    }

    // line_ is a slice of this text, and so are the names and literals cut from it.
    std::string_view text_;
    const std::string& file_;
    std::string_view line_;
    size_t pos_ = 0;
    size_t lineNo_ = 0;
};

// The levels the calling thread is in, and how many it has refused: a level
// compares the count of refusals with the one it began with.
thread_local int tObjectDepth = 0;
// This count is never lowered. A difference from an earlier reading therefore means that a level
// was refused in between.
thread_local uint64_t tRefusedLevels = 0;

}  // namespace

const char NestedObjectLevel::kRefusal[] = "objects are nested too deeply";

// The refusal count is stored before the body can raise it, so a refused level sees the difference
// at once. With 64 levels entered, the next one finds the depth at its limit, leaves it there and
// adds one refusal.
NestedObjectLevel::NestedObjectLevel()
    : entered_(tObjectDepth < kMaxObjectDepth), refusalsBefore_(tRefusedLevels) {
    if (entered_) {
        ++tObjectDepth;
    } else {
        ++tRefusedLevels;
    }
}

// A refused level did not raise the depth, so lowering it here would let later objects nest past
// the limit.
NestedObjectLevel::~NestedObjectLevel() {
    if (entered_) --tObjectDepth;
}

// Stays true for the enclosing levels after an inner refusal, while a sibling begun afterwards
// starts from the new count and is not affected.
bool NestedObjectLevel::TooDeep() const {
    return tRefusedLevels != refusalsBefore_;
}

AutomationError NestedObjectLevel::Error() {
    return RuntimeError(kErrTypeMismatch, platform::Utf8ToUtf16(kRefusal));
}

// Searches in order and compares names without regard to case. When the name is absent, *value is
// left untouched.
HRESULT PropertyBag::Read(const std::u16string& name, Variant* value) {
    if (!value) return E_POINTER;
    for (const auto& [n, v] : entries_) {
        if (platform::EqualsNoCase(std::u16string_view(n), name)) {
            *value = v;
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

// The value is made ready in full before the entries are touched, so a failed write leaves the bag
// unchanged.
HRESULT PropertyBag::Write(const std::u16string& name, const Variant& value0) {
    Variant value = value0.Deref();
    if (name.empty()) return E_INVALIDARG;
    if (!Storable(value)) {
        if (value.vt() != VT_DISPATCH && value.vt() != VT_UNKNOWN) return DISP_E_BADVARTYPE;
        // Saving the object can call Write again on the new bag for objects of its own. No depth
        // is passed through that interface call, so the thread's count is what limits the
        // recursion.
        NestedObjectLevel level;
        if (level.TooDeep()) return DISP_E_BADVARTYPE;
        Result<ComPtr<PropertyBag>> nested = SaveObjectToBag(value.UnknownValue().get());
        if (!nested) return DISP_E_BADVARTYPE;
        value = Variant::Unknown(ComPtr<IUnknown>(static_cast<IPropertyBag*>(nested->get())));
    }
    // An existing entry keeps its place and its first spelling: writing "Text" and then "TEXT"
    // leaves one entry, still named "Text", with the second value. This also keeps names unique
    // for Read.
    for (auto& [n, v] : entries_) {
        if (platform::EqualsNoCase(std::u16string_view(n), name)) {
            v = std::move(value);
            return S_OK;
        }
    }
    entries_.emplace_back(name, std::move(value));
    return S_OK;
}

std::vector<std::u16string> PropertyBag::Names() const {
    std::vector<std::u16string> names;
    for (const auto& e : entries_) names.push_back(e.first);
    return names;
}

bool PropertyBag::Contains(std::u16string_view name) const {
    for (const auto& e : entries_) {
        if (platform::EqualsNoCase(std::u16string_view(e.first), name)) return true;
    }
    return false;
}

// Writes the entries in order and calls itself for nested bags. The depth sets the indent alone,
// four spaces a level, which the parser trims off again; the nesting limit comes from
// NestedObjectLevel.
Status PropertyBag::AppendText(std::string& out, int depth) const {
    std::string indent(static_cast<size_t>(depth) * 4, ' ');
    for (const auto& [name, value] : entries_) {
        std::string n = platform::Utf16ToUtf8(name);
        if (PropertyBag* inner = AsBag(value)) {
            NestedObjectLevel level;
            // This also ends the recursion for a bag that contains itself. Part of the text is in
            // out by then, and ToText drops it by returning the error.
            if (level.TooDeep()) return NestedObjectLevel::Error();
            out += indent + "Object " + n + " = " + GuidToString(inner->Clsid()) + "\n";
            if (Status s = inner->AppendText(out, depth + 1); !s) return s;
            out += indent + "End\n";
            continue;
        }
        out += indent + VarTypeName(value.vt()) + " " + n;
        // Empty and Null lines end after the name, since ParseBag refuses a value for them.
        if (value.vt() != VT_EMPTY && value.vt() != VT_NULL) out += " = " + Literal(value);
        out += "\n";
    }
    return {};
}

// The class identifier of the outermost bag is not part of the text, so a bag loaded again has the
// zero identifier at the top while nested bags keep theirs.
Result<std::string> PropertyBag::ToText() const {
    std::string out;
    if (Status s = AppendText(out, 0); !s) return s.error();
    return out;
}

Result<ComPtr<PropertyBag>> PropertyBag::FromText(std::string_view text,
                                                  const std::string& fileName) {
    return Parser(text, fileName).ParseBag(GUID{}, false);
}

Status PropertyBag::SaveToFile(const std::string& path) const {
    // The whole text is built before the file is touched, so a bag that is nested too deeply
    // leaves an earlier file in place.
    Result<std::string> text = ToText();
    if (!text) return text.error();
    platform::Status s = platform::WriteFileAtomically(path, *text);
    if (!s) return RuntimeError(kErrPathFileAccess, platform::Utf8ToUtf16(s.error().message));
    return {};
}

Result<ComPtr<PropertyBag>> PropertyBag::LoadFromFile(const std::string& path) {
    platform::Result<std::string> text = platform::ReadWholeFile(path);
    if (!text) {
        // Error code 2 from the platform is reported as a file that was not found, and other read
        // failures as a path or file access error.
        int32_t number = text.error().code == 2 ? kErrFileNotFound : kErrPathFileAccess;
        return RuntimeError(number, platform::Utf8ToUtf16(text.error().message));
    }
    return FromText(*text, path);
}

// ---- streams ---------------------------------------------------------------

HRESULT MemoryStream::Read(void* buffer, uint32_t size, uint32_t* read) {
    // Seek may leave the position past the end, and the test keeps the subtraction from wrapping
    // around. With 10 bytes, position 8 and size 4, n is 2 and the result is S_FALSE.
    size_t n = position_ < bytes_.size() ? std::min<size_t>(size, bytes_.size() - position_) : 0;
    if (n) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    if (read) *read = static_cast<uint32_t>(n);
    return n == size ? S_OK : S_FALSE;
}

HRESULT MemoryStream::Write(const void* buffer, uint32_t size, uint32_t* written) {
    // Writing past the end first fills the gap with zero bytes, which also keeps the subtraction
    // below from going negative.
    if (position_ > bytes_.size()) bytes_.resize(position_, '\0');
    // Overwrites what is there and extends the rest: with 10 bytes at position 8, writing 4
    // replaces the last 2 and leaves 12.
    bytes_.replace(position_, std::min<size_t>(size, bytes_.size() - position_),
                   static_cast<const char*>(buffer), size);
    position_ += size;
    if (written) *written = size;
    return S_OK;
}

HRESULT MemoryStream::Seek(int64_t offset, SeekOrigin origin, uint64_t* position) {
    int64_t base = origin == SeekOrigin::Begin     ? 0
                   : origin == SeekOrigin::Current ? static_cast<int64_t>(position_)
                                                   : static_cast<int64_t>(bytes_.size());
    // A position before the start is refused and the old one kept. One past the end is allowed;
    // Read then returns nothing.
    if (base + offset < 0) return E_INVALIDARG;
    position_ = static_cast<size_t>(base + offset);
    if (position) *position = position_;
    return S_OK;
}

// ---- helpers ---------------------------------------------------------------

Result<Variant> ReadProperty(IPropertyBag* bag, const std::u16string& name,
                             const Variant& defaultValue) {
    Variant stored;
    // A missing bag counts as one without entries, so a control loaded from it gets its defaults.
    if (!bag || Failed(bag->Read(name, &stored))) return defaultValue;
    // An Empty default names no type to convert to, so the value is returned with the type it was
    // stored as.
    if (defaultValue.vt() == VT_EMPTY || defaultValue.vt() == VT_VARIANT) return stored;
    // Nested objects come back as the stored bag without conversion, even when the default is a
    // dispatch object.
    if (stored.vt() == VT_UNKNOWN &&
        (defaultValue.vt() == VT_DISPATCH || defaultValue.vt() == VT_UNKNOWN))
        return stored;
    Result<Variant> converted = ChangeType(stored, defaultValue.vt());
    if (!converted) {
        AutomationError e = RuntimeError(kErrInvalidPropertyValue);
        e.description += u": " + name;
        return e;
    }
    return converted;
}

Status WriteProperty(IPropertyBag* bag, const std::u16string& name, const Variant& value,
                     const Variant& defaultValue) {
    if (!bag) return RuntimeError(kErrObjectNotSet);
    if (defaultValue.vt() != VT_EMPTY) {
        // The comparison is made in the default's type, so a Long 8 equals an Integer default of 8
        // and is left out. A value that does not convert is written, in its own type. Reading must
        // use the same default, or an omitted value comes back changed.
        Result<Variant> asDefault = ChangeType(value, defaultValue.vt());
        if (asDefault && *asDefault == defaultValue) return {};
    }
    HRESULT hr = bag->Write(name, value);
    if (Failed(hr)) return ErrorFromHresult(hr);
    return {};
}

// Enters no nesting level itself; Write does that before calling it.
Result<ComPtr<PropertyBag>> SaveObjectToBag(IUnknown* object) {
    if (!object) return RuntimeError(kErrObjectNotSet);
    ComPtr<IPersistPropertyBag> persist;
    if (Failed(object->QueryInterface(IID_IPersistPropertyBag, persist.PutVoid())))
        return RuntimeError(kErrTypeMismatch);
    GUID clsid{};
    persist->GetClassID(&clsid);
    auto bag = MakeObject<PropertyBag>(clsid);
    // Asks for all properties and tells the object not to clear its changed mark, because filling
    // this bag does not yet mean that anything has reached a file.
    HRESULT hr = persist->Save(bag.get(), false, true);
    if (Failed(hr)) return ErrorFromHresult(hr);
    return bag;
}

}  // namespace host
