// The library side of the class registry: a component library's classes,
// its class objects, its registration and the four entry points every
// library exports.
//
// A library defines one Module (a function returning a static object) and
// exports it with HOST_EXPORT_MODULE(thatFunction):
//
//     DllRegisterServer    writes the library's keys (its own register function)
//     DllUnregisterServer  removes them
//     DllGetClassObject    hands out the class object of a class
//     DllCanUnloadNow      S_OK once no object or lock of the library is alive
//
// Registration is one registry update: either every key lands or none does.
#pragma once

#include <atomic>
#include <cassert>
#include <functional>
#include <string>
#include <vector>

#include "host/classes.h"
#include "host/typeinfo.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace host {

class Module {
  public:
    struct Class {
        GUID clsid;
        // Makes a new object; the module counts it until its last release.
        std::function<ComPtr<IUnknown>(Module&)> create;
    };
    // Edits the registry for a library at `libraryPath`.
    using RegisterFn =
        std::function<platform::Status(platform::RegistryTree&, const std::string& libraryPath)>;
    using UnregisterFn = std::function<platform::Status(platform::RegistryTree&)>;

    Module(std::vector<Class> classes, RegisterFn registerKeys, UnregisterFn unregisterKeys)
        : classes_(std::move(classes)),
          register_(std::move(registerKeys)),
          unregister_(std::move(unregisterKeys)) {}

    HRESULT GetClassObject(const GUID& clsid, const GUID& iid, void** out);
    HRESULT CanUnloadNow() const;
    // SELFREG_E_CLASS when the registry cannot be written.
    HRESULT RegisterServer(const std::string& libraryPath);
    HRESULT UnregisterServer();

    // Object and lock bookkeeping, for DllCanUnloadNow.
    void Lock() { locks_.fetch_add(1); }
    void Unlock() { locks_.fetch_sub(1); }

    // Makes an object of class T (a ComObject) counted by this module.
    template <class T, class... Args>
    ComPtr<T> Make(Args&&... args) {
        ComPtr<T> object = MakeObject<T>(std::forward<Args>(args)...);
        object->AttachModule(this);
        return object;
    }

  private:
    std::vector<Class> classes_;
    RegisterFn register_;
    UnregisterFn unregister_;
    std::atomic<long> locks_{0};
};

// Keys of one creatable class, written under HKEY_CLASSES_ROOT.
struct ClassKeys {
    GUID clsid{};
    std::string name{};    // the class key's and programmatic names' text
    std::string progId{};  // "Lib.Class" or "Lib.Class.1"
    std::string
        versionIndependentProgId{};  // "Lib.Class"; a separate key with CurVer when it differs
    std::string threadingModel = "Apartment";
    bool programmable = true;
    bool control = false;
    bool insertable = false;
    std::string miscStatus{};  // the MiscStatus\1 value; empty for no MiscStatus key
    int toolboxBitmap = -1;    // resource number for ToolboxBitmap32; -1 for none
    GUID typeLib{};            // written as TypeLib when not null
    std::string version{};     // written as Version when not empty
};

// What the registry records of a creatable class beyond its type
// information; with the class information it gives the class's keys
// (KeysOf), so that a component describes each class once.
struct Registration {
    std::string progId{};                    // "Lib.Class" or "Lib.Class.1"
    std::string versionIndependentProgId{};  // "Lib.Class"; progId when empty
    std::string name{};                      // the keys' text; progId when empty
    std::string threadingModel = "Apartment";
    bool programmable = true;
    bool insertable = false;
    std::string miscStatus{};  // the MiscStatus\1 value; empty for no MiscStatus key
    int toolboxBitmap = -1;    // resource number for ToolboxBitmap32; -1 for none
    // Whether the class key names the type library it is described in, and
    // that library's version.
    bool namesTypeLib = true;
};

// The keys of class `cls`: the class identifier and whether it is a control
// come from its class information, TypeLib and Version from `lib` (none
// when `lib` is null or the registration does not name it), the rest from
// `registration`.
ClassKeys KeysOf(const CoClassInfo& cls, const TypeLibInfo* lib, const Registration& registration);

void WriteClassKeys(platform::RegistryTree& tree, const ClassKeys& keys,
                    const std::string& libraryPath);
// Removes the class key whole and the programmatic-name keys.
void RemoveClassKeys(platform::RegistryTree& tree, const ClassKeys& keys);
// The type library's keys and the keys of its interfaces.
void WriteTypeLibKeys(platform::RegistryTree& tree, const TypeLibInfo& lib,
                      const std::string& libraryPath);
