// A component control on a form: the form's side of the hosting contract.
//
// HostedControl holds a component object (anything with IControl and
// IDispatch, such as the display controls or a user control) and gives it a
// site: ambient properties from the form (user mode, colours, font, display
// name), the container's window, and the sibling controls of the form with
// their extenders. It passes the form's paint, size, visibility and input on
// to the component, and loads and saves its properties through its
// IPersistPropertyBag.
//
// IExtenderSite is the runtime's addition to the site: the control's own
// extender and its form, which user controls read (Name, Visible, Parent,
// Tag, position).
//
// Threads: the user-interface thread, as the form.
#pragma once

#include "host/control.h"
#include "host/persist.h"
#include "runtime/control.h"

namespace runtime {

extern const host::GUID IID_IExtenderSite;
extern const host::GUID IID_IControlInput;

struct IExtenderSite : host::IUnknown {
    static const host::GUID& Iid() { return IID_IExtenderSite; }
    // The hosted control as its container sees it (null once removed).
    virtual Control* ExtenderControl() = 0;

  protected:
    ~IExtenderSite() = default;
};

// Input a component takes from its container (user controls implement it):
// keys while it has the focus, and its access keys.
struct IControlInput : host::IUnknown {
    static const host::GUID& Iid() { return IID_IControlInput; }
    virtual bool CanTakeFocus() = 0;
    virtual std::u16string AccessKeys() = 0;
    virtual void OnAccessKey(char16_t key) = 0;
    virtual bool OnKey(int16_t keyCode, int16_t shift) = 0;
    virtual void OnChar(char16_t c) = 0;
    virtual void OnClick() = 0;
    // A click at a point of the control (pixels from its top-left corner).
    virtual void OnClickAt(int x, int y) = 0;

  protected:
    ~IControlInput() = default;
};

class HostedControl : public Control {
  public:
    HostedControl(Form& form, std::u16string name, int16_t index);
    ~HostedControl() override;
    const char* TypeName() const override { return "Control"; }

    // Places a component: gives it the site, then its size and visibility.
    // Error 430 "Class does not support Automation" without IDispatch, 438
    // without IControl.
    host::Status Attach(host::IUnknown* component);
    // First placement (init-properties), or properties read from a bag.
    host::Status InitNew();
    host::Status Load(host::IPropertyBag* bag);
    host::Status Save(host::IPropertyBag* bag);
    host::IDispatch* InnerObject() const override { return dispatch_.get(); }
    host::IControl* Component() const { return control_.get(); }

    void Move(int32_t left, int32_t top, int32_t width, int32_t height) override;
    void Paint(platform::HDC dc, int width, int height) override;
    bool Focusable() const override;
    void OnClick() override;
    void OnClickAt(platform::POINT at) override;
    bool OnKey(int16_t keyCode, int16_t shift) override;
    void OnChar(char16_t c) override;
    // Sent on to the component's own window, when it has one.
    void OnMouse(uint32_t message, platform::WPARAM wParam, platform::LPARAM lParam) override;
    char16_t AccessKey() const override;
    bool HasAccessKey(char16_t folded) const override;
    void OnAccessKey(char16_t key) override;
    void VisibilityChanged() override;
    // The form's ambient properties changed (user mode, colours, font).
    void AmbientChanged(host::DISPID id) override;

  private:
    class Site;
    host::ComPtr<Site> site_;
    host::ComPtr<host::IControl> control_;
    host::ComPtr<host::IDispatch> dispatch_;
    host::ComPtr<IControlInput> input_;
};

// Places a registered component control on the form as a host does at run
// time: creates it by programmatic name through the registry, adds it as a
// hosted control named `name` (an element `index` of a control array when
// 0 or above, inside `container` when given) and gives it its
// first-placement defaults, or the properties of `bag` when given.
// Errors: those of creation (REGDB_E_CLASSNOTREG for an unknown name), 430
// and 438 for an object that is no control, those of the form's Add, and of
// attaching the control or of its InitNew or Load. On any error the form is
// as it was: a control added here is removed again.
host::Result<HostedControl*> PlaceControl(Form& form, std::u16string_view progId,
                                          std::u16string name, int16_t index = -1,
                                          Control* container = nullptr,
                                          host::IPropertyBag* bag = nullptr);

}  // namespace runtime
