// Thread message queues, windows and timers: queues made on first use,
// range filters, peeking, quitting, sending across threads, many threads
// posting at once, the default procedure's text handling, replaced
// procedures, destruction order, and timers on an injected clock that tick
// only while the owner pumps.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "platform/last_error.h"
#include "platform/messages.h"
#include "platform/tests/wait_helpers.h"
#include "platform/threads.h"
#include "platform/window.h"

using namespace platform;
using testing_support::Eventually;

namespace {

TEST(ThreadMessages, PostFailsUntilTheThreadHasAQueue) {
    std::atomic<uint32_t> id{0};
    // The two latches fix the order: the failing post comes first, then the worker makes its
    // queue, then the post that must succeed.
    std::latch hasQueue(1), posted(1);
    std::atomic<uint32_t> received{0};
    std::thread worker([&] {
        id = GetCurrentThreadId();
        posted.wait();  // the first post happens before any queue exists
        MSG msg;
        // Peeking with PM_NOREMOVE is done only to give the thread a queue, so its result is
        // ignored.
        PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
        hasQueue.count_down();
        GetMessage(&msg, nullptr, 0, 0);
        received = msg.message;
    });
    ASSERT_TRUE(Eventually([&] { return id.load() != 0; }));
    // Cleared first, so that the code read below can only come from the refused post.
    SetLastError(0);
    EXPECT_FALSE(PostThreadMessage(id, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
    posted.count_down();
    hasQueue.wait();
    // A different number from the refused post, so that the value received also shows that the
    // first message was not kept for later.
    EXPECT_TRUE(PostThreadMessage(id, WM_USER + 1, 0, 0));
    worker.join();
    EXPECT_EQ(received.load(), WM_USER + 1);
    EXPECT_FALSE(PostThreadMessage(id, WM_USER, 0, 0)) << "the queue ends with its thread";
}

TEST(ThreadMessages, RangeFilterTakesTheFirstMatchAndKeepsTheRestInOrder) {
    uint32_t me = GetCurrentThreadId();
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    ASSERT_TRUE(PostThreadMessage(me, 2000, 1, 0));
    // The negative lParam checks that the sign survives the queue.
    ASSERT_TRUE(PostThreadMessage(me, 1125, 2, -5));
    ASSERT_TRUE(PostThreadMessage(me, 1128, 3, 0));
    ASSERT_TRUE(PostThreadMessage(me, 1124, 4, 0));

    // The queue holds 2000, 1125, 1128, 1124. Both ends of the range count, and the match is the
    // earliest posted, so 1125 comes out before the lower number 1124.
    ASSERT_EQ(GetMessage(&msg, nullptr, 1124, 1126), 1);
    EXPECT_EQ(msg.message, 1125u);
    EXPECT_EQ(msg.wParam, 2u);
    EXPECT_EQ(msg.lParam, -5);
    EXPECT_EQ(msg.hwnd, nullptr);
    // PM_NOREMOVE leaves 1124 in place, so the PM_REMOVE call after it must return the same
    // message, and a third call finds nothing in the range.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 1124, 1126, PM_NOREMOVE));
    EXPECT_EQ(msg.message, 1124u);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 1124, 1126, PM_REMOVE));
    EXPECT_EQ(msg.message, 1124u);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 1124, 1126, PM_REMOVE));
    std::vector<uint32_t> rest;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) rest.push_back(msg.message);
    EXPECT_EQ(rest, (std::vector<uint32_t>{2000, 1128}));
}

TEST(ThreadMessages, QuitEndsTheLoopWithItsCode) {
    // The quit is posted before the loop starts, so the code 3 has to wait in the queue until
    // RunMessageLoop reads it.
    PostQuitMessage(3);
    EXPECT_EQ(RunMessageLoop(), 3);
}

