// What a Python program needs besides objects: host functions that
// components call by handle (AddrOf), and the message pump of the calling
// thread (timers tick and window messages are handled only while it pumps).
//
// Threads: a host function runs on whatever thread calls it (a worker of
// the thread control), takes the interpreter lock for the Python call only,
// and cannot be suspended or terminated while it holds the lock, so that a
// paused or torn-down worker never keeps the interpreter locked. The pumps
// release the lock while they wait and dispatch.
#pragma once

#include <cstdint>
#include <optional>

#include <pybind11/pybind11.h>

namespace automation {

namespace py = pybind11;

// Registers `callable` (taking the caller's 32-bit argument, returning an
// integer, a bool or None) as a host function and returns its 32-bit
// handle. An exception raised by the callable is reported as unraisable
// and is a fault for the caller.
int32_t AddrOf(py::object callable);
// Forgets a handle made by AddrOf (the callable is released); false when the
// handle names nothing.
bool ReleaseAddr(int32_t handle);

// Dispatches the messages waiting for the calling thread; how many.
int PumpWaitingMessages();
// Dispatches messages as they come for up to `timeoutMs` milliseconds, or
// until `until()` is true (checked after each message and every
// millisecond). True when `until` held. Without a time-out it runs until
// `until()` holds or, without `until`, until the calling thread shows no
// top-level window (its last form closed); then true. Ctrl+C interrupts it.
bool PumpMessages(std::optional<uint32_t> timeoutMs, py::object until);

}  // namespace automation
