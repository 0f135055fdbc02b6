// The event list document: its constituent controls, the listing of a
// control's event procedures and the handlers of the combo, the list, the
// timer, the resize and the keys.
#include "cuescope/event_list.h"

#include <vector>

#include "cuescope/addin_state.h"
#include "cuescope/list_item.h"
#include "platform/window.h"

namespace cuescope {

namespace {

// The gap between the document's edge and the combo and list (twips).
constexpr int32_t kMargin = 45;

// A null component and one without a designer give the same error, so callers may hand over a
// lookup's pointer unchecked; on success the designer is never null.
host::Result<ide::Designer*> DesignerOf(ide::VBComponent* component) {
    if (!component || !component->Designer()) return host::RuntimeError(host::kErrObjectNotSet);
    return component->Designer();
}

// A text from character position `from` (1-based) onwards, as the run
// time's Mid takes it: empty when the text is shorter.
std::u16string MidFrom(const std::u16string& text, size_t from) {
    // `from` must be at least 1, since `from - 1` is unsigned. Position 10 of "Command1_Click"
    // gives "Click"; position 15, just past its 14 characters, gives the empty text.
    return from <= text.size() ? text.substr(from - 1) : std::u16string();
}

}  // namespace

EventList::EventList() {
    runtime::Form& surface = Surface();
    // The three pointers are set here once and used without null checks by the other methods. This
    // class never deletes the controls behind them.
    combo_ = *surface.Add<runtime::ComboBox>(u"cmbControls");
    list_ = *surface.Add<runtime::ListBox>(u"lstTabIndex");
    timer_ = *surface.Add<runtime::Timer>(u"tmr");
    combo_->SetStyle(2);
    combo_->Move(kMargin, 0, surface.ScaleWidth() - 2 * kMargin, combo_->Height());
    // The list starts where the combo ends and fills the rest of the surface. On a surface 3600
    // twips wide both are 3600 - 90 = 3510 wide.
    list_->Move(kMargin, combo_->Height(), surface.ScaleWidth() - 2 * kMargin,
                surface.ScaleHeight() - combo_->Height());
    // Event handlers have no caller to report to, so the status each one returns is dropped here.
    // They are attached before the surface is loaded, so that no early event is missed.
    combo_->events.Click = [this] { (void)ComboClick(); };
    list_->events.Click = [this] { (void)ListClick(); };
    timer_->TimerEvent = [this] { (void)TimerTick(); };
    (void)timer_->SetInterval(kFallbackMs);
    // The keys reach the document before the control that has the focus.
    surface.SetKeyPreview(true);
    surface.events.KeyDown = [this](int16_t& keyCode, int16_t shift) { KeyDown(keyCode, shift); };
    // The document's window exists from its creation, so the timer runs.
    surface.Load();
}

// Besides returning the component, this stores it in the add-in's shared state, where ComboClick
// and ListClick read it later. The state holds it weakly, so it does not keep a removed component
// alive; with nothing selected the stored reference is emptied.
host::Result<ide::VBComponent*> EventList::TakeSelectedComponent() {
    host::Result<ide::Vbe*> vbe = Environment();
    if (!vbe) return vbe.error();
    ide::VBComponent* selected = (*vbe)->SelectedVBComponent();
    Addin().activeComponent =
        selected ? selected->weak_from_this() : std::weak_ptr<ide::VBComponent>();
    return selected;
}

void EventList::RefreshControls() {
    (void)RefreshControlsOrFail();
}

host::Status EventList::RefreshControlsOrFail() {
    host::Result<ide::VBComponent*> component = TakeSelectedComponent();
    if (!component) return component.error();
    // Both controls are emptied before the check for a missing component, so with nothing selected
    // the window shows no entries of the component shown before.
    combo_->Clear();
    list_->Clear();
    if (!*component) return host::RuntimeError(host::kErrObjectNotSet);
    std::u16string kind = KindName(static_cast<int32_t>((*component)->Type()));
    // The kind goes in ahead of the controls, so TimerTick's search for "Form" meets it before a
    // control named, say, "FormTitle".
    if (!kind.empty()) {
        if (host::Status added = combo_->AddItem(kind); !added) return added;
    }
    host::Result<ide::Designer*> designer = DesignerOf(*component);
    if (!designer) return designer.error();
    ide::VBControls& controls = (*designer)->VBControls();
    for (int32_t i = 1; i <= controls.Count(); ++i) {
        host::Result<std::shared_ptr<ide::VBControl>> control = Env(controls.Item(i));
        if (!control) return control.error();
        const std::u16string& name = (*control)->Name();
        if (combo_->FindString(name, -1) != -1) continue;
        if (host::Status added = combo_->AddItem(name); !added) return added;
    }
    return {};
}

host::Status EventList::ClearControls() {
    combo_->Clear();
    list_->Clear();
    return {};
}

void EventList::SetCombo() {
    (void)SetComboOrFail();
}

// Selecting the entry would normally run ComboClick, which changes the designer's selection. Here
// the selection already comes from the designer, so the click is suppressed and the list is
// refreshed directly.
host::Status EventList::SetComboOrFail() {
    host::Result<std::shared_ptr<ide::VBControl>> control = CurrentControl();
    if (!control) return control.error();
    int32_t found = combo_->FindString((*control)->Name(), -1);
    setting_ = true;
    host::Status selected = combo_->SetListIndex(found);
    // Reset before the status is looked at; otherwise one failed selection would leave ComboClick
    // ignoring every later click.
    setting_ = false;
    if (!selected) return selected;
    RefreshList();
    return {};
}

host::Status EventList::EnableTimer() {
    timer_->SetEnabled(true);
    return {};
}

host::Status EventList::DisableTimer() {
    timer_->SetEnabled(false);
    return {};
}

// Walks the code module with a search that wraps round at the end. Each hit is turned into its
// procedure's name, and the walk ends when nothing is found or the first procedure turns up again.
// `name` supplies the part before the underscore: a control's name for RefreshList, the kind for
// RefreshFormEvents.
template <class NameFn>
host::Status EventList::ListProcedures(NameFn name) {
    host::Result<ide::Vbe*> vbe = Environment();
    if (!vbe) return vbe.error();
    host::Result<bool> running = ProjectRunning(**vbe);
    if (!running) return running.error();
    // This comes before the list is cleared, so a running project leaves the entries as they are.
    if (*running) return {};
    list_->Clear();
    // With no selected component the list stays empty and the walk never starts; the dereferences
    // of `component` below rely on this check.
    if (!(*vbe)->ActiveVBProject() || !(*vbe)->SelectedVBComponent()) return {};
    host::Result<ide::VBComponent*> component = TakeSelectedComponent();
    if (!component) return component.error();
    if (!ide::HasDesigner((*component)->Type())) return {};
    ide::CodeModule& code = (*component)->CodeModule();
    ide::CodePosition position{1, 1, code.CountOfLines(), 1};
    // Remembers where the walk began. It is empty until the first hit, so a first hit that belongs
    // to no named procedure ends the listing at once.
    std::u16string first;
    for (;;) {
        host::Result<std::u16string> prefix = name(**component);
        if (!prefix) return prefix.error();
        // The search moves `position` to the line it found. The underscore is part of the text so
        // that "Sub Text1_" does not also match "Sub Text10_Click".
        host::Result<bool> found = Env(code.Find(u"Sub " + *prefix + u"_", position));
        if (!found) return found.error();
        if (!*found) return {};
        host::Result<std::u16string> procedure = Env(code.ProcOfLine(position.startLine, nullptr));
        if (!procedure) return procedure.error();
        if (*procedure == first) return {};
        if (first.empty()) first = *procedure;
        // Continues below the line just found; without this step the next search would meet the
        // same declaration and the listing would stop after one entry.
        position.startLine += 1;
        // Skips the prefix and its underscore: "Command1" has 8 characters, so "Command1_Click" is
        // taken from position 10, which leaves "Click".
        host::Status added = list_->AddItem(MidFrom(*procedure, prefix->size() + 2));
        if (!added) return added;
    }
}

void EventList::RefreshList() {
    (void)ListProcedures([](ide::VBComponent&) -> host::Result<std::u16string> {
        host::Result<std::shared_ptr<ide::VBControl>> control = CurrentControl();
        if (!control) return control.error();
        return (*control)->Name();
    });
}

void EventList::RefreshFormEvents() {
    (void)ListProcedures([](ide::VBComponent& component) -> host::Result<std::u16string> {
        std::u16string kind = KindName(static_cast<int32_t>(component.Type()));
        // A component without a kind name lists nothing: no procedure is
        // named after an empty kind.
        if (kind.empty()) return host::RuntimeError(host::kErrInvalidCall);
        return kind;
    });
}

// A kind name lists the designer's own procedures straight away. For a control's name only the
// designer's selection is changed, so that the chosen control is the one selected; the list is not
// touched here.
host::Status EventList::ComboClick() {
    if (setting_) return {};
    const std::u16string text = combo_->Text();
    if (IsKindName(text)) {
        RefreshFormEvents();
        return {};
    }
    ide::VBComponent* active = Addin().activeComponent.lock().get();
    host::Result<ide::Designer*> designer = DesignerOf(active);
    if (!designer) return designer.error();
    ide::SelectedVBControls& selected = (*designer)->SelectedVBControls();
    // The selection is copied first, because deselecting a control shrinks the very collection
    // that is being counted through by index.
    std::vector<std::shared_ptr<ide::VBControl>> previous;
    for (int32_t i = 1; i <= selected.Count(); ++i) {
        host::Result<std::shared_ptr<ide::VBControl>> control = Env(selected.Item(i));
        if (!control) return control.error();
        previous.push_back(*control);
    }
    for (const std::shared_ptr<ide::VBControl>& control : previous) {
        if (host::Status out = Env(control->SetInSelection(false)); !out) return out;
    }
    host::Result<std::shared_ptr<ide::VBControl>> chosen =
        Env((*designer)->VBControls().Item(std::u16string_view(text)));
    if (!chosen) return chosen.error();
    return Env((*chosen)->SetInSelection(true));
}

// Joins the combo's text and the entry back into the declaration's start: "Command1" and "Click"
// give "Sub Command1_Click". The component comes from the shared state, so one must have been
// taken earlier.
host::Status EventList::ListClick() {
    ide::VBComponent* active = Addin().activeComponent.lock().get();
    if (!active) return host::RuntimeError(host::kErrObjectNotSet);
    host::Result<std::u16string> entry = list_->List(list_->ListIndex());
    if (!entry) return entry.error();
    ide::CodeModule& code = active->CodeModule();
    ide::CodePosition position{1, 1, 1, 1};
    host::Result<bool> found = Env(code.Find(u"Sub " + combo_->Text() + u"_" + *entry, position));
    if (!found) return found.error();
    ide::CodePane& pane = code.CodePane();
    int32_t line = position.startLine + 1;
    if (host::Status s = Env(pane.SetSelection(line, 1, line, 1)); !s) return s;
    pane.Show();
    pane.Window().SetFocus();
    return {};
}

// Works as a one-shot: a tick that gets through switches the timer off, whether or not it changed
// the combo. An empty combo or a failure returns earlier and leaves the timer on, so the next tick
// tries again.
host::Status EventList::TimerTick() {
    if (combo_->ListCount() == 0) return {};
    host::Result<ide::VBComponent*> component = TakeSelectedComponent();
    if (!component) return component.error();
    if (*component) {
        host::Result<ide::Designer*> designer = DesignerOf(*component);
        if (!designer) return designer.error();
        if ((*designer)->SelectedVBControls().Count() == 0) {
            std::u16string kind = KindName(static_cast<int32_t>((*component)->Type()));
            // `setting_` is false here on purpose: the click that follows reaches ComboClick,
            // which sees a kind name and lists the designer's own procedures.
            if (host::Status s = combo_->SetListIndex(combo_->FindString(kind, -1)); !s) return s;
        }
    }
    timer_->SetEnabled(false);
    return {};
}

void EventList::Resize() {
    (void)ResizeOrFail();
}

host::Status EventList::ResizeOrFail() {
    runtime::Form& surface = Surface();
    // The list's left edge serves as the margin on both sides, so the constructor's placement is
    // kept: left 45 on a surface 3600 wide gives 3510.
    int32_t width = surface.ScaleWidth() - 2 * list_->Left();
    combo_->SetWidth(width);
    list_->SetWidth(width);
    list_->SetHeight(surface.ScaleHeight() - combo_->Height());
    return {};
}

void EventList::KeyDown(int16_t& keyCode, int16_t shift) {
    (void)ForwardAltKey(keyCode, shift);
}

host::Status EventList::ForwardAltKey(int16_t& keyCode, int16_t shift) {
    // The shift state must be Alt alone, so Alt+Shift+F stays with the document, as do digits and
    // function keys.
    if (shift != runtime::vbAltMask || keyCode < 'A' || keyCode > 'Z') return {};
    host::Result<ide::Vbe*> vbe = Environment();
    if (!vbe) return vbe.error();
    if ((*vbe)->DisplayModel() == 0) return {};
    platform::HWND top = TopWindow();
    // Posted before `keyCode` is zeroed, since the message carries its value. The context value
    // has bit 29 set, which marks a system key pressed while Alt is down.
    platform::PostMessage(top, platform::WM_SYSKEYDOWN, platform::WPARAM(keyCode), kAltHeldContext);
    // Zero consumes the key, so the control with the focus does not handle it as well.
    keyCode = 0;
    platform::SetFocus(top);
    return {};
}

platform::HWND EventList::TopWindow() {
    // A reference into the shared state, so the assignments below store the result there and later
    // calls return it without climbing the parents again.
    platform::HWND& top = Addin().topWindow;
    if (top) return top;
    // The document's window stands inside the tool window, so the search
    // starts there once the document is sited.
    top = parentWindow_ ? parentWindow_ : Surface().hWnd();
    while (platform::HWND parent = platform::GetParent(top)) top = parent;
    return top;
}

void EventList::ControlRemoved(host::ComPtr<host::IDispatch>&) {}

void EventList::ControlAdded(host::ComPtr<host::IDispatch>& ctl) {
    if (!ctl) return;
    host::Result<host::Variant> property =
        host::GetProperty(ctl.get(), u"Properties", {host::Variant(u"TabIndex")});
    if (!property) return;
    if (host::ComPtr<host::IDispatch> value = property->Dispatch())
        (void)host::GetProperty(value.get(), u"Value");
}

host::Status EventList::GetNameAndIndex(std::u16string& sListItem, std::u16string& sName,
                                        int16_t& nIndex) {
    // The namespace must be spelled out: an unqualified call would find this member and recurse
    // without end. "Text1(3) Click" gives "Text1" and 3.
    return cuescope::GetNameAndIndex(sListItem, sName, nIndex);
}

}  // namespace cuescope
