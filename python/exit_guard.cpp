#include "exit_guard.h"

#include <unistd.h>

#include <atomic>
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
bool g_closing = false;  // StopThreadsInPython has begun; guarded by g_mutex
// BeginExit has run: written under g_mutex, read with or without it.
std::atomic<bool> g_exiting{false};
std::thread::id g_exitThread;  // the thread that ran BeginExit; guarded by g_mutex
// The threads between a LockReleased's decision to take the lock back and
// having it; changed without g_mutex, waited for under it.
std::atomic<int> g_returning{0};
// The threads in a PythonScope; guarded by g_mutex.
std::map<std::thread::id, Inside>& g_inside = *new std::map<std::thread::id, Inside>;
thread_local int t_depth = 0;  // the calling thread's PythonScopes

// Called without the interpreter lock; never returns. The thread stays,
// parked: what its frames hold stays reachable until the process ends, and
// it never runs Python code again.
[[noreturn]] void Park() {
    {
        std::lock_guard lock(g_mutex);
        auto inside = g_inside.find(std::this_thread::get_id());
        if (inside != g_inside.end()) inside->second.stopped = true;
        g_changed.notify_all();
    }
    for (;;) pause();
}

// Called with the interpreter lock held; gives it up for good.
[[noreturn]] void StopHere() {
    PyEval_SaveThread();
    Park();
}

// One thread fewer taking the lock back; wakes the exit handler, which may
// wait for it.
void ReturnedOrStopped() {
    if (g_returning.fetch_sub(1) != 1 || !g_exiting.load()) return;
    std::lock_guard lock(g_mutex);
    g_changed.notify_all();
}

// Whether the exit handler has begun on a thread other than the calling one.
bool ExitingElsewhere() {
    if (!g_exiting.load()) return false;
    std::lock_guard lock(g_mutex);
    return g_exitThread != std::this_thread::get_id();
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

LockReleased::LockReleased() : state_(PyEval_SaveThread()) {}

LockReleased::~LockReleased() {
    // Counted before the flag is read, and the flag set before the handler
    // reads the count: either this thread sees the flag, or the handler sees
    // this thread and waits until it has the lock.
    g_returning.fetch_add(1);
    if (ExitingElsewhere()) {
        ReturnedOrStopped();
        Park();
    }
    PyEval_RestoreThread(state_);
    ReturnedOrStopped();
}

void BeginExit() {
    std::lock_guard lock(g_mutex);
    g_exitThread = std::this_thread::get_id();
    g_exiting.store(true);
}

bool ExitBegun() {
    return g_exiting.load();
}

void StopIfExiting() {
    if (ExitingElsewhere()) StopHere();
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
        return g_returning.load() == 0;
    });
}

}  // namespace automation
