// The fault trap and function handles: each kind of fault raised by real
// code is reported and the thread goes on; handles resolve, release and
// never take the values 0 and -1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <latch>
#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/addr_of.h"
#include "platform/fault_trap.h"
#include "wait_helpers.h"

using namespace platform;

namespace {

// The faults are raised by instructions, not by C++ expressions, so that no
// sanitizer check stands in front of the hardware.
void ReadNull() {
    int value;
    asm volatile("movl 0, %0" : "=r"(value)::"memory");
}
void DivideByZero() {
    int zero = 0, result;
    asm volatile("movl $1, %%eax\n\tcltd\n\tidivl %%ecx" : "=a"(result) : "c"(zero) : "edx");
}
void IllegalInstruction() {
    asm volatile("ud2");
}
void Throw() {
    throw std::runtime_error("host failure");
}
// A page of a file mapped and then cut off: reading it is a bus error. Only
// plain C here, since the fault leaves this frame without destructors.
void TouchTruncatedMapping() {
    char path[] = "/tmp/fault-trap-bus-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0 || ftruncate(fd, 4096) != 0) return;
    void* map = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    unlink(path);
    if (map == MAP_FAILED || ftruncate(fd, 0) != 0) return;
    close(fd);
    int value;
    asm volatile("movl (%1), %0" : "=r"(value) : "r"(map) : "memory");
}

struct FaultCase {
    const char* name;
    void (*raise)();
    Fault expected;
};

class FaultTrapTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultTrapTest, IsReportedAndTheThreadGoesOn) {
    const FaultCase& c = GetParam();
    for (int round = 0; round < 3; ++round) {  // the trap works again after a fault
        EXPECT_EQ(RunTrapped([&] { c.raise(); }), c.expected) << FaultName(c.expected);
    }
    int ran = 0;
    EXPECT_EQ(RunTrapped([&] { ++ran; }), Fault::None);
    EXPECT_EQ(ran, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FaultTrapTest,
    ::testing::Values(FaultCase{"null", ReadNull, Fault::AccessViolation},
                      FaultCase{"divide", DivideByZero, Fault::DivideByZero},
                      FaultCase{"illegal", IllegalInstruction, Fault::IllegalInstruction},
                      FaultCase{"exception", Throw, Fault::Exception},
                      FaultCase{"bus", TouchTruncatedMapping, Fault::BusError}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FaultTrap, NestedTrapsReportToTheInnermost) {
    Fault inner = Fault::None;
    Fault outer = RunTrapped([&] {
        inner = RunTrapped(ReadNull);
        ReadNull();
    });
    EXPECT_EQ(inner, Fault::AccessViolation);
    EXPECT_EQ(outer, Fault::AccessViolation);
}

int32_t Twice(int32_t n) {
    return 2 * n;
}
int32_t Crash(int32_t) {
    ReadNull();
    return 0;
}

TEST(AddrOf, HandlesResolveCallAndRelease) {
    int32_t twice = AddrOf(Twice);
    EXPECT_NE(twice, 0);
    EXPECT_NE(twice, -1);
    EXPECT_EQ(AddrOf(Twice), twice) << "one plain function, one handle";
    int calls = 0;
    auto token = std::make_shared<int>(0);  // held by the function only while it is registered
    int32_t lambda = AddrOf(HostFunction([&, token](int32_t n) { return n + ++calls; }));
    EXPECT_NE(lambda, twice);

    TrappedCall call = CallAddr(twice, 21);
    EXPECT_EQ(call.fault, Fault::None);
    EXPECT_EQ(call.value, 42);
    EXPECT_EQ(CallAddr(lambda, 10).value, 11);
    EXPECT_EQ(CallAddr(AddrOf(Crash), 1).fault, Fault::AccessViolation);

    EXPECT_TRUE(ReleaseAddr(lambda));
    EXPECT_EQ(token.use_count(), 1)
        << "the function this thread called last is gone with its handle";
    EXPECT_FALSE(ReleaseAddr(lambda));
    EXPECT_EQ(ResolveAddr(lambda), nullptr);
    EXPECT_EQ(CallAddr(lambda, 1).fault, Fault::UnresolvedAddress);
    EXPECT_EQ(CallAddr(0, 1).fault, Fault::UnresolvedAddress);
    EXPECT_EQ(CallAddr(-1, 1).fault, Fault::UnresolvedAddress);
    EXPECT_NE(AddrOf(HostFunction(Twice)), lambda) << "released handles are not reused";
}

// Another thread's cached function goes with its handle at once; one that
// a thread is running stays until the call returns, then goes.
TEST(AddrOf, AReleaseDropsOtherThreadsCachesAtOnceAndARunningCallAfterIt) {
    using testing_support::Eventually;
    auto token = std::make_shared<int>(0);  // one copy in each live function
    std::latch inCall(1), letGo(1), idleReturned(1), busyReturned(1), finish(1);
    std::atomic<bool> hold{false};
    HostFunction body = [token, &hold, &inCall, &letGo](int32_t n) {
        if (hold.load()) {
            inCall.count_down();
            letGo.wait();
        }
        return n;
    };
    int32_t idleHandle = AddrOf(body), busyHandle = AddrOf(body);
    body = nullptr;
    ASSERT_EQ(token.use_count(), 3);
    auto callThenWait = [&](int32_t handle, int32_t n, std::latch* returned) {
        EXPECT_EQ(CallAddr(handle, n).value, n);
        returned->count_down();
        finish.wait();
    };
    std::thread idle(callThenWait, idleHandle, 5, &idleReturned);
    ASSERT_TRUE(Eventually([&] { return idleReturned.try_wait(); }));
    hold = true;
    std::thread busy(callThenWait, busyHandle, 7, &busyReturned);
    ASSERT_TRUE(Eventually([&] { return inCall.try_wait(); }));

    EXPECT_TRUE(ReleaseAddr(idleHandle));
    EXPECT_EQ(token.use_count(), 2) << "the idle thread's cache let go at once";
    EXPECT_TRUE(ReleaseAddr(busyHandle));
    EXPECT_EQ(token.use_count(), 2) << "a running call keeps its function";
    letGo.count_down();
    ASSERT_TRUE(Eventually([&] { return busyReturned.try_wait(); }));
    EXPECT_EQ(token.use_count(), 1) << "the call returned and let go";
    finish.count_down();
    idle.join();
    busy.join();
}

}  // namespace
