// Rowpilot.ocx: the type library Rowpilot with the navigation bar control
// AdvBar and the member-less class PublicTypes, which exists so that the
// library's enumerations are published with it. This file declares the
// interfaces and the library's module; entry.cpp exports it.
#include "rowpilot/library.h"

#include "rowpilot/adv_bar.h"

namespace rowpilot {

namespace {

using host::Arg;
using host::DISPID;
using host::GUID;
using host::Variant;

// These identifiers are the library's public contract: registrations and programs built against
// the control refer to them, so a changed value cuts existing users off from it.
const GUID kLibId = host::Guid("{9734fd54-9167-471d-844b-a01b58cb25bf}");
const GUID kAdvBarClsid = host::Guid("{186641f7-1886-4488-a4ff-6adc977b33ac}");
const GUID kAdvBarIid = host::Guid("{0e0d6ce4-3d7e-4272-a9d1-c25e5ef189d8}");
const GUID kPublicTypesClsid = host::Guid("{05072935-2a40-4a5e-92cd-0a46e74dc633}");
const GUID kPublicTypesIid = host::Guid("{f0811aa6-81eb-447d-93c0-13ac648b0682}");

constexpr DISPID Id(uint32_t v) {
    return static_cast<DISPID>(v);
}

class PublicTypes : public host::DispatchObject<PublicTypes> {
  public:
    // The builder gets a name and an identifier but no members, so the interface is empty. The
    // static local gives callers one shared description whose address stays valid for the tables
    // in Library.
    static const host::InterfaceInfo& Interface() {
        static const host::InterfaceInfo info =
            host::InterfaceBuilder<PublicTypes>(u"_PublicTypes", kPublicTypesIid).Build();
        return info;
    }
    static const host::CoClassInfo* ClassInfo();
};

// Declared ahead because the ClassInfo functions look themselves up in Library, while Library's
// tables need the Interface functions. Library must not call ClassInfo in turn: that would
// re-enter the initialisation of its own statics.
const host::TypeLibInfo& Library();

}  // namespace

// Binds the names and dispatch ids that callers use to AdvBar's member functions. Programs
// compiled against the control may have stored the ids, so an existing member must keep its
// number, and a new one needs a number not yet taken.
const host::InterfaceInfo& AdvBar::Interface() {
    using B = AdvBar;
    // Font and RecSet are each entered twice under one id, once for reading and once for assigning
    // an object reference, so both entries form a single property. Controls and ContainerHwnd have
    // a getter alone and cannot be assigned.
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<B>(u"_AdvBar", kAdvBarIid)
            .Property(u"BackColor", Id(0x6803000E), &B::GetBackColor, &B::PutBackColor)
            .Property(u"ForeColor", Id(0x6803000D), &B::GetForeColor, &B::PutForeColor)
            .Get(u"Font", Id(0x6803000C), &B::GetFont)
            .PutRef(u"Font", Id(0x6803000C), &B::PutRefFont, {Arg(u"New_Font")})
            .Property(u"BackStyle", Id(0x6803000B), &B::GetBackStyle, &B::PutBackStyle)
            .Property(u"BorderStyle", Id(0x6803000A), &B::GetBorderStyle, &B::PutBorderStyle)
            .Method(u"Refresh", Id(0x60030018), &B::RefreshBar)
            .Get(u"RecSet", Id(0x68030009), &B::GetRecSet)
            .PutRef(u"RecSet", Id(0x68030009), &B::PutRefRecSet, {Arg(u"New_RecSet")})
            .Get(u"Controls", Id(0x68030008), &B::GetControls)
            .Method(u"DisableControlInParent", Id(0x6003001F), &B::DisableControlInParent)
            .Method(u"EnableControlInParent", Id(0x60030020), &B::EnableControlInParent,
                    {Arg(u"X", Variant(int16_t{0}))})
            .Method(u"EnblDsbl", Id(0x60030021), &B::EnblDsbl)
            .Method(u"ShowHide", Id(0x60030022), &B::ShowHide)
            .Method(u"GetMyFocus", Id(0x60030023), &B::GetMyFocus)
            .Property(u"Enabled", Id(0x68030007), &B::GetEnabled, &B::PutEnabled)
            .Property(u"CloseRecsetOnExit", Id(0x68030006), &B::GetCloseRecsetOnExit,
                      &B::PutCloseRecsetOnExit)
            .Property(u"IsTransacted", Id(0x68030005), &B::GetIsTransacted, &B::PutIsTransacted)
            .Property(u"ModeOfSave", Id(0x68030004), &B::GetModeOfSave, &B::PutModeOfSave)
            .Property(u"zUpdateMode", Id(0x68030003), &B::GetzUpdateMode, &B::PutzUpdateMode)
            .Property(u"DeleteNotify", Id(0x68030002), &B::GetDeleteNotify, &B::PutDeleteNotify)
            .Get(u"ContainerHwnd", Id(0x68030001), &B::GetContainerHwnd)
            .Property(u"HotKeys", Id(0x68030000), &B::GetHotKeys, &B::PutHotKeys)
            .Build();
    return info;
}

// The index is the position in Library's list of classes: AdvBar is 0 and PublicTypes 1.
// Reordering that list without changing both functions would give each class the other's
// description.
const host::CoClassInfo* AdvBar::ClassInfo() {
    return Library().classes[0];
}

namespace {

const host::CoClassInfo* PublicTypes::ClassInfo() {
    return Library().classes[1];
}

const host::TypeLibInfo& Library() {
    // Only this class names a source interface, through which its events are published, and is
    // marked as a control; PublicTypes leaves both at their defaults.
    static const host::CoClassInfo advBar{
        .name = u"AdvBar",
        .clsid = kAdvBarClsid,
        .defaultInterface = &AdvBar::Interface(),
        .defaultSource = &AdvBarEvents(),
        .control = true,
    };
    static const host::CoClassInfo publicTypes{
        .name = u"PublicTypes",
        .clsid = kPublicTypesClsid,
        .defaultInterface = &PublicTypes::Interface(),
    };
    // The library stores pointers to the two class descriptions, which is why they are statics too
    // and not plain locals.
    static const host::TypeLibInfo lib{
        .name = u"Rowpilot",
        .libid = kLibId,
        .interfaces = {&AdvBar::Interface(), &AdvBarEvents(), &PublicTypes::Interface()},
        .classes = {&advBar, &publicTypes},
    };
    return lib;
}

}  // namespace

// The template arguments and the program ids run in the same order as Library's classes, AdvBar
// first. The module is created on the first call, and later calls return that same object.
host::Module& TheModule() {
    static host::Module module = host::LibraryModule<AdvBar, PublicTypes>(
        Library(), {{.progId = "Rowpilot.AdvBar"}, {.progId = "Rowpilot.PublicTypes"}});
    return module;
}

}  // namespace rowpilot
