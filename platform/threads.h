// Threads as the original system offers them: created suspended if asked,
// suspended and resumed with a count at any point of their work, given one
// of five priority levels, waited for in groups with a time-out, and ended
// by force with an exit code.
//
// Suspension is asynchronous and signal-based: a suspended thread stops
// wherever it is, inside host code included. The platform never lets a
// thread stop (or be terminated) while it holds one of the platform's own
// locks: such a request is kept and carried out as the lock is released, so
// posting to the queue of a suspended thread never blocks.
//
// A forced termination unwinds nothing: the thread leaves the code it runs
// at once (its destructors do not run, locks it took in host code stay
// taken, as with the original) and ends with the exit code given. The
// process goes on.
//
// Threads: every function may be called from any thread. A HANDLE stays
// valid until CloseHandle, even after the thread has ended.
#pragma once

#include <cstdint>

#include "platform/handles.h"

namespace platform {

using ThreadStartRoutine = uint32_t (*)(void* argument);

inline constexpr uint32_t CREATE_SUSPENDED = 0x4;
// This platform's own: the new thread has its message queue from the start.
inline constexpr uint32_t CREATE_WITH_MESSAGE_QUEUE = 0x10000;
inline constexpr uint32_t STILL_ACTIVE = 259;

inline constexpr uint32_t WAIT_OBJECT_0 = 0;
inline constexpr uint32_t WAIT_TIMEOUT = 258;
inline constexpr uint32_t WAIT_FAILED = 0xFFFFFFFF;
inline constexpr uint32_t INFINITE = 0xFFFFFFFF;
inline constexpr uint32_t MAXIMUM_WAIT_OBJECTS = 64;

inline constexpr int THREAD_PRIORITY_LOWEST = -2;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr int THREAD_PRIORITY_HIGHEST = 2;
inline constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

// Starts `routine(argument)` on a new thread with the default stack. With
// CREATE_SUSPENDED in `flags` the thread starts with a suspension count of
// one and runs nothing until resumed. With CREATE_WITH_MESSAGE_QUEUE its
// message queue exists when CreateThread returns, so posts to the thread are
// taken before it first looks at its queue. `threadId` receives the new thread's
// id when not null. Returns null (last error set) when no thread could be
// made.
HANDLE CreateThread(ThreadStartRoutine routine, void* argument, uint32_t flags, uint32_t* threadId);

// The calling thread's id: never 0, unique among the threads alive.
uint32_t GetCurrentThreadId();
uint32_t GetThreadId(HANDLE thread);
// A handle of the calling thread, valid in that thread while it runs and
// not to be closed (null for a thread this service did not start).
HANDLE GetCurrentThread();
// A new handle of a thread this service started and that still has one;
// null (last error 87) otherwise. Close it with CloseHandle.
HANDLE OpenThread(uint32_t threadId);

// Adds one to the suspension count and returns the count before; a thread
// whose count is above 0 stops at once. 0xFFFFFFFF for an ended thread or a
// bad handle. The call does not wait for the thread to stop.
uint32_t SuspendThread(HANDLE thread);
// Takes one from the count (if above 0) and returns the count before; the
// thread runs on when the count reaches 0. 0xFFFFFFFF for a bad handle.
uint32_t ResumeThread(HANDLE thread);
// True once the thread has actually stopped for a suspension (the count is
// above 0 and the thread is parked). A helper for tests and diagnostics.
bool IsThreadParked(HANDLE thread);

// Records one of the five levels (-2 to 2) and applies it to the scheduler
// as far as the process may (a lower priority than the process's is always
// possible; a higher one needs privileges and is otherwise not applied).
// False for another value or a bad handle.
bool SetThreadPriority(HANDLE thread, int priority);
// The level last set; THREAD_PRIORITY_ERROR_RETURN for a bad handle.
int GetThreadPriority(HANDLE thread);

// Ends the thread at once with `exitCode`, wherever it is (suspended or
// inside host code). True when the thread has ended or will end at once.
bool TerminateThread(HANDLE thread, uint32_t exitCode);
// STILL_ACTIVE while the thread runs, then its exit code.
bool GetExitCodeThread(HANDLE thread, uint32_t* exitCode);

// Waits until one (waitAll false) or all of the threads have ended, at most
// `milliseconds` (INFINITE: no limit). WAIT_OBJECT_0 + index of an ended
// thread (waitAll false) or WAIT_OBJECT_0 (waitAll true), WAIT_TIMEOUT, or
// WAIT_FAILED for a bad handle or count (0 or above MAXIMUM_WAIT_OBJECTS).
uint32_t WaitForMultipleObjects(uint32_t count, const HANDLE* handles, bool waitAll,
                                uint32_t milliseconds);
uint32_t WaitForSingleObject(HANDLE handle, uint32_t milliseconds);

// Releases the handle. The thread itself goes on if it still runs.
bool CloseHandle(HANDLE handle);

}  // namespace platform
