// Connection points and event sinks: how a component raises events to the
// host.
//
// A host finds a component's connection point for an event interface and
// advises it with its sink; the component raises an event by calling Invoke
// on every connected sink in turn, synchronously, with the arguments last
// first, and reads by-reference arguments back afterwards.
//
// Threads: ConnectionPoint may be advised, unadvised and fired from any
// thread. Its mutex guards the sink list; events are delivered outside the
// lock to a snapshot of the list, so a sink may unadvise from its handler.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <vector>

#include "host/dispatch.h"

namespace host {

extern const GUID IID_IConnectionPoint;
extern const GUID IID_IConnectionPointContainer;

struct IConnectionPoint : IUnknown {
    static const GUID& Iid() { return IID_IConnectionPoint; }
    virtual HRESULT GetConnectionInterface(GUID* iid) = 0;
    // Connects `sink` (queried for the event interface); the cookie names the
    // connection for Unadvise.
    virtual HRESULT Advise(IUnknown* sink, uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(uint32_t cookie) = 0;

  protected:
    ~IConnectionPoint() = default;
};

struct IConnectionPointContainer : IUnknown {
    static const GUID& Iid() { return IID_IConnectionPointContainer; }
    virtual HRESULT FindConnectionPoint(const GUID& iid, IConnectionPoint** point) = 0;

  protected:
    ~IConnectionPointContainer() = default;
};

// A connection point for one event interface, holding up to `maxSinks`
// sinks (0: no limit). Advise fails with CONNECT_E_CANNOTCONNECT when the
// sink lacks the event interface (and IDispatch), CONNECT_E_ADVISELIMIT when
// full; Unadvise with an unknown cookie fails with CONNECT_E_NOCONNECTION.
class ConnectionPoint : public ComObject<IConnectionPoint> {
  public:
    explicit ConnectionPoint(const InterfaceInfo& events, size_t maxSinks = 0)
        : events_(events), maxSinks_(maxSinks) {}

    HRESULT GetConnectionInterface(GUID* iid) override;
    HRESULT Advise(IUnknown* sink, uint32_t* cookie) override;
    HRESULT Unadvise(uint32_t cookie) override;

    const InterfaceInfo& Events() const { return events_; }
    std::vector<ComPtr<IDispatch>> Sinks() const;
    // Raises event `id` on every sink; `args` in declared order, by-reference
    // ones as Variant::ByRef(&local). Sink failures are ignored, as the
    // raising component cannot act on them.
    void Fire(DISPID id, std::span<Variant> args) const;
    void DisconnectAll();

  private:
    const InterfaceInfo& events_;
    const size_t maxSinks_;
    mutable std::mutex mutex_;
    std::map<uint32_t, ComPtr<IDispatch>> sinks_;  // guarded by mutex_
    uint32_t nextCookie_ = 1;                      // guarded by mutex_
};

// FindConnectionPoint of an object with the one connection point `point`:
// it for its event interface's identifier (a new reference in *out),
// CONNECT_E_NOCONNECTION for any other, E_POINTER without `out`.
HRESULT FindOwnConnectionPoint(ConnectionPoint& point, const GUID& iid, IConnectionPoint** out);

// Calls `sink` with an event: the automation call a component makes for one
// event, for a sink it holds itself.
HRESULT FireEvent(IDispatch* sink, DISPID id, std::span<Variant> args);

// A sink written in C++: handlers per event, each getting the arguments in
// declared order (by-reference ones can be written with AssignThrough).
// Answers the event interface's identifier, so it can be advised.
class EventSink : public ComObject<IDispatch> {
  public:
    using Handler = std::function<void(std::span<Variant> args)>;

    explicit EventSink(const InterfaceInfo& events) : events_(events) {}
    // Handles the event of that name; aborts on a name the interface lacks.
    EventSink& On(std::u16string_view event, Handler handler);

    const InterfaceInfo* GetTypeInfo() override { return &events_; }
    HRESULT GetIDsOfNames(const GUID&, const std::u16string* names, uint32_t count, uint32_t,
                          DISPID* ids) override;
    HRESULT Invoke(DISPID id, const GUID&, uint32_t, uint16_t flags, DISPPARAMS* params,
                   Variant* result, EXCEPINFO* exception, uint32_t* argError) override;

  private:
    void* QueryExtra(const GUID& iid) override;

    const InterfaceInfo& events_;
    std::map<DISPID, Handler> handlers_;  // set up before the sink is advised
};

// Connects a sink to `source`'s connection point for `events`; the cookie, or
// the failure status.
Result<uint32_t> Advise(IUnknown* source, const GUID& events, IUnknown* sink);
Status Unadvise(IUnknown* source, const GUID& events, uint32_t cookie);

}  // namespace host
