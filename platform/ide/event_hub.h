// The environment's list of event listeners, with their filters, and the
// raising of each event to the listeners it concerns. Only the model's own
// sources include this header.
//
// Threads: the environment's thread.
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/ide/events.h"

namespace ide {

class EventHub {
  public:
    using Listener = std::variant<VBProjectsEventsObserver*, VBComponentsEventsObserver*,
                                  VBControlsEventsObserver*, SelectedVBControlsEventsObserver*,
                                  CommandBarEventsObserver*>;
    // What a subscription listens to: null filters take everything.
    struct Filter {
        const VBProject* project = nullptr;
        const Designer* designer = nullptr;
        const CommandBarControl* button = nullptr;
    };

    uint64_t Add(Listener listener, Filter filter);
    void Remove(uint64_t id);
    bool Has(uint64_t id) const;

    platform::Status ProjectAdded(VBProject& project);
    platform::Status ProjectRemoved(VBProject& project);
    platform::Status ProjectRenamed(VBProject& project, std::u16string_view oldName);
    platform::Status ProjectActivated(VBProject& project);
    platform::Status ComponentAdded(VBComponent& component);
    platform::Status ComponentRemoved(VBComponent& component);
    platform::Status ComponentSelected(VBComponent& component);
    platform::Status ComponentActivated(VBComponent& component);
    platform::Status ControlAdded(VBControl& control);
    platform::Status ControlRemoved(VBControl& control);
    platform::Status ControlRenamed(VBControl& control, std::u16string_view oldName,
                                    int16_t oldIndex);
    platform::Status SelectionAdded(VBControl& control);
    platform::Status SelectionRemoved(VBControl& control);
    platform::Status ButtonClicked(CommandBarControl& button, bool& handled, bool& cancelDefault);

  private:
    struct Entry {
        uint64_t id;
        Listener listener;
        Filter filter;
    };
    // Calls `call(observer)` for each listener of type Observer whose filter
    // `accepts`, in the order of subscribing, skipping those that left
    // meanwhile; returns the first failure.
    template <class Observer, class Accepts, class Call>
    platform::Status Raise(Accepts accepts, Call call);

    std::vector<Entry> entries_;
    uint64_t nextId_ = 1;
};

}  // namespace ide
