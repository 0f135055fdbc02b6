// The worker-thread control against plain threads doing the same handoffs:
//   - a round trip LoopThread -> ThreadFunc handler -> the host's thread
//     sees it, against two threads ping-ponging through std::atomic::wait /
//     notify_one;
//   - LoopThread calls delivered to one worker, made early bound through
//     the dual interface and late bound by dispatch identifier, against a
//     one-producer, one-consumer queue under a mutex and condition variable
//     whose consumer takes one item per lock, and one whose consumer swaps
//     out the whole waiting batch;
//   - the same with 1, 8 and 24 host threads, each feeding a worker of its
//     own, against as many pairs of threads on those two queues;
//   - CreateThread -> the worker's ThreadDone, against starting a plain
//     thread until its last statement has run;
//   - PauseThread + ResumeThread on a busy worker, as it is.
// Other calls go through the dispatch interface by identifier, as a script
// host's would. The CPU times are the whole process's.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "host/classes.h"
#include "host/events.h"
#include "own_root.h"
#include "platform/addr_of.h"
#include "platform/threads.h"
#include "ratio.h"
#include "skein/ithread.h"

namespace {

using namespace host;

const GUID kEventsIid = Guid("{5A8FCAA9-D03F-4A14-961A-09AB58F83B1C}");
constexpr int kBatch = 1000;
constexpr int kMaxWorkers = 24;  // of one control

// Calls of one Thread object by dispatch identifier.
struct Control {
    ComPtr<IDispatch> object;
    ComPtr<EventSink> sink;
    DISPID create = 0, loop = 0, stop = 0, pause = 0, resume = 0;

    int32_t Call(DISPID id, std::span<const Variant> args = {}) const {
        Result<Variant> r = Invoke(object.get(), id, DISPATCH_METHOD, args);
        return r && r->vt() == VT_I4 ? r->I4() : 0;
    }
    int32_t Call(DISPID id, std::initializer_list<Variant> args) const {
        return Call(id, std::span<const Variant>(args.begin(), args.size()));
    }
};

// The ansi build, registered in a platform root of its own that is removed
// at exit, with a sink whose handlers are `onFunc` and `onDone`.
Control MakeControl(std::function<void(int32_t id, const Variant& nResult)> onFunc,
                    std::function<void(int32_t id, int32_t value)> onDone) {
    static bool registered = bench::RegisterInOwnRoot("../bin/ansi/skein3.ocx");
    Control c;
    if (!registered) return c;
    Result<ComPtr<IDispatch>> made = CreateObject(u"Skein.Thread");
    if (!made) return c;
    c.object = *made;
    const InterfaceInfo& events = *c.object.As<IProvideClassInfo>()->GetClassInfo()->defaultSource;
    c.sink = MakeObject<EventSink>(events);
    c.sink->On(u"ThreadFunc", [onFunc](std::span<Variant> a) { onFunc(a[0].I4(), a[1]); });
    c.sink->On(u"ThreadDone", [onDone](std::span<Variant> a) { onDone(a[0].I4(), a[1].I4()); });
    if (!Advise(c.object.get(), kEventsIid, c.sink->Unknown())) c.object.Reset();
    for (auto [name, id] : {std::pair{u"CreateThread", &c.create},
                            {u"LoopThread", &c.loop},
                            {u"StopThread", &c.stop},
                            {u"PauseThread", &c.pause},
                            {u"ResumeThread", &c.resume}})
        *id = *GetDispId(c.object.get(), name);
    return c;
}

// A worker that stays (nRetCode -1 while handlers answer 0).
std::vector<Variant> Staying(bool recursive = false) {
    return {Variant(false), Variant(int16_t{2}), Variant(-1), Variant(0), Variant(recursive)};
}

// ---- round trip ----------------------------------------------------------

void BM_RoundTrip_AtomicWait(benchmark::State& state) {
    std::atomic<uint32_t> ball{0};
    std::atomic<bool> done{false};
    std::thread partner([&] {
        uint32_t seen = 0;
        while (true) {
            ball.wait(seen);
            seen = ball.load();
            if (done) return;
            ball.store(++seen);
            ball.notify_one();
        }
    });
    uint32_t mine = 0;
    for (auto _ : state) {
        ball.store(++mine);
        ball.notify_one();
        ball.wait(mine);
        mine = ball.load();
    }
    done = true;
    ball.store(mine + 1);
    ball.notify_one();
    partner.join();
}
BENCHMARK(BM_RoundTrip_AtomicWait)->UseRealTime()->MeasureProcessCPUTime();

void BM_RoundTrip_LoopThreadEvent(benchmark::State& state) {
    std::atomic<uint32_t> seen{0};
    Control c = MakeControl(
        [&](int32_t, const Variant&) {
            seen.fetch_add(1);
            seen.notify_one();
        },
        [](int32_t, int32_t) {});
    if (!c.object) return state.SkipWithError("cannot create the control");
    int32_t id = c.Call(c.create, Staying());
    seen.wait(0);  // the first ThreadFunc
    uint32_t expected = 1;
    for (auto _ : state) {
        c.Call(c.loop, {Variant(id)});
        seen.wait(expected);
        expected = seen.load();
    }
}
BENCHMARK(BM_RoundTrip_LoopThreadEvent)->UseRealTime()->MeasureProcessCPUTime();

// ---- throughput ----------------------------------------------------------

// A one-producer, one-consumer queue under a mutex and condition variable.
// The consumer takes one item per lock, or, `swapBatch` true, swaps out all
// that wait and works through them without the lock; the producer wakes it
// only when the queue was empty.
class HandoffQueue {
  public:
    explicit HandoffQueue(bool swapBatch) : swapBatch_(swapBatch) {
        consumer_ = std::thread([this] { Consume(); });
    }
    ~HandoffQueue() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ready_.notify_one();
        consumer_.join();
    }
    void Push(int32_t item) {
        bool wasEmpty;
        {
            std::lock_guard lock(mutex_);
            wasEmpty = queue_.empty();
            queue_.push_back(item);
        }
        if (wasEmpty) ready_.notify_one();
    }
    // Waits until the consumer has taken `count` items in all.
    void WaitForTaken(int64_t count) {
        for (int64_t now = taken_.load(); now < count; now = taken_.load()) taken_.wait(now);
    }

