// FolderPick.ocx: the type library prjFolderPick with its one control,
// FolderPick, which lets the user pick a folder in the shell's
// folder-browse dialog (browse_folder.h). The control's face is a small
// graphical button that does nothing; two hidden labels hold the dialog's
// text and its owner window's number, as decimal text.
//
// Threads: the host's user-interface thread, as every control.
#include <cstdlib>

#include "folderpick/browse_folder.h"
#include "host/module.h"
#include "host/persist.h"
#include "platform/gfx/gdi.h"
#include "platform/text.h"
#include "runtime/controls.h"
#include "runtime/event_source.h"
#include "runtime/user_control.h"

namespace folderpick {

namespace {

using host::Arg;
using host::DISPID;
using host::GUID;
using host::Variant;

// Builds the folder-picking control and the type information that describes it to a host. The
// control keeps its two settings as captions of hidden labels, and its accessors, property-bag
// methods and browse call all go through those labels. The interface table binds names and ids to
// member functions, the library record gathers the interfaces and the class, and the module made
// from it is exported at the end.
const GUID kLibId = host::Guid("{05c30ddc-ceea-4c7c-a21b-8d8e4f54bfb6}");
const GUID kClsid = host::Guid("{a1a5cae3-9533-4417-9347-81fca947fa63}");
const GUID kIid = host::Guid("{7855d472-cc62-4285-b69e-8f996eca482f}");
const GUID kEventsIid = host::Guid("{90803ba7-735a-4445-8306-ffbdafadeeb8}");

constexpr DISPID kDispBrowseFld = 0;
constexpr DISPID kDispHWnd = -515;
// Used both in the interface table and in the change notice sent by SetComments, so the two cannot
// drift apart.
constexpr DISPID kDispComments = -517;
constexpr DISPID kDispShowAbout = -552;
constexpr DISPID kDispHWndOwner = static_cast<DISPID>(0x68030000u);

// Built on the first call and kept for the life of the module, because the library record stores
// its address. The event interface has no members.
const host::InterfaceInfo& Events() {
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<void>(u"__FolderPick", kEventsIid, host::kSource).Build();
    return info;
}

// The button's picture: a 16 x 16 yellow folder.
host::ComPtr<runtime::Picture> FolderPicture() {
    using namespace platform;
    HBITMAP bitmap = CreateBitmap32(16, 16);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bitmap);
    // Painted in the button's face colour first, so the area around the folder blends into the
    // button.
    FillRect(dc, RECT{0, 0, 16, 16}, GetSysColorBrush(COLOR_BTNFACE));
    HBRUSH paper = CreateSolidBrush(RGB(255, 255, 128));
    HPEN edge = CreatePen(PS_SOLID, 1, RGB(128, 128, 0));
    SelectObject(dc, paper);
    SelectObject(dc, edge);
    POINT folder[] = {{1, 3}, {6, 3}, {7, 5}, {14, 5}, {14, 13}, {1, 13}};
    Polygon(dc, folder, 6);
    // Goes before the brush and pen are deleted, since GDI objects must not be deleted while
    // selected into a device context. It also frees the bitmap for the picture, which receives it
    // below; nothing here deletes it.
    DeleteDC(dc);
    DeleteObject(paper);
    DeleteObject(edge);
    return host::MakeObject<runtime::Picture>(bitmap);
}

// Holds no setting in fields of its own: the comment text and the owner number live in the label
// captions, so each reader and writer must use the same decimal form for the owner.
class FolderPick : public runtime::UserControl<FolderPick, host::IConnectionPointContainer> {
  public:
    FolderPick() {
        runtime::Form& surface = Surface();
        button_ = *surface.Add<runtime::CommandButton>(u"Cmd");
        button_->SetStyle(1);
        button_->SetPicture(FolderPicture());
        button_->Move(0, 0, 450, 420);
        comments_ = *surface.Add<runtime::Label>(u"lblComments");
        owner_ = *surface.Add<runtime::Label>(u"lblHwnd");
        comments_->SetVisible(false);
        owner_->SetVisible(false);
        // Gives HWndOwner a valid number to read even before any properties are initialised or
        // loaded.
        owner_->SetCaption(u"0");
    }

    static const host::InterfaceInfo& Interface();
    static const host::CoClassInfo* ClassInfo();

    std::u16string BrowseFld() {
        // Goes through uint32_t so that a negative number is widened with zeros and not with its
        // sign: -2 becomes 0xFFFFFFFE in a 64-bit handle.
        return BrowseForFolder(platform::HWND(uintptr_t(uint32_t(HWndOwner()))),
                               comments_->Caption());
    }
    int32_t HWnd() { return int32_t(reinterpret_cast<uintptr_t>(Surface().hWnd())); }
    std::u16string Comments() { return comments_->Caption(); }
    void SetComments(std::u16string text) {
        comments_->SetCaption(std::move(text));
        // Sent after the caption is changed, so anyone who reads the property in response sees the
        // new text.
        State().PropertyChanged(kDispComments);
    }
    void ShowAboutBox() { runtime::ShowAbout(u"prjFolderPick", u"prjFolderPick Version 2.0.0"); }
    // Kept as the label's decimal text and read back as a number.
    int32_t HWndOwner() {
        // A caption that does not convert to a number counts as 0, which makes the dialog open
        // without an owner.
        host::Result<int32_t> n = host::ToI4(Variant(owner_->Caption()));
        return n ? *n : 0;
    }
    void SetHWndOwner(int32_t window) {
        owner_->SetCaption(platform::Utf8ToUtf16(std::to_string(window)));
        State().PropertyChanged(kDispHWndOwner);
    }

