// Projects, components, designers, controls and their properties.
#include "platform/ide/project.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "platform/ide/errors.h"
#include "platform/ide/event_hub.h"
#include "platform/ide/lookup.h"
#include "platform/ide/vbe.h"
#include "platform/text.h"

namespace ide {

namespace {

platform::Error Fail(long code, std::string message) {
    return {code, std::move(message)};
}

std::string Utf8(std::u16string_view text) {
    return platform::Utf16ToUtf8(text);
}

// The first failure of two steps, the second running regardless.
void KeepFirst(platform::Status& first, platform::Status next) {
    // Keeps the earlier failure when both steps fail, so callers can chain any number of steps and
    // still report the first.
    if (first && !next) first = std::move(next);
}

// Lets the environment forget a component that is going: its designer's
// selection is cleared and it stops being the selected component and the
// active code pane's. Gives the first failure a selection handler reported.
platform::Status ForgetComponent(Vbe& vbe, VBComponent& component) {
    platform::Status first;
    // Components without a designer have no selection to clear. Clearing goes through
    // SetInSelection, so listeners hear of each control that leaves.
    if (component.Designer()) first = component.Designer()->ClearSelection();
    if (vbe.SelectedVBComponent() == &component) vbe.SetSelectedVBComponent(nullptr);
    // A code pane is tied to its component only through its code module, hence the walk from pane
    // to module to parent.
    if (vbe.ActiveCodePane() && &vbe.ActiveCodePane()->CodeModule().Parent() == &component)
        vbe.SetActiveCodePane(nullptr);
    return first;
}

}  // namespace

// Type numbers 5 to 9, both included, get a designer; the VBComponent constructor leaves the
// designer null for others.
bool HasDesigner(ComponentType type) {
    return static_cast<int32_t>(type) >= 5 && static_cast<int32_t>(type) <= 9;
}

// --- properties ------------------------------------------------------------

platform::Status Property::SetValue(PropertyValue value) {
    Designer& designer = parent_.Parent();
    // Name and Index are checked against the other controls of the designer and announced as
    // renames; other properties are stored as given. A rejected value leaves the old one in place.
    if (platform::EqualsNoCase(name_, u"Name")) {
        auto* text = std::get_if<std::u16string>(&value);
        if (!text || text->empty()) return InvalidValue("Name must be a text");
        // A change of case alone, such as "cmd1" to "Cmd1", is stored without a uniqueness check
        // and raises no event, since names compare without regard to case.
        if (platform::EqualsNoCase(*text, parent_.Name())) {
            value_ = std::move(value);
            return {};
        }
        // No control needs excepting: the new name differs from this control's own, so the control
        // cannot clash with itself. An array element keeps its index, so renaming element 1 to
        // "Btn" needs "Btn" to have no element 1 and not to be a single control.
        if (!designer.NameFree(*text, parent_.Index(), nullptr))
            return InvalidValue("the name " + Utf8(*text) + " is in use");
        // Must be a copy taken before the assignment: Name() returns a reference into the stored
        // value, which the next line replaces.
        std::u16string oldName = parent_.Name();
        value_ = std::move(value);
        return designer.Parent().Collection().VBE().Hub()->ControlRenamed(parent_, oldName,
                                                                          parent_.Index());
    }
    if (platform::EqualsNoCase(name_, u"Index")) {
        auto* number = std::get_if<int32_t>(&value);
        // The upper bound is the largest int16_t, so the casts to int16_t here and in
        // VBControl::Index lose nothing. Index -1 marks a single control, 0 and above an array
        // element.
        if (!number || *number < -1 || *number > 32767)
            return InvalidValue("Index must be from -1 to 32767");
        int16_t oldIndex = parent_.Index();
        if (*number == oldIndex) return {};
        // The control itself is excepted because its own name matches. Otherwise turning a lone
        // control from -1 to 0 would fail, as NameFree would find the control's own index of -1
        // and call the name taken.
        if (!designer.NameFree(parent_.Name(), static_cast<int16_t>(*number), &parent_))
            return InvalidValue("the index is in use for " + Utf8(parent_.Name()));
        value_ = std::move(value);
        return designer.Parent().Collection().VBE().Hub()->ControlRenamed(parent_, parent_.Name(),
                                                                          oldIndex);
    }
    value_ = std::move(value);
    return {};
}

platform::Result<Property*> Properties::Item(int32_t index) const {
    return detail::AtIndex(items_, index);
}

platform::Result<Property*> Properties::Item(std::u16string_view name) const {
    return detail::ByName(items_, name, "property");
}

// --- controls --------------------------------------------------------------

VBControl::VBControl(Designer& designer, std::u16string progId, VBControl* container)
    : designer_(designer), progId_(std::move(progId)), container_(container) {}

// Relies on AddControl putting Name first and Index second in the list, and on SetValue accepting
// only a text for the one and a number for the other. Another order or type would make std::get
// throw.
const std::u16string& VBControl::Name() const {
    return std::get<std::u16string>(properties_.items_[0]->Value());
}

int16_t VBControl::Index() const {
    return static_cast<int16_t>(std::get<int32_t>(properties_.items_[1]->Value()));
}

platform::Status VBControl::SetInSelection(bool selected) {
    // Raises no event when nothing changes, and keeps a control from being listed twice in the
    // selection.
    if (selected == inSelection_) return {};
    // The flag and the list change before the event, so a handler that reads the selection sees
    // the new state.
    inSelection_ = selected;
    auto& selection = designer_.selection_;
    EventHub& hub = *designer_.Parent().Collection().VBE().Hub();
    if (selected) {
        selection.push_back(this);
        return hub.SelectionAdded(*this);
    }
    std::erase(selection, this);
    return hub.SelectionRemoved(*this);
}

int32_t VBControls::Count() const {
    return static_cast<int32_t>(designer_.controls_.size());
}

platform::Result<std::shared_ptr<VBControl>> VBControls::Item(int32_t index) const {
    return detail::AtIndex(designer_.controls_, index);
}

platform::Result<std::shared_ptr<VBControl>> VBControls::Item(std::u16string_view name) const {
    std::shared_ptr<VBControl> found;
    for (const auto& c : designer_.controls_) {
        if (!platform::EqualsNoCase(c->Name(), name)) continue;
        // A bare name must mean one single control. An element with index 0 or above is refused
        // with error 5 even when it is the array's only one; a name that matches nothing gives
        // error 9 below.
        if (found || c->Index() >= 0)
            return Fail(kErrInvalidCall, Utf8(name) + " is a control array; name an element");
        found = c;
    }
    if (!found) return Fail(kErrSubscriptOutOfRange, "No control named " + Utf8(name));
    return found;
}

int32_t SelectedVBControls::Count() const {
    return static_cast<int32_t>(designer_.selection_.size());
}

platform::Result<std::shared_ptr<VBControl>> SelectedVBControls::Item(int32_t index) const {
    if (auto bad = CheckIndex(index, static_cast<size_t>(Count())); !bad) return bad.error();
    // The selection holds plain pointers, so the shared pointer handed out has to come from the
    // control itself.
    return designer_.selection_[static_cast<size_t>(index - 1)]->shared_from_this();
}

// --- designer --------------------------------------------------------------

Designer::Designer(VBComponent& component)
    : component_(component), controlsView_(*this), selectedView_(*this) {}

Designer::~Designer() = default;

// Tells whether a control may take `name` with `index`, leaving `except` out of the comparison. If
// "Cmd" has elements 0 and 1, then index 2 is free, while 1 is taken and so is -1, which would
// make a single control beside an array.
bool Designer::NameFree(std::u16string_view name, int16_t index, const VBControl* except) const {
    for (const auto& c : controls_) {
        if (c.get() == except || !platform::EqualsNoCase(c->Name(), name)) continue;
        // One name is either one single control or the elements of one array.
        if (index < 0 || c->Index() < 0 || c->Index() == index) return false;
    }
    return true;
}

platform::Result<std::shared_ptr<VBControl>> Designer::AddControl(
    std::u16string_view progId, std::u16string_view name, int16_t index, VBControl* container,
    std::vector<std::pair<std::u16string, PropertyValue>> properties) {
    if (name.empty()) return Fail(kErrInvalidCall, "A control needs a name");
    // The container must be on this designer, because the new control is placed relative to it in
    // this designer's list.
    if (container && &container->Parent() != this)
        return Fail(kErrInvalidCall, "The container sits on another designer");
    // Only the lower bound needs a test, as int16_t cannot exceed 32767.
    if (index < -1) return InvalidValue("Index must be from -1 to 32767");
    if (!NameFree(name, index, nullptr))
        return Fail(kErrInvalidPropertyValue, index < 0
                                                  ? "The name " + Utf8(name) + " is in use"
                                                  : "The name " + Utf8(name) + " and index " +
                                                        std::to_string(index) + " are in use");
    auto control = std::make_shared<VBControl>(*this, std::u16string(progId), container);
    auto& items = control->properties_.items_;
    // Name and Index must be the first two items, in this order: VBControl::Name and Index read
    // them by position.
    items.push_back(std::make_unique<Property>(*control, u"Name", std::u16string(name)));
    items.push_back(std::make_unique<Property>(*control, u"Index", int32_t{index}));
    for (auto& [key, value] : properties) {
        // The `name` and `index` arguments have passed NameFree; values for them among the
        // properties would bypass that check, so they are skipped.
        if (platform::EqualsNoCase(key, u"Name") || platform::EqualsNoCase(key, u"Index")) continue;
        // A key given twice makes one property: "Caption" then "caption" keeps the first spelling
        // and position with the second value. The value is set directly, without SetValue.
        if (auto existing = control->properties_.Item(key)) {
            (*existing)->value_ = std::move(value);
            continue;
        }
        items.push_back(std::make_unique<Property>(*control, std::move(key), std::move(value)));
    }
    // After the container's last control (or at the end for the designer).
    auto at = controls_.end();
    if (container) {
        auto it = std::find_if(controls_.begin(), controls_.end(),
                               [&](const auto& c) { return c.get() == container; });
        assert(it != controls_.end() && "a container of this designer is in its list");
        // Steps over the container and then everything nested in it, at any depth. With Frame, A
        // (in Frame), B in the list, a new control C in Frame goes before B, giving Frame, A, C,
        // B. A container thus stands before its contents, which RemoveControl relies on.
        ++it;
        while (it != controls_.end() && Contains(*container, **it)) ++it;
        at = it;
    }
    // The control is complete and in the list before its event is raised, so listeners can read
    // its properties and find it by name.
    controls_.insert(at, control);
    (void)component_.Collection().VBE().Hub()->ControlAdded(*control);
    return control;
}

// Follows the chain of containers upwards from `inner`, so it finds nesting at any depth. A
// control does not contain itself.
bool Designer::Contains(const VBControl& outer, const VBControl& inner) {
    for (VBControl* c = inner.Container(); c; c = c->Container()) {
        if (c == &outer) return true;
    }
    return false;
}

platform::Status Designer::RemoveControl(VBControl& control) {
    if (&control.Parent() != this)
        return Fail(kErrInvalidCall, "The control sits on another designer");
    // Shared pointers keep the control and its nested controls alive after they leave the list,
    // until the removal events have run.
    std::vector<std::shared_ptr<VBControl>> going;
    for (const auto& c : controls_) {
        if (c.get() == &control || Contains(control, *c)) going.push_back(c);
    }
    platform::Status first;
    // Controls leave the selection while still on the designer, so selection listeners are told
    // before anything is taken off.
    for (const auto& c : going) KeepFirst(first, c->SetInSelection(false));
    std::erase_if(controls_, [&](const auto& c) {
        return std::find(going.begin(), going.end(), c) != going.end();
    });
    EventHub& hub = *component_.Collection().VBE().Hub();
    // Backwards, because containers stand before their contents in the list: the innermost
    // controls are reported before the control that holds them. The whole group has left the list
    // by then.
    for (auto it = going.rbegin(); it != going.rend(); ++it)
        KeepFirst(first, hub.ControlRemoved(**it));
    return first;
}

platform::Status Designer::ClickControl(VBControl& control) {
    if (&control.Parent() != this)
        return Fail(kErrInvalidCall, "The control sits on another designer");
    platform::Status first;
    // Copy: leaving the selection changes it.
    std::vector<VBControl*> others = selection_;
    for (VBControl* c : others) {
        // The others leave first and the clicked control joins last. With A and B selected, a
        // click on B reports A leaving and nothing for B, which keeps its place.
        if (c != &control) KeepFirst(first, c->SetInSelection(false));
    }
    KeepFirst(first, control.SetInSelection(true));
    return first;
}

platform::Status Designer::ClearSelection() {
    platform::Status first;
    std::vector<VBControl*> others = selection_;
    // Walks a copy, since each SetInSelection(false) erases from `selection_`.
    for (VBControl* c : others) KeepFirst(first, c->SetInSelection(false));
    return first;
}

// --- components ------------------------------------------------------------

VBComponent::VBComponent(VBProject& project, ComponentType type, std::u16string name)
    : project_(project),
      type_(type),
      name_(std::move(name)),
      designer_(HasDesigner(type) ? std::make_unique<ide::Designer>(*this) : nullptr),
      code_(std::make_unique<ide::CodeModule>(*this, std::vector<std::u16string>{})) {}

VBComponent::~VBComponent() = default;

platform::Status VBComponent::Select() {
    Vbe& vbe = project_.VBE();
    platform::Status first;
    // ProjectActivated is raised only when the active project really changes, and before the
    // component is selected. ComponentSelected follows in either case, even if this component was
    // selected already.
    if (vbe.ActiveVBProject() != &project_) {
        vbe.SetActiveVBProject(&project_);
        first = vbe.Hub()->ProjectActivated(project_);
    }
    vbe.SetSelectedVBComponent(this);
    KeepFirst(first, vbe.Hub()->ComponentSelected(*this));
    return first;
}

platform::Status VBComponent::Activate() {
    // Selecting comes first, so activation listeners find the component selected and its project
    // active. A failing selection handler does not stop the activation event.
    platform::Status first = Select();
    KeepFirst(first, project_.VBE().Hub()->ComponentActivated(*this));
    return first;
}

int32_t VBComponents::Count() const {
    return static_cast<int32_t>(project_.list_.size());
}

platform::Result<std::shared_ptr<VBComponent>> VBComponents::Item(int32_t index) const {
    return detail::AtIndex(project_.list_, index);
}

platform::Result<std::shared_ptr<VBComponent>> VBComponents::Item(std::u16string_view name) const {
    return detail::ByName(project_.list_, name, "component");
}

platform::Result<std::shared_ptr<VBComponent>> VBComponents::Add(
    ComponentType type, std::u16string_view name, std::vector<std::u16string> lines) {
    if (name.empty()) return Fail(kErrInvalidCall, "A component needs a name");
    // The lookup ignores case, so "form1" is refused when "Form1" exists. A Result tests true when
    // it holds an item, which here means the name is taken.
    if (Item(name)) return Fail(kErrInvalidCall, "The project has a component named " + Utf8(name));
    auto component = std::make_shared<VBComponent>(project_, type, std::u16string(name));
    // The code is filled in before the component is listed and announced, so listeners to
    // ComponentAdded see its lines.
    component->CodeModule().SetLines(std::move(lines));
    project_.list_.push_back(component);
    (void)project_.VBE().Hub()->ComponentAdded(*component);
    return component;
}

platform::Status VBComponents::Remove(VBComponent& component) {
    if (&component.Collection() != &project_)
        return Fail(kErrInvalidCall, "The component belongs to another project");
    Vbe& vbe = project_.VBE();
    // Runs while the component is still in the project's list, so handlers of the cleared
    // selection can still find it there.
    platform::Status first = ForgetComponent(vbe, component);
    // The list may hold the last shared pointer; this one keeps the component alive for the event
    // after the erase.
    auto keep = component.shared_from_this();
    std::erase(project_.list_, keep);
    KeepFirst(first, vbe.Hub()->ComponentRemoved(component));
    return first;
}

// --- projects --------------------------------------------------------------

VBProject::VBProject(Vbe& vbe, std::u16string name)
    : vbe_(vbe), name_(std::move(name)), components_(*this) {}

VBProject::~VBProject() = default;

platform::Status VBProject::SetName(std::u16string_view name) {
    if (name.empty()) return Fail(kErrInvalidCall, "A project needs a name");
    // The new name is in place before the event, so the old one travels as an argument. Giving the
    // same name again still raises the event, and a name used by another project is not refused; a
    // lookup by name then gives the first match.
    std::u16string oldName = std::exchange(name_, std::u16string(name));
    return vbe_.Hub()->ProjectRenamed(*this, oldName);
}

int32_t VBProjects::Count() const {
    return static_cast<int32_t>(list_.size());
}

platform::Result<std::shared_ptr<VBProject>> VBProjects::Item(int32_t index) const {
    return detail::AtIndex(list_, index);
}

platform::Result<std::shared_ptr<VBProject>> VBProjects::Item(std::u16string_view name) const {
    return detail::ByName(list_, name, "project");
}

platform::Result<std::shared_ptr<VBProject>> VBProjects::Add(std::u16string_view name) {
    if (name.empty()) return Fail(kErrInvalidCall, "A project needs a name");
    auto project = std::make_shared<VBProject>(vbe_, std::u16string(name));
    list_.push_back(project);
    // The new project becomes the active one before ProjectAdded is raised, so listeners already
    // see it as active. No separate ProjectActivated event is raised here.
    vbe_.SetActiveVBProject(project.get());
    (void)vbe_.Hub()->ProjectAdded(*project);
    return project;
}

platform::Status VBProjects::Remove(VBProject& project) {
    auto it = std::find_if(list_.begin(), list_.end(),
                           [&](const auto& p) { return p.get() == &project; });
    if (it == list_.end())
        return Fail(kErrInvalidCall, "The project belongs to another environment");
    // Keeps the project alive after it leaves the list, because ProjectRemoved still passes it to
    // listeners.
    auto keep = *it;
    platform::Status first;
    // Selections, the selected component and the active code pane are cleared, but the components
    // stay in the project's own list and no ComponentRemoved events are raised for them.
    for (int32_t i = project.VBComponents().Count(); i >= 1; --i)
        KeepFirst(first, ForgetComponent(vbe_, **project.VBComponents().Item(i)));
    list_.erase(it);
    // Only the removal of the active project changes which one is active: the first remaining
    // project takes over, or none when the list is empty. This happens before ProjectRemoved, so
    // listeners do not find the removed project active.
    if (vbe_.ActiveVBProject() == &project)
        vbe_.SetActiveVBProject(list_.empty() ? nullptr : list_.front().get());
    KeepFirst(first, vbe_.Hub()->ProjectRemoved(project));
    return first;
}

}  // namespace ide
