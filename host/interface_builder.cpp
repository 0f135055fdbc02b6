// IDispatch answered from an interface description: names to identifiers,
// and a call with its arguments placed, defaulted, converted and checked.
#include "host/interface_builder.h"

#include <algorithm>
#include <array>

#include "platform/text.h"

namespace host {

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
    bool isPut =
        member->kind == MemberKind::PropertyPut || member->kind == MemberKind::PropertyPutRef;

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

    // Whether each declared argument was given and where it is in rgvarg;
    // then the arguments in declared order, as pointers into rgvarg or to
    // the defaults. Most members take a few: keep them on the stack. (The
    // inline arrays are left uninitialised beyond `count`: zeroing them all
    // costs more than the rest of a small call.)
    struct Given {
        bool present;
        uint32_t at;
    };
    constexpr size_t kInline = 8;
    Given inlineGiven[kInline];
    std::vector<Given> heapGiven(count > kInline ? count : 0);
    std::span<Given> given =
        count > kInline ? std::span<Given>(heapGiven) : std::span<Given>(inlineGiven, count);
    std::fill(given.begin(), given.end(), Given{false, 0});
    for (uint32_t i = 0; i < positional; ++i) {
        uint32_t at = params->cArgs - 1 - i;
        size_t index = i;
        // A put's positional arguments are its index arguments; the value is named.
        if (isPut && params->cNamedArgs == 0 && i == positional - 1) index = count - 1;
        given[index] = {!params->rgvarg[at].IsMissing(), at};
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
        given[index] = {!params->rgvarg[j].IsMissing(), j};
    }
    static const Variant kMissing = Variant::Missing();
    const Variant* inlineArgs[kInline];
    std::vector<const Variant*> heapArgs(count > kInline ? count : 0);
    std::span<const Variant*> args = count > kInline ? std::span<const Variant*>(heapArgs)
                                                     : std::span<const Variant*>(inlineArgs, count);
    for (size_t i = 0; i < count; ++i) {
        if (given[i].present) {
            args[i] = &params->rgvarg[given[i].at];
            continue;
        }
        const ParamInfo& p = member->params[i];
        if (!p.optional) return DISP_E_PARAMNOTOPTIONAL;
        args[i] = p.defaultValue ? &*p.defaultValue : &kMissing;
    }

    Variant ignored;
    InvokeContext ctx;
    ctx.self = self;
    ctx.args = args;
    ctx.result = result ? result : &ignored;
    Result<HRESULT> status = member->invoke(ctx);
    if (status) return *status;
    if (ctx.argError != InvokeContext::kNoArgError) {
        if (argError) *argError = given[ctx.argError].at;
        HRESULT code = status.error().scode;
        if (code == DISP_E_TYPEMISMATCH || code == DISP_E_OVERFLOW) return code;
    }
    FillException(exception, status.error());
    return DISP_E_EXCEPTION;
}

}  // namespace host