void RemoveTypeLibKeys(platform::RegistryTree& tree, const TypeLibInfo& lib);

enum class TypeLibOnUnregister { Remove, Keep };

// The module of a library with one creatable class T (a ComObject made with
// no arguments): registering writes `keys` and, when `lib` is given, the
// type library's keys; unregistering removes the class keys and, unless
// told to keep it, the type library. The module keeps a copy of `keys`;
// `lib` must outlive it.
template <class T>
Module SingleClassModule(ClassKeys keys, const TypeLibInfo* lib,
                         TypeLibOnUnregister onUnregister = TypeLibOnUnregister::Remove) {
    const GUID clsid = keys.clsid;
    return Module(
        {Module::Class{clsid, [](Module& m) { return ComPtr<IUnknown>(m.Make<T>()->Unknown()); }}},
        [keys, lib](platform::RegistryTree& tree, const std::string& path) -> platform::Status {
            WriteClassKeys(tree, keys, path);
            if (lib) WriteTypeLibKeys(tree, *lib, path);
            return {};
        },
        [keys, lib, onUnregister](platform::RegistryTree& tree) -> platform::Status {
            RemoveClassKeys(tree, keys);
            if (lib && onUnregister == TypeLibOnUnregister::Remove) RemoveTypeLibKeys(tree, *lib);
            return {};
        });
}

// The module of a library whose one creatable class T is the first class
// of `lib`, registered as `registration` says, with the type library.
template <class T>
Module SingleClassModule(const TypeLibInfo& lib, const Registration& registration,
                         TypeLibOnUnregister onUnregister = TypeLibOnUnregister::Remove) {
    assert(!lib.classes.empty() && "the library describes its class");
    return SingleClassModule<T>(KeysOf(*lib.classes[0], &lib, registration), &lib, onUnregister);
}

// The module of a library with the creatable classes T... (ComObjects made
// with no arguments), each registered with its own keys (keys[i] for the
// i-th class), and the type library `lib`; unregistering removes both.
// The module keeps a copy of `keys`; `lib` must outlive it.
template <class... T>
Module LibraryModule(std::vector<ClassKeys> keys, const TypeLibInfo& lib) {
    assert(keys.size() == sizeof...(T) && "one set of keys per class");
    size_t i = 0;
    std::vector<Module::Class> classes{Module::Class{
        keys[i++].clsid, [](Module& m) { return ComPtr<IUnknown>(m.Make<T>()->Unknown()); }}...};
    return Module(
        std::move(classes),
        [keys, &lib](platform::RegistryTree& tree, const std::string& path) -> platform::Status {
            for (const ClassKeys& k : keys) WriteClassKeys(tree, k, path);
            WriteTypeLibKeys(tree, lib, path);
            return {};
        },
        [keys, &lib](platform::RegistryTree& tree) -> platform::Status {
            for (const ClassKeys& k : keys) RemoveClassKeys(tree, k);
            RemoveTypeLibKeys(tree, lib);
            return {};
        });
}

// The module of a library whose creatable classes T... are the classes of
// `lib` in order, the i-th registered as registrations[i] says.
template <class... T>
Module LibraryModule(const TypeLibInfo& lib, const std::vector<Registration>& registrations) {
    assert(lib.classes.size() == sizeof...(T) && registrations.size() == sizeof...(T) &&
           "one class description and one registration per class");
    std::vector<ClassKeys> keys;
    for (size_t i = 0; i < registrations.size(); ++i)
        keys.push_back(KeysOf(*lib.classes[i], &lib, registrations[i]));
    return LibraryModule<T...>(std::move(keys), lib);
}

}  // namespace host

// Exports the four entry points of a component library whose Module is
// returned by `moduleFunction()`.
#define HOST_EXPORT_MODULE(moduleFunction)                                                  \
    extern "C" __attribute__((visibility("default"))) host::HRESULT DllRegisterServer() {   \
        return moduleFunction().RegisterServer(                                             \
            platform::ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer)));     \
    }                                                                                       \
    extern "C" __attribute__((visibility("default"))) host::HRESULT DllUnregisterServer() { \
        return moduleFunction().UnregisterServer();                                         \
    }                                                                                       \
    extern "C" __attribute__((visibility("default"))) host::HRESULT DllGetClassObject(      \
        const host::GUID& clsid, const host::GUID& iid, void** out) {                       \
        return moduleFunction().GetClassObject(clsid, iid, out);                            \
    }                                                                                       \
    extern "C" __attribute__((visibility("default"))) host::HRESULT DllCanUnloadNow() {     \
        return moduleFunction().CanUnloadNow();                                             \
    }
