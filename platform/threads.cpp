// Threads on pthreads. Suspension and forced termination travel as real-time
// signals sent to the thread:
//   - the suspend signal parks the thread in its handler (sigsuspend) until
//     its count is 0 again; the resume signal, blocked from the handler's
//     start (sa_mask) until sigsuspend unblocks it atomically, wakes it, so a
//     resume that arrives between the count check and sigsuspend is not lost;
//   - the terminate signal jumps back to the thread's start routine
//     (siglongjmp), which then ends the thread with the exit code given.
// Both are deferred while the thread is inside a NoSuspendScope.
//
// Locks: each ThreadObject's `control` mutex guards its suspension changes,
// its priority, its end and the sending of signals to it (a signal is sent
// only while the thread has not finished, so its pthread_t is still valid);
// it is taken only inside a NoSuspendScope. g_waitMutex guards the
// `finished`/`exitCode` pair for waiters; it is taken after `control`.
// g_liveMutex guards the set of valid handles.
#include "platform/threads.h"

#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "platform/internal/threads.h"
#include "platform/last_error.h"

namespace platform {

namespace {

struct ThreadObject {
    std::atomic<int> refs{2};  // one for all the handles, one for the running thread
    int handles = 1;           // guarded by g_liveMutex
    uint32_t id = 0;
    ThreadStartRoutine routine = nullptr;
    void* argument = nullptr;
    pthread_t pthread{};
    // Made by CreateThread with CREATE_WITH_MESSAGE_QUEUE; the thread takes
    // it over as it starts.
    std::shared_ptr<detail::MessageQueue> queue;

    std::mutex control;
    std::atomic<uint32_t> suspendCount{0};
    std::atomic<bool> parked{false};
    pid_t tid = 0;  // known once the thread runs
    int priority = THREAD_PRIORITY_NORMAL;
    std::atomic<uint32_t> terminateCode{0};
    std::atomic<bool> terminateRequested{false};

    bool finished = false;  // guarded by control and g_waitMutex
    uint32_t exitCode = STILL_ACTIVE;
};

// Never destroyed: detached threads may still end while the process exits.
std::mutex& g_waitMutex = *new std::mutex;
std::condition_variable& g_waitCv = *new std::condition_variable;
std::mutex& g_liveMutex = *new std::mutex;
std::unordered_set<ThreadObject*>& g_live =
    *new std::unordered_set<ThreadObject*>;  // the objects that have handles
std::atomic<uint32_t> g_nextThreadId{4};

thread_local uint32_t t_threadId = 0;
thread_local ThreadObject* t_self = nullptr;
thread_local volatile int t_depth = 0;
thread_local volatile sig_atomic_t t_suspendPending = 0;
thread_local volatile sig_atomic_t t_terminatePending = 0;
thread_local volatile sig_atomic_t t_exitArmed = 0;
thread_local sigjmp_buf t_exitJump;

int SuspendSignal() {
    return SIGRTMIN + 4;
}
int ResumeSignal() {
    return SIGRTMIN + 5;
}
int TerminateSignal() {
    return SIGRTMIN + 6;
}

uint32_t NewThreadId() {
    return g_nextThreadId.fetch_add(4);
}

void Release(ThreadObject* t) {
    if (t->refs.fetch_sub(1) == 1) delete t;
}

ThreadObject* FromHandle(HANDLE handle) {
    auto* t = reinterpret_cast<ThreadObject*>(handle);
    std::lock_guard lock(g_liveMutex);
    if (!g_live.count(t)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return t;
}

// Parks the calling thread while its suspension count is above 0. Called
// with the resume signal blocked (from the suspend handler). The mask calls
// go straight to the kernel: a sanitizer's run time that calls this handler
// late, from inside its own signal bookkeeping, must not be re-entered.
void ParkWhileSuspended(ThreadObject* self) {
    constexpr size_t kKernelSigsetSize = 8;
    sigset_t waitMask;
    syscall(SYS_rt_sigprocmask, SIG_SETMASK, nullptr, &waitMask, kKernelSigsetSize);
    sigdelset(&waitMask, ResumeSignal());
    sigdelset(&waitMask, TerminateSignal());
    self->parked.store(true);
    while (self->suspendCount.load() > 0) syscall(SYS_rt_sigsuspend, &waitMask, kKernelSigsetSize);
    self->parked.store(false);
}

void OnSuspendSignal(int) {
    int savedErrno = errno;
    ThreadObject* self = t_self;
    if (self != nullptr) {
        if (t_depth > 0)
            t_suspendPending = 1;
        else
            ParkWhileSuspended(self);
    }
    errno = savedErrno;
}

void OnResumeSignal(int) {}

void OnTerminateSignal(int) {
    if (t_self == nullptr) return;
    if (t_depth > 0) {
        t_terminatePending = 1;
        return;
    }
    if (t_exitArmed) siglongjmp(t_exitJump, 1);
}

void InstallSignalHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action = {};
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaddset(&action.sa_mask, ResumeSignal());
        action.sa_handler = OnSuspendSignal;
        sigaction(SuspendSignal(), &action, nullptr);

        sigemptyset(&action.sa_mask);
        action.sa_handler = OnResumeSignal;
        sigaction(ResumeSignal(), &action, nullptr);
        action.sa_handler = OnTerminateSignal;
        sigaction(TerminateSignal(), &action, nullptr);
    });
}

