#include "setup/setup.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/dynlib.h"
#include "platform/last_error.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/text.h"

namespace setup {

namespace {

using platform::MB_ICONINFORMATION;
using platform::MB_ICONWARNING;
using platform::MB_OK;

struct Action {
    const char16_t* confirmation;  // followed by the library's name
    const char* entryPoint;
    const char16_t* completion;
};

constexpr Action kInstall{u"About to install ", "DllRegisterServer", u"Installation complete !"};
constexpr Action kUninstall{u"About to uninstall ", "DllUnregisterServer",
                            u"Uninstallation complete !"};

// The entry points' signature: no arguments, a status result (negative on
// failure).
using EntryPoint = int32_t (*)();

int Box(std::u16string text, uint32_t flags) {
    return platform::MessageBox(nullptr, std::move(text), kCaption, flags);
}

void Warn(std::u16string text) {
    Box(std::move(text), MB_ICONWARNING | MB_OK);
}

std::u16string Utf16(std::string_view text) {
    return platform::Utf8ToUtf16(text);
}

std::u16string LoadFailureText(unsigned long code) {
    if (code == platform::ERROR_DLL_NOT_FOUND) {
        return u"Can't find one or more of :\r\n" + Utf16(kLibraryName) +
               u"\r\nmfc42.dll\r\nmsvcrt.dll\r\nolepro32.dll";
    }
    return u"Unable to find and load OCX (code " + Utf16(std::to_string(code)) + u")";
}

// Loads the library through the system's search, calls the action's entry
// point and unloads it again. A library that does not load, lacks the entry
// point or reports a failure from it is told to the user, and the result is
// false: the dependency file must then stay as it is.
bool CallEntryPoint(const Action& action) {
    platform::HMODULE library = platform::LoadLibrary(kLibraryName);
    if (!library) {
        Warn(LoadFailureText(platform::GetLastError()));
        return false;
    }
    auto entry = reinterpret_cast<EntryPoint>(platform::GetProcAddress(library, action.entryPoint));
    if (!entry) {
        platform::FreeLibrary(library);
        Warn(u"Can't find the entry point " + Utf16(action.entryPoint) + u" in " +
             Utf16(kLibraryName));
        return false;
    }
    int32_t status = entry();
    platform::FreeLibrary(library);
    if (status < 0) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08" PRIX32, static_cast<uint32_t>(status));
        Warn(Utf16(action.entryPoint) + u" failed (code " + Utf16(code) + u")");
        return false;
    }
    return true;
}

// Writes the library's section of the dependency file, key by key in the
// order its readers expect.
platform::Status RecordLibrary() {
    const std::pair<const char*, const char*> keys[] = {{"Register", "$(DLLSelfRegister)"},
                                                        {"Dest", "$(WinSysPath)"},
                                                        {"Uses1", "OCX Runtime Support"},
                                                        {"Uses2", ""}};
    for (const auto& [key, value] : keys) {
        platform::Status written = platform::WritePrivateProfileString(
            kLibraryName, std::string_view(key), std::string_view(value), kDependencyFile);
        if (!written) return written;
    }
    return {};
}

platform::Status ForgetLibrary() {
    return platform::WritePrivateProfileString(kLibraryName, std::nullopt, std::nullopt,
                                               kDependencyFile);
}

void Perform(const Action& action) {
    if (Box(action.confirmation + Utf16(kLibraryName), platform::MB_OKCANCEL) != platform::IDOK) {
        return;
    }
    if (!CallEntryPoint(action)) return;
    platform::Status recorded = &action == &kInstall ? RecordLibrary() : ForgetLibrary();
    if (!recorded) {
        Warn(u"Unable to update " + Utf16(kDependencyFile) + u" (" +
             Utf16(recorded.error().message) + u")");
        return;
    }
    Box(action.completion, MB_ICONINFORMATION | MB_OK);
}

}  // namespace

int Run(std::string_view arguments) {
    if (arguments.empty()) {
        Perform(kInstall);
    } else if (arguments == "-u" || arguments == "-U") {
        Perform(kUninstall);
    } else {
        Warn(u"Usage : setup [-u]");
    }
    return 0;
}

}  // namespace setup
