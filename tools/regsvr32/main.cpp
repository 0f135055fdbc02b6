// regsvr32 [/u] [/s] PATH: registers or unregisters a component library by
// loading it and calling its DllRegisterServer or DllUnregisterServer entry
// point, and reports the outcome in a message box (suppressed by /s).
//
// Exit codes: 0 success, 1 bad arguments, 3 the library did not load, 4 it
// lacks the entry point, 5 the entry point reported a failure.
#include <cctype>
#include <cstdio>
#include <string>

#include "platform/dynlib.h"
#include "platform/last_error.h"
#include "platform/msgbox.h"
#include "platform/text.h"

namespace {

enum ExitCode { kOk = 0, kBadArguments = 1, kLoadFailed = 3, kNoEntryPoint = 4, kCallFailed = 5 };

const char* LoadErrorText(unsigned long code) {
    switch (code) {
        case 126: return "The specified module could not be found.";
        case 1157:
            return "One of the library files needed to run this application cannot be found.";
        case 193: return "The file is not a valid library.";
        default: return "The library could not be loaded.";
    }
}

int Report(bool silent, const std::string& text, uint32_t icon, int code) {
    if (!silent) {
        platform::MessageBox(nullptr, platform::Utf8ToUtf16(text), u"RegSvr32",
                             platform::MB_OK | icon);
    } else if (code != kOk) {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    bool unregister = false, silent = false;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Flags are one letter after "/" or "-"; anything longer is the path,
        // so that absolute paths are taken as they are.
        bool flag = a.size() == 2 && (a[0] == '/' || a[0] == '-');
        char letter = flag ? static_cast<char>(std::tolower(static_cast<unsigned char>(a[1]))) : 0;
        if (letter == 'u') {
            unregister = true;
        } else if (letter == 's') {
            silent = true;
        } else if (!flag && path.empty() && !a.empty()) {
            path = a;
        } else {
            return Report(silent, "Unrecognized flag: " + a, platform::MB_ICONERROR, kBadArguments);
        }
    }
    if (path.empty()) {
        return Report(silent,
                      "To register a library: regsvr32 [/u] [/s] PATH\n"
                      "/u - Unregister server\n/s - Silent; display no message boxes",
                      platform::MB_ICONERROR, kBadArguments);
    }

    platform::HMODULE module = platform::LoadLibrary(path);
    if (!module) {
        unsigned long code = platform::GetLastError();
        return Report(silent,
                      "LoadLibrary(\"" + path + "\") failed - " + LoadErrorText(code) + "\n" +
                          platform::LastLoadErrorText(),
                      platform::MB_ICONERROR, kLoadFailed);
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto fn = reinterpret_cast<int32_t (*)()>(platform::GetProcAddress(module, entry));
    if (!fn) {
        return Report(silent,
                      path + " was loaded, but the " + entry +
                          " entry point was not found.\n\nThis file can not be registered.",
                      platform::MB_ICONERROR, kNoEntryPoint);
    }
    int32_t hr = fn();
    if (hr < 0) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08x", static_cast<uint32_t>(hr));
        return Report(silent,
                      std::string(entry) + " in " + path + " failed.\nReturn code was: " + code,
                      platform::MB_ICONERROR, kCallFailed);
    }
    return Report(silent, std::string(entry) + " in " + path + " succeeded.",
                  platform::MB_ICONINFORMATION, kOk);
}
