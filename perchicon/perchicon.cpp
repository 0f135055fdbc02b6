// PerchIcon.ocx: the type library PerchIcon with its one control, sysTray,
// which shows an icon in the shell's notification area (tray_record.h): two
// icon pictures in the picture boxes picIcon(0) and picIcon(1), a tool tip,
// an animation over the pictures of an image list on the timer tmr, the
// shell's mouse notifications turned into click events, and a form's popup
// menu shown so that it closes as it should from the notification area.
//
// Threads: the host's user-interface thread, as every control; the timer
// ticks there while it pumps messages.
#include <algorithm>
#include <cmath>
#include <optional>

#include "host/module.h"
#include "host/persist.h"
#include "perchicon/tray_record.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "platform/window.h"
#include "runtime/controls.h"
#include "runtime/event_source.h"
#include "runtime/screen.h"
#include "runtime/user_control.h"

namespace perchicon {

namespace {

using host::Arg;
using host::ComPtr;
using host::DISPID;
using host::GUID;
using host::IDispatch;
using host::Variant;

// The identities by which COM clients find the library, the class, its interface and its events. A
// form or program that has stored one finds the control only while it stays the same.
const GUID kLibId = host::Guid("{b5042e60-0af0-4b65-ab1d-30ed9ab4cc56}");
const GUID kClsid = host::Guid("{56520b50-36fe-40cc-8e54-fc64421eef1f}");
const GUID kIid = host::Guid("{2563279a-c187-4a0b-b429-75f7ff3ff36f}");
const GUID kEventsIid = host::Guid("{c6872ae5-ee19-4afc-88a9-b4d1ca470ee1}");

// Member numbers that clients bound early call without looking up the name. The conformance case
// in the tests spells out the same values, so a change here shows up there.
constexpr DISPID kDispTrayIcon2 = static_cast<DISPID>(0x68030000u);
constexpr DISPID kDispTrayIcon1 = static_cast<DISPID>(0x68030001u);
// Number 0 is COM's default member, so an expression that names just the control reads or sets the
// tip.
constexpr DISPID kDispTrayTip = 0;
constexpr DISPID kDispPopupMenu = static_cast<DISPID>(0x60030009u);
constexpr DISPID kDispShowIcon = static_cast<DISPID>(0x6003000Au);
constexpr DISPID kDispHideIcon = static_cast<DISPID>(0x6003000Bu);
constexpr DISPID kDispChangeIcon = static_cast<DISPID>(0x6003000Cu);
constexpr DISPID kDispSetIcon = static_cast<DISPID>(0x6003000Du);
constexpr DISPID kDispStartAnimation = static_cast<DISPID>(0x6003000Eu);
constexpr DISPID kDispStopAnimation = static_cast<DISPID>(0x6003000Fu);
constexpr DISPID kDispShowAboutBox = -552;
constexpr DISPID kEventMouseMove = 5;

// Layout of the picture boxes, in twips.
constexpr int32_t kBoxSide = 540, kBoxGap = 5, kMargin = 12;

// The numbers 1 to 4 must agree with what ClickEventOf returns, since MouseMove fires that result
// as it is; 0 stays free there to mean no event. The table is built on the first call and lives as
// long as the module, because Library keeps a pointer to it.
const host::InterfaceInfo& Events() {
    using host::VT_BYREF;
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<void>(u"__sysTray", kEventsIid, host::kSource)
            .Event(u"Click", 1, {})
            .Event(u"DblClick", 2, {})
            .Event(u"RightClick", 3, {})
            .Event(u"RightDblClick", 4, {})
            .Event(u"MouseMove", kEventMouseMove,
                   {{Arg(u"Button"), host::VT_I2 | VT_BYREF},
                    {Arg(u"Shift"), host::VT_I2 | VT_BYREF},
                    {Arg(u"X"), host::VT_R4 | VT_BYREF},
                    {Arg(u"Y"), host::VT_R4 | VT_BYREF}})
            .Build();
    return info;
}

// Asks for the Handle property by name, so an object of another class serves as well, provided it
// has one. A null picture gives kErrObjectNotSet, and a failure to read or convert the property is
// passed on to the caller.
host::Result<int32_t> HandleOf(IDispatch* picture) {
    if (!picture) return host::RuntimeError(host::kErrObjectNotSet);
    host::Result<Variant> handle = host::GetProperty(picture, u"Handle");
    if (!handle) return handle.error();
    return host::ToI4(*handle);
}

// The control keeps two things apart: the pictures in its boxes, with current_ naming the one in
// use, and record_, which talks to the shell. A new picture in a box does not reach the shell by
// itself; ShowIcon, ChangeIcon and StopAnimation read the box's handle when they run.
class SysTray : public runtime::UserControl<SysTray, host::IConnectionPointContainer> {
  public:
    SysTray() {
        runtime::Form& surface = Surface();
        for (int16_t i = 0; i < 2; ++i) {
            runtime::PictureBox* box = *surface.Add<runtime::PictureBox>(u"picIcon", i);
            box->Move(i == 0 ? 0 : kBoxSide + kBoxGap, 0, kBoxSide, kBoxSide);
            // A box takes the size of its picture, which is why code that changes a picture calls
            // PlaceSecondBox afterwards.
            box->SetAutoSize(true);
            icons_[i] = box;
        }
        timer_ = *surface.Add<runtime::Timer>(u"tmr");
        // The timer rests until StartAnimation has given it a list.
        timer_->SetEnabled(false);
        (void)timer_->SetInterval(250);
        timer_->TimerEvent = [this] { Tick(); };
        PlaceSecondBox();
        // The control has its own window from the start: the icon's
        // notifications and the timer's ticks come to it.
        surface.Load();
    }

