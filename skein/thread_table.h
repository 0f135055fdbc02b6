// The thread table of one Thread object: up to 24 worker threads, each
// driven by the thread messages of skein/messages.h, calling host functions
// or raising the host's ThreadFunc event, and reporting its end with
// ThreadDone; and the entry collector thread that frees the entries of
// ended workers.
//
// Threads and locks:
//   - The host's thread calls the methods (any thread may, one at a time).
//   - Each worker runs WorkerMain on its own thread; the collector runs
//     CollectorMain. All talk to a worker goes through its message queue.
//   - slotLock_ guards slots_ and lowestUsed_; it is held for lookups, for
//     the slot search and entry creation of Create, and by the collector
//     while it frees one entry. Slots hold shared pointers, so an entry a
//     method looked up stays valid after the lock is released, even if its
//     worker ends and the collector empties the slot meanwhile. Loop reads
//     a worker's thread id from slotThreadIds_ without the lock.
//   - protectionLock_ is held by a protected worker around each host call
//     and each event. The two locks are never held together.
//   - The constructor waits until the collector has its queue
//     (collectorReady_), so a worker's one release post always reaches it.
//   - An entry's stop flag is an atomic; its default function and recursive
//     mode are changed only by its worker.
//   - The destructor tears the table down; it waits at most 7500 ms for the
//     workers and the collector, then terminates them with exit code 15.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "host/dispatch.h"
#include "platform/threads.h"

namespace skein {

class ThreadTable;

struct ThreadEntry {
    ~ThreadEntry();

    platform::HANDLE thread = nullptr;
    uint32_t threadId = 0;
    ThreadTable* table = nullptr;
    // The event sink connected when the worker was made. The entry holds a
    // reference of its own, so the sink outlives every event of the worker
    // even if the host disconnects meanwhile.
    host::ComPtr<host::IDispatch> sink;
    uint32_t collectorThreadId = 0;
    int32_t nThreadID = 0;
    std::atomic<int32_t> stopFlag{0};  // 0 run, 1 stop at the next message, -1 end silently
    int32_t bProtected = 0;
    int32_t recursive = 0;
    int32_t nRetCode = 0;
    int32_t funcAdd = 0;
    int32_t result = 0;  // the iteration's result value r
    // The event argument block, last parameter first: the result argument
    // and the identifier argument.
    host::Variant args[2];
};

struct CreateArguments {
    bool bProtected = true;
    int16_t nPriority = 2;
    int32_t nRetCode = 0;
    int32_t funcAdd = 0;
    bool bRecursive = false;
    int32_t nAutoCallInterval = 0;
    int32_t autoFuncAdd = 0;
};

class ThreadTable {
  public:
    // Starts the entry collector. `timerBlock` is the object's block of the
    // timer window (-1: no automatic calls).
    explicit ThreadTable(int timerBlock);
    ~ThreadTable();
    ThreadTable(const ThreadTable&) = delete;
    ThreadTable& operator=(const ThreadTable&) = delete;

    // The methods of IThread. Create answers the new nThreadID (0 for none)
    // and fills `nResult`; its status is S_OK, or S_FALSE when no worker was
    // made and nResult is 1. Modify's status is S_FALSE for an unknown
    // worker while there is no timer window.
    host::HRESULT Create(const CreateArguments& arguments, host::ComPtr<host::IDispatch> sink,
                         int32_t* nThreadID, int32_t* nResult);
    void Pause(int32_t nThreadID);
    void Resume(int32_t nThreadID);
    void Priority(int32_t nThreadID, int16_t nLevel);
    void Loop(int32_t nThreadID, int32_t funcAdd);
    void Stop(int32_t nThreadID, bool bIgnoreMsgQueue);
    host::HRESULT Modify(int32_t nThreadID, bool bToggleState, int32_t funcAdd,
                         int32_t nNewInterval, int32_t autoFuncAdd, int32_t* nResult);

  private:
    friend uint32_t WorkerMain(void*);
    friend uint32_t CollectorMain(void*);

    std::shared_ptr<ThreadEntry> Lookup(int32_t nThreadID);

    // Heap-held, since a worker terminated by the teardown may die holding
    // one; such locks are never destroyed.
    std::unique_ptr<std::recursive_mutex> protectionLock_;
    std::unique_ptr<std::recursive_mutex> slotLock_;
    std::array<std::shared_ptr<ThreadEntry>, 25> slots_;  // slot 0 stays empty
    // The thread id of each slot's worker (0: empty), written with slots_
    // under slotLock_ and read without it by Loop.
    std::array<std::atomic<uint32_t>, 25> slotThreadIds_{};
    int32_t lowestUsed_ = 24;
    const int timerBlock_;
    uint32_t collectorId_ = 0;
    platform::HANDLE collector_ = nullptr;
    std::atomic<bool> collectorReady_{false};  // its queue exists
};

}  // namespace skein
