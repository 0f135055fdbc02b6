// Variant: the tagged value that crosses every automation boundary, with the
// host run time's conversion rules.
//
// A Variant owns what it holds: text is copied, an object reference is
// counted, an array is copied with the variant. A by-reference variant
// (VT_BYREF | type) points at storage its creator owns and must outlive it;
// the pointee types are listed at Variant::ByRef.
//
// Conversions (ChangeType) follow the host run time: a real number becomes
// an integer by rounding halves to even; a value out of the target's range is
// an overflow (error 6); a value that cannot become the target at all is a
// type mismatch (error 13); Null converts to nothing but a variant (error 94).
#pragma once

#include <cassert>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/com.h"
#include "host/errors.h"

namespace host {

struct IDispatch;

enum VarType : uint16_t {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

inline constexpr VarType operator|(VarType a, VarType b) {
    return static_cast<VarType>(static_cast<uint16_t>(a) | static_cast<uint16_t>(b));
}

using VARIANT_BOOL = int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;
using OLE_COLOR = uint32_t;

// Currency: a fixed-point amount stored as the amount times 10,000.
struct Currency {
    int64_t scaled = 0;
    friend bool operator==(const Currency&, const Currency&) = default;
};

// Date: days since 30 December 1899; the fraction is the time of day.
struct Date {
    double days = 0;
    friend bool operator==(const Date&, const Date&) = default;
};

class Variant;

// A one-dimensional array with a lower bound, of one element type
// (VT_VARIANT for a mixed array).
struct SafeArray {
    VarType elementType = VT_VARIANT;
    int32_t lowerBound = 0;
    std::vector<Variant> elements;
};

class Variant {
  public:
    Variant() = default;
    Variant(int16_t v) : vt_(VT_I2) { u_.i2 = v; }
    Variant(int32_t v) : vt_(VT_I4) { u_.i4 = v; }
    Variant(float v) : vt_(VT_R4) { u_.r4 = v; }
    Variant(double v) : vt_(VT_R8) { u_.r8 = v; }
    Variant(Currency v) : vt_(VT_CY) { u_.cy = v.scaled; }
    Variant(Date v) : vt_(VT_DATE) { u_.date = v.days; }
    Variant(bool v) : vt_(VT_BOOL) { u_.boolean = v ? VARIANT_TRUE : VARIANT_FALSE; }
    Variant(uint8_t v) : vt_(VT_UI1) { u_.ui1 = v; }
    Variant(std::u16string v) : vt_(VT_BSTR) { u_.str = new std::u16string(std::move(v)); }
    Variant(std::u16string_view v) : Variant(std::u16string(v)) {}
    Variant(const char16_t* v) : Variant(std::u16string(v)) {}
    Variant(const ComPtr<IDispatch>& v);
    Variant(IDispatch* v);
    Variant(SafeArray array);
    // Narrow text would silently become a Boolean: spell text as u"...".
    Variant(const char*) = delete;
    Variant(int64_t) = delete;
    Variant(uint32_t) = delete;

    static Variant Null();
    static Variant Error(HRESULT scode);
    // The marker of an omitted optional argument: VT_ERROR DISP_E_PARAMNOTFOUND.
    static Variant Missing() { return Error(DISP_E_PARAMNOTFOUND); }
    static Variant Unknown(const ComPtr<IUnknown>& v);
    static Variant Long(int32_t v) { return Variant(v); }
    static Variant Integer(int16_t v) { return Variant(v); }
    static Variant Boolean(VARIANT_BOOL v);

    // By-reference variants. Pointee types: VT_I2 int16_t, VT_I4 int32_t,
    // VT_R4 float, VT_R8 double, VT_CY Currency, VT_DATE Date, VT_BSTR
    // std::u16string, VT_BOOL VARIANT_BOOL, VT_UI1 uint8_t, VT_ERROR HRESULT,
    // VT_VARIANT Variant, VT_DISPATCH ComPtr<IDispatch>.
    static Variant ByRef(int16_t* p) { return MakeRef(VT_I2, p); }
    static Variant ByRef(int32_t* p) { return MakeRef(VT_I4, p); }
    static Variant ByRef(float* p) { return MakeRef(VT_R4, p); }
    static Variant ByRef(double* p) { return MakeRef(VT_R8, p); }
    static Variant ByRef(Currency* p) { return MakeRef(VT_CY, p); }
    static Variant ByRef(Date* p) { return MakeRef(VT_DATE, p); }
    static Variant ByRef(std::u16string* p) { return MakeRef(VT_BSTR, p); }
    static Variant ByRef(uint8_t* p) { return MakeRef(VT_UI1, p); }
    static Variant ByRef(Variant* p) { return MakeRef(VT_VARIANT, p); }
    static Variant ByRef(ComPtr<IDispatch>* p) { return MakeRef(VT_DISPATCH, p); }
    static Variant BoolByRef(VARIANT_BOOL* p) { return MakeRef(VT_BOOL, p); }