    static const host::InterfaceInfo& Interface();
    static const host::CoClassInfo* ClassInfo();

    // ---- pictures and tip ----
    ComPtr<IDispatch> TrayIcon1() { return PictureOf(0); }
    host::Status SetTrayIcon1(ComPtr<IDispatch> picture) {
        return SetPicture(0, picture, kDispTrayIcon1);
    }
    ComPtr<IDispatch> TrayIcon2() { return PictureOf(1); }
    host::Status SetTrayIcon2(ComPtr<IDispatch> picture) {
        return SetPicture(1, picture, kDispTrayIcon2);
    }
    std::u16string TrayTip() { return tip_; }
    // tip_ keeps the text in full, and the shortening for the shell happens in the record: of 70
    // characters the shell shows 63 while the property still returns 70. Set before the icon is
    // shown, the tip waits in tip_ until ShowIcon passes it on.
    void SetTrayTip(std::u16string tip) {
        tip_ = std::move(tip);
        State().PropertyChanged(kDispTrayTip);
        record_.SetTip(tip_);
    }

    // ---- the icon ----
    // nIcon is the index of the picture box: 0 TrayIcon1, 1 TrayIcon2.
    host::Status ShowIcon(int16_t& nIcon) {
        // Checked before current_ changes, so a refused index leaves the state as it was and
        // current_ stays within icons_. The value 2 gives error 340 with the text "Control array
        // element '2' doesn't exist".
        if (nIcon < 0 || nIcon > 1) {
            return host::RuntimeError(host::kErrNoArrayElement,
                                      u"Control array element '" +
                                          platform::Utf8ToUtf16(std::to_string(nIcon)) +
                                          u"' doesn't exist");
        }
        current_ = nIcon;
        // The surface's window is the one the shell notifies. Its messages arrive in MouseMove
        // below.
        record_.Show(Surface().hWnd(), tip_, HandleAt(current_));
        return {};
    }
    void HideIcon() { record_.Hide(); }
    void ChangeIcon() {
        // Swaps 0 and 1. This works because current_ starts at 0 and ShowIcon admits no other
        // values.
        current_ = 1 - current_;
        record_.SetIcon(HandleAt(current_));
    }
    // Shows a picture from outside the two boxes and leaves current_ alone. If picture 1 was
    // current, the next ChangeIcon therefore shows picture 0, and StopAnimation returns to picture
    // 1.
    host::Status SetIcon(ComPtr<IDispatch> pIcon) {
        host::Result<int32_t> handle = HandleOf(pIcon.get());
        if (!handle) return handle.error();
        record_.SetIcon(uint32_t(*handle));
        return {};
    }

    // ---- animation ----
    host::Status StartAnimation(ComPtr<IDispatch>& ListImages, int32_t Interval) {
        if (!ListImages) return host::RuntimeError(host::kErrObjectNotSet);
        // The interval is the step that can be refused, so it comes before the list and the frame
        // number are replaced. An interval of -1 gives error 380 and leaves both untouched.
        if (auto set = timer_->SetInterval(Interval); !set) return set.error();
        // Collections count from 1. The first frame appears when the first interval has passed;
        // until then the icon keeps its picture.
        nextFrame_ = 1;
        // Holds a reference, so the list lives until StopAnimation even if the caller lets go of
        // it.
        images_ = ListImages;
        timer_->SetEnabled(true);
        return {};
    }
    // The timer stops before the list is released, and then the picture named by current_ replaces
    // the last frame. Calling it with no animation running just sends that picture again.
    void StopAnimation() {
        timer_->SetEnabled(false);
        images_ = nullptr;
        record_.SetIcon(HandleAt(current_));
    }