TEST(ThreadMessages, ABlockedGetWakesForAPostFromAnotherThread) {
    std::atomic<uint32_t> id{0};
    std::thread worker([&] {
        MSG msg;
        PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
        // Published only after the peek has made the queue; otherwise the main thread's first post
        // could come too early and fail.
        id = GetCurrentThreadId();
        for (int i = 0; i < 1000; ++i) {
            GetMessage(&msg, nullptr, WM_USER, WM_USER);
            // wParam carries the main thread's id, so the worker knows where to send its reply.
            PostThreadMessage(static_cast<uint32_t>(msg.wParam), WM_USER + 1, 0, 0);
        }
    });
    ASSERT_TRUE(Eventually([&] { return id.load() != 0; }));
    MSG msg;
    // The main thread needs its own queue before the first request goes out, or the worker's reply
    // would be refused and the get below would wait for good.
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    // Each round waits for its reply before the next request, so both threads go back to waiting
    // on an empty queue again and again, which gives a lost wake-up many chances to show.
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(PostThreadMessage(id, WM_USER, GetCurrentThreadId(), 0));
        ASSERT_EQ(GetMessage(&msg, nullptr, WM_USER + 1, WM_USER + 1), 1);
    }
    worker.join();
}

// Posts from several threads at once, more than the queue takes in without
// spilling over, while the owner first waits and then takes them: each
// poster's messages arrive complete and in the order it posted them.
class ManyPosters : public testing::TestWithParam<int> {};

// Each message carries its poster's number in lParam and its place in that poster's sequence in
// wParam. The owner keeps the next expected place for each poster, so a lost, doubled or swapped
// message shows as a mismatch, while the posters may interleave freely.
TEST_P(ManyPosters, EachPostersMessagesArriveInOrder) {
    constexpr int kPerPoster = 1000;
    constexpr int kBeforeTaking = 300;  // each, before the owner takes any
    const int posters = GetParam();
    uint32_t me = GetCurrentThreadId();
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    std::latch filled(posters);
    std::atomic<int> failedPosts{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < posters; ++p) {
        threads.emplace_back([&, p] {
            for (int i = 0; i < kPerPoster; ++i) {
                if (!PostThreadMessage(me, WM_USER, static_cast<WPARAM>(i), p)) ++failedPosts;
                // True once per poster, at i = 299, so the latch opens when each of them has
                // posted 300 messages: at least 1200 are waiting with four posters.
                if (i + 1 == kBeforeTaking) filled.count_down();
            }
        });
    }
    filled.wait();
    std::vector<WPARAM> next(static_cast<size_t>(posters), 0);
    int taken = 0;
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(testing_support::kWatchdogMs);
    // The deadline ends the loop if a message is lost; waiting in GetMessage would then hang the
    // test.
    while (taken < posters * kPerPoster && std::chrono::steady_clock::now() < deadline) {
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) continue;
        // lParam is checked against the range first because it is then used as an index into next.
        bool expected = msg.message == WM_USER && msg.lParam >= 0 && msg.lParam < posters &&
                        msg.wParam == next[msg.lParam];
        EXPECT_TRUE(expected) << "message " << taken << ": " << msg.message << " wParam "
                              << msg.wParam << " from poster " << msg.lParam << ", expected wParam "
                              << (msg.lParam >= 0 && msg.lParam < posters ? next[msg.lParam] : 0);
        // One mismatch would make the messages after it fail too, so the loop stops at the first.
        if (!expected) break;
        ++next[msg.lParam];
        ++taken;
    }
    // The threads refer to locals of this test, so they are joined before any of the final checks,
    // also after an early break.
    for (auto& t : threads) t.join();
    EXPECT_EQ(failedPosts.load(), 0);
    EXPECT_EQ(taken, posters * kPerPoster);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

INSTANTIATE_TEST_SUITE_P(Posters, ManyPosters, testing::Values(1, 4));

// A window procedure that records what it sees.
struct Seen {
    // Both vectors grow together: entry i of one belongs to entry i of the other.
    std::vector<uint32_t> messages;
    std::vector<HWND> windows;
};
// Set by the fixture for the test's own thread only. On other threads it stays null, so a
// procedure running there records nothing and does not race on the vectors.
thread_local Seen* t_seen = nullptr;

