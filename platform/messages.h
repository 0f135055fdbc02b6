// Thread message queues as the original system has them.
//
// A thread's queue exists from its first GetMessage or PeekMessage (or once
// it makes a window); PostThreadMessage to a thread without one fails with
// last error 1444 (ERROR_INVALID_THREAD_ID), which is why callers that post
// to a thread they just started repeat the post. A queue holds the messages
// posted to the thread and to its windows, the messages sent to its windows
// from other threads, and the timers of its windows, whose WM_TIMER messages
// are made only while the thread retrieves messages and no posted message
// is waiting (low priority; missed ticks coalesce into one).
//
// A thread that waits for a message spins briefly before it sleeps, so a
// message posted right after the wait began is taken in about a microsecond.
//
// Timers run on a clock that a test can replace (SetMessageClock); after
// moving such a clock, call NotifyClockAdvanced so that waiting threads look
// at their timers again.
//
// Threads: every function may be called from any thread; GetMessage and
// PeekMessage read the calling thread's own queue.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/handles.h"

namespace platform {

using WPARAM = uint64_t;
using LPARAM = int64_t;
using LRESULT = int64_t;

struct MSG {
    HWND hwnd = nullptr;
    uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    uint32_t time = 0;
};

inline constexpr uint32_t WM_NULL = 0x0000;
inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_MOVE = 0x0003;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_SETFOCUS = 0x0007;
inline constexpr uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr uint32_t WM_ENABLE = 0x000A;
inline constexpr uint32_t WM_SETTEXT = 0x000C;
inline constexpr uint32_t WM_GETTEXT = 0x000D;
inline constexpr uint32_t WM_GETTEXTLENGTH = 0x000E;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
// Sent before a paint; a window that answers non-zero erased its background
// itself (or needs no erasing).
inline constexpr uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_SHOWWINDOW = 0x0018;
inline constexpr uint32_t WM_GETMINMAXINFO = 0x0024;
inline constexpr uint32_t WM_NCDESTROY = 0x0082;
// Keys: wParam the virtual-key code (WM_CHAR, WM_SYSCHAR: the character, one
// UTF-16 unit); lParam bits 16-23 the scan code, bit 29 set with Alt held,
// bits 30 and 31 set for a release. WM_SYS* come while Alt is held.
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr uint32_t WM_SYSCHAR = 0x0106;
inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
// wParam: the wheel's turn in its high 16 bits (120 a notch, positive away
// from the user) and the MK_ bits below in its low ones; lParam the pointer.
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
// The mouse messages' wParam: the buttons and keys held.
inline constexpr uint64_t MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8,
                          MK_MBUTTON = 0x10;
inline constexpr uint32_t WM_USER = 0x0400;

inline constexpr uint32_t PM_NOREMOVE = 0x0000;
inline constexpr uint32_t PM_REMOVE = 0x0001;

// Posts a message (hwnd null) to the thread's queue. False, with last error
// 1444, when the thread has no queue or does not exist.
bool PostThreadMessage(uint32_t threadId, uint32_t message, WPARAM wParam, LPARAM lParam);

// Waits for a message for the calling thread whose number lies within
// [filterMin, filterMax] (both 0: any) and, with `window` not null, that is
// for that window or one of its children. Messages sent from other threads
// are handled while waiting. WM_QUIT (from PostQuitMessage) is retrieved
// whatever the filter, once the posted messages that match are taken.
// Returns 1 with the message taken out of the queue, 0 for WM_QUIT, -1 for
// a window that does not exist.
int GetMessage(MSG* msg, HWND window, uint32_t filterMin, uint32_t filterMax);
// The same without waiting: true with a message (taken out of the queue when
// PM_REMOVE is in `flags`), false when none matches.
bool PeekMessage(MSG* msg, HWND window, uint32_t filterMin, uint32_t filterMax, uint32_t flags);
// Calls the window procedure of msg->hwnd (or the timer procedure that a
// WM_TIMER carries in lParam). 0 for a thread message or a gone window.
LRESULT DispatchMessage(const MSG* msg);
// Posts WM_QUIT with `exitCode` to the calling thread.
void PostQuitMessage(int exitCode);

// Message pumps for host programs. PumpWaitingMessages dispatches what is
// waiting (timers included) and returns how many messages it dispatched.
// RunMessageLoop dispatches until WM_QUIT and returns its exit code.
// PumpMessagesUntil dispatches messages as they come until `done` returns
// true (checked after each message and at least every millisecond) or
// `timeoutMs` milliseconds of real time have passed; true when `done` held.
int PumpWaitingMessages();
int RunMessageLoop();
bool PumpMessagesUntil(const std::function<bool()>& done, uint32_t timeoutMs);

// Virtual-key codes of the modifier keys, and the state of a key (negative
// while it is down) as of the last key message the calling thread
// dispatched, as a window procedure sees it.
inline constexpr int VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12;
int16_t GetKeyState(int virtualKey);

// Milliseconds on the message clock (wraps like the original's tick count).
uint32_t GetTickCount();
uint64_t GetTickCount64();
// Replaces the message clock; an empty function restores the real one.
void SetMessageClock(std::function<uint64_t()> nowMs);
void NotifyClockAdvanced();

}  // namespace platform
