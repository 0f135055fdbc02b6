// Threads: suspended creation, suspension counts that stop a thread
// wherever it is, priorities, forced termination and group waits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>

#include "platform/messages.h"
#include "platform/tests/wait_helpers.h"
#include "platform/threads.h"

using namespace platform;
using testing_support::Eventually;

namespace {

// Shared between a test and the thread it started, so both fields are atomic. It has to outlive
// that thread.
struct Busy {
    std::atomic<int> ticks{0};
    std::atomic<bool> stop{false};
};

// Works until told to stop; calls into the C library between ticks, as host
// code does.
uint32_t BusyLoop(void* argument) {
    auto* busy = static_cast<Busy*>(argument);
    while (!busy->stop.load()) {
        busy->ticks.fetch_add(1);
        usleep(20);
    }
    // The tests recognise a normal end by this exit code, as against the codes passed to
    // TerminateThread.
    return 7;
}

// Answers whether its own handle names it.
uint32_t KnowsItself(void*) {
    return GetThreadId(GetCurrentThread()) == GetCurrentThreadId() ? 1 : 0;
}

uint32_t ReturnArgument(void* argument) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(argument));
}

// Collects the threads made with Start and ends them after the test, whatever state they were left
// in. Threads created directly with CreateThread must be waited for and closed by the test itself.
class ThreadTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // Set before the threads are resumed, so that a BusyLoop leaves its loop as soon as it
        // runs again.
        busy_.stop = true;
        for (HANDLE h : handles_) {
            // ResumeThread returns the count from before the call, so a result of 1 or 0 means the
            // thread now runs. A thread suspended three times gives 3, 2 and 1.
            while (ResumeThread(h) > 1) {
            }
            // The wait must come before the fixture is destroyed, since the thread still uses
            // busy_.
            EXPECT_EQ(WaitForSingleObject(h, testing_support::kWatchdogMs), WAIT_OBJECT_0);
            CloseHandle(h);
        }
    }
    HANDLE Start(ThreadStartRoutine routine, void* argument, uint32_t flags = 0) {
        HANDLE h = CreateThread(routine, argument, flags, nullptr);
        EXPECT_NE(h, nullptr);
        handles_.push_back(h);
        return h;
    }
    Busy busy_;
    std::vector<HANDLE> handles_;
};

TEST_F(ThreadTest, CreatedSuspendedRunsOnlyAfterResume) {
    HANDLE h = Start(BusyLoop, &busy_, CREATE_SUSPENDED);
    // Parking happens on the new thread, possibly after CreateThread has returned, so the test
    // waits for it before looking at the ticks.
    ASSERT_TRUE(Eventually([&] { return IsThreadParked(h); }));
    EXPECT_EQ(busy_.ticks.load(), 0);
    uint32_t code = 0;
    ASSERT_TRUE(GetExitCodeThread(h, &code));
    // A thread that has not ended reports STILL_ACTIVE, even if it has not begun its routine.
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(ResumeThread(h), 1u);
    EXPECT_TRUE(Eventually([&] { return busy_.ticks.load() > 0; }));
    busy_.stop = true;
    ASSERT_EQ(WaitForSingleObject(h, testing_support::kWatchdogMs), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 7u);
}

TEST_F(ThreadTest, SuspensionCountsAndStopsABusyThread) {
    HANDLE h = Start(BusyLoop, &busy_);
    ASSERT_TRUE(Eventually([&] { return busy_.ticks.load() > 0; }));
    // The result is the count before the call, so three suspensions return 0, 1 and 2 and leave
    // the count at 3.
    EXPECT_EQ(SuspendThread(h), 0u);
    EXPECT_EQ(SuspendThread(h), 1u);
    EXPECT_EQ(SuspendThread(h), 2u);
    // The tick count is read only once the thread is parked; before that it could still advance
    // between the two readings.
    ASSERT_TRUE(Eventually([&] { return IsThreadParked(h); }));
    int frozen = busy_.ticks.load();
    EXPECT_EQ(ResumeThread(h), 3u);
    EXPECT_EQ(ResumeThread(h), 2u);
    // Two of the three suspensions are undone, so the thread must still stand still.
    EXPECT_TRUE(IsThreadParked(h));
    EXPECT_EQ(busy_.ticks.load(), frozen);
    EXPECT_EQ(ResumeThread(h), 1u);
    EXPECT_TRUE(Eventually([&] { return busy_.ticks.load() > frozen; }));
    // Resuming a running thread returns 0 and does not push the count below zero.
    EXPECT_EQ(ResumeThread(h), 0u);
}