LRESULT RecordingProcA(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (Seen* seen = t_seen) {
        seen->messages.push_back(message);
        seen->windows.push_back(hwnd);
    }
    // A reply worked out from the input (21 gives 42) shows that this procedure ran, since an
    // unanswered message would not give it.
    if (message == WM_USER + 7) return static_cast<LRESULT>(wParam) * 2;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT RecordingProcW(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER + 7) return static_cast<LRESULT>(wParam) * 2;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT RefusingProc(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam) {
    // An answer of -1 to WM_CREATE makes the creation fail.
    if (message == WM_CREATE) return -1;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Turns a small number into a module handle, so that tests can register classes under different
// instances without loading a module.
HMODULE Instance(uintptr_t n) {
    return reinterpret_cast<HMODULE>(n);
}

// Registers one narrow and one wide class for each test, points the thread's recorder at seen_,
// and clears up whatever windows the test left.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        t_seen = &seen_;
        WNDCLASSA a;
        a.lpfnWndProc = RecordingProcA;
        a.hInstance = Instance(1);
        a.lpszClassName = "recorder";
        ASSERT_NE(RegisterClassA(&a), 0);
        WNDCLASSW w;
        w.lpfnWndProc = RecordingProcW;
        w.hInstance = Instance(1);
        w.lpszClassName = u"wide";
        ASSERT_NE(RegisterClassW(&w), 0);
    }
    void TearDown() override {
        // Windows go before their classes, because a class with a live window cannot be
        // unregistered. A test may have destroyed some itself, or a parent may have taken its
        // children along, hence the IsWindow check.
        for (HWND h : windows_)
            if (IsWindow(h)) DestroyWindow(h);
        EXPECT_TRUE(UnregisterClassA("recorder", Instance(1)));
        EXPECT_TRUE(UnregisterClassW(u"wide", Instance(1)));
        t_seen = nullptr;
    }
    // Makes a child when a parent is given and a popup otherwise, and notes the handle for
    // TearDown. Windows made without this helper must be destroyed by the test.
    HWND Make(const char* cls = "recorder", HWND parent = nullptr) {
        HWND h = CreateWindowExA(0, cls, "title", parent ? WS_CHILD : WS_POPUP, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr,
                                 Instance(1), nullptr);
        EXPECT_NE(h, nullptr);
        windows_.push_back(h);
        return h;
    }
    Seen seen_;
    std::vector<HWND> windows_;
};

