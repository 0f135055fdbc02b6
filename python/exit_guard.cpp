#include "exit_guard.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace automation {

namespace {

struct Inside {
    // The thread's state while its outermost scope holds the interpreter
    // lock (null before it has the lock and once it gives the lock up).
    PyThreadState* state = nullptr;
    bool stopped = false;
};

// Never destroyed: parked threads and releases during the process's own
// exit may still use them.
std::mutex& g_mutex = *new std::mutex;
std::condition_variable& g_changed = *new std::condition_variable;
bool g_closing = false;  // guarded by g_mutex
// The threads in a PythonScope; guarded by g_mutex.
std::map<std::thread::id, Inside>& g_inside = *new std::map<std::thread::id, Inside>;
thread_local int t_depth = 0;  // the calling thread's PythonScopes

// Called with the interpreter lock held; gives it up for good.
[[noreturn]] void StopHere() {
    PyEval_SaveThread();
    {
        std::lock_guard lock(g_mutex);
        g_inside[std::this_thread::get_id()].stopped = true;
        g_changed.notify_all();
    }
    // The thread stays, parked: what its frames inside Python hold stays
    // reachable until the process ends, and it never runs Python code again.
    for (;;) pause();
}

// The trace function set on the threads still inside Python at exit: runs
// on such a thread at its next Python instruction.
int StopAtTrace(PyObject*, PyFrameObject*, int, PyObject*) {
    bool closing;
    {
        std::lock_guard lock(g_mutex);
        closing = g_closing;
    }
    if (closing && t_depth > 0) StopHere();
    return 0;
}

}  // namespace

PythonScope::PythonScope() {
    const std::thread::id self = std::this_thread::get_id();
    {
        std::lock_guard lock(g_mutex);
        if (g_closing) return;
        if (t_depth++ == 0) g_inside[self] = Inside{};
    }
    gil_.emplace();
    PyThreadState* state = PyThreadState_Get();
    std::unique_lock lock(g_mutex);
    if (g_closing) {
        lock.unlock();
        StopHere();
    }
    g_inside[self].state = state;
}

PythonScope::~PythonScope() {
    if (!gil_) return;
    const std::thread::id self = std::this_thread::get_id();
    {
        // The outermost release may delete the thread's state (a state
        // made for a thread Python did not start goes with its last lock).
        std::lock_guard lock(g_mutex);
        if (t_depth == 1) g_inside[self].state = nullptr;
    }
    gil_.reset();
    std::lock_guard lock(g_mutex);
    if (--t_depth == 0) g_inside.erase(self);
    g_changed.notify_all();
}

void StopThreadsInPython() {
    const std::thread::id self = std::this_thread::get_id();
    std::vector<PyThreadState*> states;
    {
        std::lock_guard lock(g_mutex);
        g_closing = true;
        for (const auto& [id, inside] : g_inside)
            if (id != self && inside.state != nullptr) states.push_back(inside.state);
    }
    // Each state is alive: its thread gives it up only with the lock, which
    // this thread holds.
    for (PyThreadState* state : states)
        if (_PyEval_SetTrace(state, StopAtTrace, nullptr) != 0) PyErr_Clear();
    py::gil_scoped_release release;
    std::unique_lock lock(g_mutex);
    g_changed.wait_for(lock, std::chrono::milliseconds(kStopWaitMs), [&] {
        for (const auto& [id, inside] : g_inside)
            if (id != self && !inside.stopped) return false;
        return true;
    });
}

}  // namespace automation
