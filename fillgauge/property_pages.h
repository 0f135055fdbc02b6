// The gauge's own property pages, General (GenProp), Border (BordProp) and
// Text (TextProp), and its page list with the host's standard colour and
// font pages. The pages report no help file.
//
// Activation fills a page from every selected control in turn (the last
// one's values show; a combo box shows no selection for a value outside its
// items). Apply writes to every selected control in turn, in the page's
// order, ignoring what the setters return: numbers are read from the edit
// boxes as signed integers (text that is not a number gives 0), a combo box
// without a selection gives -1.
//
//   General  BarStyle (205), BarOrientation (206), MinimalValue (201),
//            CurrentValue (204), NormalZoneValue (202), DangerZoneValue (203),
//            BarSegmentSize (207)
//   Border   BorderStyle (209), BarOffsetLeft (210), BarOffsetTop (212),
//            BarOffsetRight (211), BarOffsetBottom (213)
//   Text     Text (211, the whole text), TextAlignment (212)
//
// The General page's segment box follows the style box: "1 - Small
// Segmented" shows 2 and "2 - Large Segmented" 20, both disabled; "3 -
// Segmented by User" enables it and keeps its number; anything else shows 0,
// disabled. The rule runs when a style is chosen (a change of the page) and
// at the end of activation (the page stays unchanged). Since BarStyle is
// applied first and BarSegmentSize last, the size the box shows passes the
// new style's setter rule.
//
// Threads: the user-interface thread only.
#pragma once

#include <memory>
#include <vector>

#include "runtime/property_page.h"

namespace fillgauge {

inline constexpr int kIdMinimalValue = 201, kIdNormalZone = 202, kIdDangerZone = 203,
                     kIdCurrentValue = 204, kIdBarStyle = 205, kIdOrientation = 206,
                     kIdSegmentSize = 207, kIdBorderStyle = 209, kIdOffsetLeft = 210,
                     kIdOffsetRight = 211, kIdOffsetTop = 212, kIdOffsetBottom = 213, kIdText = 211,
                     kIdTextAlignment = 212;

std::unique_ptr<runtime::PropertyPage> MakeGeneralPage();
std::unique_ptr<runtime::PropertyPage> MakeBorderPage();
std::unique_ptr<runtime::PropertyPage> MakeTextPage();

// GenProp, the standard colour page (the five colours), BordProp, TextProp
// and the standard font page, in that order.
std::vector<std::unique_ptr<runtime::PropertyPage>> ControlPages();

}  // namespace fillgauge
