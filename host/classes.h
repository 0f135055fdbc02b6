// The class registry: creating objects by class identifier or programmatic
// name, as the original object model does.
//
// Creation reads the registry: the programmatic name's CLSID (following
// CurVer to the current version), then the class's InprocServer32 library.
// The library is loaded once and stays loaded; its DllGetClassObject gives
// the class object, whose CreateInstance makes the object.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/dispatch.h"

namespace host {

struct IClassFactory : IUnknown {
    static const GUID& Iid() { return IID_IClassFactory; }
    virtual HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** out) = 0;
    virtual HRESULT LockServer(bool lock) = 0;

  protected:
    ~IClassFactory() = default;
};

// The class identifier registered for a programmatic name (CO_E_CLASSSTRING
// when there is none).
Result<GUID> ClsidFromProgId(std::u16string_view progId);
Result<std::u16string> ProgIdFromClsid(const GUID& clsid);

// Makes classes that the process provides itself creatable by class
// identifier without the registry (the standard font of the host run time,
// for one), as a program's own class objects are; CreateInstance finds them
// first. Any thread may register and create.
void RegisterProcessClass(const GUID& clsid, std::function<ComPtr<IUnknown>()> create);

// Creates an instance of a registered class and asks it for `iid`.
// REGDB_E_CLASSNOTREG when the class is not registered; CO_E_DLLNOTFOUND when
// its library cannot be loaded; CO_E_ERRORINDLL when the library lacks its
// entry points. The error's number is the run time's 429 for all of these.
Result<ComPtr<IUnknown>> CreateInstance(const GUID& clsid, const GUID& iid = IID_IUnknown);
// Creates by programmatic name or by "{class identifier}" and returns the
// object's dispatch interface. An unknown name is REGDB_E_CLASSNOTREG too.
Result<ComPtr<IDispatch>> CreateObject(std::u16string_view progIdOrClsid);

}  // namespace host
