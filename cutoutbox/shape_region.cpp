// The regions of the three window shapes.
#include "cutoutbox/shape_region.h"

#include <limits>

namespace cutoutbox {

using namespace platform;

namespace {

// Adds in 64 bits, because overflow of a signed 32-bit sum is undefined: 2147483647 + 1 gives
// 2147483648, which is out of range. On overflow *sum is left unchanged.
bool AddOverflows(int32_t a, int32_t b, int32_t* sum) {
    int64_t wide = int64_t(a) + int64_t(b);
    if (wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max())
        return true;
    *sum = int32_t(wide);
    return false;
}

}  // namespace

host::Result<HRGN> ShapeRegion(const ShapeRequest& r) {
    int32_t right = 0, bottom = 0;
    // Checked before any region exists, so the error leaves nothing to free.
    if (AddOverflows(r.left, r.width, &right) || AddOverflows(r.top, r.height, &bottom))
        return host::RuntimeError(host::kErrOverflow);
    switch (r.shape) {
        case shpellipse: return CreateEllipticRgn(r.left, r.top, right, bottom);
        case shproundedrectangle:
            return CreateRoundRectRgn(r.left, r.top, right, bottom, r.cornerWidth, r.cornerHeight);
        case shprectangularhole: {
            HRGN whole = CreateRectRgn(0, 0, r.parentWidth, r.parentHeight);
            HRGN hole = CreateRectRgn(r.left, r.top, right, bottom);
            CombineRgn(whole, whole, hole, RGN_DIFF);
            // CombineRgn has stored the difference in whole, so hole is no longer needed; whole
            // passes to the caller.
            DeleteObject(hole);
            return whole;
        }
        // Null is no error: Make then leaves the window unchanged.
        default: return static_cast<HRGN>(nullptr);
    }
}

}  // namespace cutoutbox
