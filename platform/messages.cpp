// Thread message queues, sent messages, window timers and the message clock.
//
// A queue belongs to one thread. Any thread may post into it; only the owner
// takes messages out. Posts travel through a ring of slots (`ring`): a poster
// claims the next position by moving `tail` with one compare-and-swap,
// writes the message and hands the slot over through its `turn`; the owner
// takes ready slots in position order (`head`, owner only) into `posted`.
// No lock is taken on either side. A post that finds the ring full goes to
// `overflow` under `overflowLock` and raises `overflowing`; while it is up
// every post goes there, and the owner takes the overflow only once the
// ring is empty, so messages keep the order they were posted in. `posted`,
// `quit` and `quitCode` belong to the owner thread alone. Each queue's
// `mutex` guards its sent messages and its timers (any thread may send, set
// or kill a timer); it is held only inside a NoSuspendScope and never while
// a window procedure runs; a poster holds a NoSuspendScope from claiming a
// slot until it has handed it over, so the owner never waits on a suspended
// poster. `seq` counts the changes to the queue other than posts: a waiting
// owner spins on it and on its next slot briefly, then sleeps on its
// semaphore; `sleepers` lets a poster skip the counter and the semaphore
// when nobody sleeps (a post that finds a sleeper may leave a spare count,
// which costs the owner one extra look at its queue). The queue table's
// mutex guards the table from thread id to queue.
#include <immintrin.h>
#include <linux/membarrier.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "platform/last_error.h"
#include "platform/message_internal.h"
#include "platform/thread_internal.h"
#include "platform/threads.h"

namespace platform {

namespace detail {

namespace {

struct Timer {
    HWND window = nullptr;
    uintptr_t id = 0;
    uint32_t elapseMs = 0;
    uint64_t due = 0;
    TIMERPROC proc = nullptr;
};

struct SentMessage {
    HWND window = nullptr;
    uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    std::atomic<bool> done{false};
    std::shared_ptr<MessageQueue> replyTo;
};

// A poster hands a slot over and then looks at the owner's count of
// sleepers; an owner counts itself in and then looks at its next slot. One
// of the two must see the other's write. A sequentially consistent store
// would make every post wait for the slot's cache line; instead, where the
// kernel offers it, the owner about to sleep runs a barrier on every thread
// of the process (membarrier), and the poster's store needs only to be
// kept before its look by the compiler. Elsewhere the store is sequentially
// consistent. Decided as the library loads: a lazy first use would need a
// guard that a thread suspended inside it would keep taken.
const bool g_processBarrier =
    syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;

void HandOver(std::atomic<uint64_t>& turn, uint64_t value) {
    if (!g_processBarrier) {
        turn.store(value);
        return;
    }
    turn.store(value, std::memory_order_release);
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

// The owner's side: after counting itself among the sleepers, before its
// last look at the queue.
void SleepBarrier() {
    if (g_processBarrier) syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
}

}  // namespace

struct MessageQueue {
    explicit MessageQueue(uint32_t owner) : owner(owner) {
        for (uint64_t i = 0; i < kRingSize; ++i) ring[i].turn.store(i, std::memory_order_relaxed);
        sem_init(&wakeUp, 0, 0);
    }
    // The groups below sit on cache lines of their own: posters and the
    // owner write different ones, and a post stays cheap.
    const uint32_t owner;
    std::atomic<bool> closed{false};
    // Read on every post and every look of the owner, written seldom.
    std::atomic<bool> overflowing{false};  // posts go to `overflow`

    // One position of the ring. `turn` is the position it waits for while
    // free, and that position plus one once its message is in; the owner
    // frees it for the position one lap on.
    struct alignas(64) Slot {
        std::atomic<uint64_t> turn{0};
        MSG msg;
    };
    static constexpr uint64_t kRingSize = 256;

    alignas(64) std::atomic<uint64_t> tail{0};  // the next position to claim

    alignas(64) std::mutex overflowLock;
    std::vector<MSG> overflow;  // guarded by overflowLock

    alignas(64) uint64_t head = 0;  // owner only: the next position to take
    std::deque<MSG> posted;         // owner only, oldest first
    bool quit = false;              // owner only
    int quitCode = 0;               // owner only

    std::mutex mutex;
    std::deque<std::shared_ptr<SentMessage>> sent;  // guarded by mutex
    std::vector<Timer> timers;                      // guarded by mutex
    // The sizes of the two, readable without the mutex.
    std::atomic<size_t> sentCount{0};
    std::atomic<size_t> timerCount{0};