constexpr int kMessages = 50;

// Takes messages until the last of kMessages; returns how many it took.
uint32_t TakeMessages(void* argument) {
    MSG msg;
    // Looking at the queue without removing anything makes sure the thread has one before the flag
    // tells the test to start posting.
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    static_cast<std::atomic<bool>*>(argument)->store(true);
    uint32_t taken = 0;
    // The messages run from WM_USER to WM_USER + 49, so the thread returns 50 only if none was
    // lost or doubled.
    do {
        GetMessage(&msg, nullptr, 0, 0);
        ++taken;
    } while (msg.message != WM_USER + kMessages - 1);
    return taken;
}

// A thread can be stopped in the middle of taking a message. Posting to it must still return, or
// this thread would never reach the ResumeThread that frees the other.
TEST_F(ThreadTest, PostingToASuspendedThreadDoesNotBlock) {
    std::atomic<bool> hasQueue{false};
    uint32_t id = 0;
    HANDLE h = CreateThread(TakeMessages, &hasQueue, 0, &id);
    ASSERT_TRUE(Eventually([&] { return hasQueue.load(); }));
    for (int i = 0; i < kMessages; ++i) {  // suspend at many points of its work
        // A count of 0 shows that the round before fully resumed the thread.
        ASSERT_EQ(SuspendThread(h), 0u);
        ASSERT_TRUE(Eventually([&] { return IsThreadParked(h); }));
        ASSERT_TRUE(PostThreadMessage(id, WM_USER + i, 0, 0));
        ResumeThread(h);
    }
    ASSERT_EQ(WaitForSingleObject(h, testing_support::kWatchdogMs), WAIT_OBJECT_0);
    uint32_t code = 0;
    GetExitCodeThread(h, &code);
    EXPECT_EQ(code, static_cast<uint32_t>(kMessages));
    CloseHandle(h);
}

TEST_F(ThreadTest, PriorityLevelsReadBack) {
    HANDLE h = Start(BusyLoop, &busy_);
    for (int level = THREAD_PRIORITY_LOWEST; level <= THREAD_PRIORITY_HIGHEST; ++level) {
        EXPECT_TRUE(SetThreadPriority(h, level));
        EXPECT_EQ(GetThreadPriority(h), level);
    }
    // A level outside the range is refused and leaves the last accepted one in force.
    EXPECT_FALSE(SetThreadPriority(h, 3));
    EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_HIGHEST);
    EXPECT_EQ(GetThreadPriority(nullptr), THREAD_PRIORITY_ERROR_RETURN);
}

