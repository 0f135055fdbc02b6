#include "object_ref.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "convert.h"
#include "exit_guard.h"
#include "host/interface_builder.h"
#include "platform/no_suspend.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace automation {

using namespace host;

namespace {

// The automation error a Python exception stands for: an AutomationError
// keeps its code, number and text; anything else is an automation error
// (440) with the exception's text.
AutomationError ErrorFromPython(const py::error_already_set& e) {
    py::object cls = py::module_::import("automation").attr("AutomationError");
    if (e.matches(cls)) {
        py::object v = e.value();
        return AutomationError{v.attr("scode").cast<HRESULT>(), v.attr("number").cast<int32_t>(),
                               platform::Utf8ToUtf16(v.attr("description").cast<std::string>()),
                               platform::Utf8ToUtf16(v.attr("source").cast<std::string>())};
    }
    return RuntimeError(kErrAutomation, platform::Utf8ToUtf16(e.what()));
}

// Writes a handler's return value to the event's by-reference arguments:
// one value for one of them, a sequence with one value each (None leaves
// one unchanged) for several. Throws TypeError or AutomationError when the
// value does not fit.
void WriteBack(py::handle returned, const std::vector<Variant*>& byRef) {
    if (returned.is_none() || byRef.empty()) return;
    std::vector<py::object> values;
    if (byRef.size() == 1) {
        values.push_back(py::reinterpret_borrow<py::object>(returned));
    } else {
        if (!py::isinstance<py::sequence>(returned) || py::isinstance<py::str>(returned) ||
            py::len(returned) != byRef.size())
            throw py::type_error("an event handler returns one value per by-reference argument (" +
                                 std::to_string(byRef.size()) + ")");
        for (py::handle item : returned) values.push_back(py::reinterpret_borrow<py::object>(item));
    }
    for (size_t i = 0; i < byRef.size(); ++i) {
        if (values[i].is_none()) continue;
        Status stored = byRef[i]->AssignThrough(ToVariant(values[i]));
        if (!stored) ThrowAutomationError(stored.error());
    }
}

thread_local int t_callbackDepth = 0;

constexpr HRESULT RPC_E_WRONG_THREAD = MakeHresult(0x8001010E);

// Whether the class of `object` lets any thread call it, by the threading
// model of its registration; an object that does not name its class does
// not. Looked up once per class.
bool CallableFromAnyThread(const ComPtr<IDispatch>& object) {
    ComPtr<IProvideClassInfo> classInfo = object.As<IProvideClassInfo>();
    const CoClassInfo* cls = classInfo ? classInfo->GetClassInfo() : nullptr;
    if (!cls) return false;
    static std::mutex mutex;
    static std::map<std::string, bool> known;  // guarded by mutex
    const std::string clsid = GuidToString(cls->clsid);
    std::lock_guard lock(mutex);
    auto found = known.find(clsid);
    if (found != known.end()) return found->second;
    platform::Result<std::string> model = platform::Registry::QueryValue(
        platform::Hive::ClassesRoot, "CLSID\\" + clsid + "\\InprocServer32", "ThreadingModel");
    bool any = false;
    if (model) {
        std::string lower = *model;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        any = lower == "both" || lower == "free" || lower == "neutral";
    }
    known.emplace(clsid, any);
    return any;
}

// A std::function over a move-only callable (std::function copies what it
// holds; a release owns references).
template <class F>
std::function<void()> Shared(F f) {
    auto held = std::make_shared<F>(std::move(f));
    return [held] { (*held)(); };
}

struct Deferred {
    uint32_t owner;
    std::function<void()> release;
};
std::mutex g_deferredMutex;
std::vector<Deferred> g_deferred;  // guarded by g_deferredMutex
// Whether g_deferred may hold something: written under g_deferredMutex, read
// without it by every call, which takes the mutex only when it is set.
std::atomic<bool> g_anyDeferred{false};

std::mutex g_liveMutex;
std::set<ObjectRef*> g_liveRefs;               // guarded by g_liveMutex
std::set<EventConnection*> g_liveConnections;  // guarded by g_liveMutex

template <class T>
void SetLive(std::set<T*>& live, T* item, bool alive) {
    std::lock_guard lock(g_liveMutex);
    if (alive)
        live.insert(item);
    else
        live.erase(item);
}

void Untrack(ObjectRef* ref) {
    SetLive(g_liveRefs, ref, false);
}
void Untrack(EventConnection* connection) {
    SetLive(g_liveConnections, connection, false);
}

}  // namespace

