// The extender: common control properties by name, and passing the rest on
// to a hosted component.
#include "runtime/extender.h"

#include "runtime/control.h"
#include "runtime/controls.h"
#include "runtime/form.h"
#include "runtime/form_loader.h"

namespace runtime {

using host::Arg;

// Presents a control as one automation object whose members come from the extender's own table, a
// standard control's properties or a hosted component. GetIDsOfNames turns a name into an
// identifier, trying the extender first, and Invoke uses the identifier's range and the kind of
// control to reach the matching source. Events travel the other way: handlers wrapped at
// construction fire into connected sinks, except that a hosted component serves its own connection
// points. The bound property methods reach the control through Live, which turns a detached
// control into an error.
const host::InterfaceInfo& ControlObject::Interface() {
    // Offsets run from 1 to 13, and Invoke accepts just that range as the extender's. A member at
    // offset 14 needs kExtenderDispIdLast raised with it, or Invoke won't recognise it as its own.
    constexpr host::DISPID b = kExtenderDispIdBase;
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<ControlObject>(
            u"Extender", host::Guid("{6E6D1C9A-3B1F-4F0E-9A57-2C1D3E4F5A60}"), host::kDispatchOnly,
            u"Properties the container gives every control")
            .Get(u"Name", b + 1, &ControlObject::Name)
            .Get(u"Index", b + 2, &ControlObject::Index)
            .Property(u"Tag", b + 3, &ControlObject::Tag, &ControlObject::SetTag)
            .Property(u"Enabled", b + 4, &ControlObject::Enabled, &ControlObject::SetEnabled)
            .Property(u"Visible", b + 5, &ControlObject::Visible, &ControlObject::SetVisible)
            .Property(u"Left", b + 6, &ControlObject::Left, &ControlObject::SetLeft)
            .Property(u"Top", b + 7, &ControlObject::Top, &ControlObject::SetTop)
            .Property(u"Width", b + 8, &ControlObject::Width, &ControlObject::SetWidth)
            .Property(u"Height", b + 9, &ControlObject::Height, &ControlObject::SetHeight)
            .Property(u"TabIndex", b + 10, &ControlObject::TabIndex, &ControlObject::SetTabIndex)
            .Property(u"TabStop", b + 11, &ControlObject::TabStop, &ControlObject::SetTabStop)
            .Method(u"SetFocus", b + 12, &ControlObject::SetFocus)
            .Get(u"Parent", b + 13, &ControlObject::Parent)
            .Build();
    return info;
}

namespace {

const host::GUID kControlEventsIid = host::Guid("{6E6D1CB4-3B1F-4F0E-9A57-2C1D3E4F5A74}");

// Values run on from 1 to 9 (kEvTimer). Events() publishes them and HookEvents fires them, so a
// new event belongs at the end: inserted in the middle, it would renumber the later ones for
// existing sinks.
enum : host::DISPID {
    kEvClick = 1,
    kEvDblClick,
    kEvChange,
    kEvGotFocus,
    kEvLostFocus,
    kEvKeyDown,
    kEvKeyPress,
    kEvKeyUp,
    kEvTimer,
};

}  // namespace

// One description serves every standard control, so Timer is listed even for kinds that don't
// raise it. Key codes are declared by reference, which lets a sink change them; Shift is by value.
const host::InterfaceInfo& ControlObject::Events() {
    using host::VT_BYREF;
    using host::VT_I2;
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<void>(u"__ControlEvents", kControlEventsIid, host::kSource,
                                     u"Events of the standard controls")
            .Event(u"Click", kEvClick, {})
            .Event(u"DblClick", kEvDblClick, {})
            .Event(u"Change", kEvChange, {})
            .Event(u"GotFocus", kEvGotFocus, {})
            .Event(u"LostFocus", kEvLostFocus, {})
            .Event(u"KeyDown", kEvKeyDown,
                   {{Arg(u"KeyCode"), VT_I2 | VT_BYREF}, {Arg(u"Shift"), VT_I2}})
            .Event(u"KeyPress", kEvKeyPress, {{Arg(u"KeyAscii"), VT_I2 | VT_BYREF}})
            .Event(u"KeyUp", kEvKeyUp,
                   {{Arg(u"KeyCode"), VT_I2 | VT_BYREF}, {Arg(u"Shift"), VT_I2}})
            .Event(u"Timer", kEvTimer, {})
            .Build();
    return info;
}

ControlObject::ControlObject(Control* control)
    : control_(control), events_(host::MakeObject<host::ConnectionPoint>(Events())) {
    HookEvents();
}

// The connection point is reference counted, and a client may still hold it after this object has
// gone, so the sinks are dropped explicitly rather than left to its release.
ControlObject::~ControlObject() {
    events_->DisconnectAll();
}

// Leaves a hosted component's control alone, since its events come from its own connection points.
// For a standard control each handler slot is replaced by a wrapper that runs the former handler,
// then fires to the sinks. Assigning a slot afterwards discards the wrapper, so later handlers
// have to chain in the same way.
void ControlObject::HookEvents() {
    if (!control_ || control_->InnerObject()) return;
    // Each handler a C++ host set before keeps running first.
    auto chain = [this](std::function<void()>& slot, host::DISPID id) {
        // The old handler is moved into the capture before the slot is overwritten, so the wrapper
        // owns it. An empty slot gives an empty `previous`, hence the test before the call.
        slot = [previous = std::move(slot), this, id] {
            if (previous) previous();
            events_->Fire(id, {});
        };
    };
    ControlEvents& e = control_->events;
    chain(e.Click, kEvClick);
    chain(e.DblClick, kEvDblClick);
    chain(e.Change, kEvChange);
    chain(e.GotFocus, kEvGotFocus);
    chain(e.LostFocus, kEvLostFocus);
    auto key = [this](auto& slot, host::DISPID id) {
        slot = [previous = std::move(slot), this, id](int16_t& code, int16_t shift) {
            if (previous) previous(code, shift);
            // The variant points at the caller's own variable, so a sink's change reaches the
            // control. Sinks also see what the former handler left: if it set the code to 0, they
            // receive 0.
            host::Variant args[] = {host::Variant::ByRef(&code), host::Variant(shift)};
            events_->Fire(id, args);
        };
    };
    key(e.KeyDown, kEvKeyDown);
    key(e.KeyUp, kEvKeyUp);
    e.KeyPress = [previous = std::move(e.KeyPress), this](int16_t& ascii) {
        if (previous) previous(ascii);
        host::Variant args[] = {host::Variant::ByRef(&ascii)};
        events_->Fire(kEvKeyPress, args);
    };
    if (auto* timer = dynamic_cast<Timer*>(control_)) chain(timer->TimerEvent, kEvTimer);
}

// Builds the merged description once and returns the cached one from then on. After Detach it
// gives whatever was built before, or null if nothing was.
const host::InterfaceInfo* ControlObject::GetTypeInfo() {
    if (joined_ || !control_) return joined_.get();
    host::IDispatch* inner = control_->InnerObject();
    const host::InterfaceInfo* own = inner ? inner->GetTypeInfo() : StandardInterface(*control_);
    // A component that describes nothing is called late bound, through
    // GetIDsOfNames, as before.
    if (inner && !own) return nullptr;
    const host::InterfaceInfo& extender = Interface();
    joined_ = std::make_unique<host::InterfaceInfo>(extender);
    if (!own) return joined_.get();
    // Named and identified after the control's own interface, so that each
    // kind of control has its description.
    joined_->name = own->name;
    joined_->iid = own->iid;
    // Flipping the first field with the extender's keeps the merged interface distinct from the
    // control's own, yet the same for each object of that kind. An own value of 0x00000001 becomes
    // 0x6E6D1C9B.
    joined_->iid.data1 ^= extender.iid.data1;
    joined_->help = own->help;
    for (const host::MemberInfo& m : own->members) {
        // The extender wins a clash of names, as it does in GetIDsOfNames. The test looks at the
        // extender alone, not at the growing list, so several own members sharing one name are all
        // kept.
        if (!extender.FindByName(m.name)) joined_->members.push_back(m);
    }
    return joined_.get();
}

const host::CoClassInfo* ControlObject::GetClassInfo() {
    if (control_ && control_->InnerObject()) {
        auto inner =
            host::ComPtr<host::IDispatch>(control_->InnerObject()).As<host::IProvideClassInfo>();
        return inner ? inner->GetClassInfo() : nullptr;
    }
    static const host::CoClassInfo info{u"Control", {},  u"A standard control", nullptr, &Events(),
                                        false,      true};
    return &info;
}

// Clears the result first, so a failed lookup leaves null. With a hosted component the question
// goes to the component, and one that has no connection points answers CONNECT_E_NOCONNECTION; the
// standard events are not offered in its place.
host::HRESULT ControlObject::FindConnectionPoint(const host::GUID& iid,
                                                 host::IConnectionPoint** point) {
    if (!point) return host::E_POINTER;
    *point = nullptr;
    if (control_ && control_->InnerObject()) {
        auto inner = host::ComPtr<host::IDispatch>(control_->InnerObject())
                         .As<host::IConnectionPointContainer>();
        return inner ? inner->FindConnectionPoint(iid, point) : host::CONNECT_E_NOCONNECTION;
    }
    return host::FindOwnConnectionPoint(*events_.get(), iid, point);
}

// Looks in the extender, then among the standard members, then in the component. Only an unknown
// name moves the search on; any other result of the extender's lookup is final.
host::HRESULT ControlObject::GetIDsOfNames(const host::GUID& riid, const std::u16string* names,
                                           uint32_t count, uint32_t lcid, host::DISPID* ids) {
    host::HRESULT hr = host::IdsOfNamesFromInfo(Interface(), names, count, ids);
    if (hr != host::DISP_E_UNKNOWNNAME || !control_) return hr;
    // A standard member is matched by its name alone, so a request that also names arguments
    // (count above 1) is not answered here.
    if (auto id = StandardMemberId(*control_, names[0]); id && count == 1) {
        ids[0] = *id;
        return host::S_OK;
    }
    if (!control_->InnerObject()) return hr;
    return control_->InnerObject()->GetIDsOfNames(riid, names, count, lcid, ids);
}

host::HRESULT ControlObject::Invoke(host::DISPID id, const host::GUID& riid, uint32_t lcid,
                                    uint16_t flags, host::DISPPARAMS* params, host::Variant* result,
                                    host::EXCEPINFO* exception, uint32_t* argError) {
    // The base itself is excluded: the extender owns 0x40010001 to 0x4001000D.
    bool own = id > kExtenderDispIdBase && id <= kExtenderDispIdLast;
    if (!own && control_ && id >= kStandardDispIdBase && !control_->InnerObject()) {
        // Positional arguments come last first; a put's value is the named
        // DISPID_PROPERTYPUT argument, which stands first.
        std::vector<host::Variant> args;
        uint32_t n = params ? params->cArgs : 0;
        // Walks the array backwards to restore the written order. For a call with (1, 2) rgvarg
        // holds {2, 1} and args becomes {1, 2}; for an indexed put the value, first in rgvarg,
        // ends up last.
        for (uint32_t i = n; i-- > 0;) args.push_back(params->rgvarg[i]);
        auto value = InvokeStandardMember(*control_, id, flags, args);
        // A call of a kind or arity the member lacks is no exception: a
        // late-bound client tries a property get before a method call.
        if (!value && value.error().number == host::kErrNoSuchMember) {
            return host::DISP_E_MEMBERNOTFOUND;
        }
        if (!value && value.error().number == host::kErrWrongArgumentCount) {
            return host::DISP_E_BADPARAMCOUNT;
        }
        if (!value) {
            host::FillException(exception, value.error());
            return host::DISP_E_EXCEPTION;
        }
        if (result) *result = std::move(*value);
        return host::S_OK;
    }
    if (!own && control_ && control_->InnerObject()) {
        host::IDispatch* inner = control_->InnerObject();
        // A late-bound client reads a name before it calls it: a method is
        // no property to read, and reading it must not run it.
        const host::InterfaceInfo* info = inner->GetTypeInfo();
        const host::MemberInfo* member = info ? info->Find(id, flags) : nullptr;
        // The flags are compared as a whole, so just a pure property read is refused. A client
        // that sends the get and method flags together still runs the method, and a component
        // without a description isn't checked.
        if (flags == host::DISPATCH_PROPERTYGET && member &&
            member->kind == host::MemberKind::Method) {
            return host::DISP_E_MEMBERNOTFOUND;
        }
        return inner->Invoke(id, riid, lcid, flags, params, result, exception, argError);
    }
    // Extender identifiers end here, and so does any identifier that neither branch above took,
    // such as one used after Detach.
    return host::InvokeFromInfo(Interface(), this, id, flags, params, result, exception, argError);
}

// Turns the null pointer left by Detach into an error, so the bound members test the result
// instead of the pointer.
host::Result<Control*> ControlObject::Live() {
    if (!control_) return host::RuntimeError(host::kErrObjectNotSet);
    return control_;
}

// Defines a getter and setter pair that checks for a live control and forwards to the Control
// members of the same names. The getter converts to Type, which fixes the width that automation
// callers see.
#define RUNTIME_EXTENDER_PROPERTY(Type, Prop, Setter) \
    host::Result<Type> ControlObject::Prop() {        \
        auto c = Live();                              \
        if (!c) return c.error();                     \
        return Type((*c)->Prop());                    \
    }                                                 \
    host::Status ControlObject::Setter(Type v) {      \
        auto c = Live();                              \
        if (!c) return c.error();                     \
        (*c)->Setter(std::move(v));                   \
        return {};                                    \
    }

RUNTIME_EXTENDER_PROPERTY(std::u16string, Tag, SetTag)
RUNTIME_EXTENDER_PROPERTY(bool, Enabled, SetEnabled)
RUNTIME_EXTENDER_PROPERTY(bool, Visible, SetVisible)
RUNTIME_EXTENDER_PROPERTY(int32_t, Left, SetLeft)
RUNTIME_EXTENDER_PROPERTY(int32_t, Top, SetTop)
RUNTIME_EXTENDER_PROPERTY(int32_t, Width, SetWidth)
RUNTIME_EXTENDER_PROPERTY(int32_t, Height, SetHeight)
RUNTIME_EXTENDER_PROPERTY(int16_t, TabIndex, SetTabIndex)
RUNTIME_EXTENDER_PROPERTY(bool, TabStop, SetTabStop)
#undef RUNTIME_EXTENDER_PROPERTY

host::Result<std::u16string> ControlObject::Name() {
    auto c = Live();
    if (!c) return c.error();
    return (*c)->Name();
}

// A negative index marks a control that is in no control array, and asking for it is an error; 0
// is a valid element.
host::Result<int16_t> ControlObject::Index() {
    auto c = Live();
    if (!c) return c.error();
    if ((*c)->Index() < 0) return host::RuntimeError(host::kErrObjectNotArray);
    return (*c)->Index();
}

// Hands out the form's automation object, so a client can go on to call the form by name.
host::Result<host::ComPtr<host::IDispatch>> ControlObject::Parent() {
    auto c = Live();
    if (!c) return c.error();
    return host::ComPtr<host::IDispatch>((*c)->Parent().Object());
}

// A control that declines the focus is reported as an invalid call, so the caller learns that the
// focus did not move.
host::Status ControlObject::SetFocus() {
    auto c = Live();
    if (!c) return c.error();
    if (!(*c)->SetFocus()) return host::RuntimeError(host::kErrInvalidCall);
    return {};
}

}  // namespace runtime
