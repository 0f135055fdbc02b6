// Function addresses for the host functions that components call back.
//
// An interface that carries a host function as a 32-bit value cannot hold an
// x86-64 pointer, so a host program registers its function int32_t(int32_t)
// here and passes the 32-bit handle instead. Handles are never 0 or -1 (both
// mean something else to the callers) and are not reused while the process
// runs, so a released handle resolves to nothing rather than to another
// function. Registering the same plain function twice gives the same handle.
//
// Threads: all functions may be called from any thread; a shared mutex
// guards the table. A function being called stays alive until its call
// returns, even if its handle is released meanwhile; once ReleaseAddr has
// returned, no call that starts afterwards finds the handle.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/fault_trap.h"

namespace platform {

using HostFunction = std::function<int32_t(int32_t)>;

int32_t AddrOf(int32_t (*function)(int32_t));
int32_t AddrOf(HostFunction function);
// Forgets the handle; false when it names nothing.
bool ReleaseAddr(int32_t handle);
// The function behind the handle, or null.
std::shared_ptr<const HostFunction> ResolveAddr(int32_t handle);

// Calls the function behind `handle` with `argument` under a fault trap.
// `fault` says how it went; `value` holds the result when it is None.
struct TrappedCall {
    Fault fault = Fault::None;
    int32_t value = 0;
};
TrappedCall CallAddr(int32_t handle, int32_t argument);

}  // namespace platform