    // ---- popup menu ----
    host::Status PopupMenu(ComPtr<IDispatch>& Menu, Variant Flags, Variant X, Variant Y,
                           Variant DefaultMenu) {
        // Takes a menu object of this runtime. A null reference and an object of another class
        // both end in a type mismatch.
        auto* menu = dynamic_cast<runtime::Menu*>(Menu.get());
        if (!menu) return host::RuntimeError(host::kErrTypeMismatch);
        runtime::Form* form = menu->Parent();
        if (!form) return host::RuntimeError(host::kErrObjectNotSet);
        // The three numbers are converted and checked before the form is touched, so a bad
        // argument has no visible effect.
        auto flags = Optional(Flags), x = Optional(X), y = Optional(Y);
        for (auto* given : {&flags, &x, &y})
            if (!*given) return given->error();
        const runtime::Menu* defaultItem = nullptr;
        // A default item that is given but is not a menu leaves the pointer null, and the popup
        // opens without a default.
        if (!DefaultMenu.IsMissing()) {
            host::Result<ComPtr<IDispatch>> item =
                host::ArgTraits<ComPtr<IDispatch>>::From(DefaultMenu);
            if (!item) return item.error();
            defaultItem = dynamic_cast<runtime::Menu*>(item->get());
        }
        // In the foreground the menu closes when the user clicks elsewhere;
        // the posted null message lets a second popup open at once.
        platform::SetForegroundWindow(form->hWnd());
        // Missing flags become 0. A missing coordinate is passed on as an empty optional, not as
        // 0, which would be a real position.
        form->PopupMenu(*menu, uint32_t(flags->value_or(0)), *x, *y, defaultItem);
        platform::PostMessage(form->hWnd(), platform::WM_NULL, 0, 0);
        return {};
    }

    void ShowAboutBox() { runtime::ShowAbout(u"PerchIcon", u"PerchIcon Version 118.0"); }

    host::HRESULT FindConnectionPoint(const GUID& iid, host::IConnectionPoint** point) override {
        return events_.Find(iid, point);
    }

  protected:
    // For a control newly placed on a form. A saved one goes through ReadProperties, which falls
    // back on the same display name.
    void InitProperties() override { tip_ = Ambient().displayName; }
    host::Status ReadProperties(host::IPropertyBag* bag) override {
        for (int i = 0; i < 2; ++i) {
            host::Result<Variant> saved = host::ReadProperty(bag, kPictureNames[i], Variant());
            if (!saved) return saved.error();
            // Nothing was saved for this box, so it keeps what it has. Reading goes on with the
            // next one.
            if (saved->vt() == host::VT_EMPTY) continue;
            host::Result<ComPtr<runtime::Picture>> picture = runtime::PictureFromBag(*saved);
            if (!picture) return picture.error();
            icons_[i]->SetPicture(*picture);
        }
        // The first box may have grown or shrunk with its picture, so the second has to be moved
        // next to it again.
        PlaceSecondBox();
        auto tip = host::ReadProperty<std::u16string>(bag, u"TrayTip", Ambient().displayName);
        if (!tip) return tip.error();
        tip_ = *tip;
        return {};
    }
    host::Status WriteProperties(host::IPropertyBag* bag) override {
        for (int i = 0; i < 2; ++i) {
            runtime::Picture* picture = icons_[i]->Picture();
            if (!picture) continue;  // the default: none
            if (auto s = host::WriteProperty(bag, kPictureNames[i], Variant(picture->AsDispatch()),
                                             Variant());
                !s)
                return s;
        }
        // The default has to be the one ReadProperties uses. A control whose tip is just its name
        // can then be loaded under another name and show the new one.
        return host::WriteProperty(bag, u"TrayTip", Variant(tip_), Variant(Ambient().displayName));
    }
    // The control's size follows from its boxes, whatever size the container asks for. With two
    // boxes of 300 twips the width is 300 + 5 + 300 + 12 = 617 and the height 300 + 12 = 312.
    // Comparing first means that a further Resize caused by these calls finds nothing to change
    // and ends there.
    void Resize() override {
        runtime::Control* me = Extender();
        if (!me) return;
        int32_t width = icons_[1]->Left() + icons_[1]->Width() + kMargin;
        int32_t height = std::max(icons_[0]->Height(), icons_[1]->Height()) + kMargin;
        if (me->Width() != width) me->SetWidth(width);
        if (me->Height() != height) me->SetHeight(height);
    }
    // The shell's notifications: the mouse message's number where X would be.
    void MouseMove(int16_t button, int16_t shift, float x, float y) override {
        // The runtime has turned the x coordinate into twips, so dividing by the twips per pixel
        // gives the message number back. At 15 twips per pixel, 7710 becomes 514, which is
        // WM_LBUTTONUP. Rounding keeps a small floating-point error from yielding the number
        // below.
        int32_t number = int32_t(std::lround(x / float(runtime::Screen::TwipsPerPixelX())));
        // The click event goes out before the MouseMove for the same message. A result of 0 means
        // that the message is not a click, and then just MouseMove fires.
        if (int event = ClickEventOf(number)) events_.Fire(event);
        // The arguments refer to this call's own copies, so a change made by a handler ends when
        // the method returns.
        Variant args[] = {Variant::ByRef(&button), Variant::ByRef(&shift), Variant::ByRef(&x),
                          Variant::ByRef(&y)};
        events_.Fire(kEventMouseMove, args);
    }

