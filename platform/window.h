// Windows as the original system has them: classes registered by name with
// a window procedure, windows created from a class (hidden or visible,
// top-level or child), the default window procedure, window procedures that
// can be replaced, sending and posting window messages, timers, focus,
// foreground, text, position, size, visibility and enabled state.
//
// Each window belongs to the thread that made it; its procedure runs on
// that thread only. SendMessage from the owner thread calls the procedure
// at once; from another thread it waits until the owner retrieves messages.
// The "A" functions take Windows-1252 text, the "W" functions UTF-16; a
// window keeps its text as UTF-16 and remembers which form its class used,
// which decides the text form of its WM_SETTEXT and WM_GETTEXT messages.
//
// Threads: every function may be called from any thread; one mutex guards
// the window and class tables, and no window procedure runs under it.
// DestroyWindow is for the owner thread (as the original); SetTimer and
// KillTimer may come from any thread, the ticks arrive on the owner's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/geometry.h"
#include "platform/handles.h"
#include "platform/messages.h"

namespace platform {

using WNDPROC = LRESULT (*)(HWND, uint32_t, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, uint32_t, uintptr_t, uint32_t);

struct WNDCLASSA {
    uint32_t style = 0;
    WNDPROC lpfnWndProc = nullptr;
    HMODULE hInstance = nullptr;
    const char* lpszClassName = nullptr;
};
struct WNDCLASSW {
    uint32_t style = 0;
    WNDPROC lpfnWndProc = nullptr;
    HMODULE hInstance = nullptr;
    const char16_t* lpszClassName = nullptr;
};

// What WM_GETMINMAXINFO points to in lParam: five points of two 32-bit
// integers, in pixels. The window's procedure may change the tracking sizes;
// the system keeps a top-level window's size between them.
struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};
static_assert(sizeof(MINMAXINFO) == 40, "the size-limit record is five pairs of 32-bit integers");

// The system's own answer to the size-limit query, before the window's
// procedure sees it: no minimum, and a maximum no window reaches in practice.
inline constexpr int32_t kMaxTrackPixels = 32767;

// What WM_CREATE carries in lParam.
struct CREATESTRUCT {
    void* lpCreateParams = nullptr;
    HMODULE hInstance = nullptr;
    HWND hwndParent = nullptr;
    int32_t cy = 0, cx = 0, y = 0, x = 0;
    uint32_t style = 0, dwExStyle = 0;
};

inline constexpr uint32_t WS_OVERLAPPED = 0x00000000;
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_DISABLED = 0x08000000;
inline constexpr int32_t CW_USEDEFAULT = static_cast<int32_t>(0x80000000);

inline constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5;
// GWLP_HWNDPARENT: a top-level window's owner (the window it stays above
// and is modal to), null for none.
inline constexpr int GWLP_WNDPROC = -4, GWLP_HWNDPARENT = -8, GWLP_USERDATA = -21;

inline constexpr unsigned long ERROR_ACCESS_DENIED = 5;
inline constexpr unsigned long ERROR_INVALID_PARAMETER = 87;
inline constexpr unsigned long ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr unsigned long ERROR_CANNOT_FIND_WND_CLASS = 1407;
inline constexpr unsigned long ERROR_CLASS_ALREADY_EXISTS = 1410;
inline constexpr unsigned long ERROR_CLASS_DOES_NOT_EXIST = 1411;
inline constexpr unsigned long ERROR_CLASS_HAS_WINDOWS = 1412;

// Registers a class for `hInstance`. The class atom (never 0), or 0 with
// last error 1410 when that instance already has a class of this name
// (names compare without regard to case), 87 when name or procedure lack.
uint16_t RegisterClassA(const WNDCLASSA* wc);
uint16_t RegisterClassW(const WNDCLASSW* wc);
// Fails (1411) for an unknown class and (1412) while windows of it exist.
bool UnregisterClassA(const char* className, HMODULE hInstance);
bool UnregisterClassW(const char16_t* className, HMODULE hInstance);

// Makes a window of a class registered for `hInstance` (or, failing that,
// for any instance) owned by the calling thread, and sends it WM_CREATE; a
// procedure that answers -1 makes the call fail. x, y, width and height may
// be CW_USEDEFAULT. Null on failure, with last error 1407 for an unknown
// class and 1400 for a bad parent.
HWND CreateWindowExA(uint32_t exStyle, const char* className, const char* windowName,
                     uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                     HWND parent, void* menu, HMODULE hInstance, void* param);
