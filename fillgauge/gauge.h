// The level gauge: its value and appearance properties, the repair of
// inconsistent values that every paint runs first, the caption's macro
// expansion, and the paint of border, caption and bar.
//
// The scale runs from MinimalValue (empty bar) to DangerZoneValue (full
// bar); NormalZoneValue splits it into a normal and a danger zone, each with
// a lit and an unlit colour. Positions along the bar, in double precision
// truncated toward zero (dividing before multiplying):
//   dC = |trunc((Cur - Min) / (Danger - Min) * extent)|   filled length
//   dN = |trunc((Norm - Min) / (Danger - Min) * extent)|  normal zone length
// where extent is the bar's height for the vertical orientations and its
// width for the horizontal ones. The fill starts at one edge of the bar:
//   0 (and any value outside 0 to 3)  the bottom edge, upward
//   1  the top edge, downward
//   2  the left edge, rightward
//   3  the right edge, leftward
// Every length, segment and gap is measured from that edge along the fill;
// a block covers the whole bar across the fill. The horizontal orientations
// thus draw what the vertical ones draw, turned by a quarter, with the
// caption strip above or below the bar as for every orientation.
//
// Bar styles: 0 (and any value outside 0 to 3) three solid blocks; 1 the
// whole bar in segments of BarSegmentSize with 2-pixel gaps, each lit or
// unlit in its zone's colour; 2 and 3 only the lit part in segments. A
// segment's colour is chosen by the distance of its starting edge from the
// fill's edge: normal zone below dN, lit below dC. A segment or gap that
// would pass the far edge is cut there, and the cut size is kept for the
// rest of the paint (styles 2 and 3 cut at the filled length instead).
//
// Threads: the host's user-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gfx/gdi.h"

namespace fillgauge {

inline constexpr int32_t kSegmentGap = 2;

struct Values {
    int32_t minimal = 0;
    int32_t current = 20;
    int32_t normalZone = 27;
    int32_t dangerZone = 40;
};

struct Appearance {
    platform::OLE_COLOR backColor = 0x000000;
    platform::OLE_COLOR activeNormal = 0x00FF00;
    platform::OLE_COLOR unActiveNormal = 0x808000;
    platform::OLE_COLOR activeDanger = 0x0000FF;
    platform::OLE_COLOR unActiveDanger = 0x808000;
    int32_t barStyle = 1;
    int32_t orientation = 0;
    int32_t segmentSize = 2;
    int32_t borderStyle = 3;
    int32_t offsetLeft = 10;
    int32_t offsetTop = 10;
    int32_t offsetRight = 10;
    int32_t offsetBottom = 20;
    int32_t textAlignment = 1;
};

// What the BarSegmentSize setter stores under `barStyle`: 20 for style 2,
// the value itself for style 3 when it is 2 or more, otherwise 2.
int32_t SegmentSizeFor(int32_t barStyle, int32_t requested);

// Repairs the values so that Min < Norm <= Danger and Min <= Cur <= Danger:
// equal Min and Norm move Norm 100 above (or, where that would pass the
// largest value, Min 100 below); Norm below Min are exchanged; Danger is
// raised to Norm; Cur is kept within Min to Danger.
void NormaliseValues(Values& v);

// The caption text with "@C", "@D", "@M" and "@N" (the letter in either
// case) replaced by CurrentValue, DangerZoneValue, MinimalValue and
// NormalZoneValue as signed decimal numbers. The text is taken in
// Windows-1252 (a character the code page lacks becomes "?"); an "@"
// before any other character stays, and scanning goes on after it, so
// "@@C" shows "@" and the current value. Any length.
std::string ExpandMacros(std::u16string_view text, const Values& v);

// The filled length and the normal zone's length along a bar of `extent`
// pixels (either may be negative for an inverted bar), for repaired values.
struct Lengths {
    int64_t filled;
    int64_t normal;
};
Lengths BarLengths(const Values& v, int64_t extent);

// Paints the control within `bounds` of `target` off screen and copies it
// in one block. Repairs `values` first (the repaired values are the
// control's from then on). `font` is the caption's font, or null for the
// context's default font. False when the off-screen bitmap cannot be made.
bool PaintGauge(platform::HDC target, const platform::RECT& bounds, Values& values,
                const Appearance& appearance, std::u16string_view text, platform::HFONT font);

}  // namespace fillgauge
