// A bounded ring of slots that any number of threads post into and one
// thread, its owner, takes from, without a lock on either side.
//
// A poster claims the next position by moving `tail_` with one
// compare-and-swap, writes its item into the position's slot and hands the
// slot over through the slot's `turn`; the owner takes ready slots in
// position order (`head_`, the owner's alone) and frees each for the
// position one lap on. A slot's `turn` is the position it waits for while
// free, and that position plus one once its item is in.
//
// The hand-over is a sequentially consistent store: a poster that looks at
// something of the owner's right after TryPush (whether it sleeps) and an
// owner that looks at HeadReady right after a sequentially consistent write
// of its own (raising its sleeping flag) cannot both miss the
// other's write. A claimed slot is not ready until its poster hands it over,
// so a poster must not be stopped between the two (the caller's care: the
// platform posts inside a NoSuspendScope).
//
// Threads: TryPush from any thread; everything else from the owner only.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform::detail {

template <typename T, uint64_t kSize>
class PostRing {
    static_assert(kSize > 0 && (kSize & (kSize - 1)) == 0, "the ring's size is a power of two");

  public:
    PostRing() {
        for (uint64_t i = 0; i < kSize; ++i) slots_[i].turn.store(i, std::memory_order_relaxed);
    }
    PostRing(const PostRing&) = delete;
    PostRing& operator=(const PostRing&) = delete;

    // Any thread: false when the ring is full.
    bool TryPush(const T& item) {
        uint64_t pos = tail_.load(std::memory_order_relaxed);
        for (;;) {
            Slot& slot = slots_[pos % kSize];
            uint64_t turn = slot.turn.load(std::memory_order_acquire);
            if (turn == pos) {
                if (tail_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                    slot.item = item;
                    slot.turn.store(pos + 1, std::memory_order_seq_cst);
                    // Ask for the next slot's line in writable state now: the
                    // owner freed it a lap ago and holds it, and a poster that
                    // comes back finds its stores stuck behind that transfer.
                    // (prefetchw: a no-op on x86-64 processors without it.)
#if defined(__x86_64__)
                    asm volatile("prefetchw %0" ::"m"(slots_[(pos + 1) % kSize]));
#endif
                    return true;
                }
            } else if (turn < pos) {
                return false;  // it still holds the item of one lap before
            } else {
                pos = tail_.load(std::memory_order_relaxed);  // another poster took it
            }
        }
    }

    // Owner: the first item, or null while its slot waits for its poster.
    const T* Head() const {
        const Slot& slot = slots_[head_ % kSize];
        return slot.turn.load(std::memory_order_acquire) == head_ + 1 ? &slot.item : nullptr;
    }
    // Owner: frees the first slot, which Head showed ready.
    void PopHead() {
        slots_[head_ % kSize].turn.store(head_ + kSize, std::memory_order_release);
        ++head_;
    }
    // Owner: whether the first item is ready, looked at with a sequentially
    // consistent load (see the top of the file).
    bool HeadReady() const {
        return slots_[head_ % kSize].turn.load(std::memory_order_seq_cst) == head_ + 1;
    }
    // Owner: whether no position is claimed beyond those taken, neither
    // ready nor still being written.
    bool Drained() const {
        return tail_.load(std::memory_order_seq_cst) == head_;
    }

  private:
    struct alignas(64) Slot {
        std::atomic<uint64_t> turn{0};
        T item{};
    };
    alignas(64) std::atomic<uint64_t> tail_{0};  // the next position to claim
    alignas(64) uint64_t head_ = 0;              // the owner's: the next position to take
    Slot slots_[kSize];
};

}  // namespace platform::detail
