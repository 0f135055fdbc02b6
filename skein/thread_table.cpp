// The thread table, the worker loop and the entry collector.
#include "skein/thread_table.h"

#include <sched.h>
#include <unistd.h>

#include <vector>

#include "platform/addr_of.h"
#include "platform/fault_trap.h"
#include "skein/messages.h"
#include "skein/timer_window.h"

namespace skein {

using namespace platform;
using host::ComPtr;
using host::DISPID;
using host::HRESULT;
using host::IDispatch;
using host::S_FALSE;
using host::S_OK;
using host::Variant;

namespace {

constexpr uint32_t kTeardownWaitMs = 7500;
constexpr uint32_t kTeardownExitCode = 15;
// How long terminated threads get to be gone before their entries and locks
// are given up instead of freed. A termination lands at once unless the
// thread is in code that may not be interrupted (a host function holding
// the Python interpreter's lock): such a thread ends only when it leaves
// that code, perhaps never, and the release must not wait for it.
constexpr uint32_t kTerminateGraceMs = 250;

constexpr int kPriorityOfLevel[] = {THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_BELOW_NORMAL,
                                    THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_ABOVE_NORMAL,
                                    THREAD_PRIORITY_HIGHEST};

constexpr DISPID kThreadFunc = 1;
constexpr DISPID kThreadDone = 2;

bool HasEnded(HANDLE thread) {
    uint32_t code = 0;
    return !GetExitCodeThread(thread, &code) || code != STILL_ACTIVE;
}

// Posts until the thread's queue takes the message: a thread's queue exists
// only once it first waits. False when the thread has ended instead.
bool PostUntilTaken(HANDLE thread, uint32_t threadId, uint32_t message, WPARAM wParam,
                    LPARAM lParam) {
    for (int attempt = 0; !PostThreadMessage(threadId, message, wParam, lParam); ++attempt) {
        if (HasEnded(thread)) return false;
        // A new thread usually has its queue within microseconds; on a busy
        // machine it may take longer, and then yielding would burn a core.
        if (attempt < 64)
            sched_yield();
        else
            usleep(20);
    }
    return true;
}

// Resumes the thread until its suspension count is zero.
void ResumeFully(HANDLE thread) {
    for (;;) {
        uint32_t before = ResumeThread(thread);
        if (before <= 1 || before == 0xFFFFFFFF) return;
    }
}

// Holds the table's protection lock for a protected worker.
class ProtectionScope {
  public:
    ProtectionScope(std::recursive_mutex& lock, bool take) : lock_(take ? &lock : nullptr) {
        if (lock_) lock_->lock();
    }
    ~ProtectionScope() {
        if (lock_) lock_->unlock();
    }
    ProtectionScope(const ProtectionScope&) = delete;
    ProtectionScope& operator=(const ProtectionScope&) = delete;

