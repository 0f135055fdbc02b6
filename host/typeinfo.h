// Type information: what a type library declares about its interfaces,
// members, arguments and classes, kept as plain data next to the code.
//
// The dispatch layer invokes members from this data, the Python client reads
// it for names, argument names, defaults and help strings, and registration
// writes the library's keys from it.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/variant.h"

namespace host {

enum class MemberKind { Method, PropertyGet, PropertyPut, PropertyPutRef };

struct ParamInfo {
    std::u16string name;
    VarType type = VT_VARIANT;  // with VT_BYREF for a by-reference argument
    bool optional = false;
    // The value an omitted optional argument takes. Without one an omitted
    // argument arrives as Variant::Missing().
    std::optional<Variant> defaultValue;
    bool IsByRef() const { return type & VT_BYREF; }
};

// How a member is called: `self` is the object that implements the
// interface, `args` the arguments in declared order (already completed with
// defaults; by-reference arguments point at the caller's storage; the
// pointers are valid for the call only), `result`
// receives the return value. On an argument that does not convert to its
// declared type the invoker sets argError to its position and fails with the
// conversion's error.
struct InvokeContext {
    static constexpr uint32_t kNoArgError = UINT32_MAX;
    void* self = nullptr;
    std::span<const Variant* const> args;
    Variant* result = nullptr;
    uint32_t argError = kNoArgError;
};
// The returned status is the member's own (S_OK, S_FALSE, ...) or the
// automation error it failed with.
using Invoker = std::function<Result<HRESULT>(InvokeContext&)>;

struct MemberInfo {
    std::u16string name;
    DISPID id = 0;
    MemberKind kind = MemberKind::Method;
    std::vector<ParamInfo> params;  // for a put, the value is the last
    VarType returnType = VT_VOID;
    std::u16string help;
    Invoker invoke;  // empty for the members of an event interface
};

enum InterfaceFlags : uint32_t {
    kDispatchOnly = 0,
    kDual = 1,
    kSource = 2,  // an event interface, implemented by the host's sinks
};

struct InterfaceInfo {
    std::u16string name;
    GUID iid;
    uint32_t flags = kDual;
    std::u16string help;
    std::vector<MemberInfo> members;

    // The member with this identifier that suits the call flags, or null.
    const MemberInfo* Find(DISPID id, uint16_t flags) const;
    // Any member of that name, compared without regard to case, or null.
    const MemberInfo* FindByName(std::u16string_view name) const;
};

struct CoClassInfo {
    std::u16string name{};
    GUID clsid{};
    std::u16string help{};
    const InterfaceInfo* defaultInterface = nullptr;
    const InterfaceInfo* defaultSource = nullptr;
    bool creatable = true;
    bool control = false;
};

struct TypeLibInfo {
    std::u16string name{};
    GUID libid{};
    uint16_t majorVersion = 1;
    uint16_t minorVersion = 0;
    uint32_t lcid = 0x409;
    std::u16string help{};
    std::vector<const InterfaceInfo*> interfaces{};
    std::vector<const CoClassInfo*> classes{};
};

}  // namespace host
