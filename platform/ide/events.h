// The environment's event sources, as its `Events` object hands them out:
// projects, components (of one project or of all), the controls of a designer
// and its selection (of one project and designer, or of all), and a command
// bar button's clicks.
//
// A listener implements the observer interface of a source (every method has
// a default that does nothing) and subscribes; the Subscription it gets back
// ends the subscription when destroyed or reset. Events are raised
// synchronously, in the order of subscribing; a listener may subscribe or
// unsubscribe (itself or others) while an event is raised, and one that
// leaves is not called again. A handler's failure is passed back to the
// environment: the action that raised the event returns the first failure
// once every listener has run.
//
// Threads: the environment's objects belong to the thread that made the
// environment (its user-interface thread) and take no locks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/result.h"

namespace ide {

class CommandBarControl;
class Designer;
class EventHub;
class VBComponent;
class VBControl;
class VBProject;

// Ends its subscription when destroyed or reset. Moveable, not copyable. The
// listener must outlive the subscription.
class Subscription {
  public:
    Subscription() = default;
    Subscription(std::weak_ptr<EventHub> hub, uint64_t id) : hub_(std::move(hub)), id_(id) {}
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    void Reset();
    bool Active() const;

  private:
    std::weak_ptr<EventHub> hub_;
    uint64_t id_ = 0;
};

struct VBProjectsEventsObserver {
    virtual platform::Status ItemAdded(VBProject&) { return {}; }
    virtual platform::Status ItemRemoved(VBProject&) { return {}; }
    virtual platform::Status ItemRenamed(VBProject&, std::u16string_view /*oldName*/) { return {}; }
    virtual platform::Status ItemActivated(VBProject&) { return {}; }

  protected:
    ~VBProjectsEventsObserver() = default;
};

struct VBComponentsEventsObserver {
    virtual platform::Status ItemAdded(VBComponent&) { return {}; }
    virtual platform::Status ItemRemoved(VBComponent&) { return {}; }
    virtual platform::Status ItemSelected(VBComponent&) { return {}; }
    virtual platform::Status ItemActivated(VBComponent&) { return {}; }

  protected:
    ~VBComponentsEventsObserver() = default;
};

// Controls placed on or taken off a designer, or renamed.
struct VBControlsEventsObserver {
    virtual platform::Status ItemAdded(VBControl&) { return {}; }
    virtual platform::Status ItemRemoved(VBControl&) { return {}; }
    virtual platform::Status ItemRenamed(VBControl&, std::u16string_view /*oldName*/,
                                         int16_t /*oldIndex*/) {
        return {};
    }

  protected:
    ~VBControlsEventsObserver() = default;
};

// Controls entering or leaving a designer's selection.
struct SelectedVBControlsEventsObserver {
    virtual platform::Status ItemAdded(VBControl&) { return {}; }
    virtual platform::Status ItemRemoved(VBControl&) { return {}; }

  protected:
    ~SelectedVBControlsEventsObserver() = default;
};

struct CommandBarEventsObserver {
    // `handled` and `cancelDefault` start false; a listener may set them.
    virtual platform::Status Click(CommandBarControl&, bool& /*handled*/, bool& /*cancelDefault*/) {
        return {};
    }

  protected:
    ~CommandBarEventsObserver() = default;
};

// A source: what a listener subscribes to. Sources are cheap handles; two
// sources with the same filter deliver the same events.
class VBProjectsEvents {
  public:
    explicit VBProjectsEvents(std::weak_ptr<EventHub> hub) : hub_(std::move(hub)) {}
    [[nodiscard]] Subscription Subscribe(VBProjectsEventsObserver& listener) const;

  private:
    std::weak_ptr<EventHub> hub_;
};

class VBComponentsEvents {
  public:
    // `project` null: the components of every project.
    VBComponentsEvents(std::weak_ptr<EventHub> hub, const VBProject* project)
        : hub_(std::move(hub)), project_(project) {}
    [[nodiscard]] Subscription Subscribe(VBComponentsEventsObserver& listener) const;

  private:
    std::weak_ptr<EventHub> hub_;
    const VBProject* project_;
};

class VBControlsEvents {
  public:
    // `project` and `designer` null: the controls of every designer.
    VBControlsEvents(std::weak_ptr<EventHub> hub, const VBProject* project,
                     const Designer* designer)
        : hub_(std::move(hub)), project_(project), designer_(designer) {}
    [[nodiscard]] Subscription Subscribe(VBControlsEventsObserver& listener) const;

  private:
    std::weak_ptr<EventHub> hub_;
    const VBProject* project_;
    const Designer* designer_;
};

class SelectedVBControlsEvents {
  public:
    // `project` and `designer` null: the selections of every designer.
    SelectedVBControlsEvents(std::weak_ptr<EventHub> hub, const VBProject* project,
                             const Designer* designer)
        : hub_(std::move(hub)), project_(project), designer_(designer) {}
    [[nodiscard]] Subscription Subscribe(SelectedVBControlsEventsObserver& listener) const;

  private:
    std::weak_ptr<EventHub> hub_;
    const VBProject* project_;
    const Designer* designer_;
};

class CommandBarEvents {
  public:
    CommandBarEvents(std::weak_ptr<EventHub> hub, const CommandBarControl& button)
        : hub_(std::move(hub)), button_(&button) {}
    [[nodiscard]] Subscription Subscribe(CommandBarEventsObserver& listener) const;

  private:
    std::weak_ptr<EventHub> hub_;
    const CommandBarControl* button_;
};

// The environment's `Events` object.
class Events {
  public:
    explicit Events(std::shared_ptr<EventHub> hub) : hub_(std::move(hub)) {}
    ide::VBProjectsEvents VBProjectsEvents() const { return ide::VBProjectsEvents(hub_); }
    ide::VBComponentsEvents VBComponentsEvents(const VBProject* project = nullptr) const {
        return ide::VBComponentsEvents(hub_, project);
    }
    ide::VBControlsEvents VBControlsEvents(const VBProject* project = nullptr,
                                           const Designer* designer = nullptr) const {
        return ide::VBControlsEvents(hub_, project, designer);
    }
    ide::SelectedVBControlsEvents SelectedVBControlsEvents(
        const VBProject* project = nullptr, const Designer* designer = nullptr) const {
        return ide::SelectedVBControlsEvents(hub_, project, designer);
    }
    ide::CommandBarEvents CommandBarEvents(const CommandBarControl& button) const {
        return ide::CommandBarEvents(hub_, button);
    }

  private:
    std::shared_ptr<EventHub> hub_;
};

}  // namespace ide