    alignas(64) std::atomic<uint32_t> seq{0};
    std::atomic<uint32_t> sleepers{0};
    // The owner sleeps on it. A semaphore rather than a bare futex: the wait
    // is then a blocking call that a sanitizer's run time knows, and it
    // delivers signals (suspend, terminate) to the sleeper at once.
    sem_t wakeUp;

    Slot ring[kRingSize];

    ~MessageQueue() { sem_destroy(&wakeUp); }
    // Any thread: false once the queue has closed.
    bool Post(const MSG& msg) {
        if (closed.load()) return false;
        {
            NoSuspendScope scope;
            if (overflowing.load() || !TryPushRing(msg)) PushOverflow(msg);
        }
        // The owner watches its next slot and `overflowing` while it spins;
        // only a sleeping owner needs the counter moved and the semaphore
        // posted. Either the owner's last look before it sleeps sees the
        // message or this look sees the owner counted in (see SleepBarrier).
        if (sleepers.load() != 0) Wake();
        return true;
    }
    // Any thread, inside a NoSuspendScope: false when the ring is full.
    bool TryPushRing(const MSG& msg) {
        uint64_t pos = tail.load(std::memory_order_relaxed);
        for (;;) {
            Slot& slot = ring[pos % kRingSize];
            uint64_t turn = slot.turn.load(std::memory_order_acquire);
            if (turn == pos) {
                if (tail.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                    slot.msg = msg;
                    HandOver(slot.turn, pos + 1);
                    // Ask for the next slot's line in writable state now: the
                    // owner freed it a lap ago and holds it, and a poster that
                    // comes back finds its stores stuck behind that transfer.
                    // (prefetchw: a no-op on x86-64 processors without it.)
                    asm volatile("prefetchw %0" ::"m"(ring[(pos + 1) % kRingSize]));
                    return true;
                }
            } else if (turn < pos) {
                return false;  // it still holds the message of one lap before
            } else {
                pos = tail.load(std::memory_order_relaxed);  // another poster took it
            }
        }
    }
    // Any thread, inside a NoSuspendScope.
    void PushOverflow(const MSG& msg) {
        std::lock_guard lock(overflowLock);
        overflow.push_back(msg);
        overflowing.store(true);
    }
    // Owner only: whether a post is waiting to be taken. A slot claimed but
    // not yet handed over does not count; its poster wakes the owner. The
    // loads are sequentially consistent (not RingHead's acquire): the last
    // look before sleeping pairs with a poster's look at `sleepers`.
    bool HasIncoming() const {
        const uint64_t at = head;
        if (ring[at % kRingSize].turn.load() == at + 1) return true;
        return overflowing.load() && tail.load() == at;
    }
    // Owner only: the message in the ring's first slot, or null while that
    // slot waits for its poster.
    const MSG* RingHead() const {
        const Slot& slot = ring[head % kRingSize];
        return slot.turn.load(std::memory_order_acquire) == head + 1 ? &slot.msg : nullptr;
    }
    // Owner only: frees the ring's first slot for the position one lap on.
    void PopRingHead() {
        ring[head % kRingSize].turn.store(head + kRingSize, std::memory_order_release);
        ++head;
    }
    // Owner only: moves what was posted since the last look into `posted`.
    // `overflow` keeps its capacity, so a long burst rarely allocates.
    void Drain() {
        while (const MSG* first = RingHead()) {
            posted.push_back(*first);
            PopRingHead();
        }
        if (!overflowing.load()) return;
        NoSuspendScope scope;
        std::lock_guard lock(overflowLock);
        // A poster that put a message in the ring and then one in the
        // overflow moved `tail` before it took the lock: the overflow waits
        // until the ring is empty, so it comes after every such message.
        if (tail.load() != head) return;
        posted.insert(posted.end(), overflow.begin(), overflow.end());
        overflow.clear();
        overflowing.store(false);
    }
    void Wake() {
        seq.fetch_add(1);
        if (sleepers.load() != 0) sem_post(&wakeUp);
    }
};

namespace {

// The table from thread id to queue. Never destroyed: threads that outlive
// main may still leave it while the process exits.
struct QueueTable {
    std::shared_mutex mutex;
    std::unordered_map<uint32_t, std::shared_ptr<MessageQueue>> queues;
};
QueueTable& Queues() {
    static QueueTable* table = new QueueTable;
    return *table;
}

std::mutex g_clockMutex;
std::vector<std::unique_ptr<std::function<uint64_t()>>> g_clocks;  // every clock ever set
std::atomic<std::function<uint64_t()>*> g_clock{nullptr};

uint64_t NowMs() {
    if (auto* clock = g_clock.load(std::memory_order_acquire)) return (*clock)();
    // The coarse clock advances with the scheduler's tick, which is all a
    // tick count and the message timers need, and it is read without the
    // cost of the fine one: every post stamps its message with it.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000 +
           static_cast<uint64_t>(now.tv_nsec) / 1'000'000;
}

void Complete(SentMessage& sent, LRESULT result) {
    sent.result = result;
    sent.done.store(true);
    if (sent.replyTo) sent.replyTo->Wake();
}

// Owns the thread's queue; when the thread ends the queue leaves the table,
// the threads waiting on messages sent to it get 0 and its windows are gone.
struct QueueHolder {
    std::shared_ptr<MessageQueue> queue;
    ~QueueHolder() { Release(); }
    void Release() {
        if (!queue) return;
        {
            NoSuspendScope scope;
            std::unique_lock lock(Queues().mutex);
            Queues().queues.erase(queue->owner);
        }
        std::deque<std::shared_ptr<SentMessage>> pending;
        queue->closed.store(true);
        {
            NoSuspendScope scope;
            std::lock_guard lock(queue->mutex);
            pending.swap(queue->sent);
            queue->sentCount.store(0);
        }
        for (auto& sent : pending) Complete(*sent, 0);
        ForgetThreadWindows(queue->owner);
        queue.reset();
    }
};
thread_local QueueHolder t_queue;

std::shared_ptr<MessageQueue> FindQueue(uint32_t threadId) {
    NoSuspendScope scope;
    std::shared_lock lock(Queues().mutex);
    auto it = Queues().queues.find(threadId);
    return it == Queues().queues.end() ? nullptr : it->second;
}

bool InRange(uint32_t message, uint32_t filterMin, uint32_t filterMax) {
    if (filterMin == 0 && filterMax == 0) return true;
    return message >= filterMin && message <= filterMax;
}

bool MatchesWindow(HWND msgWindow, HWND filter) {
    return filter == nullptr || IsWindowOrDescendant(msgWindow, filter);
}

enum class Take { None, Sent, Message };

// One look at the queue: a sent message first, then a posted one, WM_QUIT,
// then a due timer. With nothing, `nextDue` receives the earliest due time
// of the matching timers (UINT64_MAX for none).
Take TakeOne(MessageQueue& q, MSG* msg, std::shared_ptr<SentMessage>* sent, HWND window,
             uint32_t filterMin, uint32_t filterMax, bool remove, uint64_t* nextDue) {
    if (q.sentCount.load() != 0) {
        NoSuspendScope scope;
        std::lock_guard lock(q.mutex);
        if (!q.sent.empty()) {
            *sent = std::move(q.sent.front());
            q.sent.pop_front();
            q.sentCount.store(q.sent.size());
            return Take::Sent;
        }
    }
    auto matches = [&](const MSG& m) {
        return InRange(m.message, filterMin, filterMax) && MatchesWindow(m.hwnd, window);
    };
    // Posted messages, oldest first: those moved out of the ring before,
    // then the ring. With none moved out, a matching first message of the
    // ring is taken straight from its slot.
    if (q.posted.empty()) {
        if (const MSG* first = q.RingHead(); first && matches(*first)) {
            *msg = *first;
            if (remove) q.PopRingHead();
            return Take::Message;
        }
    }
    q.Drain();
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (!matches(*it)) continue;
        *msg = *it;
        if (!remove) return Take::Message;
        if (it == q.posted.begin())
            q.posted.pop_front();
        else
            q.posted.erase(it);
        return Take::Message;
    }
    if (q.quit) {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0,
                   static_cast<uint32_t>(NowMs())};
        if (remove) q.quit = false;
        return Take::Message;
    }
    *nextDue = UINT64_MAX;
    if (q.timerCount.load() == 0 || !InRange(WM_TIMER, filterMin, filterMax)) return Take::None;
    NoSuspendScope scope;
    std::lock_guard lock(q.mutex);
    uint64_t now = NowMs();
    for (Timer& timer : q.timers) {
        if (!MatchesWindow(timer.window, window)) continue;
        if (timer.due <= now) {
            *msg = MSG{timer.window, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.proc),
                       static_cast<uint32_t>(now)};
            if (remove) timer.due = now + timer.elapseMs;  // missed ticks coalesce
            return Take::Message;
        }
        *nextDue = std::min(*nextDue, timer.due);
    }
    return Take::None;
}

void HandleSent(SentMessage& sent) {
    WNDPROC proc = WindowProcedure(sent.window);
    LRESULT result = proc ? proc(sent.window, sent.message, sent.wParam, sent.lParam) : 0;
    Complete(sent, result);
}

// Waits for the queue to change, at most until `dueMs` on the message clock
// and at most `capMs` of real time. Spins first: a message that comes within
// a few microseconds is taken without going to sleep.
void WaitForChange(MessageQueue& q, uint32_t seenSeq, uint64_t dueMs, uint64_t capMs) {
    constexpr int kSpins = 4000;
    for (int i = 0; i < kSpins; ++i) {
        if (q.seq.load(std::memory_order_relaxed) != seenSeq || q.HasIncoming()) return;
        _mm_pause();
    }
    uint64_t waitMs = capMs;
    if (dueMs != UINT64_MAX) {
        uint64_t now = NowMs();
        waitMs = std::min(waitMs, dueMs > now ? dueMs - now : 0);
    }
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += static_cast<time_t>(waitMs / 1000);
    deadline.tv_nsec += static_cast<long>(waitMs % 1000) * 1'000'000;
    if (deadline.tv_nsec >= 1'000'000'000) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1'000'000'000;
    }
    q.sleepers.fetch_add(1);
    SleepBarrier();
    if (q.seq.load() == seenSeq && !q.HasIncoming()) {
        UnblockThreadControlSignals();
        sem_timedwait(&q.wakeUp, &deadline);
    }
    q.sleepers.fetch_sub(1);
}

constexpr uint64_t kLongWaitMs = 60'000;

// The body of GetMessage (wait true) and PeekMessage (wait false).
bool Retrieve(MSG* msg, HWND window, uint32_t filterMin, uint32_t filterMax, bool remove,
              bool wait) {
    MessageQueue* q = CurrentQueue().get();
    for (;;) {
        uint32_t seenSeq = q->seq.load();
        std::shared_ptr<SentMessage> sent;
        uint64_t nextDue = UINT64_MAX;
        switch (TakeOne(*q, msg, &sent, window, filterMin, filterMax, remove, &nextDue)) {
            case Take::Sent: HandleSent(*sent); continue;
            case Take::Message: return true;
            case Take::None: break;
        }
        if (!wait) return false;
        WaitForChange(*q, seenSeq, nextDue, kLongWaitMs);
    }
}

}  // namespace

