// The automation face of every control on a form (its extender): the
// properties the container gives each control whatever its kind (Name,
// Index, Tag, Enabled, Visible, Left, Top, Width, Height, TabIndex, TabStop,
// Parent) and the SetFocus method, callable by name through IDispatch. For a
// hosted component control, every other name is passed on to the component
// itself, so a caller sees one object with both sets of members. A property
// read of a component's method is refused (DISP_E_MEMBERNOTFOUND) without
// running it, as for a standard control's, so that a late-bound client that
// reads a name first goes on to call it.
//
// The object refers to its control; once the control is removed from its
// form every call fails with error 91 "Object variable or With block
// variable not set".
//
// Threads: the user-interface thread, as the control.
#pragma once

#include <memory>

#include "host/events.h"
#include "host/interface_builder.h"

namespace runtime {

class Control;

class ControlObject : public host::ComObject<host::IDispatch, host::IProvideClassInfo,
                                             host::IConnectionPointContainer> {
  public:
    // Chains the control's events to the object's sinks: a standard
    // control raises Click, DblClick, Change, GotFocus, LostFocus, KeyDown,
    // KeyPress, KeyUp and (a timer) Timer to whoever connects; a hosted
    // component's own events are its connection points.
    explicit ControlObject(Control* control);
    ~ControlObject() override;
    static const host::InterfaceInfo& Interface();
    static const host::InterfaceInfo& Events();

    // The control went away.
    void Detach() { control_ = nullptr; }
    Control* control() const { return control_; }

    // The extender's members, then the control's own (a component's
    // interface, a standard control's properties) except those the
    // extender's hide: one description for each kind of control, made on
    // first use and kept while the object lives. Null for a component
    // without a description of its own, which is called late bound.
    const host::InterfaceInfo* GetTypeInfo() override;
    const host::CoClassInfo* GetClassInfo() override;
    host::HRESULT FindConnectionPoint(const host::GUID& iid,
                                      host::IConnectionPoint** point) override;
    host::HRESULT GetIDsOfNames(const host::GUID& riid, const std::u16string* names, uint32_t count,
                                uint32_t lcid, host::DISPID* ids) override;
    host::HRESULT Invoke(host::DISPID id, const host::GUID& riid, uint32_t lcid, uint16_t flags,
                         host::DISPPARAMS* params, host::Variant* result,
                         host::EXCEPINFO* exception, uint32_t* argError) override;

    // The members, as the interface binds them.
    host::Result<std::u16string> Name();
    host::Result<int16_t> Index();
    host::Result<std::u16string> Tag();
    host::Status SetTag(std::u16string tag);
    host::Result<bool> Enabled();
    host::Status SetEnabled(bool enabled);
    host::Result<bool> Visible();
    host::Status SetVisible(bool visible);
    host::Result<int32_t> Left();
    host::Status SetLeft(int32_t v);
    host::Result<int32_t> Top();
    host::Status SetTop(int32_t v);
    host::Result<int32_t> Width();
    host::Status SetWidth(int32_t v);
    host::Result<int32_t> Height();
    host::Status SetHeight(int32_t v);
    host::Result<int16_t> TabIndex();
    host::Status SetTabIndex(int16_t v);
    host::Result<bool> TabStop();
    host::Status SetTabStop(bool v);
    host::Status SetFocus();
    // The form the control stands on.
    host::Result<host::ComPtr<host::IDispatch>> Parent();

  private:
    host::Result<Control*> Live();
    void HookEvents();
    Control* control_;
    host::ComPtr<host::ConnectionPoint> events_;
    std::unique_ptr<host::InterfaceInfo> joined_;
};

// Identifiers of the extender's own members start here, clear of the
// identifiers a component gives its members.
inline constexpr host::DISPID kExtenderDispIdBase = 0x40010000;
inline constexpr host::DISPID kExtenderDispIdLast = kExtenderDispIdBase + 13;

}  // namespace runtime