  private:
    std::recursive_mutex* lock_;
};

// Raises an event on the worker's sink with the entry's argument block,
// the way the host's own calls arrive: Invoke with the arguments last
// first, the user's default locale and no result. A fault inside the
// handler abandons the delivery: false then.
bool RaiseEvent(ThreadEntry& entry, DISPID id) {
    if (id == kThreadFunc)
        entry.args[0] = Variant::ByRef(&entry.result);
    else
        entry.args[0] = Variant(entry.result);
    host::DISPPARAMS params{entry.args, nullptr, 2, 0};
    IDispatch* sink = entry.sink.get();
    return RunTrapped([&] {
               sink->Invoke(id, host::IID_NULL, host::LOCALE_USER_DEFAULT, host::DISPATCH_METHOD,
                            &params, nullptr, nullptr, nullptr);
           }) == Fault::None;
}

}  // namespace

ThreadEntry::~ThreadEntry() {
    if (thread != nullptr) CloseHandle(thread);
}

uint32_t WorkerMain(void* argument) {
    ThreadEntry& e = *static_cast<ThreadEntry*>(argument);
    std::recursive_mutex& protection = *e.table->protectionLock_;
    for (;;) {
        MSG msg;
        e.result = 0;
        if (e.recursive) {
            if (!PeekMessage(&msg, nullptr, WM_THREAD_CALL, WM_THREAD_STOP, PM_REMOVE)) msg = MSG{};
        } else if (GetMessage(&msg, nullptr, WM_THREAD_CALL, WM_THREAD_STOP) <= 0) {
            msg = MSG{};
        }
        if (msg.message == WM_THREAD_STOP || e.stopFlag.load() != 0) break;
        if (msg.message == WM_THREAD_MODIFY) {
            if (msg.wParam != 0) e.recursive = !e.recursive;
            if (msg.lParam != -1) e.funcAdd = static_cast<int32_t>(msg.lParam);
            continue;
        }
        bool pending = msg.message == WM_THREAD_CALL && msg.lParam != 0;
        if (pending || e.funcAdd != 0) {
            bool automatic = msg.wParam != 0;
            e.result = kFaultCodeBase + static_cast<int32_t>(msg.wParam) + (pending ? 2 : 0) +
                       (e.recursive ? 4 : 0);
            ProtectionScope scope(protection, e.bProtected != 0);
            TrappedCall call =
                CallAddr(pending ? static_cast<int32_t>(msg.lParam) : e.funcAdd, e.nThreadID);
            if (call.fault == Fault::None) {
                e.result = call.value;
                if (e.result == e.nRetCode) break;
                continue;
            }
            if (automatic)
                timer_window::StopAutoCalls(e.table->timerBlock_, e.nThreadID);
            else if (e.recursive && !pending)
                e.recursive = 0;
            RaiseEvent(e, kThreadDone);
            continue;
        }
        ProtectionScope scope(protection, e.bProtected != 0);
        // An abandoned delivery decides nothing: whatever the result holds
        // then, the worker goes on with its next iteration.
        if (!RaiseEvent(e, kThreadFunc)) continue;
        if (e.result == e.nRetCode) break;
    }
    // The end sequence.
    if (e.stopFlag.load() < 0) return 0;  // the teardown owns the entry
    timer_window::StopAutoCalls(e.table->timerBlock_, e.nThreadID);
    {
        ProtectionScope scope(protection, e.bProtected != 0);
        RaiseEvent(e, kThreadDone);
    }
    // The collector may free the entry from here on.
    PostThreadMessage(e.collectorThreadId, WM_THREAD_RELEASE, 0, e.nThreadID);
    return 0;
}

uint32_t CollectorMain(void* argument) {
    ThreadTable& table = *static_cast<ThreadTable*>(argument);
    MSG msg;
    // Make the queue now and say so: a worker posts its release once, and
    // that post must not find the collector without a queue.
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    table.collectorReady_.store(true);
    table.collectorReady_.notify_all();
    while (GetMessage(&msg, nullptr, WM_THREAD_RELEASE, WM_THREAD_RELEASE) > 0 && msg.lParam != 0) {
        std::shared_ptr<ThreadEntry> freed;  // freed after the lock is released
        std::lock_guard lock(*table.slotLock_);
        if (msg.lParam >= 1 && msg.lParam <= kMaxThreads) {
            freed = std::move(table.slots_[msg.lParam]);
            table.slotThreadIds_[msg.lParam].store(0);
        }
    }
    return 0;
}

ThreadTable::ThreadTable(int timerBlock)
    : protectionLock_(std::make_unique<std::recursive_mutex>()),
      slotLock_(std::make_unique<std::recursive_mutex>()),
      timerBlock_(timerBlock) {
    collector_ = platform::CreateThread(CollectorMain, this, 0, &collectorId_);
    if (collector_ != nullptr) collectorReady_.wait(false);
}

ThreadTable::~ThreadTable() {
    std::vector<HANDLE> waitFor;
    if (collector_ != nullptr) {
        PostUntilTaken(collector_, collectorId_, WM_THREAD_RELEASE, 0, 0);
        waitFor.push_back(collector_);
    }
    std::vector<std::shared_ptr<ThreadEntry>> entries;
    {
        std::lock_guard lock(*slotLock_);
        for (int i = kMaxThreads; i >= lowestUsed_ && i >= 1; --i)
            if (slots_[i]) entries.push_back(slots_[i]);
    }
    for (auto& entry : entries) {
        entry->stopFlag.exchange(-1);
        PostUntilTaken(entry->thread, entry->threadId, WM_THREAD_STOP, 0, 0);
        waitFor.push_back(entry->thread);
        SetThreadPriority(entry->thread, THREAD_PRIORITY_HIGHEST);
        ResumeFully(entry->thread);
    }
    bool allGone = waitFor.empty() ||
                   WaitForMultipleObjects(static_cast<uint32_t>(waitFor.size()), waitFor.data(),
                                          true, kTeardownWaitMs) == WAIT_OBJECT_0;
    if (!allGone) {
        for (HANDLE thread : waitFor) TerminateThread(thread, kTeardownExitCode);
        if (WaitForMultipleObjects(static_cast<uint32_t>(waitFor.size()), waitFor.data(), true,
                                   kTerminateGraceMs) != WAIT_OBJECT_0) {
            // A thread that would not end may still use its entry: give the
            // entries up rather than free them under it.
            static std::vector<std::shared_ptr<ThreadEntry>> abandoned;
            abandoned.insert(abandoned.end(), entries.begin(), entries.end());
        }
        // A terminated worker may have died holding a lock; a held lock is
        // never destroyed.
        static std::vector<std::unique_ptr<std::recursive_mutex>> abandonedLocks;
        abandonedLocks.push_back(std::move(protectionLock_));
        abandonedLocks.push_back(std::move(slotLock_));
    }
    if (collector_ != nullptr) CloseHandle(collector_);
}

std::shared_ptr<ThreadEntry> ThreadTable::Lookup(int32_t nThreadID) {
    if (nThreadID < 1 || nThreadID > kMaxThreads) return nullptr;
    // A worker that has ended before its entry is collected is as good as an
    // unknown one: posts to it fail and stop (PostUntilTaken), and suspending,
    // resuming or setting the priority of an ended thread changes nothing.
    std::lock_guard lock(*slotLock_);
    return slots_[nThreadID];
}

HRESULT ThreadTable::Create(const CreateArguments& a, ComPtr<IDispatch> sink, int32_t* nThreadID,
                            int32_t* nResult) {
    *nThreadID = 0;
    bool timers = timer_window::Available(timerBlock_);
    *nResult = timers ? 0 : 1;
    int32_t interval = timers ? a.nAutoCallInterval : 0;
    int32_t autoFunction = timers ? a.autoFuncAdd : 0;
    bool autoCalls = interval != 0;

    std::shared_ptr<ThreadEntry> made;
    int32_t index = 0;
    {
        std::lock_guard lock(*slotLock_);
        for (int32_t i = kMaxThreads; i >= 1 && index == 0; --i)
            if (!slots_[i]) index = i;
        if (index != 0) {
            auto entry = std::make_shared<ThreadEntry>();
            entry->table = this;
            entry->sink = sink;
            entry->collectorThreadId = collectorId_;
            entry->nThreadID = index;
            entry->bProtected = a.bProtected ? -1 : 0;
            entry->recursive = a.bRecursive ? -1 : 0;
            entry->nRetCode = a.nRetCode;
            entry->funcAdd = a.funcAdd;
            entry->args[1] = Variant(index);
            if (sink) {
                // With its queue made at once: the first post below is
                // taken without waiting for the worker to start.
                entry->thread = platform::CreateThread(WorkerMain, entry.get(),
                                                       CREATE_SUSPENDED | CREATE_WITH_MESSAGE_QUEUE,
                                                       &entry->threadId);
            }
            if (entry->thread != nullptr && autoCalls)
                timer_window::StartAutoCalls(timerBlock_, index, entry->threadId, autoFunction,
                                             static_cast<uint32_t>(interval));
            if (index < lowestUsed_) lowestUsed_ = index;
            if (entry->thread != nullptr) {
                slots_[index] = entry;
                slotThreadIds_[index].store(entry->threadId);
                made = entry;
            }
        }
    }
    if (!made) return *nResult == 1 ? S_FALSE : S_OK;
    int level = a.nPriority & 7;
    SetThreadPriority(made->thread, level <= 4 ? kPriorityOfLevel[level] : THREAD_PRIORITY_NORMAL);
    ResumeThread(made->thread);
    if (autoCalls)
        PostUntilTaken(made->thread, made->threadId, WM_THREAD_CALL, 1, autoFunction);
    else
        PostUntilTaken(made->thread, made->threadId, WM_THREAD_CALL, 0, a.funcAdd);
    *nThreadID = index;
    return S_OK;
}

void ThreadTable::Pause(int32_t nThreadID) {
    if (auto entry = Lookup(nThreadID)) SuspendThread(entry->thread);
}

void ThreadTable::Resume(int32_t nThreadID) {
    if (auto entry = Lookup(nThreadID)) ResumeFully(entry->thread);
}

void ThreadTable::Priority(int32_t nThreadID, int16_t nLevel) {
    auto entry = Lookup(nThreadID);
    if (!entry) return;
    if (nLevel < 0 || nLevel > 4) nLevel = 0;
    SetThreadPriority(entry->thread, kPriorityOfLevel[nLevel]);
}

void ThreadTable::Loop(int32_t nThreadID, int32_t funcAdd) {
    if (nThreadID < 1 || nThreadID > kMaxThreads) return;
    // A worker that already has its queue takes the call in one post, with
    // no hold on its entry: thread ids are never reused, so a post that is
    // taken reached this worker. Only a worker still starting, or one that
    // has ended, needs the entry and the repeated post.
    uint32_t threadId = slotThreadIds_[nThreadID].load();
    if (threadId == 0 || PostThreadMessage(threadId, WM_THREAD_CALL, 0, funcAdd)) return;
    auto entry = Lookup(nThreadID);
    if (entry && entry->threadId == threadId)
        PostUntilTaken(entry->thread, threadId, WM_THREAD_CALL, 0, funcAdd);
}

void ThreadTable::Stop(int32_t nThreadID, bool bIgnoreMsgQueue) {
    auto entry = Lookup(nThreadID);
    if (!entry) return;
    if (bIgnoreMsgQueue) entry->stopFlag.exchange(1);
    PostUntilTaken(entry->thread, entry->threadId, WM_THREAD_STOP, 0, 0);
    SetThreadPriority(entry->thread, THREAD_PRIORITY_HIGHEST);
    ResumeFully(entry->thread);
}

HRESULT ThreadTable::Modify(int32_t nThreadID, bool bToggleState, int32_t funcAdd,
                            int32_t nNewInterval, int32_t autoFuncAdd, int32_t* nResult) {
    bool timers = timer_window::Available(timerBlock_);
    *nResult = timers ? 0 : 1;
    auto entry = Lookup(nThreadID);
    if (!entry) return *nResult == 1 ? S_FALSE : S_OK;
    if (timerBlock_ >= 0) {
        if (autoFuncAdd == -1 && nNewInterval != 0)
            autoFuncAdd = timer_window::AutoFunction(timerBlock_, nThreadID);
        timer_window::StopAutoCalls(timerBlock_, nThreadID);
    }
    if (bToggleState || funcAdd != -1)
        PostThreadMessage(entry->threadId, WM_THREAD_MODIFY, bToggleState ? WPARAM(-1) : 0,
                          funcAdd);
    if (nNewInterval != 0 && timers)
        timer_window::StartAutoCalls(timerBlock_, nThreadID, entry->threadId, autoFuncAdd,
                                     static_cast<uint32_t>(nNewInterval));
    return S_OK;
}

}  // namespace skein