const std::shared_ptr<MessageQueue>& CurrentQueue() {
    if (t_queue.queue) return t_queue.queue;
    auto queue = std::make_shared<MessageQueue>(GetCurrentThreadId());
    {
        NoSuspendScope scope;
        std::unique_lock lock(Queues().mutex);
        Queues().queues[queue->owner] = queue;
    }
    t_queue.queue = std::move(queue);
    return t_queue.queue;
}

void ReleaseCurrentQueue() {
    t_queue.Release();
}

void WakeMessageWait(uint32_t threadId) {
    if (std::shared_ptr<MessageQueue> queue = FindQueue(threadId)) queue->Wake();
}

bool PostToQueue(MessageQueue& queue, const MSG& msg) {
    if (queue.Post(msg)) return true;
    SetLastError(ERROR_INVALID_THREAD_ID);
    return false;
}

LRESULT SendToQueue(MessageQueue& queue, HWND window, uint32_t message, WPARAM wParam,
                    LPARAM lParam) {
    std::shared_ptr<MessageQueue> own = CurrentQueue();
    auto sent = std::make_shared<SentMessage>();
    sent->window = window;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->replyTo = own;
    {
        NoSuspendScope scope;
        std::lock_guard lock(queue.mutex);
        if (queue.closed) return 0;
        queue.sent.push_back(sent);
        queue.sentCount.store(queue.sent.size());
    }
    queue.Wake();
    for (;;) {
        uint32_t seenSeq = own->seq.load();
        if (sent->done.load()) return sent->result;
        std::shared_ptr<SentMessage> incoming;
        {
            NoSuspendScope scope;
            std::lock_guard lock(own->mutex);
            if (!own->sent.empty()) {
                incoming = std::move(own->sent.front());
                own->sent.pop_front();
                own->sentCount.store(own->sent.size());
            }
        }
        if (incoming) {
            HandleSent(*incoming);
            continue;
        }
        WaitForChange(*own, seenSeq, UINT64_MAX, kLongWaitMs);
    }
}

