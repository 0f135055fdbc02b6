// Variants: storage, copies and references, equality, and type names.
#include "host/variant.h"

#include <cassert>
#include <cstring>

#include "host/dispatch.h"

namespace host {

// ---- storage ---------------------------------------------------------------

Variant::Variant(const ComPtr<IDispatch>& v) : Variant(v.get()) {}

// A null pointer is kept as a VT_DISPATCH variant that holds no object; it does not become Empty.
Variant::Variant(IDispatch* v) : vt_(VT_DISPATCH) {
    u_.unknown = v;
    if (v) v->AddRef();
}

// The array moves to the heap, and the tag combines its element type with VT_ARRAY, so an array of
// Long is VT_I4 | VT_ARRAY.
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
    // The variant stores a raw pointer, so it takes a count of its own, which Release() gives
    // back.
    if (p) p->AddRef();
    return v;
}

// The value is stored as given, not normalized: Boolean(1) does not equal Variant(true), which
// holds -1.
Variant Variant::Boolean(VARIANT_BOOL b) {
    Variant v;
    v.vt_ = VT_BOOL;
    v.u_.boolean = b;
    return v;
}

// Only the address is kept, and nothing is freed later. The type must match the pointee exactly,
// because Deref and AssignThrough cast the pointer by it.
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

// The copy is made before the old value is freed. That keeps this variant intact if an allocation
// throws, and allows assigning an element of the variant's own array to it.
Variant& Variant::operator=(const Variant& o) {
    if (this != &o) {
        Variant copy(o);
        *this = std::move(copy);
    }
    return *this;
}

// Call only when Owns() is true, since the last branch takes whatever is left for an object
// pointer. The tag is left unchanged; Clear() resets it.
void Variant::Release() {
    // Tested first because an array of strings carries both VT_ARRAY and VT_BSTR and holds an
    // array pointer.
    if (vt_ & VT_ARRAY) {
        delete u_.array;
    } else if (vt_ == VT_BSTR) {
        delete u_.str;
    } else if (u_.unknown) {
        u_.unknown->Release();
    }
}

// Overwrites the tag and storage without freeing them, so it may run only on a variant that owns
// nothing, as in the copy constructor.
void Variant::CopyFrom(const Variant& o) {
    vt_ = o.vt_;
    u_ = o.u_;
    // A copied reference points at the same storage as the original, so there is nothing to
    // duplicate.
    if (vt_ & VT_BYREF) return;
    if (vt_ & VT_ARRAY) {
        // Copying the elements runs the Variant copy constructor for each, so nested text and
        // arrays are duplicated too.
        u_.array = new SafeArray(*o.u_.array);
    } else if (vt_ == VT_BSTR) {
        u_.str = new std::u16string(*o.u_.str);
    } else if ((vt_ == VT_DISPATCH || vt_ == VT_UNKNOWN) && u_.unknown) {
        u_.unknown->AddRef();
    }
}

bool Variant::IsNumeric() const {
    // The mask drops VT_BYREF, so a reference to a Long counts as numeric. A reference to a
    // Variant does not, whatever that holds.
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

// For a by-reference variant the union holds the caller's pointer instead of an array, hence the
// second condition. The returned reference is good only until this variant is assigned or
// destroyed.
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
        // VARIANT_BOOL is int16_t, so the plain constructor would produce an Integer here.
        case VT_BOOL: return Boolean(*static_cast<VARIANT_BOOL*>(p));
        case VT_UI1: return Variant(*static_cast<uint8_t*>(p));
        case VT_ERROR: return Error(*static_cast<HRESULT*>(p));
        // Follows a chain of references to its end, so the result is never itself by reference.
        case VT_VARIANT: return static_cast<Variant*>(p)->Deref();
        case VT_DISPATCH: return Variant(*static_cast<ComPtr<IDispatch>*>(p));
        default: assert(false && "by-reference variant of an unsupported type"); return {};
    }
}

// Const because only the pointee changes; the reference keeps its address and type.
Status Variant::AssignThrough(const Variant& value) const {
    assert(IsByRef() && "AssignThrough needs a by-reference variant");
    VarType target = static_cast<VarType>(vt_ & ~VT_BYREF);
    void* p = u_.ref;
    // No conversion takes place for a Variant pointee. Dereferencing first stores a plain value,
    // not a reference that might outlive its target.
    if (target == VT_VARIANT) {
        *static_cast<Variant*>(p) = value.Deref();
        return {};
    }
    // Converting before the switch means a failure leaves the caller's storage untouched.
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

// Both sides are dereferenced into copies first. The types must then match, so an Integer 5 and a
// Long 5 are unequal.
bool operator==(const Variant& a0, const Variant& b0) {
    Variant a = a0.Deref(), b = b0.Deref();
    if (a.vt_ != b.vt_) return false;
    // The tags already agree, so the element types do too; only the bounds and elements are left
    // to compare.
    if (a.IsArray()) {
        return a.u_.array->lowerBound == b.u_.array->lowerBound &&
               a.u_.array->elements == b.u_.array->elements;
    }
    switch (a.vt_) {
        case VT_EMPTY:
        case VT_NULL: return true;
        case VT_I2: return a.u_.i2 == b.u_.i2;
        case VT_I4: return a.u_.i4 == b.u_.i4;
        // Real numbers compare as in C++, so a NaN is unequal even to itself.
        case VT_R4: return a.u_.r4 == b.u_.r4;
        case VT_R8: return a.u_.r8 == b.u_.r8;
        case VT_CY: return a.u_.cy == b.u_.cy;
        case VT_DATE: return a.u_.date == b.u_.date;
        case VT_BOOL: return a.u_.boolean == b.u_.boolean;
        case VT_UI1: return a.u_.ui1 == b.u_.ui1;
        case VT_ERROR: return a.u_.scode == b.u_.scode;
        case VT_BSTR: return *a.u_.str == *b.u_.str;
        // Objects are equal only when the stored pointers are identical; their contents are not
        // consulted.
        case VT_DISPATCH:
        case VT_UNKNOWN: return a.u_.unknown == b.u_.unknown;
        default: return false;
    }
}

const char* VarTypeName(VarType t) {
    // The mask removes the array and by-reference bits, so VT_I4 | VT_ARRAY is also reported as
    // "Long".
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
