// Window regions: the system's copy of each shaped window's region, dropped
// when its window no longer exists.
//
// Threads: any thread may set and read regions; the mutex guards the map.
#include <mutex>
#include <unordered_map>

#include "platform/display_backend.h"
#include "platform/gfx/internal.h"
#include "platform/window.h"

namespace platform {

using namespace gfx;

namespace {

struct WindowRegions {
    std::mutex mutex;
    std::unordered_map<HWND, RegionData> regions;
};

WindowRegions& TheRegions() {
    static WindowRegions* r = new WindowRegions;
    return *r;
}

// The region of a live window, or null; forgets regions of gone windows.
const RegionData* RegionOf(WindowRegions& r, HWND window) {
    auto it = r.regions.find(window);
    if (it == r.regions.end()) return nullptr;
    if (!IsWindow(window)) {
        r.regions.erase(it);
        return nullptr;
    }
    return &it->second;
}

}  // namespace

int SetWindowRgn(HWND window, HRGN region, bool) {
    std::optional<RegionData> data;
    if (auto* r = Lookup<RegionObject>(region)) {
        data = r->data;
        DeleteObject(region);  // the system owns it from now on
    }
    if (!IsWindow(window)) return 0;
    {
        WindowRegions& r = TheRegions();
        std::lock_guard lock(r.mutex);
        if (data) {
            r.regions[window] = std::move(*data);
        } else {
            r.regions.erase(window);
        }
    }
    // On a display a top-level window takes the region as its shape.
    if (WindowPresenter* presenter = GetParent(window) == nullptr ? DisplayPresenter() : nullptr)
        presenter->WindowShapeChanged(window);
    return 1;
}

int GetWindowRgn(HWND window, HRGN dest) {
    auto* d = Lookup<RegionObject>(dest);
    if (!d) return RGN_ERROR;
    WindowRegions& r = TheRegions();
    std::lock_guard lock(r.mutex);
    const RegionData* region = RegionOf(r, window);
    if (!region) return RGN_ERROR;
    d->data = *region;
    return d->data.Kind();
}

bool WindowRegionContains(HWND window, int x, int y) {
    WindowRegions& r = TheRegions();
    std::lock_guard lock(r.mutex);
    const RegionData* region = RegionOf(r, window);
    return !region || region->Contains(x, y);
}

}  // namespace platform
