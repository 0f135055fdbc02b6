// The worker-thread control against plain threads doing the same handoffs:
//   - a round trip LoopThread -> ThreadFunc handler -> the host's thread
//     sees it, against two threads ping-ponging through std::atomic::wait /
//     notify_one and through a mutex and condition variable;
//   - LoopThread calls delivered to one worker, made early bound through
//     the dual interface and late bound by dispatch identifier, against a
//     one-producer, one-consumer queue under a mutex and condition variable;
//   - CreateThread -> ThreadDone -> identifier free again, against creating
//     and joining a plain thread;
//   - PauseThread + ResumeThread on a busy worker, as it is.
// Other calls go through the dispatch interface by identifier, as a script
// host's would.
#include <stdlib.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "host/classes.h"
#include "host/events.h"
#include "platform/addr_of.h"
#include "platform/dynlib.h"
#include "platform/paths.h"
#include "platform/threads.h"
#include "ratio.h"
#include "skein/ithread.h"

namespace {

using namespace host;

const GUID kEventsIid = Guid("{5A8FCAA9-D03F-4A14-961A-09AB58F83B1C}");
constexpr int kBatch = 1000;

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
    static std::string root = [] {
        std::string r = std::filesystem::temp_directory_path().string() + "/desksuite-bench-XXXXXX";
        ::setenv(platform::kRootVariable, ::mkdtemp(r.data()), 1);
        std::atexit([] { std::filesystem::remove_all(root); });
        return r;
    }();
    static bool registered = [] {
        platform::HMODULE m =
            platform::LoadLibrary(platform::ExecutableDirectory() + "/../bin/ansi/skein3.ocx");
        auto reg =
            reinterpret_cast<HRESULT (*)()>(platform::GetProcAddress(m, "DllRegisterServer"));
        return reg && reg() == S_OK;
    }();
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
BENCHMARK(BM_RoundTrip_AtomicWait)->UseRealTime();

void BM_RoundTrip_MutexCondition(benchmark::State& state) {
    std::mutex mutex;
    std::condition_variable cv;
    uint64_t ball = 0;
    bool done = false;
    std::thread partner([&] {
        std::unique_lock lock(mutex);
        uint64_t seen = 0;
        while (true) {
            cv.wait(lock, [&] { return ball != seen || done; });
            if (done) return;
            seen = ++ball;
            cv.notify_all();
        }
    });
    uint64_t mine = 0;
    for (auto _ : state) {
        std::unique_lock lock(mutex);
        mine = ++ball;
        cv.notify_all();
        cv.wait(lock, [&] { return ball != mine; });
        mine = ball;
    }
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    cv.notify_all();
    partner.join();
}
BENCHMARK(BM_RoundTrip_MutexCondition)->UseRealTime();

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
BENCHMARK(BM_RoundTrip_LoopThreadEvent)->UseRealTime();

// ---- throughput ----------------------------------------------------------

void BM_Throughput_MutexConditionQueue(benchmark::State& state) {
    std::mutex mutex;
    std::condition_variable ready, drained;
    std::deque<int32_t> queue;
    int64_t taken = 0;
    bool done = false;
    std::thread consumer([&] {
        std::unique_lock lock(mutex);
        while (true) {
            ready.wait(lock, [&] { return !queue.empty() || done; });
            if (queue.empty()) return;
            queue.pop_front();
            if (++taken % kBatch == 0) drained.notify_one();
        }
    });
    int64_t sent = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            {
                std::lock_guard lock(mutex);
                queue.push_back(i);
            }
            ready.notify_one();
        }
        sent += kBatch;
        std::unique_lock lock(mutex);
        drained.wait(lock, [&] { return taken == sent; });
    }
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    ready.notify_one();
    consumer.join();
    state.SetItemsProcessed(sent);
}
BENCHMARK(BM_Throughput_MutexConditionQueue)->UseRealTime();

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
BENCHMARK(BM_Throughput_LoopThreadCalls)->UseRealTime();

// Late bound, through IDispatch::Invoke by identifier, as a script host calls.
void BM_Throughput_LoopThreadCallsLateBound(benchmark::State& state) {
    Control c = MakeControl([](int32_t, const Variant&) {}, [](int32_t, int32_t) {});
    if (!c.object) return state.SkipWithError("cannot create the control");
    LoopThreadThroughput(state, c, [&](int32_t id, int32_t function) {
        c.Call(c.loop, {Variant(id), Variant(function)});
    });
}
BENCHMARK(BM_Throughput_LoopThreadCallsLateBound)->UseRealTime();

// ---- thread lifecycle ----------------------------------------------------

void BM_Lifecycle_PlainThread(benchmark::State& state) {
    for (auto _ : state) {
        std::thread t([] {});
        t.join();
    }
}
BENCHMARK(BM_Lifecycle_PlainThread)->UseRealTime();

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
BENCHMARK(BM_Lifecycle_CreateThreadToThreadDone)->UseRealTime();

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
BENCHMARK(BM_PauseResume_BusyWorker)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(
        argc, argv,
        {{"BM_RoundTrip_LoopThreadEvent/real_time", "BM_RoundTrip_AtomicWait/real_time"},
         {"BM_RoundTrip_LoopThreadEvent/real_time", "BM_RoundTrip_MutexCondition/real_time"},
         {"BM_Throughput_LoopThreadCalls/real_time", "BM_Throughput_MutexConditionQueue/real_time"},
         {"BM_Throughput_LoopThreadCallsLateBound/real_time",
          "BM_Throughput_MutexConditionQueue/real_time"},
         {"BM_Lifecycle_CreateThreadToThreadDone/real_time",
          "BM_Lifecycle_PlainThread/real_time"}});
}
