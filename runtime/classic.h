// The classic look: the bevels, glyphs and text styles the standard controls
// and the form frame are drawn with, in the system colours.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/gfx/gdi.h"

namespace runtime::classic {

// Fills a rectangle with a system colour.
void Fill(platform::HDC dc, const platform::RECT& rect, int sysColor);
void FillColor(platform::HDC dc, const platform::RECT& rect, platform::COLORREF color);
// A push button's frame: white and light grey above and left, dark grey and
// black below and right (pressed: one grey line and the face shifted); a
// default button has a black frame around it. Returns the face rectangle.
platform::RECT ButtonFrame(platform::HDC dc, platform::RECT rect, bool pressed, bool isDefault);
// The 2-pixel sunken well of text boxes and lists; returns the inside.
platform::RECT SunkenField(platform::HDC dc, platform::RECT rect);
// A one-pixel etched rectangle (grey with white to the right and below), as
// around group boxes.
void EtchedFrame(platform::HDC dc, const platform::RECT& rect);
// Text: normal in the selected colour, or the embossed grey of disabled
// controls.
void Text(platform::HDC dc, std::u16string_view text, platform::RECT rect, unsigned format,
          bool enabled);
// The 13 x 13 check box with its mark (value 1 checked, 2 grey checked).
void CheckGlyph(platform::HDC dc, int x, int y, int value, bool enabled);
// The 12 x 12 round option button, with its dot when selected.
void OptionGlyph(platform::HDC dc, int x, int y, bool selected, bool enabled);
// A solid triangle pointing down (or up, left, right) centred in the rectangle.
enum class Arrow { Up, Down, Left, Right };
void ArrowGlyph(platform::HDC dc, const platform::RECT& rect, Arrow direction, bool enabled);
// A scroll bar: arrows at both ends (grey unless `active`), the dithered
// track, and when `thumbLength` > 0 a thumb that long, `thumbOffset` pixels
// into the track.
void ScrollBar(platform::HDC dc, const platform::RECT& rect, bool horizontal, bool active,
               int thumbOffset, int thumbLength);
// The pixels of a scroll bar's track (its length less the two arrows).
int ScrollTrackLength(const platform::RECT& rect, bool horizontal);
// A vertical scroll bar: arrows at both ends, the track, and the thumb for
// the first visible of `total` rows when `visible` fit.
void VerticalScrollBar(platform::HDC dc, const platform::RECT& rect, int first, int visible,
                       int total);
// Width of a scroll bar and of a combo box button.
inline constexpr int kScrollWidth = 16;
// The DrawText format of an alignment property: 0 left, 1 right, 2 centre.
unsigned HorizontalFormat(int16_t alignment);
// Caption text and its access key, placed after a glyph at `left`: wrapped
// to the width and centred vertically, as check boxes and option buttons
// show them; `textHeight` is the wrapped text's height. Draws the focus
// frame around the text when focused.
void GlyphCaption(platform::HDC dc, std::u16string_view caption, int left, int width, int height,
                  bool enabled, bool focused, int textHeight);
// A window's raised frame `frameWidth` pixels wide (0: none); returns the
// rectangle inside it.
platform::RECT WindowFrame(platform::HDC dc, platform::RECT rect, int frameWidth);
// The caption bar of a window: the active caption colour, the close button
// (and minimize and maximize for a sizable window) at the right, and the
// caption in `boldFont`.
void CaptionBar(platform::HDC dc, const platform::RECT& bar, std::u16string_view caption,
                platform::HFONT boldFont, bool sizable);

}  // namespace runtime::classic
