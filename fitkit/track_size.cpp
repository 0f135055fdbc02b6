// The per-thread size-limit hook; see track_size.h.
#include "fitkit/track_size.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/window.h"
#include "runtime/screen.h"

namespace fitkit {

namespace {

using platform::HWND;
using platform::LPARAM;
using platform::LRESULT;
using platform::WPARAM;

// Keeps four size limits and one window hook per thread, shared by all TrackSizeObject instances,
// which hold no data themselves. Setters write a limit and its active flag; Capture swaps in the
// tracking procedure, which reads the limits at each size query, so later changes act at once.
// Release undoes the swap and is run by both Capture and the destructor.
struct Limit {
    float twips = 0;
    bool active = false;
};

// What every TrackSizeObject of one thread shares.
struct ThreadState {
    Limit minWidth, minHeight, maxWidth, maxHeight;
    // Null means no hook is held; Release relies on this.
    HWND hooked = nullptr;
    platform::WNDPROC previous = nullptr;
};

thread_local ThreadState t_state;

void Put(Limit& limit, float twips) {
    limit.twips = twips;
    limit.active = twips > 0;
}

// Twips rounded half to even, then whole pixels with the fraction cut off.
// Only active (positive) limits come here; a limit past the range of a
// pixel count answers the largest one.
int32_t ToPixels(float twips, int twipsPerPixel) {
    // Limited in double, which holds INT32_MAX exactly, because converting a larger value to
    // int32_t is undefined. So 1e12 twips at 15 per pixel give 2147483647 / 15 = 143165576.
    double whole = std::min<double>(std::nearbyint(twips), INT32_MAX);
    return static_cast<int32_t>(whole) / twipsPerPixel;
}

void Answer(const Limit& limit, int32_t& field, int twipsPerPixel) {
    if (limit.active) field = ToPixels(limit.twips, twipsPerPixel);
}

LRESULT TrackingProcedure(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    const ThreadState& s = t_state;
    if (message != platform::WM_GETMINMAXINFO)
        return platform::CallWindowProc(s.previous, window, message, wParam, lParam);
    // This query is answered here and not passed on; fields without an active limit keep what the
    // sender put there.
    auto* info = reinterpret_cast<platform::MINMAXINFO*>(lParam);
    const int x = runtime::Screen::TwipsPerPixelX();
    const int y = runtime::Screen::TwipsPerPixelY();
    Answer(s.minWidth, info->ptMinTrackSize.x, x);
    Answer(s.minHeight, info->ptMinTrackSize.y, y);
    Answer(s.maxWidth, info->ptMaxTrackSize.x, x);
    Answer(s.maxHeight, info->ptMaxTrackSize.y, y);
    return 0;
}

void Release() {
    ThreadState& s = t_state;
    // With no hook held nothing changes, so limits put before a first Capture stay active through
    // it.
    if (s.hooked == nullptr) return;
    platform::SetWindowLongPtr(s.hooked, platform::GWLP_WNDPROC,
                               reinterpret_cast<intptr_t>(s.previous));
    for (Limit* l : {&s.minWidth, &s.minHeight, &s.maxWidth, &s.maxHeight}) l->active = false;
    s.hooked = nullptr;
    s.previous = nullptr;
}

}  // namespace

TrackSizeObject::~TrackSizeObject() {
    Release();
}

float TrackSizeObject::MinWidth() const {
    return t_state.minWidth.twips;
}
void TrackSizeObject::SetMinWidth(float twips) {
    Put(t_state.minWidth, twips);
}
float TrackSizeObject::MinHeight() const {
    return t_state.minHeight.twips;
}
void TrackSizeObject::SetMinHeight(float twips) {
    Put(t_state.minHeight, twips);
}
float TrackSizeObject::MaxWidth() const {
    return t_state.maxWidth.twips;
}
void TrackSizeObject::SetMaxWidth(float twips) {
    Put(t_state.maxWidth, twips);
}
float TrackSizeObject::MaxHeight() const {
    return t_state.maxHeight.twips;
}
void TrackSizeObject::SetMaxHeight(float twips) {
    Put(t_state.maxHeight, twips);
}

void TrackSizeObject::Capture(int32_t hWnd) {
    // Must come before the swap: capturing the same window twice would otherwise save the tracking
    // procedure as its own predecessor, and forwarding a message would never end.
    Release();
    auto window = reinterpret_cast<HWND>(static_cast<intptr_t>(hWnd));
    ThreadState& s = t_state;
    s.previous = reinterpret_cast<platform::WNDPROC>(platform::SetWindowLongPtr(
        window, platform::GWLP_WNDPROC, reinterpret_cast<intptr_t>(&TrackingProcedure)));
    s.hooked = window;
}

}  // namespace fitkit
