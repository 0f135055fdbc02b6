// deskform.dll: registers the run time's creatable form, "Desk.Form", so
// that any automation client creates forms by programmatic name. The class
// itself is runtime::FormClass.
#include "host/module.h"
#include "runtime/form_class.h"

namespace {

const host::GUID kLibId = host::Guid("{6E6D1CB5-3B1F-4F0E-9A57-2C1D3E4F5A75}");

const host::TypeLibInfo& Library() {
    static const host::TypeLibInfo lib{
        u"Desk",
        kLibId,
        1,
        0,
        0x409,
        u"Forms of the host run time",
        {&runtime::FormClass::Interface(), &runtime::FormClass::Events()},
        {runtime::FormClass::ClassInfo()}};
    return lib;
}

const host::ClassKeys& Keys() {
    static const host::ClassKeys keys = [] {
        host::ClassKeys k;
        k.clsid = runtime::FormClass::kClsid;
        k.name = "Desk.Form";
        k.progId = "Desk.Form";
        k.versionIndependentProgId = "Desk.Form";
        k.typeLib = kLibId;
        k.version = "1.0";
        return k;
    }();
    return keys;
}

host::Module& TheModule() {
    static host::Module module = host::SingleClassModule<runtime::FormClass>(Keys(), &Library());
    return module;
}

}  // namespace

HOST_EXPORT_MODULE(TheModule)
