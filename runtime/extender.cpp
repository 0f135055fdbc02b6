// The extender: common control properties by name, and passing the rest on
// to a hosted component.
#include "runtime/extender.h"

#include "runtime/control.h"
#include "runtime/form.h"

namespace runtime {

using host::Arg;

const host::InterfaceInfo& ControlObject::Interface() {
    constexpr host::DISPID b = kExtenderDispIdBase;
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<ControlObject>(
            u"Extender", host::Guid("{6E6D1C9A-3B1F-4F0E-9A57-2C1D3E4F5A60}"), host::kDispatchOnly,
            u"Properties the container gives every control")
            .Get(u"Name", b + 1, &ControlObject::Name)
            .Get(u"Index", b + 2, &ControlObject::Index)
            .Get(u"Tag", b + 3, &ControlObject::Tag)
            .Put(u"Tag", b + 3, &ControlObject::SetTag, {Arg(u"New_Tag")})
            .Get(u"Enabled", b + 4, &ControlObject::Enabled)
            .Put(u"Enabled", b + 4, &ControlObject::SetEnabled, {Arg(u"New_Enabled")})
            .Get(u"Visible", b + 5, &ControlObject::Visible)
            .Put(u"Visible", b + 5, &ControlObject::SetVisible, {Arg(u"New_Visible")})
            .Get(u"Left", b + 6, &ControlObject::Left)
            .Put(u"Left", b + 6, &ControlObject::SetLeft, {Arg(u"New_Left")})
            .Get(u"Top", b + 7, &ControlObject::Top)
            .Put(u"Top", b + 7, &ControlObject::SetTop, {Arg(u"New_Top")})
            .Get(u"Width", b + 8, &ControlObject::Width)
            .Put(u"Width", b + 8, &ControlObject::SetWidth, {Arg(u"New_Width")})
            .Get(u"Height", b + 9, &ControlObject::Height)
            .Put(u"Height", b + 9, &ControlObject::SetHeight, {Arg(u"New_Height")})
            .Get(u"TabIndex", b + 10, &ControlObject::TabIndex)
            .Put(u"TabIndex", b + 10, &ControlObject::SetTabIndex, {Arg(u"New_TabIndex")})
            .Get(u"TabStop", b + 11, &ControlObject::TabStop)
            .Put(u"TabStop", b + 11, &ControlObject::SetTabStop, {Arg(u"New_TabStop")})
            .Method(u"SetFocus", b + 12, &ControlObject::SetFocus)
            .Build();
    return info;
}

host::HRESULT ControlObject::GetIDsOfNames(const host::GUID& riid, const std::u16string* names,
                                           uint32_t count, uint32_t lcid, host::DISPID* ids) {
    host::HRESULT hr = host::IdsOfNamesFromInfo(Interface(), names, count, ids);
    if (hr != host::DISP_E_UNKNOWNNAME || !control_ || !control_->InnerObject()) return hr;
    return control_->InnerObject()->GetIDsOfNames(riid, names, count, lcid, ids);
}

host::HRESULT ControlObject::Invoke(host::DISPID id, const host::GUID& riid, uint32_t lcid,
                                    uint16_t flags, host::DISPPARAMS* params, host::Variant* result,
                                    host::EXCEPINFO* exception, uint32_t* argError) {
    bool own = id > kExtenderDispIdBase && id <= kExtenderDispIdBase + 12;
    if (!own && control_ && control_->InnerObject()) {
        return control_->InnerObject()->Invoke(id, riid, lcid, flags, params, result, exception,
                                               argError);
    }
    return host::InvokeFromInfo(Interface(), this, id, flags, params, result, exception, argError);
}

host::Result<Control*> ControlObject::Live() {
    if (!control_) return host::RuntimeError(host::kErrObjectNotSet);
    return control_;
}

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

host::Result<int16_t> ControlObject::Index() {
    auto c = Live();
    if (!c) return c.error();
    if ((*c)->Index() < 0) return host::RuntimeError(343, u"Object not an array");
    return (*c)->Index();
}

host::Status ControlObject::SetFocus() {
    auto c = Live();
    if (!c) return c.error();
    if (!(*c)->SetFocus()) return host::RuntimeError(host::kErrInvalidCall);
    return {};
}

}  // namespace runtime
