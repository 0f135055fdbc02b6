// Thread message queues, sent messages, window timers and the message clock.
//
// A queue belongs to one thread. Any thread may post into it; only the owner
// takes messages out. Posts travel through a lock-free ring (`ring`, see
// platform/internal/post_ring.h); the owner moves what it takes from the
// ring into `posted` when it has to look past the first message. A post
// that finds the ring full goes to `overflow` under `overflowLock` and
// raises `overflowing`; while it is up every post goes there, and the owner
// takes the overflow only once the ring is empty, so messages keep the
// order they were posted in. `posted`, `quit` and `quitCode` belong to the
// owner thread alone. Each queue's `mutex` guards its sent messages and its
// timers (any thread may send, set or kill a timer); it is held only inside
// a NoSuspendScope and never while a window procedure runs; a poster holds
// a NoSuspendScope from claiming a slot until it has handed it over, so the
// owner never waits on a suspended poster. `seq` counts the changes to the
// queue other than posts: a waiting owner spins on it and on its next slot
// briefly, then raises `sleeping` and sleeps on its semaphore. A poster
// skips the counter and the semaphore unless `sleeping` is up, and only the
// one that takes it down posts the semaphore, so however many posts reach a
// sleeping owner before it runs, it is woken once (a wake that comes just
// after the owner stopped waiting leaves a spare count, which costs it one
// extra look at its queue). The poster's hand-over and its look at
// `sleeping`, and the owner's raising it and its last look at the queue,
// are sequentially consistent: one of the two sees the other's write, so no
// post is left to a sleeping owner. The queue table's mutex guards the
// table from thread id to queue.
#include <immintrin.h>
#include <sched.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cassert>
#include <chrono>
#include <deque>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "platform/internal/messages.h"
#include "platform/internal/post_ring.h"
#include "platform/internal/threads.h"
#include "platform/last_error.h"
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

}  // namespace

struct MessageQueue {
    explicit MessageQueue(uint32_t owner) : owner(owner) { sem_init(&wakeUp, 0, 0); }
    // The groups below sit on cache lines of their own: posters and the
    // owner write different ones, and a post stays cheap.
    const uint32_t owner;
    std::atomic<bool> closed{false};
    // Read on every post and every look of the owner, written seldom.
    std::atomic<bool> overflowing{false};  // posts go to `overflow`

    alignas(64) std::mutex overflowLock;
    std::vector<MSG> overflow;  // guarded by overflowLock

    alignas(64) std::deque<MSG> posted;  // owner only, oldest first
    bool quit = false;                   // owner only
    int quitCode = 0;                    // owner only

    std::mutex mutex;
    std::deque<std::shared_ptr<SentMessage>> sent;  // guarded by mutex
    std::vector<Timer> timers;                      // guarded by mutex
    // The sizes of the two, readable without the mutex.
    std::atomic<size_t> sentCount{0};
    std::atomic<size_t> timerCount{0};

    alignas(64) std::atomic<uint32_t> seq{0};
    std::atomic<bool> sleeping{false};  // raised by the owner, taken down by its waker
    // The owner sleeps on it. A semaphore rather than a bare futex: the wait
    // is then a blocking call that a sanitizer's run time knows, and it
    // delivers signals (suspend, terminate) to the sleeper at once.
    sem_t wakeUp;

    PostRing<MSG, 256> ring;

