// The lock-free posting ring: order and capacity on one thread, and no item
// lost, doubled or reordered per poster when several post at once.
#include "platform/internal/post_ring.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "wait_helpers.h"

namespace platform::detail {
namespace {

// The first lap pushes 8 and takes 5, leaving 3. Each later lap has room for 5 more, so after five
// laps 28 numbers went in, 25 came out, and the last loop takes the other 3.
TEST(PostRing, KeepsOrderRefusesWhenFullAndGoesRoundManyLaps) {
    PostRing<int, 8> ring;
    EXPECT_EQ(ring.Head(), nullptr);
    EXPECT_TRUE(ring.Drained());
    int next = 0, expected = 0;
    for (int lap = 0; lap < 5; ++lap) {
        while (ring.TryPush(next)) ++next;
        EXPECT_EQ(next - expected, 8) << "a full ring holds exactly its size";
        EXPECT_TRUE(ring.HeadReady());
        EXPECT_FALSE(ring.Drained());
        for (int i = 0; i < 5; ++i) {  // leave three in, so laps overlap
            ASSERT_NE(ring.Head(), nullptr);
            EXPECT_EQ(*ring.Head(), expected++);
            ring.PopHead();
        }
    }
    while (const int* head = ring.Head()) {
        EXPECT_EQ(*head, expected++);
        ring.PopHead();
    }
    EXPECT_EQ(expected, next);
    EXPECT_FALSE(ring.HeadReady());
    EXPECT_TRUE(ring.Drained());
}

TEST(PostRing, SeveralPostersLoseNothingAndKeepEachPostersOrder) {
    // 200,000 items pass through 64 slots, so the slots are reused thousands of times.
    constexpr int kPosters = 4, kEach = 50'000;
    struct Item {
        int poster = 0;
        int n = 0;
    };
    PostRing<Item, 64> ring;  // small, so posters find it full often
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
        posters.emplace_back([&ring, p] {
            for (int n = 0; n < kEach; ++n)
                while (!ring.TryPush(Item{p, n})) std::this_thread::yield();
        });
    }
    std::vector<int> nextOf(kPosters, 0);
    int taken = 0;
    bool inOrder = true;
    bool done = testing_support::Eventually([&] {
        // Only this thread takes items; the posters only push.
        while (const Item* item = ring.Head()) {
            // Order is checked per poster, since items of different posters may mix in any way.
            // One mismatch keeps inOrder false to the end.
            inOrder = inOrder && item->n == nextOf[item->poster];
            nextOf[item->poster] = item->n + 1;
            ring.PopHead();
            ++taken;
        }
        return taken == kPosters * kEach;
    });
    // The posters use the ring by reference, so they must end before it goes out of scope.
    for (auto& t : posters) t.join();
    EXPECT_TRUE(done) << "taken " << taken;
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(ring.Head(), nullptr);
    EXPECT_TRUE(ring.Drained());
}

}  // namespace
}  // namespace platform::detail
