#include "host/dispatch.h"

#include <algorithm>
#include <array>

#include "platform/text.h"

namespace host {

const GUID IID_IProvideClassInfo = Guid("{B196B283-BAB4-101A-B69C-00AA00341D07}");

const MemberInfo* InterfaceInfo::Find(DISPID id, uint16_t flags) const {
    auto pick = [&](MemberKind kind) -> const MemberInfo* {
        for (const MemberInfo& m : members) {
            if (m.id == id && m.kind == kind) return &m;
        }
        return nullptr;
    };
    const MemberInfo* m = nullptr;
    if (flags & DISPATCH_PROPERTYPUTREF) {
        m = pick(MemberKind::PropertyPutRef);
        if (!m) m = pick(MemberKind::PropertyPut);
    } else if (flags & DISPATCH_PROPERTYPUT) {
        m = pick(MemberKind::PropertyPut);
        if (!m) m = pick(MemberKind::PropertyPutRef);
    } else if (flags & DISPATCH_METHOD) {
        m = pick(MemberKind::Method);
        if (!m) m = pick(MemberKind::PropertyGet);
    } else if (flags & DISPATCH_PROPERTYGET) {
        m = pick(MemberKind::PropertyGet);
        if (!m) m = pick(MemberKind::Method);
    }
    return m;
}

const MemberInfo* InterfaceInfo::FindByName(std::u16string_view name) const {
    for (const MemberInfo& m : members) {
        if (platform::EqualsNoCase(std::u16string_view(m.name), name)) return &m;
    }
    return nullptr;
}

void FillException(EXCEPINFO* exception, const AutomationError& error) {
    if (!exception) return;
    exception->wCode = 0;
    exception->scode = error.scode;
    exception->description = error.description;
    exception->source = error.source;
}

AutomationError ErrorFromInvoke(HRESULT hr, const EXCEPINFO& exception) {
    if (hr == DISP_E_EXCEPTION) {
        AutomationError e = ErrorFromHresult(exception.scode);
        if (!exception.description.empty()) e.description = exception.description;
        e.source = exception.source;
        return e;
    }
    return ErrorFromHresult(hr);
}

HRESULT IdsOfNamesFromInfo(const InterfaceInfo& info, const std::u16string* names, uint32_t count,
                           DISPID* ids) {
    if (count == 0) return S_OK;
    const MemberInfo* m = info.FindByName(names[0]);
    HRESULT hr = S_OK;
    ids[0] = m ? m->id : DISPID_UNKNOWN;
    if (!m) hr = DISP_E_UNKNOWNNAME;
    for (uint32_t i = 1; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
        if (!m) continue;
        // Argument names are numbered by position; any member of the name will do,
        // since the get and put of a property share their index arguments.
        for (const MemberInfo& other : info.members) {
            if (!platform::EqualsNoCase(std::u16string_view(other.name), names[0])) continue;
            for (size_t p = 0; p < other.params.size(); ++p) {
                if (platform::EqualsNoCase(std::u16string_view(other.params[p].name), names[i]))
                    ids[i] = static_cast<DISPID>(p);
            }
        }
        if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT InvokeFromInfo(const InterfaceInfo& info, void* self, DISPID id, uint16_t flags,
                       DISPPARAMS* params, Variant* result, EXCEPINFO* exception,
                       uint32_t* argError) {
    DISPPARAMS none{};
    if (!params) params = &none;
    const MemberInfo* member = info.Find(id, flags);
    if (!member || !member->invoke) return DISP_E_MEMBERNOTFOUND;

    const size_t count = member->params.size();
    const uint32_t positional = params->cArgs - params->cNamedArgs;
    bool isPut = member->kind == MemberKind::PropertyPut || member->kind == MemberKind::PropertyPutRef;

    // A property without arguments called with some: read it, then index
    // what it returned through its default member (obj.Items(1)).
    if (positional > count && count == 0 && member->kind == MemberKind::PropertyGet &&
        params->cNamedArgs == 0) {
        Variant inner;
        HRESULT hr = InvokeFromInfo(info, self, id, DISPATCH_PROPERTYGET, &none, &inner, exception,
                                    argError);
        if (Failed(hr)) return hr;
        if (inner.vt() != VT_DISPATCH || !inner.Dispatch()) return DISP_E_BADPARAMCOUNT;
        return inner.Dispatch()->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, flags, params,
                                        result, exception, argError);
    }
    if (positional > count) return DISP_E_BADPARAMCOUNT;

    // Most members take a few arguments: keep them on the stack.
    constexpr size_t kInline = 8;
    std::array<Variant, kInline> inlineArgs;
    std::vector<Variant> heapArgs(count > kInline ? count : 0);
    std::span<Variant> args = count > kInline ? std::span<Variant>(heapArgs)
                                              : std::span<Variant>(inlineArgs.data(), count);
    // Whether each declared argument was given, and where it came from in
    // rgvarg (for argError).
    std::vector<std::pair<bool, uint32_t>> heapFrom(count > kInline ? count : 0);
    std::array<std::pair<bool, uint32_t>, kInline> inlineFrom{};
    std::span<std::pair<bool, uint32_t>> from =
        count > kInline ? std::span<std::pair<bool, uint32_t>>(heapFrom)
                        : std::span<std::pair<bool, uint32_t>>(inlineFrom.data(), count);
    for (uint32_t i = 0; i < positional; ++i) {
        uint32_t at = params->cArgs - 1 - i;
        size_t index = i;
        // A put's positional arguments are its index arguments; the value is named.
        if (isPut && params->cNamedArgs == 0 && i == positional - 1) index = count - 1;
        args[index] = params->rgvarg[at];
        from[index] = {!args[index].IsMissing(), at};
    }
    for (uint32_t j = 0; j < params->cNamedArgs; ++j) {
        DISPID named = params->rgdispidNamedArgs[j];
        size_t index;
        if (named == DISPID_PROPERTYPUT) {
            if (!isPut || count == 0) return DISP_E_PARAMNOTFOUND;
            index = count - 1;
        } else {
            if (named < 0 || static_cast<size_t>(named) >= count) {
                if (argError) *argError = j;
                return DISP_E_PARAMNOTFOUND;
            }
            index = static_cast<size_t>(named);
        }
        args[index] = params->rgvarg[j];
        from[index] = {!args[index].IsMissing(), j};
    }
    for (size_t i = 0; i < count; ++i) {
        if (from[i].first) continue;
        const ParamInfo& p = member->params[i];
        if (!p.optional) return DISP_E_PARAMNOTOPTIONAL;
        args[i] = p.defaultValue ? *p.defaultValue : Variant::Missing();
    }

    Variant ignored;
    InvokeContext ctx;
    ctx.self = self;
    ctx.args = args;
    ctx.result = result ? result : &ignored;
    Result<HRESULT> status = member->invoke(ctx);
    if (status) return *status;
    if (ctx.argError != InvokeContext::kNoArgError) {
        if (argError) *argError = from[ctx.argError].second;
        HRESULT code = status.error().scode;
        if (code == DISP_E_TYPEMISMATCH || code == DISP_E_OVERFLOW) return code;
    }
    FillException(exception, status.error());
    return DISP_E_EXCEPTION;
}

// ---- calling out -----------------------------------------------------------

Result<DISPID> GetDispId(IDispatch* object, std::u16string_view name) {
    if (!object) return RuntimeError(kErrObjectNotSet);
    std::u16string n(name);
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, &n, 1, LOCALE_USER_DEFAULT, &id);
    if (Failed(hr)) return ErrorFromHresult(hr);
    return id;
}

Result<Variant> Invoke(IDispatch* object, DISPID id, uint16_t flags, std::vector<Variant> args) {
    if (!object) return RuntimeError(kErrObjectNotSet);
    // rgvarg holds the arguments last first; the vector is ours to turn round.
    std::reverse(args.begin(), args.end());
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS dp{args.data(), nullptr, static_cast<uint32_t>(args.size()), 0};
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        dp.rgdispidNamedArgs = &putId;
        dp.cNamedArgs = 1;
    }
    Variant result;
    EXCEPINFO exception;
    uint32_t argError = 0;
    HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &dp, &result, &exception,
                                &argError);
    if (Failed(hr)) return ErrorFromInvoke(hr, exception);
    return result;
}

Result<Variant> CallMethod(IDispatch* object, std::u16string_view name, std::vector<Variant> args) {
    Result<DISPID> id = GetDispId(object, name);
    if (!id) return id.error();
    return Invoke(object, *id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(args));
}

Result<Variant> GetProperty(IDispatch* object, std::u16string_view name, std::vector<Variant> args) {
    Result<DISPID> id = GetDispId(object, name);
    if (!id) return id.error();
    return Invoke(object, *id, DISPATCH_PROPERTYGET, std::move(args));
}

Status PutProperty(IDispatch* object, std::u16string_view name, Variant value,
                   std::vector<Variant> indexArgs) {
    Result<DISPID> id = GetDispId(object, name);
    if (!id) return id.error();
    // The value goes first in rgvarg, as the named DISPID_PROPERTYPUT argument.
    indexArgs.push_back(std::move(value));
    uint16_t flags = indexArgs.back().vt() == VT_DISPATCH ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
    Result<Variant> r = Invoke(object, *id, flags, std::move(indexArgs));
    if (!r) return r.error();
    return {};
}

}  // namespace host
