// Points, sizes and rectangles in device pixels, shared by the drawing layer,
// windows and the host run time. A rectangle's right and bottom edges are
// exclusive: (0, 0, 10, 5) covers the columns 0 to 9 and the rows 0 to 4.
#pragma once

#include <cstdint>

namespace platform {

struct POINT {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const POINT&, const POINT&) = default;
};

struct SIZE {
    int32_t cx = 0;
    int32_t cy = 0;
    friend bool operator==(const SIZE&, const SIZE&) = default;
};

struct RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
    bool Contains(int32_t x, int32_t y) const {
        return x >= left && x < right && y >= top && y < bottom;
    }
    friend bool operator==(const RECT&, const RECT&) = default;
};

// The overlap of two rectangles; empty (all zero) when they do not meet.
inline RECT IntersectRects(const RECT& a, const RECT& b) {
    RECT r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
           a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
    return r.Empty() ? RECT{} : r;
}

inline RECT OffsetRect(RECT r, int32_t dx, int32_t dy) {
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

inline RECT InflateRect(RECT r, int32_t dx, int32_t dy) {
    return RECT{r.left - dx, r.top - dy, r.right + dx, r.bottom + dy};
}

}  // namespace platform
