// Dynamic libraries: load, look up an entry point by name, unload.
//
// A name without a folder is searched for as the original does: the
// program's own folder, the current folder, then the system's search path.
// "\" is accepted as a separator. Failures set the thread's last error:
// 126 when the library itself is not found, 1157 when it was found but a
// library it depends on is missing, 193 when it is not a loadable library,
// 127 when an entry point is missing.
#pragma once

#include <string>
#include <string_view>

#include "platform/handles.h"

namespace platform {

HMODULE LoadLibrary(std::string_view pathOrName);
void* GetProcAddress(HMODULE module, const char* name);
bool FreeLibrary(HMODULE module);
// The file a loaded library came from.
std::string GetModuleFileName(HMODULE module);
// The loader's own words for the last failure on this thread.
std::string LastLoadErrorText();

}  // namespace platform
