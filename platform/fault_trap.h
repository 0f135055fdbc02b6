// Running host code so that a fault inside it is reported instead of ending
// the process: a C++ exception, or a hardware fault (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL). A hardware fault is caught on an alternate signal stack
// and the thread jumps back to its trap point: the frames of the host code
// are left without running their destructors, as the original's structured
// exception handling would leave them. A fault outside any trap keeps its
// usual effect.
//
// Threads: traps belong to the calling thread and may nest.
#pragma once

#include <cstdint>

namespace platform {

enum class Fault {
    None,
    Exception,           // a C++ exception left the code
    AccessViolation,     // SIGSEGV
    BusError,            // SIGBUS
    DivideByZero,        // SIGFPE
    IllegalInstruction,  // SIGILL
    UnresolvedAddress,   // a function handle that names no function (AddrOf)
};

const char* FaultName(Fault fault);

// Runs `body(context)` under a trap; Fault::None when it returned normally.
Fault RunTrapped(void (*body)(void*), void* context);

template <class F>
Fault RunTrapped(F&& body) {
    auto call = [&body] { body(); };
    using Call = decltype(call);
    return RunTrapped([](void* context) { (*static_cast<Call*>(context))(); }, &call);
}

}  // namespace platform