  private:
    static constexpr const char16_t* kPictureNames[2] = {u"TrayIcon1", u"TrayIcon2"};

    // Keeps three outcomes apart: an empty optional when the argument was left out, its number
    // when it converts, and an error when it does not.
    static host::Result<std::optional<int32_t>> Optional(const Variant& v) {
        if (v.IsMissing()) return std::optional<int32_t>();
        host::Result<int32_t> n = host::ToI4(v);
        if (!n) return n.error();
        return std::optional<int32_t>(*n);
    }

    ComPtr<IDispatch> PictureOf(int i) {
        runtime::Picture* p = icons_[i]->Picture();
        return ComPtr<IDispatch>(p ? p->AsDispatch() : nullptr);
    }
    host::Status SetPicture(int i, const ComPtr<IDispatch>& picture, DISPID id) {
        ComPtr<runtime::Picture> p(dynamic_cast<runtime::Picture*>(picture.get()));
        // A null picture is allowed and clears the box. An object that is there but is not a
        // picture of this runtime is refused before anything changes.
        if (picture && !p) return host::RuntimeError(host::kErrInvalidPicture);
        icons_[i]->SetPicture(p);
        PlaceSecondBox();
        State().PropertyChanged(id);
        return {};
    }
    // An empty box gives handle 0, so callers need no test of their own.
    uint32_t HandleAt(int i) {
        runtime::Picture* p = icons_[i]->Picture();
        return p ? uint32_t(p->Handle()) : 0;
    }
    // picIcon(1) stands 5 twips right of picIcon(0).
    void PlaceSecondBox() {
        int32_t left = icons_[0]->Left() + icons_[0]->Width() + kBoxGap;
        if (icons_[1]->Left() != left) icons_[1]->SetLeft(left);
    }
    // One animation frame: the picture of image number nextFrame_.
    void Tick() {
        // A tick has no caller to report to, so every failure below simply returns. The icon then
        // keeps its picture and nextFrame_ its value, and the next tick tries the same image
        // again.
        if (!images_) return;
        // A reference of its own: the property calls below run other objects' code, and the list
        // must survive even if images_ is cleared meanwhile.
        ComPtr<IDispatch> list = images_;
        // An image-list control hands out its collection; a collection is
        // taken as it is.
        if (host::GetDispId(list.get(), u"ListImages")) {
            host::Result<Variant> inner = host::GetProperty(list.get(), u"ListImages");
            if (!inner || !inner->Dispatch()) return;
            list = inner->Dispatch();
        }
        // Read anew on every tick, so images added to the list or removed from it count from the
        // next frame on.
        host::Result<Variant> count = host::GetProperty(list.get(), u"Count");
        if (!count) return;
        host::Result<int32_t> n = host::ToI4(*count);
        if (!n || *n == 0) return;
        host::Result<Variant> item = host::GetProperty(list.get(), u"Item", {Variant(nextFrame_)});
        if (!item || !item->Dispatch()) return;
        host::Result<Variant> picture = host::GetProperty(item->Dispatch().get(), u"Picture");
        if (!picture) return;
        host::Result<int32_t> handle = HandleOf(picture->Dispatch().get());
        if (!handle) return;
        record_.SetIcon(uint32_t(*handle));
        // With three images the numbers run 1, 2, 3 and, as 4 is above the count, 1 again.
        // Advancing comes last, so an image is passed over only after it was shown.
        if (++nextFrame_ > *n) nextFrame_ = 1;
    }

