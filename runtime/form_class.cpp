// The creatable form and its controls collection.
#include "runtime/form_class.h"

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

const host::GUID kIid = host::Guid("{6E6D1CB0-3B1F-4F0E-9A57-2C1D3E4F5A70}");
const host::GUID kEventsIid = host::Guid("{6E6D1CB1-3B1F-4F0E-9A57-2C1D3E4F5A71}");
const host::GUID kControlsIid = host::Guid("{6E6D1CB2-3B1F-4F0E-9A57-2C1D3E4F5A72}");

enum : host::DISPID {
    kEvLoad = 1,
    kEvActivate,
    kEvResize,
    kEvClick,
    kEvQueryUnload,
    kEvUnload,
    kEvKeyDown,
    kEvKeyPress,
};

// The control behind an automation object of this run time's controls.
Control* ControlOf(IDispatch* object) {
    auto* extender = dynamic_cast<ControlObject*>(object);
    return extender ? extender->control() : nullptr;
}

}  // namespace

const host::GUID FormClass::kClsid = host::Guid("{6E6D1CB3-3B1F-4F0E-9A57-2C1D3E4F5A73}");

FormClass::FormClass()
    : form_(std::make_unique<Form>()),
      events_(host::MakeObject<host::ConnectionPoint>(Events())),
      controls_(host::MakeObject<FormControls>(*form_)) {
    FormEvents& e = form_->events;
    e.Load = [this] { Fire(kEvLoad); };
    e.Activate = [this] { Fire(kEvActivate); };
    e.Resize = [this] { Fire(kEvResize); };
    e.Click = [this] { Fire(kEvClick); };
    e.QueryUnload = [this](int16_t& cancel, int16_t mode) {
        Variant args[] = {Variant::ByRef(&cancel), Variant(mode)};
        Fire(kEvQueryUnload, args);
    };
    e.Unload = [this](int16_t& cancel) {
        Variant args[] = {Variant::ByRef(&cancel)};
        Fire(kEvUnload, args);
    };
    e.KeyDown = [this](int16_t& keyCode, int16_t shift) {
        Variant args[] = {Variant::ByRef(&keyCode), Variant(shift)};
        Fire(kEvKeyDown, args);
    };
    e.KeyPress = [this](int16_t& keyAscii) {
        Variant args[] = {Variant::ByRef(&keyAscii)};
        Fire(kEvKeyPress, args);
    };
}

FormClass::~FormClass() {
    events_->DisconnectAll();
    form_->events = {};
}

void FormClass::Fire(host::DISPID id, std::span<Variant> args) {
    events_->Fire(id, args);
}

host::HRESULT FormClass::FindConnectionPoint(const host::GUID& iid,
                                             host::IConnectionPoint** point) {
    return host::FindOwnConnectionPoint(*events_.get(), iid, point);
}

int32_t FormClass::hWnd() {
    return int32_t(reinterpret_cast<intptr_t>(form_->hWnd()));
}

ComPtr<IDispatch> FormClass::ActiveControl() {
    Control* active = form_->ActiveControl();
    return ComPtr<IDispatch>(active ? active->Object() : nullptr);
}

ComPtr<IDispatch> FormClass::Controls() {
    return ComPtr<IDispatch>(controls_.get());
}

host::Status FormClass::SaveAsPng(std::u16string path) {
    auto saved = form_->SaveAsPng(platform::Utf16ToUtf8(path));
    if (saved) return {};
    return host::RuntimeError(host::kErrPathFileAccess,
                              platform::Utf8ToUtf16(saved.error().message));
}

host::Result<std::u16string> FormClass::LoadFile(std::u16string path) {
    auto loaded = LoadFormFile(*form_, platform::Utf16ToUtf8(path));
    if (!loaded) return loaded.error();
    rest_ = std::make_unique<FormFile>(std::move(loaded->rest));
    std::u16string warnings;
    for (const auto& w : loaded->warnings) warnings += platform::Utf8ToUtf16(w) + u"\r\n";
    return warnings;
}

host::Status FormClass::SaveFile(std::u16string path) {
    return SaveFormFile(*form_, platform::Utf16ToUtf8(path), rest_.get());
}

host::Status FormClass::Click(ComPtr<IDispatch> control) {
    Control* target = ControlOf(control.get());
    if (!target || !form_->Click(*target)) return host::RuntimeError(host::kErrInvalidCall);
    return {};
}