TEST_F(ThreadTest, TerminateEndsRunningAndSuspendedThreadsWithTheirCode) {
    // Has its own counter, so that the check for 0 ticks proves the suspended thread never ran its
    // routine, not even while being ended.
    Busy second;
    HANDLE running = CreateThread(BusyLoop, &busy_, 0, nullptr);
    HANDLE parked = CreateThread(BusyLoop, &second, CREATE_SUSPENDED, nullptr);
    ASSERT_TRUE(Eventually([&] { return busy_.ticks.load() > 0 && IsThreadParked(parked); }));
    // busy_.stop is still false here, so only the termination can end this loop.
    EXPECT_TRUE(TerminateThread(running, 15));
    EXPECT_TRUE(TerminateThread(parked, 16));
    HANDLE both[] = {running, parked};
    ASSERT_EQ(WaitForMultipleObjects(2, both, true, testing_support::kWatchdogMs), WAIT_OBJECT_0);
    uint32_t code = 0;
    GetExitCodeThread(running, &code);
    EXPECT_EQ(code, 15u);
    GetExitCodeThread(parked, &code);
    EXPECT_EQ(code, 16u);
    EXPECT_EQ(second.ticks.load(), 0);
    EXPECT_TRUE(TerminateThread(running, 99));  // already ended: nothing changes
    GetExitCodeThread(running, &code);
    EXPECT_EQ(code, 15u);
    CloseHandle(running);
    CloseHandle(parked);
    // The process goes on: new threads run normally.
    HANDLE after = Start(ReturnArgument, reinterpret_cast<void*>(uintptr_t{42}));
    ASSERT_EQ(WaitForSingleObject(after, testing_support::kWatchdogMs), WAIT_OBJECT_0);
    GetExitCodeThread(after, &code);
    EXPECT_EQ(code, 42u);
}

TEST_F(ThreadTest, WaitForAnyAndTimeOut) {
    HANDLE busy = Start(BusyLoop, &busy_);
    HANDLE quick = Start(ReturnArgument, nullptr);
    HANDLE both[] = {busy, quick};
    // Any one handle is enough, and the result adds its index to WAIT_OBJECT_0: quick is at index
    // 1, while busy keeps running.
    EXPECT_EQ(WaitForMultipleObjects(2, both, false, testing_support::kWatchdogMs),
              WAIT_OBJECT_0 + 1);
    // Waiting for both cannot succeed while busy runs, so the 1 ms limit expires. An empty list,
    // in contrast, is an error and not a time-out.
    EXPECT_EQ(WaitForMultipleObjects(2, both, true, 1), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForMultipleObjects(0, both, true, 1), WAIT_FAILED);
    // A made-up value that no call returned: waiting, suspending and closing must each report
    // failure.
    HANDLE bad = reinterpret_cast<HANDLE>(uintptr_t{8});
    EXPECT_EQ(WaitForSingleObject(bad, 1), WAIT_FAILED);
    EXPECT_EQ(SuspendThread(bad), 0xFFFFFFFFu);
    EXPECT_FALSE(CloseHandle(bad));
}

TEST(ThreadIds, AreNonZeroAndDistinct) {
    uint32_t mine = GetCurrentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(GetCurrentThreadId(), mine);
    uint32_t other = 0;
    HANDLE h = CreateThread(ReturnArgument, nullptr, 0, &other);
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine);
    EXPECT_EQ(GetThreadId(h), other);
    WaitForSingleObject(h, testing_support::kWatchdogMs);
    CloseHandle(h);
    EXPECT_EQ(GetCurrentThread(), nullptr) << "the test's own thread was not started here";
}

TEST(ThreadIds, OpenThreadGivesASecondHandleThatOutlivesTheFirst) {
    uint32_t id = 0;
    // Starting suspended keeps the thread from ending before OpenThread has looked up its id.
    HANDLE h = CreateThread(KnowsItself, nullptr, CREATE_SUSPENDED, &id);
    HANDLE second = OpenThread(id);
    ASSERT_NE(second, nullptr);
    // Closing the first handle neither ends the thread nor affects the second, which still resumes
    // it and waits for it.
    EXPECT_TRUE(CloseHandle(h));
    ResumeThread(second);
    ASSERT_EQ(WaitForSingleObject(second, testing_support::kWatchdogMs), WAIT_OBJECT_0);
    uint32_t code = 0;
    GetExitCodeThread(second, &code);
    // KnowsItself returns 1, so the thread finds its own handle and id even after the creator's
    // handle was closed.
    EXPECT_EQ(code, 1u);
    EXPECT_TRUE(CloseHandle(second));
    EXPECT_FALSE(CloseHandle(second));
    // With the thread ended and its last handle closed, the id no longer leads anywhere.
    EXPECT_EQ(OpenThread(id), nullptr);
}

}  // namespace