TEST_F(WindowTest, ClassesAreUniquePerInstanceAndUnknownOnesFail) {
    WNDCLASSA again;
    again.lpfnWndProc = RecordingProcA;
    again.hInstance = Instance(1);
    // The same name in other letter case still collides within instance 1, while instance 2 may
    // register it.
    again.lpszClassName = "RECORDER";
    SetLastError(0);
    EXPECT_EQ(RegisterClassA(&again), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    again.hInstance = Instance(2);
    EXPECT_NE(RegisterClassA(&again), 0);
    EXPECT_TRUE(UnregisterClassA("recorder", Instance(2)));

    EXPECT_EQ(
        CreateWindowExA(0, "nothing", "", 0, 0, 0, 1, 1, nullptr, nullptr, Instance(1), nullptr),
        nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
    HWND h = Make();
    // Refused while h lives. The window is destroyed below so that TearDown can unregister the
    // class.
    EXPECT_FALSE(UnregisterClassA("recorder", Instance(1)));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
    DestroyWindow(h);
}

TEST_F(WindowTest, CreateRefusedByTheProcedureFails) {
    WNDCLASSA refusing;
    refusing.lpfnWndProc = RefusingProc;
    refusing.hInstance = Instance(1);
    refusing.lpszClassName = "refusing";
    ASSERT_NE(RegisterClassA(&refusing), 0);
    EXPECT_EQ(
        CreateWindowExA(0, "refusing", "", 0, 0, 0, 1, 1, nullptr, nullptr, Instance(1), nullptr),
        nullptr);
    // This succeeds only if the refused creation left no window behind in the class.
    EXPECT_TRUE(UnregisterClassA("refusing", Instance(1)));
}

TEST_F(WindowTest, HiddenTopLevelWindowWithTextInBothForms) {
    HWND h = Make();
    EXPECT_EQ(seen_.messages.front(), WM_CREATE);
    EXPECT_FALSE(IsWindowVisible(h));
    EXPECT_EQ(GetParent(h), nullptr);
    EXPECT_EQ(GetWindowTextA(h), "title");
    EXPECT_EQ(GetWindowThreadProcessId(h, nullptr), GetCurrentThreadId());
    EXPECT_TRUE(SetWindowTextW(h, u"caf\u00e9 \u20ac \u4e00"));
    EXPECT_EQ(GetWindowTextA(h), "caf\xe9 \x80 ?");
    char buffer[5];
    // Five bytes hold four characters and the closing null, and the answer counts only the
    // characters.
    EXPECT_EQ(SendMessage(h, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer)), 4);
    EXPECT_STREQ(buffer, "caf\xe9");
    // The whole text counts, not what fitted above: four letters, a space, the euro sign, a space
    // and the question mark make 8.
    EXPECT_EQ(SendMessage(h, WM_GETTEXTLENGTH, 0, 0), 8);

    HWND wide = Make("wide");
    EXPECT_TRUE(SetWindowTextA(wide, "\x80uro"));
    EXPECT_EQ(GetWindowTextW(wide), u"\u20acuro");
    char16_t wbuffer[3];
    // For a window of a wide class the size is given in char16_t units, not bytes: 3 units leave
    // room for two characters and the null.
    EXPECT_EQ(SendMessage(wide, WM_GETTEXT, 3, reinterpret_cast<LPARAM>(wbuffer)), 2);
    EXPECT_EQ(std::u16string(wbuffer), u"\u20acu");
}

TEST_F(WindowTest, StateChangesSendTheirMessages) {
    HWND h = Make();
    seen_.messages.clear();
    // ShowWindow returns whether the window was visible before, so the first showing answers
    // false.
    EXPECT_FALSE(ShowWindow(h, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(h));
    // EnableWindow returns whether the window was disabled before: false here, true when it is
    // enabled again below.
    EXPECT_FALSE(EnableWindow(h, false));
    EXPECT_FALSE(IsWindowEnabled(h));
    EXPECT_TRUE(EnableWindow(h, true));
    EXPECT_TRUE(MoveWindow(h, 10, 20, 300, 200, true));
    RECT r;
    ASSERT_TRUE(GetWindowRect(h, &r));
    EXPECT_EQ(r.left, 10);
    // The rectangle holds edges, not sizes: top 20 plus height 200 gives bottom 220.
    EXPECT_EQ(r.bottom, 220);
    ASSERT_TRUE(GetClientRect(h, &r));
    EXPECT_EQ(r.right, 300);
    // One WM_SHOWWINDOW, one WM_ENABLE for each of the two switches, and from the single move the
    // size query followed by WM_MOVE and WM_SIZE.
    EXPECT_EQ(seen_.messages, (std::vector<uint32_t>{WM_SHOWWINDOW, WM_ENABLE, WM_ENABLE,
                                                     WM_GETMINMAXINFO, WM_MOVE, WM_SIZE}));
    HWND other = Make();
    seen_.messages.clear();
    // SetFocus returns the window that had the focus before, which is none at first.
    EXPECT_EQ(SetFocus(h), nullptr);
    EXPECT_EQ(SetFocus(other), h);
    EXPECT_EQ(GetFocus(), other);
    // The first call has no window to take the focus from, so WM_KILLFOCUS appears only in the
    // second, ahead of the new owner's WM_SETFOCUS.
    EXPECT_EQ(seen_.messages, (std::vector<uint32_t>{WM_SETFOCUS, WM_KILLFOCUS, WM_SETFOCUS}));
    HWND child = Make("recorder", h);
    EXPECT_TRUE(SetForegroundWindow(child));
    // Asking for a child brings its top-level window to the front, so h is reported.
    EXPECT_EQ(GetForegroundWindow(), h);
    DestroyWindow(other);
    // The destroyed window held the focus, which passes to no other window.
    EXPECT_EQ(GetFocus(), nullptr);
}

// Answers the size-limit query with a minimum of 200 x 100 and a maximum of
// 400 pixels wide, leaving the system's maximum height.
LRESULT LimitingProc(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETMINMAXINFO) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        // The query arrives with the limits already filled in, so a procedure needs to change only
        // those it cares about.
        EXPECT_EQ(info->ptMinTrackSize, (POINT{0, 0}));
        EXPECT_EQ(info->ptMaxTrackSize, (POINT{kMaxTrackPixels, kMaxTrackPixels}));
        info->ptMinTrackSize = POINT{200, 100};
        info->ptMaxTrackSize.x = 400;
        // Returns before the recorder is reached, so this query does not show up in seen_ for
        // windows using this procedure.
        return 0;
    }
    return RecordingProcA(hwnd, message, wParam, lParam);
}

