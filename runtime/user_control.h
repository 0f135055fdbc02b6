// User controls: a control made of constituent controls, as a component
// author builds one. The author derives from UserControl<Derived>, declares
// the control's interface (Derived::Interface()) and overrides the event
// handlers it needs:
//
//     class AdvBar : public runtime::UserControl<AdvBar> {
//     public:
//         AdvBar() { auto* b = *Surface().Add<CommandButton>(u"cmdFirst"); ... }
//         static const host::InterfaceInfo& Interface();
//     protected:
//         void InitProperties() override;
//         host::Status ReadProperties(host::IPropertyBag* bag) override;
//         host::Status WriteProperties(host::IPropertyBag* bag) override;
//         void Resize() override;
//     };
//
// UserControlBase keeps what every user control has: the surface its
// constituent controls stand on, the site (ambient properties, the
// container's window and sibling controls), the extender (the container's
// Name, Visible, Parent, Tag and position of this control), the access keys,
// and the handlers. UserControl<Derived> implements the hosting interfaces
// (dispatch, IControl, IPersistPropertyBag, the input a container passes on)
// by calling them.
//
// Threads: the user-interface thread, as every control.
#pragma once

#include <string>
#include <vector>

#include "host/control_state.h"
#include "host/interface_builder.h"
#include "host/persist.h"
#include "runtime/form.h"
#include "runtime/hosted.h"

namespace runtime {

class UserControlBase {
  public:
    UserControlBase();
    virtual ~UserControlBase() = default;
    UserControlBase(const UserControlBase&) = delete;
    UserControlBase& operator=(const UserControlBase&) = delete;

    // The surface of the constituent controls; its client area is the
    // control's area.
    Form& Surface() { return surface_; }
    // Site, ambient properties, the needs-saving flag.
    host::ControlState& State() { return state_; }
    host::AmbientProperties Ambient() const { return state_.Ambient(); }
    platform::HWND ContainerHwnd() const { return state_.ContainerWindow(); }
    // The controls of the container (this one included), with their extenders.
    std::vector<host::SiblingInfo> ParentControls() const { return state_.Siblings(); }
    // The extender: this control as its container sees it; null when the
    // container is not a form of this run time or the control is not sited.
    Control* Extender() const;
    // The form that holds this control (the extender's Parent), or null.
    Form* ParentForm() const;

    // The control's size in twips, as the container last gave it.
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    platform::OLE_COLOR BackColor() const { return surface_.BackColor(); }
    void SetBackColor(platform::OLE_COLOR color) { surface_.SetBackColor(color); }
    // The letters that are this control's access keys (Alt + letter).
    const std::u16string& AccessKeys() const { return accessKeys_; }
    void SetAccessKeys(std::u16string keys) { accessKeys_ = std::move(keys); }
    bool CanGetFocus() const { return canGetFocus_; }
    void SetCanGetFocus(bool value) { canGetFocus_ = value; }
    // Asks the container to paint the control again.
    void Refresh();

    // ---- what the hosting interfaces call ----
    void SiteChanged(host::IControlSite* site);
    void PaintTo(platform::HDC dc, const host::Rect& bounds);
    void Resized(int32_t width, int32_t height);
    void Shown(bool visible);
    void AmbientUpdate(host::DISPID id) { AmbientChanged(id); }
    host::HRESULT DoInitNew();
    host::HRESULT DoLoad(host::IPropertyBag* bag);
    host::HRESULT DoSave(host::IPropertyBag* bag, bool clearDirty);
    void KeyFromContainer(int16_t keyCode, int16_t shift, bool* used);
    void CharFromContainer(char16_t c);
    void AccessKeyFromContainer(char16_t key);
    void ClickFromContainer() { Click(); }
    // A click at a point (pixels): the constituent control there is
    // clicked, or Click raised where there is none.
    void ClickFromContainer(int x, int y) { (void)surface_.ClickAt(x, y); }

  protected:
    // ---- the handlers an author overrides ----
    virtual void InitProperties() {}
    virtual host::Status ReadProperties(host::IPropertyBag*) { return {}; }
    virtual host::Status WriteProperties(host::IPropertyBag*) { return {}; }
    virtual void Resize() {}
    virtual void Show() {}
    virtual void Hide() {}
    // Draws on the control's background, under the constituent controls.
    virtual void Paint(platform::HDC) {}
    virtual void AccessKeyPress(int16_t) {}
    virtual void KeyDown(int16_t&, int16_t) {}
    virtual void KeyPress(int16_t&) {}
    virtual void Click() {}
    // Mouse messages of the control's window, position in twips.
    virtual void MouseDown(int16_t, int16_t, float, float) {}
    virtual void MouseUp(int16_t, int16_t, float, float) {}
    virtual void MouseMove(int16_t, int16_t, float, float) {}
    virtual void AmbientChanged(host::DISPID) {}

  private:
    Form surface_;
    host::ControlState state_;
    int32_t width_ = 0, height_ = 0;
    std::u16string accessKeys_;
    bool canGetFocus_ = true, shown_ = false;
};

template <class Derived, class... Extra>
class UserControl : public host::DispatchObject<Derived, host::IControl, host::IPersistPropertyBag,
                                                IControlInput, Extra...>,
                    public UserControlBase {
  public:
    // IControl
    void SetSite(host::IControlSite* site) override { SiteChanged(site); }
    platform::HWND Window() override { return Surface().hWnd(); }
    void OnAmbientChanged(host::DISPID id) override { AmbientUpdate(id); }
    void Paint(platform::HDC dc, const host::Rect& bounds) override { PaintTo(dc, bounds); }
    void Resize(int32_t width, int32_t height) override { Resized(width, height); }
    void Show(bool visible) override { Shown(visible); }
    // IPersistPropertyBag
    host::HRESULT GetClassID(host::GUID* clsid) override {
        if (!clsid) return host::E_POINTER;
        const host::CoClassInfo* info = this->GetClassInfo();
        *clsid = info ? info->clsid : host::GUID{};
        return host::S_OK;
    }
    host::HRESULT InitNew() override { return DoInitNew(); }
    host::HRESULT Load(host::IPropertyBag* bag) override { return DoLoad(bag); }
    host::HRESULT Save(host::IPropertyBag* bag, bool clearDirty, bool) override {
        return DoSave(bag, clearDirty);
    }
    // IControlInput
    bool CanTakeFocus() override { return CanGetFocus(); }
    std::u16string AccessKeys() override { return UserControlBase::AccessKeys(); }
    void OnAccessKey(char16_t key) override { AccessKeyFromContainer(key); }
    bool OnKey(int16_t keyCode, int16_t shift) override {
        bool used = false;
        KeyFromContainer(keyCode, shift, &used);
        return used;
    }
    void OnChar(char16_t c) override { CharFromContainer(c); }
    void OnClick() override { ClickFromContainer(); }
    void OnClickAt(int x, int y) override { ClickFromContainer(x, y); }

  protected:
    using UserControlBase::Paint;
    using UserControlBase::Resize;
    using UserControlBase::Show;
};

}  // namespace runtime
