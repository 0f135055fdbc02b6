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
//   - the handler waits up to kStopWaitMs for those threads, and for the
//     threads already taking the lock back from a call out of Python (see
//     below), with the lock released. A thread that stays longer outside
//     Python code (a system call that released the lock) is not waited for.
// Python threads (daemon threads still running as the handler runs) are
// kept out the same way, from the handler's first step on (BeginExit): Python
// ends such a thread when it takes the lock once finalisation has begun,
// which unwinds the module's frames still on its stack. So a thread other
// than the handler's stops for good, keeping what it holds,
//   - as it starts a call into a component (StopIfExiting);
//   - as it comes back from a call out of Python (WithoutLock: a call into a
//     component, a pump, a release), instead of taking the lock again.
//
// Threads: every function may be called from any thread; g_mutex (in the
// source) guards the registry of threads inside Python and the exiting
// thread, and is held to write the closing flag.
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

// Releases the interpreter lock for its lifetime, which the calling thread
// holds. On the way back, a thread other than the exit handler's stops for
// good, without the lock, once the handler has begun.
class LockReleased {
  public:
    LockReleased();
    ~LockReleased();
    LockReleased(const LockReleased&) = delete;
    LockReleased& operator=(const LockReleased&) = delete;

  private:
    PyThreadState* state_;
};

// Runs `body` with the interpreter lock released if the calling thread
// holds it.
template <class F>
decltype(auto) WithoutLock(F&& body) {
    if (!PyGILState_Check()) return body();
    LockReleased released;
    return body();
}

// The exit handler's first step, on its thread, with the interpreter lock
// held.
void BeginExit();
// Whether the exit handler has begun.
bool ExitBegun();
// Called with the interpreter lock as a thread starts a call into a
// component: once the exit handler has begun, a thread other than the
// handler's stops here for good; the handler's own thread returns.
void StopIfExiting();

// The exit handler's last step, as described above. Called once, with the
// interpreter lock held, after BeginExit.
void StopThreadsInPython();

}  // namespace automation
