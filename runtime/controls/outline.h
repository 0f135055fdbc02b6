// The border styles that the shape and line controls share: transparent,
// solid, dashes and dots (drawn only when the border is one pixel wide, as
// the classic controls do; wider borders are solid), and inside solid.
#pragma once

#include <functional>

#include "platform/gfx/gdi.h"

namespace runtime {

// BorderStyle values.
inline constexpr int16_t vbTransparent = 0, vbBSSolid = 1, vbBSDash = 2, vbBSDot = 3,
                         vbBSDashDot = 4, vbBSDashDotDot = 5, vbBSInsideSolid = 6;

// Draws an outline in a border style: `draw` draws it with the pen selected
// into the context it is given (origin at the control's top-left, `width` x
// `height` pixels). A dashed or dotted style draws the outline into a
// scratch bitmap first and keeps the pixels of the pattern's dashes, walked
// in the order `before` gives (true when the first pixel comes first along
// the outline). A shape of more than kWholeOutlinePixels pixels is walked
// only where `dc` shows it, its pattern starting at the first pixel shown,
// so that its cost follows the context's size, not the shape's. Nothing is
// drawn for vbTransparent.
inline constexpr int64_t kWholeOutlinePixels = int64_t{1} << 22;
void DrawOutline(platform::HDC dc, int width, int height, int16_t style, int penWidth,
                 platform::COLORREF color, const std::function<void(platform::HDC)>& draw,
                 const std::function<bool(platform::POINT, platform::POINT)>& before);

}  // namespace runtime
