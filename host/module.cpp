/*
 * Hands out class objects for a library's classes, tracks whether the library is in use, and
 * writes or removes its registry keys. GetClassObject finds a class by identifier and makes a
 * ClassFactory, whose CreateInstance runs that class's create function. Class objects and
 * LockServer hold the module's one lock count, which CanUnloadNow reads. KeysOf turns class
 * information and registration data into ClassKeys, which both WriteClassKeys and RemoveClassKeys
 * work from. The key functions edit only the tree they are given; RegisterServer and
 * UnregisterServer supply it through Registry::Update.
 */
#include "host/module.h"

#include <cstdio>

#include "platform/text.h"

namespace host {

namespace {

// The class object of one class; it keeps the module locked while it lives.
class ClassFactory : public ComObject<IClassFactory> {
  public:
    ClassFactory(Module& module, const Module::Class& cls) : module_(module), class_(cls) {}

    HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        ComPtr<IUnknown> object = class_.create(module_);
        if (!object) return E_OUTOFMEMORY;
        // QueryInterface gives the caller its own reference. The local one goes on return, so an
        // object that lacks the requested interface does not outlive the call.
        return object->QueryInterface(iid, out);
    }
    HRESULT LockServer(bool lock) override {
        // Each lock needs one matching unlock, or the count that CanUnloadNow tests does not
        // return to zero.
        lock ? module_.Lock() : module_.Unlock();
        return S_OK;
    }

  private:
    Module& module_;
    // Refers into the module's classes_ vector, whose elements must stay in place while a class
    // object lives.
    const Module::Class& class_;
};

// A type library's version as its keys spell it: "3.0".
std::string VersionText(const TypeLibInfo& lib) {
    return std::to_string(lib.majorVersion) + "." + std::to_string(lib.minorVersion);
}

}  // namespace

