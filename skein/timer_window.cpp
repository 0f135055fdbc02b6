// The timer window, built with the 8-bit or the wide window calls as the
// library's build asks (SKEIN_WIDE).
#include "skein/timer_window.h"

#include <array>
#include <atomic>
#include <mutex>

#include "platform/window.h"
#include "skein/messages.h"

namespace skein::timer_window {

namespace {

using namespace platform;

constexpr int kBlocks = 64;
constexpr int kBlockStride = 32;  // timer identifiers per block

struct AutoCallSlot {
    std::atomic<uint32_t> threadId{0};
    std::atomic<int32_t> function{0};
};

std::mutex g_mutex;
HWND g_window = nullptr;                // guarded by g_mutex
int g_objects = 0;                      // guarded by g_mutex
std::array<bool, kBlocks> g_blockUsed;  // guarded by g_mutex
std::array<std::array<AutoCallSlot, kMaxThreads + 1>, kBlocks> g_slots;

// Stands for this library's instance when it registers its window class.
const char g_instanceTag = 0;
HMODULE Instance() {
    return reinterpret_cast<HMODULE>(const_cast<char*>(&g_instanceTag));
}

uintptr_t TimerId(int block, int id) {
    return static_cast<uintptr_t>(block * kBlockStride + id);
}

LRESULT TimerWindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        int block = static_cast<int>(wParam / kBlockStride);
        int id = static_cast<int>(wParam % kBlockStride);
        if (block < kBlocks && id >= 1 && id <= kMaxThreads) {
            AutoCallSlot& slot = g_slots[block][id];
            PostThreadMessage(slot.threadId.load(), WM_THREAD_CALL, 1, slot.function.load());
            return 0;
        }
    }
#if SKEIN_WIDE
    return DefWindowProcW(window, message, wParam, lParam);
#else
    return DefWindowProcA(window, message, wParam, lParam);
#endif
}

// Under g_mutex: registers the class "purlo" (once) and makes the hidden
// pop-up window of that class and title.
HWND MakeWindow() {
#if SKEIN_WIDE
    WNDCLASSW wc;
    wc.lpfnWndProc = TimerWindowProc;
    wc.hInstance = Instance();
    wc.lpszClassName = u"purlo";
    RegisterClassW(&wc);  // fails harmlessly once registered
    return CreateWindowExW(0, u"purlo", u"purlo", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, Instance(), nullptr);
#else
    WNDCLASSA wc;
    wc.lpfnWndProc = TimerWindowProc;
    wc.hInstance = Instance();
    wc.lpszClassName = "purlo";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "purlo", "purlo", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, Instance(), nullptr);
#endif
}

// Under g_mutex: the window, made on the calling thread when there is none
// or the thread that made it has ended (its window is gone with it).
HWND EnsureWindow() {
    if (g_window == nullptr || !IsWindow(g_window)) g_window = MakeWindow();
    return g_window;
}

HWND Window() {
    std::lock_guard lock(g_mutex);
    return g_window;
}

void ClearPair(int block, int id) {
    g_slots[block][id].threadId.store(0);
    g_slots[block][id].function.store(0);
}

}  // namespace

int Attach() {
    std::lock_guard lock(g_mutex);
    ++g_objects;
    if (EnsureWindow() == nullptr) return -1;
    for (int block = 0; block < kBlocks; ++block) {
        if (g_blockUsed[block]) continue;
        g_blockUsed[block] = true;
        for (int id = 0; id <= kMaxThreads; ++id) ClearPair(block, id);
        return block;
    }
    return -1;
}

void Detach(int block) {
    std::lock_guard lock(g_mutex);
    if (block >= 0) {
        for (int id = 1; id <= kMaxThreads; ++id) {
            KillTimer(g_window, TimerId(block, id));
            ClearPair(block, id);
        }
        g_blockUsed[block] = false;
    }
    if (--g_objects > 0 || g_window == nullptr) return;
    // Only the owner thread may destroy the window; from another thread it
    // is asked to close, which it does when its thread pumps again.
    if (!DestroyWindow(g_window)) PostMessage(g_window, WM_CLOSE, 0, 0);
    g_window = nullptr;
}

bool Available(int block) {
    if (block < 0) return false;
    std::lock_guard lock(g_mutex);
    return EnsureWindow() != nullptr;
}

void StartAutoCalls(int block, int id, uint32_t workerThreadId, int32_t autoFunction,
                    uint32_t intervalMs) {
    g_slots[block][id].threadId.store(workerThreadId);
    g_slots[block][id].function.store(autoFunction);
    SetTimer(Window(), TimerId(block, id), intervalMs, nullptr);
}

void StopAutoCalls(int block, int id) {
    if (block < 0) return;
    KillTimer(Window(), TimerId(block, id));
    ClearPair(block, id);
}

int32_t AutoFunction(int block, int id) {
    return g_slots[block][id].function.load();
}

}  // namespace skein::timer_window
