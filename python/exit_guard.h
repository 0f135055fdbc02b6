// Keeps the threads of components out of an interpreter that is ending.
//
// Components call Python (event handlers, host functions) on threads of
// their own, and such a thread may outlive the object that made it: the
// thread control gives up a worker that does not come back from Python
// within its teardown time, since a thread that may hold the interpreter
// lock is never terminated. Python ends a thread that takes the lock once
// finalisation has begun by unwinding it from inside the lock's code, which
// runs the client's and the component's frames without the lock and brings
// the process down. So the module's exit handler, which Python runs before
// finalisation with the lock held, calls StopThreadsInPython:
//   - from then on a component thread asking to call Python is refused (its
//     call is a fault for the component, as if the callable had raised);
//   - every component thread still inside Python stops for good at its next
//     Python instruction (a trace function set on its thread state), or as
//     it takes the lock if it was waiting for it: it gives the lock up, never
//     takes it again and stays parked there until the process ends (what
//     its frames hold stays reachable; a termination asked for while it was
//     in Python is not carried out);
//   - the handler waits up to kStopWaitMs for those threads, with the lock
//     released. A thread that stays longer outside Python code (a system call
//     that released the lock) is not waited for.
//
// Threads: every function may be called from any thread; g_mutex (in the
// source) guards the registry of threads inside Python and the closing flag.
#pragma once

#include <cstdint>
#include <optional>

#include <pybind11/pybind11.h>

namespace automation {

namespace py = pybind11;

// How long the exit handler waits for the component threads inside Python.
constexpr uint32_t kStopWaitMs = 2000;

// One call of a component's thread into Python: registers the thread and
// takes the interpreter lock, unless the interpreter is ending (Refused();
// the caller then runs no Python code). Stops the thread for good when the
// interpreter began ending while it waited for the lock. Scopes nest.
class PythonScope {
  public:
    PythonScope();
    ~PythonScope();
    PythonScope(const PythonScope&) = delete;
    PythonScope& operator=(const PythonScope&) = delete;

    bool Refused() const { return !gil_.has_value(); }

  private:
    std::optional<py::gil_scoped_acquire> gil_;
};

// Runs `body` in a PythonScope; false (and nothing run) when refused.
template <class F>
bool RunInPython(F&& body) {
    PythonScope scope;
    if (scope.Refused()) return false;
    body();
    return true;
}

// The exit handler's part, as described above. Called once, with the
// interpreter lock held.
void StopThreadsInPython();

}  // namespace automation
