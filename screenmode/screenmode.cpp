// ScreenMode.ocx: the type library ScreenModeLib with its one control,
// ScreenMode, which switches the primary display's screen mode. The host
// puts the wanted width and height (texts, in pixels) and sets Value to
// true; the click of the control's hidden button applies the mode
// (apply_mode.h). The control shows a small picture of a monitor and always
// takes that picture's size.
//
// Threads: the host's user-interface thread, as every control.
#include "host/module.h"
#include "host/persist.h"
#include "platform/gfx/gdi.h"
#include "runtime/controls.h"
#include "runtime/event_source.h"
#include "runtime/screen.h"
#include "runtime/user_control.h"
#include "screenmode/apply_mode.h"

namespace screenmode {

namespace {

using host::Arg;
using host::DISPID;
using host::GUID;
using host::Variant;

const GUID kLibId = host::Guid("{a44b2270-3430-47b4-b776-2fbdf05e011a}");
const GUID kClsid = host::Guid("{5a7dd984-8a42-41ad-a09e-dca128a50144}");
const GUID kIid = host::Guid("{577949e9-aba9-455c-aa61-9087c596b5e5}");
const GUID kEventsIid = host::Guid("{23d5fbf8-0b19-48a0-9667-1dd3909a0240}");

// The ids lie below 0x80000000, so the casts to a signed id keep them positive; negative ids are
// reserved for standard members. Clients that bind early carry these numbers in their own code, so
// a changed one breaks them.
constexpr DISPID kDispValue = static_cast<DISPID>(0x68030000u);
constexpr DISPID kDispScreenHeight = static_cast<DISPID>(0x68030001u);
constexpr DISPID kDispScreenWidth = static_cast<DISPID>(0x68030002u);
constexpr DISPID kDispEnabled = static_cast<DISPID>(0x68030003u);
constexpr DISPID kDispRefresh = static_cast<DISPID>(0x60030004u);
constexpr DISPID kEventKeyPress = 1;

// Built on the first call and kept for the module's lifetime, so the address that Library() stores
// stays valid. KeyAscii is declared by reference, which lets a sink change the key.
const host::InterfaceInfo& Events() {
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<void>(u"__ScreenMode", kEventsIid, host::kSource)
            .Event(u"KeyPress", kEventKeyPress, {{Arg(u"KeyAscii"), host::VT_I2 | host::VT_BYREF}})
            .Build();
    return info;
}

// The control's face: a 32 x 32 monitor on its stand.
host::ComPtr<runtime::Picture> MonitorPicture() {
    using namespace platform;
    HBITMAP bitmap = CreateBitmap32(32, 32);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bitmap);
    // The right and bottom edges lie outside the rectangle, as GDI has it: {2, 3, 30, 24} covers
    // 28 x 21 pixels.
    auto fill = [dc](RECT r, COLORREF colour) {
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, r, brush);
        DeleteObject(brush);
    };
    // Painted from back to front: the screen covers part of the case and the window part of the
    // screen, so the order of the calls matters.
    fill(RECT{0, 0, 32, 32}, GetSysColor(COLOR_BTNFACE));
    fill(RECT{2, 3, 30, 24}, RGB(64, 64, 64));    // the case
    fill(RECT{4, 5, 28, 21}, RGB(0, 128, 128));   // the screen
    fill(RECT{6, 7, 14, 9}, RGB(255, 255, 255));  // a window on it
    fill(RECT{13, 24, 19, 27}, RGB(64, 64, 64));  // the neck
    fill(RECT{8, 27, 24, 29}, RGB(64, 64, 64));   // the foot
    // Deleting the device context lets go of the bitmap still selected into it, before the bitmap
    // goes to the Picture. The bitmap itself must outlive this function, so it is not deleted
    // here.
    DeleteDC(dc);
    return host::MakeObject<runtime::Picture>(bitmap);
}

