// Opaque handle types shared by the platform's services. A handle is only
// ever compared, stored and passed back to the service that made it.
#pragma once

#include <cstdint>

struct HWND__;
struct HDC__;
struct HINSTANCE__;
struct HANDLE__;

namespace platform {

using HWND = HWND__*;
using HDC = HDC__*;
using HMODULE = HINSTANCE__*;
// A kernel object: so far a thread (platform/threads.h).
using HANDLE = HANDLE__*;

}  // namespace platform