    Variant(const Variant& o);
    // Moves are inline: every call through the dispatch layer moves its
    // result, and most of them hold nothing to free.
    Variant(Variant&& o) noexcept : vt_(o.vt_), u_(o.u_) { o.vt_ = VT_EMPTY; }
    Variant& operator=(const Variant& o);
    Variant& operator=(Variant&& o) noexcept {
        if (this != &o) {
            Clear();
            vt_ = o.vt_;
            u_ = o.u_;
            o.vt_ = VT_EMPTY;
        }
        return *this;
    }
    ~Variant() {
        if (Owns()) Release();
    }

    VarType vt() const { return vt_; }
    bool IsByRef() const { return vt_ & VT_BYREF; }
    bool IsEmpty() const { return vt_ == VT_EMPTY; }
    bool IsNull() const { return vt_ == VT_NULL; }
    bool IsMissing() const { return vt_ == VT_ERROR && u_.scode == DISP_E_PARAMNOTFOUND; }
    bool IsArray() const { return vt_ & VT_ARRAY; }
    bool IsNumeric() const;

    // Typed reads; each asserts the variant holds that type (not by reference).
    int16_t I2() const { return Check(VT_I2).i2; }
    int32_t I4() const { return Check(VT_I4).i4; }
    float R4() const { return Check(VT_R4).r4; }
    double R8() const { return Check(VT_R8).r8; }
    Currency Cy() const { return Currency{Check(VT_CY).cy}; }
    Date DateValue() const { return Date{Check(VT_DATE).date}; }
    VARIANT_BOOL Bool() const { return Check(VT_BOOL).boolean; }
    uint8_t UI1() const { return Check(VT_UI1).ui1; }
    HRESULT Scode() const { return Check(VT_ERROR).scode; }
    const std::u16string& Str() const { return *Check(VT_BSTR).str; }
    ComPtr<IDispatch> Dispatch() const;
    ComPtr<IUnknown> UnknownValue() const;
    const SafeArray& Array() const;
    SafeArray& Array();
    void* RefPointer() const;

    // The value a by-reference variant points at (a copy); other variants
    // are returned as they are.
    Variant Deref() const;
    // Stores `value`, converted to the pointee's type, where this
    // by-reference variant points. Fails when the conversion fails.
    Status AssignThrough(const Variant& value) const;

    // Same type and same value (a by-reference variant compares its pointee).
    friend bool operator==(const Variant& a, const Variant& b);

  private:
    union Storage {
        int16_t i2;
        int32_t i4;
        float r4;
        double r8;
        int64_t cy;
        double date;
        VARIANT_BOOL boolean;
        uint8_t ui1;
        HRESULT scode;
        void* ref;
        IUnknown* unknown;
        std::u16string* str;
        SafeArray* array;
    };

    static Variant MakeRef(VarType t, void* p);
    const Storage& Check(VarType t) const {
        assert(vt_ == t && "variant read as a type it does not hold");
        (void)t;
        return u_;
    }
    // Whether the variant holds something to free: text, an array or an object.
    bool Owns() const {
        return !(vt_ & VT_BYREF) &&
               ((vt_ & VT_ARRAY) || vt_ == VT_BSTR || vt_ == VT_DISPATCH || vt_ == VT_UNKNOWN);
    }
    void Release();
    void Clear() {
        if (Owns()) Release();
        vt_ = VT_EMPTY;
    }
    void CopyFrom(const Variant& o);

    VarType vt_ = VT_EMPTY;
    Storage u_{};
};

// The value converted to type `to` (VT_VARIANT returns it unchanged but
// dereferenced). Errors: overflow (6), type mismatch (13), invalid use of
// Null (94).
Result<Variant> ChangeType(const Variant& value, VarType to);

// Conversions to native values, with the same rules.
Result<int16_t> ToI2(const Variant& v);
Result<int32_t> ToI4(const Variant& v);
Result<double> ToR8(const Variant& v);
Result<bool> ToBool(const Variant& v);
Result<std::u16string> ToStr(const Variant& v);

// Rounds to the nearest whole number, halves to even.
double RoundHalfEven(double x);

// The run time's text for a number and the number for a text.
std::u16string FormatDouble(double v);
// Parses a number as the run time does: blanks around it, a sign, digits
// with an optional fraction and exponent, or &H / &O prefixed integers.
Result<double> ParseNumber(std::u16string_view text);
// The run time's Val: the number the text starts with, 0 when it starts
// with none. Blanks, tabs and line feeds anywhere are passed over; the
// number is a sign, digits, a fraction and an exponent (E or D), or an &H /
// &O integer (a Long with a trailing "&", else as ParseNumber types it),
// read as far as it goes ("12abc" is 12; commas end it). Error 6 "Overflow"
// for a number beyond a Double or an &H / &O integer beyond 32 bits.
Result<double> Val(std::u16string_view text);

// Dates: the run time's short form "m/d/yyyy", "h:mm:ss AM", or both.
std::u16string FormatDate(Date d);
Result<Date> ParseDate(std::u16string_view text);
Date DateFromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

const char* VarTypeName(VarType t);

}  // namespace host