    ~MessageQueue() { sem_destroy(&wakeUp); }
    // Any thread: false once the queue has closed.
    bool Post(const MSG& msg) {
        if (closed.load()) return false;
        {
            NoSuspendScope scope;
            if (overflowing.load() || !ring.TryPush(msg)) PushOverflow(msg);
        }
        // The owner watches its next slot and `overflowing` while it spins;
        // only a sleeping owner needs the counter moved and the semaphore
        // posted. Either the owner's last look before it sleeps sees the
        // message or this look sees `sleeping` up.
        if (sleeping.load()) Wake();
        return true;
    }
    // Any thread, inside a NoSuspendScope.
    void PushOverflow(const MSG& msg) {
        std::lock_guard lock(overflowLock);
        overflow.push_back(msg);
        overflowing.store(true);
    }
    // Owner only: whether a post is waiting to be taken. A slot claimed but
    // not yet handed over does not count; its poster wakes the owner. The
    // loads are sequentially consistent: the last look before sleeping
    // pairs with a poster's look at `sleeping`.
    bool HasIncoming() const { return ring.HeadReady() || (overflowing.load() && ring.Drained()); }
    // Owner only: moves what was posted since the last look into `posted`.
    // `overflow` keeps its capacity, so a long burst rarely allocates.
    void Drain() {
        while (const MSG* first = ring.Head()) {
            posted.push_back(*first);
            ring.PopHead();
        }
        if (!overflowing.load()) return;
        NoSuspendScope scope;
        std::lock_guard lock(overflowLock);
        // A poster that put a message in the ring and then one in the
        // overflow moved the ring's tail before it took the lock: the
        // overflow waits until the ring is empty, so it comes after every
        // such message.
        if (!ring.Drained()) return;
        posted.insert(posted.end(), overflow.begin(), overflow.end());
        overflow.clear();
        overflowing.store(false);
    }
    void Wake() {
        seq.fetch_add(1);
        if (sleeping.load() && sleeping.exchange(false)) sem_post(&wakeUp);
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
        if (const MSG* first = q.ring.Head(); first && matches(*first)) {
            *msg = *first;
            if (remove) q.ring.PopHead();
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
// a few microseconds is taken without going to sleep. The spin yields the
// processor now and then, so that where threads outnumber processors the
// posters it waits for get to run rather than lose their turn to it.
void WaitForChange(MessageQueue& q, uint32_t seenSeq, uint64_t dueMs, uint64_t capMs) {
    constexpr int kSpins = 4000;
    constexpr int kSpinsPerYield = 250;
    for (int i = 1; i <= kSpins; ++i) {
        if (q.seq.load(std::memory_order_relaxed) != seenSeq || q.HasIncoming()) return;
        if (i % kSpinsPerYield == 0) {
            sched_yield();
        } else {
            _mm_pause();
        }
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
    q.sleeping.store(true);
    if (q.seq.load() == seenSeq && !q.HasIncoming()) {
        UnblockThreadControlSignals();
        sem_timedwait(&q.wakeUp, &deadline);
    }
    q.sleeping.store(false);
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
    if (!t_queue.queue) t_queue.queue = MakeQueueFor(GetCurrentThreadId());
    return t_queue.queue;
}

void ReleaseCurrentQueue() {
    t_queue.Release();
}

std::shared_ptr<MessageQueue> MakeQueueFor(uint32_t threadId) {
    auto queue = std::make_shared<MessageQueue>(threadId);
    NoSuspendScope scope;
    std::unique_lock lock(Queues().mutex);
    Queues().queues[threadId] = queue;
    return queue;
}

void AdoptQueue(std::shared_ptr<MessageQueue> queue) {
    assert(!t_queue.queue && "the thread has a queue already");
    t_queue.queue = std::move(queue);
}

void EndQueue(std::shared_ptr<MessageQueue> queue) {
    QueueHolder{std::move(queue)}.Release();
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
    // The queues this thread posted to lately, by thread id, kept to spare
    // the table's lock when a thread feeds workers. Thread ids are never
    // reused, and a closed queue refuses the post, so a cached queue is
    // never a wrong one; one that refuses is dropped.
    struct Cached {
        uint32_t threadId = 0;
        std::shared_ptr<detail::MessageQueue> queue;
    };
    thread_local std::array<Cached, 32> cache;
    MSG msg{nullptr, message, wParam, lParam, GetTickCount()};
    Cached& cached = cache[threadId % cache.size()];
    if (cached.threadId == threadId && cached.queue) {
        if (cached.queue->Post(msg)) return true;
        cached = Cached{};
    }
    std::shared_ptr<detail::MessageQueue> queue = detail::FindQueue(threadId);
    if (!queue) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return false;
    }
    cached = Cached{threadId, queue};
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

namespace {

// The keys down as the calling thread's dispatched key messages tell.
thread_local std::bitset<256> t_keysDown;

void TrackKey(const MSG& msg) {
    bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    bool up = msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP;
    if (down || up) t_keysDown[msg.wParam & 0xFF] = down;
}

}  // namespace

int16_t GetKeyState(int virtualKey) {
    return t_keysDown[virtualKey & 0xFF] ? int16_t(-128) : int16_t(0);
}

LRESULT DispatchMessage(const MSG* msg) {
    if (msg->hwnd == nullptr) return 0;
    TrackKey(*msg);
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
        NoSuspendScope scope;
        std::shared_lock lock(detail::Queues().mutex);
        for (auto& [id, queue] : detail::Queues().queues) queues.push_back(queue);
    }
    for (auto& queue : queues) queue->Wake();
}

}  // namespace platform