  private:
    void Consume() {
        std::deque<int32_t> batch;
        int64_t taken = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            ready_.wait(lock, [&] { return !queue_.empty() || done_; });
            if (queue_.empty()) return;
            if (swapBatch_) {
                batch.swap(queue_);
                lock.unlock();
                for (int32_t item : batch) benchmark::DoNotOptimize(item);
                taken += static_cast<int64_t>(batch.size());
                batch.clear();
            } else {
                int32_t item = queue_.front();
                queue_.pop_front();
                lock.unlock();
                benchmark::DoNotOptimize(item);
                ++taken;
            }
            // The producer looks only at whole batches.
            if (taken % kBatch == 0 || swapBatch_) {
                taken_.store(taken);
                taken_.notify_one();
            }
            lock.lock();
        }
    }

    const bool swapBatch_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<int32_t> queue_;  // guarded by mutex_
    bool done_ = false;          // guarded by mutex_
    alignas(64) std::atomic<int64_t> taken_{0};
    std::thread consumer_;
};

void QueueThroughput(benchmark::State& state, bool swapBatch) {
    HandoffQueue queue(swapBatch);
    int64_t sent = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) queue.Push(i);
        sent += kBatch;
        queue.WaitForTaken(sent);
    }
    state.SetItemsProcessed(sent);
}

void BM_Throughput_MutexQueue(benchmark::State& state) {
    QueueThroughput(state, false);
}
BENCHMARK(BM_Throughput_MutexQueue)->UseRealTime()->MeasureProcessCPUTime();

void BM_Throughput_BatchQueue(benchmark::State& state) {
    QueueThroughput(state, true);
}
BENCHMARK(BM_Throughput_BatchQueue)->UseRealTime()->MeasureProcessCPUTime();

// Batches of LoopThread calls, each call made by `loop(id, function)`, to
// one worker whose host function counts them. The worker's count and the
// batches it reports sit on cache lines of their own, so that the waiting
// poster does not pull the count away from the worker at every call.
template <class Loop>
void LoopThreadThroughput(benchmark::State& state, const Control& c, Loop loop) {
    struct {
        alignas(64) std::atomic<int64_t> calls{0};  // the worker's alone
        alignas(64) std::atomic<int64_t> batches{0};
    } counts;
    int32_t count = platform::AddrOf(platform::HostFunction([&](int32_t) {
        int64_t now = counts.calls.load(std::memory_order_relaxed) + 1;
        counts.calls.store(now, std::memory_order_relaxed);
        if (now % kBatch == 0) {
            counts.batches.store(now / kBatch);
            counts.batches.notify_one();
        }
        return 0;
    }));
    int32_t id = c.Call(c.create, Staying());
    int64_t sent = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) loop(id, count);
        sent += kBatch;
        for (int64_t now = counts.batches.load(); now != sent / kBatch; now = counts.batches.load())
            counts.batches.wait(now);
    }
    state.SetItemsProcessed(sent);
    c.Call(c.stop, {Variant(id), Variant(true)});
    platform::ReleaseAddr(count);
}

