// Starting the display backend: the environment decides, the library is
// loaded from beside the platform's own, and its stop runs at exit.
#include "platform/display_backend.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {

namespace {

using StartFunction = WindowPresenter* (*)();
using StopFunction = void (*)();

StopFunction g_stop = nullptr;  // set once, before atexit registers StopBackend

void StopBackend() {
    g_stop();
}

// The folder of the library this function lives in.
std::string OwnFolder() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr)
        return ".";
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

WindowPresenter* StartBackend() {
    const char* headless = std::getenv("DESKSUITE_HEADLESS");
    if (headless != nullptr && std::string(headless) == "1") return nullptr;
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return nullptr;
    std::string path = OwnFolder() + "/libdeskx11.so";
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* error = ::dlerror();
        std::fprintf(stderr, "desksuite: no display backend (%s); windows stay headless\n",
                     error ? error : path.c_str());
        return nullptr;
    }
    auto start = reinterpret_cast<StartFunction>(::dlsym(library, "DeskX11Start"));
    auto stop = reinterpret_cast<StopFunction>(::dlsym(library, "DeskX11Stop"));
    if (start == nullptr || stop == nullptr) {
        std::fprintf(stderr, "desksuite: %s lacks its entry points; windows stay headless\n",
                     path.c_str());
        ::dlclose(library);
        return nullptr;
    }
    WindowPresenter* presenter = start();
    if (presenter == nullptr) {
        std::fprintf(stderr, "desksuite: display %s does not answer; windows stay headless\n",
                     display);
        ::dlclose(library);
        return nullptr;
    }
    g_stop = stop;
    std::atexit(StopBackend);
    return presenter;  // the library stays loaded for the life of the process
}

}  // namespace

WindowPresenter* DisplayPresenter() {
    static WindowPresenter* const presenter = StartBackend();
    return presenter;
}

}  // namespace platform
