/*
 * Wraps the dlopen family in handle-style calls that report through the thread's last error.
 * LoadLibrary picks one path and hands it to Open, which loads it and, on failure, turns the
 * loader's message into an error code. That message stays in a thread-local until the thread's
 * next load; symbol lookups and unloading leave it alone.
 */
#include "platform/dynlib.h"

#include <dlfcn.h>
#include <link.h>

#include "platform/last_error.h"
#include "platform/paths.h"

namespace platform {

namespace {

thread_local std::string t_loadError;

// Classifies a failed dlopen of `requested`: the loader names the file it
// could not open first, so a different name there is a missing dependency.
unsigned long ClassifyFailure(const std::string& requested, const std::string& message) {
    bool notFound = message.find("cannot open shared object file") != std::string::npos;
    bool namesRequested = message.rfind(requested + ":", 0) == 0;
    if (notFound && namesRequested) return ERROR_MOD_NOT_FOUND;
    if (notFound) return ERROR_DLL_NOT_FOUND;
    return ERROR_BAD_EXE_FORMAT;
}

HMODULE Open(const std::string& path) {
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h) {
        SetLastError(ERROR_SUCCESS);
        t_loadError.clear();
        return static_cast<HMODULE>(h);
    }
    // dlerror clears its message once read, so the text is kept here for both the classification
    // and LastLoadErrorText.
    const char* err = ::dlerror();
    t_loadError = err ? err : "unknown loader failure";
    SetLastError(ClassifyFailure(path, t_loadError));
    return nullptr;
}

}  // namespace

HMODULE LoadLibrary(std::string_view pathOrName) {
    std::string path = NativePath(pathOrName);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        t_loadError = "empty library name";
        return nullptr;
    }
    if (HasDirectory(path)) {
        if (!FileExists(path)) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            t_loadError = path + ": no such file";
            return nullptr;
        }
        return Open(path);
    }
    // The first file that exists decides: if it fails to load, neither the next folder nor the
    // system's search is tried.
    for (const std::string& dir : {ExecutableDirectory(), std::string(".")}) {
        // The slash makes dlopen take this as a path instead of searching for the name.
        std::string candidate = dir + "/" + path;
        if (FileExists(candidate)) return Open(candidate);
    }
    return Open(path);  // the system's search
}

void* GetProcAddress(HMODULE module, const char* name) {
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ::dlerror();
    void* sym = ::dlsym(module, name);
    if (!sym) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return sym;
}

bool FreeLibrary(HMODULE module) {
    // dlclose drops one reference; the library stays loaded while others remain.
    return module && ::dlclose(module) == 0;
}

std::string GetModuleFileName(HMODULE module) {
    struct link_map* map = nullptr;
    if (!module || ::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map) return {};
    return map->l_name ? map->l_name : std::string();
}

std::string LastLoadErrorText() {
    return t_loadError;
}

}  // namespace platform
