// The environment's side of loading and unloading an add-in.
#include "cuescope/extensibility.h"

#include "host/classes.h"

namespace cuescope {

// The class is created and asked for its interface before the add-in list is touched, so a failure
// there leaves no entry behind.
host::Result<host::ComPtr<IDTExtensibility>> LoadAddin(ide::Vbe& vbe, std::u16string_view progId,
                                                       int32_t connectMode) {
    host::Result<host::ComPtr<host::IDispatch>> object = host::CreateObject(progId);
    if (!object) return object.error();
    host::ComPtr<IDTExtensibility> addin;
    if (host::Failed((*object)->QueryInterface(IDTExtensibility::Iid(), addin.PutVoid())))
        return host::RuntimeError(host::kErrNoAutomation);
    // Looking the entry up first lets a second load reuse it instead of adding a duplicate.
    platform::Result<ide::AddIn*> entry = vbe.Addins().Item(progId);
    if (!entry) entry = vbe.Addins().Add(progId, progId);
    if (!entry) return host::RuntimeError(host::kErrInvalidCall);
    (*entry)->SetConnect(true);
    host::Variant custom;
    addin->OnConnection(&vbe, connectMode, *entry, &custom);
    return addin;
}

// The add-in is told while its entry still counts as connected. An entry that is no longer listed
// is skipped quietly.
void UnloadAddin(ide::Vbe& vbe, std::u16string_view progId, IDTExtensibility& addin,
                 int32_t removeMode) {
    host::Variant custom;
    addin.OnDisconnection(removeMode, &custom);
    if (platform::Result<ide::AddIn*> entry = vbe.Addins().Item(progId))
        (*entry)->SetConnect(false);
}

}  // namespace cuescope
