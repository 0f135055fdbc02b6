// Late-bound calls on dispatch objects, and their exception records.
#include "host/dispatch.h"

#include <cassert>
#include <cstddef>
#include <memory>

namespace host {

const GUID IID_IProvideClassInfo = Guid("{B196B283-BAB4-101A-B69C-00AA00341D07}");

// A null record means the caller wants no details. The error travels in scode, so wCode stays 0;
// the help fields are left as they were.
void FillException(EXCEPINFO* exception, const AutomationError& error) {
    if (!exception) return;
    exception->wCode = 0;
    exception->scode = error.scode;
    exception->description = error.description;
    exception->source = error.source;
}

// The record counts only for DISP_E_EXCEPTION; with any other code it is ignored. An empty
// description keeps the text ErrorFromHresult gives for the scode.
AutomationError ErrorFromInvoke(HRESULT hr, const EXCEPINFO& exception) {
    if (hr == DISP_E_EXCEPTION) {
        AutomationError e = ErrorFromHresult(exception.scode);
        if (!exception.description.empty()) e.description = exception.description;
        e.source = exception.source;
        return e;
    }
    return ErrorFromHresult(hr);
}

// ---- calling out -----------------------------------------------------------

namespace {

// Copies of a call's arguments as rgvarg holds them: the named ones first,
// in order, then the positional ones last first. A call with a few arguments
// keeps them on the stack, constructing only those.
class PackedArgs {
  public:
    // For an indexed put with arguments {i, j, value} and named = 1, the positional part is {i, j}
    // and the named part {value}, so rgvarg becomes value, j, i.
    PackedArgs(std::span<const Variant> args, size_t named) : count_(args.size()) {
        assert(named <= args.size() && "more named identifiers than arguments");
        auto positional = args.first(args.size() - named);
        auto namedArgs = args.last(named);
        if (count_ > kInline) {
            heap_.assign(namedArgs.begin(), namedArgs.end());
            heap_.insert(heap_.end(), positional.rbegin(), positional.rend());
            data_ = heap_.data();
        } else {
            data_ = reinterpret_cast<Variant*>(inline_);
            // The inline buffer is raw bytes, so the copies are constructed in place; `next` is
            // the slot after the last named argument.
            Variant* next = std::uninitialized_copy(namedArgs.begin(), namedArgs.end(), data_);
            std::uninitialized_copy(positional.rbegin(), positional.rend(), next);
        }
    }
    // Only inline copies need destroying by hand, as the vector destroys its own. The test must
    // stay the opposite of the constructor's.
    ~PackedArgs() {
        if (count_ <= kInline) std::destroy_n(data_, count_);
    }
    // A member-wise copy would keep data_ pointing into the other object's storage.
    PackedArgs(const PackedArgs&) = delete;
    PackedArgs& operator=(const PackedArgs&) = delete;
    Variant* data() { return data_; }

  private:
    static constexpr size_t kInline = 8;
    size_t count_;
    Variant* data_;
    std::vector<Variant> heap_;
    alignas(Variant) std::byte inline_[kInline * sizeof(Variant)];
};

}  // namespace

Result<DISPID> GetDispId(IDispatch* object, std::u16string_view name) {
    if (!object) return RuntimeError(kErrObjectNotSet);
    std::u16string n(name);
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, &n, 1, LOCALE_USER_DEFAULT, &id);
    if (Failed(hr)) return ErrorFromHresult(hr);
    return id;
}

Result<Variant> Invoke(IDispatch* object, DISPID id, uint16_t flags,
                       std::span<const Variant> args) {
    // A put's value is its last argument, named DISPID_PROPERTYPUT.
    static constexpr DISPID kPutId[] = {DISPID_PROPERTYPUT};
    // A put without arguments has no value to name; passing one identifier with no arguments would
    // break the PackedArgs precondition.
    bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    return InvokeNamed(
        object, id, flags, args,
        put && !args.empty() ? std::span<const DISPID>(kPutId) : std::span<const DISPID>());
}

// The last namedIds.size() entries of args are the named ones. The callee receives copies, so only
// by-reference arguments bring values back to the caller.
Result<Variant> InvokeNamed(IDispatch* object, DISPID id, uint16_t flags,
                            std::span<const Variant> args, std::span<const DISPID> namedIds) {
    if (!object) return RuntimeError(kErrObjectNotSet);
    // Must outlive the Invoke call, because dp points into it.
    PackedArgs packed(args, namedIds.size());
    // Invoke reads the named identifiers and never writes them.
    DISPPARAMS dp{packed.data(), const_cast<DISPID*>(namedIds.data()),
                  static_cast<uint32_t>(args.size()), static_cast<uint32_t>(namedIds.size())};
    Variant result;
    EXCEPINFO exception;
    uint32_t argError = 0;
    HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &dp, &result, &exception,
                                &argError);
    if (Failed(hr)) return ErrorFromInvoke(hr, exception);
    // A success status such as S_FALSE is not passed on; the caller sees only the value.
    return result;
}

Result<Variant> CallMethod(IDispatch* object, std::u16string_view name, std::vector<Variant> args) {
    Result<DISPID> id = GetDispId(object, name);
    if (!id) return id.error();
    // Both flags are set because a call by name with arguments may reach either a method or a
    // property getter.
    return Invoke(object, *id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(args));
}

Result<Variant> GetProperty(IDispatch* object, std::u16string_view name,
                            std::vector<Variant> args) {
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
    // An object value is put by reference, anything else by value. The type is read from the
    // vector because `value` has been moved from. For index 2 and value 5 the vector is {2, 5},
    // and Invoke names the 5.
    uint16_t flags =
        indexArgs.back().vt() == VT_DISPATCH ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
    Result<Variant> r = Invoke(object, *id, flags, std::move(indexArgs));
    if (!r) return r.error();
    return {};
}

}  // namespace host
