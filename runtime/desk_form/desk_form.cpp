// deskform.dll: registers the run time's creatable form, "Desk.Form", so
// that any automation client creates forms by programmatic name. The class
// itself is runtime::FormClass.
#include "host/module.h"
#include "runtime/form_class.h"

namespace {

const host::GUID kLibId = host::Guid("{6E6D1CB5-3B1F-4F0E-9A57-2C1D3E4F5A75}");

const host::TypeLibInfo& Library() {
    static const host::TypeLibInfo lib{
        .name = u"Desk",
        .libid = kLibId,
        .help = u"Forms of the host run time",
        .interfaces = {&runtime::FormClass::Interface(), &runtime::FormClass::Events()},
        .classes = {runtime::FormClass::ClassInfo()},
    };
    return lib;
}

host::Module& TheModule() {
    static host::Module module =
        host::SingleClassModule<runtime::FormClass>(Library(), {.progId = "Desk.Form"});
    return module;
}

}  // namespace

HOST_EXPORT_MODULE(TheModule)