// Keeps its state in hidden child controls: two text boxes hold the wanted size and a button turns
// a true Value into a click. The properties are thin wrappers around these, and loading a saved
// control takes the same path through the button.
class ScreenMode : public runtime::UserControl<ScreenMode, host::IConnectionPointContainer> {
  public:
    ScreenMode() {
        runtime::Form& surface = Surface();
        width_ = *surface.Add<runtime::TextBox>(u"ScreenWidth");
        height_ = *surface.Add<runtime::TextBox>(u"ScreenHeight");
        button_ = *surface.Add<runtime::CommandButton>(u"Command1");
        image_ = *surface.Add<runtime::Image>(u"Image1");
        width_->SetVisible(false);
        height_->SetVisible(false);
        button_->SetVisible(false);
        // The texts are read at the moment of the click, so a host must put both sizes before it
        // sets Value.
        button_->events.Click = [this] { ApplyScreenMode(width_->Text(), height_->Text()); };
        // The picture comes first because the Move passes on the size the image then has. Resize
        // later holds the whole control to that same size.
        image_->SetPicture(MonitorPicture());
        image_->Move(0, 0, image_->Width(), image_->Height());
        SetCanGetFocus(true);
        // The screen's size in pixels, in the run time's text form.
        width_->SetText(
            NumberText(double(runtime::Screen::Width()) / runtime::Screen::TwipsPerPixelX()));
        height_->SetText(
            NumberText(double(runtime::Screen::Height()) / runtime::Screen::TwipsPerPixelY()));
    }

    static const host::InterfaceInfo& Interface();
    static const host::CoClassInfo* ClassInfo();

    bool Enabled() { return enabled_; }
    // The flag and the button change together; Enabled reads the flag, so setting only one of them
    // would let the two drift apart.
    void SetEnabled(bool value) {
        enabled_ = value;
        button_->SetEnabled(value);
        State().PropertyChanged(kDispEnabled);
    }
    void RefreshControl() { Refresh(); }
    std::u16string ScreenWidthText() { return width_->Text(); }
    // Changes the text only. The display stays as it is until the button is clicked, and the text
    // is not checked here.
    void SetScreenWidthText(std::u16string text) {
        width_->SetText(std::move(text));
        State().PropertyChanged(kDispScreenWidth);
    }
    std::u16string ScreenHeightText() { return height_->Text(); }
    void SetScreenHeightText(std::u16string text) {
        height_->SetText(std::move(text));
        State().PropertyChanged(kDispScreenHeight);
    }
    bool Value() { return button_->Value(); }
    // True clicks the button, which applies the mode.
    void SetValue(bool value) {
        // The click runs inside this call, so any message box has been answered before the change
        // of Value is reported.
        button_->SetValue(value);
        State().PropertyChanged(kDispValue);
    }

    host::HRESULT FindConnectionPoint(const GUID& iid, host::IConnectionPoint** point) override {
        return events_.Find(iid, point);
    }