void Track(ObjectRef* ref) {
    SetLive(g_liveRefs, ref, true);
}
void Track(EventConnection* connection) {
    SetLive(g_liveConnections, connection, true);
}

void ReleaseEverything() {
    std::vector<std::function<void()>> releases;
    {
        // Only taken here; released below, objects before connections, so
        // that a connection's source is last released with its sink alive.
        std::lock_guard lock(g_liveMutex);
        for (ObjectRef* ref : g_liveRefs) releases.push_back(ref->TakeRelease());
        for (EventConnection* connection : g_liveConnections)
            releases.push_back(connection->TakeRelease());
    }
    {
        std::lock_guard lock(g_deferredMutex);
        for (Deferred& d : g_deferred) releases.push_back(std::move(d.release));
        g_deferred.clear();
        g_anyDeferred.store(false, std::memory_order_release);
    }
    WithoutLock([&] {
        for (auto& release : releases) release();
        releases.clear();
    });
}

CallbackScope::CallbackScope() {
    ++t_callbackDepth;
}
CallbackScope::~CallbackScope() {
    --t_callbackDepth;
}

void ReleaseOn(uint32_t owner, std::function<void()> release) {
    if (t_callbackDepth == 0 || owner == platform::GetCurrentThreadId()) {
        WithoutLock(release);
        return;
    }
    std::lock_guard lock(g_deferredMutex);
    g_deferred.push_back(Deferred{owner, std::move(release)});
    g_anyDeferred.store(true, std::memory_order_release);
}

void ReleaseDeferred() {
    if (!g_anyDeferred.load(std::memory_order_acquire)) return;
    const uint32_t self = platform::GetCurrentThreadId();
    std::vector<Deferred> mine;
    {
        std::lock_guard lock(g_deferredMutex);
        if (g_deferred.empty()) return;
        auto split = std::stable_partition(g_deferred.begin(), g_deferred.end(),
                                           [&](const Deferred& d) { return d.owner != self; });
        std::move(split, g_deferred.end(), std::back_inserter(mine));
        g_deferred.erase(split, g_deferred.end());
        g_anyDeferred.store(!g_deferred.empty(), std::memory_order_release);
    }
    WithoutLock([&] {
        for (Deferred& d : mine) d.release();
        mine.clear();
    });
}

EventSink::~EventSink() {
    // Once the interpreter is ending there is nothing to drop.
    if (!RunInPython([&] { handlerRef_ = py::object(); })) handlerRef_.release();
}

HRESULT EventSink::GetIDsOfNames(const GUID&, const std::u16string* names, uint32_t count, uint32_t,
                                 DISPID* ids) {
    return IdsOfNamesFromInfo(events_, names, count, ids);
}

void* EventSink::QueryExtra(const GUID& iid) {
    return iid == events_.iid ? static_cast<IDispatch*>(this) : nullptr;
}

HRESULT EventSink::Invoke(DISPID id, const GUID&, uint32_t, uint16_t, DISPPARAMS* params, Variant*,
                          EXCEPINFO* exception, uint32_t*) {
    const MemberInfo* event = events_.Find(id, DISPATCH_METHOD);
    if (!event) return DISP_E_MEMBERNOTFOUND;
    const uint32_t count = params ? params->cArgs : 0;

    const std::string name = "On" + platform::Utf16ToUtf8(event->name);
    std::optional<AutomationError> failure;
    {
        // A worker raising the event cannot be suspended or terminated while
        // it may hold the interpreter lock.
        platform::NoSuspendScope noSuspend;
        CallbackScope callback;
        PythonScope python;
        if (python.Refused()) return S_OK;  // the interpreter is ending
        try {
            py::object handler = handlerRef_ ? handlerRef_() : py::none();
            if (handler.is_none()) return S_OK;
            py::object method = py::getattr(handler, name.c_str(), py::none());
            if (method.is_none()) return S_OK;
            // The arguments come last first; the handler takes them in order.
            py::tuple args(count);
            std::vector<Variant*> byRef;
            for (uint32_t i = 0; i < count; ++i) {
                Variant& arg = params->rgvarg[count - 1 - i];
                args[i] = FromVariant(arg);
                if (arg.IsByRef()) byRef.push_back(&arg);
            }
            WriteBack(method(*args), byRef);
        } catch (py::error_already_set& e) {
            failure = ErrorFromPython(e);
            // The handler's caller is a component, not Python: the
            // traceback goes where Python reports errors nobody can catch.
            e.discard_as_unraisable(("event handler " + name).c_str());
        }
    }
    if (!failure) return S_OK;
    FillException(exception, *failure);
    return DISP_E_EXCEPTION;
}

