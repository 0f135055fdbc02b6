// The display control's own property pages, General (GenProp), Style
// (StyleProp) and Border (BordProp), and its page list with the host's
// standard colour page.
//
// Each page is a 253 x 121 dialog-unit dialog in 8-point "MS Sans Serif".
// Activation fills it from every selected control in turn through the
// control's properties (the last control's values show; a combo box shows
// no selection for a value outside its items). Apply writes to every
// selected control in turn, in the page's order, ignoring what the setters
// return: numbers are read from the edit boxes as signed integers (text
// that is not a number gives 0), a combo box without a selection gives -1.
//
//   General  DigitsTotal (202), DigitsAfterComma (203), Text (204),
//            ShowLeadingZeros (201: 1 ticked, else 0)
//   Style    Style (208), Thickness (206), Height (207)
//   Border   BorderStyle (209), OffsetLeft (210), OffsetTop (212)
//
// Threads: the user-interface thread only.
#pragma once

#include <memory>
#include <vector>

#include "runtime/property_page.h"

namespace glowplate {

// Dialog item identifiers.
inline constexpr int kIdShowLeadingZeros = 201, kIdDigitsTotal = 202, kIdDigitsAfterComma = 203,
                     kIdText = 204, kIdThickness = 206, kIdHeight = 207, kIdStyle = 208,
                     kIdBorderStyle = 209, kIdOffsetLeft = 210, kIdOffsetTop = 212;

std::unique_ptr<runtime::PropertyPage> MakeGeneralPage();
std::unique_ptr<runtime::PropertyPage> MakeStylePage();
std::unique_ptr<runtime::PropertyPage> MakeBorderPage();

// GenProp, StyleProp, the standard colour page (BackColor, ActiveColor,
// UnActiveColor) and BordProp, in that order.
std::vector<std::unique_ptr<runtime::PropertyPage>> ControlPages();

}  // namespace glowplate