// Early bound, through the dual interface, as a compiled C++ host calls.
void BM_Throughput_LoopThreadCalls(benchmark::State& state) {
    Control c = MakeControl([](int32_t, const Variant&) {}, [](int32_t, int32_t) {});
    ComPtr<skein::IThread> thread = c.object ? c.object.As<skein::IThread>() : nullptr;
    if (!thread) return state.SkipWithError("cannot create the control");
    LoopThreadThroughput(state, c,
                         [&](int32_t id, int32_t function) { thread->LoopThread(id, function); });
}
BENCHMARK(BM_Throughput_LoopThreadCalls)->UseRealTime()->MeasureProcessCPUTime();

// Late bound, through IDispatch::Invoke by identifier, as a script host calls.
void BM_Throughput_LoopThreadCallsLateBound(benchmark::State& state) {
    Control c = MakeControl([](int32_t, const Variant&) {}, [](int32_t, int32_t) {});
    if (!c.object) return state.SkipWithError("cannot create the control");
    LoopThreadThroughput(state, c, [&](int32_t id, int32_t function) {
        c.Call(c.loop, {Variant(id), Variant(function)});
    });
}
BENCHMARK(BM_Throughput_LoopThreadCallsLateBound)->UseRealTime()->MeasureProcessCPUTime();

// ---- scaling: several host threads, each feeding a worker of its own -----
//
// Each benchmark thread is a host thread feeding a worker of its own on one
// control; the workers share one host function, which counts each worker's
// calls on cache lines of their own. The times are per batch of every
// thread, so the ratio of two of them at one thread count is the ratio of
// their total throughputs.

struct SharedWorkers {
    struct alignas(64) Line {
        std::atomic<int64_t> value{0};
    };
    std::mutex mutex;  // guards the members below; the control is used one at a time
    int users = 0;
    Control c;
    ComPtr<skein::IThread> thread;
    int32_t function = 0;
    Line calls[kMaxWorkers + 1];  // by nThreadID, each the worker's alone
    Line batches[kMaxWorkers + 1];
};
SharedWorkers g_shared;

int32_t CountSharedCall(int32_t nThreadID) {
    std::atomic<int64_t>& calls = g_shared.calls[nThreadID].value;
    int64_t now = calls.load(std::memory_order_relaxed) + 1;
    calls.store(now, std::memory_order_relaxed);
    if (now % kBatch == 0) {
        g_shared.batches[nThreadID].value.store(now / kBatch);
        g_shared.batches[nThreadID].value.notify_one();
    }
    return 0;
}

void BM_Scaling_LoopThread(benchmark::State& state) {
    int32_t id = 0;
    {
        std::lock_guard lock(g_shared.mutex);
        if (g_shared.users++ == 0) {
            g_shared.c = MakeControl([](int32_t, const Variant&) {}, [](int32_t, int32_t) {});
            if (g_shared.c.object) g_shared.thread = g_shared.c.object.As<skein::IThread>();
            g_shared.function = platform::AddrOf(CountSharedCall);
        }
        if (g_shared.thread) id = g_shared.c.Call(g_shared.c.create, Staying());
        if (id != 0) {
            g_shared.calls[id].value.store(0);
            g_shared.batches[id].value.store(0);
        }
    }
    skein::IThread* thread = g_shared.thread.get();
    int32_t function = g_shared.function;
    std::atomic<int64_t>& batches = g_shared.batches[id].value;
    int64_t sent = 0;
    for (auto _ : state) {
        if (id == 0) {
            state.SkipWithError("cannot create the control or its worker");
            break;
        }
        for (int i = 0; i < kBatch; ++i) thread->LoopThread(id, function);
        sent += kBatch;
        for (int64_t now = batches.load(); now != sent / kBatch; now = batches.load())
            batches.wait(now);
    }
    state.SetItemsProcessed(sent);
    std::lock_guard lock(g_shared.mutex);
    if (id != 0) g_shared.c.Call(g_shared.c.stop, {Variant(id), Variant(true)});
    if (--g_shared.users == 0) {
        g_shared.thread.Reset();
        g_shared.c = Control();
        platform::ReleaseAddr(g_shared.function);
    }
}
BENCHMARK(BM_Scaling_LoopThread)
    ->Threads(1)
    ->Threads(8)
    ->Threads(24)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_Scaling_MutexQueue(benchmark::State& state) {
    QueueThroughput(state, false);
}
BENCHMARK(BM_Scaling_MutexQueue)
    ->Threads(1)
    ->Threads(8)
    ->Threads(24)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_Scaling_BatchQueue(benchmark::State& state) {
    QueueThroughput(state, true);
}
BENCHMARK(BM_Scaling_BatchQueue)
    ->Threads(1)
    ->Threads(8)
    ->Threads(24)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// ---- thread lifecycle ----------------------------------------------------

