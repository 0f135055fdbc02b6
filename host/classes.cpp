/*
 * Turns a class name or identifier into a live object. CreateObject gets an identifier by parsing
 * its text or through ClsidFromProgId, and hands it to CreateInstance, which tries the makers kept
 * by RegisterProcessClass before the library named in the registry. Two tables outlast a call,
 * each under its own mutex: the loaded libraries and the process's own makers. Errors go through
 * CannotCreate, and a failed lookup during creation can add a hint on which library to register.
 */
#include "host/classes.h"

#include <dirent.h>

#include <map>
#include <mutex>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/dynlib.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace host {

namespace {

using platform::Hive;
using platform::Registry;

AutomationError CannotCreate(HRESULT hr, const std::string& detail) {
    AutomationError e = ErrorFromHresult(hr);
    e.description += u" (" + platform::Utf8ToUtf16(detail) + u")";
    return e;
}

using GetClassObjectFn = HRESULT (*)(const GUID&, const GUID&, void**);

// Libraries loaded for creation, by path. They stay loaded for the life of
// the process: objects and threads of a library may outlive any one caller.
// Any thread may create objects; the mutex guards the map.
struct LoadedLibraries {
    std::mutex mutex;
    std::map<std::string, platform::HMODULE> byPath;
};

// The table is allocated once and not deleted, so threads still creating objects while the process
// exits find the mutex and map intact.
LoadedLibraries& Libraries() {
    static LoadedLibraries* libs = new LoadedLibraries;
    return *libs;
}

// The lock is held across the load, so two threads asking for the same path load it once. A failed
// load removes its empty entry, which leaves only loaded modules in the map and lets a later call
// try again.
Result<GetClassObjectFn> EntryPointOf(const std::string& path) {
    LoadedLibraries& libs = Libraries();
    std::lock_guard lock(libs.mutex);
    platform::HMODULE& module = libs.byPath[path];
    if (!module) module = platform::LoadLibrary(path);
    if (!module) {
        libs.byPath.erase(path);
        return CannotCreate(CO_E_DLLNOTFOUND, platform::LastLoadErrorText());
    }
    auto fn =
        reinterpret_cast<GetClassObjectFn>(platform::GetProcAddress(module, "DllGetClassObject"));
    if (!fn) return CannotCreate(CO_E_ERRORINDLL, path + " has no DllGetClassObject");
    return fn;
}

// What to do about a name the registry does not know: register the library
// that holds the class. A library beside this one (the suite's folder of
// component libraries) whose text holds the name is named; the search runs
// only on this failure.
std::string RegistrationHint(const std::string& progId) {
    // The address of this very function identifies the library it was linked into, so the search
    // covers that library's folder and not the working directory.
    const std::string folder = platform::DirectoryPart(
        platform::ModulePathOf(reinterpret_cast<const void*>(&RegistrationHint)));
    // The added zero byte makes the match end where the stored string ends: a search for
    // "Plate.Plate" does not stop at a library that holds only "Plate.Plate.1".
    const std::string wanted = progId + '\0';
    if (DIR* dir = ::opendir(folder.c_str())) {
        std::string found;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            const std::string ext =
                name.size() > 4 ? platform::ToLowerAscii(name.substr(name.size() - 4)) : "";
            if (ext != ".ocx" && ext != ".dll") continue;
            const std::string path = folder + "/" + name;
            platform::Result<std::string> bytes = platform::ReadWholeFile(path);
            if (bytes && bytes->find(wanted) != std::string::npos) {
                found = path;
                break;
            }
        }
        ::closedir(dir);
        if (!found.empty()) return "the class is not registered: run regsvr32 /s " + found;
    }
    return "the class is not registered: register the library that holds it with regsvr32 /s "
           "LIBRARY";
}

}  // namespace

// A key's own CLSID wins; CurVer is followed only when the CLSID is absent or does not parse. Four
// keys are examined at most, so in a chain A, B, C, D, E a class identifier held by D is found and
// one held only by E is not.
Result<GUID> ClsidFromProgId(std::u16string_view progId16) {
    std::string progId = platform::Utf16ToUtf8(progId16);
    // The tree stays in scope for the whole search because the key and value pointers below are
    // plain pointers obtained from it.
    platform::Result<std::shared_ptr<const platform::RegistryTree>> tree = Registry::Load();
    if (!tree) return CannotCreate(REGDB_E_CLASSNOTREG, tree.error().message);
    // Follow CurVer at most a few times: a loop in a damaged registry must not hang.
    for (int hops = 0; hops < 4; ++hops) {
        platform::RegistryKey* key = (*tree)->Find(Hive::ClassesRoot, progId);
        if (!key || progId.empty()) break;
        if (platform::RegistryKey* clsidKey = key->Child("CLSID")) {
            if (const std::string* v = clsidKey->Value("")) {
                platform::Result<GUID> g = GuidFromString(*v);
                if (g) return *g;
            }
        }
        platform::RegistryKey* curVer = key->Child("CurVer");
        const std::string* next = curVer ? curVer->Value("") : nullptr;
        if (!next) break;
        progId = *next;
    }
    // The message gives the name the caller asked for, since progId may by now hold a CurVer
    // successor.
    const std::string name = platform::Utf16ToUtf8(progId16);
    return CannotCreate(CO_E_CLASSSTRING, "no class named " + name + "; " + RegistrationHint(name));
}