bool FormClass::ClickAt(int32_t x, int32_t y) {
    return form_->ClickAt(x, y);
}

host::Result<bool> FormClass::PressAccessKey(std::u16string key) {
    if (key.size() != 1) return host::RuntimeError(host::kErrInvalidCall);
    return form_->PressAccessKey(key[0]);
}

const host::InterfaceInfo& FormClass::Interface() {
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
            .Method(u"PressKey", 22, &FormClass::PressKey,
                    {Arg(u"KeyCode"), Arg(u"Shift", Variant(int16_t{0}))})
            .Method(u"PressAccessKey", 23, &FormClass::PressAccessKey, {Arg(u"Key")})
            .Method(u"Type", 24, &FormClass::Type, {Arg(u"Text")})
            .Build();
    return info;
}

const host::InterfaceInfo& FormClass::Events() {
    using host::VT_BYREF;
    using host::VT_I2;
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
            .Build();
    return info;
}

const host::CoClassInfo* FormClass::ClassInfo() {
    static const host::CoClassInfo info{
        u"Form", kClsid, u"A form of the host run time", &Interface(), &Events(), true, false};
    return &info;
}

// ---- FormControls ----

const host::InterfaceInfo& FormControls::Interface() {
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

host::Result<ComPtr<IDispatch>> FormControls::Item(Variant index) {
    std::vector<Control*> all = form_.Controls();
    Variant value = index.Deref();
    if (value.vt() == host::VT_BSTR) {
        for (Control* c : all) {
            if (platform::EqualsNoCase(c->Name(), value.Str()))
                return ComPtr<IDispatch>(c->Object());
        }
        return host::RuntimeError(host::kErrSubscriptOutOfRange);
    }
    auto position = host::ToI4(value);
    if (!position) return position.error();
    if (*position < 0 || size_t(*position) >= all.size()) {
        return host::RuntimeError(host::kErrSubscriptOutOfRange);
    }
    return ComPtr<IDispatch>(all[size_t(*position)]->Object());
}

host::Result<ComPtr<IDispatch>> FormControls::Add(std::u16string progId, std::u16string name,
                                                  Variant container) {
    for (Control* c : form_.Controls()) {
        if (!platform::EqualsNoCase(c->Name(), name)) continue;
        return host::RuntimeError(kErrNameInUse,
                                  u"There is already a control with the name '" + name + u"'");
    }
    Control* inside = nullptr;
    if (!container.IsMissing()) {
        Variant object = container.Deref();
        if (object.vt() != host::VT_DISPATCH) return host::RuntimeError(host::kErrTypeMismatch);
        inside = ControlOf(object.Dispatch().get());
        if (!inside) return host::RuntimeError(host::kErrInvalidCall);
    }
    auto standard = AddStandardControl(form_, progId, name, -1, inside);
    if (standard) {
        added_.push_back(*standard);
        return ComPtr<IDispatch>((*standard)->Object());
    }
    if (standard.error().number != kErrInvalidClassString) return standard.error();
    // Any registered component control, sited as the run time sites it.
    auto component = host::CreateObject(progId);
    if (!component) return standard.error();
    auto hosted = form_.Add<HostedControl>(name, -1, inside);
    if (!hosted) return hosted.error();
    HostedControl* control = *hosted;
    host::Status attached = control->Attach(component->get());
    if (attached) attached = control->InitNew();
    if (!attached) {
        (void)form_.RemoveControl(control);
        return host::RuntimeError(kErrInvalidClassString, u"Invalid class string: " + progId +
                                                              u" is not a control (" +
                                                              attached.error().description + u")");
    }
    added_.push_back(control);
    return ComPtr<IDispatch>(control->Object());
}

host::Status FormControls::Remove(std::u16string name) {
    for (auto it = added_.begin(); it != added_.end(); ++it) {
        if (!platform::EqualsNoCase((*it)->Name(), name)) continue;
        host::Status removed = form_.RemoveControl(*it);
        if (removed) added_.erase(it);
        return removed;
    }
    return host::RuntimeError(host::kErrInvalidCall, u"Invalid procedure call or argument: " +
                                                         name + u" was not added by Controls.Add");
}

}  // namespace runtime