HRESULT Module::GetClassObject(const GUID& clsid, const GUID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    for (const Class& c : classes_) {
        if (c.clsid == clsid) {
            // Each call makes a new class object. Going through Make attaches it to the module, so
            // a client that holds only a class object still keeps the library loaded.
            ComPtr<ClassFactory> factory = Make<ClassFactory>(*this, c);
            return factory->QueryInterface(iid, out);
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT Module::CanUnloadNow() const {
    // S_FALSE is also a success code, so callers must compare with S_OK and not just test for
    // failure.
    return locks_.load() == 0 ? S_OK : S_FALSE;
}

HRESULT Module::RegisterServer(const std::string& libraryPath) {
    platform::Status s = platform::Registry::Update(
        [&](platform::RegistryTree& tree) { return register_(tree, libraryPath); });
    // The error's detail is dropped here; the caller sees just the one code.
    return s ? S_OK : SELFREG_E_CLASS;
}

HRESULT Module::UnregisterServer() {
    platform::Status s =
        platform::Registry::Update([&](platform::RegistryTree& tree) { return unregister_(tree); });
    return s ? S_OK : SELFREG_E_CLASS;
}

ClassKeys KeysOf(const CoClassInfo& cls, const TypeLibInfo* lib, const Registration& r) {
    ClassKeys k;
    k.clsid = cls.clsid;
    k.progId = r.progId;
    // With progId "Lib.Class.1" and no other name given, both names become "Lib.Class.1", and
    // WriteClassKeys then makes no CurVer key.
    k.versionIndependentProgId =
        r.versionIndependentProgId.empty() ? r.progId : r.versionIndependentProgId;
    k.name = r.name.empty() ? r.progId : r.name;
    k.threadingModel = r.threadingModel;
    k.programmable = r.programmable;
    k.control = cls.control;
    k.insertable = r.insertable;
    k.miscStatus = r.miscStatus;
    k.toolboxBitmap = r.toolboxBitmap;
    // Otherwise typeLib stays null and version empty, which WriteClassKeys takes as leaving those
    // keys out.
    if (lib && r.namesTypeLib) {
        k.typeLib = lib->libid;
        k.version = VersionText(*lib);
    }
    return k;
}

void WriteClassKeys(platform::RegistryTree& tree, const ClassKeys& k,
                    const std::string& libraryPath) {
    using platform::Hive;
    std::string clsid = GuidToString(k.clsid);
    platform::RegistryKey& prog = tree.Create(Hive::ClassesRoot, k.progId);
    prog.SetValue("", k.name);
    prog.CreateChild("CLSID").SetValue("", clsid);
    // Equal names share one key, and CurVer there would point the key at itself.
    if (!k.versionIndependentProgId.empty() && k.versionIndependentProgId != k.progId) {
        platform::RegistryKey& vi = tree.Create(Hive::ClassesRoot, k.versionIndependentProgId);
        vi.SetValue("", k.name);
        vi.CreateChild("CurVer").SetValue("", k.progId);
    }
    platform::RegistryKey& cls = tree.Create(Hive::ClassesRoot, "CLSID\\" + clsid);
    cls.SetValue("", k.name);
    cls.CreateChild("ProgID").SetValue("", k.progId);
    if (!k.versionIndependentProgId.empty())
        cls.CreateChild("VersionIndependentProgID").SetValue("", k.versionIndependentProgId);
    if (k.programmable) cls.CreateChild("Programmable");
    platform::RegistryKey& server = cls.CreateChild("InprocServer32");
    server.SetValue("", libraryPath);
    server.SetValue("ThreadingModel", k.threadingModel);
    if (k.control) cls.CreateChild("Control");
    if (k.insertable) cls.CreateChild("Insertable");
    // Zero counts as a resource number; only negative values leave the key out.
    if (k.toolboxBitmap >= 0)
        cls.CreateChild("ToolboxBitmap32")
            .SetValue("", libraryPath + ", " + std::to_string(k.toolboxBitmap));
    if (!k.miscStatus.empty()) {
        platform::RegistryKey& misc = cls.CreateChild("MiscStatus");
        misc.SetValue("", "0");
        misc.CreateChild("1").SetValue("", k.miscStatus);
    }
    if (!k.typeLib.IsNull()) cls.CreateChild("TypeLib").SetValue("", GuidToString(k.typeLib));
    if (!k.version.empty()) cls.CreateChild("Version").SetValue("", k.version);
}

void RemoveClassKeys(platform::RegistryTree& tree, const ClassKeys& k) {
    using platform::Hive;
    tree.DeleteTree(Hive::ClassesRoot, "CLSID\\" + GuidToString(k.clsid));
    tree.DeleteTree(Hive::ClassesRoot, k.progId);
    if (!k.versionIndependentProgId.empty())
        tree.DeleteTree(Hive::ClassesRoot, k.versionIndependentProgId);
}

void WriteTypeLibKeys(platform::RegistryTree& tree, const TypeLibInfo& lib,
                      const std::string& libraryPath) {
    using platform::Hive;
    std::string libid = GuidToString(lib.libid);
    std::string version = VersionText(lib);
    platform::RegistryKey& ver =
        tree.Create(Hive::ClassesRoot, "TypeLib\\" + libid + "\\" + version);
    ver.SetValue("", platform::Utf16ToUtf8(lib.help));
    char lcid[16];
    // Hexadecimal without a prefix: 0x407 gives "407", while 0x409 gives "0".
    std::snprintf(lcid, sizeof lcid, "%x", lib.lcid == 0x409 ? 0u : lib.lcid);
    ver.CreateChild(lcid).CreateChild("win32").SetValue("", libraryPath);
    ver.CreateChild("FLAGS").SetValue("", "0");
    ver.CreateChild("HELPDIR").SetValue("", platform::DirectoryPart(libraryPath));
    for (const InterfaceInfo* i : lib.interfaces) {
        platform::RegistryKey& key =
            tree.Create(Hive::ClassesRoot, "Interface\\" + GuidToString(i->iid));
        key.SetValue("", platform::Utf16ToUtf8(i->name));
        // Leads from an interface identifier back to the library and version that describe it.
        platform::RegistryKey& tl = key.CreateChild("TypeLib");
        tl.SetValue("", libid);
        tl.SetValue("Version", version);
    }
}

void RemoveTypeLibKeys(platform::RegistryTree& tree, const TypeLibInfo& lib) {
    using platform::Hive;
    // Deletes at the library identifier, one level above the version key that WriteTypeLibKeys
    // creates, so all versions under it go.
    tree.DeleteTree(Hive::ClassesRoot, "TypeLib\\" + GuidToString(lib.libid));
    for (const InterfaceInfo* i : lib.interfaces)
        tree.DeleteTree(Hive::ClassesRoot, "Interface\\" + GuidToString(i->iid));
}

}  // namespace host