void SetQueueTimer(MessageQueue& queue, HWND window, uintptr_t id, uint32_t elapseMs,
                   TIMERPROC timerProc) {
    {
        NoSuspendScope scope;
        std::lock_guard lock(queue.mutex);
        Timer timer{window, id, elapseMs, NowMs() + elapseMs, timerProc};
        bool replaced = false;
        for (Timer& existing : queue.timers) {
            if (existing.window == window && existing.id == id) {
                existing = timer;
                replaced = true;
            }
        }
        if (!replaced) queue.timers.push_back(timer);
        queue.timerCount.store(queue.timers.size());
    }
    queue.Wake();
}

bool KillQueueTimer(MessageQueue& queue, HWND window, uintptr_t id) {
    NoSuspendScope scope;
    std::lock_guard lock(queue.mutex);
    bool killed = std::erase_if(queue.timers, [&](const Timer& timer) {
                      return timer.window == window && timer.id == id;
                  }) != 0;
    queue.timerCount.store(queue.timers.size());
    return killed;
}

void ForgetWindow(MessageQueue& queue, HWND window) {
    {
        NoSuspendScope scope;
        std::lock_guard lock(queue.mutex);
        std::erase_if(queue.timers, [&](const Timer& timer) { return timer.window == window; });
        queue.timerCount.store(queue.timers.size());
    }
    queue.Drain();  // the owner's own call: DestroyWindow runs on it
    std::erase_if(queue.posted, [&](const MSG& msg) { return msg.hwnd == window; });
}

}  // namespace detail