int BaseNice() {
    static const int base = [] {
        errno = 0;
        int n = getpriority(PRIO_PROCESS, 0);
        return errno == 0 ? n : 0;
    }();
    return base;
}

// Called with `control` held: nice values 4 apart from the process's own per
// level. The scheduler may refuse a raise; the level stays recorded anyway.
void ApplyPriority(ThreadObject* t) {
    if (t->tid == 0 || t->finished) return;
    setpriority(PRIO_PROCESS, static_cast<id_t>(t->tid), BaseNice() - 2 * t->priority);
}

void* ThreadMain(void* p) {
    auto* t = static_cast<ThreadObject*>(p);
    t_self = t;
    t_threadId = t->id;
    if (t->queue) detail::AdoptQueue(std::move(t->queue));
    detail::EnsureAlternateSignalStack();
    // The thread inherits its creator's signal mask, which may hold back the
    // signals that suspend, resume and end it.
    detail::UnblockThreadControlSignals();
    {
        NoSuspendScope scope;
        std::lock_guard lock(t->control);
        t->tid = static_cast<pid_t>(syscall(SYS_gettid));
        if (t->priority != THREAD_PRIORITY_NORMAL) ApplyPriority(t);
    }
    uint32_t code = 0;
    if (sigsetjmp(t_exitJump, 1) == 0) {
        t_exitArmed = 1;
        if (t->terminateRequested.load()) siglongjmp(t_exitJump, 1);
        if (t->suspendCount.load() > 0) pthread_kill(pthread_self(), SuspendSignal());
        code = t->routine(t->argument);
        t_exitArmed = 0;
    } else {
        t_exitArmed = 0;
        detail::SetNoSuspendDepth(0);
        code = t->terminateCode;
    }
    // A thread that has ended has no queue: posting to it fails at once.
    detail::ReleaseCurrentQueue();
    {
        NoSuspendScope scope;
        std::lock_guard lock(t->control);
        std::lock_guard waitLock(g_waitMutex);
        t->finished = true;
        t->exitCode = code;
        g_waitCv.notify_all();
    }
    t_self = nullptr;
    Release(t);
    return nullptr;
}

}  // namespace

NoSuspendScope::NoSuspendScope() {
    t_depth = t_depth + 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

NoSuspendScope::~NoSuspendScope() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_depth = t_depth - 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (t_depth != 0) return;
    if (t_terminatePending) {
        t_terminatePending = 0;
        pthread_kill(pthread_self(), TerminateSignal());
    }
    if (t_suspendPending) {
        t_suspendPending = 0;
        pthread_kill(pthread_self(), SuspendSignal());
    }
}

