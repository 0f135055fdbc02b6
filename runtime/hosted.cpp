// Component controls on forms: the site and the passing on of paint, size,
// visibility, persistence and input.
#include "runtime/hosted.h"

#include "host/classes.h"
#include "host/data_source.h"
#include "platform/text.h"
#include "runtime/data_binding.h"
#include "runtime/form.h"

namespace runtime {

// Puts a component object on a form as a control, passing the form's calls on to the component and
// the component's questions back to the form. PlaceControl creates the object, adds a
// HostedControl, attaches the object and then initialises it. Attach has to come before InitNew,
// Load or Save, which query the attached object; size, paint and input calls are simply not passed
// on until then. In the other direction the component reaches the form through the Site, whose
// pointer to the control is cleared when the control is destroyed.
const host::GUID IID_IExtenderSite = host::Guid("{6E6D1C9B-3B1F-4F0E-9A57-2C1D3E4F5A61}");
const host::GUID IID_IControlInput = host::Guid("{6E6D1C9C-3B1F-4F0E-9A57-2C1D3E4F5A62}");

namespace {

host::Status FromHresult(host::HRESULT hr) {
    if (host::Failed(hr)) return host::ErrorFromHresult(hr);
    return {};
}

}  // namespace

// The site: it refers to its control until the control goes away.
class HostedControl::Site : public host::ComObject<host::IControlSite, IExtenderSite> {
  public:
    explicit Site(HostedControl* owner) : owner_(owner) {}
    void Detach() { owner_ = nullptr; }

    host::AmbientProperties Ambient() override {
        host::AmbientProperties a;
        // After Detach the component may still hold the site, so it gets default ambients here
        // instead of a read through a dead control.
        if (!owner_) return a;
        Form& form = owner_->Parent();
        a.userMode = form.UserMode();
        a.backColor = form.BackColor();
        a.foreColor = vbButtonText;
        const runtime::Font& f = *form.Font().get();
        a.font = host::FontDescription{f.Name(),      f.Size(),          f.Bold(),   f.Italic(),
                                       f.Underline(), f.Strikethrough(), f.Weight(), f.Charset()};
        a.displayName = owner_->Name();
        // A negative index means the control is not in an array. Name Dial with index 2 gives
        // "Dial(2)"; with index -1 it stays "Dial".
        if (owner_->Index() >= 0) {
            a.displayName += u"(" + platform::Utf8ToUtf16(std::to_string(owner_->Index())) + u")";
        }
        return a;
    }
    platform::HWND ContainerWindow() override { return owner_ ? owner_->Parent().hWnd() : nullptr; }
    std::vector<host::SiblingInfo> Siblings() override {
        std::vector<host::SiblingInfo> all;
        if (!owner_) return all;
        // The owner is not filtered out of the list.
        for (Control* c : owner_->Parent().Controls()) {
            all.push_back(host::SiblingInfo{
                c->Name(), c->Index(), c->Tag(), c->Enabled(), c->Visible(), c->Left(), c->Top(),
                c->Width(), c->Height(), host::ComPtr<host::IDispatch>(c->Object())});
        }
        return all;
    }
    // A data source's change may have given it another recordset: the
    // controls bound to it connect anew.
    void OnControlChanged(host::DISPID) override {
        if (!owner_) return;
        owner_->Refresh();
        Form& form = owner_->Parent();
        // Bindings are reconnected only once the form is loaded, and only for a component that is
        // itself a data source; for others a change just repaints.
        if (form.Loaded() && owner_->dispatch_ && owner_->dispatch_.As<host::IDataSource>())
            ConnectBindings(form, owner_);
    }
    void InvalidateControl() override {
        if (owner_) owner_->Refresh();
    }
    Control* ExtenderControl() override { return owner_; }