TEST_F(WindowTest, TopLevelWindowsKeepTheSizeTheirProcedureAllows) {
    HWND top = Make();
    HWND child = Make("recorder", top);
    SetWindowLongPtr(top, GWLP_WNDPROC, reinterpret_cast<intptr_t>(&LimitingProc));
    SetWindowLongPtr(child, GWLP_WNDPROC, reinterpret_cast<intptr_t>(&LimitingProc));
    struct Case {
        int32_t width, height, wantWidth, wantHeight;
    };
    // 50 x 50 is raised to the minimum 200 x 100; 300 x 5000 passes, as the height limit was left
    // alone; 900 x 150 has only its width cut, to 400.
    for (Case c : {Case{50, 50, 200, 100}, Case{300, 5000, 300, 5000}, Case{900, 150, 400, 150}}) {
        ASSERT_TRUE(MoveWindow(top, 0, 0, c.width, c.height, true));
        RECT r;
        ASSERT_TRUE(GetClientRect(top, &r));
        EXPECT_EQ(r.right, c.wantWidth) << c.width;
        EXPECT_EQ(r.bottom, c.wantHeight) << c.height;
    }
    seen_.messages.clear();
    ASSERT_TRUE(MoveWindow(child, 0, 0, 10, 10, true));  // children are not asked
    RECT r;
    ASSERT_TRUE(GetClientRect(child, &r));
    // A width of 10, below the procedure's minimum of 200, is the proof that the child was not
    // asked, since the query is not recorded.
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(seen_.messages, (std::vector<uint32_t>{WM_SIZE}));
}

TEST_F(WindowTest, DestroyReachesParentThenChildrenAndDropsQueuedMessages) {
    HWND parent = Make();
    HWND child = Make("recorder", parent);
    EXPECT_EQ(GetParent(child), parent);
    // Left in the queue on purpose: it must disappear together with the child.
    ASSERT_TRUE(PostMessage(child, WM_USER, 0, 0));
    seen_.messages.clear();
    seen_.windows.clear();
    ASSERT_TRUE(DestroyWindow(parent));
    // WM_DESTROY goes down from parent to child and WM_NCDESTROY comes back up from child to
    // parent, as the window list below it confirms.
    EXPECT_EQ(seen_.messages,
              (std::vector<uint32_t>{WM_DESTROY, WM_DESTROY, WM_NCDESTROY, WM_NCDESTROY}));
    EXPECT_EQ(seen_.windows, (std::vector<HWND>{parent, child, child, parent}));
    EXPECT_FALSE(IsWindow(child));
    MSG msg;
    // WM_USER for the child was never taken out, so an empty queue means that the destruction
    // removed it.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(DestroyWindow(parent));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// Wraps the recorder and adds 1000 to its doubled answer, so 21 gives 1042 here against 42 without
// the wrapper.
LRESULT Replacement(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER + 7)
        return 1000 + CallWindowProc(RecordingProcA, hwnd, message, wParam, lParam);
    return CallWindowProc(RecordingProcA, hwnd, message, wParam, lParam);
}