namespace detail {

void UnblockThreadControlSignals() {
    sigset_t own;
    sigemptyset(&own);
    sigaddset(&own, SuspendSignal());
    sigaddset(&own, ResumeSignal());
    sigaddset(&own, TerminateSignal());
    syscall(SYS_rt_sigprocmask, SIG_UNBLOCK, &own, nullptr, 8);
}

int NoSuspendDepth() {
    return t_depth;
}
void SetNoSuspendDepth(int depth) {
    t_depth = depth;
}

namespace {
// The alternate stack of one thread, released when the thread ends.
struct AlternateStack {
    void* memory = nullptr;
    ~AlternateStack() {
        if (memory == nullptr) return;
        stack_t off = {};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        std::free(memory);
    }
};
thread_local AlternateStack t_alternateStack;
// Whether this thread's alternate stack has been seen to: a plain flag, so
// the check on every fault trap costs no thread-local initialisation guard.
thread_local bool t_alternateStackChecked = false;
}  // namespace

void EnsureAlternateSignalStack() {
    constexpr size_t kSize = 64 * 1024;
    if (t_alternateStackChecked) return;
    t_alternateStackChecked = true;
    stack_t current = {};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) &&
        current.ss_size >= kSize)
        return;  // someone (a sanitizer's run time) already gave the thread one
    stack_t stack = {};
    stack.ss_sp = std::malloc(kSize);
    stack.ss_size = kSize;
    if (stack.ss_sp == nullptr) return;
    if (sigaltstack(&stack, nullptr) != 0) {
        std::free(stack.ss_sp);
        return;
    }
    t_alternateStack.memory = stack.ss_sp;
}

}  // namespace detail

HANDLE CreateThread(ThreadStartRoutine routine, void* argument, uint32_t flags,
                    uint32_t* threadId) {
    assert(routine != nullptr && "CreateThread needs a start routine");
    InstallSignalHandlers();
    auto* t = new ThreadObject;
    t->id = NewThreadId();
    t->routine = routine;
    t->argument = argument;
    if (flags & CREATE_SUSPENDED) t->suspendCount.store(1);
    if (flags & CREATE_WITH_MESSAGE_QUEUE) t->queue = detail::MakeQueueFor(t->id);
    {
        std::lock_guard lock(g_liveMutex);
        g_live.insert(t);
    }
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    int failed;
    {
        // The new thread may finish and look at `control` at once.
        NoSuspendScope scope;
        std::lock_guard lock(t->control);
        failed = pthread_create(&t->pthread, &attributes, ThreadMain, t);
    }
    pthread_attr_destroy(&attributes);
    if (failed != 0) {
        {
            std::lock_guard lock(g_liveMutex);
            g_live.erase(t);
        }
        if (t->queue) detail::EndQueue(std::move(t->queue));
        delete t;
        SetLastError(8);  // not enough memory
        return nullptr;
    }
    if (threadId != nullptr) *threadId = t->id;
    return reinterpret_cast<HANDLE>(t);
}

uint32_t GetCurrentThreadId() {
    if (t_threadId == 0) t_threadId = NewThreadId();
    return t_threadId;
}

uint32_t GetThreadId(HANDLE thread) {
    ThreadObject* t = FromHandle(thread);
    return t != nullptr ? t->id : 0;
}

uint32_t SuspendThread(HANDLE thread) {
    ThreadObject* t = FromHandle(thread);
    if (t == nullptr) return 0xFFFFFFFF;
    uint32_t before;
    {
        NoSuspendScope scope;
        std::lock_guard lock(t->control);
        if (t->finished) return 0xFFFFFFFF;
        before = t->suspendCount.fetch_add(1);
        if (before == 0) pthread_kill(t->pthread, SuspendSignal());
    }
    detail::WakeMessageWait(t->id);
    return before;
}

uint32_t ResumeThread(HANDLE thread) {
    ThreadObject* t = FromHandle(thread);
    if (t == nullptr) return 0xFFFFFFFF;
    NoSuspendScope scope;
    std::lock_guard lock(t->control);
    uint32_t before = t->suspendCount.load();
    if (before == 0) return 0;
    t->suspendCount.store(before - 1);
    if (before == 1 && !t->finished) pthread_kill(t->pthread, ResumeSignal());
    return before;
}

