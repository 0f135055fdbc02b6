// The contract between the development environment and an add-in: the
// interface the add-in's class implements (IDTExtensibility), and the
// environment's side of loading and unloading an add-in by its programmatic
// name, as the environment does for each entry of its add-in list.
//
// Threads: the environment's user-interface thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/com.h"
#include "host/errors.h"
#include "host/variant.h"
#include "platform/ide/vbe.h"

namespace cuescope {

struct IDTExtensibility : host::IUnknown {
    static const host::GUID& Iid() {
        static const host::GUID iid = host::Guid("{3F1D3B6E-5C2A-4E0B-8A77-1B9E4D2C6F01}");
        return iid;
    }
    // ConnectMode: one of the kConnect... values below. `AddInInst` is the add-in's own entry in
    // the environment's add-in list.
    virtual host::HRESULT OnConnection(ide::Vbe* VBInst, int32_t ConnectMode, ide::AddIn* AddInInst,
                                       host::Variant* custom) = 0;
    virtual host::HRESULT OnDisconnection(int32_t RemoveMode, host::Variant* custom) = 0;
    virtual host::HRESULT OnStartupComplete(host::Variant* custom) = 0;
    virtual host::HRESULT OnAddInsUpdate(host::Variant* custom) = 0;

  protected:
    ~IDTExtensibility() = default;
};

// Connect modes of OnConnection.
inline constexpr int32_t kConnectAfterStartup = 0, kConnectStartup = 1, kConnectExternal = 2,
                         kConnectCommandLine = 3;
// Remove modes of OnDisconnection.
inline constexpr int32_t kRemoveByUser = 0, kRemoveAtShutdown = 1;

// The environment loading an add-in: creates the registered class `progId`,
// lists it in the environment's add-in list (once), marks it connected and
// calls OnConnection with `connectMode`. Error 429 when the class cannot be
// made, 430 when it is no add-in.
host::Result<host::ComPtr<IDTExtensibility>> LoadAddin(ide::Vbe& vbe, std::u16string_view progId,
                                                       int32_t connectMode);
// The environment unloading it: OnDisconnection, and the entry is marked
// not connected. The caller then lets go of the object.
void UnloadAddin(ide::Vbe& vbe, std::u16string_view progId, IDTExtensibility& addin,
                 int32_t removeMode);

}  // namespace cuescope