TEST_F(WindowTest, ReplacedProcedureSeesSentAndPostedMessages) {
    HWND h = Make();
    EXPECT_EQ(SendMessage(h, WM_USER + 7, 21, 0), 42);
    // The old procedure is returned, which is what a replacement needs in order to pass messages
    // on.
    intptr_t before = SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<intptr_t>(Replacement));
    EXPECT_EQ(before, reinterpret_cast<intptr_t>(RecordingProcA));
    EXPECT_EQ(SendMessage(h, WM_USER + 7, 21, 0), 1042);
    ASSERT_TRUE(PostMessage(h, WM_USER + 7, 1, 0));
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, h, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, h);
    // Dispatching a posted message also goes through the replacement: 1000 + 2 * 1 = 1002.
    EXPECT_EQ(DispatchMessage(&msg), 1002);
    SetWindowLongPtr(h, GWLP_USERDATA, 99);
    EXPECT_EQ(GetWindowLongPtr(h, GWLP_USERDATA), 99);
}

TEST_F(WindowTest, SendFromAnotherThreadRunsWhenTheOwnerPumps) {
    HWND h = Make();
    std::atomic<bool> sending{false};
    // -1 stands for no answer yet; the real answer is 2 * 5 = 10.
    std::atomic<LRESULT> answer{-1};
    std::thread sender([&] {
        sending = true;
        answer = SendMessage(h, WM_USER + 7, 5, 0);
    });
    ASSERT_TRUE(Eventually([&] { return sending.load(); }));
    // The sender is blocked until this thread pumps, so the pumping has to come before the join,
    // which would otherwise wait for good.
    EXPECT_TRUE(
        PumpMessagesUntil([&] { return answer.load() != -1; }, testing_support::kWatchdogMs));
    sender.join();
    EXPECT_EQ(answer.load(), 10);
}

// A window goes with the thread that made it: a message sent meanwhile is
// answered 0, and afterwards its handle is no longer valid.
TEST(WindowOwner, AWindowWhoseThreadEndsIsGone) {
    WNDCLASSA a;
    a.lpfnWndProc = RecordingProcA;
    a.hInstance = Instance(3);
    a.lpszClassName = "leaving";
    ASSERT_NE(RegisterClassA(&a), 0);
    std::atomic<HWND> window{nullptr};
    std::latch release(1);
    std::thread owner([&] {
        window = CreateWindowExA(0, "leaving", "", 0, 0, 0, 1, 1, nullptr, nullptr, Instance(3),
                                 nullptr);
        release.wait();
    });
    ASSERT_TRUE(Eventually([&] { return window.load() != nullptr; }));
    // The send may arrive before or after the owner ends, and both must answer 0. The owner does
    // not pump, and an answer of 10 would mean that the procedure had run.
    std::thread sender([&] { EXPECT_EQ(SendMessage(window, WM_USER + 7, 5, 0), 0); });
    release.count_down();
    owner.join();
    sender.join();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), 0u);
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    // A timer cannot be attached to a window that is gone; 0 means failure.
    EXPECT_EQ(SetTimer(window, 1, 100, nullptr), 0u);
    EXPECT_TRUE(UnregisterClassA("leaving", Instance(3))) << "the class has no window left";
}

TEST_F(WindowTest, OnlyTheOwnerThreadMayDestroyAWindow) {
    HWND h = Make();
    std::thread other([&] {
        EXPECT_FALSE(DestroyWindow(h));
        // Read on the thread that made the failing call, since the last error is kept per thread.
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    });
    other.join();
    EXPECT_TRUE(DestroyWindow(h));
}

// Timers run on this clock in the tests below.
std::atomic<uint64_t> g_now{1'000'000};