    // The boxes and the timer are made by the surface in the constructor; these are plain
    // pointers, which this class does not delete.
    runtime::PictureBox* icons_[2];
    runtime::Timer* timer_;
    TrayRecord record_;
    std::u16string tip_;
    // Index into icons_, either 0 or 1.
    int16_t current_ = 0;
    // Set from StartAnimation to StopAnimation and null otherwise.
    ComPtr<IDispatch> images_;
    int32_t nextFrame_ = 1;
    runtime::EventSource events_{Events()};
};

// The default arguments are part of the behaviour: ShowIcon called without one gets 1 and so shows
// TrayIcon2, and StartAnimation gets 250. The pictures have no plain put, only a put by reference,
// so clients assign them as objects.
const host::InterfaceInfo& SysTray::Interface() {
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<SysTray>(u"_sysTray", kIid)
            .Get(u"TrayIcon1", kDispTrayIcon1, &SysTray::TrayIcon1, {}, u"1st Tray Icon")
            .PutRef(u"TrayIcon1", kDispTrayIcon1, &SysTray::SetTrayIcon1, {Arg(u"New_TrayIcon1")},
                    u"1st Tray Icon")
            .Get(u"TrayIcon2", kDispTrayIcon2, &SysTray::TrayIcon2, {}, u"2nd Tray Icon")
            .PutRef(u"TrayIcon2", kDispTrayIcon2, &SysTray::SetTrayIcon2, {Arg(u"New_TrayIcon2")},
                    u"2nd Tray Icon")
            .Property(u"TrayTip", kDispTrayTip, &SysTray::TrayTip, &SysTray::SetTrayTip,
                      u"Tooltip text for the tray")
            .Method(u"PopupMenu", kDispPopupMenu, &SysTray::PopupMenu,
                    {Arg(u"Menu"), Arg::Optional(u"Flags"), Arg::Optional(u"X"),
                     Arg::Optional(u"Y"), Arg::Optional(u"DefaultMenu")})
            .Method(u"ShowIcon", kDispShowIcon, &SysTray::ShowIcon,
                    {Arg(u"nIcon", Variant(int16_t{1}))})
            .Method(u"HideIcon", kDispHideIcon, &SysTray::HideIcon)
            .Method(u"ChangeIcon", kDispChangeIcon, &SysTray::ChangeIcon)
            .Method(u"SetIcon", kDispSetIcon, &SysTray::SetIcon, {Arg(u"pIcon")})
            .Method(u"StartAnimation", kDispStartAnimation, &SysTray::StartAnimation,
                    {Arg(u"ListImages"), Arg(u"Interval", Variant(int32_t{250}))})
            .Method(u"StopAnimation", kDispStopAnimation, &SysTray::StopAnimation)
            .Method(u"ShowAboutBox", kDispShowAboutBox, &SysTray::ShowAboutBox)
            .Build();
    return info;
}

// The class description and the two interface tables are statics, so the pointers stored in them
// stay valid until the module is unloaded. sysTray has to be declared before lib, which holds its
// address.
const host::TypeLibInfo& Library() {
    static const host::CoClassInfo sysTray{
        .name = u"sysTray",
        .clsid = kClsid,
        .defaultInterface = &SysTray::Interface(),
        .defaultSource = &Events(),
        .control = true,
    };
    static const host::TypeLibInfo lib{
        .name = u"PerchIcon",
        .libid = kLibId,
        .majorVersion = 118,
        .interfaces = {&SysTray::Interface(), &Events()},
        .classes = {&sysTray},
    };
    return lib;
}

// The library has a single class, so its entry is the first. A class added to the list must come
// after it.
const host::CoClassInfo* SysTray::ClassInfo() {
    return Library().classes[0];
}

// Built on the first call and shared by later ones, so the host sees one module object for the
// library.
host::Module& TheModule() {
    static host::Module module =
        host::SingleClassModule<SysTray>(Library(), {.progId = "PerchIcon.sysTray"});
    return module;
}

}  // namespace

}  // namespace perchicon

// TheModule stands in an unnamed namespace, so this line can name it only from within this source
// file.
HOST_EXPORT_MODULE(perchicon::TheModule)
