// slotkeeper.dll: the type library SlotKeeperLib with its one creatable
// class, SlotKeeper, a typed value list that saves itself to a binary file
// and reads itself back. The behaviour is SlotList's; this file declares the
// dispatch interface _SlotKeeper over it and registers the library.
#include "host/interface_builder.h"
#include "host/module.h"
#include "slotkeeper/slot_list.h"

namespace slotkeeper {

namespace {

using host::Arg;
using host::DISPID;
using host::GUID;
using host::Variant;

// The component test spells these three identifiers out again instead of sharing them, so a change
// here makes that test fail until it is changed too.
const GUID kLibId = host::Guid("{49D80FD2-120E-4DB5-B961-C2EE7E76AF33}");
const GUID kClsid = host::Guid("{2CB6EE90-850F-47EA-8347-7F70E85C147D}");
const GUID kIid = host::Guid("{61DCF648-0297-422C-9789-22CB97FFB686}");

// A late-bound caller may hold on to these numbers instead of the names, so a renumbered member
// breaks it. Value is not in the list because it is bound to DISPID_VALUE, which is 0, and so is
// the default member.
constexpr DISPID kDispCount = static_cast<DISPID>(0x68030000u);
constexpr DISPID kDispVType = static_cast<DISPID>(0x68030001u);
constexpr DISPID kDispAutoDetectVars = static_cast<DISPID>(0x68030002u);
constexpr DISPID kDispAdd = static_cast<DISPID>(0x60030004u);
constexpr DISPID kDispRemove = static_cast<DISPID>(0x60030005u);
constexpr DISPID kDispClear = static_cast<DISPID>(0x60030006u);
constexpr DISPID kDispPutVars = static_cast<DISPID>(0x60030007u);
constexpr DISPID kDispGetVars = static_cast<DISPID>(0x60030008u);

// The list is the object's plain data; the interface binds SlotList's
// members directly.
class SlotKeeper : public host::DispatchObject<SlotKeeper>, public SlotList {
  public:
    static const host::InterfaceInfo& Interface();
    static const host::CoClassInfo* ClassInfo();
};

const host::InterfaceInfo& SlotKeeper::Interface() {
    // Built on the first call and kept for the life of the module, so the references and pointers
    // taken in Library stay valid. The Get and Put of a property share one DISPID. An Arg with a
    // second argument is optional: Add without Index passes -1 and appends, and GetVars with the
    // file name alone passes -1 and 1, which reads from the first byte to the end.
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<SlotKeeper>(u"_SlotKeeper", kIid)
            .Get(u"AutoDetectVars", kDispAutoDetectVars, &SlotList::AutoDetectVars, {})
            .Put(u"AutoDetectVars", kDispAutoDetectVars, &SlotList::SetAutoDetectVars,
                 {Arg(u"New_AutoDetectVars")})
            .Get(u"Value", host::DISPID_VALUE, &SlotList::Value, {Arg(u"Index")})
            .Put(u"Value", host::DISPID_VALUE, &SlotList::SetValue,
                 {Arg(u"Index"), Arg(u"New_Var")})
            .Get(u"VType", kDispVType, &SlotList::VType, {Arg(u"Index")})
            .Put(u"VType", kDispVType, &SlotList::SetVType, {Arg(u"Index"), Arg(u"New_VType")})
            .Get(u"Count", kDispCount, &SlotList::Count, {})
            .Method(u"Add", kDispAdd, &SlotList::Add,
                    {Arg(u"VarType"), Arg(u"Index", Variant(-1.0))})
            .Method(u"Remove", kDispRemove, &SlotList::Remove, {Arg(u"Index")})
            .Method(u"Clear", kDispClear, &SlotList::Clear, {})
            .Method(u"PutVars", kDispPutVars, &SlotList::PutVars,
                    {Arg(u"sFileName"), Arg(u"Append", Variant(false))})
            .Method(u"GetVars", kDispGetVars, &SlotList::GetVars,
                    {Arg(u"sFileName"), Arg(u"VarCount", Variant(-1.0)),
                     Arg(u"StartPos", Variant(int32_t{1}))})
            .Build();
    return info;
}

const host::TypeLibInfo& Library() {
    // Static because the library description below stores its address, not a copy.
    static const host::CoClassInfo slotKeeper{
        .name = u"SlotKeeper",
        .clsid = kClsid,
        .defaultInterface = &SlotKeeper::Interface(),
    };
    // The major version becomes part of the registry path: 9 is registered under the key "9.0" of
    // the library's identifier.
    static const host::TypeLibInfo lib{
        .name = u"SlotKeeperLib",
        .libid = kLibId,
        .majorVersion = 9,
        .interfaces = {&SlotKeeper::Interface()},
        .classes = {&slotKeeper},
    };
    return lib;
}

// Index 0 is right as long as SlotKeeper stands first in the list of classes in Library; a class
// put before it would be returned in its place.
const host::CoClassInfo* SlotKeeper::ClassInfo() {
    return Library().classes[0];
}

host::Module& TheModule() {
    static host::Module module =
        host::SingleClassModule<SlotKeeper>(Library(), {.progId = "SlotKeeperLib.SlotKeeper"});
    return module;
}

}  // namespace

}  // namespace slotkeeper

// The macro stands outside the namespaces, so the function needs its qualified name; its unnamed
// namespace does not hide it within this source file.
HOST_EXPORT_MODULE(slotkeeper::TheModule)