Result<std::u16string> ProgIdFromClsid(const GUID& clsid) {
    platform::Result<std::string> v =
        Registry::QueryValue(Hive::ClassesRoot, "CLSID\\" + GuidToString(clsid) + "\\ProgID", "");
    if (!v) return CannotCreate(REGDB_E_CLASSNOTREG, GuidToString(clsid));
    return platform::Utf8ToUtf16(*v);
}

namespace {

// The classes of RegisterProcessClass, a handful. `mutex` guards `create`.
struct ProcessClasses {
    std::mutex mutex;
    std::vector<std::pair<GUID, std::function<ComPtr<IUnknown>()>>> create;
};

ProcessClasses& TheProcessClasses() {
    static ProcessClasses classes;
    return classes;
}

}  // namespace

// Registering an identifier again replaces its maker, so the table holds one entry per class.
void RegisterProcessClass(const GUID& clsid, std::function<ComPtr<IUnknown>()> create) {
    ProcessClasses& classes = TheProcessClasses();
    std::lock_guard lock(classes.mutex);
    for (auto& [known, make] : classes.create) {
        if (known == clsid) {
            make = std::move(create);
            return;
        }
    }
    classes.create.emplace_back(clsid, std::move(create));
}

Result<ComPtr<IUnknown>> CreateInstance(const GUID& clsid, const GUID& iid) {
    // The maker is copied under the lock and called after its release. A maker may therefore
    // create or register other classes itself; called under this non-recursive mutex it would
    // deadlock.
    std::function<ComPtr<IUnknown>()> own;
    {
        ProcessClasses& classes = TheProcessClasses();
        std::lock_guard lock(classes.mutex);
        for (const auto& [known, make] : classes.create)
            if (known == clsid) own = make;
    }
    if (own) {
        ComPtr<IUnknown> object = own();
        void* wanted = nullptr;
        if (!object || Failed(object->QueryInterface(iid, &wanted)))
            return CannotCreate(E_NOINTERFACE, GuidToString(clsid));
        // QueryInterface has already counted a reference for `wanted`, so it is adopted without
        // another AddRef, while `object` drops its own on return. The pointer is the `iid`
        // interface merely typed as IUnknown.
        return ComPtr<IUnknown>::Adopt(static_cast<IUnknown*>(wanted));
    }
    std::string key = "CLSID\\" + GuidToString(clsid) + "\\InprocServer32";
    platform::Result<std::string> path = Registry::QueryValue(Hive::ClassesRoot, key, "");
    if (!path || path->empty())
        return CannotCreate(REGDB_E_CLASSNOTREG, "class " + GuidToString(clsid) + "; " +
                                                     RegistrationHint(GuidToString(clsid)));
    Result<GetClassObjectFn> getClassObject = EntryPointOf(*path);
    if (!getClassObject) return getClassObject.error();

    ComPtr<IClassFactory> factory;
    HRESULT hr = (*getClassObject)(clsid, IID_IClassFactory, factory.PutVoid());
    // A success code that comes with no factory is turned into E_FAIL, so the error never carries
    // a success status.
    if (Failed(hr) || !factory) return CannotCreate(Failed(hr) ? hr : E_FAIL, *path);
    ComPtr<IUnknown> object;
    hr = factory->CreateInstance(nullptr, iid, object.PutVoid());
    if (Failed(hr)) return CannotCreate(hr, GuidToString(clsid));
    return object;
}

Result<ComPtr<IDispatch>> CreateObject(std::u16string_view name) {
    platform::Result<GUID> direct = GuidFromString(platform::Utf16ToUtf8(name));
    GUID clsid;
    if (direct) {
        clsid = *direct;
    } else {
        Result<GUID> byName = ClsidFromProgId(name);
        if (!byName) {
            AutomationError e = byName.error();
            // Only the status code is replaced; the description, with its registration hint, stays
            // as ClsidFromProgId made it.
            e.scode = REGDB_E_CLASSNOTREG;
            return e;
        }
        clsid = *byName;
    }
    Result<ComPtr<IUnknown>> object = CreateInstance(clsid, IID_IDispatch);
    if (!object) return object.error();
    // The cast relies on IID_IDispatch having been requested above. Detach and Adopt move the one
    // reference across without touching the count.
    return ComPtr<IDispatch>::Adopt(static_cast<IDispatch*>(object->Detach()));
}

}  // namespace host