  protected:
    // Everything is read and converted before the first member changes, so a failed read leaves
    // the control as it was. Sizes missing from the bag load as empty texts, which replace the
    // screen size put in by the constructor.
    host::Status ReadProperties(host::IPropertyBag* bag) override {
        auto enabled = host::ReadProperty<bool>(bag, u"Enabled", true);
        if (!enabled) return enabled.error();
        auto width = host::ReadProperty<std::u16string>(bag, u"Screen_Width", u"");
        if (!width) return width.error();
        auto height = host::ReadProperty<std::u16string>(bag, u"Screen_Height", u"");
        if (!height) return height.error();
        // Read as a Variant because the default is an integer while a saved value is a boolean;
        // ToBool brings both to one type.
        auto value = host::ReadProperty(bag, u"Value", Variant(int32_t{0}));
        if (!value) return value.error();
        auto pressed = host::ToBool(*value);
        if (!pressed) return pressed.error();
        // The texts must be in place before the button is set, since a pressed button applies
        // whatever they hold.
        enabled_ = *enabled;
        button_->SetEnabled(enabled_);
        width_->SetText(*width);
        height_->SetText(*height);
        // A control saved pressed applies its mode as it loads.
        button_->SetValue(*pressed);
        return {};
    }
    host::Status WriteProperties(host::IPropertyBag* bag) override {
        // A property equal to its default is left out of the bag, so these defaults must match the
        // ones in ReadProperties. Otherwise a value left out here would come back as another one.
        if (auto s = host::WriteProperty(bag, u"Enabled", Variant(enabled_), Variant(true)); !s)
            return s;
        if (auto s =
                host::WriteProperty(bag, u"Screen_Width", Variant(width_->Text()), Variant(u""));
            !s)
            return s;
        if (auto s =
                host::WriteProperty(bag, u"Screen_Height", Variant(height_->Text()), Variant(u""));
            !s)
            return s;
        // Value's default is the integer 0, which a boolean never equals:
        // it is always written.
        host::HRESULT written = bag->Write(u"Value", Variant(button_->Value()));
        if (host::Failed(written)) return host::ErrorFromHresult(written);
        return {};
    }
    void Resize() override {
        runtime::Control* me = Extender();
        // The comparison ends the recursion: once the Move has set the image's size, a further
        // Resize finds nothing to do. Left and top are passed back unchanged, so only the size is
        // forced.
        if (me && (me->Width() != image_->Width() || me->Height() != image_->Height()))
            me->Move(me->Left(), me->Top(), image_->Width(), image_->Height());
    }
    void KeyPress(int16_t& keyAscii) override {
        // The argument points at the caller's keyAscii, so what a sink writes into it is there for
        // the caller when Fire returns.
        Variant args[] = {Variant::ByRef(&keyAscii)};
        events_.Fire(kEventKeyPress, args);
    }

  private:
    // A number that cannot be converted gives an empty text rather than an error, as the
    // constructor has no way to report one.
    static std::u16string NumberText(double n) {
        host::Result<std::u16string> text = host::ToStr(Variant(n));
        return text ? *text : std::u16string();
    }

    // Plain pointers to controls made through the surface in the constructor; this class never
    // deletes them.
    runtime::TextBox *width_, *height_;
    runtime::CommandButton* button_;
    runtime::Image* image_;
    bool enabled_ = true;
    runtime::EventSource events_{Events()};
};

// Each name is bound here to its id and its accessors. The hidden controls stay out of this table,
// so a host reaches them only through these members.
const host::InterfaceInfo& ScreenMode::Interface() {
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<ScreenMode>(u"_ScreenMode", kIid)
            .Property(u"Enabled", kDispEnabled, &ScreenMode::Enabled, &ScreenMode::SetEnabled)
            .Method(u"Refresh", kDispRefresh, &ScreenMode::RefreshControl)
            .Property(u"Screen_Width", kDispScreenWidth, &ScreenMode::ScreenWidthText,
                      &ScreenMode::SetScreenWidthText)
            .Property(u"Screen_Height", kDispScreenHeight, &ScreenMode::ScreenHeightText,
                      &ScreenMode::SetScreenHeightText)
            .Property(u"Value", kDispValue, &ScreenMode::Value, &ScreenMode::SetValue)
            .Build();
    return info;
}

const host::TypeLibInfo& Library() {
    static const host::CoClassInfo screenMode{
        .name = u"ScreenMode",
        .clsid = kClsid,
        .defaultInterface = &ScreenMode::Interface(),
        .defaultSource = &Events(),
        .control = true,
    };
    // Stores addresses, not copies: the class record and both interface records are statics, so
    // they are still there whenever the library is read.
    static const host::TypeLibInfo lib{
        .name = u"ScreenModeLib",
        .libid = kLibId,
        .majorVersion = 5,
        .interfaces = {&ScreenMode::Interface(), &Events()},
        .classes = {&screenMode},
    };
    return lib;
}

// Defined after Library() because it reads from it. Index 0 is the control's own record, so
// another class must not be put in front of it.
const host::CoClassInfo* ScreenMode::ClassInfo() {
    return Library().classes[0];
}

host::Module& TheModule() {
    static host::Module module =
        host::SingleClassModule<ScreenMode>(Library(), {.progId = "ScreenModeLib.ScreenMode"});
    return module;
}

}  // namespace

}  // namespace screenmode

HOST_EXPORT_MODULE(screenmode::TheModule)
