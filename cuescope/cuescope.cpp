// CueScope.dll: the type library CueScope with the add-in class Connect and
// the tool window's document docListEvents. The behaviour is Connect's and
// EventList's; this file declares their dispatch interfaces and registers
// the library.
#include "cuescope/connect.h"
#include "cuescope/event_list.h"
#include "host/interface_builder.h"
#include "host/module.h"

namespace cuescope {

namespace {

using host::Arg;
using host::DISPID;
using host::GUID;

// These identifiers are the library's contract with its clients: registrations and compiled
// callers find the library, classes and interfaces by them, so changing one cuts off whatever was
// built against the old value.
const GUID kLibId = host::Guid("{0231a46a-bc98-43b0-8fbb-07cb27cd9ca2}");
const GUID kConnectClsid = host::Guid("{a0a39342-03f5-4dfd-8485-cc951d1918bc}");
const GUID kConnectIid = host::Guid("{37163e53-d657-414a-98cd-7f3a12529b88}");
const GUID kDocumentClsid = host::Guid("{2060ae90-9aaa-4ed0-9289-9b7cb9f45268}");
const GUID kDocumentIid = host::Guid("{2dc823b1-af94-444d-bd55-f1f57fb82a7f}");
const GUID kEventSourceIid = host::Guid("{5b0c6f54-7d1e-4a8b-9e63-2f1d8c4a7b90}");

// The ids used below are all under 0x80000000, so the conversion to the signed DISPID leaves their
// values unchanged.
constexpr DISPID Id(uint32_t id) {
    return static_cast<DISPID>(id);
}

// Declared ahead because the ClassInfo methods need it, while its definition in turn needs the
// Interface methods.
const host::TypeLibInfo& Library();

}  // namespace

// The interface carries no members; its id alone matters, since EventSourceObject::From uses it to
// recognise its own objects.
const host::InterfaceInfo& EventSourceObject::Interface() {
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<EventSourceObject>(u"_EventSource", kEventSourceIid, host::kDual,
                                                  u"An event source of the environment")
            .Build();
    return info;
}

// Built once, on the first call. A handler's Get and PutRef share one id, as they are two sides of
// the same property. The low digits run on from properties to methods: the five properties take 0
// to 4, so Show has 5 and AddToCommandBar 6. Callers may have stored these ids, so a new member
// needs a fresh one.
const host::InterfaceInfo& Connect::Interface() {
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<Connect>(u"_Connect", kConnectIid)
            .Property(u"NonModalApp", Id(0x40030000), &Connect::NonModalApp,
                      &Connect::SetNonModalApp)
            .Get(u"PrjHandler", Id(0x40030001), &Connect::PrjHandler)
            .PutRef(u"PrjHandler", Id(0x40030001), &Connect::SetPrjHandler,
                    {Arg(u"New_PrjHandler")})
            .Get(u"CmpHandler", Id(0x40030002), &Connect::CmpHandler)
            .PutRef(u"CmpHandler", Id(0x40030002), &Connect::SetCmpHandler,
                    {Arg(u"New_CmpHandler")})
            .Get(u"CtlHandler", Id(0x40030003), &Connect::CtlHandler)
            .PutRef(u"CtlHandler", Id(0x40030003), &Connect::SetCtlHandler,
                    {Arg(u"New_CtlHandler")})
            .Get(u"MenuHandler", Id(0x40030004), &Connect::MenuHandler)
            .PutRef(u"MenuHandler", Id(0x40030004), &Connect::SetMenuHandler,
                    {Arg(u"New_MenuHandler")})
            .Method(u"Show", Id(0x60030005), &Connect::Show)
            .Method(u"AddToCommandBar", Id(0x60030006), &Connect::AddToCommandBar)
            .Build();
    return info;
}

const host::CoClassInfo* Connect::ClassInfo() {
    // The index relies on the order of the classes list in Library: Connect first, the document
    // second.
    return Library().classes[0];
}

// Connect calls RefreshControls, ClearControls, SetCombo, EnableTimer, DisableTimer and
// RefreshList by these names through CallDocument, so a renamed entry still compiles and fails
// only at run time. The ids have gaps, for instance from 0x60030002 to 0x60030007; keep them as
// they are instead of renumbering.
const host::InterfaceInfo& EventList::Interface() {
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<EventList>(u"_docListEvents", kDocumentIid)
            .Method(u"RefreshControls", Id(0x60030000), &EventList::RefreshControls)
            .Method(u"ClearControls", Id(0x60030001), &EventList::ClearControls)
            .Method(u"SetCombo", Id(0x60030002), &EventList::SetCombo)
            .Method(u"EnableTimer", Id(0x60030007), &EventList::EnableTimer)
            .Method(u"DisableTimer", Id(0x60030008), &EventList::DisableTimer)
            .Method(u"RefreshList", Id(0x6003000A), &EventList::RefreshList)
            .Method(u"RefreshFormEvents", Id(0x6003000B), &EventList::RefreshFormEvents)
            .Method(u"ControlRemoved", Id(0x6003000C), &EventList::ControlRemoved, {Arg(u"ctl")})
            .Method(u"ControlAdded", Id(0x6003000D), &EventList::ControlAdded, {Arg(u"ctl")})
            .Method(u"GetNameAndIndex", Id(0x6003000F), &EventList::GetNameAndIndex,
                    {Arg(u"sListItem"), Arg(u"sName"), Arg(u"nIndex")})
            .Build();
    return info;
}

const host::CoClassInfo* EventList::ClassInfo() {
    return Library().classes[1];
}

namespace {

// The library record holds pointers to the two class records, so those are static as well and are
// initialised before it. The event source interface is not listed among the library's interfaces.
const host::TypeLibInfo& Library() {
    static const host::CoClassInfo connect{
        .name = u"Connect",
        .clsid = kConnectClsid,
        .defaultInterface = &Connect::Interface(),
    };
    static const host::CoClassInfo document{
        .name = u"docListEvents",
        .clsid = kDocumentClsid,
        .defaultInterface = &EventList::Interface(),
    };
    static const host::TypeLibInfo lib{
        .name = u"CueScope",
        .libid = kLibId,
        .majorVersion = 1,
        .minorVersion = 0,
        .help = u"CueScope",
        .interfaces = {&Connect::Interface(), &EventList::Interface()},
        .classes = {&connect, &document},
    };
    return lib;
}

host::Module& TheModule() {
    // The programmatic names follow the order of the template arguments, Connect and then
    // EventList. The second must stay equal to Connect::kDocumentProgId, the name handed to
    // CreateToolWindow to make the document.
    static host::Module module = host::LibraryModule<Connect, EventList>(
        Library(), {{.progId = "CueScope.Connect"}, {.progId = "CueScope.docListEvents"}});
    return module;
}

}  // namespace

}  // namespace cuescope

// Stands outside the namespace, hence the qualified name; TheModule is in an unnamed namespace and
// can be reached only from this source file.
HOST_EXPORT_MODULE(cuescope::TheModule)