bool PostThreadMessage(uint32_t threadId, uint32_t message, WPARAM wParam, LPARAM lParam) {
    // The queue this thread posted to last, kept to spare the table lookup
    // when a thread feeds one worker. Thread ids are never reused, and a
    // closed queue refuses the post, so the cached queue is never a wrong one.
    thread_local uint32_t lastId = 0;
    thread_local std::shared_ptr<detail::MessageQueue> lastQueue;
    MSG msg{nullptr, message, wParam, lParam, GetTickCount()};
    if (lastId == threadId && lastQueue && lastQueue->Post(msg)) return true;
    std::shared_ptr<detail::MessageQueue> queue = detail::FindQueue(threadId);
    if (!queue) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return false;
    }
    lastId = threadId;
    lastQueue = queue;
    return detail::PostToQueue(*queue, msg);
}

int GetMessage(MSG* msg, HWND window, uint32_t filterMin, uint32_t filterMax) {
    if (window != nullptr && !IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    detail::Retrieve(msg, window, filterMin, filterMax, true, true);
    return msg->message == WM_QUIT ? 0 : 1;
}

bool PeekMessage(MSG* msg, HWND window, uint32_t filterMin, uint32_t filterMax, uint32_t flags) {
    return detail::Retrieve(msg, window, filterMin, filterMax, (flags & PM_REMOVE) != 0, false);
}

LRESULT DispatchMessage(const MSG* msg) {
    if (msg->hwnd == nullptr) return 0;
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    WNDPROC proc = detail::WindowProcedure(msg->hwnd);
    return proc ? proc(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

void PostQuitMessage(int exitCode) {
    detail::MessageQueue& q = *detail::CurrentQueue();
    q.quit = true;
    q.quitCode = exitCode;
}

int PumpWaitingMessages() {
    int dispatched = 0;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // leave it for the real loop
            break;
        }
        DispatchMessage(&msg);
        ++dispatched;
    }
    return dispatched;
}

int RunMessageLoop() {
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
    return static_cast<int>(msg.wParam);
}

bool PumpMessagesUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::shared_ptr<detail::MessageQueue> q = detail::CurrentQueue();
    for (;;) {
        PumpWaitingMessages();
        if (done()) return true;
        if (Clock::now() >= deadline) return false;
        // Sleep until the queue changes, but look at `done` every millisecond.
        uint32_t seenSeq = q->seq.load();
        MSG msg;
        if (PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) continue;
        detail::WaitForChange(*q, seenSeq, UINT64_MAX, 1);
    }
}

uint64_t GetTickCount64() {
    return detail::NowMs();
}
uint32_t GetTickCount() {
    return static_cast<uint32_t>(detail::NowMs());
}

void SetMessageClock(std::function<uint64_t()> nowMs) {
    {
        std::lock_guard lock(detail::g_clockMutex);
        if (!nowMs) {
            detail::g_clock.store(nullptr, std::memory_order_release);
        } else {
            detail::g_clocks.push_back(
                std::make_unique<std::function<uint64_t()>>(std::move(nowMs)));
            detail::g_clock.store(detail::g_clocks.back().get(), std::memory_order_release);
        }
    }
    NotifyClockAdvanced();
}

void NotifyClockAdvanced() {
    std::vector<std::shared_ptr<detail::MessageQueue>> queues;
    {
        detail::NoSuspendScope scope;
        std::shared_lock lock(detail::Queues().mutex);
        for (auto& [id, queue] : detail::Queues().queues) queues.push_back(queue);
    }
    for (auto& queue : queues) queue->Wake();
}

}  // namespace platform