// Timed, like the control's cycle, until the thread has run its last
// statement; the thread leaves on its own (detached), as a worker does
// after ThreadDone.
void BM_Lifecycle_PlainThread(benchmark::State& state) {
    std::atomic<uint32_t> done{0};
    uint32_t ended = 0;
    for (auto _ : state) {
        std::thread([&] {
            done.fetch_add(1);
            done.notify_one();
        }).detach();
        done.wait(ended);
        ended = done.load();
    }
}
BENCHMARK(BM_Lifecycle_PlainThread)->UseRealTime()->MeasureProcessCPUTime();

void BM_Lifecycle_CreateThreadToThreadDone(benchmark::State& state) {
    std::atomic<uint32_t> done{0};
    Control c = MakeControl([](int32_t, const Variant&) {},
                            [&](int32_t, int32_t) {
                                done.fetch_add(1);
                                done.notify_one();
                            });
    if (!c.object) return state.SkipWithError("cannot create the control");
    uint32_t ended = 0;
    int64_t notReused = 0;
    for (auto _ : state) {
        // Until the collector has freed the identifiers of ended workers, a
        // creation takes the next lower one, or none when all 24 are taken.
        int32_t id;
        while ((id = c.Call(c.create, {})) == 0) std::this_thread::yield();
        notReused += id != 24;
        done.wait(ended);
        ended = done.load();
    }
    // How many cycles found identifier 24 not yet free again.
    state.counters["id_not_24"] = static_cast<double>(notReused);
}
BENCHMARK(BM_Lifecycle_CreateThreadToThreadDone)->UseRealTime()->MeasureProcessCPUTime();

// ---- pause and resume ----------------------------------------------------

void BM_PauseResume_BusyWorker(benchmark::State& state) {
    Control c = MakeControl([](int32_t, const Variant&) {}, [](int32_t, int32_t) {});
    if (!c.object) return state.SkipWithError("cannot create the control");
    int32_t id = c.Call(c.create, Staying(true));  // recursive: ThreadFunc over and over
    for (auto _ : state) {
        c.Call(c.pause, {Variant(id)});
        c.Call(c.resume, {Variant(id)});
    }
    c.Call(c.stop, {Variant(id), Variant(true)});
}
BENCHMARK(BM_PauseResume_BusyWorker)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"BM_RoundTrip_LoopThreadEvent/process_time/real_time",
                                  "BM_RoundTrip_AtomicWait/process_time/real_time"},
                                 {"BM_Throughput_LoopThreadCalls/process_time/real_time",
                                  "BM_Throughput_MutexQueue/process_time/real_time", 1},
                                 {"BM_Throughput_LoopThreadCalls/process_time/real_time",
                                  "BM_Throughput_BatchQueue/process_time/real_time", 2},
                                 {"BM_Throughput_LoopThreadCallsLateBound/process_time/real_time",
                                  "BM_Throughput_BatchQueue/process_time/real_time"},
                                 {"BM_Scaling_LoopThread/process_time/real_time/threads:1",
                                  "BM_Scaling_MutexQueue/process_time/real_time/threads:1", 1},
                                 {"BM_Scaling_LoopThread/process_time/real_time/threads:8",
                                  "BM_Scaling_BatchQueue/process_time/real_time/threads:8", 2},
                                 {"BM_Scaling_LoopThread/process_time/real_time/threads:24",
                                  "BM_Scaling_BatchQueue/process_time/real_time/threads:24", 2},
                                 {"BM_Lifecycle_CreateThreadToThreadDone/process_time/real_time",
                                  "BM_Lifecycle_PlainThread/process_time/real_time"}});
}
