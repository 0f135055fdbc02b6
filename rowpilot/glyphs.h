// The pictures of the navigation bar's ten buttons: 16 x 16 glyphs in the
// classic small-toolbar manner, drawn on the button face colour.
#pragma once

#include "runtime/font.h"

namespace rowpilot {

inline constexpr int kGlyphSize = 16;

// The picture of button `index` (0 cmdAddNew ... 9 cmdExit, the bar's order).
host::ComPtr<runtime::Picture> ButtonGlyph(int index);

}  // namespace rowpilot
