// The reference a Python wrapper holds on an automation object, the event
// connection that delivers the object's events to a Python handler, and the
// sink behind that connection.
//
// Threads: the interpreter lock is never held while an object is released or
// an event connection is closed, because releasing a component may wait for
// its own threads (the worker-thread control waits up to 7.5 s for workers
// whose event handlers need the lock). EventSinks are called on whatever
// thread raises the event; they take the lock for the Python call only.
//
// A reference whose last Python reference goes inside a call from a
// component (an event handler or host function running on a worker: the
// handler's `self` may be the last reference to its object) is not
// released there, since the release could wait for that very worker. It is
// handed to the thread that made the reference, which releases it at its
// next call into the module or its next pump (ReleaseDeferred).
//
// When the interpreter exits, ReleaseEverything releases every object and
// connection still alive, before Python takes its threads' states apart, so
// that no component thread calls into an interpreter that is ending; the
// threads still inside Python after that are stopped (exit_guard.h).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <pybind11/pybind11.h>

#include "exit_guard.h"
#include "host/events.h"
#include "platform/threads.h"

namespace automation {

namespace py = pybind11;

class EventConnection;
class ObjectRef;
// The registry of live references and connections, for ReleaseEverything.
void Track(ObjectRef* ref);
void Track(EventConnection* connection);

// Delivers the events of one event interface to `On<Event>` methods of a
// Python handler object, which it knows through a weak reference (so the
// handler and the object it listens to do not keep each other alive). A
// handler that has gone away, or lacks the method, makes an event a no-op.
// Threads: Invoke may run on any thread and takes the interpreter lock;
// handler_ is written under the lock only.
class EventSink : public host::ComObject<host::IDispatch> {
  public:
    EventSink(const host::InterfaceInfo& events, py::object handlerRef)
        : events_(events), handlerRef_(std::move(handlerRef)) {}
    ~EventSink() override;

    const host::InterfaceInfo* GetTypeInfo() override { return &events_; }
    host::HRESULT GetIDsOfNames(const host::GUID&, const std::u16string* names, uint32_t count,
                                uint32_t, host::DISPID* ids) override;
    host::HRESULT Invoke(host::DISPID id, const host::GUID&, uint32_t, uint16_t flags,
                         host::DISPPARAMS* params, host::Variant* result,
                         host::EXCEPINFO* exception, uint32_t* argError) override;

  private:
    void* QueryExtra(const host::GUID& iid) override;

    const host::InterfaceInfo& events_;
    py::object handlerRef_;  // a weakref.ref; guarded by the interpreter lock
};

// An advised sink: closing (or destroying) it unadvises and releases the
// source. The sink itself is released last, after the source, so a
// component whose threads still hold the sink cannot see it freed.
class EventConnection {
  public:
    EventConnection(host::ComPtr<host::IUnknown> source, const host::GUID& iid, uint32_t cookie,
                    host::ComPtr<EventSink> sink)
        : source_(std::move(source)),
          iid_(iid),
          cookie_(cookie),
          sink_(std::move(sink)),
          owner_(platform::GetCurrentThreadId()) {
        Track(this);
    }
    EventConnection(const EventConnection&) = delete;
    EventConnection& operator=(const EventConnection&) = delete;
    ~EventConnection();

    // Connects `handler` to the default event interface of `object`; raises
    // AutomationError when the object has no events or refuses the sink.
    static std::unique_ptr<EventConnection> Connect(const host::ComPtr<host::IDispatch>& object,
                                                    py::handle handler);
    // Idempotent; the caller may hold the interpreter lock or not.
    void Close();
    // Gives up the connection without a call: the returned function
    // unadvises and releases.
    std::function<void()> TakeRelease();

  private:
    host::ComPtr<host::IUnknown> source_;
    host::GUID iid_;
    uint32_t cookie_ = 0;
    host::ComPtr<EventSink> sink_;
    const uint32_t owner_;  // the thread that connected
};

// What automation.Dispatch wraps: one reference to an object, and for an
// object made by DispatchWithEvents the connection of its handler (closed
// when the reference goes).
//
// An object belongs to the thread that wrapped it unless its class is
// registered with a threading model that lets any thread call it ("Both",
// "Free", "Neutral"): as the original client does for an apartment-model
// object, a call from another thread fails with RPC_E_WRONG_THREAD instead
// of reaching an object that does not expect it.
class ObjectRef {
  public:
    explicit ObjectRef(host::ComPtr<host::IDispatch> object);
    ObjectRef(const ObjectRef&) = delete;
    ObjectRef& operator=(const ObjectRef&) = delete;
    ~ObjectRef();

    // Another reference to the object, belonging where this one does.
    std::unique_ptr<ObjectRef> Clone() const;
    // The object, for a call; needs the interpreter lock. Once the exit
    // handler has begun, a thread other than the handler's stops here for
    // good (StopIfExiting). Raises AutomationError 91 once the object has
    // been released at the interpreter's exit, and RPC_E_WRONG_THREAD on a
    // thread other than its own.
    const host::ComPtr<host::IDispatch>& Object() const;
    // Runs `call(IDispatch*)` on the object with the interpreter lock
    // released, which the calling thread holds. The call holds a reference
    // of its own from start to end, since the exit handler may release this
    // one meanwhile; taken as Object() does (so refused as it refuses), and
    // released before the lock is taken back (its release may be the
    // object's teardown).
    template <class F>
    auto Call(F&& call) const {
        host::ComPtr<host::IDispatch> object = Object();
        return WithoutLock([&] {
            auto result = call(object.get());
            object.Reset();
            return result;
        });
    }
    // The object's identity (its IUnknown), from any thread; 0 once released.
    uintptr_t Identity() const;
    bool Released() const { return !object_; }
    // Gives up the object and its connection without a call: the returned
    // function releases them.
    std::function<void()> TakeRelease();
    void SetEvents(std::unique_ptr<EventConnection> events) { events_ = std::move(events); }

  private:
    ObjectRef(host::ComPtr<host::IDispatch> object, uint32_t owner, bool anyThread);

    host::ComPtr<host::IDispatch> object_;
    std::unique_ptr<EventConnection> events_;
    const uint32_t owner_;  // the thread that made the reference
    const bool anyThread_;  // any thread may call the object
};

// Releases every live object and connection and every deferred release.
// Called once, with the interpreter lock, when the interpreter exits.
void ReleaseEverything();

// Marks a call from a component into Python on the calling thread.
class CallbackScope {
  public:
    CallbackScope();
    ~CallbackScope();
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;
};

// Runs `release` now, or, inside a call from a component on a thread other
// than `owner`, hands it to `owner` (a platform thread id) for later.
void ReleaseOn(uint32_t owner, std::function<void()> release);
// Runs the releases handed to the calling thread, without the interpreter
// lock. Called at the start of every call into a component and by the
// pumps.
void ReleaseDeferred();

}  // namespace automation
