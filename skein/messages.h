// The thread messages that drive the worker threads and their collector,
// and the numbers the worker-thread control shares between its parts.
#pragma once

#include <cstdint>

#include "platform/messages.h"

namespace skein {

// wParam: 1 when posted by the automatic-call timer, else 0. lParam: the
// handle of a host function to call once; 0 runs the default work.
inline constexpr uint32_t WM_THREAD_CALL = platform::WM_USER + 100;
// wParam: non-zero flips recursive mode. lParam: -1 keeps the default
// function; any other value becomes it (0 included).
inline constexpr uint32_t WM_THREAD_MODIFY = platform::WM_USER + 101;
inline constexpr uint32_t WM_THREAD_STOP = platform::WM_USER + 102;
// To the collector. lParam: the nThreadID of an ended worker; 0 ends it.
inline constexpr uint32_t WM_THREAD_RELEASE = platform::WM_USER + 104;

// Workers are numbered 1 to kMaxThreads; 0 means no worker.
inline constexpr int kMaxThreads = 24;

// The result a faulting host function leaves: this base plus 1 for an
// automatic call, 2 for an address that came with the message and 4 in
// recursive mode.
inline constexpr int32_t kFaultCodeBase = 0x7FFFFFF0;

}  // namespace skein
