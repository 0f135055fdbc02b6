// The creatable form and its controls collection.
#include "runtime/form_class.h"

#include <array>
#include <type_traits>

#include "host/classes.h"
#include "platform/text.h"
#include "runtime/extender.h"
#include "runtime/form_loader.h"
#include "runtime/hosted.h"

namespace runtime {

using host::Arg;
using host::ComPtr;
using host::IDispatch;
using host::Variant;

namespace {

// Clients find an interface by its id, so each one must stay fixed once a client has been built
// against it, and no two may be equal.
const host::GUID kIid = host::Guid("{6E6D1CB0-3B1F-4F0E-9A57-2C1D3E4F5A70}");
const host::GUID kEventsIid = host::Guid("{6E6D1CB1-3B1F-4F0E-9A57-2C1D3E4F5A71}");
const host::GUID kControlsIid = host::Guid("{6E6D1CB2-3B1F-4F0E-9A57-2C1D3E4F5A72}");

// The ids count up from 1, so kEvMouseMove is 11. HookEvents fires with them and Events()
// publishes them; a new one belongs at the end, since one put in the middle would renumber those
// after it and connected clients would take one event for another.
enum : host::DISPID {
    kEvLoad = 1,
    kEvActivate,
    kEvResize,
    kEvClick,
    kEvQueryUnload,
    kEvUnload,
    kEvKeyDown,
    kEvKeyPress,
    kEvMouseDown,
    kEvMouseUp,
    kEvMouseMove,
};

// The control behind an automation object of this run time's controls.
Control* ControlOf(IDispatch* object) {
    // The cast gives null both for a null object and for an object that is not a ControlObject, so
    // callers need just one null test to turn down a wrong argument.
    auto* extender = dynamic_cast<ControlObject*>(object);
    return extender ? extender->control() : nullptr;
}

// An event argument as the event passes it: by reference for a parameter
// the handler may change (`A` an lvalue reference), by value otherwise.
template <class A>
Variant EventArg(std::remove_reference_t<A>& a) {
    // A cannot be deduced from the parameter, so callers must name it, as in EventArg<A>(a). For
    // QueryUnload, A is int16_t& for cancel, which gives a variant pointing at the raiser's own
    // variable, and int16_t for unloadMode, which gives a copy.
    if constexpr (std::is_lvalue_reference_v<A>) {
        return Variant::ByRef(&a);
    } else {
        return Variant(a);
    }
}

host::AutomationError FormGone() {
    return host::RuntimeError(host::kErrObjectNotSet);
}

// The form an object of this file stands for, or error 91 once it is gone.
host::Result<Form*> Live(Form* form) {
    if (!form) return FormGone();
    return form;
}

}  // namespace

const host::GUID FormClass::kClsid = host::Guid("{6E6D1CB3-3B1F-4F0E-9A57-2C1D3E4F5A73}");

// A null form makes the other constructor create a form that this object owns; this is the path
// for an object created without an existing form.
FormClass::FormClass() : FormClass(nullptr) {}

// The initializers build on one another: form_ reads owned_, and controls_ reads form_. Members
// are initialized in the order the class declares them, so the declarations must keep this order.
// For a form passed in, owned_ stays null and the form's lifetime is not this object's business.
FormClass::FormClass(Form* form)
    : owned_(form ? nullptr : std::make_unique<Form>()),
      form_(form ? form : owned_.get()),
      events_(host::MakeObject<host::ConnectionPoint>(Events())),
      controls_(host::MakeObject<FormControls>(form_)) {
    // The back pointer lets Form::Object() hand out this object instead of making a second one for
    // the same form.
    if (owned_) owned_->object_ = this;
    HookEvents();
}

FormClass::~FormClass() {
    // The body runs before the members are destroyed, so an owned form still exists here.
    // Listeners are cut off first, so that nothing raised during the rest of the teardown reaches
    // them.
    events_->DisconnectAll();
    // A client may still hold a reference to the collection after this object has gone, so the
    // collection must let go of the form now.
    controls_->Detach();
    if (owned_) {
        owned_->object_ = nullptr;
        // The hooked handlers hold a plain pointer to this object. Emptying the slots keeps the
        // form, which is destroyed after this body, from calling into an object that is already
        // half gone.
        owned_->events = {};
    }
}

void FormClass::Detach() {
    // Clients may keep their references longer than the form lives. With form_ null, the members
    // that check it answer error 91 instead of touching a dead form.
    form_ = nullptr;
    controls_->Detach();
}

void FormClass::HookEvents() {
    // Each handler a C++ host set before keeps running first; then the event
    // fires with the handler's arguments, by reference where the handler may
    // change them.
    auto chain = [this]<class... A>(std::function<void(A...)>& slot, host::DISPID id) {
        // The old handler is moved into the new one before the slot is overwritten, so it is kept
        // and not lost. A later plain assignment to the slot would replace this wrapper, and the
        // event would stop firing, so C++ handlers must be set before the object is made, or must
        // chain in the same way.
        slot = [previous = std::move(slot), this, id](A... a) {
            // For a reference parameter, the old handler and the event work on the same variable:
            // if the old handler sets cancel to 1, listeners see 1 and may still change it, and
            // whoever raised the event reads the final value.
            if (previous) previous(a...);
            std::array<Variant, sizeof...(A)> args = {EventArg<A>(a)...};
            Fire(id, args);
        };
    };
    // FormEvents::Paint is the one slot not chained: it has no event id and stays for C++ hosts
    // only.
    FormEvents& e = form_->events;
    chain(e.Load, kEvLoad);
    chain(e.Activate, kEvActivate);
    chain(e.Resize, kEvResize);
    chain(e.Click, kEvClick);
    chain(e.QueryUnload, kEvQueryUnload);
    chain(e.Unload, kEvUnload);
    chain(e.KeyDown, kEvKeyDown);
    chain(e.KeyPress, kEvKeyPress);
    chain(e.MouseDown, kEvMouseDown);
    chain(e.MouseUp, kEvMouseUp);
    chain(e.MouseMove, kEvMouseMove);
}

void FormClass::Fire(host::DISPID id, std::span<Variant> args) {
    events_->Fire(id, args);
}

host::HRESULT FormClass::FindConnectionPoint(const host::GUID& iid,
                                             host::IConnectionPoint** point) {
    return host::FindOwnConnectionPoint(*events_.get(), iid, point);
}

// The members that read or change the form and cannot fail otherwise.
#define RUNTIME_FORM_GET(Type, Member, expression) \
    host::Result<Type> FormClass::Member() {       \
        auto live = Live(form_);                   \
        if (!live) return live.error();            \
        Form& form = **live;                       \
        return Type(expression);                   \
    }
// Params comes with its own parentheses, so that the commas between parameters do not split the
// macro's arguments. Both macros introduce the name `form`, which the expressions and statements
// below rely on.
#define RUNTIME_FORM_DO(Member, Params, statement) \
    host::Status FormClass::Member Params {        \
        auto live = Live(form_);                   \
        if (!live) return live.error();            \
        Form& form = **live;                       \
        statement;                                 \
        return {};                                 \
    }
// Unload drops the form's answer, so a call that a QueryUnload or Unload handler cancelled still
// returns success to the client.
RUNTIME_FORM_GET(std::u16string, Name, form.Name())
RUNTIME_FORM_GET(std::u16string, Caption, form.Caption())
RUNTIME_FORM_DO(SetCaption, (std::u16string caption), form.SetCaption(std::move(caption)))
// Position and outer size go through Move, which keeps the others.
RUNTIME_FORM_GET(int32_t, Left, form.Left())
RUNTIME_FORM_DO(SetLeft, (int32_t v), form.Move(v, form.Top(), form.Width(), form.Height()))
RUNTIME_FORM_GET(int32_t, Top, form.Top())
RUNTIME_FORM_DO(SetTop, (int32_t v), form.Move(form.Left(), v, form.Width(), form.Height()))
RUNTIME_FORM_GET(int32_t, Width, form.Width())
RUNTIME_FORM_DO(SetWidth, (int32_t v), form.Move(form.Left(), form.Top(), v, form.Height()))
RUNTIME_FORM_GET(int32_t, Height, form.Height())
RUNTIME_FORM_DO(SetHeight, (int32_t v), form.Move(form.Left(), form.Top(), form.Width(), v))
RUNTIME_FORM_GET(int32_t, ScaleWidth, form.ScaleWidth())
RUNTIME_FORM_GET(int32_t, ScaleHeight, form.ScaleHeight())
RUNTIME_FORM_GET(int32_t, BackColor, form.BackColor())
RUNTIME_FORM_DO(SetBackColor, (int32_t color), form.SetBackColor(platform::OLE_COLOR(color)))
RUNTIME_FORM_GET(bool, Visible, form.Visible())
RUNTIME_FORM_GET(int32_t, hWnd, reinterpret_cast<intptr_t>(form.hWnd()))
RUNTIME_FORM_GET(ComPtr<IDispatch>, ActiveControl,
                 form.ActiveControl() ? form.ActiveControl()->Object() : nullptr)
RUNTIME_FORM_DO(Show, (), form.Show())
RUNTIME_FORM_DO(Hide, (), form.Hide())
RUNTIME_FORM_DO(Unload, (), (void)form.Unload())
RUNTIME_FORM_DO(Refresh, (), form.Invalidate())
RUNTIME_FORM_DO(PressKey, (int16_t keyCode, int16_t shift), form.PressKey(keyCode, shift))
RUNTIME_FORM_DO(Type, (std::u16string text), form.Type(text))
#undef RUNTIME_FORM_GET
#undef RUNTIME_FORM_DO

host::Result<ComPtr<IDispatch>> FormClass::Controls() {
    // The same collection object is returned on every call. This matters because it remembers
    // which controls its Add made, and Remove must find them even when the client fetches Controls
    // anew.
    if (!form_) return FormGone();
    return ComPtr<IDispatch>(controls_.get());
}

host::Status FormClass::SaveAsPng(std::u16string path) {
    auto live = Live(form_);
    if (!live) return live.error();
    auto saved = (*live)->SaveAsPng(platform::Utf16ToUtf8(path));
    if (saved) return {};
    // Whatever made the save fail, the client gets the one path/file access error; the platform's
    // message in the description tells the cases apart.
    return host::RuntimeError(host::kErrPathFileAccess,
                              platform::Utf8ToUtf16(saved.error().message));
}

host::Result<std::u16string> FormClass::LoadFile(std::u16string path) {
    auto live = Live(form_);
    if (!live) return live.error();
    auto loaded = LoadFormFile(**live, platform::Utf16ToUtf8(path));
    if (!loaded) return loaded.error();
    // What the loader hands back as `rest` is kept for SaveFile. The assignment comes after the
    // error return, so a failed load leaves the rest of an earlier successful one in place.
    rest_ = std::make_unique<FormFile>(std::move(loaded->rest));
    std::u16string warnings;
    // Each warning ends with a line break, so warnings A and B give "A\r\nB\r\n". An empty result
    // means the file loaded without warnings.
    for (const auto& w : loaded->warnings) warnings += platform::Utf8ToUtf16(w) + u"\r\n";
    return warnings;
}

host::Status FormClass::SaveFile(std::u16string path) {
    auto live = Live(form_);
    if (!live) return live.error();
    // The last argument is null until a LoadFile has succeeded.
    return SaveFormFile(**live, platform::Utf16ToUtf8(path), rest_.get());
}

host::Status FormClass::Click(ComPtr<IDispatch> control) {
    auto live = Live(form_);
    if (!live) return live.error();
    Control* target = ControlOf(control.get());
    // Two cases end in the same error: the argument is not a control of this run time, or the form
    // ignored the click because the control is disabled or hidden. ClickAt, by contrast, reports a
    // miss as False and not as an error.
    if (!target || !(*live)->Click(*target)) return host::RuntimeError(host::kErrInvalidCall);
    return {};
}

host::Result<bool> FormClass::ClickAt(int32_t x, int32_t y) {
    auto live = Live(form_);
    if (!live) return live.error();
    return (*live)->ClickAt(x, y);
}

host::Result<bool> FormClass::Mouse(Form::MouseAction action, int32_t x, int32_t y, int16_t buttons,
                                    int16_t shift) {
    auto live = Live(form_);
    if (!live) return live.error();
    // A press or release concerns exactly one button, while a move carries the set of buttons
    // held, from 0 (none) to 7 (1 + 2 + 4). So 3 is valid for a move but an error for a press, and
    // so is 0.
    bool one = buttons == 1 || buttons == 2 || buttons == 4;
    bool mask = buttons >= 0 && buttons <= 7;
    if (action == Form::MouseAction::Move ? !mask : !one) {
        return host::RuntimeError(host::kErrInvalidCall);
    }
    return (*live)->Mouse(action, x, y, buttons, shift);
}

host::Result<bool> FormClass::MouseDown(int32_t x, int32_t y, int16_t button, int16_t shift) {
    return Mouse(Form::MouseAction::Down, x, y, button, shift);
}

host::Result<bool> FormClass::MouseUp(int32_t x, int32_t y, int16_t button, int16_t shift) {
    return Mouse(Form::MouseAction::Up, x, y, button, shift);
}

host::Result<bool> FormClass::MouseMove(int32_t x, int32_t y, int16_t buttons, int16_t shift) {
    return Mouse(Form::MouseAction::Move, x, y, buttons, shift);
}

host::Result<bool> FormClass::PressAccessKey(std::u16string key) {
    auto live = Live(form_);
    if (!live) return live.error();
    // The key must be exactly one UTF-16 unit: "F" is accepted, while an empty string or "&F" is
    // an error. The test also guards key[0] below.
    if (key.size() != 1) return host::RuntimeError(host::kErrInvalidCall);
    return (*live)->PressAccessKey(key[0]);
}

const host::InterfaceInfo& FormClass::Interface() {
    // Shift may be left out of a call and then counts as 0, no shift key held.
    auto noShift = [] { return Arg(u"Shift", Variant(int16_t{0})); };
    // Built on the first call and kept until the program ends, so the reference returned stays
    // valid. Late-bound clients may have stored the dispatch ids, so existing numbers must not
    // change; 1 to 28 are taken. The default Button is 1 for MouseDown and MouseUp but 0 for
    // MouseMove, in line with what Mouse accepts.
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<FormClass>(u"_Form", kIid, host::kDispatchOnly, u"A form")
            .Property(u"Caption", 1, &FormClass::Caption, &FormClass::SetCaption)
            .Property(u"Left", 2, &FormClass::Left, &FormClass::SetLeft)
            .Property(u"Top", 3, &FormClass::Top, &FormClass::SetTop)
            .Property(u"Width", 4, &FormClass::Width, &FormClass::SetWidth)
            .Property(u"Height", 5, &FormClass::Height, &FormClass::SetHeight)
            .Get(u"ScaleWidth", 6, &FormClass::ScaleWidth)
            .Get(u"ScaleHeight", 7, &FormClass::ScaleHeight)
            .Property(u"BackColor", 8, &FormClass::BackColor, &FormClass::SetBackColor)
            .Get(u"Visible", 9, &FormClass::Visible)
            .Get(u"hWnd", 10, &FormClass::hWnd)
            .Get(u"ActiveControl", 11, &FormClass::ActiveControl)
            .Get(u"Controls", 12, &FormClass::Controls)
            .Method(u"Show", 13, &FormClass::Show)
            .Method(u"Hide", 14, &FormClass::Hide)
            .Method(u"Unload", 15, &FormClass::Unload)
            .Method(u"Refresh", 16, &FormClass::Refresh)
            .Method(u"SaveAsPng", 17, &FormClass::SaveAsPng, {Arg(u"Path")})
            .Method(u"LoadFile", 18, &FormClass::LoadFile, {Arg(u"Path")})
            .Method(u"SaveFile", 19, &FormClass::SaveFile, {Arg(u"Path")})
            .Method(u"Click", 20, &FormClass::Click, {Arg(u"Control")})
            .Method(u"ClickAt", 21, &FormClass::ClickAt, {Arg(u"X"), Arg(u"Y")})
            .Method(u"PressKey", 22, &FormClass::PressKey, {Arg(u"KeyCode"), noShift()})
            .Method(u"PressAccessKey", 23, &FormClass::PressAccessKey, {Arg(u"Key")})
            .Method(u"Type", 24, &FormClass::Type, {Arg(u"Text")})
            .Get(u"Name", 25, &FormClass::Name)
            .Method(u"MouseDown", 26, &FormClass::MouseDown,
                    {Arg(u"X"), Arg(u"Y"), Arg(u"Button", Variant(int16_t{1})), noShift()})
            .Method(u"MouseUp", 27, &FormClass::MouseUp,
                    {Arg(u"X"), Arg(u"Y"), Arg(u"Button", Variant(int16_t{1})), noShift()})
            .Method(u"MouseMove", 28, &FormClass::MouseMove,
                    {Arg(u"X"), Arg(u"Y"), Arg(u"Button", Variant(int16_t{0})), noShift()})
            .Build();
    return info;
}

const host::InterfaceInfo& FormClass::Events() {
    using host::VT_BYREF;
    using host::VT_I2;
    using host::VT_R4;
    // The types mirror the float and int16_t parameters of the mouse slots in FormEvents.
    const std::vector<std::pair<Arg, host::VarType>> mouse = {
        {Arg(u"Button"), VT_I2}, {Arg(u"Shift"), VT_I2}, {Arg(u"X"), VT_R4}, {Arg(u"Y"), VT_R4}};
    // Nothing ties these declarations to the slots at compile time. Order, type and VT_BYREF must
    // be kept equal by hand to what HookEvents passes: a by-reference int16_t is VT_I2 | VT_BYREF,
    // a plain one VT_I2.
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<void>(u"__Form", kEventsIid, host::kSource, u"Form events")
            .Event(u"Load", kEvLoad, {})
            .Event(u"Activate", kEvActivate, {})
            .Event(u"Resize", kEvResize, {})
            .Event(u"Click", kEvClick, {})
            .Event(u"QueryUnload", kEvQueryUnload,
                   {{Arg(u"Cancel"), VT_I2 | VT_BYREF}, {Arg(u"UnloadMode"), VT_I2}})
            .Event(u"Unload", kEvUnload, {{Arg(u"Cancel"), VT_I2 | VT_BYREF}})
            .Event(u"KeyDown", kEvKeyDown,
                   {{Arg(u"KeyCode"), VT_I2 | VT_BYREF}, {Arg(u"Shift"), VT_I2}})
            .Event(u"KeyPress", kEvKeyPress, {{Arg(u"KeyAscii"), VT_I2 | VT_BYREF}})
            .Event(u"MouseDown", kEvMouseDown, mouse)
            .Event(u"MouseUp", kEvMouseUp, mouse)
            .Event(u"MouseMove", kEvMouseMove, mouse)
            .Build();
    return info;
}

const host::CoClassInfo* FormClass::ClassInfo() {
    // The two interface descriptions are function statics that live until the program ends, so
    // storing their addresses here is sound.
    static const host::CoClassInfo info{
        u"Form", kClsid, u"A form of the host run time", &Interface(), &Events(), true, false};
    return &info;
}

// ---- FormControls ----

const host::InterfaceInfo& FormControls::Interface() {
    // Item has DISPID_VALUE, which makes it the default member: Controls("Text1") means
    // Controls.Item("Text1").
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<FormControls>(u"Controls", kControlsIid, host::kDispatchOnly,
                                             u"The controls of a form")
            .Get(u"Item", host::DISPID_VALUE, &FormControls::Item, {Arg(u"Index")})
            .Get(u"Count", 1, &FormControls::Count)
            .Method(u"Add", 2, &FormControls::Add,
                    {Arg(u"ProgID"), Arg(u"Name"), Arg::Optional(u"Container")})
            .Method(u"Remove", 3, &FormControls::Remove, {Arg(u"Name")})
            .Get(u"LBound", 4, &FormControls::LBound)
            .Build();
    return info;
}

host::Result<int32_t> FormControls::Count() {
    auto live = Live(form_);
    if (!live) return live.error();
    // Counts every control on the form, each element of a control array included, and not just
    // those made by Add.
    return int32_t((*live)->Controls().size());
}

host::Result<ComPtr<IDispatch>> FormControls::Item(Variant index) {
    auto live = Live(form_);
    if (!live) return live.error();
    std::vector<Control*> all = (*live)->Controls();
    // A script may pass a variable by reference; Deref gets at its value before the type is
    // tested.
    Variant value = index.Deref();
    // A string is always taken as a name, so "2" looks for a control called 2 and not for a
    // position. The elements of a control array share a name, and the one added first is returned.
    if (value.vt() == host::VT_BSTR) {
        for (Control* c : all) {
            if (platform::EqualsNoCase(c->Name(), value.Str()))
                return ComPtr<IDispatch>(c->Object());
        }
        return host::RuntimeError(host::kErrSubscriptOutOfRange);
    }
    auto position = host::ToI4(value);
    if (!position) return position.error();
    // Positions start at 0 in the order of adding: with three controls, 0 to 2 are valid, while 3
    // and -1 are errors. Removing a control moves those after it down by one.
    if (*position < 0 || size_t(*position) >= all.size()) {
        return host::RuntimeError(host::kErrSubscriptOutOfRange);
    }
    return ComPtr<IDispatch>(all[size_t(*position)]->Object());
}

host::Result<ComPtr<IDispatch>> FormControls::Add(std::u16string progId, std::u16string name,
                                                  Variant container) {
    auto live = Live(form_);
    if (!live) return live.error();
    Form& form = **live;
    // Names are compared without regard to case, and an existing control array blocks its name
    // too, because Add makes single controls only (index -1). Testing here gives the same error
    // for standard and component controls.
    for (Control* c : form.Controls()) {
        if (!platform::EqualsNoCase(c->Name(), name)) continue;
        return host::RuntimeError(kErrNameInUse,
                                  u"There is already a control with the name '" + name + u"'");
    }
    Control* inside = nullptr;
    // A container left out puts the control directly on the form. Passing Nothing is different: it
    // is an object variant holding null, for which ControlOf finds no control, so the call fails.
    if (!container.IsMissing()) {
        Variant object = container.Deref();
        if (object.vt() != host::VT_DISPATCH) return host::RuntimeError(host::kErrTypeMismatch);
        inside = ControlOf(object.Dispatch().get());
        if (!inside) return host::RuntimeError(host::kErrInvalidCall);
    }
    auto standard = AddStandardControl(form, progId, name, -1, inside);
    if (standard) {
        added_.push_back(*standard);
        return ComPtr<IDispatch>((*standard)->Object());
    }
    // Only an unknown class name leads on to the component controls. Any other error means the
    // name was recognized but the control could not be added, and a second try would hide the
    // reason.
    if (standard.error().number != kErrInvalidClassString) return standard.error();
    // Any registered component control, sited as the run time sites it.
    auto placed = PlaceControl(form, progId, name, -1, inside);
    if (!placed) {
        // The client sees the error number for an invalid class string whatever went wrong; the
        // cause is kept in the description.
        return host::RuntimeError(kErrInvalidClassString, u"Invalid class string: " + progId +
                                                              u" is no control here (" +
                                                              placed.error().description + u")");
    }
    // The list holds plain pointers, since the form owns the controls; it serves only to tell
    // Remove which ones were made here.
    added_.push_back(*placed);
    return ComPtr<IDispatch>((*placed)->Object());
}

host::Status FormControls::Remove(std::u16string name) {
    auto live = Live(form_);
    if (!live) return live.error();
    // Only controls made by Add are searched, so one that came from a form file or from C++ code
    // cannot be removed this way and ends in the error below.
    for (auto it = added_.begin(); it != added_.end(); ++it) {
        if (!platform::EqualsNoCase((*it)->Name(), name)) continue;
        host::Status removed = (*live)->RemoveControl(*it);
        // The entry goes only once the form has removed the control. If the form refuses, for
        // example because the control contains others, the entry stays and Remove can be called
        // again later.
        if (removed) added_.erase(it);
        return removed;
    }
    return host::RuntimeError(host::kErrInvalidCall, u"Invalid procedure call or argument: " +
                                                         name + u" was not added by Controls.Add");
}

}  // namespace runtime
