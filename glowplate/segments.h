// Painting the display: the appearance properties, the geometry derived
// from them, and the paint of the border, the background and the cells.
//
// Geometry (integer divisions truncate toward zero; computed in 64 bits, so
// no Thickness or Height overflows):
//   R = T / 2,  W = (H + T) / 2 + T + 2,
//   L = (H + T) / 2 - 2 for Style 1, (H - T) / 2 - 2 for any other Style.
// Cell j has its origin at (cl + OffsetLeft + j * W, ct + OffsetTop), (cl, ct)
// being the top-left corner of the border's content rectangle.
//
// A paint builds the whole picture off screen (paint/paint.h) and copies it
// in one block: border, background over the content rectangle, then the lit
// pass (ActiveColor) and the unlit pass (UnActiveColor) over the first
// DigitsTotal cells, each segment in the order top, middle, bottom,
// upper-left, upper-right, lower-left, lower-right, point. Style 0 draws
// pointed hexagons, Style 1 trapezoids with 45-degree inner corners; any
// other Style draws no cells. Shapes far outside the control are clipped
// before drawing, so huge sizes or offsets cost no more than small ones; a
// decimal point wider than paint::kMaxEllipseSide pixels is not drawn.
//
// Colours are automation colours: a system colour is painted in its current
// value; a value the colour translation refuses is painted black.
#pragma once

#include <cstdint>
#include <span>

#include "glowplate/digits.h"
#include "platform/gfx/gdi.h"

namespace glowplate {

struct Appearance {
    platform::OLE_COLOR backColor = 0x000000;
    platform::OLE_COLOR activeColor = 0x0000FF;
    platform::OLE_COLOR unActiveColor = 0x000080;
    int32_t borderStyle = 3;
    int32_t style = 0;
    int32_t thickness = 3;
    int32_t height = 23;
    int32_t offsetLeft = 10;
    int32_t offsetTop = 10;
};

// What the Thickness and Height setters store: always odd.
constexpr int32_t OddSize(int32_t value) {
    return value / 2 * 2 + 1;
}

struct Geometry {
    int64_t halfThickness = 1;  // R
    int64_t pitch = 18;         // W
    int64_t segmentLength = 8;  // L
    friend bool operator==(const Geometry&, const Geometry&) = default;
};

Geometry ComputeGeometry(int32_t style, int32_t thickness, int32_t height);

// Paints the control into `target` within `bounds`; `cells` are the show-mask
// entries of the DigitsTotal cells shown. False when the off-screen bitmap
// cannot be made (nothing is drawn).
bool PaintPlate(platform::HDC target, const platform::RECT& bounds, const Appearance& appearance,
                const Geometry& geometry, std::span<const int32_t> cells);

}  // namespace glowplate