  private:
    // Not an owning pointer; null once the control is gone, so each method tests it first.
    HostedControl* owner_;
};

HostedControl::HostedControl(Form& form, std::u16string name, int16_t index)
    : Control(form, std::move(name), index), site_(host::MakeObject<Site>(this)) {}

// The component is told to let go of the site while the site still answers; Detach then covers a
// component that kept its reference.
HostedControl::~HostedControl() {
    if (control_) control_->SetSite(nullptr);
    site_->Detach();
}

// Both required interfaces are checked before any member changes, so a refused component leaves
// the one attached earlier in place.
host::Status HostedControl::Attach(host::IUnknown* component) {
    if (!component) return host::RuntimeError(host::kErrObjectNotSet);
    host::ComPtr<host::IUnknown> object(component);
    auto dispatch = object.As<host::IDispatch>();
    if (!dispatch) return host::RuntimeError(host::kErrNoAutomation);
    auto control = object.As<host::IControl>();
    if (!control) return host::RuntimeError(host::kErrNoSuchMember);
    if (control_) control_->SetSite(nullptr);
    dispatch_ = dispatch;
    control_ = control;
    // Optional: input_ is null for a component without IControlInput, and the input methods then
    // pass nothing on.
    input_ = object.As<IControlInput>();
    // The site is set before the first Resize and Show, so the component can already ask for
    // ambients and its container window during them.
    control_->SetSite(site_.get());
    control_->Resize(Width(), Height());
    VisibilityChanged();
    Refresh();
    return {};
}

host::Status HostedControl::InitNew() {
    auto persist = dispatch_.As<host::IPersistPropertyBag>();
    if (!persist) return host::RuntimeError(host::kErrNoSuchMember);
    return FromHresult(persist->InitNew());
}

host::Status HostedControl::Load(host::IPropertyBag* bag) {
    auto persist = dispatch_.As<host::IPersistPropertyBag>();
    if (!persist) return host::RuntimeError(host::kErrNoSuchMember);
    return FromHresult(persist->Load(bag));
}

host::Status HostedControl::Save(host::IPropertyBag* bag) {
    auto persist = dispatch_.As<host::IPersistPropertyBag>();
    if (!persist) return host::RuntimeError(host::kErrNoSuchMember);
    // The arguments ask the component to clear its dirty flag and to leave out properties that
    // still have their defaults.
    return FromHresult(persist->Save(bag, true, false));
}

void HostedControl::Move(int32_t left, int32_t top, int32_t width, int32_t height) {
    // Read before the base call changes them. Moving a 50 by 20 control from left 0 to left 100
    // leaves both equal, so no Resize follows.
    int32_t oldWidth = Width(), oldHeight = Height();
    Control::Move(left, top, width, height);
    // Only a change of size is a resize: a control that sets its own size in
    // its resize handler must not be called again for the same size.
    if (control_ && (Width() != oldWidth || Height() != oldHeight)) {
        control_->Resize(Width(), Height());
    }
}

void HostedControl::VisibilityChanged() {
    // The form's own visibility counts too, so a component on a hidden form stays hidden even when
    // its control is visible.
    if (control_) control_->Show(EffectivelyVisible() && Parent().Visible());
}

void HostedControl::AmbientChanged(host::DISPID id) {
    if (control_) control_->OnAmbientChanged(id);
}

void HostedControl::Paint(platform::HDC dc, int width, int height) {
    // The rectangle starts at 0, 0, so the device context's origin must already be at the
    // control's corner.
    if (control_) control_->Paint(dc, host::Rect{0, 0, width, height});
}

bool HostedControl::Focusable() const {
    return input_ && input_->CanTakeFocus();
}

void HostedControl::OnClick() {
    Control::OnClick();
    if (input_) input_->OnClick();
}

void HostedControl::OnClickAt(platform::POINT at) {
    // Calls the base class, not this class's OnClick, which would give the component a second
    // click through input_->OnClick.
    Control::OnClick();
    if (input_) input_->OnClickAt(at.x, at.y);
}

bool HostedControl::OnKey(int16_t keyCode, int16_t shift) {
    return input_ && input_->OnKey(keyCode, shift);
}

void HostedControl::OnChar(char16_t c) {
    if (input_) input_->OnChar(c);
}

void HostedControl::OnMouse(uint32_t message, platform::WPARAM wParam, platform::LPARAM lParam) {
    // Only a component with a window of its own gets mouse messages this way.
    if (platform::HWND window = control_ ? control_->Window() : nullptr) {
        platform::SendMessage(window, message, wParam, lParam);
    }
}

// Gives only the first key, or 0 for none: for keys "AB" the result is A, while HasAccessKey
// matches either.
char16_t HostedControl::AccessKey() const {
    if (!input_) return 0;
    std::u16string keys = input_->AccessKeys();
    return keys.empty() ? 0 : keys[0];
}

// The caller passes the key already case-folded; only the component's keys are folded here.
bool HostedControl::HasAccessKey(char16_t folded) const {
    if (!input_) return false;
    for (char16_t key : input_->AccessKeys()) {
        if (platform::FoldCase(key) == folded) return true;
    }
    return false;
}

void HostedControl::OnAccessKey(char16_t key) {
    // The result of the focus change is ignored: the component gets the key even when it cannot
    // take the focus.
    if (CanFocus()) (void)Parent().SetFocusTo(this);
    if (input_) input_->OnAccessKey(key);
}

host::Result<HostedControl*> PlaceControl(Form& form, std::u16string_view progId,
                                          std::u16string name, int16_t index, Control* container,
                                          host::IPropertyBag* bag) {
    host::Result<host::ComPtr<host::IDispatch>> made = host::CreateObject(progId);
    if (!made) return made.error();
    // Checked before the form is touched, so an object that is not a control adds nothing.
    if (!made->As<host::IControl>()) return host::RuntimeError(host::kErrNoSuchMember);
    host::Result<HostedControl*> added = form.Add<HostedControl>(std::move(name), index, container);
    if (!added) return added.error();
    HostedControl* hosted = *added;
    host::Status initialised = hosted->Attach(made->get());
    // With a bag the component loads its saved properties; without one it starts as new. It gets
    // exactly one of the two calls, and neither if Attach failed.
    if (initialised) initialised = bag ? hosted->Load(bag) : hosted->InitNew();
    if (!initialised) {
        // The control added here is taken off again, not one found by its name.
        (void)form.RemoveControl(hosted);
        return initialised.error();
    }
    return hosted;
}

}  // namespace runtime
