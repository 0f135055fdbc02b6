// The environment's event sources and the raising of their events.
#include "platform/ide/events.h"

#include <algorithm>

#include "platform/ide/event_hub.h"
#include "platform/ide/vbe.h"

namespace ide {

// Leaves `other` with id 0, so its destructor's Reset returns early and does not remove the entry
// that now belongs to this object.
Subscription::Subscription(Subscription&& other) noexcept
    : hub_(std::move(other.hub_)), id_(std::exchange(other.id_, 0)) {}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
    // Without this test, a self-move would run Reset and end the very subscription it is meant to
    // keep.
    if (this != &other) {
        // Ends the subscription held so far before taking the new one; otherwise its id would be
        // lost and the old listener would stay in the hub.
        Reset();
        hub_ = std::move(other.hub_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void Subscription::Reset() {
    // Id 0 means no subscription: the hub numbers from 1. It also makes a second Reset do nothing.
    if (id_ == 0) return;
    // The hub is held weakly, so it may be gone already; then its entries went with it and only
    // the local state needs clearing.
    if (auto hub = hub_.lock()) hub->Remove(id_);
    hub_.reset();
    id_ = 0;
}

bool Subscription::Active() const {
    auto hub = hub_.lock();
    // False for an empty or moved-from subscription, for one whose hub has ended, and for an id
    // the hub no longer lists.
    return hub && hub->Has(id_);
}

namespace {

// A subscription to a hub that may be gone (the environment ended): an
// inactive one.
Subscription SubscribeTo(const std::weak_ptr<EventHub>& weak, EventHub::Listener listener,
                         EventHub::Filter filter) {
    auto hub = weak.lock();
    if (!hub) return {};
    // The Subscription stores the hub as a weak pointer, so an outstanding subscription does not
    // keep the hub alive.
    return Subscription(hub, hub->Add(listener, filter));
}

// Compares by address, not by name, so a renamed project still matches its filter.
bool InProject(const VBProject* filter, const VBProject& project) {
    return !filter || filter == &project;
}

// Reaches the project through the control's designer and component. Both filters must accept: with
// only `designer` set, the project test passes and the designer alone decides.
bool OnDesigner(const EventHub::Filter& filter, const VBControl& control) {
    const Designer& designer = control.Parent();
    return InProject(filter.project, designer.Parent().Collection()) &&
           (!filter.designer || filter.designer == &designer);
}

}  // namespace

Subscription VBProjectsEvents::Subscribe(VBProjectsEventsObserver& listener) const {
    return SubscribeTo(hub_, &listener, {});
}

Subscription VBComponentsEvents::Subscribe(VBComponentsEventsObserver& listener) const {
    return SubscribeTo(hub_, &listener, {.project = project_});
}

Subscription VBControlsEvents::Subscribe(VBControlsEventsObserver& listener) const {
    return SubscribeTo(hub_, &listener, {.project = project_, .designer = designer_});
}

Subscription SelectedVBControlsEvents::Subscribe(SelectedVBControlsEventsObserver& listener) const {
    return SubscribeTo(hub_, &listener, {.project = project_, .designer = designer_});
}

Subscription CommandBarEvents::Subscribe(CommandBarEventsObserver& listener) const {
    return SubscribeTo(hub_, &listener, {.button = button_});
}

uint64_t EventHub::Add(Listener listener, Filter filter) {
    // New entries go at the end, and Raise walks the list from the front; this is what gives the
    // order of subscribing.
    entries_.push_back({nextId_, listener, filter});
    // Ids only grow and are not reused after Remove, so an id kept by Raise or a Subscription
    // cannot come to mean a later listener.
    return nextId_++;
}

void EventHub::Remove(uint64_t id) {
    // An id that is no longer listed removes nothing.
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

bool EventHub::Has(uint64_t id) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [id](const Entry& e) { return e.id == id; });
}

template <class Observer, class Accepts, class Call>
platform::Status EventHub::Raise(Accepts accepts, Call call) {
    // Listeners may come and go while the event is raised: walk the ids of
    // those present now and look each up again before calling it.
    std::vector<uint64_t> ids;
    // The variant's type picks the kind of listener, and filters are judged once, before the first
    // call. With ids 1, 2 and 3 collected, if listener 1 removes 2 and adds 4, then 1 and 3 are
    // called and 4 waits for the next event.
    for (const Entry& e : entries_) {
        if (std::holds_alternative<Observer*>(e.listener) && accepts(e.filter)) ids.push_back(e.id);
    }
    platform::Status first;
    for (uint64_t id : ids) {
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [id](const Entry& e) { return e.id == id; });
        if (it == entries_.end()) continue;
        // `it` must not be used after this call: a handler that subscribes or unsubscribes changes
        // `entries_` and may invalidate it.
        platform::Status status = call(*std::get<Observer*>(it->listener));
        // A Status tests true while it holds no failure, so only the first failure is stored; the
        // loop goes on to the remaining listeners.
        if (!status && first) first = std::move(status);
    }
    return first;
}

platform::Status EventHub::ProjectAdded(VBProject& project) {
    return Raise<VBProjectsEventsObserver>([](const Filter&) { return true; },
                                           [&](auto& o) { return o.ItemAdded(project); });
}

platform::Status EventHub::ProjectRemoved(VBProject& project) {
    return Raise<VBProjectsEventsObserver>([](const Filter&) { return true; },
                                           [&](auto& o) { return o.ItemRemoved(project); });
}

platform::Status EventHub::ProjectRenamed(VBProject& project, std::u16string_view oldName) {
    return Raise<VBProjectsEventsObserver>(
        [](const Filter&) { return true; },
        [&](auto& o) { return o.ItemRenamed(project, oldName); });
}

platform::Status EventHub::ProjectActivated(VBProject& project) {
    return Raise<VBProjectsEventsObserver>([](const Filter&) { return true; },
                                           [&](auto& o) { return o.ItemActivated(project); });
}

platform::Status EventHub::ComponentAdded(VBComponent& component) {
    return Raise<VBComponentsEventsObserver>(
        [&](const Filter& f) { return InProject(f.project, component.Collection()); },
        [&](auto& o) { return o.ItemAdded(component); });
}

platform::Status EventHub::ComponentRemoved(VBComponent& component) {
    // The component still refers to its project after leaving the project's list, so the filter
    // works although VBComponents::Remove raises this after the erase.
    return Raise<VBComponentsEventsObserver>(
        [&](const Filter& f) { return InProject(f.project, component.Collection()); },
        [&](auto& o) { return o.ItemRemoved(component); });
}

platform::Status EventHub::ComponentSelected(VBComponent& component) {
    return Raise<VBComponentsEventsObserver>(
        [&](const Filter& f) { return InProject(f.project, component.Collection()); },
        [&](auto& o) { return o.ItemSelected(component); });
}

platform::Status EventHub::ComponentActivated(VBComponent& component) {
    return Raise<VBComponentsEventsObserver>(
        [&](const Filter& f) { return InProject(f.project, component.Collection()); },
        [&](auto& o) { return o.ItemActivated(component); });
}

platform::Status EventHub::ControlAdded(VBControl& control) {
    return Raise<VBControlsEventsObserver>([&](const Filter& f) { return OnDesigner(f, control); },
                                           [&](auto& o) { return o.ItemAdded(control); });
}

platform::Status EventHub::ControlRemoved(VBControl& control) {
    return Raise<VBControlsEventsObserver>([&](const Filter& f) { return OnDesigner(f, control); },
                                           [&](auto& o) { return o.ItemRemoved(control); });
}

platform::Status EventHub::ControlRenamed(VBControl& control, std::u16string_view oldName,
                                          int16_t oldIndex) {
    // The control already carries its new name and index here. A name change passes the unchanged
    // index as `oldIndex`, and an index change passes the unchanged name as `oldName`.
    return Raise<VBControlsEventsObserver>(
        [&](const Filter& f) { return OnDesigner(f, control); },
        [&](auto& o) { return o.ItemRenamed(control, oldName, oldIndex); });
}

platform::Status EventHub::SelectionAdded(VBControl& control) {
    // The observer type is what keeps this apart from ControlAdded: both call a method named
    // ItemAdded with a control.
    return Raise<SelectedVBControlsEventsObserver>(
        [&](const Filter& f) { return OnDesigner(f, control); },
        [&](auto& o) { return o.ItemAdded(control); });
}

platform::Status EventHub::SelectionRemoved(VBControl& control) {
    return Raise<SelectedVBControlsEventsObserver>(
        [&](const Filter& f) { return OnDesigner(f, control); },
        [&](auto& o) { return o.ItemRemoved(control); });
}

platform::Status EventHub::ButtonClicked(CommandBarControl& button, bool& handled,
                                         bool& cancelDefault) {
    // Unlike the project and designer filters, a null button matches nothing here;
    // CommandBarEvents sets one from a reference. The two flags go by reference from listener to
    // listener, so a later one sees what an earlier one set.
    return Raise<CommandBarEventsObserver>(
        [&](const Filter& f) { return f.button == &button; },
        [&](auto& o) { return o.Click(button, handled, cancelDefault); });
}

}  // namespace ide