// Adds a clock that moves only when a test calls Advance, so due times are exact and no test
// sleeps. g_now is not set back between tests, so they rely on differences rather than on its
// value.
class TimerTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        SetMessageClock([] { return g_now.load(); });
    }
    void TearDown() override {
        SetMessageClock(nullptr);
        WindowTest::TearDown();
    }
    void Advance(uint64_t ms) {
        // The time moves before the notice goes out, so that a thread woken by it reads the new
        // time.
        g_now += ms;
        NotifyClockAdvanced();
    }
    // How many WM_TIMER messages of timer `id` are waiting now.
    int TicksOf(HWND h, uintptr_t id) {
        int ticks = 0;
        MSG msg;
        // Empties the whole queue while counting, so messages of other kinds or other timers are
        // thrown away as well.
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_TIMER && msg.hwnd == h && msg.wParam == id) ++ticks;
        }
        return ticks;
    }
};

TEST_F(TimerTest, TicksComeOnlyWhenDueAndCoalesce) {
    HWND h = Make();
    ASSERT_EQ(SetTimer(h, 5, 100, nullptr), 5u);
    EXPECT_EQ(TicksOf(h, 5), 0);
    // 99 ms is one short of the period; the next step reaches 100 and makes the timer due.
    Advance(99);
    EXPECT_EQ(TicksOf(h, 5), 0);
    Advance(1);
    EXPECT_EQ(TicksOf(h, 5), 1);
    EXPECT_EQ(TicksOf(h, 5), 0);
    // Ten periods pass at once, yet one tick is waiting.
    Advance(1000);
    EXPECT_EQ(TicksOf(h, 5), 1) << "missed periods make one tick";
    Advance(100);
    EXPECT_EQ(GetTickCount(), static_cast<uint32_t>(g_now.load()));
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    // A tick is stamped with the injected clock, cut to 32 bits like GetTickCount.
    EXPECT_EQ(msg.time, static_cast<uint32_t>(g_now.load()));
    EXPECT_TRUE(KillTimer(h, 5));
    EXPECT_FALSE(KillTimer(h, 5));
    // The tick peeked at above was left in place, so this also shows that it does not outlive the
    // timer.
    Advance(1000);
    EXPECT_EQ(TicksOf(h, 5), 0);
}

TEST_F(TimerTest, PostedMessagesComeFirstAndDispatchReachesTheProcedure) {
    HWND h = Make();
    SetTimer(h, 1, 10, nullptr);
    // The timer is due before WM_USER is posted, and still the posted message is handled first.
    Advance(10);
    PostMessage(h, WM_USER, 0, 0);
    seen_.messages.clear();
    EXPECT_EQ(PumpWaitingMessages(), 2);
    EXPECT_EQ(seen_.messages, (std::vector<uint32_t>{WM_USER, WM_TIMER}));
}

TEST_F(TimerTest, TicksArriveOnlyOnTheOwnerThreadAndAnyThreadMayKill) {
    HWND h = Make();
    SetTimer(h, 3, 50, nullptr);
    Advance(50);
    std::thread other([&] {
        MSG msg;
        EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_TRUE(KillTimer(h, 3));
    });
    other.join();
    // The tick was already due when the other thread killed the timer, and it is dropped all the
    // same.
    EXPECT_EQ(TicksOf(h, 3), 0);
}

TEST_F(TimerTest, AGetBlockedOnTheOwnerWakesWhenTheClockReachesTheTimer) {
    std::atomic<HWND> window{nullptr};
    std::atomic<int> ticks{0};
    std::thread owner([&] {
        HWND h = CreateWindowExA(0, "recorder", "", 0, 0, 0, 1, 1, nullptr, nullptr, Instance(1),
                                 nullptr);
        // Set before the handle is published, so that the clock cannot be advanced before the
        // timer exists.
        SetTimer(h, 9, 200, nullptr);
        window = h;
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0) {
            if (msg.message == WM_TIMER) ++ticks;
        }
        // Done here because only the owner may destroy the window. It is not in windows_, and left
        // alive it would keep TearDown from unregistering the class.
        DestroyWindow(window);
    });
    ASSERT_TRUE(Eventually([&] { return window.load() != nullptr; }));
    Advance(200);
    EXPECT_TRUE(Eventually([&] { return ticks.load() == 1; }));
    // GetMessage returns 0 for WM_QUIT, which ends the owner's loop.
    PostMessage(window, WM_QUIT, 0, 0);
    owner.join();
}

}  // namespace