std::unique_ptr<EventConnection> EventConnection::Connect(const ComPtr<IDispatch>& object,
                                                          py::handle handler) {
    ComPtr<IProvideClassInfo> classInfo = object.As<IProvideClassInfo>();
    const CoClassInfo* cls = classInfo ? classInfo->GetClassInfo() : nullptr;
    if (!cls || !cls->defaultSource)
        ThrowAutomationError(RuntimeError(kErrNoAutomation, u"The object raises no events"));
    const InterfaceInfo& events = *cls->defaultSource;
    py::object handlerRef = py::module_::import("weakref").attr("ref")(handler);
    ComPtr<EventSink> sink = MakeObject<EventSink>(events, std::move(handlerRef));
    ComPtr<IUnknown> source = object.As<IUnknown>();
    Result<uint32_t> cookie =
        WithoutLock([&] { return Advise(source.get(), events.iid, sink->Unknown()); });
    if (!cookie) {
        WithoutLock([&] {
            source.Reset();
            sink.Reset();
        });
        ThrowAutomationError(cookie.error());
    }
    return std::make_unique<EventConnection>(std::move(source), events.iid, *cookie,
                                             std::move(sink));
}

EventConnection::~EventConnection() {
    Untrack(this);
    Close();
}

void EventConnection::Close() {
    ReleaseOn(owner_, TakeRelease());
}

std::function<void()> EventConnection::TakeRelease() {
    return Shared([source = std::move(source_), sink = std::move(sink_), iid = iid_,
                   cookie = std::exchange(cookie_, 0)]() mutable {
        if (source && cookie != 0) (void)Unadvise(source.get(), iid, cookie);
        source.Reset();  // may be the last reference: the object's teardown runs here
        sink.Reset();
    });
}

ObjectRef::ObjectRef(ComPtr<IDispatch> object)
    : ObjectRef(object, platform::GetCurrentThreadId(), CallableFromAnyThread(object)) {}

ObjectRef::ObjectRef(ComPtr<IDispatch> object, uint32_t owner, bool anyThread)
    : object_(std::move(object)), owner_(owner), anyThread_(anyThread) {
    Track(this);
}

std::unique_ptr<ObjectRef> ObjectRef::Clone() const {
    return std::unique_ptr<ObjectRef>(new ObjectRef(Object(), owner_, anyThread_));
}

ObjectRef::~ObjectRef() {
    Untrack(this);
    ReleaseOn(owner_, TakeRelease());
}

const ComPtr<IDispatch>& ObjectRef::Object() const {
    StopIfExiting();
    if (!object_) ThrowAutomationError(RuntimeError(kErrObjectNotSet));
    if (!anyThread_ && platform::GetCurrentThreadId() != owner_) {
        ThrowAutomationError(AutomationError{
            RPC_E_WRONG_THREAD,
            ErrorNumberOf(RPC_E_WRONG_THREAD),
            u"The application called an interface that was marshalled for a different thread",
            {}});
    }
    return object_;
}

uintptr_t ObjectRef::Identity() const {
    if (!object_) return 0;
    return reinterpret_cast<uintptr_t>(object_.As<IUnknown>().get());
}

std::function<void()> ObjectRef::TakeRelease() {
    // Events close after the object: the connection holds the source, so
    // the object's teardown, if it comes, runs before the sink is released.
    return Shared([object = std::move(object_), events = std::move(events_)]() mutable {
        object.Reset();
        events.reset();
    });
}

}  // namespace automation
