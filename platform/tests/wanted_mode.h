// For the display tests: a device-mode record that asks for a screen size
// only, the other fields keeping the mode in use.
#pragma once

#include <cstdint>

#include "platform/display.h"

namespace platform {

inline DEVMODEA Wanted(uint32_t width, uint32_t height) {
    DEVMODEA mode{};
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    return mode;
}

}  // namespace platform