    host::HRESULT FindConnectionPoint(const GUID& iid, host::IConnectionPoint** point) override {
        return events_.Find(iid, point);
    }

  protected:
    // Sets the same defaults that ReadProperties falls back on.
    void InitProperties() override {
        owner_->SetCaption(u"0");
        comments_->SetCaption(u"");
    }
    host::Status ReadProperties(host::IPropertyBag* bag) override {
        auto comments = host::ReadProperty<std::u16string>(bag, u"Comments", u"");
        if (!comments) return comments.error();
        // Both values are read before either label is written, so a failed read leaves the
        // control's settings as they were.
        auto owner = host::ReadProperty<int32_t>(bag, u"hWndOwner", 0);
        if (!owner) return owner.error();
        comments_->SetCaption(*comments);
        owner_->SetCaption(platform::Utf8ToUtf16(std::to_string(*owner)));
        return {};
    }
    host::Status WriteProperties(host::IPropertyBag* bag) override {
        // The defaults here, an empty text and 0, must match those in ReadProperties. A failed
        // first write returns at once and hWndOwner is not written.
        if (auto s = host::WriteProperty(bag, u"Comments", Variant(Comments()), Variant(u"")); !s)
            return s;
        return host::WriteProperty(bag, u"hWndOwner", Variant(HWndOwner()), Variant(int32_t{0}));
    }
    // The control always has the button's size.
    void Resize() override {
        // Puts the button back in the corner with its own size; the button leads and the control
        // follows.
        button_->Move(0, 0, button_->Width(), button_->Height());
        runtime::Control* me = Extender();
        // The extender may be null. Moving it only when a size differs means that a resize caused
        // by this very move finds equal sizes and goes no further.
        if (me && (me->Width() != button_->Width() || me->Height() != button_->Height()))
            me->Move(me->Left(), me->Top(), button_->Width(), button_->Height());
    }

  private:
    // Set once in the constructor from what the surface returns, and used without null checks from
    // then on.
    runtime::CommandButton* button_;
    runtime::Label *comments_, *owner_;
    runtime::EventSource events_{Events()};
};

// Built once on first use. The ids and names here are what late-bound callers see, so changing one
// breaks existing clients.
const host::InterfaceInfo& FolderPick::Interface() {
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<FolderPick>(u"_FolderPick", kIid)
            .Method(u"BrowseFld", kDispBrowseFld, &FolderPick::BrowseFld, {},
                    u"To show the Browse dialog.")
            .Get(u"hWnd", kDispHWnd, &FolderPick::HWnd, {}, u"hWnd.")
            .Property(u"Comments", kDispComments, &FolderPick::Comments, &FolderPick::SetComments,
                      u"A comments to be displayed on your Browse Forms Dialog.")
            .Method(u"showAbout", kDispShowAbout, &FolderPick::ShowAboutBox, {},
                    u"To show the about dialog of this control.")
            .Property(u"hWndOwner", kDispHWndOwner, &FolderPick::HWndOwner,
                      &FolderPick::SetHWndOwner, u"Return/Set the hWnd of the parent.")
            .Build();
    return info;
}

// Both records are static because the library keeps the address of the class record and of both
// interfaces. Neither initialiser may call ClassInfo, which calls back into this function:
// re-entering a static's initialisation is undefined.
const host::TypeLibInfo& Library() {
    static const host::CoClassInfo folderPick{
        .name = u"FolderPick",
        .clsid = kClsid,
        .defaultInterface = &FolderPick::Interface(),
        .defaultSource = &Events(),
        .control = true,
    };
    static const host::TypeLibInfo lib{
        .name = u"prjFolderPick",
        .libid = kLibId,
        .majorVersion = 2,
        .interfaces = {&FolderPick::Interface(), &Events()},
        .classes = {&folderPick},
    };
    return lib;
}

// Relies on FolderPick being the first entry in the library's class list.
const host::CoClassInfo* FolderPick::ClassInfo() {
    return Library().classes[0];
}

// Created on the first call and shared by all later ones.
host::Module& TheModule() {
    static host::Module module =
        host::SingleClassModule<FolderPick>(Library(), {.progId = "prjFolderPick.FolderPick"});
    return module;
}

}  // namespace

}  // namespace folderpick

// Stands outside the namespace, hence the qualified name.
HOST_EXPORT_MODULE(folderpick::TheModule)
