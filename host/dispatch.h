// Automation dispatch, the calling side: the IDispatch interface, the
// arguments of a call and its exception record, and late-bound calls on any
// dispatch object by name or identifier, with positional and named
// arguments.
//
// Objects implement IDispatch from a description of their interface with
// host/interface_builder.h; that is the only place where automation errors
// become status codes (DISP_E_EXCEPTION and its exception record).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "host/com.h"
#include "host/errors.h"
#include "host/typeinfo.h"
#include "host/variant.h"

namespace host {

inline constexpr uint16_t DISPATCH_METHOD = 1;
inline constexpr uint16_t DISPATCH_PROPERTYGET = 2;
inline constexpr uint16_t DISPATCH_PROPERTYPUT = 4;
inline constexpr uint16_t DISPATCH_PROPERTYPUTREF = 8;

inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;
inline constexpr DISPID DISPID_NEWENUM = -4;

inline constexpr uint32_t LOCALE_USER_DEFAULT = 0x400;

// Arguments of a call, last argument first, as the calling convention
// requires; named arguments come first in rgvarg, matching
// rgdispidNamedArgs.
struct DISPPARAMS {
    Variant* rgvarg = nullptr;
    DISPID* rgdispidNamedArgs = nullptr;
    uint32_t cArgs = 0;
    uint32_t cNamedArgs = 0;
};

struct EXCEPINFO {
    uint16_t wCode = 0;
    std::u16string source;
    std::u16string description;
    std::u16string helpFile;
    uint32_t helpContext = 0;
    HRESULT scode = S_OK;
};

struct IDispatch : IUnknown {
    static const GUID& Iid() { return IID_IDispatch; }
    // The interface description, or null for an object without one.
    virtual const InterfaceInfo* GetTypeInfo() = 0;
    virtual HRESULT GetIDsOfNames(const GUID& riid, const std::u16string* names, uint32_t count,
                                  uint32_t lcid, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, const GUID& riid, uint32_t lcid, uint16_t flags,
                           DISPPARAMS* params, Variant* result, EXCEPINFO* exception,
                           uint32_t* argError) = 0;

  protected:
    ~IDispatch() = default;
};

extern const GUID IID_IProvideClassInfo;

// Tells a client which class an object is: its default and event interfaces.
struct IProvideClassInfo : IUnknown {
    static const GUID& Iid() { return IID_IProvideClassInfo; }
    virtual const CoClassInfo* GetClassInfo() = 0;

  protected:
    ~IProvideClassInfo() = default;
};

// A value with a success status other than S_OK.
template <class T>
struct WithStatus {
    HRESULT status = S_OK;
    T value{};
};

// A success status other than S_OK and no value: a setter that ignores the
// value it is given returns S_FALSE, which the host does not treat as an
// error.
struct SuccessCode {
    HRESULT status = S_OK;
};

// Fills an exception record from an automation error.
void FillException(EXCEPINFO* exception, const AutomationError& error);
// The automation error a failed Invoke stands for.
AutomationError ErrorFromInvoke(HRESULT hr, const EXCEPINFO& exception);

// ---- calling out -----------------------------------------------------------

// Late-bound calls on any dispatch object, for C++ hosts and tests.
// Arguments are given in declared order; by-reference arguments as
// Variant::ByRef(&local).
Result<DISPID> GetDispId(IDispatch* object, std::u16string_view name);
Result<Variant> Invoke(IDispatch* object, DISPID id, uint16_t flags,
                       std::span<const Variant> args = {});
// A call with named arguments: `args` in order, the last namedIds.size() of
// them named by those identifiers (a property put names its value
// DISPID_PROPERTYPUT), the others positional. Error 448 "Named argument not
// found" and the like come from the object.
Result<Variant> InvokeNamed(IDispatch* object, DISPID id, uint16_t flags,
                            std::span<const Variant> args, std::span<const DISPID> namedIds);
inline Result<Variant> Invoke(IDispatch* object, DISPID id, uint16_t flags,
                              std::initializer_list<Variant> args) {
    return Invoke(object, id, flags, std::span<const Variant>(args.begin(), args.size()));
}
Result<Variant> CallMethod(IDispatch* object, std::u16string_view name,
                           std::vector<Variant> args = {});
Result<Variant> GetProperty(IDispatch* object, std::u16string_view name,
                            std::vector<Variant> args = {});
Status PutProperty(IDispatch* object, std::u16string_view name, Variant value,
                   std::vector<Variant> indexArgs = {});

}  // namespace host
