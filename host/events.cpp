/*
 * Carries events from a component to its connected sinks, and lets a host make and break those
 * connections. Advise and Unadvise reach a source's connection point through its container; the
 * point stores each sink under a cookie. Fire copies the sink list and passes each sink to
 * FireEvent, which reverses the arguments for Invoke; EventSink::Invoke restores declared order
 * before calling the handler. Handlers are kept without a lock, so they must be registered before
 * the sink is advised.
 */
#include "host/events.h"

#include <cstdio>
#include <cstdlib>

#include "host/interface_builder.h"
#include "platform/text.h"

namespace host {

const GUID IID_IConnectionPoint = Guid("{B196B286-BAB4-101A-B69C-00AA00341D07}");
const GUID IID_IConnectionPointContainer = Guid("{B196B284-BAB4-101A-B69C-00AA00341D07}");

HRESULT ConnectionPoint::GetConnectionInterface(GUID* iid) {
    if (!iid) return E_POINTER;
    *iid = events_.iid;
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, uint32_t* cookie) {
    if (!sink || !cookie) return E_POINTER;
    *cookie = 0;
    // Declared before the lock, so when the limit turns the sink away its reference is dropped
    // after the mutex is free. The query below also runs the sink's code unlocked.
    ComPtr<IDispatch> dispatch;
    if (Failed(sink->QueryInterface(events_.iid, dispatch.PutVoid())) || !dispatch)
        return CONNECT_E_CANNOTCONNECT;
    std::lock_guard lock(mutex_);
    // Checked before a cookie is drawn, so a refused sink uses none up and the caller's cookie
    // stays 0, which is never the first one issued.
    if (maxSinks_ != 0 && sinks_.size() >= maxSinks_) return CONNECT_E_ADVISELIMIT;
    *cookie = nextCookie_++;
    sinks_.emplace(*cookie, std::move(dispatch));
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(uint32_t cookie) {
    ComPtr<IDispatch> released;  // released after the lock, in case it calls back
    std::lock_guard lock(mutex_);
    auto it = sinks_.find(cookie);
    if (it == sinks_.end()) return CONNECT_E_NOCONNECTION;
    released = std::move(it->second);
    sinks_.erase(it);
    return S_OK;
}

std::vector<ComPtr<IDispatch>> ConnectionPoint::Sinks() const {
    std::lock_guard lock(mutex_);
    std::vector<ComPtr<IDispatch>> out;
    // The copies hold their own references, so a sink unadvised during delivery stays alive and
    // may still get the current event. Map order means ascending cookies.
    for (const auto& [cookie, sink] : sinks_) out.push_back(sink);
    return out;
}

void ConnectionPoint::Fire(DISPID id, std::span<Variant> args) const {
    for (const ComPtr<IDispatch>& sink : Sinks()) FireEvent(sink.get(), id, args);
}

void ConnectionPoint::DisconnectAll() {
    std::map<uint32_t, ComPtr<IDispatch>> released;
    std::lock_guard lock(mutex_);
    // Swapping empties the list under the lock; the references go when the local map is destroyed,
    // after the unlock. The cookie counter isn't reset, so old cookies don't match new
    // connections.
    released.swap(sinks_);
}

HRESULT FireEvent(IDispatch* sink, DISPID id, std::span<Variant> args) {
    if (!sink) return E_POINTER;
    // Automation takes arguments last first: (a, b, c) is sent as c, b, a. These are copies, so a
    // sink can change the caller's values only through by-reference arguments.
    std::vector<Variant> reversed(args.rbegin(), args.rend());
    DISPPARAMS dp{reversed.data(), nullptr, static_cast<uint32_t>(reversed.size()), 0};
    return sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &dp, nullptr, nullptr,
                        nullptr);
}

EventSink& EventSink::On(std::u16string_view event, Handler handler) {
    const MemberInfo* m = events_.FindByName(event);
    if (!m) {
        std::fprintf(stderr, "event %s is not in %s\n", platform::Utf16ToUtf8(event).c_str(),
                     platform::Utf16ToUtf8(events_.name).c_str());
        std::abort();
    }
    // Registering the same event again replaces its earlier handler.
    handlers_[m->id] = std::move(handler);
    return *this;
}

HRESULT EventSink::GetIDsOfNames(const GUID&, const std::u16string* names, uint32_t count, uint32_t,
                                 DISPID* ids) {
    return IdsOfNamesFromInfo(events_, names, count, ids);
}

HRESULT EventSink::Invoke(DISPID id, const GUID&, uint32_t, uint16_t, DISPPARAMS* params, Variant*,
                          EXCEPINFO*, uint32_t*) {
    auto it = handlers_.find(id);
    if (it == handlers_.end()) return S_OK;  // events nobody handles are fine
    std::vector<Variant> args;
    if (params) {
        // The test decrements before the body runs, so three arguments are read at 2, 1, 0, and a
        // count of zero reads nothing.
        for (uint32_t i = params->cArgs; i-- > 0;) args.push_back(params->rgvarg[i]);
    }
    it->second(args);
    return S_OK;
}

void* EventSink::QueryExtra(const GUID& iid) {
    // The cast matters because ConnectionPoint::Advise stores the returned untyped pointer as an
    // IDispatch.
    return iid == events_.iid ? static_cast<IDispatch*>(this) : nullptr;
}

namespace {

// The connection point of `source` for the event interface `events`.
Result<ComPtr<IConnectionPoint>> FindPoint(IUnknown* source, const GUID& events) {
    if (!source) return RuntimeError(kErrObjectNotSet);
    ComPtr<IConnectionPointContainer> container;
    if (Failed(source->QueryInterface(IID_IConnectionPointContainer, container.PutVoid())))
        return ErrorFromHresult(E_NOINTERFACE);
    ComPtr<IConnectionPoint> point;
    HRESULT hr = container->FindConnectionPoint(events, point.Put());
    if (Failed(hr)) return ErrorFromHresult(hr);
    return point;
}

}  // namespace

Result<uint32_t> Advise(IUnknown* source, const GUID& events, IUnknown* sink) {
    Result<ComPtr<IConnectionPoint>> point = FindPoint(source, events);
    if (!point) return point.error();
    uint32_t cookie = 0;
    HRESULT hr = (*point)->Advise(sink, &cookie);
    if (Failed(hr)) return ErrorFromHresult(hr);
    return cookie;
}

Status Unadvise(IUnknown* source, const GUID& events, uint32_t cookie) {
    Result<ComPtr<IConnectionPoint>> point = FindPoint(source, events);
    if (!point) return point.error();
    HRESULT hr = (*point)->Unadvise(cookie);
    if (Failed(hr)) return ErrorFromHresult(hr);
    return {};
}

HRESULT FindOwnConnectionPoint(ConnectionPoint& point, const GUID& iid, IConnectionPoint** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != point.Events().iid) return CONNECT_E_NOCONNECTION;
    // The caller receives its own reference and must release it.
    point.AddRef();
    *out = &point;
    return S_OK;
}

}  // namespace host
