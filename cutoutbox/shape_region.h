// The window shapes a form can be given: an ellipse, a rounded rectangle, or
// the whole window with a rectangular hole. ShapeRegion builds the region of
// a shape from the caller's numbers; the control sets it as the form's
// window region.
//
// Coordinates are pixels from the window's top-left corner (frame
// included). The hole's outer rectangle is the parent's size as its host
// reports it (twips for a form), which covers the whole window.
#pragma once

#include <cstdint>

#include "host/errors.h"
#include "platform/gfx/gdi.h"

namespace cutoutbox {

// The members of the type library's enumeration `shape`.
enum Shape : int32_t { shpellipse = 0, shproundedrectangle = 1, shprectangularhole = 2 };

struct ShapeRequest {
    int32_t shape = shpellipse;
    int32_t left = 0, top = 0, width = 0, height = 0;
    // Width and height of the ellipse that rounds the corners (0: square).
    int32_t cornerWidth = 0, cornerHeight = 0;
    // The parent's Width and Height as its host reports them.
    int32_t parentWidth = 0, parentHeight = 0;
};

// The region of the shape, owned by the caller; null for a value outside the
// enumeration. Error 6 "Overflow" when left + width or top + height leaves
// 32 bits (no region is made).
host::Result<platform::HRGN> ShapeRegion(const ShapeRequest& request);

}  // namespace cutoutbox
