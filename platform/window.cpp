// Window classes and windows. g_mutex guards the class list, the window
// table and every window's fields, focus and foreground; it is held only
// inside a NoSuspendScope, never while a procedure runs, and never while a
// queue's mutex is taken (a queue may ask the table while it holds its own).
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/display_backend.h"
#include "platform/internal/messages.h"
#include "platform/internal/threads.h"
#include "platform/last_error.h"
#include "platform/text.h"
#include "platform/threads.h"

namespace platform {

namespace {

// A registered class, held by shared_ptr: a creation that has looked it up but not yet counted its
// window keeps the record alive even if the class is unregistered in between.
struct WindowClass {
    std::u16string name;
    HMODULE instance = nullptr;
    WNDPROC proc = nullptr;
    uint32_t style = 0;
    bool unicode = false;
    uint16_t atom = 0;
    // Goes up when a window enters the table and down when it leaves, in DestroyWindow or
    // ForgetThreadWindows; while it is above 0 the class cannot be unregistered.
    int windows = 0;
};

// One window's record. It starts with the class's procedure and text form but owns its copies, so
// replacing the procedure through SetWindowLongPtr changes this window and leaves the class and
// its other windows alone.
struct Window {
    std::shared_ptr<WindowClass> windowClass;
    // Never null for a window in the table: registration refuses a null procedure and
    // SetWindowLongPtr ignores one. SendMessage relies on this to tell a bad handle by a null
    // procedure.
    WNDPROC proc = nullptr;
    bool unicode = false;
    // Id of the creating thread. SendMessage compares it to choose between a direct call and the
    // queue, and DestroyWindow refuses other threads.
    uint32_t owner = 0;
    // Shared so that a sender can copy the pointer under g_mutex and go on using the queue after
    // the lock is released.
    std::shared_ptr<detail::MessageQueue> queue;
    HWND parent = nullptr;
    // Handles rather than pointers, so each use has to look the child up again and notices one
    // that is gone.
    std::vector<HWND> children;
    std::u16string text;
    RECT rect;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    intptr_t userData = 0;
    // Only stored and handed back; walks up the window tree use `parent`, never this field.
    HWND ownerWindow = nullptr;  // GWLP_HWNDPARENT
    // Set under g_mutex before WM_DESTROY is sent, so a nested DestroyWindow from the procedure
    // returns at once instead of sending the messages twice.
    bool destroying = false;
};

std::mutex g_mutex;
std::vector<std::shared_ptr<WindowClass>> g_classes;
std::unordered_map<HWND, std::shared_ptr<Window>> g_windows;
uint16_t g_nextAtom = 0xC000;
// Grows by 2 for each window (0x10010, 0x10012, ...) and handles are not reused, so a stale handle
// fails the lookup instead of naming a newer window.
uintptr_t g_nextHandle = 0x10010;
HWND g_focus = nullptr;
HWND g_foreground = nullptr;

// Under g_mutex.
Window* Find(HWND window) {
    // The pointer returned is good only while g_mutex stays held; after that another thread may
    // erase the entry.
    auto it = g_windows.find(window);
    return it == g_windows.end() ? nullptr : it->second.get();
}

// Under g_mutex: the window's top-level ancestor (itself when it has no
// parent).
HWND TopLevel(HWND window) {
    // Climbs one parent per turn: for C inside B inside A the handle goes C, B, A and stops there.
    // A parent is set only at creation, to a window that already exists, so the chain has no
    // cycle. An unknown handle comes back unchanged.
    for (Window* w = Find(window); w != nullptr && w->parent != nullptr; w = Find(window))
        window = w->parent;
    return window;
}

// Under g_mutex: the class for this instance, else any of the name.
std::shared_ptr<WindowClass> FindClass(std::u16string_view name, HMODULE instance,
                                       bool exactInstance) {
    // Remembers the first class registered under the name while the search goes on, since an exact
    // instance match further down the list still wins.
    std::shared_ptr<WindowClass> any;
    for (auto& c : g_classes) {
        if (!EqualsNoCase(c->name, name)) continue;
        if (c->instance == instance) return c;
        if (!any) any = c;
    }
    return exactInstance ? nullptr : any;
}

// Shared by the A and W forms. Names are kept as UTF-16 for both, so an A and a W class of the
// same name and instance collide; `unicode` records which form the class's windows expect text in.
// Returns 0 on failure, otherwise the new atom.
uint16_t RegisterClassCommon(std::u16string name, WNDPROC proc, HMODULE instance, uint32_t style,
                             bool unicode) {
    if (name.empty() || proc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    NoSuspendScope scope;
    std::lock_guard lock(g_mutex);
    // Only an exact instance match counts as a duplicate: two modules may each register a class of
    // the same name.
    if (FindClass(name, instance, true)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto c = std::make_shared<WindowClass>();
    c->name = std::move(name);
    c->instance = instance;
    c->proc = proc;
    c->style = style;
    c->unicode = unicode;
    c->atom = g_nextAtom++;
    g_classes.push_back(c);
    return c->atom;
}

// Needs the very instance the class was registered with, unlike window creation, which falls back
// to any class of the name.
bool UnregisterClassCommon(std::u16string_view name, HMODULE instance) {
    NoSuspendScope scope;
    std::lock_guard lock(g_mutex);
    auto it = std::find_if(g_classes.begin(), g_classes.end(), [&](auto& c) {
        return c->instance == instance && EqualsNoCase(c->name, name);
    });
    if (it == g_classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return false;
    }
    if ((*it)->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return false;
    }
    g_classes.erase(it);
    return true;
}

// Keeps the low 16 bits of each value: (800, 600) gives 0x02580320, and a negative -1 becomes
// 0xFFFF in its half. The high part is made unsigned before the shift so that a set bit 15 does
// not overflow a signed int.
LPARAM PackPair(int32_t low, int32_t high) {
    return static_cast<LPARAM>((static_cast<uint32_t>(high & 0xFFFF) << 16) |
                               static_cast<uint32_t>(low & 0xFFFF));
}

// Works in two locked steps with the queue lookup between them, then sends WM_CREATE with no lock
// held. The window is in the table before that message, so the procedure can already use its
// handle.
HWND CreateWindowCommon(uint32_t exStyle, std::u16string_view className, std::u16string text,
                        uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                        HWND parent, HMODULE instance, void* param) {
    auto window = std::make_shared<Window>();
    HWND handle;
    {
        // Class and parent are checked first so that a call with a bad name or parent fails before
        // the thread's queue is asked for.
        NoSuspendScope scope;
        std::lock_guard lock(g_mutex);
        window->windowClass = FindClass(className, instance, false);
        if (!window->windowClass) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        if (parent != nullptr && Find(parent) == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
    }
    // The queue is made outside g_mutex: making it takes the queue table.
    window->queue = detail::CurrentQueue();
    CREATESTRUCT create;
    {
        NoSuspendScope scope;
        std::lock_guard lock(g_mutex);
        // Checked again because the lock was released in between and the parent may have been
        // destroyed. The push into the parent's child list below depends on this check, as it uses
        // the lookup's result directly.
        if (parent != nullptr && Find(parent) == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        window->proc = window->windowClass->proc;
        window->unicode = window->windowClass->unicode;
        window->owner = GetCurrentThreadId();
        window->parent = parent;
        window->text = std::move(text);
        window->style = style;
        window->exStyle = exStyle;
        // Only x and width are tested for the default marker; finding it there sets the partner, y
        // or height, to 0 as well.
        if (x == CW_USEDEFAULT) x = y = 0;
        if (width == CW_USEDEFAULT) width = height = 0;
        // A negative size is stored as 0, so right is never left of left: x 10 and width 300 give
        // 10 to 310, width -5 gives 10 to 10.
        window->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
        handle = reinterpret_cast<HWND>(g_nextHandle);
        g_nextHandle += 2;
        g_windows[handle] = window;
        window->windowClass->windows++;
        if (parent != nullptr) Find(parent)->children.push_back(handle);
        // Filled by position, with height before width and y before x; swapping two of these would
        // still compile. The default markers have been replaced by now, so the procedure sees the
        // values in use.
        create = CREATESTRUCT{param, instance, parent, height, width, y, x, style, exStyle};
    }
    // The local shared_ptr keeps the record alive even if the procedure destroys the window during
    // the call. An answer of -1 refuses the creation, and the window then goes through the normal
    // destruction with its messages.
    if (window->proc(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    return handle;
}

// Reads one field of a window under g_mutex; `fallback` for a bad window.
template <class T, class F>
T ReadWindow(HWND handle, T fallback, F read) {
    NoSuspendScope scope;
    std::lock_guard lock(g_mutex);
    Window* w = Find(handle);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return fallback;
    }
    // Runs with g_mutex held, which is not recursive: `read` must not send messages or call
    // anything that locks the table again. The result is a copy, so it stays usable after the
    // unlock. Several callers also change the window here, making the read and the write one step.
    return read(*w);
}

// The display's presenter for a top-level window; null headless and for a
// child window (which is part of its top-level window's picture).
WindowPresenter* PresenterFor(HWND window) {
    // Takes g_mutex itself, so it must be called without it and while the window is still in the
    // table; for an unknown handle the fallback leads to null.
    bool topLevel = ReadWindow(window, false, [](Window& w) { return w.parent == nullptr; });
    return topLevel ? DisplayPresenter() : nullptr;
}

// `unicode` comes from the A or W entry point called, not from the window, and decides how the
// text buffers of WM_SETTEXT and WM_GETTEXT are read and written.
LRESULT DefWindowProcCommon(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam,
                            bool unicode) {
    switch (message) {
        case WM_CLOSE: DestroyWindow(window); return 0;
        case WM_PAINT:
            if (WindowPresenter* presenter = PresenterFor(window)) presenter->WindowPaint(window);
            return 0;
        case WM_DISPLAYMOUSE:
            // The low 32 bits of wParam are the real message and the high 32 bits its own wParam:
            // 0x0000000100000201 is sent as message 0x201 with wParam 1. Sending it again lets the
            // window's procedure see it as an ordinary message.
            return SendMessage(window, uint32_t(wParam & 0xFFFFFFFF), wParam >> 32, lParam);
        case WM_DISPLAYMOVED:
            // Position is packed in wParam and size in lParam, the first value in the low half.
            // The casts to int32_t bring back the sign, so 0xFFFFFFFB is x = -5. Going through
            // MoveWindow applies the size limits and sends WM_MOVE and WM_SIZE.
            MoveWindow(window, int32_t(wParam & 0xFFFFFFFF), int32_t(wParam >> 32),
                       int32_t(lParam & 0xFFFFFFFF), int32_t(uint64_t(lParam) >> 32), true);
            return 0;
        case WM_SETTEXT: {
            std::u16string text;
            if (lParam != 0)
                text = unicode ? std::u16string(reinterpret_cast<const char16_t*>(lParam))
                               : AnsiToUtf16(reinterpret_cast<const char*>(lParam));
            {
                // The lock ends before the presenter is told, because PresenterFor locks the table
                // again. The text is copied, not moved, since the presenter still needs it.
                NoSuspendScope scope;
                std::lock_guard lock(g_mutex);
                Window* w = Find(window);
                if (w == nullptr) return 0;
                w->text = text;
            }
            if (WindowPresenter* presenter = PresenterFor(window))
                presenter->WindowTitled(window, text);
            return 1;
        }
        case WM_GETTEXTLENGTH:
            // Counted in UTF-16 units without the terminator, whichever entry point was used.
            return static_cast<LRESULT>(
                ReadWindow(window, std::u16string(), [](Window& w) { return w.text; }).size());
        case WM_GETTEXT: {
            // A zero size has to leave here: `wParam - 1` below would wrap to a huge count.
            if (wParam == 0 || lParam == 0) return 0;
            std::u16string text =
                ReadWindow(window, std::u16string(), [](Window& w) { return w.text; });
            // wParam counts the terminator too: for "Hello" and a size of 4, three characters and
            // a 0 are written and 3 is returned.
            size_t count = std::min<size_t>(text.size(), wParam - 1);
            if (unicode) {
                auto* out = reinterpret_cast<char16_t*>(lParam);
                std::copy_n(text.begin(), count, out);
                out[count] = 0;
            } else {
                std::string ansi = Utf16ToAnsi(text.substr(0, count));
                auto* out = reinterpret_cast<char*>(lParam);
                std::copy_n(ansi.begin(), count, out);
                out[count] = 0;
            }
            return static_cast<LRESULT>(count);
        }
        default: return 0;
    }
}

// Sends WM_SETTEXT in the form of the window's class.
bool SetWindowTextCommon(HWND window, const std::u16string& text) {
    // The text goes through the window's own procedure, which may alter or refuse it, and its
    // answer is the result. The fallback -1 reads as not Unicode, and the IsWindow check then
    // turns a bad handle away. The buffer passed lives only until this function returns.
    bool unicode = ReadWindow(window, -1, [](Window& w) { return w.unicode ? 1 : 0; }) == 1;
    if (!IsWindow(window)) return false;
    if (unicode) return SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    std::string ansi = Utf16ToAnsi(text);
    return SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(ansi.c_str()));
}

}  // namespace

namespace detail {

// Leaves the last error alone for an unknown window, unlike ReadWindow, and gives the procedure
// current at this moment.
WNDPROC WindowProcedure(HWND window) {
    NoSuspendScope scope;
    std::lock_guard lock(g_mutex);
    Window* w = Find(window);
    return w != nullptr ? w->proc : nullptr;
}

bool IsWindowOrDescendant(HWND window, HWND ancestor) {
    NoSuspendScope scope;
    std::lock_guard lock(g_mutex);
    // The comparison comes before the lookup, so a window counts as its own descendant even when
    // it is no longer in the table. A null ancestor never matches.
    for (HWND h = window; h != nullptr;) {
        if (h == ancestor) return true;
        Window* w = Find(h);
        h = w != nullptr ? w->parent : nullptr;
    }
    return false;
}

}  // namespace detail

uint16_t RegisterClassA(const WNDCLASSA* wc) {
    if (wc == nullptr || wc->lpszClassName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return RegisterClassCommon(AnsiToUtf16(wc->lpszClassName), wc->lpfnWndProc, wc->hInstance,
                               wc->style, false);
}

uint16_t RegisterClassW(const WNDCLASSW* wc) {
    if (wc == nullptr || wc->lpszClassName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return RegisterClassCommon(wc->lpszClassName, wc->lpfnWndProc, wc->hInstance, wc->style, true);
}

bool UnregisterClassA(const char* className, HMODULE hInstance) {
    return className != nullptr && UnregisterClassCommon(AnsiToUtf16(className), hInstance);
}

bool UnregisterClassW(const char16_t* className, HMODULE hInstance) {
    return className != nullptr && UnregisterClassCommon(className, hInstance);
}

// The unnamed pointer argument is ignored. A missing window name becomes empty text, while a
// missing class name fails here, before the conversion that needs a string.
HWND CreateWindowExA(uint32_t exStyle, const char* className, const char* windowName,
                     uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                     HWND parent, void*, HMODULE hInstance, void* param) {
    if (className == nullptr) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    return CreateWindowCommon(exStyle, AnsiToUtf16(className),
                              windowName ? AnsiToUtf16(windowName) : std::u16string(), style, x, y,
                              width, height, parent, hInstance, param);
}

HWND CreateWindowExW(uint32_t exStyle, const char16_t* className, const char16_t* windowName,
                     uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                     HWND parent, void*, HMODULE hInstance, void* param) {
    if (className == nullptr) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    return CreateWindowCommon(exStyle, className, windowName ? windowName : u"", style, x, y, width,
                              height, parent, hInstance, param);
}

// Only the owning thread may destroy a window. The order is WM_DESTROY to the window, notice to
// the presenter, the children in the same way, WM_NCDESTROY, and last the removal from the table,
// so the handle works in both messages.
bool DestroyWindow(HWND window) {
    WNDPROC proc;
    {
        NoSuspendScope scope;
        std::lock_guard lock(g_mutex);
        Window* w = Find(window);
        if (w == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        if (w->owner != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        if (w->destroying) return true;
        w->destroying = true;
        proc = w->proc;
    }
    proc(window, WM_DESTROY, 0, 0);
    // Must come before the table entry is erased, as PresenterFor reads the record to see whether
    // the window is top-level.
    if (WindowPresenter* presenter = PresenterFor(window)) presenter->WindowDestroyed(window);
    // A copy of the list, because each child removes itself from its parent's list as it is
    // destroyed, which would upset a loop over the original.
    std::vector<HWND> children =
        ReadWindow(window, std::vector<HWND>(), [](Window& w) { return w.children; });
    for (HWND child : children) DestroyWindow(child);
    // Read afresh: the WM_DESTROY handler may have installed another procedure, and the entry may
    // be gone by now, which gives null.
    proc = detail::WindowProcedure(window);
    if (proc != nullptr) proc(window, WM_NCDESTROY, 0, 0);
    // Declared outside the locked block so that the record is not freed under g_mutex and its
    // queue can still be reached afterwards.
    std::shared_ptr<Window> gone;
    {
        NoSuspendScope scope;
        std::lock_guard lock(g_mutex);
        auto it = g_windows.find(window);
        if (it == g_windows.end()) return true;
        gone = it->second;
        g_windows.erase(it);
        gone->windowClass->windows--;
        if (Window* parent = Find(gone->parent)) std::erase(parent->children, window);
        if (g_focus == window) g_focus = nullptr;
        if (g_foreground == window) g_foreground = nullptr;
    }
    // Done after g_mutex is released, because a queue's mutex must not be taken under it.
    detail::ForgetWindow(*gone->queue, window);
    return true;
}

namespace detail {

// Drops every window of a thread straight from the table. No procedure runs and the presenter is
// not told, unlike in DestroyWindow.
void ForgetThreadWindows(uint32_t threadId) {
    std::vector<std::shared_ptr<Window>> gone;  // freed after the lock is released
    NoSuspendScope scope;
    std::lock_guard lock(g_mutex);
    for (auto it = g_windows.begin(); it != g_windows.end();) {
        if (it->second->owner != threadId) {
            ++it;
            continue;
        }
        // Copied because erasing the entry below ends the life of the key; the record is moved out
        // first for the same reason.
        const HWND handle = it->first;
        gone.push_back(std::move(it->second));
        it = g_windows.erase(it);
        gone.back()->windowClass->windows--;
        if (g_focus == handle) g_focus = nullptr;
        if (g_foreground == handle) g_foreground = nullptr;
    }
    // A second pass, once all the thread's windows are out: a parent that went with them is no
    // longer found and is skipped, and a surviving parent loses all its dead children in one
    // sweep.
    for (const auto& window : gone)
        if (Window* parent = Find(window->parent))
            std::erase_if(parent->children, [&](HWND child) { return Find(child) == nullptr; });
}

}  // namespace detail

bool IsWindow(HWND window) {
    NoSuspendScope scope;
    std::lock_guard lock(g_mutex);
    return Find(window) != nullptr;
}

HWND GetParent(HWND window) {
    return ReadWindow(window, HWND(nullptr), [](Window& w) { return w.parent; });
}

// The process id is written even for a bad window; only the returned thread id, then 0, shows the
// failure.
uint32_t GetWindowThreadProcessId(HWND window, uint32_t* processId) {
    if (processId != nullptr) *processId = static_cast<uint32_t>(getpid());
    return ReadWindow(window, 0u, [](Window& w) { return w.owner; });
}

LRESULT DefWindowProcA(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcCommon(window, message, wParam, lParam, false);
}

LRESULT DefWindowProcW(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcCommon(window, message, wParam, lParam, true);
}

// Calls the procedure directly on the current thread without looking the window up, which lets a
// replacement procedure pass messages on to the one SetWindowLongPtr returned.
LRESULT CallWindowProc(WNDPROC procedure, HWND window, uint32_t message, WPARAM wParam,
                       LPARAM lParam) {
    return procedure != nullptr ? procedure(window, message, wParam, lParam) : 0;
}

namespace {

bool KnownIndex(int index) {
    if (index == GWLP_WNDPROC || index == GWLP_HWNDPARENT || index == GWLP_USERDATA) return true;
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

// The value of a window that a known index names.
intptr_t ValueOf(const Window& w, int index) {
    switch (index) {
        case GWLP_WNDPROC: return reinterpret_cast<intptr_t>(w.proc);
        case GWLP_HWNDPARENT: return reinterpret_cast<intptr_t>(w.ownerWindow);
        // Stands for GWLP_USERDATA alone, since both callers let KnownIndex reject other values
        // first.
        default: return w.userData;
    }
}

}  // namespace

intptr_t GetWindowLongPtr(HWND window, int index) {
    if (!KnownIndex(index)) return 0;
    return ReadWindow(window, intptr_t(0), [&](Window& w) { return ValueOf(w, index); });
}

intptr_t SetWindowLongPtr(HWND window, int index, intptr_t value) {
    if (!KnownIndex(index)) return 0;
    // Reading the old value and storing the new one happen under a single lock, so two threads
    // swapping the same field cannot both get the same old value. A zero procedure is ignored, yet
    // the current one is still returned.
    intptr_t before = ReadWindow(window, intptr_t(0), [&](Window& w) {
        intptr_t before = ValueOf(w, index);
        if (index == GWLP_USERDATA) w.userData = value;
        if (index == GWLP_HWNDPARENT) w.ownerWindow = reinterpret_cast<HWND>(value);
        if (index == GWLP_WNDPROC && value != 0) w.proc = reinterpret_cast<WNDPROC>(value);
        return before;
    });
    // A new procedure may answer WM_GETMINMAXINFO otherwise.
    if (index == GWLP_WNDPROC && value != 0)
        if (WindowPresenter* presenter = PresenterFor(window))
            presenter->WindowLimitsChanged(window);
    return before;
}

LRESULT SendMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = nullptr;
    std::shared_ptr<detail::MessageQueue> queue;
    // Copies all that is needed under the lock and releases it before the call, so the procedure
    // is free to use any window function, including sending further messages.
    bool sameThread = ReadWindow(window, false, [&](Window& w) {
        proc = w.proc;
        queue = w.queue;
        return w.owner == GetCurrentThreadId();
    });
    if (proc == nullptr) return 0;
    if (sameThread) return proc(window, message, wParam, lParam);
    // For another thread's window only the handle and the message are passed on; the procedure
    // read above is not. The copied shared_ptr keeps the queue alive during the call.
    return detail::SendToQueue(*queue, window, message, wParam, lParam);
}

bool PostMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    auto queue = ReadWindow(window, std::shared_ptr<detail::MessageQueue>(),
                            [](Window& w) { return w.queue; });
    if (!queue) return false;
    // The time stamp is taken here, when the message is posted, not when it is fetched.
    return detail::PostToQueue(*queue, MSG{window, message, wParam, lParam, GetTickCount()});
}

uintptr_t SetTimer(HWND window, uintptr_t id, uint32_t elapseMs, TIMERPROC timerProc) {
    // An id of 0 is refused because 0 is the return value that reports failure.
    if (id == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto queue = ReadWindow(window, std::shared_ptr<detail::MessageQueue>(),
                            [](Window& w) { return w.queue; });
    if (!queue) return 0;
    // Intervals below 10 ms are raised to 10: 1 becomes 10, 250 stays 250.
    detail::SetQueueTimer(*queue, window, id, std::max<uint32_t>(elapseMs, 10), timerProc);
    return id;
}

bool KillTimer(HWND window, uintptr_t id) {
    auto queue = ReadWindow(window, std::shared_ptr<detail::MessageQueue>(),
                            [](Window& w) { return w.queue; });
    return queue && detail::KillQueueTimer(*queue, window, id);
}

// Every command but SW_HIDE shows the window. The result is whether it was visible before, so
// false for a hidden window and for a bad handle alike.
bool ShowWindow(HWND window, int command) {
    bool show = command != SW_HIDE;
    int before = ReadWindow(window, -1, [&](Window& w) {
        bool visible = (w.style & WS_VISIBLE) != 0;
        w.style = show ? (w.style | WS_VISIBLE) : (w.style & ~WS_VISIBLE);
        return visible ? 1 : 0;
    });
    // -1 marks a bad window. Nothing is sent when the state does not change, such as showing a
    // window already visible; otherwise the procedure hears of it before the presenter.
    if (before >= 0 && (before == 1) != show) {
        SendMessage(window, WM_SHOWWINDOW, show ? 1 : 0, 0);
        if (WindowPresenter* presenter = PresenterFor(window)) presenter->WindowShown(window, show);
    }
    return before == 1;
}

bool ThreadHasVisibleWindows() {
    const uint32_t thread = GetCurrentThreadId();
    NoSuspendScope scope;
    std::lock_guard lock(g_mutex);
    return std::any_of(g_windows.begin(), g_windows.end(), [&](const auto& entry) {
        const Window& w = *entry.second;
        // Child windows do not count, nor does a window already being destroyed, so a WM_DESTROY
        // handler can ask whether any other window is left.
        return w.owner == thread && w.parent == nullptr && !w.destroying &&
               (w.style & WS_VISIBLE) != 0;
    });
}

bool IsWindowVisible(HWND window) {
    return ReadWindow(window, false, [](Window& w) { return (w.style & WS_VISIBLE) != 0; });
}

bool EnableWindow(HWND window, bool enable) {
    int disabledBefore = ReadWindow(window, -1, [&](Window& w) {
        bool disabled = (w.style & WS_DISABLED) != 0;
        w.style = enable ? (w.style & ~WS_DISABLED) : (w.style | WS_DISABLED);
        return disabled ? 1 : 0;
    });
    // True only on a change: an enabled window (0) being disabled gives false == false, so
    // WM_ENABLE is sent, while enabling it again sends nothing.
    if (disabledBefore >= 0 && (disabledBefore == 1) == enable)
        SendMessage(window, WM_ENABLE, enable ? 1 : 0, 0);
    return disabledBefore == 1;
}

bool IsWindowEnabled(HWND window) {
    return ReadWindow(window, false, [](Window& w) { return (w.style & WS_DISABLED) == 0; });
}

HWND SetFocus(HWND window) {
    HWND before;
    {
        NoSuspendScope scope;
        std::lock_guard lock(g_mutex);
        if (window != nullptr && Find(window) == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // The new focus is recorded before any message goes out, so a WM_KILLFOCUS handler calling
        // GetFocus already sees the new window. The losing window is told first, then the gaining
        // one, each with the other's handle.
        before = g_focus;
        g_focus = window;
    }
    if (before == window) return before;
    if (before != nullptr) SendMessage(before, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    if (window != nullptr) SendMessage(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(before), 0);
    return before;
}

HWND GetFocus() {
    NoSuspendScope scope;
    std::lock_guard lock(g_mutex);
    return g_focus;
}

// Only records the window; no message is sent and the presenter is not told.
bool SetForegroundWindow(HWND window) {
    NoSuspendScope scope;
    std::lock_guard lock(g_mutex);
    Window* w = Find(window);
    if (w == nullptr) return false;
    // The foreground window is a top-level one: the window's top ancestor.
    g_foreground = TopLevel(window);
    return true;
}

HWND GetForegroundWindow() {
    NoSuspendScope scope;
    std::lock_guard lock(g_mutex);
    return g_foreground;
}

bool SetWindowTextA(HWND window, const char* text) {
    return SetWindowTextCommon(window, text ? AnsiToUtf16(text) : std::u16string());
}

bool SetWindowTextW(HWND window, const char16_t* text) {
    return SetWindowTextCommon(window, text ? std::u16string(text) : std::u16string());
}

std::string GetWindowTextA(HWND window) {
    return Utf16ToAnsi(GetWindowTextW(window));
}

// Reads the stored text directly and sends no WM_GETTEXT, so a procedure that answers that message
// itself is not consulted.
std::u16string GetWindowTextW(HWND window) {
    return ReadWindow(window, std::u16string(), [](Window& w) { return w.text; });
}

MINMAXINFO GetSizeLimits(HWND window) {
    MINMAXINFO info;
    // Filled in before asking, so a procedure that leaves the message alone yields these maximum
    // values. The message runs a procedure, so g_mutex must not be held here.
    info.ptMaxSize = POINT{kMaxTrackPixels, kMaxTrackPixels};
    info.ptMaxTrackSize = POINT{kMaxTrackPixels, kMaxTrackPixels};
    SendMessage(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return info;
}

namespace {

// Asks a top-level window for its size limits and keeps the size within them.
void ApplySizeLimits(HWND window, int32_t& width, int32_t& height) {
    MINMAXINFO info = GetSizeLimits(window);
    // The minimum is applied last and wins if the two limits conflict: width 50 with limits 200 to
    // 1000 becomes 200.
    width = std::max(std::min(width, info.ptMaxTrackSize.x), info.ptMinTrackSize.x);
    height = std::max(std::min(height, info.ptMaxTrackSize.y), info.ptMinTrackSize.y);
}

}  // namespace

// Reads the old rectangle and stores the new one under separate locks, because asking for the
// limits in between sends a message.
bool MoveWindow(HWND window, int32_t x, int32_t y, int32_t width, int32_t height, bool) {
    RECT before;
    bool topLevel = false;
    if (!ReadWindow(window, false, [&](Window& w) {
            before = w.rect;
            topLevel = w.parent == nullptr;
            return true;
        }))
        return false;
    // A plain move, or any change to a child window, does not ask for limits.
    if (topLevel && (before.right - before.left != width || before.bottom - before.top != height)) {
        ApplySizeLimits(window, width, height);
    }
    // Fails if the window was destroyed while it answered the limits message.
    if (!ReadWindow(window, false, [&](Window& w) {
            w.rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
            return true;
        }))
        return false;
    // Each message is sent only if its part changed, measured after the limits: a window at its
    // minimum width of 200 asked to become 100 stays at 200 and gets no WM_SIZE.
    if (before.left != x || before.top != y) SendMessage(window, WM_MOVE, 0, PackPair(x, y));
    if (before.right - before.left != width || before.bottom - before.top != height)
        SendMessage(window, WM_SIZE, 0, PackPair(width, height));
    if (WindowPresenter* presenter = topLevel ? DisplayPresenter() : nullptr)
        presenter->WindowMoved(window, RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)});
    return true;
}

bool GetWindowRect(HWND window, RECT* rect) {
    return rect != nullptr && ReadWindow(window, false, [&](Window& w) {
               *rect = w.rect;
               return true;
           });
}

bool InvalidateRect(HWND window, const RECT*, bool) {
    // The climb to the top-level window runs inside the lock that TopLevel needs. The rectangle
    // argument is ignored and the whole top-level window is marked; without a display the call
    // still succeeds.
    HWND top = ReadWindow(window, HWND(nullptr), [&](Window&) { return TopLevel(window); });
    if (top == nullptr) return false;
    if (WindowPresenter* presenter = DisplayPresenter()) presenter->WindowInvalidated(top);
    return true;
}

bool GetClientRect(HWND window, RECT* rect) {
    return rect != nullptr && ReadWindow(window, false, [&](Window& w) {
               *rect = RECT{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
               return true;
           });
}

}  // namespace platform
