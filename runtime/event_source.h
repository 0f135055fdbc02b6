// The connection point of a user control's default event interface: what a
// control's FindConnectionPoint answers and what it raises its events
// through.
//
//     class Pick : public UserControl<Pick, host::IConnectionPointContainer> {
//         HRESULT FindConnectionPoint(const host::GUID& iid, host::IConnectionPoint** p) override {
//             return events_.Find(iid, p);
//         }
//         EventSource events_{Events()};
//     };
//
// Threads: as host::ConnectionPoint (any thread; events are raised on the
// caller's).
#pragma once

#include <span>

#include "host/events.h"

namespace runtime {

class EventSource {
  public:
    explicit EventSource(const host::InterfaceInfo& events)
        : point_(host::MakeObject<host::ConnectionPoint>(events)) {}
    ~EventSource() { point_->DisconnectAll(); }
    EventSource(const EventSource&) = delete;
    EventSource& operator=(const EventSource&) = delete;

    // The connection point for `iid`: CONNECT_E_NOCONNECTION for any other
    // interface than the events', E_POINTER without `point`.
    host::HRESULT Find(const host::GUID& iid, host::IConnectionPoint** point) {
        if (!point) return host::E_POINTER;
        *point = nullptr;
        if (iid != point_->Events().iid) return host::CONNECT_E_NOCONNECTION;
        point_->AddRef();
        *point = point_.get();
        return host::S_OK;
    }
    // Raises event `id` to every sink; by-reference arguments as
    // Variant::ByRef(&local), read back after the call.
    void Fire(host::DISPID id, std::span<host::Variant> args = {}) const { point_->Fire(id, args); }

  private:
    host::ComPtr<host::ConnectionPoint> point_;
};

}  // namespace runtime