HWND CreateWindowExW(uint32_t exStyle, const char16_t* className, const char16_t* windowName,
                     uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                     HWND parent, void* menu, HMODULE hInstance, void* param);
// Sends WM_DESTROY, destroys the children, sends WM_NCDESTROY, kills the
// window's timers and drops its queued messages. Owner thread only
// (last error 5 otherwise); 1400 for a window that does not exist.
bool DestroyWindow(HWND window);
bool IsWindow(HWND window);
HWND GetParent(HWND window);
uint32_t GetWindowThreadProcessId(HWND window, uint32_t* processId);
// True while the calling thread owns a visible top-level window (a shown
// form or dialog).
bool ThreadHasVisibleWindows();

// The default procedure: WM_CLOSE destroys the window, WM_SETTEXT,
// WM_GETTEXT and WM_GETTEXTLENGTH work on the window text in the form of
// the function's name; everything else answers 0.
LRESULT DefWindowProcA(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcW(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
// Calls `procedure` with the message (how a replaced procedure calls the
// one it replaced).
LRESULT CallWindowProc(WNDPROC procedure, HWND window, uint32_t message, WPARAM wParam,
                       LPARAM lParam);
// GWLP_WNDPROC (the procedure), GWLP_HWNDPARENT and GWLP_USERDATA; Set
// returns the value before. 0 with last error 1400 for a bad window, 87 for another index.
intptr_t GetWindowLongPtr(HWND window, int index);
intptr_t SetWindowLongPtr(HWND window, int index, intptr_t value);

// Calls the window's procedure and returns its answer (0 for a bad window).
LRESULT SendMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
// Queues the message for the window's owner thread.
bool PostMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);

// Starts or restarts timer `id` of the window: WM_TIMER (wParam id, lParam
// the timer procedure) every `elapseMs` milliseconds (at least 10) while the
// owner thread retrieves messages. Returns `id`, or 0 when the window does
// not exist or `id` is 0.
uintptr_t SetTimer(HWND window, uintptr_t id, uint32_t elapseMs, TIMERPROC timerProc);
// Stops the timer; false when the window has no timer `id`.
bool KillTimer(HWND window, uintptr_t id);

bool ShowWindow(HWND window, int command);  // true when it was visible before
bool IsWindowVisible(HWND window);
bool EnableWindow(HWND window, bool enable);  // true when it was disabled before
bool IsWindowEnabled(HWND window);
// Focus and foreground: the window that has them (null for none). SetFocus
// sends WM_KILLFOCUS to the window that loses it and WM_SETFOCUS to the one
// that gets it, and returns the one before.
HWND SetFocus(HWND window);
HWND GetFocus();
bool SetForegroundWindow(HWND window);
HWND GetForegroundWindow();

bool SetWindowTextA(HWND window, const char* text);
bool SetWindowTextW(HWND window, const char16_t* text);
std::string GetWindowTextA(HWND window);
std::u16string GetWindowTextW(HWND window);

// A top-level window's size limits: the system's answer (no minimum, a
// maximum of kMaxTrackPixels) as the window's procedure changed it when sent
// WM_GETMINMAXINFO.
MINMAXINFO GetSizeLimits(HWND window);

// Position and size relative to the parent (screen for a top-level window);
// sends WM_MOVE and WM_SIZE for what changed. A top-level window whose size
// changes is first sent WM_GETMINMAXINFO, and its new width and height are
// kept within the tracking sizes of the answer (the minimum wins where the
// two cross), as when a user drags its border.
bool MoveWindow(HWND window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);
bool GetWindowRect(HWND window, RECT* rect);
bool GetClientRect(HWND window, RECT* rect);

// Says that the window's picture changed. On a display, its top-level
// window is sent WM_PAINT once the thread retrieves messages, and the
// presenter sends the screen only what differs from what it showed (so
// `rect` and `erase` are taken for the original's sake and not needed).
// Headless it does nothing. False for a window that does not exist.
bool InvalidateRect(HWND window, const RECT* rect, bool erase);

}  // namespace platform
