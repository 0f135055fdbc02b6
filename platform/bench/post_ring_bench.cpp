// The lock-free posting ring of the message queues against a queue under a
// mutex whose consumer swaps out the whole waiting batch: one producer
// hands batches of items to one consumer that keeps looking (neither side
// sleeps, so the two differ only in how an item changes hands).
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/internal/post_ring.h"
#include "ratio.h"

namespace {

constexpr int kBatch = 1000;

// Runs the benchmark's producer against a consumer thread; `push(item)`
// hands one item over (false: full, try again), `takeAll(count)` takes what
// waits and adds it to `count`.
template <class Push, class TakeAll>
void Handoff(benchmark::State& state, Push push, TakeAll takeAll) {
    alignas(64) std::atomic<int64_t> taken{0};
    std::atomic<bool> done{false};
    std::thread consumer([&] {
        int64_t count = 0;
        while (!done.load(std::memory_order_relaxed)) {
            if (takeAll(count))
                taken.store(count, std::memory_order_release);
            else
                __builtin_ia32_pause();
        }
    });
    int64_t sent = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            while (!push(i)) __builtin_ia32_pause();
        sent += kBatch;
        while (taken.load(std::memory_order_acquire) != sent) __builtin_ia32_pause();
    }
    done = true;
    consumer.join();
    state.SetItemsProcessed(sent);
}

void BM_PostRing(benchmark::State& state) {
    platform::detail::PostRing<int32_t, 256> ring;
    Handoff(
        state, [&](int32_t item) { return ring.TryPush(item); },
        [&](int64_t& count) {
            bool any = false;
            while (const int32_t* item = ring.Head()) {
                benchmark::DoNotOptimize(*item);
                ring.PopHead();
                ++count;
                any = true;
            }
            return any;
        });
}
BENCHMARK(BM_PostRing)->UseRealTime()->MeasureProcessCPUTime();

void BM_BatchSwapQueue(benchmark::State& state) {
    std::mutex mutex;
    std::deque<int32_t> queue;  // guarded by mutex
    std::deque<int32_t> batch;  // the consumer's
    Handoff(
        state,
        [&](int32_t item) {
            std::lock_guard lock(mutex);
            queue.push_back(item);
            return true;
        },
        [&](int64_t& count) {
            {
                std::lock_guard lock(mutex);
                batch.swap(queue);
            }
            if (batch.empty()) return false;
            for (int32_t item : batch) benchmark::DoNotOptimize(item);
            count += static_cast<int64_t>(batch.size());
            batch.clear();
            return true;
        });
}
BENCHMARK(BM_BatchSwapQueue)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(
        argc, argv,
        {{"BM_PostRing/process_time/real_time", "BM_BatchSwapQueue/process_time/real_time", 1}});
}