bool IsThreadParked(HANDLE thread) {
    ThreadObject* t = FromHandle(thread);
    return t != nullptr && t->parked.load();
}

bool SetThreadPriority(HANDLE thread, int priority) {
    if (priority < THREAD_PRIORITY_LOWEST || priority > THREAD_PRIORITY_HIGHEST) {
        SetLastError(87);  // invalid parameter
        return false;
    }
    ThreadObject* t = FromHandle(thread);
    if (t == nullptr) return false;
    NoSuspendScope scope;
    std::lock_guard lock(t->control);
    t->priority = priority;
    ApplyPriority(t);
    return true;
}

int GetThreadPriority(HANDLE thread) {
    ThreadObject* t = FromHandle(thread);
    if (t == nullptr) return THREAD_PRIORITY_ERROR_RETURN;
    NoSuspendScope scope;
    std::lock_guard lock(t->control);
    return t->priority;
}

bool TerminateThread(HANDLE thread, uint32_t exitCode) {
    ThreadObject* t = FromHandle(thread);
    if (t == nullptr) return false;
    {
        NoSuspendScope scope;
        std::lock_guard lock(t->control);
        if (t->finished || t->terminateRequested) return true;
        t->terminateRequested.store(true);
        t->terminateCode = exitCode;
        pthread_kill(t->pthread, TerminateSignal());
    }
    detail::WakeMessageWait(t->id);
    return true;
}

bool GetExitCodeThread(HANDLE thread, uint32_t* exitCode) {
    ThreadObject* t = FromHandle(thread);
    if (t == nullptr || exitCode == nullptr) return false;
    std::lock_guard lock(g_waitMutex);
    *exitCode = t->exitCode;
    return true;
}

uint32_t WaitForMultipleObjects(uint32_t count, const HANDLE* handles, bool waitAll,
                                uint32_t milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
        SetLastError(87);
        return WAIT_FAILED;
    }
    std::vector<ThreadObject*> threads;
    for (uint32_t i = 0; i < count; ++i) {
        ThreadObject* t = FromHandle(handles[i]);
        if (t == nullptr) return WAIT_FAILED;
        threads.push_back(t);
    }
    auto satisfied = [&]() -> int {
        size_t ended = 0;
        for (size_t i = 0; i < threads.size(); ++i) {
            if (!threads[i]->finished) continue;
            if (!waitAll) return static_cast<int>(i);
            ++ended;
        }
        return ended == threads.size() ? 0 : -1;
    };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock lock(g_waitMutex);
    for (;;) {
        int index = satisfied();
        if (index >= 0) return WAIT_OBJECT_0 + static_cast<uint32_t>(index);
        if (milliseconds == INFINITE) {
            g_waitCv.wait(lock);
        } else if (std::chrono::steady_clock::now() >= deadline) {
            return WAIT_TIMEOUT;  // a poll (0 ms) never sleeps, not even for timer slack
        } else {
            g_waitCv.wait_until(lock, deadline);
        }
    }
}

uint32_t WaitForSingleObject(HANDLE handle, uint32_t milliseconds) {
    return WaitForMultipleObjects(1, &handle, true, milliseconds);
}

HANDLE GetCurrentThread() {
    return reinterpret_cast<HANDLE>(t_self);
}

HANDLE OpenThread(uint32_t threadId) {
    std::lock_guard lock(g_liveMutex);
    for (ThreadObject* t : g_live) {
        if (t->id != threadId) continue;
        t->handles++;
        return reinterpret_cast<HANDLE>(t);
    }
    SetLastError(87);
    return nullptr;
}

bool CloseHandle(HANDLE handle) {
    auto* t = reinterpret_cast<ThreadObject*>(handle);
    {
        std::lock_guard lock(g_liveMutex);
        if (g_live.count(t) == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        if (--t->handles > 0) return true;
        g_live.erase(t);
    }
    Release(t);
    return true;
}

}  // namespace platform
